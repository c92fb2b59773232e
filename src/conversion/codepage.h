#pragma once

#include "bytesource.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace wsadnik {

// Windows-1250 has no characters at these bytes; a point file holding one is
// not Windows-1250 text. They also stand for any character of a Unicode point
// file that Windows-1250 cannot hold.
constexpr bool isUndefinedInWindows1250(unsigned char byte)
{
    return byte == 0x81 || byte == 0x83 || byte == 0x88 || byte == 0x90 || byte == 0x98;
}

// UTF-8 to Windows-1250; nothing when a character has no place there or the
// UTF-8 is broken.
std::optional<std::string> toWindows1250(std::string_view utf8);

// Point file bytes as Windows-1250: an 8-bit file passes unchanged; a file
// opening with a UTF-8 or UTF-16 byte order mark is decoded and re-encoded,
// a character Windows-1250 cannot hold becoming an undefined byte.
std::unique_ptr<ByteSource> windows1250Source(ByteSource& file);

}  // namespace wsadnik
