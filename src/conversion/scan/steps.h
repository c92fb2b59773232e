#pragma once

#include "byteclass.h"

#include <cstdint>

namespace wsadnik::scan {

// The masks a kernel's steps give, one bit per byte of a block of 64.
// The SIMD kernels tell the first look by a signed compare of each byte plus
// one: the bytes up to the quote stay small, DEL and the upper half turn
// negative.
static_assert(kMaybeFrom == 0x7F && kMaybeUpTo + 2 < 0x80);

struct Coarse {
    std::uint64_t lf = 0;
    std::uint64_t comma = 0;
    std::uint64_t cr = 0;
    // The bytes that may need a look (mayNeedALook): a block without them
    // is text, commas and line ends.
    std::uint64_t maybe = 0;
};

struct Fine {
    std::uint64_t quote = 0;
    std::uint64_t blank = 0;  // blanks and tabs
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

}  // namespace wsadnik::scan
