#include "run.h"

#include "batchwriter.h"
#include "block.h"
#include "byteclass.h"
#include "codeindex.h"
#include "codepage.h"
#include "files.h"
#include "listinput.h"
#include "messagesink.h"
#include "parts.h"
#include "records.h"
#include "shape.h"
#include "windows1250.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace wsadnik {

namespace {

constexpr std::string_view kSavedMessage = "Dane zapisano w pliku ";
constexpr std::string_view kFormatMessage = "Niepoprawny format pliku!";
constexpr std::string_view kCannotOpenMessage = "Nie można otworzyć pliku ";
constexpr std::string_view kCannotReadMessage = "Błąd odczytu pliku ";
constexpr std::string_view kCannotCreateMessage = "Nie można utworzyć pliku ";
constexpr std::string_view kCannotWriteMessage = "Błąd zapisu pliku ";
constexpr std::string_view kBadCaseDataMessage = "Niepoprawne dane uzupełniające do konwersji";
constexpr std::string_view kPointsLine = "Zapisano punktów: ";

class FileSource final : public ByteSource {
public:
    FileSource(platform::InputFile& file, std::uint64_t offset) : m_file(file), m_offset(offset) {}
    std::ptrdiff_t read(char* buf, std::size_t size) override
    {
        const std::ptrdiff_t n = m_file.readAt(m_offset, buf, size);
        if (n > 0)
            m_offset += static_cast<std::uint64_t>(n);
        return n;
    }

private:
    platform::InputFile& m_file;
    std::uint64_t m_offset = 0;
};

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

// Converts the whole file on this thread.
RecordsStop convertWhole(platform::InputFile& input, const FileText& text, GuessCheck& check,
                         const CodeIndex& codes, std::span<BatchWriter* const> writers,
                         std::span<std::uint64_t> points, SkippedRecords& skipped)
{
    std::ranges::fill(points, 0);
    FileSource file(input, text.markSize);
    const std::unique_ptr<ByteSource> decoded = textSource(file, text, check);
    ListInputReader reader(decoded ? *decoded : static_cast<ByteSource&>(file));
    const RecordsStop stop = convertRecords(reader, codes, writers, points);
    skipped = reader.skipped();
    return stop;
}

ConversionResult failure(FailureCause cause, std::string path)
{
    ConversionResult result;
    result.outcome = ConversionOutcome::Failed;
    result.cause = cause;
    result.path = std::move(path);
    return result;
}

// ";" + case number + ";" + precinct + ";": the batch format has no quoting,
// so a field holding ";" or a line break would shift or inject columns. Both
// fields are required: a window path can close the dialog with empty fields.
bool isWellFormedSuffix(std::string_view suffix)
{
    if (suffix.size() < 3 || suffix.front() != ';' || suffix.back() != ';')
        return false;
    const std::string_view fields = suffix.substr(1, suffix.size() - 2);
    const std::size_t split = fields.find(';');
    if (split == std::string_view::npos)
        return false;
    const std::string_view caseNumber = fields.substr(0, split);
    const std::string_view precinct = fields.substr(split + 1);
    return !caseNumber.empty() && !precinct.empty() && fitsBatchField(caseNumber)
        && fitsBatchField(precinct);
}

std::string savedMessage(const std::string& path, const PointKind& kind, std::uint64_t points)
{
    std::string message(kSavedMessage);
    message += path;
    message += '\n';
    message += kPointsLine;
    message += std::to_string(points);
    if (points == 0) {
        // A wrong kind choice shows at once.
        message += " (plik nie zawiera punktów rodzaju ";
        message += kind.caption;
        message += ')';
    }
    return message;
}

void appendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | c >> 6);
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | c >> 12);
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// An item as the user may see it in a message: a control character, which
// could move a terminal's cursor, and a byte that is no character show as
// U+FFFD, a tab as a blank; a long item is cut short.
std::string shownItem(std::string_view item)
{
    constexpr std::size_t kShown = 40;
    std::string out = "\u201E";
    for (std::size_t i = 0; i < item.size() && i < kShown; ++i) {
        const auto byte = static_cast<unsigned char>(item[i]);
        const char32_t c = windows1250Character(byte);
        if (byte == '\t')
            out += ' ';
        else if (byte < 0x20 || byte == 0x7F || c == kNoCharacter || (c >= 0x80 && c < 0xA0))
            appendUtf8(out, 0xFFFD);
        else
            appendUtf8(out, c);
    }
    if (item.size() > kShown)
        out += "\u2026";
    return out + "\u201D";
}

// "… 4; pierwszy w wierszu 1: „Nr”, „X”, „Y”, „H”, „Kod”": how many records
// went unwritten for having no kind, and where the first stands.
std::string skippedNote(std::string_view start, const SkippedRecords& skipped)
{
    std::string note(start);
    note += std::to_string(skipped.count);
    if (skipped.firstLine == skipped.lastLine)
        note += "; pierwszy w wierszu " + std::to_string(skipped.firstLine);
    else
        note += "; pierwszy w wierszach " + std::to_string(skipped.firstLine) + "\u2013"
            + std::to_string(skipped.lastLine);
    note += ": ";
    for (std::size_t i = 0; i < skipped.items.size(); ++i) {
        if (i != 0)
            note += ", ";
        note += shownItem(skipped.items[i]);
    }
    return note;
}

// Lines that tell, after a message, what the file's first lines show of a
// shape it was not meant to be read in.
std::string shapeLines(const Head& head, const FileText& text)
{
    std::string lines;
    for (const std::string& note : shapeNotes(windows1250Text(head.bytes().substr(text.markSize), text), head.whole()))
        lines += "\n" + note;
    return lines;
}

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

std::string_view describe(FormatProblem problem)
{
    switch (problem) {
    case FormatProblem::None: return "";
    case FormatProblem::EndInsideRecord: return "plik kończy się wewnątrz rekordu";
    case FormatProblem::Semicolon: return "element zawiera średnik";
    case FormatProblem::ControlCharacter: return "element zawiera znak sterujący";
    case FormatProblem::NotWindows1250: return "element zawiera znak spoza strony kodowej Windows-1250";
    case FormatProblem::UnclosedQuote: return "niezamknięty cudzysłów";
    case FormatProblem::TextAfterQuote: return "tekst po cudzysłowie zamykającym";
    case FormatProblem::ItemTooLong: return "element jest za długi";
    case FormatProblem::RecordOfNoKind: return "rekord z nieznanym kodem rodzaju";
    }
    return "";
}

bool fitsBatchField(std::string_view text)
{
    const std::optional<std::string> bytes = toWindows1250(text);
    if (!bytes)
        return false;
    return std::ranges::all_of(*bytes, [](char c) { return fitsBatchField(static_cast<unsigned char>(c)); });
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
    std::vector<Output> outputs;
    TidySink messages(sink, outputs);
    const auto tell = [&messages](std::string_view text, std::string_view path = {}) {
        std::string message(text);
        message.append(path);
        messages.tell(message);
    };

    const std::optional<std::string> suffix = toWindows1250(caseSuffix);
    if (!suffix || !isWellFormedSuffix(caseSuffix)) {
        tell(kBadCaseDataMessage);
        return failure(FailureCause::BadCaseData, {});
    }

    platform::InputFile input;
    switch (input.open(inputPath)) {
    case platform::InputFile::Status::Open: break;
    case platform::InputFile::Status::IsFolder:
        return failure(FailureCause::InputIsFolder, inputPath);
    case platform::InputFile::Status::CannotOpen:
        tell(kCannotOpenMessage, inputPath);
        return failure(FailureCause::CannotOpenInput, inputPath);
    }
    const auto readFailed = [&] {
        tell(kCannotReadMessage, inputPath);
        return failure(FailureCause::CannotReadInput, inputPath);
    };
    Head head;
    if (!head.read(input))
        return readFailed();
    FileText text = textOf(head.bytes(), head.whole());

    outputs.reserve(kinds.size());
    for (const PointKind* k : kinds) {
        Output output{k, batchFilePath(applicationFolder, *k), nullptr};
        output.writer = std::make_unique<BatchWriter>(*k, toWindows1250(k->header).value_or(""),
                                                      *suffix);
        if (!output.writer->create(output.path)) {
            tell(kCannotCreateMessage, output.path);
            return failure(FailureCause::CannotCreateOutput, output.path);
        }
        outputs.push_back(std::move(output));
    }

    const auto writeFailed = [&](const Output& output) {
        tell(kCannotWriteMessage, output.path);
        return failure(FailureCause::CannotWriteOutput, output.path);
    };
    // Files begun anew, for reading the file again from its start.
    const auto beginAnew = [&]() -> std::optional<ConversionResult> {
        for (Output& output : outputs) {
            if (!output.writer->create(output.path)) {
                tell(kCannotCreateMessage, output.path);
                return failure(FailureCause::CannotCreateOutput, output.path);
            }
        }
        return std::nullopt;
    };

    const CodeIndex codes(kinds);
    std::vector<BatchWriter*> writers;
    for (Output& output : outputs)
        writers.push_back(output.writer.get());
    std::vector<std::uint64_t> points(outputs.size());
    SkippedRecords skipped;
    RecordsStop stop;
    // A guessed encoding that the reading refutes, or that a malformed file
    // leaves open, is settled and the file read again: at most twice.
    for (bool again = false;; again = true) {
        if (again) {
            if (const std::optional<ConversionResult> failed = beginAnew())
                return *failed;
        }
        bool inParts = false;
        if (worthParts(input.size())) {
            // Parts that all hold know their text; one that gave up may have
            // judged a guess by bytes past a Ctrl-Z in a part before it, so
            // only one thread, reading in order, settles it then.
            GuessCheck partsCheck;
            const PartsResult parts = convertInParts(input, text, partsCheck, kinds, *suffix, codes,
                                                     writers, points, skipped);
            if (parts.outcome == PartsResult::Outcome::WriteFailed)
                return writeFailed(outputs[parts.writer]);
            inParts = parts.outcome == PartsResult::Outcome::Done;
            // Read again from the start on one thread, into files begun anew.
            if (!inParts) {
                if (const std::optional<ConversionResult> failed = beginAnew())
                    return *failed;
            }
        }
        GuessCheck check;
        stop = {};
        if (!inParts)
            stop = convertWhole(input, text, check, codes, writers, points, skipped);
        if (check.refuted()) {
            text = afterRefuted(text);
            continue;
        }
        // Up to a fault, a guess of Windows-1250 read ASCII only, which
        // UTF-8 reads alike; a guess of UTF-8 is settled first, since which
        // fault is told, and where, depends on it.
        if (stop.kind == RecordsStop::Kind::Malformed && text.guessed && text.encoding == TextEncoding::Utf8) {
            FileSource file(input, 0);
            const std::optional<FileText> known = settled(file, text);
            if (!known)
                return readFailed();
            const bool same = known->encoding == text.encoding;
            text = *known;
            if (!same)
                continue;
        }
        break;
    }
    // The file refused: where and what, so that the user need not hunt
    // through it, and what its first lines show of its shape.
    const auto refused = [&](const std::string& what, FormatProblem problem, std::uint64_t line,
                             std::uint64_t item) {
        tell(std::string(kFormatMessage) + "\n" + what + shapeLines(head, text));
        ConversionResult format;
        format.outcome = ConversionOutcome::FormatError;
        format.path = inputPath;
        format.problem = problem;
        format.line = line;
        format.item = item;
        return format;
    };
    switch (stop.kind) {
    case RecordsStop::Kind::End: break;
    case RecordsStop::Kind::ReadError: return readFailed();
    case RecordsStop::Kind::WriteFailed: return writeFailed(outputs[stop.writer]);
    case RecordsStop::Kind::Malformed:
        return refused("Wiersz " + std::to_string(stop.line) + ", element " + std::to_string(stop.item) + ": "
                           + std::string(describe(stop.problem)),
                       stop.problem, stop.line, stop.item);
    }
    if (skipped.count != 0 && options.strict) {
        ConversionResult format = refused(skippedNote("Rekordy z nieznanym kodem rodzaju: ", skipped),
                                          FormatProblem::RecordOfNoKind, skipped.firstLine, skipped.item);
        format.skipped = std::move(skipped);
        return format;
    }
    input.close();

    for (Output& output : outputs) {
        if (!output.writer->finish())
            return writeFailed(output);
    }
    std::vector<platform::ReplacementFile*> files;
    for (Output& output : outputs)
        files.push_back(&output.writer->file());
    const platform::CommitResult commit = platform::commitAll(files);
    switch (commit.failure) {
    case platform::CommitResult::Failure::None: break;
    case platform::CommitResult::Failure::Write: return writeFailed(outputs[commit.index]);
    case platform::CommitResult::Failure::Replace:
        tell(kCannotCreateMessage, outputs[commit.index].path);
        return failure(FailureCause::CannotCreateOutput, outputs[commit.index].path);
    }
    ConversionResult saved;
    saved.outcome = ConversionOutcome::Saved;
    saved.path = outputs.empty() ? std::string() : outputs.back().path;
    saved.points = points;
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        std::string message = savedMessage(outputs[i].path, *outputs[i].kind, points[i]);
        // Once, after the last file's lines: it speaks of the point file.
        if (i + 1 == outputs.size() && skipped.count != 0)
            message += "\n" + skippedNote("Pominięto rekordów z nieznanym kodem rodzaju: ", skipped)
                + shapeLines(head, text);
        tell(message);
    }
    saved.skipped = std::move(skipped);
    return saved;
}

}  // namespace wsadnik
