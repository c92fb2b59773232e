#pragma once

#include <array>

namespace wsadnik {

// No character stands at this byte.
inline constexpr char32_t kNoCharacter = 0xFFFFFFFF;

// Windows-1250 has no characters at these bytes; a point file holding one is
// not Windows-1250 text.
constexpr bool isUndefinedInWindows1250(unsigned char byte)
{
    return byte == 0x81 || byte == 0x83 || byte == 0x88 || byte == 0x90 || byte == 0x98;
}

// What a decoded Unicode file holds in place of a character that Windows-1250
// cannot hold or of a broken sequence: an undefined byte, so that the reader
// tells it like one in an 8-bit file and nothing is ever dropped.
inline constexpr char kNotWindows1250 = '\x81';
static_assert(isUndefinedInWindows1250(static_cast<unsigned char>(kNotWindows1250)));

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
