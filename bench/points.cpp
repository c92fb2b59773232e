#include "points.h"

#include <charconv>
#include <iterator>
#include <string_view>

namespace wsadnik::bench {

namespace {

const std::string_view kCodes[] = {"W", "K", "W", "G", "E", "w", "K", "CO", "W", "T",
                                   "k", "TV", "W", "I", "G", "e", "tV", "co", "W", "t"};

// A number's digits, kept until the next; without the allocation of a
// string per item, tens of millions of records are made in seconds.
class Digits {
public:
    std::string_view whole(std::uint64_t value)
    {
        return {m_text, std::to_chars(m_text, m_text + sizeof m_text, value).ptr};
    }
    // Hundredths as a decimal: 551234512 as "5512345.12".
    std::string_view hundredths(std::uint64_t value)
    {
        char* end = std::to_chars(m_text, m_text + sizeof m_text, value / 100).ptr;
        *end++ = '.';
        *end++ = static_cast<char>('0' + value % 100 / 10);
        *end++ = static_cast<char>('0' + value % 10);
        return {m_text, end};
    }

private:
    char m_text[24];
};

}  // namespace

std::uintmax_t generatePoints(const std::filesystem::path& path, std::uint64_t records,
                              const test::FileShape& shape)
{
    test::PointFile file(path, shape);
    Digits number, x, y, h;
    for (std::uint64_t i = 0; i < records; ++i) {
        file.record({number.whole(i + 1), x.hundredths(551234512 + (i * 7919) % 9000000),
                     y.hundredths(456789034 + (i * 104729) % 9000000), h.hundredths(15000 + (i * 31) % 20000),
                     kCodes[i % std::size(kCodes)]});
    }
    return file.close() ? file.size() : 0;
}

}  // namespace wsadnik::bench
