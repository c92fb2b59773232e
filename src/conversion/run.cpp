// The conversion run, in the order it goes: open the point file and settle
// what its first bytes tell; create the batch files; read the records;
// refuse the file or commit the batch files; tell. Each stage takes the
// run's context and either hands on to the next or ends the run.
#include "run.h"

#include "batchfield.h"
#include "batchwriter.h"
#include "block.h"
#include "codeindex.h"
#include "decoding.h"
#include "encoding.h"
#include "files.h"
#include "messages.h"
#include "messagesink.h"
#include "notext.h"
#include "parts.h"
#include "records.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace wsadnik {

namespace {

std::size_t g_firstLook = kFirstLook;

// The file's first bytes: its mark, what the encoding is guessed from, and
// the lines its shape is judged by.
class Head {
public:
    // False when they cannot be read.
    bool read(platform::InputFile& input)
    {
        while (m_size < m_bytes.size()) {
            const std::ptrdiff_t n = input.readAt(m_size, m_bytes.data() + m_size, m_bytes.size() - m_size);
            if (n < 0)
                return false;
            if (n == 0)
                break;
            m_size += static_cast<std::size_t>(n);
        }
        return true;
    }
    std::string_view bytes() const { return {m_bytes.data(), m_size}; }
    // All of the file, not only its start.
    bool whole() const { return m_size < m_bytes.size(); }

private:
    Block m_bytes{g_firstLook};  // unzeroed: a small file's run is mostly its start
    std::size_t m_size = 0;
};

struct Output {
    const PointKind* kind;
    std::string path;
    std::unique_ptr<BatchWriter> writer;
};

// A message box stays open as long as the user likes, and a killed program
// never comes back: every message of a run, failure or not, comes after its
// temporary files are gone. A committed file has none left to remove.
class TidySink final : public MessageSink {
public:
    TidySink(MessageSink& sink, std::vector<Output>& outputs) : m_sink(sink), m_outputs(outputs) {}
    void tell(std::string_view text) override
    {
        for (Output& output : m_outputs)
            output.writer->discard();
        m_sink.tell(text);
    }

private:
    MessageSink& m_sink;
    std::vector<Output>& m_outputs;
};

// What the stages of a run share.
struct Run {
    Run(const std::string& inputPath, std::span<const PointKind* const> kinds, const std::string& applicationFolder,
        MessageSink& sink, const ConversionOptions& options)
        : inputPath(inputPath), kinds(kinds), applicationFolder(applicationFolder), options(options),
          codes(kinds), messages(sink, outputs)
    {
    }

    // What was asked.
    const std::string& inputPath;
    std::span<const PointKind* const> kinds;
    const std::string& applicationFolder;
    const ConversionOptions& options;
    std::string suffix;  // the case suffix in Windows-1250
    CodeIndex codes;

    // The point file, and what its first bytes tell.
    platform::InputFile input;
    Head head;
    FileText text;
    std::string start;  // what tells a file that is no text

    // The batch files, in the kinds' order, and what the reading found.
    std::vector<Output> outputs;
    std::vector<BatchWriter*> writers;
    std::vector<std::uint64_t> points;
    RecordsStop stop;
    FileNotes notes;
    TwoEncodings two;

    TidySink messages;
};

// A stage that ends the run gives its result.
using Ended = std::optional<ConversionResult>;

ConversionResult failure(Run& run, FailureCause cause, const std::string& path, const std::string& told)
{
    if (!told.empty())
        run.messages.tell(told);
    ConversionResult result;
    result.outcome = ConversionOutcome::Failed;
    result.cause = cause;
    result.path = path;
    return result;
}

ConversionResult readFailed(Run& run)
{
    return failure(run, FailureCause::CannotReadInput, run.inputPath, messages::cannotRead(run.inputPath));
}

ConversionResult writeFailed(Run& run, std::size_t output)
{
    const std::string& path = run.outputs[output].path;
    return failure(run, FailureCause::CannotWriteOutput, path, messages::cannotWrite(path));
}

ConversionResult createFailed(Run& run, std::size_t output)
{
    const std::string& path = run.outputs[output].path;
    return failure(run, FailureCause::CannotCreateOutput, path, messages::cannotCreate(path));
}

// The file refused, as told on the line after "Niepoprawny format pliku!",
// with the lines the notes name.
ConversionResult refused(Run& run, const std::string& why, FormatProblem problem, std::uint64_t line,
                         std::uint64_t item, const messages::Causes& causes = {})
{
    run.messages.tell(messages::refused(why + causes.lines));
    ConversionResult result;
    result.outcome = ConversionOutcome::FormatError;
    result.path = run.inputPath;
    result.problem = problem;
    result.line = line;
    result.item = item;
    result.oddLine = causes.oddLine;
    result.utf8Line = run.two.utf8Line;
    result.notUtf8Line = run.two.notUtf8Line;
    return result;
}

// A file that is no text: what it is, by its first bytes or a NUL byte.
ConversionResult refusedAsNoText(Run& run, FormatProblem problem, std::uint64_t line)
{
    if (problem == FormatProblem::NulByte && looksLikeUtf16(std::string_view(run.start).substr(run.text.markSize)))
        problem = FormatProblem::Utf16WithoutMark;
    if (problem != FormatProblem::NulByte)
        line = 0;
    return refused(run, messages::noTextLine(problem, line), problem, line, 0);
}

// Why the file may have been read otherwise than meant: what the reading
// noted, with what the first lines show of the file's shape.
messages::Causes causes(const Run& run, bool shape)
{
    // A tidy file's head is never decoded a second time.
    const std::string firstLines = shape ? windows1250Text(run.head.bytes().substr(run.text.markSize), run.text) : "";
    return messages::causes(firstLines, run.head.whole(), run.notes.lines, shape, run.two);
}

// Stage 1: the case data checked, the point file opened, and what its first
// bytes tell: its encoding as far as they show it, and a spreadsheet or a
// document picked by mistake, refused before any batch file is begun.
Ended openInput(Run& run, std::string_view caseSuffix)
{
    const std::optional<std::string> suffix = toWindows1250(caseSuffix);
    if (!suffix || !isWellFormedSuffix(caseSuffix))
        return failure(run, FailureCause::BadCaseData, {}, std::string(messages::badCaseData()));
    run.suffix = *suffix;

    switch (run.input.open(run.inputPath)) {
    case platform::InputFile::Status::Open: break;
    case platform::InputFile::Status::IsFolder: return failure(run, FailureCause::InputIsFolder, run.inputPath, {});
    case platform::InputFile::Status::CannotOpen:
        return failure(run, FailureCause::CannotOpenInput, run.inputPath, messages::cannotOpen(run.inputPath));
    }
    if (!run.head.read(run.input))
        return readFailed(run);
    run.text = textOf(run.head.bytes(), run.head.whole());
    if (!nulEndsText(run.text))
        return std::nullopt;

    run.start = run.head.bytes().substr(0, kNoTextLook);
    if (run.start.size() < kNoTextLook && !run.head.whole()) {
        run.start.resize(kNoTextLook);
        const std::ptrdiff_t n = run.input.readAt(0, run.start.data(), run.start.size());
        if (n < 0)
            return readFailed(run);
        run.start.resize(static_cast<std::size_t>(n));
    }
    if (const FormatProblem format = formatByMagic(run.start); format != FormatProblem::None)
        return refusedAsNoText(run, format, 0);
    // A NUL byte further on is told when the reading comes to it.
    if (const std::uint64_t line = firstNulLine(run.head.bytes().substr(run.text.markSize)); line != 0)
        return refusedAsNoText(run, FormatProblem::NulByte, line);
    return std::nullopt;
}

// Stage 2: the batch files begun, each as a temporary file beside its place,
// with its header line. Again from here when the file is read anew.
Ended createOutputs(Run& run)
{
    if (run.outputs.empty()) {
        for (const PointKind* kind : run.kinds) {
            Output output{kind, batchFilePath(run.applicationFolder, *kind), nullptr};
            output.writer = std::make_unique<BatchWriter>(*kind, toWindows1250(kind->header).value_or(""), run.suffix);
            run.writers.push_back(output.writer.get());
            run.outputs.push_back(std::move(output));
        }
        run.points.resize(run.outputs.size());
    }
    for (std::size_t i = 0; i < run.outputs.size(); ++i) {
        if (!run.outputs[i].writer->create(run.outputs[i].path))
            return createFailed(run, i);
    }
    return std::nullopt;
}

// One reading of the whole file, in parts on several threads where it is
// large; a part that gives up leaves the file to one thread, from its start.
Ended readOnce(Run& run, GuessCheck& check)
{
    Reading reading{run.input, run.text, run.kinds, run.suffix, run.codes, run.writers, run.points, {}};
    run.stop = {};
    if (worthParts(run.input.size())) {
        // A part judges the guess by its own bytes only: one that gave up may
        // have judged it by bytes past a Ctrl-Z in a part before it, so one
        // thread, reading in order, settles it then.
        GuessCheck partsCheck;
        const PartsResult parts = convertInParts(reading, partsCheck);
        if (parts.outcome == PartsResult::Outcome::WriteFailed)
            return writeFailed(run, parts.writer);
        if (parts.outcome == PartsResult::Outcome::Done) {
            run.notes = reading.notes;
            return std::nullopt;
        }
        if (const Ended failed = createOutputs(run))
            return failed;
    }
    run.stop = convertWhole(reading, check);
    run.notes = reading.notes;
    return std::nullopt;
}

// Stage 3: the records read into the batch files. Without a mark the
// encoding is only guessed from the first bytes, and the reading checks the
// guess as it goes: a guess refuted, or a guess of UTF-8 that a malformed
// file leaves open (which fault is told, and where, depends on it), is
// settled, and the file read again, into batch files begun anew: at most
// twice.
Ended readRecords(Run& run)
{
    for (;;) {
        GuessCheck check;
        if (const Ended failed = readOnce(run, check))
            return failed;
        std::optional<FileText> known = run.text;
        if (check.refuted()) {
            known = afterRefuted(run.text);
        } else if (run.stop.kind == RecordsStop::Kind::Malformed && run.text.guessed
                   && run.text.encoding == TextEncoding::Utf8) {
            FileSource file(run.input, 0);
            known = settled(file, run.text);
            if (!known)
                return readFailed(run);
        }
        const bool again = known->encoding != run.text.encoding;
        run.text = *known;
        if (!again)
            return std::nullopt;
        if (const Ended failed = createOutputs(run))
            return failed;
    }
}

// Stage 3, after the reading: what it could not see. A NUL byte past where a
// fault stopped it still makes the file no text; letters in UTF-8 in a file
// read as Windows-1250 make it one of two encodings, whose first line that
// is not UTF-8 is sought only then.
Ended lookFurther(Run& run)
{
    if (run.stop.kind == RecordsStop::Kind::Malformed && run.stop.problem != FormatProblem::NulByte
        && nulEndsText(run.text)) {
        FileSource file(run.input, run.text.markSize);
        NulSearch search;
        Block buffer(kFirstLook);
        for (bool more = true; more;) {
            const std::ptrdiff_t n = file.read(buffer.data(), buffer.size());
            if (n < 0)
                return readFailed(run);
            more = n != 0 && search.take(std::string_view(buffer.data(), static_cast<std::size_t>(n)));
        }
        if (search.found())
            run.stop = {RecordsStop::Kind::Malformed, FormatProblem::NulByte, search.line(), 0, 0};
    }
    if (run.stop.kind == RecordsStop::Kind::Malformed && run.stop.problem == FormatProblem::NulByte)
        return refusedAsNoText(run, FormatProblem::NulByte, run.stop.line);

    if (run.notes.utf8.line != 0 && run.text.encoding == TextEncoding::Windows1250 && run.text.markSize == 0
        && run.stop.kind != RecordsStop::Kind::ReadError) {
        FileSource file(run.input, 0);
        const std::optional<std::uint64_t> notUtf8 = firstLineNotUtf8(file);
        if (!notUtf8)
            return readFailed(run);
        if (*notUtf8 != 0)
            run.two = {run.notes.utf8.line, *notUtf8, run.notes.utf8};
    }
    return std::nullopt;
}

// Stage 4: a malformed file refused, and one that the strict run will not
// take; otherwise every batch file finished and put in place together.
Ended refuseOrCommit(Run& run)
{
    const RecordsStop& stop = run.stop;
    switch (stop.kind) {
    case RecordsStop::Kind::End: break;
    case RecordsStop::Kind::ReadError: return readFailed(run);
    case RecordsStop::Kind::WriteFailed: return writeFailed(run, stop.writer);
    case RecordsStop::Kind::Malformed:
        return refused(run, messages::faultLine(stop.problem, stop.line, stop.item), stop.problem, stop.line,
                       stop.item, causes(run, true));
    }
    const SkippedRecords& skipped = run.notes.skipped;
    if (skipped.count != 0 && run.options.strict) {
        ConversionResult result = refused(run, messages::skippedLine(skipped, true), FormatProblem::RecordOfNoKind,
                                          skipped.firstLine, skipped.item, causes(run, true));
        result.skipped = skipped;
        return result;
    }
    if (run.two.utf8Line != 0 && run.options.strict)
        return refused(run, messages::twoEncodingsLine(run.two), FormatProblem::MixedEncodings, run.two.utf8Line, 0);
    run.input.close();

    for (std::size_t i = 0; i < run.outputs.size(); ++i) {
        if (!run.outputs[i].writer->finish())
            return writeFailed(run, i);
    }
    std::vector<platform::ReplacementFile*> files;
    for (Output& output : run.outputs)
        files.push_back(&output.writer->file());
    const platform::CommitResult commit = platform::commitAll(files);
    switch (commit.failure) {
    case platform::CommitResult::Failure::None: return std::nullopt;
    case platform::CommitResult::Failure::Write: return writeFailed(run, commit.index);
    case platform::CommitResult::Failure::Replace: return createFailed(run, commit.index);
    }
    return std::nullopt;
}

// Stage 5: each batch file told, and after the last one's lines, once, what
// the run noted of the point file.
ConversionResult tellSaved(Run& run)
{
    const SkippedRecords& skipped = run.notes.skipped;
    const messages::Causes said = causes(run, skipped.count != 0);
    for (std::size_t i = 0; i < run.outputs.size(); ++i) {
        std::string message = messages::saved(run.outputs[i].path, *run.outputs[i].kind, run.points[i]);
        if (i + 1 == run.outputs.size()) {
            if (skipped.count != 0)
                message += "\n" + messages::skippedLine(skipped, false);
            message += said.lines;
        }
        run.messages.tell(message);
    }
    ConversionResult saved;
    saved.outcome = ConversionOutcome::Saved;
    saved.path = run.outputs.empty() ? std::string() : run.outputs.back().path;
    saved.points = run.points;
    saved.skipped = skipped;
    saved.oddLine = said.oddLine;
    saved.utf8Line = run.two.utf8Line;
    saved.notUtf8Line = run.two.notUtf8Line;
    return saved;
}

}  // namespace

void setFirstLook(std::size_t bytes)
{
    // Never shorter than a byte order mark.
    g_firstLook = bytes == 0 ? kFirstLook : std::max<std::size_t>(bytes, 3);
}

std::string batchFilePath(const std::string& applicationFolder, const PointKind& kind)
{
    return platform::joinPath(platform::joinPath(applicationFolder, kBatchFolder), kind.outputFile);
}

ConversionResult ConvertPointFile(const std::string& inputPath, const PointKind& kind,
                                  std::string_view caseSuffix,
                                  const std::string& applicationFolder, MessageSink& messages,
                                  const ConversionOptions& options)
{
    const std::array<const PointKind*, 1> kinds{&kind};
    return ConvertPointFile(inputPath, kinds, caseSuffix, applicationFolder, messages, options);
}

ConversionResult ConvertPointFile(const std::string& inputPath,
                                  std::span<const PointKind* const> kinds,
                                  std::string_view caseSuffix,
                                  const std::string& applicationFolder, MessageSink& sink,
                                  const ConversionOptions& options)
{
    Run run(inputPath, kinds, applicationFolder, sink, options);
    if (Ended ended = openInput(run, caseSuffix))
        return std::move(*ended);
    if (Ended ended = createOutputs(run))
        return std::move(*ended);
    if (Ended ended = readRecords(run))
        return std::move(*ended);
    if (Ended ended = lookFurther(run))
        return std::move(*ended);
    if (Ended ended = refuseOrCommit(run))
        return std::move(*ended);
    return tellSaved(run);
}

}  // namespace wsadnik
