/*
 * Holds the program's table of point kinds to a second table written out for the tests, then
 * checks the lookup by caption, the matching of codes and the conversion from UTF-8 to
 * Windows-1250 that the headers depend on. The tests change nothing, so they can run in any order.
 * They get their rows through pointKinds() and findKind(), which hand out the same objects.
 */
#include "decoding.h"
#include "expected.h"
#include "kinds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace wsadnik {
namespace {

// The program's table row by row against the table written out.
TEST(PointKinds, TableInMenuOrder)
{
    // An assertion and not an expectation, because the loop below uses one index for both tables
    // and would read past the end of a shorter one.
    ASSERT_EQ(pointKinds().size(), std::size(expected::kKinds));
    for (std::size_t i = 0; i < std::size(expected::kKinds); ++i) {
        const PointKind& kind = pointKinds()[i];
        const expected::Kind& row = expected::kKinds[i];
        SCOPED_TRACE(row.caption);
        EXPECT_EQ(kind.caption, row.caption);
        EXPECT_EQ(kind.picker, row.picker);
        EXPECT_EQ(kind.outputFile, row.file);
        EXPECT_EQ(kind.objectCode, row.objectCode);
        // The program keeps the header in UTF-8, while the expected one is in Windows-1250 bytes.
        // Comparing optionals makes a failed conversion an ordinary mismatch instead of an
        // exception.
        EXPECT_EQ(toWindows1250(kind.header), std::optional<std::string>(row.header));
        // The same spellings, in whatever order the program keeps them.
        std::vector<std::string_view> codes(kind.codes.begin(), kind.codes.begin() + kind.codeCount);
        std::vector<std::string_view> accepted(row.accepted().begin(), row.accepted().end());
        // Sorting removes the order but keeps the count, so a missing, extra or repeated spelling
        // still fails.
        std::ranges::sort(codes);
        std::ranges::sort(accepted);
        EXPECT_EQ(codes, accepted);
        for (std::string_view code : row.accepted())
            EXPECT_TRUE(kind.accepts(code)) << code;
        // Compares addresses: the lookup has to return the table's own row, not an equal copy.
        EXPECT_EQ(findKind(row.caption), &kind);
    }
}

TEST(PointKinds, AcceptsExactlyEverySpellingOfItsCaption)
{
    struct Case {
        std::string_view caption;
        std::string_view code;
        bool accepted;
    };
    const Case cases[] = {
        {"W", "W", true},   {"W", "w", true},    {"W", "W ", false}, {"W", " W", false},
        {"W", "WW", false}, {"W", "woda", false}, {"W", "", false},  {"TV", "tV", true},
        {"TV", "Tv", true}, {"TV", "tv", true},  {"TV", "T", false}, {"T", "T", true},
        {"T", "TV", false}, {"CO", "cO", true},  {"CO", "Co", true}, {"CO", "C", false},
        {"I", "i", true},   {"I", "l", false},   {"E", "e", true},   {"G", "g", true},
        {"K", "k", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.caption) + " / '" + std::string(c.code) + "'");
        // The lookup's result is used without a null check, so a caption added to the cases has to
        // be one the table holds.
        EXPECT_EQ(findKind(c.caption)->accepts(c.code), c.accepted);
    }
    // No code is claimed by two kinds.
    for (const PointKind& a : pointKinds())
        for (const PointKind& b : pointKinds())
            for (std::size_t i = 0; i < a.codeCount; ++i)
                EXPECT_TRUE(&a == &b || !b.accepts(a.codes[i])) << a.codes[i];
}

TEST(PointKinds, LookupIgnoresCaseOnly)
{
    EXPECT_EQ(findKind("tv"), findKind("TV"));
    EXPECT_EQ(findKind("Co"), findKind("CO"));
    EXPECT_EQ(findKind("X"), nullptr);
    EXPECT_EQ(findKind("TVV"), nullptr);
    EXPECT_EQ(findKind(""), nullptr);
}

TEST(PointKinds, TvAndOtherShareHeaderButNotFile)
{
    const PointKind& tv = *findKind("TV");
    const PointKind& other = *findKind("I");
    // A shared header and object code cannot tell these two kinds apart; the file name can.
    EXPECT_EQ(tv.header, other.header);
    EXPECT_EQ(tv.objectCode, other.objectCode);
    EXPECT_NE(tv.outputFile, other.outputFile);
}

TEST(PointKinds, WaterHeaderIsWindows1250)
{
    const std::string bytes = toWindows1250(findKind("W")->header).value();
    EXPECT_EQ(bytes, expected::kind("W").header);
    EXPECT_EQ(bytes.size(), findKind("W")->header.size() - 1);  // "ą" is two bytes in UTF-8
}

TEST(Windows1250, ConvertsPolishAndRefusesTheRest)
{
    EXPECT_EQ(toWindows1250("Obręb 3"), std::optional<std::string>("Obr\xEA" "b 3"));
    EXPECT_EQ(toWindows1250("ĄĆĘŁŃÓŚŹŻąćęłńóśźż"),
              std::optional<std::string>("\xA5\xC6\xCA\xA3\xD1\xD3\x8C\x8F\xAF\xB9\xE6\xEA\xB3\xF1\xF3\x9C\x9F\xBF"));
    EXPECT_EQ(toWindows1250("€"), std::optional<std::string>("\x80"));
    EXPECT_EQ(toWindows1250("日本"), std::nullopt);
    EXPECT_EQ(toWindows1250("\xC3"), std::nullopt);  // broken UTF-8
    EXPECT_EQ(toWindows1250("\xC2\x81"), std::nullopt);  // U+0081 has no place in Windows-1250
}

}  // namespace
}  // namespace wsadnik
