#include "decoding.h"
#include "reference.h"
#include "systemcodepage.h"
#include "windows1250.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <optional>
#include <set>
#include <string>

namespace wsadnik {
namespace {

TEST(Windows1250Table, HoldsThePolishLettersAndTheFiveHoles)
{
    struct Row {
        unsigned char byte;
        char32_t character;
    };
    const Row rows[] = {
        {0xA5, U'Ą'}, {0xC6, U'Ć'}, {0xCA, U'Ę'}, {0xA3, U'Ł'}, {0xD1, U'Ń'},
        {0xD3, U'Ó'}, {0x8C, U'Ś'}, {0x8F, U'Ź'}, {0xAF, U'Ż'},
        {0xB9, U'ą'}, {0xE6, U'ć'}, {0xEA, U'ę'}, {0xB3, U'ł'}, {0xF1, U'ń'},
        {0xF3, U'ó'}, {0x9C, U'ś'}, {0x9F, U'ź'}, {0xBF, U'ż'},
        {0x80, U'€'}, {0x84, U'„'}, {0x8A, U'Š'}, {0x94, U'”'}, {0x99, U'™'},
        {0xA0, U'\u00A0'}, {0xA1, U'ˇ'}, {0xAD, 0xAD /* soft hyphen: invisible, yet in the code page */},
        {0xFF, U'˙'},
        {0x81, kNoCharacter}, {0x83, kNoCharacter}, {0x88, kNoCharacter}, {0x90, kNoCharacter},
        {0x98, kNoCharacter},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(static_cast<int>(row.byte));
        EXPECT_EQ(windows1250Character(row.byte), row.character);
    }
    for (int byte = 0; byte < 0x80; ++byte)
        EXPECT_EQ(windows1250Character(static_cast<unsigned char>(byte)), static_cast<char32_t>(byte)) << byte;
}

TEST(Windows1250Table, NoTwoBytesStandForOneCharacter)
{
    std::set<char32_t> seen;
    int holes = 0;
    for (int byte = 0; byte < 256; ++byte) {
        const char32_t c = windows1250Character(static_cast<unsigned char>(byte));
        if (c == kNoCharacter)
            ++holes;
        else
            EXPECT_TRUE(seen.insert(c).second) << byte;
    }
    EXPECT_EQ(holes, 5);
}

// The table is made on the build machine; the system the program runs on
// must read every byte the same way, strictly, in both directions.
TEST(Windows1250Table, AgreesWithTheSystemsOwnConverter)
{
    const std::array<char32_t, 256> system = test::systemWindows1250();
    for (int byte = 0; byte < 256; ++byte) {
        SCOPED_TRACE(byte);
        char32_t expected = system[static_cast<std::size_t>(byte)];
        // One system maps the undefined bytes to C1 controls, another to
        // nothing: as text, both are no character.
        if (expected >= 0x80 && expected <= 0x9F)
            expected = kNoCharacter;
        EXPECT_EQ(windows1250Character(static_cast<unsigned char>(byte)), expected);
    }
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

// Every character of the first plane, as UTF-8, becomes the chart's byte, or
// the mark of a character it lacks; with a mark or without, the text is
// UTF-8.
TEST(Windows1250, EveryCharacterOfTheFirstPlaneDecodesAsTheChartSays)
{
    std::string text;
    std::string expected;
    for (char32_t c = 0x80; c <= 0xFFFF; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF)
            continue;
        text += reference::utf8Of(c);
        const std::optional<unsigned char> byte = reference::windows1250Byte(c);
        expected += byte ? static_cast<char>(*byte) : '\x81';
    }
    EXPECT_EQ(textOf("\xEF\xBB\xBF" + text, true), (FileText{TextEncoding::Utf8, 3, false}));
    EXPECT_EQ(textOf(text, true), (FileText{TextEncoding::Utf8, 0, false}));
    EXPECT_TRUE(windows1250Text(text, {TextEncoding::Utf8, 0, false}) == expected);
}

// A sequence that a read cuts after its first byte waits for the next
// read: whatever the buffer held past the bytes read is never taken for its
// second byte.
TEST(Windows1250, ASequenceCutByAReadWaitsForTheNext)
{
    // The first read fills the buffer with second bytes of sequences; the
    // later ones end on a first byte.
    class Reads final : public ByteSource {
    public:
        std::ptrdiff_t read(char* buf, std::size_t size) override
        {
            static const std::string kPieces[] = {std::string(30, '\x82').insert(0, "\xC5"),
                                                  "abcdefghijklmno\xC5", "\x82" "cd\xC3", "\xB3" "e"};
            if (m_next == std::size(kPieces))
                return 0;
            const std::string& piece = kPieces[m_next++];
            const std::size_t n = std::min(size, piece.size());
            std::memcpy(buf, piece.data(), n);
            return static_cast<std::ptrdiff_t>(n);
        }

    private:
        std::size_t m_next = 0;
    };
    Reads raw;
    GuessCheck check;
    const std::unique_ptr<ByteSource> source = textSource(raw, {TextEncoding::Utf8, 3, false}, check);
    std::string text;
    char buffer[64];
    for (std::ptrdiff_t n; (n = source->read(buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(n));
    // ł, then 29 lone second bytes, each a broken sequence; a-o ł cd ó e.
    EXPECT_EQ(text, "\xB3" + std::string(29, '\x81') + "abcdefghijklmno\xB3" "cd\xF3" "e");
}

}  // namespace
}  // namespace wsadnik
