#include "listinput.h"

#include "byteclass.h"
#include "scan/kernel.h"

#include <algorithm>

namespace wsadnik {

namespace {

// What the byte does to an item being read: nothing (text), end it, mark a
// fault of its content, or open what may be a Polish letter's UTF-8.
enum class Read : unsigned char { Text, Stop, Fault, Lead };

struct ReadTable {
    std::array<Read, 256> of{};
};

// The item ends at its delimiter (a comma, or for a quoted item its closing
// quote), at a line end and at a Ctrl-Z.
constexpr ReadTable makeTable(ByteClass delimiter)
{
    ReadTable table;
    for (unsigned b = 0; b < 256; ++b) {
        const ByteClass c = wsadnik::classOf(static_cast<unsigned char>(b));
        Read read = contentProblem(c) == FormatProblem::None ? Read::Text : Read::Fault;
        if (opensPolishUtf8(static_cast<unsigned char>(b)))
            read = Read::Lead;
        if (c == delimiter || c == ByteClass::LineFeed || c == ByteClass::CarriageReturn || b == kCtrlZ)
            read = Read::Stop;
        table.of[b] = read;
    }
    return table;
}

constexpr ReadTable kPlain = makeTable(ByteClass::Comma);
constexpr ReadTable kQuoted = makeTable(ByteClass::Quote);

Read readOf(const ReadTable& table, const char* p)
{
    return table.of[static_cast<unsigned char>(*p)];
}

// A line of count items, its text kept aside and the rest, counted.
void countLine(LinePattern& lines, std::uint64_t line, std::uint64_t count, std::string_view kept,
               std::string_view rest)
{
    if (count == 0)
        return;
    if (count % 5 != 0 && lines.odd.line == 0) {
        lines.odd = {line, count, lines.lines, lines.fives, {}};
        if (kept.size() + rest.size() <= LinePattern::kKeptText)
            lines.odd.text = std::string(kept) + std::string(rest);
    }
    ++lines.lines;
    if (count == 5)
        ++lines.fives;
}

}  // namespace

ListInputReader::ListInputReader(ByteSource& source, std::size_t blockSize)
    : m_source(source), m_buffer(blockSize == 0 ? 1 : blockSize)
{
    m_pos = m_end = m_lineStart = m_buffer.data();
}

ListInputReader::ListInputReader(ByteSource& source, PaddedBlock buffer)
    : m_source(source), m_buffer(std::move(buffer))
{
    m_pos = m_end = m_lineStart = m_buffer.data();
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
    if (atEnd())
        return m_readFailed ? Result::ReadError : Result::End;
    for (std::size_t slot = 0; slot < m_items.size(); ++slot) {
        if (!readItem(slot))
            return m_readFailed ? Result::ReadError : Result::FormatError;
    }
    return Result::Group;
}

std::size_t ListInputReader::nextRecords(std::span<Taken> out, const CodeIndex& codes)
{
    if (m_problem != FormatProblem::None || out.empty())
        return 0;
    m_filled = 0;
    m_partialSlot = kMaxGroup;
    if (m_groupFaulty) {
        m_faults.fill({});
        m_groupFaulty = false;
    }
    // The scan starts at a line's start: the line end the general path
    // leaves behind reads as a blank line.
    if (m_itemOwed || m_eof || (m_pos == m_end && !refill()))
        return 0;
    scan::Position at{m_buffer.data(), m_pos, m_end};
    at.catchNoKind = m_notes.skipped.count == 0;
    const std::size_t taken = scan::kernel().records(at, out, codes);
    m_notes.skipped.count += at.noKind;
    if (at.lines != 0) {
        // The first line taken is the rest of the one the general rules
        // left at its end; every other holds five items or none.
        endLine(m_pos);
        m_notes.lines.lines += at.records;
        m_notes.lines.fives += at.records;
        m_lineStart = at.pos;
    }
    m_pos = at.pos;
    if (at.lastRecord != 0)
        m_lastItemLine = m_line + at.lastRecord - 1;
    m_line += at.lines;
    m_itemCount += kMaxGroup * at.records;
    return taken;
}

void ListInputReader::skipNoKind()
{
    if (m_notes.skipped.count++ != 0 || m_items.size() != kMaxGroup)
        return;
    m_notes.skipped.firstLine = m_itemLines[0];
    m_notes.skipped.lastLine = m_itemLines[kMaxGroup - 1];
    m_notes.skipped.item = m_itemCount;
    for (std::size_t slot = 0; slot < kMaxGroup; ++slot)
        m_notes.skipped.items[slot].assign(m_items[slot]);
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
        m_itemLines[slot] = m_line;
        if (m_itemOwed && (c < 0 || lineEnd)) {
            // "a," leaves an empty item behind the comma.
            m_items[slot] = std::string_view(m_pos, 0);  // never null: writers copy from it
            m_filled = slot + 1;
            m_itemOwed = false;
            ++m_itemCount;
            ++m_lineItems;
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
    const ReadTable& table = quoted ? kQuoted : kPlain;
    const char* start = m_pos;
    for (;;) {
        const char* p = start;
        if (m_leadAtEnd >= 0 && p < m_end) {
            notePair(static_cast<unsigned char>(m_leadAtEnd), static_cast<unsigned char>(*p));
            m_leadAtEnd = -1;
        }
        for (;;) {
            while (p < m_end && readOf(table, p) == Read::Text)
                ++p;
            if (p == m_end)
                break;
            const Read read = readOf(table, p);
            if (read == Read::Stop)
                break;
            if (read == Read::Lead) {
                noteUtf8Letter(p++);
                continue;
            }
            if (*p == '\0' && m_nulEndsText)
                return fail(FormatProblem::NulByte);
            noteFault(slot, contentProblem(wsadnik::classOf(static_cast<unsigned char>(*p))));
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
    while (!item.empty() && isBlankByte(item.back()))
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
    ++m_lineItems;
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
    --m_lineItems;
    return fail(next == 0 && m_nulEndsText ? FormatProblem::NulByte : FormatProblem::TextAfterQuote);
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
            while (!quoted && last > begin && isBlankByte(last[-1]))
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
    if (quoted || !std::all_of(begin + room, end, isBlankByte))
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
    // that still point into it move aside, and so does the line's start.
    keepLineStart();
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
        m_pos = m_end = m_lineStart = m_buffer.data();
        return false;
    }
    m_pos = m_lineStart = m_buffer.data();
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
    endLine(m_pos);
    m_lineStart = ++m_pos;
    if (first == '\r' && peek() == '\n')
        m_lineStart = ++m_pos;
    ++m_line;
}

void ListInputReader::endLine(const char* end)
{
    countLine(m_notes.lines, m_line, m_lineItems, m_lineKept, lineRest(end));
    m_lineItems = 0;
    m_lineKept.clear();
}

// Only the first odd line's text is ever shown, and only a short one's.
void ListInputReader::keepLineStart()
{
    if (m_notes.lines.odd.line != 0 || m_lineKept.size() > LinePattern::kKeptText)
        return;
    const auto size = std::min(static_cast<std::size_t>(m_end - m_lineStart), LinePattern::kKeptText + 1 - m_lineKept.size());
    m_lineKept.append(m_lineStart, size);
}

// The byte after a lead may be the next read's first.
void ListInputReader::noteUtf8Letter(const char* lead)
{
    if (lead + 1 == m_end)
        m_leadAtEnd = static_cast<unsigned char>(*lead);
    else
        notePair(static_cast<unsigned char>(lead[0]), static_cast<unsigned char>(lead[1]));
}

void ListInputReader::notePair(unsigned char lead, unsigned char next)
{
    if (m_notes.utf8.line == 0 && isPolishUtf8(lead, next))
        m_notes.utf8 = {m_line, lead, next};
}

FileNotes ListInputReader::notes() const
{
    FileNotes notes = m_notes;
    // The last line, without a line end: whole once the input has ended.
    if (m_eof)
        countLine(notes.lines, m_line, m_lineItems, m_lineKept, lineRest(m_pos));
    return notes;
}

std::string_view ListInputReader::lineRest(const char* end) const
{
    return {m_lineStart, static_cast<std::size_t>(end - m_lineStart)};
}

void ListInputReader::skipBlanks()
{
    for (;;) {
        if (m_pos == m_end && !refill())
            return;
        while (m_pos < m_end && isBlankByte(*m_pos))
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
