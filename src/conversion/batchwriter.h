#pragma once

#include "block.h"
#include "files.h"
#include "kinds.h"

#include <array>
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
    // The same for items the bulk reader gave, which may be read 64 bytes
    // from their start: copied in blocks of a fixed size. joined holds items
    // 1-4 one comma apart, and no other comma.
    bool writeJoined(std::string_view joined);
    bool writePadded(const std::array<std::string_view, 4>& items);
    bool finish();  // end line, flush
    void discard() { m_file.discard(); }
    // Put in place by platform::commitAll, together with the run's other files.
    platform::ReplacementFile& file() { return m_file; }

private:
    bool makeRoom(std::size_t size);
    bool append(std::string_view text);
    bool flush();

    static constexpr std::size_t kBlock = 64 * 1024;
    // Room kept behind every record, so that the prefix and the tail go in
    // as copies of a fixed size when they are short.
    static constexpr std::size_t kSlack = 64;
    std::string m_header;
    std::string m_prefix;  // object code and its ";"
    std::string m_tail;    // case suffix, constant fields, line end
    bool m_fixedCopies = false;          // prefix and tail fit the arrays below
    std::array<char, 16> m_prefixBytes{};
    std::array<char, kSlack> m_tailBytes{};
    Block m_buffer;
    std::size_t m_used = 0;
    platform::ReplacementFile m_file;
};

}  // namespace wsadnik
