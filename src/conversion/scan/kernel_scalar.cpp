// The kernel every target builds, in plain C++: the reference the others
// are held to, and the one a processor without a known kernel runs.
#include "byteclass.h"
#include "codeindex.h"
#include "format.h"
#include "kernel.h"
#include "steps.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>
#include <type_traits>

namespace wsadnik::scan {
namespace scalar {
namespace {

constexpr std::array<bool, 256> kLook = [] {
    std::array<bool, 256> look{};
    for (unsigned b = 0; b < 256; ++b)
        look[b] = needsALook(static_cast<unsigned char>(b));
    return look;
}();

Coarse coarse(const char* at)
{
    Coarse m;
    for (unsigned i = 0; i < 64; ++i) {
        const auto b = static_cast<unsigned char>(at[i]);
        const std::uint64_t bit = std::uint64_t{1} << i;
        if (b == '\n')
            m.lf |= bit;
        else if (b == ',')
            m.comma |= bit;
        else if (b == '\r')
            m.cr |= bit;
        else if (mayNeedALook(b))
            m.maybe |= bit;
    }
    return m;
}

Fine fine(const char* at)
{
    Fine m;
    for (unsigned i = 0; i < 64; ++i) {
        const ByteClass c = classOf(static_cast<unsigned char>(at[i]));
        const std::uint64_t bit = std::uint64_t{1} << i;
        if (c == ByteClass::Quote)
            m.quote |= bit;
        else if (isBlank(c))
            m.blank |= bit;
    }
    return m;
}

std::uint64_t lookBytes(const char* at)
{
    std::uint64_t look = 0;
    for (unsigned i = 0; i < 64; ++i) {
        if (kLook[static_cast<unsigned char>(at[i])])
            look |= std::uint64_t{1} << i;
    }
    return look;
}

std::uint64_t prefixXor(std::uint64_t bits) { return prefixXorByShifts(bits); }

unsigned asciiPrefix16(const unsigned char* in, char* out)
{
    unsigned n = 0;
    while (n < 16 && in[n] < 0x80) {
        out[n] = static_cast<char>(in[n]);
        ++n;
    }
    return n;
}

bool asciiUnits16(const unsigned char* in, char* out, bool bigEndian)
{
    for (int i = 0; i < 16; ++i) {
        const unsigned high = in[2 * i + (bigEndian ? 0 : 1)];
        const unsigned low = in[2 * i + (bigEndian ? 1 : 0)];
        if (high != 0 || low >= 0x80)
            return false;
    }
    for (int i = 0; i < 16; ++i)
        out[i] = static_cast<char>(in[2 * i + (bigEndian ? 1 : 0)]);
    return true;
}

bool high512(const unsigned char* in)
{
    std::uint64_t seen = 0;
    for (int i = 0; i < 512; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, in + i, 8);
        seen |= word;
    }
    return (seen & 0x8080808080808080u) != 0;
}

inline unsigned trailingZeros(std::uint64_t bits) { return static_cast<unsigned>(std::countr_zero(bits)); }

#include "generic.inc"

}  // namespace
}  // namespace scalar

extern const Kernel kScalarKernel{"scalar", scalar::records, scalar::utf8Pairs, scalar::asciiUnits,
                                  scalar::anyHigh};

}  // namespace wsadnik::scan
