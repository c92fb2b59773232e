#include "codepage.h"
#include "systemcodepage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>

namespace wsadnik {
namespace {

// The core trusts the system for every character but takes the five holes of
// the code page from its own list: both must agree, on every system.
TEST(SystemCodePage, KnowsWindows1250)
{
    const std::array<char32_t, 256> table = systemWindows1250();
    for (int byte = 0; byte < 256; ++byte) {
        SCOPED_TRACE(byte);
        const char32_t c = table[static_cast<std::size_t>(byte)];
        const bool hole = c == kNoCharacter || (c >= 0x80 && c <= 0x9F);
        EXPECT_EQ(hole, byte == 0x81 || byte == 0x83 || byte == 0x88 || byte == 0x90 || byte == 0x98);
        if (byte < 0x80) {
            EXPECT_EQ(c, static_cast<char32_t>(byte));
        }
    }
    struct Row {
        unsigned char byte;
        char32_t character;
    };
    const Row rows[] = {
        {0x80, U'€'}, {0x8A, U'Š'}, {0x8C, U'Ś'}, {0x99, U'™'}, {0xA0, 0xA0}, {0xA1, U'ˇ'},
        {0xA5, U'Ą'}, {0xAD, 0xAD /* soft hyphen: invisible, yet in the code page */},
        {0xB9, U'ą'}, {0xCA, U'Ę'}, {0xEA, U'ę'}, {0xFF, U'˙'},
    };
    for (const Row& row : rows)
        EXPECT_EQ(table[row.byte], row.character) << int(row.byte);
}

TEST(Windows1250, RefusesEveryCharacterItCannotHold)
{
    struct Case {
        const char* name;
        std::string utf8;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"Polish letters", "Łódź Obręb", "\xA3\xF3" "d\x9F Obr\xEA" "b"},
        {"soft hyphen stays", "a\u00ADb", "a\xAD" "b"},
        {"control characters pass to the field check", "a\tb\x01", "a\tb\x01"},
        {"zero width space", "K\u200B" "1", std::nullopt},
        {"right-to-left override", "2\u202E" "34", std::nullopt},
        {"byte order mark inside", "a\uFEFF", std::nullopt},
        {"word joiner", "a\u2060", std::nullopt},
        {"variation selector", "a\uFE0F", std::nullopt},
        {"C1 control", "\xC2\x85", std::nullopt},
        {"outside the first plane", "\xF0\x9F\x98\x80", std::nullopt},
        {"overlong slash", "\xC0\xAF", std::nullopt},
        {"surrogate in UTF-8", "\xED\xA0\x80", std::nullopt},
        {"past U+10FFFF", "\xF4\x90\x80\x80", std::nullopt},
        {"cut sequence", "a\xE2\x82", std::nullopt},
        {"lone continuation byte", "a\x80", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(toWindows1250(c.utf8), c.expected);
    }
}

}  // namespace
}  // namespace wsadnik
