// The system's own Windows-1250, as the Windows build reads and writes it.
#include "systemcodepage.h"

#include <gtest/gtest.h>

#include <set>

namespace wsadnik {
namespace {

TEST(SystemWindows1250, HoldsThePolishLettersAndTheEuro)
{
    struct Case {
        unsigned char byte;
        char32_t character;
    };
    const Case cases[] = {
        {0xA5, U'Ą'}, {0xC6, U'Ć'}, {0xCA, U'Ę'}, {0xA3, U'Ł'}, {0xD1, U'Ń'},
        {0xD3, U'Ó'}, {0x8C, U'Ś'}, {0x8F, U'Ź'}, {0xAF, U'Ż'},
        {0xB9, U'ą'}, {0xE6, U'ć'}, {0xEA, U'ę'}, {0xB3, U'ł'}, {0xF1, U'ń'},
        {0xF3, U'ó'}, {0x9C, U'ś'}, {0x9F, U'ź'}, {0xBF, U'ż'},
        {0x80, U'€'}, {0x84, U'„'}, {0x94, U'”'}, {0xA0, U'\u00A0'}, {0xFF, U'˙'},
    };
    // One table, indexed by the byte, serves both the listed characters and the ASCII range.
    const std::array<char32_t, 256> table = systemWindows1250();
    for (const Case& c : cases) {
        // As an unsigned char the byte would be printed as a character; the cast shows its number.
        SCOPED_TRACE(static_cast<int>(c.byte));
        EXPECT_EQ(table[c.byte], c.character);
    }
    // Bytes 0 to 7F must map to themselves, control characters included.
    for (int byte = 0; byte < 0x80; ++byte)
        EXPECT_EQ(table[byte], static_cast<char32_t>(byte)) << byte;
}

TEST(SystemWindows1250, NoTwoBytesStandForOneCharacter)
{
    const std::array<char32_t, 256> table = systemWindows1250();
    std::set<char32_t> seen;
    for (int byte = 0; byte < 256; ++byte) {
        // Bytes without a character share one marker value, so they are left out. For the rest,
        // insert reports false in second when an earlier byte already gave that character.
        if (table[byte] != kNoCharacter)
            EXPECT_TRUE(seen.insert(table[byte]).second) << byte;
    }
}

}  // namespace
}  // namespace wsadnik
