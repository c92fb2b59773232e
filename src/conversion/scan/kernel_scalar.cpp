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

// Each byte's masks, a bit each, in one look-up.
enum : std::uint8_t { kLf = 1, kComma = 2, kCr = 4, kQuote = 8, kBlank = 16, kFault = 32 };

constexpr std::array<std::uint8_t, 256> kClasses = [] {
    std::array<std::uint8_t, 256> classes{};
    for (unsigned b = 0; b < 256; ++b) {
        const auto byte = static_cast<unsigned char>(b);
        const ByteClass c = classOf(byte);
        unsigned bits = 0;
        bits |= c == ByteClass::LineFeed ? kLf : 0;
        bits |= c == ByteClass::Comma ? kComma : 0;
        bits |= c == ByteClass::CarriageReturn ? kCr : 0;
        bits |= c == ByteClass::Quote ? kQuote : 0;
        bits |= isBlank(c) ? kBlank : 0;
        bits |= needsALook(byte) && c != ByteClass::Quote && !isBlank(c) ? kFault : 0;
        classes[b] = static_cast<std::uint8_t>(bits);
    }
    return classes;
}();

// A block's masks, all made as it is loaded.
struct Bytes {
    Coarse coarse;
    Fine fine;
};

class Classifier {
public:
    Bytes load(const char* at) const
    {
        Bytes b;
        for (unsigned i = 0; i < 64; ++i) {
            const unsigned c = kClasses[static_cast<unsigned char>(at[i])];
            const auto bit = [c, i](unsigned mask) { return std::uint64_t{(c & mask) != 0} << i; };
            b.coarse.lf |= bit(kLf);
            b.coarse.comma |= bit(kComma);
            b.coarse.cr |= bit(kCr);
            b.fine.quote |= bit(kQuote);
            b.fine.blank |= bit(kBlank);
            b.fine.fault |= bit(kFault);
        }
        return b;
    }

    static constexpr bool kQuietIsExact = true;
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
