// The one table of what each byte is, held to the rules written out here.
#include "byteclass.h"

#include <gtest/gtest.h>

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
        const bool look = expected == ByteClass::Space || expected == ByteClass::Tab || expected == ByteClass::Quote
            || expected == ByteClass::Semicolon || expected == ByteClass::Control
            || expected == ByteClass::NotWindows1250;
        EXPECT_EQ(needsALook(byte), look);
        // What a byte shuffle tells is the same set.
        EXPECT_EQ((kNeedsALook.low[b & 15] & kNeedsALook.high[b >> 4]) != 0, look);
    }
}

}  // namespace
}  // namespace wsadnik
