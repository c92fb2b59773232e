// Arbitrary bytes as a point file, checked against the reference reading of
// the rules (tests/support), written for clarity, not speed: the list input
// must read the same items with the same faults whatever block size it is
// fed in and whichever kernel scans it, and the run must write exactly what
// the rules say or refuse where they say, leaving the earlier batch file
// exactly as it was.
#include "codeindex.h"
#include "decoding.h"
#include "expected.h"
#include "kinds.h"
#include "listinput.h"
#include "listreading.h"
#include "messagesink.h"
#include "parts.h"
#include "reference.h"
#include "run.h"
#include "scan/kernel.h"
#include "testfiles.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace wsadnik;
using test::folderNames;
using test::readFile;
using test::RecordingSink;

constexpr std::string_view kEarlier = "#earlier batch file, must survive a failed run\r\n#_KONIEC\r\n";

[[noreturn]] void violated(const char* what, std::string_view detail = {})
{
    std::fprintf(stderr, "PROPERTY VIOLATED: %s %.*s\n", what, static_cast<int>(detail.size()),
                 detail.data());
    std::abort();
}

void require(bool holds, const char* what, std::string_view detail = {})
{
    if (!holds)
        violated(what, detail);
}

using reference::Fault;

using reference::allKinds;

reference::Records readAll(std::string_view bytes, std::size_t chunk, std::size_t block, std::size_t bulk = 0)
{
    return reference::readWithListInput(bytes, chunk, block, bulk, &allKinds());
}

// The rows of the table written out for the kinds of a run, in its order.
using Rows = std::vector<const expected::Kind*>;

// What the run must do: refuse a file that is no text, refuse at the first
// fault that decides, or save.
std::optional<Fault> refusal(std::string_view bytes, const reference::Records& reading, const Rows& rows)
{
    if (const std::optional<Fault> noText = reference::noText(bytes))
        return noText;
    for (std::size_t r = 0; r < reading.records.size(); ++r) {
        const bool written = std::ranges::any_of(
            rows, [&](const expected::Kind* row) { return row->takes(reading.records[r][4]); });
        if (written && reading.faults[r].problem != FormatProblem::None)
            return reading.faults[r];
    }
    if (reading.end.problem != FormatProblem::None)
        return reading.end;
    return std::nullopt;
}

void writeFile(const fs::path& path, std::string_view bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    require(static_cast<bool>(out), "writing the test files");
}

// Created once; RAM-backed when the machine has one, to spare the disk.
struct Folders {
    fs::path root;
    fs::path one;   // application folder of the one-kind run
    fs::path all;   // application folder of the all-kinds run
    fs::path input;
};

Folders* folders = nullptr;

void removeFolders()
{
    std::error_code ignored;
    fs::remove_all(folders->root, ignored);
}

// The records of a kind, as the batch file must hold them.
std::string expectedFile(const expected::Kind& row, const reference::Records& reading)
{
    std::string records;
    for (const auto& record : reading.records) {
        if (row.takes(record[4]))
            records += expected::recordLine(row, record[0] + ";" + record[1] + ";" + record[2] + ";" + record[3]);
    }
    return expected::batchFile(row, records);
}

// The shape alone, independent of what the reader made of the input: the
// header, record lines of ten ";"-ended fields, the end line, every line
// ended by CR LF and no line break anywhere else.
void checkShape(const expected::Kind& row, std::string_view file)
{
    const std::string header = expected::headerLine(row);
    const std::string endLine = expected::endLine();
    require(file.starts_with(header), "batch file starts with the header", row.caption);
    require(file.ends_with("\r\n" + endLine), "batch file ends with #_KONIEC", row.caption);
    std::string_view body = file.substr(header.size());
    body.remove_suffix(endLine.size());
    while (!body.empty()) {
        const std::size_t end = body.find("\r\n");
        require(end != std::string_view::npos, "record line ended by CR LF", row.caption);
        const std::string_view line = body.substr(0, end);
        require(line.find_first_of("\r\n") == std::string_view::npos, "no bare CR or LF", line);
        require(std::ranges::count(line, ';') == 10 && line.ends_with(';'),
                "ten ;-ended fields", line);
        require(line.starts_with(std::string(row.objectCode) + ";"), "object code first", line);
        require(line.ends_with(std::string(expected::kCase.suffix1250) + std::string(expected::kConstantFields)),
                "case data and constants last", line);
        body.remove_prefix(end + 2);
    }
}

// What the notes after a saved run name.
struct Notes {
    std::uint64_t oddLine = 0;
    reference::TwoEncodings two;
};

void checkRun(const ConversionResult& result, const std::vector<std::string>& messages,
              std::string_view bytes, const reference::Records& reading, const Notes& notes, const fs::path& app,
              std::span<const PointKind* const> kinds, const char* run)
{
    Rows rows;
    for (const PointKind* kind : kinds)
        rows.push_back(&expected::kind(kind->caption));
    const std::optional<Fault> refused = refusal(bytes, reading, rows);
    switch (result.outcome) {
    case ConversionOutcome::Saved: {
        require(!refused, "saved a file the rules refuse", run);
        require(messages.size() == rows.size(), "one message per file", run);
        require(result.skipped == reading.skipped, "records of no kind counted, the first kept", run);
        // Told after the last file's lines, and only when there are any.
        const std::string note = "\nPominięto rekordów z nieznanym kodem rodzaju: "
            + std::to_string(reading.skipped.count) + "; pierwszy w wiersz";
        require((messages.back().find(note) != std::string::npos) == (reading.skipped.count != 0),
                "records of no kind told", run);
        for (std::size_t i = 0; i + 1 < messages.size(); ++i)
            require(messages[i].find("Pominięto") == std::string::npos, "told once", run);
        // The line that put the records out of step, and two encodings in one
        // file, named where the rules find them.
        require(result.oddLine == (reading.skipped.count != 0 ? notes.oddLine : 0), "the odd line named", run);
        require(result.utf8Line == notes.two.utf8Line && result.notUtf8Line == notes.two.notUtf8Line,
                "two encodings named", run);
        require((messages.back().find("\nPlik łączy dwa kodowania: wiersz ") != std::string::npos)
                    == (notes.two.utf8Line != 0),
                "two encodings told", run);
        std::vector<std::string> names;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const fs::path path = app / "wsad" / rows[i]->file;
            require(messages[i].starts_with("Dane zapisano w pliku " + path.string() + "\nZapisano punktów: "),
                    "saved message", run);
            const std::string file = readFile(path);
            checkShape(*rows[i], file);
            require(file == expectedFile(*rows[i], reading),
                    "batch file holds exactly the kind's records", rows[i]->caption);
            names.emplace_back(rows[i]->file);
        }
        std::ranges::sort(names);
        require(folderNames(app / "wsad") == names, "nothing else in wsad", run);
        return;
    }
    case ConversionOutcome::FormatError: {
        require(refused.has_value(), "refused a file the rules accept", run);
        require(result.problem == refused->problem && result.line == refused->line
                    && result.item == refused->item,
                "refused at the first fault that decides", run);
        // A file that is no text is told as such; any other fault by its line.
        std::string told = "Niepoprawny format pliku!\nWiersz ";
        if (refused->problem == FormatProblem::NulByte)
            told = "Niepoprawny format pliku!\nTo nie jest plik tekstowy: wiersz " + std::to_string(refused->line) + " ";
        else if (refused->line == 0)
            told = "Niepoprawny format pliku!\nTo nie jest ";
        require(messages.size() == 1 && messages[0].starts_with(told), "format error told", run);
        for (const expected::Kind* row : rows)
            require(readFile(app / "wsad" / row->file) == kEarlier, "earlier file kept", run);
        require(folderNames(app / "wsad").size() == rows.size(), "no temporary file left", run);
        return;
    }
    case ConversionOutcome::Failed:
        // A regular file in a writable folder: nothing here may fail.
        violated("unexpected failure", run);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    const fs::path base = fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    folders = new Folders;
    folders->root = base / ("wsadnik-fuzz-" + std::to_string(::getpid()));
    folders->one = folders->root / "one";
    folders->all = folders->root / "all";
    folders->input = folders->root / "punkty.txt";
    // The system's table and the chart agree on every byte.
    for (unsigned byte = 0x80; byte < 0x100; ++byte) {
        const char16_t c = reference::upperHalf(static_cast<unsigned char>(byte));
        const std::optional<std::string> own = toWindows1250(reference::utf8Of(c));
        require(c == 0 || own == std::string(1, static_cast<char>(byte)),
                "the system's Windows-1250 is the chart's");
    }
    fs::remove_all(folders->root);
    fs::create_directories(folders->one / "wsad");
    fs::create_directories(folders->all / "wsad");
    std::atexit(removeFolders);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    // The reader reads what the rules say, wherever the blocks fall: the
    // reader and the decoder both copy aside what a refill would cut.
    const reference::Items items = reference::readByTheRules(bytes);
    const reference::Records reading = reference::recordsOf(items);
    const Notes notes{reference::oddLine(items), reference::twoEncodings(bytes)};
    require(readAll(bytes, ListInputReader::kDefaultBlock, ListInputReader::kDefaultBlock) == reading,
            "the reader reads what the rules say");
    const std::size_t chunk = 1 + size % 7;
    const std::size_t block = 1 + size % 13;
    require(readAll(bytes, chunk, block) == reading, "tiny blocks read what the rules say");
    const reference::Records written = reference::selected(reading, allKinds());
    require(readAll(bytes, ListInputReader::kDefaultBlock, ListInputReader::kDefaultBlock, 64) == written,
            "records in bulk are what the rules say");
    require(readAll(bytes, chunk, 128 + size % 97, 1 + size % 5) == written,
            "records in bulk read what the rules say wherever the blocks fall");
    // Every kernel of the scanner reads the same, the run below included.
    const std::span<const scan::Kernel* const> kernels = scan::kernels();
    for (const scan::Kernel* kernel : kernels) {
        scan::useKernel(*kernel);
        require(readAll(bytes, ListInputReader::kDefaultBlock, ListInputReader::kDefaultBlock, 64) == written,
                "every kernel reads what the rules say", kernel->name);
        require(readAll(bytes, chunk, 64 + size % 67, 1 + size % 5) == written,
                "every kernel reads what the rules say wherever the blocks fall", kernel->name);
    }
    scan::useKernel(*kernels[size % kernels.size()]);

    writeFile(folders->input, bytes);
    const std::span<const PointKind> table = pointKinds();
    const PointKind& kind = table[size % table.size()];

    for (const auto& entry : fs::directory_iterator(folders->one / "wsad"))
        fs::remove(entry.path());
    writeFile(folders->one / "wsad" / expected::kind(kind.caption).file, kEarlier);
    RecordingSink one;
    const std::array<const PointKind*, 1> single{&kind};
    // Every third input is read in tiny parts on several threads, so that
    // part boundaries fall everywhere: the run must not tell.
    const PartTuning usual = partTuning();
    if (size % 3 == 0)
        setPartTuning({2 + 2 * (size % 17), 2 + static_cast<unsigned>(size % 2), 0});
    // Every other input is looked at first in a few bytes only, so that its
    // encoding stays a guess that the reading must settle.
    if (size % 2 == 0)
        setFirstLook(3 + size % 11);
    const ConversionResult oneResult = ConvertPointFile(folders->input.string(), kind, expected::kCase.suffix,
                                                        folders->one.string(), one);
    setPartTuning(usual);
    setFirstLook(0);
    checkRun(oneResult, one.messages, bytes, reading, notes, folders->one, single, "one kind");

    // Eight fresh write buffers cost more than the rest of the run under the
    // sanitizers, so every eighth input also goes through all kinds.
    if (size % table.size() != 0)
        return 0;
    const std::span<const PointKind* const> kinds = allPointKinds();
    for (const PointKind& k : table)
        writeFile(folders->all / "wsad" / expected::kind(k.caption).file, kEarlier);
    RecordingSink all;
    if (size % 32 == 0)
        setFirstLook(3 + size % 5);
    const ConversionResult allResult = ConvertPointFile(folders->input.string(), kinds, expected::kCase.suffix,
                                                        folders->all.string(), all);
    setFirstLook(0);
    checkRun(allResult, all.messages, bytes, reading, notes, folders->all, kinds, "all kinds");
    // All kinds write every record one kind writes, and more.
    require(oneResult.outcome != ConversionOutcome::FormatError
                || allResult.outcome == ConversionOutcome::FormatError,
            "all kinds refuse what one kind refuses");
    return 0;
}
