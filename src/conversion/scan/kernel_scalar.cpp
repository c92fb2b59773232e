// The kernel every target builds, in plain C++: the reference the others
// are held to, and the one a processor without a known kernel runs.
#include "codeindex.h"
#include "codepage.h"
#include "kernel.h"
#include "kinds.h"
#include "run.h"
#include "steps.h"

#include <bit>
#include <cstring>
#include <cstdint>
#include <span>
#include <string_view>

namespace wsadnik::scan {
namespace scalar {
namespace {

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
        else if (b <= '"' || b >= 0x7F || b == ';')
            m.stop |= bit;
    }
    return m;
}

Fine fine(const char* at)
{
    Fine m;
    for (unsigned i = 0; i < 64; ++i) {
        const auto b = static_cast<unsigned char>(at[i]);
        const std::uint64_t bit = std::uint64_t{1} << i;
        if (b == '"')
            m.quote |= bit;
        else if (b == ' ' || b == '\t')
            m.blank |= bit;
    }
    return m;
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

#include "generic.inc"

}  // namespace
}  // namespace scalar

extern const Kernel kScalarKernel{"scalar", scalar::records, scalar::utf8Pairs, scalar::asciiUnits,
                                  scalar::anyHigh};

}  // namespace wsadnik::scan
