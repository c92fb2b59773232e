#pragma once

#include "block.h"
#include "files.h"
#include "kinds.h"
#include "scan/commas.h"

#include <array>
#include <cstring>
#include <string>
#include <string_view>

namespace wsadnik {

// Writes one batch file in large blocks through a replacement file, so the
// earlier batch file stays until this one is complete.
class BatchWriter {
public:
    // header and caseSuffix are Windows-1250 already.
    BatchWriter(const PointKind& kind, std::string header, std::string_view caseSuffix);

    bool create(const std::string& path);
    bool writeRecord(std::string_view nri, std::string_view x, std::string_view y,
                     std::string_view h);
    // The same for items the bulk reader gave, which lie in its padded
    // buffer and so may be read 64 bytes from their start: copied in blocks
    // of a fixed size. joined holds items 1-4 one comma apart, and no other
    // comma.
    inline bool writeJoined(std::string_view joined);
    inline bool writePadded(const std::array<std::string_view, 4>& items);
    bool finish();  // end line, flush

    // A writer of records alone, for a part of the input converted on
    // another thread: it keeps them in memory, up to limit bytes (a write
    // past it fails), until the file's writer takes them in their turn.
    void holdInMemory(std::size_t limit);
    std::string_view held() const { return {m_buffer.data(), m_used}; }
    void clearHeld() { m_used = 0; }
    // Appends records another writer of the same kind held.
    bool writeHeld(std::string_view records);

    void discard() { m_file.discard(); }
    // Put in place by platform::commitAll, together with the run's other files.
    platform::ReplacementFile& file() { return m_file; }

private:
    bool makeRoom(std::size_t size);
    bool writeJoinedSlowly(std::string_view joined);
    bool writePaddedSlowly(const std::array<std::string_view, 4>& items);
    void putPrefix(char*& out) const;
    void putTail(char*& out) const;
    bool append(std::string_view text);
    bool flush();

    static constexpr std::size_t kBlock = 64 * 1024;
    // Room kept behind every record, so that the prefix and the tail go in
    // as copies of a fixed size when they are short.
    static constexpr std::size_t kSlack = 64;
    // How far a padded copy may write from the record's start: the prefix's
    // 16 bytes, items in blocks of 16, the tail's 64.
    static constexpr std::size_t kPaddedReach = 16 + 64 + 16 + 64;
    std::string m_header;
    std::string m_prefix;  // object code and its ";"
    std::string m_tail;    // case suffix, constant fields, line end
    bool m_fixedCopies = false;          // prefix and tail fit the arrays below
    std::array<char, 16> m_prefixBytes{};
    std::array<char, kSlack> m_tailBytes{};
    Block m_buffer;
    std::size_t m_used = 0;
    std::size_t m_holdLimit = 0;  // when not 0, records stay in memory
    platform::ReplacementFile m_file;
};

// Called for nearly every record: inline, the rare cases out of line.
// Stores are what a record costs here, so the fixed parts go in as few
// blocks as they fit, and the bytes a block puts past the record lie in the
// room kept, where the next record or nothing at all covers them.
inline void BatchWriter::putPrefix(char*& out) const
{
    std::memcpy(out, m_prefixBytes.data(), m_prefixBytes.size());
    out += m_prefix.size();
}

inline void BatchWriter::putTail(char*& out) const
{
    if (m_tail.size() <= 32)
        std::memcpy(out, m_tailBytes.data(), 32);
    else
        std::memcpy(out, m_tailBytes.data(), m_tailBytes.size());
    out += m_tail.size();
}

inline bool BatchWriter::writeJoined(std::string_view joined)
{
    if (!m_fixedCopies || joined.size() > 64 || m_buffer.size() - m_used < kPaddedReach) [[unlikely]]
        return writeJoinedSlowly(joined);
    char* const start = m_buffer.data() + m_used;
    char* out = start;
    putPrefix(out);
    scan::copyTurningCommas(out, joined.data(), joined.size());
    out += joined.size();
    putTail(out);
    m_used += static_cast<std::size_t>(out - start);
    return true;
}

inline bool BatchWriter::writePadded(const std::array<std::string_view, 4>& items)
{
    if (!m_fixedCopies || items[0].size() > 16 || items[1].size() > 16 || items[2].size() > 16
        || items[3].size() > 16 || m_buffer.size() - m_used < kPaddedReach) [[unlikely]]
        return writePaddedSlowly(items);
    char* const start = m_buffer.data() + m_used;
    char* out = start;
    putPrefix(out);
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i != 0)
            *out++ = ';';
        std::memcpy(out, items[i].data(), 16);
        out += items[i].size();
    }
    putTail(out);
    m_used += static_cast<std::size_t>(out - start);
    return true;
}

}  // namespace wsadnik
