#include "windows1250.h"

namespace wsadnik {

constexpr std::array<char32_t, 128> kWindows1250Upper = {
#include "windows1250.inc"
};

namespace {

// The reader takes the holes of the code page from its own list, and the
// inverse lookup holds the first plane only: a build machine whose converter
// sees it otherwise must not build.
constexpr bool fitsTheReader()
{
    for (int byte = 0x80; byte < 0x100; ++byte) {
        const char32_t c = kWindows1250Upper[static_cast<std::size_t>(byte - 0x80)];
        if ((c == kNoCharacter) != isUndefinedInWindows1250(static_cast<unsigned char>(byte)))
            return false;
        if (c != kNoCharacter && c > 0xFFFF)
            return false;
    }
    return true;
}
static_assert(fitsTheReader());

}  // namespace

}  // namespace wsadnik
