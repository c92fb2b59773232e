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

// Which of a block's masks each byte goes to: its classes are apart, so
// one look-up a byte places it.
enum Mask : std::uint8_t { kText, kLf, kComma, kCr, kQuote, kBlank, kFault, kMasks };

constexpr std::array<std::uint8_t, 256> kMaskOf = [] {
    std::array<std::uint8_t, 256> masks{};
    for (unsigned b = 0; b < 256; ++b) {
        const auto byte = static_cast<unsigned char>(b);
        const ByteClass c = classOf(byte);
        Mask mask = needsALook(byte) ? kFault : kText;
        if (c == ByteClass::LineFeed)
            mask = kLf;
        else if (c == ByteClass::Comma)
            mask = kComma;
        else if (c == ByteClass::CarriageReturn)
            mask = kCr;
        else if (c == ByteClass::Quote)
            mask = kQuote;
        else if (isBlank(c))
            mask = kBlank;
        masks[b] = mask;
    }
    return masks;
}();

// A block's masks, all made as it is loaded.
struct Bytes {
    Coarse coarse;
    Fine fine;
};

class Classifier {
public:
    static constexpr bool kQuietIsExact = true;

    Bytes load(const char* at) const
    {
        std::array<std::uint64_t, kMasks> m{};
        for (unsigned i = 0; i < 64; ++i)
            m[kMaskOf[static_cast<unsigned char>(at[i])]] |= std::uint64_t{1} << i;
        return {{m[kLf], m[kComma], m[kCr]}, {m[kQuote], m[kBlank], m[kFault]}};
    }

    Coarse coarse(const Bytes& b) const { return b.coarse; }
    bool quiet(const Bytes& b) const { return (b.fine.quote | b.fine.blank | b.fine.fault) == 0; }
    Fine fine(const Bytes& b) const { return b.fine; }
};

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
                                  scalar::anyHigh, scalar::classify};

}  // namespace wsadnik::scan
