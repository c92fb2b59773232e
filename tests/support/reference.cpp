#include "reference.h"

#include <algorithm>

namespace wsadnik::reference {

namespace {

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

}  // namespace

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

namespace {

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

Characters decodeUtf8(std::string_view bytes, bool* broken = nullptr)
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
        const bool whole = form && good == form->length;
        if (!whole && broken)
            *broken = true;
        put(out, whole ? std::optional<char32_t>(c) : std::nullopt);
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

// Without a mark: UTF-8 when all before a Ctrl-Z is well-formed UTF-8 with
// a byte above 0x7F among it, Windows-1250 otherwise.
bool unmarkedUtf8(std::string_view bytes)
{
    const std::string_view text = bytes.substr(0, bytes.find('\x1A'));
    bool broken = false;
    decodeUtf8(text, &broken);
    return !broken && std::ranges::any_of(text, [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

Characters decode(std::string_view bytes)
{
    if (bytes.starts_with("\xEF\xBB\xBF"))
        return decodeUtf8(bytes.substr(3));
    if (bytes.starts_with("\xFF\xFE"))
        return decodeUtf16(bytes.substr(2), false);
    if (bytes.starts_with("\xFE\xFF"))
        return decodeUtf16(bytes.substr(2), true);
    if (unmarkedUtf8(bytes))
        return decodeUtf8(bytes);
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

}  // namespace

char16_t upperHalf(unsigned char byte) { return byte < 0x80 ? 0 : kUpperHalf[byte - 0x80]; }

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

// Line by line: a line's items split at commas outside quotes.
Items readByTheRules(std::string_view bytes)
{
    Characters text = decode(bytes);
    text = text.substr(0, text.find('\x1A'));
    Items ref;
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

// The codes of the eight kinds, as the kind table gives them.
bool isKindCode(std::string_view code)
{
    static constexpr std::string_view kCodes[] = {"CO", "co", "Co", "cO", "E", "e", "G", "g", "K", "k",
                                                  "T", "t", "TV", "tv", "Tv", "tV", "W", "w", "I", "i"};
    return std::ranges::find(kCodes, code) != std::end(kCodes);
}

Records recordsOf(const Items& ref)
{
    Records reading;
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
        if (isKindCode(record[4]))
            continue;
        SkippedRecords& skipped = reading.skipped;
        if (skipped.count++ == 0) {
            skipped.firstLine = ref.items[r * 5].line;
            skipped.lastLine = ref.items[r * 5 + 4].line;
            skipped.item = r * 5 + 5;
            skipped.items = record;
        }
    }
    reading.end = ref.structure;
    if (reading.end.problem == FormatProblem::None && ref.items.size() % 5 != 0)
        reading.end = {FormatProblem::EndInsideRecord, ref.items.back().line, ref.items.size() + 1};
    return reading;
}

}  // namespace wsadnik::reference
