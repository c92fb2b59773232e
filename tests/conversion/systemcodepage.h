#pragma once

#include "windows1250.h"

#include <array>

namespace wsadnik::test {

// The character each Windows-1250 byte stands for, as this system's own
// converter reads it and converts it back strictly: what the table the build
// made is held against.
std::array<char32_t, 256> systemWindows1250();

}  // namespace wsadnik::test
