#pragma once

#include "kinds.h"

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace wsadnik {

// Which of the run's kinds takes a record, by its kind code, in one look-up:
// the check runs for every record, so it must not be a search. The codes of
// the kinds the run does not write are known too, so that a record of no
// kind at all can be told apart. Accepted codes are one or two bytes long.
// Two-byte codes go by a row per second byte that ends one, not a full table
// of every pair: every page a table touches costs a run a page fault.
class CodeIndex {
public:
    static constexpr int kNoKind = -1;     // no kind's code
    static constexpr int kOtherKind = -2;  // a code of a kind the run does not write

    explicit CodeIndex(std::span<const PointKind* const> kinds)
    {
        m_one.fill(kNoKind);
        m_rowOf.fill(0);
        for (const PointKind* kind : allPointKinds())
            add(*kind, kOtherKind);
        for (std::size_t i = 0; i < kinds.size(); ++i)
            add(*kinds[i], static_cast<int>(i));
    }

    // The kind's place among those given, kOtherKind or kNoKind.
    int find(const char* code, std::size_t size) const
    {
        if (size == 1)
            return m_one[byte(code[0])];
        if (size == 2)
            return m_two[m_rowOf[byte(code[1])] * 256u + byte(code[0])];
        return kNoKind;
    }
    int find(std::string_view code) const { return find(code.data(), code.size()); }

private:
    static unsigned byte(char c) { return static_cast<unsigned char>(c); }

    void add(const PointKind& kind, int place)
    {
        for (std::size_t c = 0; c < kind.codeCount; ++c) {
            const std::string_view code = kind.codes[c];
            const auto taker = static_cast<std::int8_t>(place);
            if (code.size() == 1) {
                m_one[byte(code[0])] = taker;
            } else if (code.size() == 2) {
                std::uint8_t& row = m_rowOf[byte(code[1])];
                if (row == 0) {
                    row = static_cast<std::uint8_t>(m_two.size() / 256);
                    m_two.resize(m_two.size() + 256, kNoKind);
                }
                m_two[row * 256u + byte(code[0])] = taker;
            }
        }
    }

    std::array<std::int8_t, 256> m_one;
    std::array<std::uint8_t, 256> m_rowOf;  // 0: no two-byte code ends with the byte
    std::vector<std::int8_t> m_two = std::vector<std::int8_t>(256, kNoKind);
};

}  // namespace wsadnik
