// Arbitrary bytes as a point file. Whatever comes in, the run either writes a
// complete batch file or leaves the earlier one exactly as it was; and the
// list input reads the same items whatever block size it is fed in.
#include "codepage.h"
#include "kinds.h"
#include "listinput.h"
#include "messagesink.h"
#include "run.h"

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

constexpr std::string_view kSuffix = ";K-12/04;Obręb 3;";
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

// Hands out the input in pieces of at most `chunk` bytes.
class MemorySource final : public ByteSource {
public:
    MemorySource(std::string_view bytes, std::size_t chunk) : m_bytes(bytes), m_chunk(chunk) {}
    std::ptrdiff_t read(char* buf, std::size_t size) override
    {
        const std::size_t n = std::min({size, m_chunk, m_bytes.size()});
        std::memcpy(buf, m_bytes.data(), n);
        m_bytes.remove_prefix(n);
        return static_cast<std::ptrdiff_t>(n);
    }

private:
    std::string_view m_bytes;
    std::size_t m_chunk;
};

struct Reading {
    std::vector<std::array<std::string, 5>> records;
    ListInputReader::Result end = ListInputReader::Result::End;
    FormatProblem problem = FormatProblem::None;
    std::uint64_t line = 0;
    std::uint64_t item = 0;

    bool operator==(const Reading&) const = default;
};

Reading readAll(std::string_view bytes, std::size_t chunk, std::size_t block)
{
    MemorySource raw(bytes, chunk);
    const std::unique_ptr<ByteSource> source = windows1250Source(raw);
    require(source != nullptr, "a memory source cannot fail to decode");
    ListInputReader reader(*source, block);
    Reading reading;
    std::array<std::string_view, 5> items;
    for (;;) {
        const ListInputReader::Result result = reader.next(items);
        if (result != ListInputReader::Result::Group) {
            reading.end = result;
            reading.problem = reader.problem();
            reading.line = reader.problemLine();
            reading.item = reader.problemItem();
            return reading;
        }
        auto& record = reading.records.emplace_back();
        std::ranges::copy(items, record.begin());
    }
}

class RecordingSink final : public MessageSink {
public:
    void tell(std::string_view text) override { messages.emplace_back(text); }
    std::vector<std::string> messages;
};

std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const fs::path& path, std::string_view bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    require(static_cast<bool>(out), "writing the test files");
}

std::vector<std::string> folderNames(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::ranges::sort(names);
    return names;
}

// Created once; RAM-backed when the machine has one, to spare the disk.
struct Folders {
    fs::path root;
    fs::path one;   // application folder of the one-kind run
    fs::path all;   // application folder of the all-kinds run
    fs::path input;
    std::string suffix1250;
};

Folders* folders = nullptr;

void removeFolders()
{
    std::error_code ignored;
    fs::remove_all(folders->root, ignored);
}

// The records of a kind, as the batch file must hold them.
std::string expectedFile(const PointKind& kind, const Reading& reading, const std::string& suffix)
{
    std::string file = *toWindows1250(kind.header) + "\r\n";
    for (const auto& record : reading.records) {
        if (!kind.accepts(record[4]))
            continue;
        file.append(kind.objectCode);
        for (std::size_t i = 0; i < 4; ++i)
            file.append(";").append(record[i]);
        file.append(suffix).append(kConstantFields).append("\r\n");
    }
    return file.append(kEndLine).append("\r\n");
}

// The shape alone, independent of what the reader made of the input: the
// header, record lines of ten ";"-ended fields, the end line, every line
// ended by CR LF and no line break anywhere else.
void checkShape(const PointKind& kind, std::string_view file)
{
    const std::string header = *toWindows1250(kind.header) + "\r\n";
    require(file.starts_with(header), "batch file starts with the header", kind.caption);
    require(file.ends_with("\r\n#_KONIEC\r\n"), "batch file ends with #_KONIEC", kind.caption);
    std::string_view body = file.substr(header.size());
    body.remove_suffix(kEndLine.size() + 2);
    while (!body.empty()) {
        const std::size_t end = body.find("\r\n");
        require(end != std::string_view::npos, "record line ended by CR LF", kind.caption);
        const std::string_view line = body.substr(0, end);
        require(line.find_first_of("\r\n") == std::string_view::npos, "no bare CR or LF", line);
        require(std::ranges::count(line, ';') == 10 && line.ends_with(';'),
                "ten ;-ended fields", line);
        require(line.starts_with(std::string(kind.objectCode) + ";"), "object code first", line);
        require(line.ends_with(folders->suffix1250 + std::string(kConstantFields)),
                "case data and constants last", line);
        body.remove_prefix(end + 2);
    }
}

void checkRun(const ConversionResult& result, const std::vector<std::string>& messages,
              const Reading& reading, const fs::path& app,
              std::span<const PointKind* const> kinds, const char* run)
{
    switch (result.outcome) {
    case ConversionOutcome::Saved: {
        require(reading.end == ListInputReader::Result::End, "saved only what the reader took", run);
        require(messages.size() == kinds.size(), "one message per file", run);
        std::vector<std::string> names;
        for (std::size_t i = 0; i < kinds.size(); ++i) {
            const fs::path path = app / "wsad" / kinds[i]->outputFile;
            require(messages[i].starts_with("Dane zapisano w pliku " + path.string() + "\nZapisano punktów: "),
                    "saved message", run);
            const std::string file = readFile(path);
            checkShape(*kinds[i], file);
            require(file == expectedFile(*kinds[i], reading, folders->suffix1250),
                    "batch file holds exactly the kind's records", kinds[i]->caption);
            names.emplace_back(kinds[i]->outputFile);
        }
        std::ranges::sort(names);
        require(folderNames(app / "wsad") == names, "nothing else in wsad", run);
        return;
    }
    case ConversionOutcome::FormatError:
        require(reading.end == ListInputReader::Result::FormatError, "format error agrees", run);
        require(result.problem == reading.problem && result.line == reading.line
                    && result.item == reading.item,
                "format error at the reader's place", run);
        require(messages.size() == 1 && messages[0].starts_with("Niepoprawny format pliku!\nWiersz "),
                "format error told", run);
        for (const PointKind* kind : kinds)
            require(readFile(app / "wsad" / kind->outputFile) == kEarlier, "earlier file kept", run);
        require(folderNames(app / "wsad").size() == kinds.size(), "no temporary file left", run);
        return;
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
    folders->suffix1250 = *toWindows1250(kSuffix);
    fs::remove_all(folders->root);
    fs::create_directories(folders->one / "wsad");
    fs::create_directories(folders->all / "wsad");
    std::atexit(removeFolders);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    // Items must not depend on where the blocks fall: the reader and the
    // decoder both copy aside what a refill would cut.
    const Reading reading = readAll(bytes, ListInputReader::kDefaultBlock, ListInputReader::kDefaultBlock);
    const std::size_t chunk = 1 + size % 7;
    const std::size_t block = 1 + size % 13;
    require(readAll(bytes, chunk, block) == reading, "tiny blocks read what the default block reads");

    writeFile(folders->input, bytes);
    const std::span<const PointKind> table = pointKinds();
    const PointKind& kind = table[size % table.size()];

    for (const auto& entry : fs::directory_iterator(folders->one / "wsad"))
        fs::remove(entry.path());
    writeFile(folders->one / "wsad" / kind.outputFile, kEarlier);
    RecordingSink one;
    const std::array<const PointKind*, 1> single{&kind};
    const ConversionResult oneResult = ConvertPointFile(folders->input.string(), kind, kSuffix,
                                                        folders->one.string(), one);
    checkRun(oneResult, one.messages, reading, folders->one, single, "one kind");

    // Eight fresh 256 KiB write buffers cost more than the rest of the run
    // under the sanitizers, so every eighth input also goes through all kinds.
    if (size % table.size() != 0)
        return 0;
    std::vector<const PointKind*> kinds;
    for (const PointKind& k : table) {
        kinds.push_back(&k);
        writeFile(folders->all / "wsad" / k.outputFile, kEarlier);
    }
    RecordingSink all;
    const ConversionResult allResult = ConvertPointFile(folders->input.string(), kinds, kSuffix,
                                                        folders->all.string(), all);
    checkRun(allResult, all.messages, reading, folders->all, kinds, "all kinds");
    require(allResult.outcome == oneResult.outcome, "all kinds end as one kind does");
    return 0;
}
