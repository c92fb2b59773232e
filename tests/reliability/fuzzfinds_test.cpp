// Inputs the fuzzer found to break the run, kept as plain cases. The sanitizer
// build (asan preset) is where the undefined behaviour they once caused shows.
#include "codepage.h"
#include "run.h"
#include "testfiles.h"

#include <gtest/gtest.h>

namespace wsadnik {
namespace {

using test::AppFolder;
using test::readFile;
using test::RecordingSink;

TEST(FuzzFinds, ConvertAsTheRulesSay)
{
    struct Case {
        const char* name;
        std::string input;
        std::string records;  // record lines of kind W, Windows-1250
    };
    const std::string tail = ";K;Obr\xEA" "b;P;1;2;\r\n";
    const Case cases[] = {
        // An empty item left by a comma at a line end was a null view that
        // reached memcpy.
        {"comma before LF", "1,2,3,\nW\r\n", "GZPWPZ;1;2;3;" + tail},
        {"comma before LF inside a longer file",
         "15, 634, 10, W\r\n16,513,635,111,\nw\r7,514,636,12,K\r\n", "GZPWPZ;513;635;111;" + tail},
        {"comma at the end of the file", "1,2,3,4,W\r\n1,2,3,", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppFolder app;
        RecordingSink sink;
        const ConversionResult result = ConvertPointFile(app.write("p.txt", c.input), *findKind("W"),
                                                         ";K;Obręb;", app.path(), sink);
        if (c.records.empty()) {
            EXPECT_EQ(result.outcome, ConversionOutcome::FormatError);
            continue;
        }
        EXPECT_EQ(result.outcome, ConversionOutcome::Saved);
        EXPECT_EQ(readFile(app.batch("woda.wsd")),
                  *toWindows1250(findKind("W")->header) + "\r\n" + c.records + "#_KONIEC\r\n");
    }
}

}  // namespace
}  // namespace wsadnik
