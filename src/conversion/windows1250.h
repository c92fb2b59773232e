#pragma once

#include <array>

namespace wsadnik {

// No character stands at this byte.
inline constexpr char32_t kNoCharacter = 0xFFFFFFFF;

// The characters of Windows-1250's upper half, byte 0x80 + index: made at
// build time by the build machine's converter, taken strictly (the byte reads
// as one character that converts back to exactly this byte), so that every
// target reads the code page alike. The lower half is ASCII.
extern const std::array<char32_t, 128> kWindows1250Upper;

inline char32_t windows1250Character(unsigned char byte)
{
    return byte < 0x80 ? char32_t{byte} : kWindows1250Upper[byte - 0x80];
}

}  // namespace wsadnik
