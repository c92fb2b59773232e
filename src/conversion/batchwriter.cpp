/*
 * Builds records in a block buffer and passes it to the replacement file when the next record
 * would not fit. create puts the header in first, records follow, and finish adds the end line and
 * flushes. m_used counts the valid bytes; fixed-size copies may scribble beyond it, so the record
 * paths reserve room before they write. With a hold limit set the buffer is never flushed: it
 * collects records until another writer takes them through writeHeld.
 */
#include "batchwriter.h"

#include <algorithm>
#include <cstring>
#include <type_traits>


namespace wsadnik {

namespace {

constexpr std::string_view kLineEnd = "\r\n";

// Fields are short: fixed-size moves, overlapping where the size falls
// between, cost less than a call to memcpy. Nothing is read or written
// outside [src, src + n) and [dst, dst + n).
inline void copySmall(char* dst, const char* src, std::size_t n)
{
    const auto move = [](char* to, const char* from, auto size) {
        char chunk[decltype(size)::value];
        std::memcpy(chunk, from, sizeof chunk);
        std::memcpy(to, chunk, sizeof chunk);
    };
    using Eight = std::integral_constant<std::size_t, 8>;
    using Four = std::integral_constant<std::size_t, 4>;
    using Sixteen = std::integral_constant<std::size_t, 16>;
    // Two blocks, one from the front and one ending at the last byte, cover every size in the
    // range: for n = 20 they write bytes 0-15 and 4-19.
    if (n >= 16 && n <= 32) {
        move(dst, src, Sixteen{});
        move(dst + n - 16, src + n - 16, Sixteen{});
    } else if (n > 32 && n <= 64) {
        // All loads before the stores: the ranges overlap.
        char head[32];
        char tail[32];
        std::memcpy(head, src, 32);
        std::memcpy(tail, src + n - 32, 32);
        std::memcpy(dst, head, 32);
        std::memcpy(dst + n - 32, tail, 32);
    } else if (n >= 8 && n < 16) {
        move(dst, src, Eight{});
        move(dst + n - 8, src + n - 8, Eight{});
    } else if (n >= 4 && n < 8) {
        move(dst, src, Four{});
        move(dst + n - 4, src + n - 4, Four{});
    } else if (n < 4) {
        for (std::size_t i = 0; i < n; ++i)
            dst[i] = src[i];
    } else {
        std::memcpy(dst, src, n);
    }
}

}  // namespace

BatchWriter::BatchWriter(const PointKind& kind, std::string header, std::string_view caseSuffix)
    : m_header(std::move(header)), m_buffer(kBlock)
{
    m_prefix.append(kind.objectCode).append(";");
    // No separator is added before the suffix: its own leading ";" closes the h field.
    m_tail.append(caseSuffix).append(kConstantFields).append(kLineEnd);
    m_fixedCopies = m_prefix.size() <= m_prefixBytes.size() && m_tail.size() <= m_tailBytes.size();
    if (m_fixedCopies) {
        std::memcpy(m_prefixBytes.data(), m_prefix.data(), m_prefix.size());
        std::memcpy(m_tailBytes.data(), m_tail.data(), m_tail.size());
    }
}

bool BatchWriter::create(const std::string& path)
{
    if (!m_file.create(path))
        return false;
    m_used = 0;
    return append(m_header) && append(kLineEnd);
}

bool BatchWriter::writeRecord(std::string_view nri, std::string_view x, std::string_view y,
                              std::string_view h)
{
    const std::size_t size =
        m_prefix.size() + nri.size() + x.size() + y.size() + h.size() + 3 + m_tail.size();
    // The slack is for putTail, which copies 32 or 64 bytes however short the tail is; m_used
    // later grows by size alone, so the next record overwrites the excess.
    if (!makeRoom(size + kSlack))
        return false;
    char* out = m_buffer.data() + m_used;
    const auto put = [&out](std::string_view text) {
        copySmall(out, text.data(), text.size());
        out += text.size();
    };
    if (m_fixedCopies)
        putPrefix(out);
    else
        put(m_prefix);
    const char* const first = nri.data();
    if (x.data() == first + nri.size() + 1 && y.data() == x.data() + x.size() + 1
        && h.data() == y.data() + y.size() + 1) {
        // Four items that stood side by side in the input, one separator
        // apart: one copy, then the separators become ";".
        put(std::string_view(first, static_cast<std::size_t>(h.data() + h.size() - first)));
        // put has moved out to the end of the copy, so this steps back to its start. With item
        // sizes 2, 1, 1, 1 the separators stand at 2, 4 and 6.
        char* const line = out - (h.data() + h.size() - first);
        line[nri.size()] = ';';
        line[nri.size() + 1 + x.size()] = ';';
        line[nri.size() + 1 + x.size() + 1 + y.size()] = ';';
    } else {
        put(nri);
        *out++ = ';';
        put(x);
        *out++ = ';';
        put(y);
        *out++ = ';';
        put(h);
    }
    if (m_fixedCopies)
        putTail(out);
    else
        put(m_tail);
    m_used += size;
    return true;
}

bool BatchWriter::makeRoom(std::size_t size)
{
    if (size <= m_buffer.size() - m_used)
        return true;
    // A held record has nowhere to go but this buffer, so the limit must cover the records and the
    // room reserved behind them.
    if (m_holdLimit != 0)
        return false;
    if (!flush())
        return false;
    // Must follow the flush: growing drops the contents, which is harmless only once they are
    // written and m_used is 0.
    m_buffer.reserveFresh(size);  // bounded by the longest item the reader accepts
    return true;
}

bool BatchWriter::writeJoinedSlowly(std::string_view joined)
{
    // With the room made, none of writeJoined's reasons to come here is left, so the two cannot
    // call each other in a loop.
    if (m_fixedCopies && joined.size() <= 64)
        return makeRoom(kPaddedReach) && writeJoined(joined);
    // Relies on exactly three commas. The four views still lie one byte apart, so writeRecord
    // takes its single-copy path.
    const auto first = joined.find(',');
    const auto second = joined.find(',', first + 1);
    const auto third = joined.find(',', second + 1);
    return writeRecord(joined.substr(0, first), joined.substr(first + 1, second - first - 1),
                       joined.substr(second + 1, third - second - 1), joined.substr(third + 1));
}

bool BatchWriter::writePaddedSlowly(const std::array<std::string_view, 4>& items)
{
    if (m_fixedCopies && items[0].size() <= 16 && items[1].size() <= 16 && items[2].size() <= 16
        && items[3].size() <= 16)
        return makeRoom(kPaddedReach) && writePadded(items);
    return writeRecord(items[0], items[1], items[2], items[3]);
}

bool BatchWriter::finish()
{
    return append(kEndLine) && append(kLineEnd) && flush();
}

bool BatchWriter::append(std::string_view text)
{
    while (!text.empty()) {
        if (m_used == m_buffer.size() && !flush())
            return false;
        // Copies just what fits and goes round again, so text may straddle two blocks; the copy is
        // exact and needs no slack.
        const std::size_t n = std::min(text.size(), m_buffer.size() - m_used);
        std::memcpy(m_buffer.data() + m_used, text.data(), n);
        m_used += n;
        text.remove_prefix(n);
    }
    return true;
}

void BatchWriter::holdInMemory(std::size_t limit)
{
    // All at once: a page costs only when a record first reaches it, where
    // growing would copy and touch every page again.
    m_holdLimit = limit;
    // Anything buffered before is dropped. A limit below the current block size does not shrink
    // the buffer, and a limit of 0 leaves an ordinary writer.
    m_buffer.reserveFresh(limit);
    m_used = 0;
}

bool BatchWriter::writeHeld(std::string_view records)
{
    if (records.size() <= m_buffer.size() - m_used) {
        std::memcpy(m_buffer.data() + m_used, records.data(), records.size());
        m_used += records.size();
        return true;
    }
    // Too large for the room left: the buffered bytes go out first to keep the record order, then
    // the held ones straight to the file without a second copy.
    return flush() && m_file.write(records.data(), records.size());
}

bool BatchWriter::flush()
{
    if (m_holdLimit != 0)
        return false;
    const bool ok = m_file.write(m_buffer.data(), m_used);
    // Reset even when the write failed, so those bytes are gone: after a false the batch file can
    // no longer be completed.
    m_used = 0;
    return ok;
}

}  // namespace wsadnik
