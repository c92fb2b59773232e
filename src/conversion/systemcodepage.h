#pragma once
#include <array>
namespace wsadnik {
// No character stands at this byte.
inline constexpr char32_t kNoCharacter = 0xFFFFFFFF;
// The character each Windows-1250 byte stands for, as the system's own converter reads it and converts it back strictly.
std::array<char32_t, 256> systemWindows1250();
}
