#include "listinput.h"

#include "codepage.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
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

// Bytes that the fast path cannot take as plain item text, flagged a block at
// a time: commas, semicolons, quotes, blanks, control bytes, DEL and every
// byte with the high bit set. A flag on an innocent byte costs a look-up,
// never a wrong item.
#if defined(__SSE2__) || defined(_M_X64)
constexpr std::ptrdiff_t kFlagBlock = 16;

std::uint64_t flagSpecialBytes(const char* at)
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

int flaggedOffset(std::uint64_t flags) { return std::countr_zero(flags); }
#else
constexpr std::ptrdiff_t kFlagBlock = 8;

// The same eight bytes at a time in a plain word. A flag may also stand on an
// innocent byte above a real one, never miss a real one.
std::uint64_t flagSpecialBytes(const char* at)
{
    constexpr std::uint64_t kOnes = 0x0101010101010101ull;
    constexpr std::uint64_t kHigh = 0x8080808080808080ull;
    const auto zeroByte = [](std::uint64_t v) { return (v - kOnes) & ~v & kHigh; };
    std::uint64_t word = 0;
    std::memcpy(&word, at, sizeof word);
    if constexpr (std::endian::native == std::endian::big)
        word = __builtin_bswap64(word);
    return zeroByte(word ^ (kOnes * ',')) | zeroByte(word ^ (kOnes * ';'))
        | zeroByte(word ^ (kOnes * 0x7F)) | zeroByte(word ^ (kOnes * ' '))
        | zeroByte(word ^ (kOnes * '"')) | ((word - kOnes * 0x20) & ~word & kHigh)
        | (word & kHigh);
}

int flaggedOffset(std::uint64_t flags) { return std::countr_zero(flags) / 8; }
#endif

}  // namespace

ListInputReader::ListInputReader(ByteSource& source, std::size_t blockSize)
    : m_source(source), m_buffer(blockSize == 0 ? 1 : blockSize)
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

// Nearly every record is one line of five items, plain or quoted, blanks
// around them or not, lying whole in the buffer. Such a line is taken here in
// one sweep over the bytes flagged a block at a time, and its items go
// straight into the caller's views. Anything else (a record over lines, a
// refill, a byte that needs a closer look, a fault) is left untouched for the
// general path, which applies every rule.
bool ListInputReader::readSimpleRecord()
{
    if (m_itemOwed || m_eof || (m_pos == m_end && !refill()))
        return false;
    // The line end before the record, which the general path leaves behind.
    if (*m_pos == '\n') {
        ++m_pos;
        ++m_line;
    } else if (*m_pos == '\r') {
        if (m_pos + 1 == m_end)
            return false;
        m_pos += m_pos[1] == '\n' ? 2 : 1;
        ++m_line;
    }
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
    for (const char* block = m_pos; end - block >= kFlagBlock; block += kFlagBlock) {
        for (std::uint64_t flags = flagSpecialBytes(block); flags != 0; flags &= flags - 1) {
            const char* const at = block + flaggedOffset(flags);
            const char c = *at;
            switch (c) {
            case ' ':
            case '\t':
                blanks = true;
                continue;
            case '"':
                if (closed)
                    return false;
                if (quote)
                    closed = at;
                else if (at == itemStart || (blanks && onlyBlanks(itemStart, at)))
                    quote = at;
                // Otherwise a quote inside a plain item, which is text.
                continue;
            case ',':
                if (quote && !closed)
                    continue;  // a comma inside quotes
                break;
            case '\r':
            case '\n':
                if (quote && !closed)
                    return false;
                break;
            default:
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
    }
    return false;
}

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
