// Text for a Windows file or pipe in the code page its reader decodes with.
#include "consoletext_win32.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The rows cover letters the code page holds, signs replaced by plain look-alikes (a–b—c becomes
// a-b-c) and characters that become one question mark. In 437 the letters ź, Ł and ą turn into
// question marks, not into z, L and a. Each LF comes out as CR LF.
TEST(RedirectedText, IsTheCodePagesBytesWithLookAlikesForWhatItLacks)
{
    // A literal is split where a hex digit follows an escape: "\x9D" "a" in one piece would be
    // read as the single escape \x9Da.
    const struct {
        const char* what;
        std::string text;
        unsigned codePage;
        std::string bytes;
    } rows[] = {
        {"Polish letters in 852", "Rogóźno -1\nŁaźniki\nŻdżary\nChąśno\n", 852,
         "Rog\xA2\xABno -1\r\n\x9D" "a\xABniki\r\n\xBD" "d\xBE" "ary\r\nCh\xA5\x98no\r\n"},
        {"Polish letters in 1250", "Rogóźno -1\nŁaźniki\nŻdżary\nChąśno\n", 1250,
         "Rog\xF3\x9Fno -1\r\n\xA3" "a\x9Fniki\r\n\xAF" "d\xBF" "ary\r\nCh\xB9\x9Cno\r\n"},
        {"UTF-8 unchanged but for line ends", "Rogóźno -1\n\n", 65001, "Rog\xC3\xB3\xC5\xBAno -1\r\n\r\n"},
        {"quotes and ellipsis 1250 holds", "„Dane zapisano w pliku …”\n", 1250,
         "\x84" "Dane zapisano w pliku \x85\x94\r\n"},
        {"quotes and ellipsis 852 lacks", "Obręb „Rogóźno”\n„…”\n", 852,
         "Obr\xA9" "b \"Rog\xA2\xABno\"\r\n\"...\"\r\n"},
        {"dashes and single quotes", "a–b—c ‘d’ ‚e\n", 852, "a-b-c 'd' 'e\r\n"},
        {"letters 437 lacks, never best fit", "Rogóźno Łąka\n", 437, "Rog\xA2?no ??ka\r\n"},
        {"a letter no code page here holds", "Łódź ф\n", 1250, "\xA3\xF3" "d\x9F ?\r\n"},
        {"a character outside the BMP is one question mark", "x\xF0\x9F\x98\x80y\n", 852, "x?y\r\n"},
        {"a broken UTF-8 byte", "x\xC5y\n", 1250, "x?y\r\n"},
        {"no text", "", 852, ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // Both sides are strings, so a difference in length fails as well as one in a byte.
        EXPECT_EQ(wsadnik::platform::redirectedText(row.text, row.codePage), row.bytes);
    }
}

}  // namespace
