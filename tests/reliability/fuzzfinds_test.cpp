// Inputs the fuzzer found to break the run, kept as plain cases. The sanitizer
// build (asan preset) is where the undefined behaviour they once caused shows.
#include "conversionrun.h"
#include "expected.h"

#include <gtest/gtest.h>

namespace wsadnik {
namespace {

using expected::recordLine;

TEST(FuzzFinds, ConvertAsTheRulesSay)
{
    struct Case {
        const char* name;
        std::string input;
        std::string records;  // record lines of kind W, Windows-1250
    };
    const expected::Kind& water = expected::kind("W");
    const Case cases[] = {
        // An empty item left by a comma at a line end was a null view that
        // reached memcpy.
        {"comma before LF", "1,2,3,\nW\r\n", recordLine(water, "1;2;3;")},
        {"comma before LF inside a longer file",
         "15, 634, 10, W\r\n16,513,635,111,\nw\r7,514,636,12,K\r\n", recordLine(water, "513;635;111;")},
        {"comma at the end of the file", "1,2,3,4,W\r\n1,2,3,", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const test::Converted run = test::convertBytes(c.input, "W");
        if (c.records.empty()) {
            EXPECT_EQ(run.result.outcome, ConversionOutcome::FormatError);
            continue;
        }
        EXPECT_EQ(run.result.outcome, ConversionOutcome::Saved);
        EXPECT_EQ(run.batch("woda.wsd"), expected::batchFile(water, c.records));
    }
}

}  // namespace
}  // namespace wsadnik
