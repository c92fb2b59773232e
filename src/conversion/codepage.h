#pragma once

#include "bytesource.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace wsadnik {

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

// UTF-8 to Windows-1250; nothing when a character has no place there (the
// invisible ones and the C1 controls included) or the UTF-8 is broken.
std::optional<std::string> toWindows1250(std::string_view utf8);

// Point file bytes as Windows-1250: an 8-bit file passes unchanged; a file
// opening with a UTF-8 or UTF-16 byte order mark is decoded and re-encoded,
// every character Windows-1250 cannot hold and every broken sequence becoming
// kNotWindows1250.
std::unique_ptr<ByteSource> windows1250Source(ByteSource& file);

}  // namespace wsadnik
