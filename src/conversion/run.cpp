#include "run.h"

#include "batchwriter.h"
#include "block.h"
#include "byteclass.h"
#include "codeindex.h"
#include "codepage.h"
#include "files.h"
#include "listinput.h"
#include "messagesink.h"
#include "notext.h"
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
                         std::span<std::uint64_t> points, FileNotes& notes)
{
    std::ranges::fill(points, 0);
    FileSource file(input, text.markSize);
    const std::unique_ptr<ByteSource> decoded = textSource(file, text, check);
    ListInputReader reader(decoded ? *decoded : static_cast<ByteSource&>(file));
    if (!nulEndsText(text))
        reader.takeNulAsControl();
    const RecordsStop stop = convertRecords(reader, codes, writers, points);
    notes = reader.notes();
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

// "6 elementów", with the noun's Polish plural.
std::string itemCount(std::uint64_t n)
{
    const std::uint64_t tens = n % 100, ones = n % 10;
    const char* noun = n == 1 ? "element"
        : (ones >= 2 && ones <= 4 && (tens < 12 || tens > 14)) ? "elementy"
                                                               : "elementów";
    return std::to_string(n) + " " + noun;
}

// The second line of a refused file that is no text: what it is, where its
// bytes prove it, and what to do.
std::string noTextLine(FormatProblem problem, std::uint64_t line)
{
    constexpr std::string_view kSaveAsCsv = "Arkusz proszę otworzyć i zapisać jako plik CSV z przecinkami między "
                                            "wartościami i kropką jako znakiem dziesiętnym.";
    switch (problem) {
    case FormatProblem::ZipArchive:
        return "To nie jest plik tekstowy, lecz archiwum ZIP: arkusz (.xlsx, .ods) lub dokument (.docx, .odt). "
            + std::string(kSaveAsCsv);
    case FormatProblem::OfficeFile:
        return "To nie jest plik tekstowy, lecz plik pakietu Office w starym formacie: arkusz (.xls) lub "
               "dokument (.doc). "
            + std::string(kSaveAsCsv);
    case FormatProblem::PdfDocument:
        return "To nie jest plik tekstowy, lecz dokument PDF. Proszę wybrać plik punktów zapisany jako tekst "
               "(.txt lub .csv).";
    case FormatProblem::Utf16WithoutMark:
        return "To nie jest tekst w znanym kodowaniu: co drugi bajt jest zerowy, jak w tekście UTF-16 bez "
               "znacznika kolejności bajtów (BOM). Proszę zapisać tekst w kodowaniu UTF-8 lub ANSI.";
    default:
        return "To nie jest plik tekstowy: wiersz " + std::to_string(line) + " zawiera bajt zerowy (NUL). "
               "Proszę wybrać plik punktów zapisany jako tekst (.txt lub .csv).";
    }
}

// "Wiersz 4 ma 6 elementów, a wiersze przed nim po 5": the line that put
// the records after it out of step, and what it shows of why.
std::string oddLineNote(const LinePattern& lines)
{
    const LinePattern::Odd& odd = lines.odd;
    std::string note = "Wiersz " + std::to_string(odd.line) + " ma " + itemCount(odd.items);
    note += odd.linesBefore != 0 && odd.fivesBefore == odd.linesBefore ? ", a wiersze przed nim po 5"
                                                                        : ", a większość wierszy po 5";
    const std::string why = lineShapeNote(odd.text);
    return note + (why.empty() ? "." : ": " + why);
}

// A file joined from a UTF-8 one and an ANSI one: read as Windows-1250, in
// which the letters of its UTF-8 lines stand as two characters each.
struct TwoEncodings {
    std::uint64_t utf8Line = 0;  // 0: the file is in one
    std::uint64_t notUtf8Line = 0;
    Utf8Letter letter;
};

std::string twoEncodingsNote(const TwoEncodings& two)
{
    std::string pair, letter;
    appendUtf8(pair, windows1250Character(two.letter.lead));
    appendUtf8(pair, windows1250Character(two.letter.next));
    appendUtf8(letter, char32_t(two.letter.lead & 0x1F) << 6 | (two.letter.next & 0x3F));
    return "Plik łączy dwa kodowania: wiersz " + std::to_string(two.utf8Line) + " jest zapisany w UTF-8, a wiersz "
        + std::to_string(two.notUtf8Line)
        + " nie, więc plik czytany jest jako ANSI (Windows-1250), a polskie litery z UTF-8 jako dwa znaki: „" + pair
        + "” zamiast „" + letter + "”. Proszę zapisać cały plik w jednym kodowaniu.";
}

// Lines that tell, after a message, why the file may have been read
// otherwise than meant: the line that broke its pattern of five items, what
// its first lines show of its shape, two encodings in it.
struct Causes {
    std::string lines;
    std::uint64_t oddLine = 0;
};

Causes causeLines(const Head& head, const FileText& text, const LinePattern& pattern, bool withShape,
                  const TwoEncodings& two)
{
    Causes causes;
    bool oddTold = false;
    if (withShape && pattern.brokenByOne()) {
        causes.lines += "\n" + oddLineNote(pattern);
        causes.oddLine = pattern.odd.line;
        oddTold = !lineShapeNote(pattern.odd.text).empty();
    }
    if (withShape) {
        for (const ShapeNote& note :
             shapeNotes(windows1250Text(head.bytes().substr(text.markSize), text), head.whole())) {
            // Said of the line already, in words for one line.
            if (!(oddTold && note.line == pattern.odd.line))
                causes.lines += "\n" + note.text;
        }
    }
    if (two.utf8Line != 0)
        causes.lines += "\n" + twoEncodingsNote(two);
    return causes;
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
    case FormatProblem::MixedEncodings: return "plik łączy dwa kodowania";
    case FormatProblem::ZipArchive: return "archiwum ZIP, nie plik tekstowy";
    case FormatProblem::OfficeFile: return "plik pakietu Office w starym formacie, nie plik tekstowy";
    case FormatProblem::PdfDocument: return "dokument PDF, nie plik tekstowy";
    case FormatProblem::Utf16WithoutMark: return "tekst UTF-16 bez znacznika kolejności bajtów";
    case FormatProblem::NulByte: return "bajt zerowy (NUL), którego tekst nie zawiera";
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

    // A spreadsheet or a document picked by mistake, told before any file
    // is begun, as is a NUL byte in the first look; one further on, when
    // the reading comes to it.
    std::string start;
    if (nulEndsText(text)) {
        start = head.bytes().substr(0, kNoTextLook);
        if (start.size() < kNoTextLook && !head.whole()) {
            start.resize(kNoTextLook);
            const std::ptrdiff_t n = input.readAt(0, start.data(), start.size());
            if (n < 0)
                return readFailed();
            start.resize(static_cast<std::size_t>(n));
        }
    }
    const auto refusedAsNoText = [&](FormatProblem problem, std::uint64_t line) {
        if (problem == FormatProblem::NulByte && looksLikeUtf16(std::string_view(start).substr(text.markSize)))
            problem = FormatProblem::Utf16WithoutMark;
        tell(std::string(kFormatMessage) + "\n" + noTextLine(problem, line));
        ConversionResult format;
        format.outcome = ConversionOutcome::FormatError;
        format.path = inputPath;
        format.problem = problem;
        format.line = problem == FormatProblem::NulByte ? line : 0;
        return format;
    };
    if (nulEndsText(text)) {
        if (const FormatProblem format = formatByMagic(start); format != FormatProblem::None)
            return refusedAsNoText(format, 0);
        if (const std::uint64_t line = firstNulLine(head.bytes().substr(text.markSize)); line != 0)
            return refusedAsNoText(FormatProblem::NulByte, line);
    }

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
    FileNotes notes;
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
                                                     writers, points, notes);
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
            stop = convertWhole(input, text, check, codes, writers, points, notes);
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
    // A NUL byte past where the reading stopped still makes the file no
    // text: the reading took it for malformed only for not getting so far.
    if (stop.kind == RecordsStop::Kind::Malformed && stop.problem != FormatProblem::NulByte && nulEndsText(text)) {
        FileSource file(input, text.markSize);
        NulSearch search;
        std::vector<char> buffer(kFirstLook);
        for (bool more = true; more;) {
            const std::ptrdiff_t n = file.read(buffer.data(), buffer.size());
            if (n < 0)
                return readFailed();
            more = n != 0 && search.take(std::string_view(buffer.data(), static_cast<std::size_t>(n)));
        }
        if (search.found()) {
            stop.problem = FormatProblem::NulByte;
            stop.line = search.line();
        }
    }
    if (stop.kind == RecordsStop::Kind::Malformed && stop.problem == FormatProblem::NulByte)
        return refusedAsNoText(FormatProblem::NulByte, stop.line);

    // Letters in UTF-8 in a file read as Windows-1250 for bytes elsewhere
    // that are not: where those stand is sought only then.
    TwoEncodings two;
    if (notes.utf8.line != 0 && text.encoding == TextEncoding::Windows1250 && text.markSize == 0
        && stop.kind != RecordsStop::Kind::ReadError) {
        FileSource file(input, 0);
        const std::optional<std::uint64_t> notUtf8 = firstLineNotUtf8(file);
        if (!notUtf8)
            return readFailed();
        if (*notUtf8 != 0)
            two = {notes.utf8.line, *notUtf8, notes.utf8};
    }
    const auto told = [&two](ConversionResult result, const Causes& causes) {
        result.oddLine = causes.oddLine;
        result.utf8Line = two.utf8Line;
        result.notUtf8Line = two.notUtf8Line;
        return result;
    };
    // The file refused: where and what, so that the user need not hunt
    // through it, and what it shows of why.
    const auto refused = [&](const std::string& what, FormatProblem problem, std::uint64_t line,
                             std::uint64_t item) {
        const Causes causes = causeLines(head, text, notes.lines, true, two);
        tell(std::string(kFormatMessage) + "\n" + what + causes.lines);
        ConversionResult format;
        format.outcome = ConversionOutcome::FormatError;
        format.path = inputPath;
        format.problem = problem;
        format.line = line;
        format.item = item;
        return told(std::move(format), causes);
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
    SkippedRecords& skipped = notes.skipped;
    if (skipped.count != 0 && options.strict) {
        ConversionResult format = refused(skippedNote("Rekordy z nieznanym kodem rodzaju: ", skipped),
                                          FormatProblem::RecordOfNoKind, skipped.firstLine, skipped.item);
        format.skipped = std::move(skipped);
        return format;
    }
    if (two.utf8Line != 0 && options.strict) {
        tell(std::string(kFormatMessage) + "\n" + twoEncodingsNote(two));
        ConversionResult format;
        format.outcome = ConversionOutcome::FormatError;
        format.path = inputPath;
        format.problem = FormatProblem::MixedEncodings;
        format.line = two.utf8Line;
        return told(std::move(format), {});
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
    // Said once, after the last file's lines: they speak of the point file.
    const Causes causes = causeLines(head, text, notes.lines, skipped.count != 0, two);
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        std::string message = savedMessage(outputs[i].path, *outputs[i].kind, points[i]);
        if (i + 1 == outputs.size()) {
            if (skipped.count != 0)
                message += "\n" + skippedNote("Pominięto rekordów z nieznanym kodem rodzaju: ", skipped);
            message += causes.lines;
        }
        tell(message);
    }
    saved.skipped = std::move(skipped);
    return told(std::move(saved), causes);
}

}  // namespace wsadnik
