// The one table of what each byte is, held to the rules written out here.
#include "byteclass.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>

namespace wsadnik {
namespace {

TEST(ByteClass, EveryByteIsWhatTheRulesSay)
{
    for (unsigned b = 0; b < 256; ++b) {
        SCOPED_TRACE(b);
        ByteClass expected = ByteClass::Text;
        if (b == ',')
            expected = ByteClass::Comma;
        else if (b == '"')
            expected = ByteClass::Quote;
        else if (b == ' ')
            expected = ByteClass::Space;
        else if (b == 0x09)
            expected = ByteClass::Tab;
        else if (b == 0x0A)
            expected = ByteClass::LineFeed;
        else if (b == 0x0D)
            expected = ByteClass::CarriageReturn;
        else if (b == ';')
            expected = ByteClass::Semicolon;
        else if (b < 0x20 || b == 0x7F)
            expected = ByteClass::Control;  // Ctrl-Z among them
        else if (b == 0x81 || b == 0x83 || b == 0x88 || b == 0x90 || b == 0x98)
            expected = ByteClass::NotWindows1250;
        const auto byte = static_cast<unsigned char>(b);
        EXPECT_EQ(classOf(byte), expected);
        // A batch field takes text, blanks, commas and quotes, never a tab.
        const bool fits = expected == ByteClass::Text || expected == ByteClass::Space
            || expected == ByteClass::Comma || expected == ByteClass::Quote;
        EXPECT_EQ(fitsBatchField(byte), fits);
        // Ă, Ä and Ĺ too: they open the UTF-8 of Polish letters.
        const bool look = expected == ByteClass::Space || expected == ByteClass::Tab || expected == ByteClass::Quote
            || expected == ByteClass::Semicolon || expected == ByteClass::Control
            || expected == ByteClass::NotWindows1250 || b == 0xC3 || b == 0xC4 || b == 0xC5;
        EXPECT_EQ(needsALook(byte), look);
        // What a byte shuffle tells is the same set.
        EXPECT_EQ((kNeedsALook.low[b & 15] & kNeedsALook.high[b >> 4]) != 0, look);
    }
}

// The pairs that are Polish letters in UTF-8, written out from the letters.
TEST(ByteClass, PolishLettersInUtf8AreTheirPairs)
{
    const std::string letters[] = {"ą", "ć", "ę", "ł", "ń", "ó", "ś", "ź", "ż",
                                   "Ą", "Ć", "Ę", "Ł", "Ń", "Ó", "Ś", "Ź", "Ż"};
    int pairs = 0;
    for (unsigned lead = 0; lead < 256; ++lead) {
        for (unsigned next = 0; next < 256; ++next) {
            const std::string pair{static_cast<char>(lead), static_cast<char>(next)};
            const bool letter = std::ranges::find(letters, pair) != std::end(letters);
            EXPECT_EQ(isPolishUtf8(static_cast<unsigned char>(lead), static_cast<unsigned char>(next)), letter)
                << lead << " " << next;
            if (letter) {
                EXPECT_TRUE(opensPolishUtf8(static_cast<unsigned char>(lead)));
                ++pairs;
            }
        }
    }
    EXPECT_EQ(pairs, 18);
}

}  // namespace
}  // namespace wsadnik
