#pragma once

#include "byteclass.h"

#include <bit>
#include <cstdint>

namespace wsadnik::scan {

// The masks a kernel's classifier makes of a block of 64 bytes, one bit a
// byte. The SSE2 kernel tells whether a block needs a look at all by the
// cheap first look (kMaybe*, byteclass.h): a signed compare of each byte
// plus one, where the bytes up to the quote stay small and DEL and the
// upper half turn negative.
static_assert(kMaybeFrom == 0x7F && kMaybeUpTo + 2 < 0x80);

// What every block needs: a block of text, commas and line ends needs no
// more.
struct Coarse {
    std::uint64_t lf = 0;
    std::uint64_t comma = 0;
    std::uint64_t cr = 0;
};

// What a block with a byte that needs a look needs besides.
struct Fine {
    std::uint64_t quote = 0;
    std::uint64_t blank = 0;  // blanks and tabs
    std::uint64_t fault = 0;  // the other bytes that need a look (needsALook)
};

// Each bit the XOR of those at or below it, in six steps: for kernels
// without a carry-less multiply.
inline std::uint64_t prefixXorByShifts(std::uint64_t bits)
{
    bits ^= bits << 1;
    bits ^= bits << 2;
    bits ^= bits << 4;
    bits ^= bits << 8;
    bits ^= bits << 16;
    bits ^= bits << 32;
    return bits;
}

// The 64 bits of next:first (next above) from bit shift on, shift below 64:
// one double shift on x86-64, where compilers make a poor one of 128-bit
// numbers.
inline std::uint64_t bitsFrom(std::uint64_t first, std::uint64_t next, unsigned shift)
{
#if defined(__x86_64__) && defined(__GNUC__)
    asm("shrdq %%cl, %1, %0" : "+r"(first) : "r"(next), "c"(shift) : "cc");
    return first;
#else
    return first >> shift | (next << 1) << (63 - shift);
#endif
}

// The bits below bit, bit below 64.
inline std::uint64_t lowBits(unsigned bit) { return (std::uint64_t{1} << bit) - 1; }

// The place of the highest bit of bits, which is not 0: one instruction
// (bsr) where std::countl_zero would also weigh the zero.
inline unsigned highestBit(std::uint64_t bits)
{
#if defined(__GNUC__)
    return 63 - static_cast<unsigned>(__builtin_clzll(bits));
#else
    return 63 - static_cast<unsigned>(std::countl_zero(bits));
#endif
}

}  // namespace wsadnik::scan
