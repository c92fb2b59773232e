#pragma once

#include <cstdint>

namespace wsadnik::platform {

// An open file as the system knows it: a descriptor on POSIX, a HANDLE on
// Windows. -1 is no file on both (INVALID_HANDLE_VALUE is -1).
using NativeHandle = std::intptr_t;
inline constexpr NativeHandle kNoHandle = -1;

}  // namespace wsadnik::platform
