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

// How a point file is written, as its byte order mark tells.
enum class TextEncoding { Windows1250, Utf8, Utf16LE, Utf16BE };

struct FileText {
    TextEncoding encoding = TextEncoding::Windows1250;
    std::size_t markSize = 0;  // bytes of the mark, before the text
};

// The longest byte order mark, UTF-8's.
inline constexpr std::size_t kLongestMark = 3;

// head: the file's first kLongestMark bytes, or the whole of a shorter file.
FileText textOf(std::string_view head);

// Bytes of a file's text after its mark, read from raw, as Windows-1250.
// Decoding keeps no state from one line to the next, so a part of the text
// that starts and ends at line feeds decodes as it does within the whole.
// Null for Windows1250: raw is read as it is.
std::unique_ptr<ByteSource> decodingSource(ByteSource& raw, TextEncoding encoding);

}  // namespace wsadnik
