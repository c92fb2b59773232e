/*
 * Converts the same bytes once on one thread and again in small parts on two or three threads, and
 * demands equal batch files, messages and result fields. Text builders make the inputs, the
 * fixture sets part size and thread count through setPartTuning, and convertAll runs the
 * conversion. The tuning outlives the call that sets it, so it has to be set before a conversion
 * starts and put back after the test. Further tests compare a run in parts with figures counted by
 * hand, such as line and item numbers, and one lets the write fail under a file size limit.
 */
#include "conversionrun.h"
#include "expected.h"
#include "kinds.h"
#include "parts.h"
#include "testfiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <span>

#ifndef _WIN32
#include "childprocess.h"
#endif

namespace wsadnik {
namespace {

using test::AppFolder;
using test::Converted;

// A record whose code belongs to a kind is written here, so the content of its items is judged
// too. X stands in the inputs as a code of no kind.
Converted convertAll(const std::string& bytes) { return test::convertBytes(bytes, allPointKinds()); }

struct Shape {
    const char* name;
    std::string bytes;
};

// A large file is read in parts on several threads; tests make parts tiny,
// so that their boundaries fall on every kind of place in a small file.
class PartsTest : public ::testing::Test {
protected:
    // Puts back the tuning the fixture found, also after a failed assertion, since GoogleTest
    // calls TearDown either way. Without it the tiny parts would carry over into tests that run
    // later in the same process.
    void TearDown() override { setPartTuning(m_usual); }

    static void inParts(std::size_t partBytes, unsigned threads)
    {
        setPartTuning({partBytes, threads, 0});
    }
    // The inputs compared here stay under 200 KB, far below 1 MiB, so the reference run has a
    // single part as well as a single thread.
    static void onOneThread() { setPartTuning({1024 * 1024, 1, 0}); }

    // The parts and one thread must never differ: the same batch files byte
    // for byte, the same messages, the same result, wherever the parts fall.
    static void readAsOnOneThread(std::span<const Shape> shapes, std::initializer_list<std::size_t> partSizes)
    {
        for (const Shape& shape : shapes) {
            // Has to be set again for each shape, since the loops below leave the tuning at the
            // last part size with 3 threads.
            onOneThread();
            const Converted one = convertAll(shape.bytes);
            for (const std::size_t partBytes : partSizes) {
                // With four part sizes a shape is converted nine times: one reference run and 4 x
                // 2 runs in parts.
                for (const unsigned threads : {2u, 3u}) {
                    SCOPED_TRACE(std::string(shape.name) + ", parts of " + std::to_string(partBytes)
                                 + " bytes, " + std::to_string(threads) + " threads");
                    inParts(partBytes, threads);
                    const Converted parts = convertAll(shape.bytes);
                    // These are expectations and not assertions, so one difference does not stop
                    // the rest; the trace above names the shape, the part size and the threads.
                    EXPECT_EQ(parts.batches, one.batches);
                    EXPECT_EQ(parts.messages, one.messages);
                    EXPECT_EQ(parts.result.outcome, one.result.outcome);
                    EXPECT_EQ(parts.result.cause, one.result.cause);
                    EXPECT_EQ(parts.result.problem, one.result.problem);
                    EXPECT_EQ(parts.result.line, one.result.line);
                    EXPECT_EQ(parts.result.item, one.result.item);
                    EXPECT_EQ(parts.result.points, one.result.points);
                    EXPECT_EQ(parts.result.skipped, one.result.skipped);
                    EXPECT_EQ(parts.result.oddLine, one.result.oddLine);
                    EXPECT_EQ(parts.result.utf8Line, one.result.utf8Line);
                    EXPECT_EQ(parts.result.notUtf8Line, one.result.notUtf8Line);
                }
            }
        }
    }

private:
    // Read while the fixture object is built, before the test body can change the tuning.
    // GoogleTest builds a new fixture for each test, so this is the value from just before that
    // test.
    PartTuning m_usual = partTuning();
};

std::string repeated(std::string_view line, int times)
{
    std::string text;
    for (int i = 0; i < times; ++i)
        text += line;
    return text;
}

// Numbered lines of several kinds in one shape: {n} stands for the number.
std::string numbered(std::string_view shape, int lines)
{
    static const char* const kCodes[] = {"W", "K", "co", "tV", "e", "X", "g", "I", "t", "w"};
    std::string text;
    for (int i = 1; i <= lines; ++i) {
        std::string line(shape);
        const auto fill = [&line](std::string_view field, std::string_view value) {
            for (std::size_t at; (at = line.find(field)) != std::string::npos;)
                line.replace(at, field.size(), value);
        };
        fill("{n}", std::to_string(i));
        fill("{k}", kCodes[i % std::size(kCodes)]);
        text += line;
    }
    return text;
}

// Widens each ASCII character to two bytes with a zero half: W becomes 57 00 in little-endian
// order and 00 57 in big-endian. The text opens with a two-byte order mark, so a caller that joins
// two results drops the second mark with substr(2), or it would stand in the middle of the text.
std::string utf16(std::string_view ascii, bool bigEndian)
{
    std::string text = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (char c : ascii) {
        text += bigEndian ? '\0' : c;
        text += bigEndian ? c : '\0';
    }
    return text;
}

// Many faults stand behind a copy of the plain text, thousands of bytes in, so that a later part
// meets them. The shape with a NUL gives its length, 12, because a string built from the bare
// literal would end at the NUL.
std::vector<Shape> shapes()
{
    // The 120 lines come to 4248 bytes, so even parts of 1000 bytes cut them several times.
    const std::string plain = numbered("{n},5512345.{n},4567890.12,210.50,{k}\r\n", 120);
    return {
        {"plain CR LF", plain},
        {"LF, blanks and tabs", numbered(" {n} ,\t5.1 , 6.2,7.3 ,  {k}\n", 120)},
        {"quoted, with commas inside", numbered("\"{n}\",\"5,1\",\"6\",\"7\",\"{k}\"\r\n", 120)},
        {"CR alone", numbered("{n},1,2,3,{k}\r", 120)},
        {"CR alone and LF mixed", numbered("{n},1,2,3,{k}\r", 60) + numbered("{n},1,2,3,{k}\n", 60)},
        {"records over lines", numbered("{n},1,2\r\n3,{k}\r\n", 60) + numbered("{n},1,2\r\n", 3)},
        {"three items a line", numbered("{n},{k},2\r\n", 120)},
        {"ten items a line", numbered("{n},1,2,3,{k},{n},4,5,6,W\r\n", 60)},
        {"comma at line end", numbered("{n},1,2,\r\n{k}\r\n", 80)},
        {"empty and blank lines", numbered("\r\n{n},1,2,3,{k}\r\n   \r\n", 80)},
        {"no last line end", plain + "7,1,2,3,W"},
        {"Ctrl-Z midway", numbered("{n},1,2,3,{k}\r\n", 50) + "\x1A" + numbered("{n},9,9,9,{k}\r\n", 50)},
        {"Ctrl-Z before a broken rest", numbered("{n},1,2,3,{k}\r\n", 50) + "\x1A\"open\r\n1,2\r\n"},
        {"quote left open late", plain + "1,\"2,3,4,W\r\n" + plain},
        {"text after a quote late", plain + "1,\"2\"x,3,4,W\r\n"},
        {"semicolon in a written record late", plain + "1,2;5,3,4,W\r\n" + plain},
        {"semicolon in a record not written", plain + "1,2;5,3,4,X\r\n" + plain},
        {"control byte in a written record", plain + "1,2\x01,3,4,K\r\n"},
        {"ends inside a record", plain + "1,2,3\r\n"},
        {"a line longer than a part", plain + "1," + std::string(3000, 'a') + ",3,4,W\r\n" + plain},
        {"an item too long", plain + "1," + std::string(70 * 1024, 'a') + ",3,4,W\r\n" + plain},
        {"Windows-1250 letters", numbered("{n},\xB9\xEA\x9C,\xA3\xF3" "d\x9F,4,{k}\r\n", 120)},
        {"a byte no character", plain + "1,\x81,3,4,W\r\n"},
        {"a NUL byte late", plain + std::string("1,2\0,3,4,W\r\n", 12) + plain},
        {"a line out of step, then back in fives", plain + "1,2,3,4,W,\r\n" + plain + "5,6,7,W\r\n" + plain},
        {"a line out of step in the last part", plain + plain + "1,2,3,4\r\n"},
        {"Windows-1250 with a Polish letter's UTF-8 late",
         numbered("{n},\xB9\xEA\x9C,2,3,{k}\r\n", 120) + "1,\xC5\x82,2,3,X\r\n" + plain},
        {"UTF-8 mark", "\xEF\xBB\xBF" + numbered("{n},\xC4\x85\xC5\x82,2,3,{k}\r\n", 120)},
        {"UTF-8 without a mark", numbered("{n},\xC4\x85\xC5\x82,2,3,{k}\r\n", 120)},
        {"UTF-8 without a mark, Windows-1250 late", numbered("{n},\xC4\x85\xC5\x82,2,3,{k}\r\n", 120) + "1,\xB3,2,3,W\r\n"},
        {"UTF-8 broken before a line feed", "\xEF\xBB\xBF" + plain + "1,2,3,4,W\xE2\x82\n" + plain},
        {"UTF-8 mark, not Windows-1250 late", "\xEF\xBB\xBF" + plain + "1,\xE2\x82\xAC\xF0\x9F\x98\x80,3,4,W\r\n"},
        {"UTF-16LE mark", utf16(plain, false)},
        {"UTF-16BE mark", utf16(plain, true)},
        // U+0A41 U+4100 is 41 0A 00 41: a line feed's bytes, one byte out
        // of step.
        {"UTF-16LE, line feed bytes out of step",
         utf16(plain, false) + repeated(std::string("\x41\x0A\x00\x41,\x00", 6) + utf16(",2,3,4,X\r\n", false).substr(2), 40)
             + utf16(plain, false).substr(2)},
        {"UTF-16LE cut last byte", utf16(plain, false) + "W"},
        {"blanks only", repeated("   \r\n", 300)},
        {"nothing but line ends", repeated("\n", 500)},
    };
}

TEST_F(PartsTest, PartsReadAsOneThreadDoes)
{
    // A part of 2 bytes is shorter than a record, and 7, being odd, is no multiple of the two-byte
    // UTF-16 unit, so its boundaries can fall inside one.
    readAsOnOneThread(shapes(), {2, 7, 64, 1000});
}

// Files longer than the first look, whose encoding stays a guess until the
// reading has seen them whole: the parts settle it as one thread does, when
// the first letter, the first byte that breaks UTF-8 or a Ctrl-Z stand far on.
TEST_F(PartsTest, GuessedEncodingsAreSettledAsOnOneThread)
{
    // The 2500 lines come to 95,786 bytes of ASCII, which reads the same in UTF-8 and in
    // Windows-1250 and so settles nothing.
    const std::string ascii = numbered("{n},5512345.{n},4567890.12,210.50,{k}\r\n", 2500);
    // This line and the next hold the same letter ł: C5 82 in UTF-8, B3 in Windows-1250. A B3
    // after a comma cannot be UTF-8 and rules that encoding out, while C5 82 could also be two
    // Windows-1250 characters.
    const std::string utf8 = "1,\xC5\x82,2,3,W\r\n";
    const std::string cp1250 = "2,\xB3,2,3,W\r\n";
    // D3 A3 is one well-formed UTF-8 letter that Windows-1250 lacks, but it is ÓŁ when read as
    // Windows-1250. Whether that first record is at fault therefore hangs on a line at the far end
    // of the file.
    const Shape guessed[] = {
        {"ASCII, then UTF-8", ascii + utf8 + ascii},
        {"UTF-8, then Windows-1250", utf8 + ascii + cp1250},
        {"ASCII, UTF-8, then Windows-1250", ascii + utf8 + ascii + cp1250},
        {"ASCII, UTF-8, a Ctrl-Z, Windows-1250", ascii + utf8 + ascii + "\x1A" + cp1250 + ascii},
        {"ASCII, a Ctrl-Z, UTF-8", ascii + "\x1A" + utf8 + ascii},
        {"UTF-8, a fault, then Windows-1250", "D\xD3\xA3,2,3,4,W\r\n" + ascii + cp1250},
        {"UTF-8, a record of no kind far on", utf8 + ascii + "1,2,3,4,woda\r\n" + ascii},
    };
    readAsOnOneThread(guessed, {1000, 4096});
}

TEST_F(PartsTest, RecordsKeepTheFileOrderAcrossParts)
{
    // The 500 records take 11 to 13 bytes each, 6392 in all, so they spread over about a hundred
    // parts of 64 bytes.
    inParts(64, 3);
    std::string input;
    std::string records;
    const expected::Kind& water = expected::kind("W");
    for (int i = 1; i <= 500; ++i) {
        input += std::to_string(i) + ",1,2,3,W\r\n";
        records += expected::recordLine(water, std::to_string(i) + ";1;2;3");
    }
    const Converted outcome = convertAll(input);
    EXPECT_EQ(outcome.result.outcome, ConversionOutcome::Saved);
    // The first item is the record's number, so parts joined in the wrong order, or a record lost
    // or doubled at a boundary, would change these bytes.
    EXPECT_EQ(outcome.batches.at("woda.wsd"), expected::batchFile(water, records));
    const std::string separator(1, platform::kSeparator);
    // Other kinds are converted too and have messages of their own, so the water message is looked
    // for in the list.
    EXPECT_NE(std::ranges::find(outcome.messages, "Dane zapisano w pliku APP" + separator + "wsad"
                                    + separator + "woda.wsd\nZapisano punktów: 500"),
              outcome.messages.end());
}

// Each part notes lines of its own; the notes name them in the whole file.
TEST_F(PartsTest, NotesNameTheLinesOfTheWholeFile)
{
    inParts(4096, 3);
    // Parts of a few hundred lines: the two odd lines stand in the second,
    // out of step and back within it, so that every part is read whole.
    const std::string plain = repeated("1,2,3,4,W\r\n", 500);
    const std::string input = plain + "1,2,3,4,W,\r\n5,6,7,W\r\n" + plain + "\xB3,1,2,3,X\r\n" + plain
        + "\xC5\x82,1,2,3,X\r\n";
    const Converted outcome = convertAll(input);
    EXPECT_EQ(outcome.result.outcome, ConversionOutcome::Saved);
    EXPECT_EQ(outcome.result.oddLine, 501u);
    EXPECT_EQ(outcome.result.utf8Line, 1504u);
    EXPECT_EQ(outcome.result.notUtf8Line, 1003u);
}

TEST_F(PartsTest, AFaultInALatePartIsToldWhereItStands)
{
    inParts(64, 2);
    const std::string input = repeated("1,2,3,4,W\r\n", 299) + "1,2;5,3,4,W\r\n";
    const Converted outcome = convertAll(input);
    EXPECT_EQ(outcome.result.outcome, ConversionOutcome::FormatError);
    EXPECT_EQ(outcome.result.line, 300u);
    EXPECT_EQ(outcome.result.item, 1497u);
    EXPECT_EQ(outcome.messages,
              std::vector<std::string>{"Niepoprawny format pliku!\nWiersz 300, element 1497: element zawiera średnik"});
    // The 299 good records before the fault must not leave a file behind.
    EXPECT_TRUE(outcome.batches.empty());
}

#ifndef _WIN32
// The parts' records reach the file on the thread whose turn it is.
TEST_F(PartsTest, AWriteFailureIsToldAndKeepsNothing)
{
    inParts(4096, 2);
    AppFolder app;
    // Written before the limit is in force, since the input alone is 50,000 x 39 = 1,950,000
    // bytes.
    const std::string input =
        app.write("big.txt", repeated("123456,5512345.12,4567890.34,210.50,W\r\n", 50000));
    const int exitCode = test::inChildWithFileLimit(64 * 1024, [&] {
        const Converted run = test::convert(app.path(), input, "W");
        const bool told = run.messages == std::vector<std::string>{"Błąd zapisu pliku " + app.batch("woda.wsd").string()};
        // Groups as (cause and message both match) ? 0 : 1. The verdict leaves the child as its
        // exit code, because an expectation that failed there would not be counted in this
        // process.
        return run.result.cause == FailureCause::CannotWriteOutput && told ? 0 : 1;
    });
    EXPECT_EQ(exitCode, 0);
    EXPECT_TRUE(app.batchFolder().empty());
}
#endif

}  // namespace
}  // namespace wsadnik
