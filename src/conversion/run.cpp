#include "run.h"

#include "batchwriter.h"
#include "codeindex.h"
#include "codepage.h"
#include "files.h"
#include "listinput.h"
#include "messagesink.h"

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
    std::ptrdiff_t read(char* buf, std::size_t size) override { return m_file.read(buf, size); }

private:
    platform::InputFile& m_file;
};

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
    std::uint64_t points = 0;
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

    FileSource file(input);
    const std::unique_ptr<ByteSource> source = windows1250Source(file);
    if (!source) {
        tell(kCannotReadMessage, inputPath);
        return failure(FailureCause::CannotReadInput, inputPath);
    }
    const CodeIndex codes(kinds);
    ListInputReader reader(*source);
    const auto malformed = [&](FormatProblem problem, std::uint64_t line, std::uint64_t item) {
        // Where and what, so that the user need not hunt through the file.
        tell(std::string(kFormatMessage) + "\nWiersz " + std::to_string(line) + ", element "
             + std::to_string(item) + ": " + std::string(describe(problem)));
        ConversionResult format;
        format.outcome = ConversionOutcome::FormatError;
        format.path = inputPath;
        format.problem = problem;
        format.line = line;
        format.item = item;
        return format;
    };
    // Records come in bulk while they need no closer look, one by one when
    // they do; the first is always for next(), the buffer being empty.
    std::array<ListInputReader::Taken, 64> bulk;
    std::array<std::string_view, 5> items;
    for (;;) {
        const std::size_t taken = reader.nextRecords(bulk, codes);
        for (std::size_t i = 0; i < taken; ++i) {
            const ListInputReader::Taken& record = bulk[i];
            Output& output = outputs[static_cast<std::size_t>(record.taker)];
            const bool written = record.joined.empty() ? output.writer->writePadded(record.items)
                                                       : output.writer->writeJoined(record.joined);
            if (!written) [[unlikely]]
                return writeFailed(output);
            ++output.points;
        }
        if (taken == bulk.size())
            continue;
        const ListInputReader::Result result = reader.next(items);
        if (result != ListInputReader::Result::Group) [[unlikely]] {
            if (result == ListInputReader::Result::End)
                break;
            if (result == ListInputReader::Result::ReadError) {
                tell(kCannotReadMessage, inputPath);
                return failure(FailureCause::CannotReadInput, inputPath);
            }
            return malformed(reader.problem(), reader.problemLine(), reader.problemItem());
        }
        // A record of no chosen kind is never written, so what it holds
        // cannot harm a batch file; one that is written must be clean. Its
        // kind code is clean whenever a kind accepts it.
        const int taker = codes.find(items[4]);
        if (taker < 0)
            continue;
        if (const ListInputReader::ItemFault* fault = reader.contentFault(4)) [[unlikely]]
            return malformed(fault->problem, fault->line, fault->item);
        Output& output = outputs[static_cast<std::size_t>(taker)];
        if (!output.writer->writeRecord(items[0], items[1], items[2], items[3]))
            return writeFailed(output);
        ++output.points;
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
    for (const Output& output : outputs) {
        tell(savedMessage(output.path, *output.kind, output.points));
        saved.points.push_back(output.points);
    }
    return saved;
}

}  // namespace wsadnik
