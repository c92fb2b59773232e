#pragma once

// Windows-1250 as its code chart gives it, and UTF-8 as its standard writes
// it: the reference reading decodes by them, and the tests and the benchmark
// encode their point files by them. Free of the program, which has tables
// of its own that these hold to account.

#include <optional>
#include <string>

namespace wsadnik::reference {

// The byte of a character, if the chart has one.
std::optional<unsigned char> windows1250Byte(char32_t c);

// The chart's upper half; 0 where it has no character.
char16_t upperHalf(unsigned char byte);

// A character of the first plane as UTF-8.
std::string utf8Of(char32_t c);

}  // namespace wsadnik::reference
