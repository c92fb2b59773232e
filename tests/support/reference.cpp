/*
 * Decodes a point file's bytes to one Windows-1250 byte per character, splits that text into items
 * and groups the items by five into records. readByTheRules runs decode and yields the items;
 * recordsOf and oddLine work on its result, while noText and twoEncodings look at the raw bytes on
 * their own. Nothing is kept between calls. Lines and items are counted from 1 through the whole
 * file, and 0 stands for no place.
 */
#include "reference.h"

#include "expected.h"

#include <algorithm>
#include <optional>

namespace wsadnik::reference {

namespace {

// One of the five bytes contentProblem reports as NotWindows1250, so an undecodable character
// inside an item becomes a fault in its place instead of vanishing.
constexpr char kMark = '\x81';  // what stands for a character Windows-1250 lacks

// One character of the file as its Windows-1250 byte.
using Characters = std::string;

// Adds exactly one byte per call. An empty c, for a broken sequence, and a character without a
// Windows-1250 byte both end as kMark, so the decoders need no error path.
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
    // Only the first length - 1 ranges are filled; the others are zero and never read, since
    // decodeUtf8 stops at length.
    std::array<std::pair<unsigned char, unsigned char>, 3> next;
    int length;
};
// The narrowed second-byte ranges spare a check of the finished value: E0 80 80 fails as overlong,
// ED A0 80 as a surrogate, F4 90 80 80 as past U+10FFFF. C0, C1 and F5 to FF stand in no row.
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

// firstBroken: where the first broken sequence starts, if any.
Characters decodeUtf8(std::string_view bytes, std::size_t* firstBroken = nullptr)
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
        // The lead ranges do not overlap, so at most one row matches. It stays null for a stray
        // continuation byte or a lead that begins no sequence.
        const Utf8Form* form = nullptr;
        for (const Utf8Form& f : kUtf8Forms) {
            if (lead >= f.leadLow && lead <= f.leadHigh)
                form = &f;
        }
        // Counts the accepted bytes, the lead included. Starting at 1 even without a form makes i
        // advance on a stray byte.
        int good = 1;
        char32_t c = 0;
        if (form) {
            // The mask keeps the lead's own bits. C5 82 gives 5, then 5 << 6 | 2 = 0x142, the
            // letter ł.
            c = lead & (form->length == 2 ? 0x1F : form->length == 3 ? 0x0F : 0x07);
            while (good < form->length && i + good < bytes.size()) {
                const auto b = static_cast<unsigned char>(bytes[i + good]);
                const auto [low, high] = form->next[good - 1];
                // The refused byte is not counted, so the next round reads it as a lead: E1 80 41
                // gives one mark and then the letter A.
                if (b < low || b > high)
                    break;
                c = c << 6 | (b & 0x3F);
                ++good;
            }
        }
        const bool whole = form && good == form->length;
        // The caller must pass npos in; the first broken place replaces it and later ones leave it
        // alone.
        if (!whole && firstBroken && *firstBroken == std::string_view::npos)
            *firstBroken = i;
        put(out, whole ? std::optional<char32_t>(c) : std::nullopt);
        i += good;
    }
    return out;
}

Characters decodeUtf16(std::string_view bytes, bool bigEndian)
{
    std::vector<char16_t> units;
    // An odd last byte is left out here and becomes a mark of its own at the end.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const auto a = static_cast<unsigned char>(bytes[i]), b = static_cast<unsigned char>(bytes[i + 1]);
        units.push_back(static_cast<char16_t>(bigEndian ? a << 8 | b : b << 8 | a));
    }
    Characters out;
    for (std::size_t i = 0; i < units.size(); ++i) {
        const char16_t u = units[i];
        const bool high = u >= 0xD800 && u <= 0xDBFF, low = u >= 0xDC00 && u <= 0xDFFF;
        // A surrogate pair is one character, so the low half is skipped; otherwise it would add a
        // second mark. Its value is not worked out, as Windows-1250 has nothing past the first
        // plane.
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
    // Without a Ctrl-Z find gives npos and substr takes everything. Bytes after a Ctrl-Z must not
    // sway the choice of encoding.
    const std::string_view text = bytes.substr(0, bytes.find('\x1A'));
    std::size_t broken = std::string_view::npos;
    decodeUtf8(text, &broken);
    // Text of ASCII alone is well-formed too but yields false, and decode then copies it as it
    // stands.
    return broken == std::string_view::npos && std::ranges::any_of(text, [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

// A mark decides before the content does, and is dropped so that it does not become part of the
// first item. Broken UTF-8 after its mark is therefore still decoded as UTF-8, with kMark in the
// broken places. The text is not cut at a Ctrl-Z here.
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

// Judges one byte of an item. A tab is allowed, and CR and LF do not get this far, because the
// lines are split at them first.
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

bool isKindCode(std::string_view code)
{
    return std::ranges::any_of(expected::kKinds,
                               [code](const expected::Kind& kind) { return kind.takes(code); });
}

}  // namespace

// Line by line: a line's items split at commas outside quotes.
Items readByTheRules(std::string_view bytes)
{
    // A NUL byte ends the reading as no text; U+0000 of UTF-16 is a control
    // character.
    const bool nulEndsText = !bytes.starts_with("\xFF\xFE") && !bytes.starts_with("\xFE\xFF");
    const auto holdsNul = [nulEndsText](std::string_view span) {
        return nulEndsText && span.find('\0') != std::string_view::npos;
    };
    Characters text = decode(bytes);
    // Cut after decoding, so that Ctrl-Z is found as a character: in UTF-16LE the letter U+011A is
    // the bytes 1A 01 and must not end the text.
    text = text.substr(0, text.find('\x1A'));
    Items ref;
    std::uint64_t lineNumber = 0;
    const auto isBlank = [](char c) { return c == ' ' || c == '\t'; };
    std::size_t at = 0;
    // With <= an empty text, or one that ends in a line end, gives one more empty line, which is
    // skipped as blank. After it at is past the size and the loop ends.
    while (at <= text.size()) {
        std::size_t end = text.find_first_of("\r\n", at);
        if (end == std::string::npos)
            end = text.size();
        const std::string_view line = std::string_view(text).substr(at, end - at);
        ++lineNumber;
        at = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
        // A blank or empty line gives no item but has already been counted, so later line numbers
        // stay right.
        if (std::ranges::all_of(line, isBlank))
            continue;
        std::size_t p = 0;
        for (;;) {
            // Stops the whole reading. The fault's item is the one being read, one past those
            // stored, and the items before it are still returned.
            const auto fail = [&](FormatProblem problem) {
                ref.structure = {problem, lineNumber, ref.items.size() + 1};
                return ref;
            };
            while (p < line.size() && isBlank(line[p]))
                ++p;
            std::string item;
            if (p < line.size() && line[p] == '"') {
                const std::size_t close = line.find('"', p + 1);
                // With no closing quote the rest of the line is searched. This test stands before
                // the one for the quote, so a NUL byte in an unclosed item is told as NulByte.
                if (holdsNul(line.substr(p, close == std::string_view::npos ? close : close - p)))
                    return fail(FormatProblem::NulByte);
                if (close == std::string_view::npos)
                    return fail(FormatProblem::UnclosedQuote);
                // Blanks inside the quotes are kept, unlike those around an unquoted item.
                item = line.substr(p + 1, close - p - 1);
                p = close + 1;
                while (p < line.size() && isBlank(line[p]))
                    ++p;
                if (p < line.size() && line[p] != ',')
                    return fail(holdsNul(line.substr(p, 1)) ? FormatProblem::NulByte : FormatProblem::TextAfterQuote);
            } else {
                // A quote that does not open the item is plain text here: 5"1,2 gives the items
                // 5"1 and 2.
                const std::size_t comma = std::min(line.find(',', p), line.size());
                if (holdsNul(line.substr(p, comma - p)))
                    return fail(FormatProblem::NulByte);
                item = line.substr(p, comma - p);
                while (!item.empty() && isBlank(item.back()))
                    item.pop_back();
                p = comma;
            }
            // Measured in Windows-1250 bytes, after trimming and before the content is checked, so
            // an overlong item that also holds a semicolon stops the reading as ItemTooLong.
            if (item.size() > kMaxItemBytes)
                return fail(FormatProblem::ItemTooLong);
            // A fault of content stays with its item and the reading goes on, unlike the faults
            // passed to fail.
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

Records recordsOf(const Items& ref)
{
    Records reading;
    // Items are grouped by position, not by line, so a record may run over several lines. The last
    // one to four items form no record.
    const std::size_t whole = ref.items.size() / 5;
    for (std::size_t r = 0; r < whole; ++r) {
        auto& record = reading.records.emplace_back();
        Fault first;
        for (std::size_t i = 0; i < 5; ++i) {
            const Item& item = ref.items[r * 5 + i];
            record[i] = item.text;
            // The kind code's own fault is left out; whether the code is any kind's is asked below
            // instead.
            if (i < 4 && first.problem == FormatProblem::None)
                first = item.fault;
        }
        // Added before the kind is looked at, so that faults[r] belongs to records[r] for skipped
        // records too.
        reading.faults.push_back(first);
        if (isKindCode(record[4]))
            continue;
        SkippedRecords& skipped = reading.skipped;
        // Only the first skipped record leaves its details; later ones raise the count. Its item
        // is the kind code's number: 5 for r = 0, 15 for r = 2.
        if (skipped.count++ == 0) {
            skipped.firstLine = ref.items[r * 5].line;
            skipped.lastLine = ref.items[r * 5 + 4].line;
            skipped.item = r * 5 + 5;
            skipped.items = record;
        }
    }
    reading.end = ref.structure;
    // A fault of structure takes precedence. Otherwise eight items leave a remainder of 3, and the
    // fault names item 9 on the line of the eighth.
    if (reading.end.problem == FormatProblem::None && ref.items.size() % 5 != 0)
        reading.end = {FormatProblem::EndInsideRecord, ref.items.back().line, ref.items.size() + 1};
    return reading;
}

namespace {

// The line of each byte: CR LF ends one, as do a lone CR and a lone LF.
std::vector<std::uint64_t> linesOf(std::string_view text)
{
    std::vector<std::uint64_t> lines;
    std::uint64_t line = 1;
    for (std::size_t i = 0; i < text.size(); ++i) {
        lines.push_back(line);
        // A line end belongs to the line it ends. In CR LF only the LF moves on, so "a\r\nb" gives
        // 1, 1, 1, 2.
        if (text[i] == '\n' || (text[i] == '\r' && text.substr(i + 1, 1) != "\n"))
            ++line;
    }
    return lines;
}

bool marked(std::string_view bytes)
{
    return bytes.starts_with("\xEF\xBB\xBF") || bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF");
}

}  // namespace

std::optional<Fault> noText(std::string_view bytes)
{
    const std::pair<std::string_view, FormatProblem> magics[] = {
        {"PK\x03\x04", FormatProblem::ZipArchive},
        {"PK\x05\x06", FormatProblem::ZipArchive},
        {"PK\x07\x08", FormatProblem::ZipArchive},
        {"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", FormatProblem::OfficeFile},
        {"%PDF-", FormatProblem::PdfDocument},
    };
    for (const auto& [magic, problem] : magics) {
        if (bytes.starts_with(magic))
            return Fault{problem, 0, 0};
    }
    if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF"))
        return std::nullopt;
    std::string_view text = bytes.substr(bytes.starts_with("\xEF\xBB\xBF") ? 3 : 0);
    const std::size_t nul = text.find('\0');
    // Without a Ctrl-Z the second find gives npos, which is not below nul, so the NUL byte still
    // counts.
    if (nul == std::string_view::npos || text.find('\x1A') < nul)
        return std::nullopt;
    // The 512 bytes include a UTF-8 mark, which leaves 509 of the text.
    const std::string_view start = text.substr(0, 512 - (bytes.size() - text.size()));
    std::size_t even = 0, odd = 0;
    for (std::size_t i = 0; i + 1 < start.size(); i += 2) {
        even += start[i] == '\0';
        odd += start[i + 1] == '\0';
    }
    const std::size_t pairs = start.size() / 2;
    const std::size_t most = std::max(even, odd), fewest = std::min(even, odd);
    // Eight bytes of ASCII in UTF-16LE give 4 pairs, 0 even and 4 odd NULs, and pass. One NUL in
    // twenty bytes fails the first comparison (2 against 10), and NULs throughout fail the second.
    if (pairs != 0 && 2 * most >= pairs && 8 * fewest <= most)
        return Fault{FormatProblem::Utf16WithoutMark, 0, 0};
    return Fault{FormatProblem::NulByte, linesOf(text)[nul], 0};
}

std::uint64_t oddLine(const Items& items)
{
    std::vector<std::pair<std::uint64_t, std::uint64_t>> counts;  // line, items
    for (const Item& item : items.items) {
        // The items come in line order, so comparing with the last entry is enough.
        if (counts.empty() || counts.back().first != item.line)
            counts.emplace_back(item.line, 0);
        ++counts.back().second;
    }
    const auto fives = std::ranges::count_if(counts, [](const auto& line) { return line.second == 5; });
    const auto odd = std::ranges::find_if(counts, [](const auto& line) { return line.second % 5 != 0; });
    // Five must be the count on more than half of the lines: two of four are not enough, three
    // are. A line of ten is not odd, but it does not help the majority either.
    if (odd == counts.end() || 2 * static_cast<std::size_t>(fives) <= counts.size())
        return 0;
    return odd->first;
}

TwoEncodings twoEncodings(std::string_view bytes)
{
    if (marked(bytes) || unmarkedUtf8(bytes))
        return {};
    const std::string_view text = bytes.substr(0, bytes.find('\x1A'));
    const std::vector<std::uint64_t> lines = linesOf(text);
    TwoEncodings two;
    const std::string_view letters[] = {"ą", "ć", "ę", "ł", "ń", "ó", "ś", "ź", "ż",
                                        "Ą", "Ć", "Ę", "Ł", "Ń", "Ó", "Ś", "Ź", "Ż"};
    // Compares pairs of raw bytes, since each of these letters takes two bytes in UTF-8, and stops
    // at the first hit.
    for (std::size_t i = 0; i + 1 < text.size() && two.utf8Line == 0; ++i) {
        if (std::ranges::find(letters, text.substr(i, 2)) != std::end(letters))
            two.utf8Line = lines[i];
    }
    if (two.utf8Line == 0)
        return {};
    std::size_t broken = std::string_view::npos;
    decodeUtf8(text, &broken);
    // lines may be indexed only with a place inside the text, so npos has to leave here.
    if (broken == std::string_view::npos)
        return {};
    two.notUtf8Line = lines[broken];
    return two;
}

}  // namespace wsadnik::reference
