#pragma once

#include <cstdint>

namespace wsadnik::scan {

// The masks a kernel's steps give, one bit per byte of a block of 64.
struct Coarse {
    std::uint64_t lf = 0;
    std::uint64_t comma = 0;
    std::uint64_t stop = 0;  // anything but text, commas and line feeds (a superset is fine)
};

struct Fine {
    std::uint64_t quote = 0;
    std::uint64_t blank = 0;  // blanks and tabs
    std::uint64_t cr = 0;
    // Control bytes but tab, CR and LF; ";"; DEL; the upper half.
    std::uint64_t look = 0;
};

}  // namespace wsadnik::scan
