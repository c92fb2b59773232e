// Arbitrary bytes as a point file, checked against a second reading of the
// rules written here for clarity, not speed: the list input must read the
// same items with the same faults whatever block size it is fed in, and the
// run must write exactly what the rules say or refuse where they say, leaving
// the earlier batch file exactly as it was.
#include "codeindex.h"
#include "codepage.h"
#include "kinds.h"
#include "listinput.h"
#include "messagesink.h"
#include "parts.h"
#include "run.h"
#include "scan/kernel.h"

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

struct Fault {
    FormatProblem problem = FormatProblem::None;
    std::uint64_t line = 0;
    std::uint64_t item = 0;

    bool operator==(const Fault&) const = default;
};

struct Reading {
    std::vector<std::array<std::string, 5>> records;
    std::vector<Fault> faults;  // per record: the first of its items 1-4, if any
    ListInputReader::Result end = ListInputReader::Result::End;
    FormatProblem problem = FormatProblem::None;
    std::uint64_t line = 0;
    std::uint64_t item = 0;

    bool operator==(const Reading&) const = default;
};

const CodeIndex& allKinds()
{
    static const CodeIndex index(allPointKinds());
    return index;
}

std::string takerName(int taker) { return "taker " + std::to_string(taker); }

// The records of a reading that some kind takes, their kind codes given as
// the taker's place, as readAll gives them in bulk.
Reading selected(const Reading& reading, const CodeIndex& codes)
{
    Reading kept = reading;
    kept.records.clear();
    kept.faults.clear();
    for (std::size_t r = 0; r < reading.records.size(); ++r) {
        const int taker = codes.find(reading.records[r][4]);
        if (taker < 0)
            continue;
        kept.records.push_back(reading.records[r]);
        kept.records.back()[4] = takerName(taker);
        kept.faults.push_back(reading.faults[r]);
    }
    return kept;
}

// With bulk, as the converter reads: records in bulk while the reader gives
// them, one by one otherwise, those of no kind passed over.
Reading readAll(std::string_view bytes, std::size_t chunk, std::size_t block, std::size_t bulk = 0)
{
    MemorySource raw(bytes, chunk);
    const std::unique_ptr<ByteSource> source = windows1250Source(raw);
    require(source != nullptr, "a memory source cannot fail to decode");
    ListInputReader reader(*source, block);
    Reading reading;
    std::array<std::string_view, 5> items;
    std::vector<ListInputReader::Taken> bulkRecords(bulk);
    const CodeIndex& codes = allKinds();
    for (;;) {
        if (bulk != 0) {
            const std::size_t taken = reader.nextRecords(bulkRecords, codes);
            for (std::size_t r = 0; r < taken; ++r) {
                const ListInputReader::Taken& given = bulkRecords[r];
                auto& record = reading.records.emplace_back();
                if (given.joined.empty()) {
                    std::ranges::copy(given.items, record.begin());
                } else {
                    std::size_t slot = 0;
                    for (char c : given.joined) {
                        if (c != ',')
                            record[slot] += c;
                        else if (++slot == 4)
                            violated("a joined record holds four items");
                    }
                    require(slot == 3, "a joined record holds four items", given.joined);
                }
                record[4] = takerName(given.taker);
                reading.faults.push_back(Fault{});
            }
            if (taken == bulk)
                continue;
        }
        const ListInputReader::Result result = reader.next(items);
        if (result != ListInputReader::Result::Group) {
            reading.end = result;
            reading.problem = reader.problem();
            reading.line = reader.problemLine();
            reading.item = reader.problemItem();
            return reading;
        }
        const ListInputReader::ItemFault* fault = reader.contentFault(4);
        const int taker = codes.find(items[4]);
        if (bulk != 0 && taker < 0)
            continue;
        auto& record = reading.records.emplace_back();
        std::ranges::copy(items, record.begin());
        if (bulk != 0)
            record[4] = takerName(taker);
        reading.faults.push_back(fault ? Fault{fault->problem, fault->line, fault->item} : Fault{});
    }
}

// ---- The rules, read a second time -------------------------------------

// Windows-1250 as its code chart gives it, upper half; 0 where the chart has
// no character. The lower half is ASCII.
constexpr char16_t kUpperHalf[128] = {
    0x20AC, 0, 0x201A, 0, 0x201E, 0x2026, 0x2020, 0x2021, 0, 0x2030, 0x0160, 0x2039, 0x015A, 0x0164, 0x017D, 0x0179,
    0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0, 0x2122, 0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A,
    0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6, 0x00A7, 0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B,
    0x00B0, 0x00B1, 0x02DB, 0x0142, 0x00B4, 0x00B5, 0x00B6, 0x00B7, 0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C,
    0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7, 0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E,
    0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7, 0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF,
    0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7, 0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F,
    0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7, 0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,
};

constexpr char kMark = '\x81';  // what stands for a character Windows-1250 lacks

// One character of the file as its Windows-1250 byte.
using Characters = std::string;

std::optional<unsigned char> windows1250Byte(char32_t c)
{
    if (c < 0x80)
        return static_cast<unsigned char>(c);
    for (std::size_t i = 0; i < 128; ++i) {
        if (kUpperHalf[i] != 0 && kUpperHalf[i] == c)
            return static_cast<unsigned char>(0x80 + i);
    }
    return std::nullopt;
}

void put(Characters& out, std::optional<char32_t> c)
{
    const auto byte = c ? windows1250Byte(*c) : std::nullopt;
    out += byte ? static_cast<char>(*byte) : kMark;
}

// Well-formed UTF-8 after the Unicode standard's table: lead byte and the
// range of each following byte. A broken part is the longest start of a
// well-formed sequence found, and at least one byte.
struct Utf8Form {
    unsigned char leadLow, leadHigh;
    std::array<std::pair<unsigned char, unsigned char>, 3> next;
    int length;
};
constexpr Utf8Form kUtf8Forms[] = {
    {0xC2, 0xDF, {{{0x80, 0xBF}}}, 2},
    {0xE0, 0xE0, {{{0xA0, 0xBF}, {0x80, 0xBF}}}, 3},
    {0xE1, 0xEC, {{{0x80, 0xBF}, {0x80, 0xBF}}}, 3},
    {0xED, 0xED, {{{0x80, 0x9F}, {0x80, 0xBF}}}, 3},
    {0xEE, 0xEF, {{{0x80, 0xBF}, {0x80, 0xBF}}}, 3},
    {0xF0, 0xF0, {{{0x90, 0xBF}, {0x80, 0xBF}, {0x80, 0xBF}}}, 4},
    {0xF1, 0xF3, {{{0x80, 0xBF}, {0x80, 0xBF}, {0x80, 0xBF}}}, 4},
    {0xF4, 0xF4, {{{0x80, 0x8F}, {0x80, 0xBF}, {0x80, 0xBF}}}, 4},
};

Characters decodeUtf8(std::string_view bytes)
{
    Characters out;
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        if (lead < 0x80) {
            put(out, lead);
            ++i;
            continue;
        }
        const Utf8Form* form = nullptr;
        for (const Utf8Form& f : kUtf8Forms) {
            if (lead >= f.leadLow && lead <= f.leadHigh)
                form = &f;
        }
        int good = 1;
        char32_t c = 0;
        if (form) {
            c = lead & (form->length == 2 ? 0x1F : form->length == 3 ? 0x0F : 0x07);
            while (good < form->length && i + good < bytes.size()) {
                const auto b = static_cast<unsigned char>(bytes[i + good]);
                const auto [low, high] = form->next[good - 1];
                if (b < low || b > high)
                    break;
                c = c << 6 | (b & 0x3F);
                ++good;
            }
        }
        put(out, form && good == form->length ? std::optional<char32_t>(c) : std::nullopt);
        i += good;
    }
    return out;
}

Characters decodeUtf16(std::string_view bytes, bool bigEndian)
{
    std::vector<char16_t> units;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const auto a = static_cast<unsigned char>(bytes[i]), b = static_cast<unsigned char>(bytes[i + 1]);
        units.push_back(static_cast<char16_t>(bigEndian ? a << 8 | b : b << 8 | a));
    }
    Characters out;
    for (std::size_t i = 0; i < units.size(); ++i) {
        const char16_t u = units[i];
        const bool high = u >= 0xD800 && u <= 0xDBFF, low = u >= 0xDC00 && u <= 0xDFFF;
        if (high && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
            put(out, 0x10000);  // any character past the first plane
            ++i;
        } else {
            put(out, high || low ? std::nullopt : std::optional<char32_t>(u));
        }
    }
    if (bytes.size() % 2)
        put(out, std::nullopt);
    return out;
}

Characters decode(std::string_view bytes)
{
    if (bytes.starts_with("\xEF\xBB\xBF"))
        return decodeUtf8(bytes.substr(3));
    if (bytes.starts_with("\xFF\xFE"))
        return decodeUtf16(bytes.substr(2), false);
    if (bytes.starts_with("\xFE\xFF"))
        return decodeUtf16(bytes.substr(2), true);
    return Characters(bytes);
}

FormatProblem contentProblem(unsigned char c)
{
    if (c == ';')
        return FormatProblem::Semicolon;
    if ((c < 0x20 && c != '\t') || c == 0x7F)
        return FormatProblem::ControlCharacter;
    if (c == 0x81 || c == 0x83 || c == 0x88 || c == 0x90 || c == 0x98)
        return FormatProblem::NotWindows1250;
    return FormatProblem::None;
}

struct Item {
    std::string text;
    std::uint64_t line;
    Fault fault;
};

struct Reference {
    std::vector<Item> items;
    Fault structure;  // the fault that stops the reading, if any
};

// Line by line: a line's items split at commas outside quotes.
Reference readByTheRules(std::string_view bytes)
{
    Characters text = decode(bytes);
    text = text.substr(0, text.find('\x1A'));
    Reference ref;
    std::uint64_t lineNumber = 0;
    const auto isBlank = [](char c) { return c == ' ' || c == '\t'; };
    std::size_t at = 0;
    while (at <= text.size()) {
        std::size_t end = text.find_first_of("\r\n", at);
        if (end == std::string::npos)
            end = text.size();
        const std::string_view line = std::string_view(text).substr(at, end - at);
        ++lineNumber;
        at = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
        if (std::ranges::all_of(line, isBlank))
            continue;
        std::size_t p = 0;
        for (;;) {
            const auto fail = [&](FormatProblem problem) {
                ref.structure = {problem, lineNumber, ref.items.size() + 1};
                return ref;
            };
            while (p < line.size() && isBlank(line[p]))
                ++p;
            std::string item;
            if (p < line.size() && line[p] == '"') {
                const std::size_t close = line.find('"', p + 1);
                if (close == std::string_view::npos)
                    return fail(FormatProblem::UnclosedQuote);
                item = line.substr(p + 1, close - p - 1);
                p = close + 1;
                while (p < line.size() && isBlank(line[p]))
                    ++p;
                if (p < line.size() && line[p] != ',')
                    return fail(FormatProblem::TextAfterQuote);
            } else {
                const std::size_t comma = std::min(line.find(',', p), line.size());
                item = line.substr(p, comma - p);
                while (!item.empty() && isBlank(item.back()))
                    item.pop_back();
                p = comma;
            }
            if (item.size() > kMaxItemBytes)
                return fail(FormatProblem::ItemTooLong);
            Fault fault;
            for (char c : item) {
                const FormatProblem problem = contentProblem(static_cast<unsigned char>(c));
                if (problem != FormatProblem::None) {
                    fault = {problem, lineNumber, ref.items.size() + 1};
                    break;
                }
            }
            ref.items.push_back({item, lineNumber, fault});
            if (p == line.size())
                break;
            ++p;  // the comma; an item follows it, empty at the line end
        }
    }
    return ref;
}

Reading asReading(const Reference& ref)
{
    Reading reading;
    const std::size_t whole = ref.items.size() / 5;
    for (std::size_t r = 0; r < whole; ++r) {
        auto& record = reading.records.emplace_back();
        Fault first;
        for (std::size_t i = 0; i < 5; ++i) {
            const Item& item = ref.items[r * 5 + i];
            record[i] = item.text;
            if (i < 4 && first.problem == FormatProblem::None)
                first = item.fault;
        }
        reading.faults.push_back(first);
    }
    Fault end = ref.structure;
    if (end.problem == FormatProblem::None && ref.items.size() % 5 != 0)
        end = {FormatProblem::EndInsideRecord, ref.items.back().line, ref.items.size() + 1};
    if (end.problem != FormatProblem::None) {
        reading.end = ListInputReader::Result::FormatError;
        reading.problem = end.problem;
        reading.line = end.line;
        reading.item = end.item;
    }
    return reading;
}

std::string utf8Of(char32_t c)
{
    std::string out;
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
    return out;
}

// What the run must do: refuse at the first fault that decides, or save.
std::optional<Fault> refusal(const Reading& reading, std::span<const PointKind* const> kinds)
{
    for (std::size_t r = 0; r < reading.records.size(); ++r) {
        const bool written = std::ranges::any_of(
            kinds, [&](const PointKind* kind) { return kind->accepts(reading.records[r][4]); });
        if (written && reading.faults[r].problem != FormatProblem::None)
            return reading.faults[r];
    }
    if (reading.end == ListInputReader::Result::FormatError)
        return Fault{reading.problem, reading.line, reading.item};
    return std::nullopt;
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
    const std::optional<Fault> refused = refusal(reading, kinds);
    switch (result.outcome) {
    case ConversionOutcome::Saved: {
        require(!refused, "saved a file the rules refuse", run);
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
        require(refused.has_value(), "refused a file the rules accept", run);
        require(result.problem == refused->problem && result.line == refused->line
                    && result.item == refused->item,
                "refused at the first fault that decides", run);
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
    // The system's table and the chart agree on every byte.
    for (unsigned byte = 0x80; byte < 0x100; ++byte) {
        const std::optional<std::string> own =
            toWindows1250(utf8Of(kUpperHalf[byte - 0x80]));
        require(kUpperHalf[byte - 0x80] == 0 || own == std::string(1, static_cast<char>(byte)),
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
    const Reading reading = asReading(readByTheRules(bytes));
    require(readAll(bytes, ListInputReader::kDefaultBlock, ListInputReader::kDefaultBlock) == reading,
            "the reader reads what the rules say");
    const std::size_t chunk = 1 + size % 7;
    const std::size_t block = 1 + size % 13;
    require(readAll(bytes, chunk, block) == reading, "tiny blocks read what the rules say");
    const Reading written = selected(reading, allKinds());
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
    writeFile(folders->one / "wsad" / kind.outputFile, kEarlier);
    RecordingSink one;
    const std::array<const PointKind*, 1> single{&kind};
    // Every third input is read in tiny parts on several threads, so that
    // part boundaries fall everywhere: the run must not tell.
    const PartTuning usual = partTuning();
    if (size % 3 == 0)
        setPartTuning({2 + 2 * (size % 17), 2 + static_cast<unsigned>(size % 2), 0});
    const ConversionResult oneResult = ConvertPointFile(folders->input.string(), kind, kSuffix,
                                                        folders->one.string(), one);
    setPartTuning(usual);
    checkRun(oneResult, one.messages, reading, folders->one, single, "one kind");

    // Eight fresh write buffers cost more than the rest of the run under the
    // sanitizers, so every eighth input also goes through all kinds.
    if (size % table.size() != 0)
        return 0;
    const std::span<const PointKind* const> kinds = allPointKinds();
    for (const PointKind& k : table)
        writeFile(folders->all / "wsad" / k.outputFile, kEarlier);
    RecordingSink all;
    const ConversionResult allResult = ConvertPointFile(folders->input.string(), kinds, kSuffix,
                                                        folders->all.string(), all);
    checkRun(allResult, all.messages, reading, folders->all, kinds, "all kinds");
    // All kinds write every record one kind writes, and more.
    require(oneResult.outcome != ConversionOutcome::FormatError
                || allResult.outcome == ConversionOutcome::FormatError,
            "all kinds refuse what one kind refuses");
    return 0;
}
