#include "listinput.h"

#include "codepage.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
#include <immintrin.h>
#endif

namespace wsadnik {

namespace {

enum ByteClass : unsigned char { kText, kStop, kSemicolon, kControl, kUndefined };

constexpr unsigned char kCtrlZ = 0x1A;

struct ClassTable {
    std::array<ByteClass, 256> of{};
};

constexpr ClassTable makeTable(char delimiter)
{
    ClassTable table;
    for (int b = 0; b < 256; ++b) {
        ByteClass c = kText;
        if ((b < 0x20 && b != '\t') || b == 0x7F)
            c = kControl;
        else if (b == ';')
            c = kSemicolon;
        else if (isUndefinedInWindows1250(static_cast<unsigned char>(b)))
            c = kUndefined;
        if (b == delimiter || b == '\r' || b == '\n' || b == kCtrlZ)
            c = kStop;
        table.of[static_cast<std::size_t>(b)] = c;
    }
    return table;
}

constexpr ClassTable kPlain = makeTable(',');
constexpr ClassTable kQuoted = makeTable('"');

FormatProblem problemOf(ByteClass c)
{
    switch (c) {
    case kSemicolon: return FormatProblem::Semicolon;
    case kControl: return FormatProblem::ControlCharacter;
    case kUndefined: return FormatProblem::NotWindows1250;
    default: return FormatProblem::None;
    }
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

ByteClass classOf(const ClassTable& table, const char* p)
{
    return table.of[static_cast<unsigned char>(*p)];
}

// Bytes that the fast path cannot take as plain item text, flagged 64 at a
// time, one bit each: commas, semicolons, quotes, blanks, control bytes, DEL
// and every byte with the high bit set. A flag on an innocent byte costs a
// look-up, never a wrong item.
constexpr std::ptrdiff_t kWindow = 64;

#if defined(__SSE2__) || defined(_M_X64)
std::uint64_t flagSixteen(const char* at)
{
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    // Signed: bytes from 0x80 up count as below 0x20 too.
    const __m128i special = _mm_or_si128(
        _mm_or_si128(_mm_cmplt_epi8(bytes, _mm_set1_epi8(0x20)),
                     _mm_cmpeq_epi8(bytes, _mm_set1_epi8(','))),
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(';')),
                                  _mm_cmpeq_epi8(bytes, _mm_set1_epi8(0x7F))),
                     _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(' ')),
                                  _mm_cmpeq_epi8(bytes, _mm_set1_epi8('"')))));
    return static_cast<std::uint32_t>(_mm_movemask_epi8(special));
}

std::uint64_t flagWindow(const char* at)
{
    return flagSixteen(at) | flagSixteen(at + 16) << 16 | flagSixteen(at + 32) << 32
        | flagSixteen(at + 48) << 48;
}

// One bit per byte of the 64 at a line's start, for the commonest lines of
// all: a record on one line shorter than 64 bytes. Stops after the 16 bytes
// that hold the first line end.
struct LineMasks {
    std::uint64_t comma = 0;
    std::uint64_t lineEnd = 0;
    std::uint64_t special = 0;  // anything but text, commas and line ends
};

LineMasks lineMasks(const char* at)
{
    LineMasks m;
    for (int i = 0; i < 4; ++i) {
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 16 * i));
        const __m128i end = _mm_or_si128(_mm_cmpeq_epi8(b, _mm_set1_epi8('\r')),
                                         _mm_cmpeq_epi8(b, _mm_set1_epi8('\n')));
        // Signed: bytes from 0x80 up count as below 0x23 too. Below 0x23
        // lie the control bytes, blank, quote and "!", which is text but
        // rare enough to be left to the sweep.
        const __m128i special = _mm_andnot_si128(
            end, _mm_or_si128(_mm_cmplt_epi8(b, _mm_set1_epi8(0x23)),
                              _mm_or_si128(_mm_cmpeq_epi8(b, _mm_set1_epi8(';')),
                                           _mm_cmpeq_epi8(b, _mm_set1_epi8(0x7F)))));
        const auto bits = [i](__m128i v) {
            return std::uint64_t{static_cast<std::uint32_t>(_mm_movemask_epi8(v))} << (16 * i);
        };
        m.comma |= bits(_mm_cmpeq_epi8(b, _mm_set1_epi8(',')));
        m.special |= bits(special);
        m.lineEnd |= bits(end);
        if (m.lineEnd != 0)
            break;
    }
    return m;
}

// For a line that holds more than text and commas: its quotes and blanks.
struct LineDetail {
    std::uint64_t quote = 0;
    std::uint64_t blank = 0;
};

LineDetail lineDetail(const char* at, int length)
{
    LineDetail d;
    for (int i = 0; 16 * i <= length; ++i) {
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 16 * i));
        const auto bits = [i](__m128i v) {
            return std::uint64_t{static_cast<std::uint32_t>(_mm_movemask_epi8(v))} << (16 * i);
        };
        d.quote |= bits(_mm_cmpeq_epi8(b, _mm_set1_epi8('"')));
        d.blank |= bits(_mm_or_si128(_mm_cmpeq_epi8(b, _mm_set1_epi8(' ')),
                                     _mm_cmpeq_epi8(b, _mm_set1_epi8('\t'))));
    }
    return d;
}

// Each bit set when an odd number of quotes stand at or before it: the bytes
// from an opening quote up to its closing one.
std::uint64_t insideQuotes(std::uint64_t quotes)
{
    quotes ^= quotes << 1;
    quotes ^= quotes << 2;
    quotes ^= quotes << 4;
    quotes ^= quotes << 8;
    quotes ^= quotes << 16;
    quotes ^= quotes << 32;
    return quotes;
}
#define WSADNIK_LINE_MASKS 1
#else
std::uint64_t flagWindow(const char* at)
{
    std::uint64_t flags = 0;
    for (int i = 0; i < kWindow; ++i) {
        const auto byte = static_cast<unsigned char>(at[i]);
        const bool special = byte < 0x20 || byte >= 0x7F || byte == ',' || byte == ';'
            || byte == ' ' || byte == '"';
        flags |= std::uint64_t{special} << i;
    }
    return flags;
}
#endif

}  // namespace

ListInputReader::ListInputReader(ByteSource& source, std::size_t blockSize)
    : m_source(source), m_buffer(blockSize == 0 ? 1 : blockSize)
{
    m_pos = m_end = m_buffer.data();
}

ListInputReader::ListInputReader(ByteSource& source, Block buffer)
    : m_source(source), m_buffer(std::move(buffer))
{
    m_pos = m_end = m_buffer.data();
}

ListInputReader::Result ListInputReader::next(std::span<std::string_view> items)
{
    if (m_problem != FormatProblem::None)
        return Result::FormatError;
    m_items = items.first(std::min(items.size(), kMaxGroup));
    m_filled = 0;
    m_isAside.fill(false);
    if (m_groupFaulty) {
        m_faults.fill({});
        m_groupFaulty = false;
    }
    m_partialSlot = kMaxGroup;
    if (m_items.size() == kMaxGroup && readSimpleRecord())
        return Result::Group;
    if (atEnd())
        return m_readFailed ? Result::ReadError : Result::End;
    for (std::size_t slot = 0; slot < m_items.size(); ++slot) {
        if (!readItem(slot))
            return m_readFailed ? Result::ReadError : Result::FormatError;
    }
    return Result::Group;
}

// Where the fast paths may begin a record: no item owed, bytes at hand, and
// the line end before the record, which the general path leaves behind, taken.
bool ListInputReader::startRecord()
{
    if (m_itemOwed || m_eof || (m_pos == m_end && !refill()))
        return false;
    if (*m_pos == '\n') {
        ++m_pos;
        ++m_line;
    } else if (*m_pos == '\r') {
        if (m_pos + 1 == m_end)
            return false;
        m_pos += m_pos[1] == '\n' ? 2 : 1;
        ++m_line;
    }
    return true;
}

#ifdef WSADNIK_LINE_MASKS
namespace {

// One bit per byte of a window of 64.
struct WindowMasks {
    std::uint64_t stop = 0;  // anything but text and commas: line ends, blanks, quotes too
    std::uint64_t lf = 0;
    std::uint64_t comma = 0;
    // For lines that hold more than text; taken when first needed where
    // that is dearer than taking them always.
    std::uint64_t blank = 0;
    std::uint64_t quote = 0;
    bool detailed = false;
};

// The bits of a line that starts at start, from -63 to 63 bytes from the
// window's start, taken from the window before when it began there. Bits
// past the line's end in the window are left for the caller to clear.
inline std::uint64_t lineBits(std::uint64_t previous, std::uint64_t current, int start)
{
    const std::uint64_t first = start < 0 ? previous : current;
    const unsigned shift = static_cast<unsigned>(start) & 63;
    return first >> shift | (current << 1) << (63 - shift);
}

inline std::uint64_t below(int bit) { return (std::uint64_t{1} << bit) - 1; }

// The text of [from, to) of a line once the blanks are dropped around it.
inline std::string_view trimmed(const char* line, std::uint64_t text, int from, int to)
{
    const std::uint64_t t = text & below(to) & ~below(from);
    if (t == 0)
        return std::string_view(line + from, 0);
    const int first = std::countr_zero(t);
    return std::string_view(line + first, static_cast<std::size_t>(64 - std::countl_zero(t) - first));
}

// Where the scan stands: the line's start, from its window's start, negative
// when it began in the window before.
struct Scan {
    const char* base;
    std::size_t whole;  // windows lying whole in the buffer
    std::size_t window;
    int start;
    std::uint64_t lines = 0;
};

using Taken = ListInputReader::Taken;

// The scanner is built twice, each build in its own namespace: for every
// x86-64 (SSE2), and for processors with AVX2, BMI and POPCNT, which build
// its masks in half the steps and count commas in one. The processor
// decides at run time.
namespace baseline {
#include "linescan.inc"
}  // namespace baseline

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define WSADNIK_WIDE_SCAN 1
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2,bmi,bmi2,popcnt"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2,bmi,bmi2,popcnt")
#endif
namespace wide {
#define WSADNIK_SCAN_AVX2 1
#include "linescan.inc"
#undef WSADNIK_SCAN_AVX2
}  // namespace wide
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
#endif

bool g_baselineOnly = false;

bool wideScan()
{
#ifdef WSADNIK_WIDE_SCAN
    static const bool supported = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi")
            && __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("popcnt");
    }();
    return supported && !g_baselineOnly;
#else
    return false;
#endif
}

}  // namespace
#endif

void ListInputReader::useBaselineScanner(bool baseline)
{
#ifdef WSADNIK_LINE_MASKS
    g_baselineOnly = baseline;
#else
    (void)baseline;
#endif
}

std::size_t ListInputReader::nextRecords(std::span<Taken> out, const CodeIndex& codes)
{
#ifdef WSADNIK_LINE_MASKS
    if (m_problem != FormatProblem::None)
        return 0;
    m_filled = 0;
    m_partialSlot = kMaxGroup;
    if (m_groupFaulty) {
        m_faults.fill({});
        m_groupFaulty = false;
    }
    if (!startRecord() || out.empty())
        return 0;
    const char* const base = m_buffer.data();
    const auto offset = static_cast<std::size_t>(m_pos - base);
    Scan scan{base, static_cast<std::size_t>(m_end - base) / kWindow, offset / kWindow,
              static_cast<int>(offset % kWindow)};
#ifdef WSADNIK_WIDE_SCAN
    const std::size_t taken =
        wideScan() ? wide::scanLines(scan, out, codes) : baseline::scanLines(scan, out, codes);
#else
    const std::size_t taken = baseline::scanLines(scan, out, codes);
#endif
    m_pos = base + scan.window * kWindow + scan.start;
    if (scan.lines != 0) {
        m_line += scan.lines;
        m_lastItemLine = m_line - 1;
        m_itemCount += kMaxGroup * scan.lines;
    }
    return taken;
#else
    (void)out;
    (void)codes;
    return 0;
#endif
}

// Nearly every record is one line of five items, plain or quoted, blanks
// around them or not, lying whole in the buffer. Such a line is taken here in
// one sweep over the bytes flagged a block at a time, and its items go
// straight into the caller's views. Anything else (a record over lines, a
// refill, a byte that needs a closer look, a fault) is left untouched for the
// general path, which applies every rule.
bool ListInputReader::readSimpleRecord()
{
    if (!startRecord())
        return false;
#ifdef WSADNIK_LINE_MASKS
    if (m_end - m_pos >= kWindow && readShortLine())
        return true;
#endif
    const char* const end = m_end;
    std::string_view* const items = m_items.data();
    const char* itemStart = m_pos;
    std::size_t slot = 0;
    bool blanks = false;           // the item holds blanks, dropped around it
    const char* quote = nullptr;   // the item's opening quote
    const char* closed = nullptr;  // and its closing one
    const auto onlyBlanks = [](const char* from, const char* to) {
        for (; from < to; ++from) {
            if (!isBlank(*from))
                return false;
        }
        return true;
    };
    // Windows lie at multiples of 64 from the buffer's start, so that the
    // flags of one serve the next record too.
    const std::size_t offset = static_cast<std::size_t>(m_pos - m_buffer.data());
    const char* block = m_buffer.data() + (offset & ~std::size_t{kWindow - 1});
    if (end - block < kWindow)
        return false;
    if (block != m_flagsAt) {
        m_flagsAt = block;
        m_flags = flagWindow(block);
    }
    std::uint64_t flags = m_flags & (~std::uint64_t{0} << (offset & (kWindow - 1)));
    for (;;) {
        for (; flags != 0; flags &= flags - 1) {
            const char* const at = block + std::countr_zero(flags);
            const char c = *at;
            // Commas and line ends first: nearly every flag is one.
            if (c == ',') {
                if (quote && !closed) [[unlikely]]
                    continue;  // a comma inside quotes
            } else if (c == '\r' || c == '\n') {
                if (quote && !closed) [[unlikely]]
                    return false;
            } else if (c == ' ' || c == '\t') {
                blanks = true;
                continue;
            } else if (c == '"') {
                if (closed)
                    return false;
                if (quote)
                    closed = at;
                else if (at == itemStart || (blanks && onlyBlanks(itemStart, at)))
                    quote = at;
                // Otherwise a quote inside a plain item, which is text.
                continue;
            } else {
                // Letters of the upper half pass; ";", control bytes and
                // undefined bytes go to the general path, which marks them.
                if (static_cast<unsigned char>(c) < 0x80 || classOf(kPlain, at) != kText)
                    return false;
                continue;
            }
            const char* first = itemStart;
            const char* last = at;
            if (quote) {
                if (!onlyBlanks(closed + 1, at))
                    return false;
                first = quote + 1;
                last = closed;
            } else if (blanks) {
                while (first < last && isBlank(*first))
                    ++first;
                while (last > first && isBlank(last[-1]))
                    --last;
            }
            if (static_cast<std::size_t>(last - first) > kMaxItemBytes)
                return false;
            items[slot++] = std::string_view(first, static_cast<std::size_t>(last - first));
            blanks = false;
            quote = closed = nullptr;
            if (c == ',') {
                if (slot == kMaxGroup)
                    return false;
                itemStart = at + 1;
                continue;
            }
            if (slot != kMaxGroup)
                return false;
            const char* next = at + 1;
            if (c == '\r') {
                if (next == end)
                    return false;
                next += *next == '\n' ? 1 : 0;
            }
            m_pos = next;
            m_lastItemLine = m_line++;
            m_itemCount += kMaxGroup;
            return true;
        }
        block += kWindow;
        if (end - block < kWindow)
            return false;
        m_flagsAt = block;
        m_flags = flags = flagWindow(block);
    }
}

#ifdef WSADNIK_LINE_MASKS
// A record on one line of fewer than 64 bytes, every item plain or quoted,
// blanks around them or not, split by bit masks with no step per byte. Any
// other line is left to the sweep below.
bool ListInputReader::readShortLine()
{
    const LineMasks m = lineMasks(m_pos);
    if (m.lineEnd == 0)
        return false;
    const int length = std::countr_zero(m.lineEnd);
    const std::uint64_t line = (std::uint64_t{1} << length) - 1;
    std::string_view* const items = m_items.data();
    if ((m.special & line) == 0) {
        // Digits, letters and four commas: the commonest line of all.
        std::uint64_t commas = m.comma & line;
        int start = 0;
        for (std::size_t slot = 0; slot + 1 < kMaxGroup; ++slot) {
            if (commas == 0)
                return false;
            const int stop = std::countr_zero(commas);
            commas &= commas - 1;
            items[slot] = std::string_view(m_pos + start, static_cast<std::size_t>(stop - start));
            start = stop + 1;
        }
        if (commas != 0)
            return false;
        items[kMaxGroup - 1] = std::string_view(m_pos + start, static_cast<std::size_t>(length - start));
        return takeLine(length);
    }
    const LineDetail d = lineDetail(m_pos, length);
    // Letters of the upper half pass; ";", control bytes and undefined bytes
    // go to the general path, which marks them.
    for (std::uint64_t other = m.special & ~d.quote & ~d.blank & line; other != 0; other &= other - 1) {
        const char* const at = m_pos + std::countr_zero(other);
        if (static_cast<unsigned char>(*at) < 0x80 || classOf(kPlain, at) != kText)
            return false;
    }
    const std::uint64_t quotes = d.quote & line;
    if ((d.blank & line) == 0 && quotes != 0 && readQuotedLine(quotes, length))
        return true;
    // Counted without a population count, which the oldest x86-64 lacks.
    const std::uint64_t inside = quotes == 0 ? 0 : insideQuotes(quotes);
    if ((inside >> 63) != 0)
        return false;  // a quote left open
    std::uint64_t ends = (m.comma & line & ~inside) | (std::uint64_t{1} << length);
    const std::uint64_t text = ~d.blank & line;
    int start = 0;
    for (std::size_t slot = 0; slot < kMaxGroup; ++slot) {
        if (ends == 0)
            return false;  // fewer than five items
        const int stop = std::countr_zero(ends);
        ends &= ends - 1;
        const std::uint64_t range = ((std::uint64_t{1} << stop) - 1) & ~((std::uint64_t{1} << start) - 1);
        const std::uint64_t t = text & range;
        if (t == 0) {
            items[slot] = std::string_view(m_pos + start, 0);
        } else {
            const int first = std::countr_zero(t);
            const int last = 63 - std::countl_zero(t);
            const std::uint64_t q = quotes & range;
            if (q == 0) {
                items[slot] = std::string_view(m_pos + first, static_cast<std::size_t>(last + 1 - first));
            } else {
                // Quotes only around the item: one its first character, one
                // its last, none between.
                if (last == first || q != ((std::uint64_t{1} << first) | (std::uint64_t{1} << last)))
                    return false;
                items[slot] = std::string_view(m_pos + first + 1, static_cast<std::size_t>(last - first - 1));
            }
        }
        start = stop + 1;
    }
    if (ends != 0)
        return false;  // more than five
    return takeLine(length);
}

// "1","2","3","4","W": quotes paired in turn, one comma between the pairs.
bool ListInputReader::readQuotedLine(std::uint64_t quotes, int length)
{
    std::string_view* const items = m_items.data();
    int expected = 0;
    for (std::size_t slot = 0; slot < kMaxGroup; ++slot) {
        if (quotes == 0)
            return false;
        const int open = std::countr_zero(quotes);
        quotes &= quotes - 1;
        if (quotes == 0 || open != expected)
            return false;
        const int close = std::countr_zero(quotes);
        quotes &= quotes - 1;
        items[slot] = std::string_view(m_pos + open + 1, static_cast<std::size_t>(close - open - 1));
        expected = close + 2;
        if (slot + 1 < kMaxGroup && (expected > length || m_pos[close + 1] != ','))
            return false;
    }
    return expected == length + 1 && takeLine(length);
}

// The record's line of length bytes is taken, with its line end.
bool ListInputReader::takeLine(int length)
{
    const char* next = m_pos + length + 1;
    if (m_pos[length] == '\r') {
        if (next == m_end)
            return false;  // whether LF follows is for the next read to tell
        next += *next == '\n' ? 1 : 0;
    }
    m_pos = next;
    m_lastItemLine = m_line++;
    m_itemCount += kMaxGroup;
    return true;
}
#endif

bool ListInputReader::atEnd()
{
    if (m_itemOwed)
        return false;
    for (;;) {
        skipBlanks();
        const int c = peek();
        if (c < 0)
            return true;
        if (c != '\r' && c != '\n')
            return false;
        consumeLineEnd(c);
    }
}

bool ListInputReader::readItem(std::size_t slot)
{
    for (;;) {
        skipBlanks();
        const int c = peek();
        const bool lineEnd = c == '\r' || c == '\n';
        if (m_itemOwed && (c < 0 || lineEnd)) {
            // "a," leaves an empty item behind the comma.
            m_items[slot] = std::string_view(m_pos, 0);  // never null: writers copy from it
            m_filled = slot + 1;
            m_itemOwed = false;
            ++m_itemCount;
            return true;
        }
        if (c < 0) {
            if (m_readFailed)
                return false;
            m_line = m_lastItemLine;
            return fail(FormatProblem::EndInsideRecord);
        }
        if (!lineEnd) {
            m_lastItemLine = m_line;
            if (c != '"')
                return readPlain(slot);
            ++m_pos;
            return readQuoted(slot);
        }
        consumeLineEnd(c);
    }
}

// Takes the item's bytes up to the first that ends it, across refills, and
// marks what its content holds. At the end of the input m_pos stands at m_end.
bool ListInputReader::scanItem(std::size_t slot, bool quoted)
{
    const ClassTable& table = quoted ? kQuoted : kPlain;
    const char* start = m_pos;
    for (;;) {
        const char* p = start;
        for (;;) {
            while (p < m_end && classOf(table, p) == kText)
                ++p;
            if (p == m_end || classOf(table, p) == kStop)
                break;
            noteFault(slot, problemOf(classOf(table, p)));
            ++p;
        }
        const bool cut = p == m_end;
        if (!keep(slot, start, p, quoted))
            return false;
        m_pos = p;
        if (!cut || !refill())
            return !m_readFailed;
        start = m_pos;
    }
}

// An item that went aside piece by piece is complete: its view moves there.
void ListInputReader::settleAside(std::size_t slot)
{
    if (m_partialSlot != slot)
        return;
    m_items[slot] = m_aside[slot];
    m_isAside[slot] = true;
    m_partialSlot = kMaxGroup;
}

bool ListInputReader::readPlain(std::size_t slot)
{
    if (!scanItem(slot, false))
        return false;
    settleAside(slot);
    std::string_view& item = m_items[slot];
    while (!item.empty() && isBlank(item.back()))
        item.remove_suffix(1);
    m_filled = slot + 1;
    return afterItem(peek());
}

bool ListInputReader::readQuoted(std::size_t slot)
{
    if (!scanItem(slot, true))
        return false;
    if (m_pos == m_end)
        return fail(FormatProblem::UnclosedQuote);
    if (*m_pos != '"')
        return fail(FormatProblem::UnclosedQuote);
    ++m_pos;
    settleAside(slot);
    m_filled = slot + 1;
    skipBlanks();
    return afterItem(peek());
}

bool ListInputReader::afterItem(int next)
{
    ++m_itemCount;
    if (next == ',') {
        ++m_pos;
        m_itemOwed = true;
        return true;
    }
    m_itemOwed = false;
    if (next < 0)
        return !m_readFailed;
    if (next == '\r' || next == '\n')
        return true;  // the line end is taken before the next item
    --m_itemCount;
    return fail(FormatProblem::TextAfterQuote);
}

// An item still short of its end goes aside piece by piece; one that ends in
// the buffer is only a view. The bound counts what is left once the blanks
// around a plain item are dropped, so blanks past it are not kept.
bool ListInputReader::keep(std::size_t slot, const char* begin, const char* end, bool quoted)
{
    const std::size_t size = static_cast<std::size_t>(end - begin);
    const bool cut = end == m_end;
    if (m_partialSlot != slot && !cut) {
        if (size > kMaxItemBytes) {
            const char* last = end;
            while (!quoted && last > begin && isBlank(last[-1]))
                --last;
            if (static_cast<std::size_t>(last - begin) > kMaxItemBytes)
                return fail(FormatProblem::ItemTooLong);
        }
        m_items[slot] = std::string_view(begin, size);
        return true;
    }
    std::string& aside = m_aside[slot];
    if (m_partialSlot != slot) {
        aside.clear();
        m_partialSlot = slot;
    }
    const std::size_t room = kMaxItemBytes - aside.size();
    if (size <= room) {
        aside.append(begin, size);
        return true;
    }
    aside.append(begin, room);
    if (quoted || !std::all_of(begin + room, end, isBlank))
        return fail(FormatProblem::ItemTooLong);
    return true;
}

void ListInputReader::noteFault(std::size_t slot, FormatProblem problem)
{
    ItemFault& fault = m_faults[slot];
    if (fault.problem != FormatProblem::None)
        return;
    fault = {problem, m_line, m_itemCount + 1};
    m_groupFaulty = true;
}

bool ListInputReader::refill()
{
    if (m_eof)
        return false;
    // The buffer is about to be overwritten: complete items of this group
    // that still point into it move aside.
    for (std::size_t slot = 0; slot < m_filled; ++slot) {
        if (m_isAside[slot])
            continue;
        m_aside[slot].assign(m_items[slot]);
        m_items[slot] = m_aside[slot];
        m_isAside[slot] = true;
    }
    m_flagsAt = nullptr;
    const std::ptrdiff_t n = m_source.read(m_buffer.data(), m_buffer.size());
    if (n <= 0) {
        m_readFailed = n < 0;
        m_eof = true;
        m_pos = m_end = m_buffer.data();
        return false;
    }
    m_pos = m_buffer.data();
    m_end = m_pos + n;
    return true;
}

int ListInputReader::peek()
{
    if (m_eof)
        return -1;
    if (m_pos == m_end && !refill())
        return -1;
    const auto byte = static_cast<unsigned char>(*m_pos);
    if (byte == kCtrlZ) {
        m_eof = true;
        m_ctrlZ = true;
        return -1;
    }
    return byte;
}

void ListInputReader::consumeLineEnd(int first)
{
    ++m_pos;
    if (first == '\r' && peek() == '\n')
        ++m_pos;
    ++m_line;
}

void ListInputReader::skipBlanks()
{
    for (;;) {
        if (m_pos == m_end && !refill())
            return;
        while (m_pos < m_end && isBlank(*m_pos))
            ++m_pos;
        if (m_pos < m_end)
            return;
    }
}

bool ListInputReader::fail(FormatProblem problem)
{
    m_problem = problem;
    m_problemLine = m_line;
    m_problemItem = m_itemCount + 1;
    return false;
}

}  // namespace wsadnik
