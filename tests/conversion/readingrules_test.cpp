// Which faults refuse a point file: those of its structure always, those of
// an item's content only in a record that the run writes.
#include "batchfield.h"
#include "conversionrun.h"
#include "expected.h"
#include "testfiles.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace wsadnik {
namespace {

using expected::recordLine;
using test::AppFolder;
using test::Converted;

const expected::Kind& kWater = expected::kind("W");

// Writes the byte order mark and then each unit, low byte first. Units are not checked for pairs,
// so the lone surrogate D800 goes into the file as 00 D8.
std::string utf16le(std::u16string_view text)
{
    std::string bytes = "\xFF\xFE";
    for (char16_t unit : text) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}

// Both numbers start at 1, and the item number runs on across records: the fourth item of the
// second record is 5 + 4 = 9. When the file ends inside a record, the item is the first missing
// one, so "5,6" after one whole record gives 5 + 2 + 1 = 8.
struct Refused {
    FormatProblem problem;
    std::uint64_t line;
    std::uint64_t item;
};

// Exactly one of water and refused is set, which saved() and refused() below see to. The test loop
// picks its branch by water and then reads refused without a check, so a case with neither would
// be undefined behaviour.
struct Case {
    const char* name;
    std::string input;
    // Chooses between a run for W alone and a run for each kind in expected::kKinds. The same
    // input can be saved by the first and refused by the second.
    bool allKinds;
    // Saved: the record lines of woda.wsd. Refused: where.
    std::optional<std::string> water;
    std::optional<Refused> refused;
};

// Takes the record lines alone; the test loop passes them through expected::batchFile to get the
// bytes of the whole file.
Case saved(const char* name, std::string input, bool allKinds, std::string water)
{
    return {name, std::move(input), allKinds, std::move(water), std::nullopt};
}

Case refused(const char* name, std::string input, bool allKinds, FormatProblem problem,
             std::uint64_t line, std::uint64_t item)
{
    return {name, std::move(input), allKinds, std::nullopt, Refused{problem, line, item}};
}

TEST(ReadingRules, OnlyWhatWouldBeWrittenIsRefused)
{
    using P = FormatProblem;
    const std::string w1 = recordLine(kWater, "1;2;3;4");
    // An item of just this length is accepted and one byte more is refused. In the accepted case
    // three blanks follow the item, so trailing blanks must not count towards its length.
    const std::string longest(kMaxItemBytes, '7');
    const Case cases[] = {
        refused("semicolon in a written record", "1,2;5,3,4,W\r\n", false, P::Semicolon, 1, 2),
        saved("semicolon in another kind's record", "1,2,3,4,W\r\n1,2,3,4;,K\r\n", false, w1),
        refused("semicolon in another kind's record, all kinds", "1,2,3,4,W\r\n1,2,3,4;,K\r\n", true,
                P::Semicolon, 2, 9),
        saved("semicolon in the kind code", "1,2,3,4,W\r\n5,6,7,8,W;\r\n", false, w1),
        saved("semicolon in the kind code, all kinds: no kind writes it", "1,2,3,4,W\r\n5,6,7,8,W;\r\n",
              true, w1),
        refused("control character in a written record", "1,2,3,4\x0B" "5,W\r\n", false,
                P::ControlCharacter, 1, 4),
        saved("control character in another kind's record", "1,2,3,4\x0B,K\r\n1,2,3,4,w\r\n", false,
              w1),
        refused("undefined byte in a written record", "1,\x98,3,4,W\r\n", false, P::NotWindows1250, 1, 2),
        saved("undefined byte in another kind's record", "\x98,2,3,4,G\r\n1,2,3,4,W\r\n", false, w1),
        refused("the first fault that decides is told", "1;,2,3,4,K\r\n1,2,3,\x01,W\r\n", false,
                P::ControlCharacter, 2, 9),
        refused("the first fault that decides is told, all kinds", "1;,2,3,4,K\r\n1,2,3,\x01,W\r\n",
                true, P::Semicolon, 1, 1),
        refused("an earlier written fault before a later structural one",
                "1,2,\x01,4,W\r\n\"5,6,7,8,K\r\n", false, P::ControlCharacter, 1, 3),
        refused("structure refuses whatever the kind", "1,2,3,4,W\r\n\"5,6,7,8,K\r\n", false,
                P::UnclosedQuote, 2, 6),
        refused("text after a quote in another kind's record", "\"5\"x,6,7,8,K\r\n", false,
                P::TextAfterQuote, 1, 1),
        refused("end inside a record", "1,2,3,4,W\r\n5,6\r\n", false, P::EndInsideRecord, 2, 8),
        saved("64 KiB item and blanks in a written record", "1," + longest + "   ,3,4,W\r\n", false,
              recordLine(kWater, "1;" + longest + ";3;4")),
        refused("item longer than 64 KiB in another kind's record", "1," + longest + "7,3,4,K\r\n",
                false, P::ItemTooLong, 1, 2),
        // Unicode files: an invisible character is a character Windows-1250 lacks.
        refused("UTF-8 zero width space in a written record", "\xEF\xBB\xBF" "1\u200B" "2,3,4,5,W\r\n",
                false, P::NotWindows1250, 1, 1),
        refused("UTF-8 right-to-left override", "\xEF\xBB\xBF" "1,2\u202E" "34,3,4,W\r\n", false,
                P::NotWindows1250, 1, 2),
        refused("UTF-8 second byte order mark", "\xEF\xBB\xBF" "1,2,3,4,W\r\n\xEF\xBB\xBF" "5,6,7,8,W\r\n",
                false, P::NotWindows1250, 2, 6),
        saved("UTF-8 invisible kind code takes no kind", "\xEF\xBB\xBF" "1,2,3,4,W\r\n5,6,7,8,W\u200B\r\n",
              false, w1),
        saved("UTF-8 invisible character in another kind's record",
              "\xEF\xBB\xBF" "1\u200B,2,3,4,K\r\n1,2,3,4,W\r\n", false, w1),
        refused("UTF-8 broken sequence in a written record", "\xEF\xBB\xBF" "1,2,\xE2\x82,4,W\r\n", false,
                P::NotWindows1250, 1, 3),
        saved("UTF-8 Polish letters", "\xEF\xBB\xBF" "ł,2,3,4,W\r\n",
              false, recordLine(kWater, "\xB3;2;3;4")),
        refused("UTF-16 right-to-left override", utf16le(u"1,2,3,4\u202E,W\r\n"), false,
                P::NotWindows1250, 1, 4),
        refused("UTF-16 lone surrogate", utf16le(u"1,2,3,4,W\r\n\xD800,6,7,8,w\r\n"), false,
                P::NotWindows1250, 2, 6),
        saved("UTF-16 zero width space in another kind's record",
              utf16le(u"1,2,3,4,W\r\n5\u200B,6,7,8,T\r\n"), false, w1),
        refused("UTF-16 zero width space in another kind's record, all kinds",
                utf16le(u"1,2,3,4,W\r\n5\u200B,6,7,8,T\r\n"), true, P::NotWindows1250, 2, 6),
        refused("UTF-16 cut-off last byte", utf16le(u"1,2,3,4,W\r\n") + "5", false,
                P::EndInsideRecord, 2, 7),
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case, so files left by one cannot enter the comparison of the
        // next.
        AppFolder app;
        const std::string earlier = "earlier\r\n";
        std::vector<const PointKind*> kinds;
        // What the folder must still hold after a refusal. An earlier file is laid down for each
        // kind in the run, since each of them could be replaced.
        std::map<std::string, std::string> earlierFiles;
        for (const expected::Kind& kind : expected::kKinds) {
            if (c.allKinds || kind.caption == "W") {
                // The expected table belongs to the tests; findKind gives the program's own kind
                // for the same caption.
                kinds.push_back(findKind(kind.caption));
                earlierFiles[std::string(kind.file)] = earlier;
                app.write("wsad/" + std::string(kind.file), earlier);
            }
        }
        const Converted run = test::convert(app.path(), app.write("p.txt", c.input), kinds);
        // A saved run gives one message for each kind that takes part, but only the water file is
        // compared byte for byte, also when all kinds run.
        if (c.water) {
            EXPECT_EQ(run.result.outcome, ConversionOutcome::Saved);
            EXPECT_EQ(run.batch("woda.wsd"), expected::batchFile(kWater, *c.water));
            EXPECT_EQ(run.messages.size(), kinds.size());
            // The rest of the body reads c.refused, which is empty in a saved case.
            continue;
        }
        EXPECT_EQ(run.result.outcome, ConversionOutcome::FormatError);
        // Asserted, because the next check reads messages[0]. With another count the whole test
        // ends here and later cases do not run.
        ASSERT_EQ(run.messages.size(), 1u);
        // Checks the place and leaves out the words after the colon; which fault it was is
        // compared as a value through result.problem.
        EXPECT_TRUE(run.messages[0].starts_with("Niepoprawny format pliku!\nWiersz "
                                                + std::to_string(c.refused->line) + ", element "
                                                + std::to_string(c.refused->item) + ": "))
            << run.messages[0];
        EXPECT_EQ(run.result.problem, c.refused->problem);
        EXPECT_EQ(run.result.line, c.refused->line);
        EXPECT_EQ(run.result.item, c.refused->item);
        // Every earlier file as it was, and nothing beside them.
        EXPECT_EQ(run.batches, earlierFiles);
    }
}

TEST(ReadingRules, CaseNumberWithAnInvisibleCharacterIsRefused)
{
    // The invisible character stands inside the number, before it and after it, so a check of the
    // ends alone would not be enough.
    const std::string_view numbers[] = {"K\u200B" "1", "K\u202E" "1", "\uFEFF" "K1", "K1\u2060"};
    for (std::string_view number : numbers) {
        SCOPED_TRACE(number);
        // The rule is tried twice: on the field check by itself, and on a whole run that gets its
        // suffix ready-made and has to judge it.
        EXPECT_FALSE(fitsBatchField(number));
        AppFolder app;
        std::string suffix(";");
        suffix.append(number).append(";").append(expected::kCase.precinct).append(";");
        // The input is a valid file of one record, so the case data is the one thing left to
        // refuse.
        const Converted run = test::convert(app.path(), app.write("p.txt", "1,2,3,4,W\r\n"), "W", suffix);
        EXPECT_EQ(run.result.cause, FailureCause::BadCaseData);
        EXPECT_TRUE(run.batches.empty());
    }
}

}  // namespace
}  // namespace wsadnik
