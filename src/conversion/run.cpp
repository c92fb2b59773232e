#include "run.h"

#include "batchwriter.h"
#include "codeindex.h"
#include "codepage.h"
#include "files.h"
#include "listinput.h"
#include "messagesink.h"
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
    explicit FileSource(platform::InputFile& file) : m_file(file) {}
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

// The file's first bytes, where a byte order mark would stand.
std::string head(platform::InputFile& input)
{
    std::string bytes(kLongestMark, '\0');
    const std::ptrdiff_t n = input.readAt(0, bytes.data(), bytes.size());
    bytes.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return bytes;
}

// Converts the whole file on this thread.
RecordsStop convertWhole(platform::InputFile& input, const CodeIndex& codes,
                         std::span<BatchWriter* const> writers, std::span<std::uint64_t> points)
{
    std::ranges::fill(points, 0);
    FileSource file(input);
    const std::unique_ptr<ByteSource> source = windows1250Source(file);
    if (!source)
        return {RecordsStop::Kind::ReadError};
    ListInputReader reader(*source);
    return convertRecords(reader, codes, writers, points);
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
    }
    return "";
}

bool fitsBatchField(std::string_view text)
{
    const std::optional<std::string> bytes = toWindows1250(text);
    if (!bytes)
        return false;
    return std::ranges::none_of(*bytes, [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return b < 0x20 || b == 0x7F || c == ';';
    });
}

ConversionResult ConvertPointFile(const std::string& inputPath, const PointKind& kind,
                                  std::string_view caseSuffix,
                                  const std::string& applicationFolder, MessageSink& messages)
{
    const std::array<const PointKind*, 1> kinds{&kind};
    return ConvertPointFile(inputPath, kinds, caseSuffix, applicationFolder, messages);
}

ConversionResult ConvertPointFile(const std::string& inputPath,
                                  std::span<const PointKind* const> kinds,
                                  std::string_view caseSuffix,
                                  const std::string& applicationFolder, MessageSink& sink)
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

    const CodeIndex codes(kinds);
    std::vector<BatchWriter*> writers;
    for (Output& output : outputs)
        writers.push_back(output.writer.get());
    std::vector<std::uint64_t> points(outputs.size());
    RecordsStop stop;
    bool inParts = false;
    if (worthParts(input.size())) {
        const PartsResult parts = convertInParts(input, textOf(head(input)), kinds, *suffix, codes,
                                                 writers, points);
        if (parts.outcome == PartsResult::Outcome::WriteFailed)
            return writeFailed(outputs[parts.writer]);
        inParts = parts.outcome == PartsResult::Outcome::Done;
        // Read again from the start on one thread, into files begun anew.
        for (std::size_t i = 0; !inParts && i < outputs.size(); ++i) {
            if (!outputs[i].writer->create(outputs[i].path)) {
                tell(kCannotCreateMessage, outputs[i].path);
                return failure(FailureCause::CannotCreateOutput, outputs[i].path);
            }
        }
    }
    if (!inParts)
        stop = convertWhole(input, codes, writers, points);
    switch (stop.kind) {
    case RecordsStop::Kind::End: break;
    case RecordsStop::Kind::ReadError:
        tell(kCannotReadMessage, inputPath);
        return failure(FailureCause::CannotReadInput, inputPath);
    case RecordsStop::Kind::WriteFailed: return writeFailed(outputs[stop.writer]);
    case RecordsStop::Kind::Malformed: {
        // Where and what, so that the user need not hunt through the file.
        tell(std::string(kFormatMessage) + "\nWiersz " + std::to_string(stop.line) + ", element "
             + std::to_string(stop.item) + ": " + std::string(describe(stop.problem)));
        ConversionResult format;
        format.outcome = ConversionOutcome::FormatError;
        format.path = inputPath;
        format.problem = stop.problem;
        format.line = stop.line;
        format.item = stop.item;
        return format;
    }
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
    for (std::size_t i = 0; i < outputs.size(); ++i)
        tell(savedMessage(outputs[i].path, *outputs[i].kind, points[i]));
    return saved;
}

}  // namespace wsadnik
