#include "windows1250.h"

#include "codepage.h"

#include <algorithm>
#include <ranges>

namespace wsadnik {

constexpr std::array<char32_t, 128> kWindows1250Upper = {
#include "windows1250.inc"
};

// The reader takes the holes of the code page from its own list; a build
// machine whose converter sees them elsewhere must not build.
static_assert(std::ranges::all_of(std::views::iota(0x80, 0x100), [](int byte) {
    return (kWindows1250Upper[static_cast<std::size_t>(byte - 0x80)] == kNoCharacter)
        == isUndefinedInWindows1250(static_cast<unsigned char>(byte));
}));
// The inverse lookup holds the first plane only.
static_assert(std::ranges::all_of(kWindows1250Upper,
                                  [](char32_t c) { return c == kNoCharacter || c <= 0xFFFF; }));

}  // namespace wsadnik
