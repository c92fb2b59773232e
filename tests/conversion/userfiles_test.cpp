// Point files as our users' programs write them: Notepad's UTF-8 without a
// mark, spreadsheets' CSV with Polish settings, exporters' commas and column
// names. Each is read right, or the run tells what is wrong and where.
#include "conversionrun.h"
#include "expected.h"
#include "paths.h"
#include "testfiles.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace wsadnik {
namespace {

using test::AppFolder;
using test::Converted;
using test::readFile;

// The kind the tests here convert for. Its file field names the batch file they read back, and the
// expected bytes are built from it.
const expected::Kind& kWater = expected::kind("W");

// A record line of kind W, items 1-4 as Windows-1250.
std::string waterLine(const std::string& items) { return expected::recordLine(kWater, items); }

// Takes raw bytes, so the escapes in the tests reach the conversion just as a file would hold
// them. The value returned carries the result, the messages and the batch file.
Converted convertW(const std::string& bytes) { return test::convertBytes(bytes, "W"); }

// The saved message's first line, in the folder convertW made.
const std::string kSavedLine = "Dane zapisano w pliku APP" + std::string(1, platform::kSeparator) + "wsad"
                             + std::string(1, platform::kSeparator) + "woda.wsd";

// Zero times gives an empty string. The constant below repeats a line of 36 bytes 2000 times,
// which makes 72,000 bytes and 2000 lines. Its records are of kind G, so they add nothing to an
// expected W file.
std::string repeated(std::string_view text, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += text;
    return out;
}

// Plain records of kind G, more than the first look at a file takes in.
const std::string kLongAscii = repeated("100,5512345.12,4567890.34,210.50,G\r\n", 2000);

// The literals are split before each "d" because a hex escape takes in every hex digit that
// follows it: "\xB3d" would be read as one escape. The second record ends in a small w and must
// count as kind W all the same.
TEST(UserFiles, Utf8WithoutAMarkIsReadAsUtf8)
{
    // Notepad's default: łódź-1 and Łódź-2, as UTF-8 with no mark.
    const Converted run = convertW("\xC5\x82\xC3\xB3" "d\xC5\xBA-1,512,634,10,W\r\n"
                             "\xC5\x81\xC3\xB3" "d\xC5\xBA-2,513,635,11,w\r\n");
    EXPECT_EQ(run.result.outcome, ConversionOutcome::Saved);
    // The batch file is Windows-1250, so each two-byte UTF-8 letter comes out as one byte: C5 82
    // becomes B3, C3 B3 becomes F3, C5 BA becomes 9F and C5 81 becomes A3.
    EXPECT_EQ(run.batch(kWater.file), expected::batchFile(kWater, waterLine("\xB3\xF3" "d\x9F-1;512;634;10")
                                                         + waterLine("\xA3\xF3" "d\x9F-2;513;635;11")));
    // Comparing the whole vector demands exactly one message, so a note about the file's shape
    // would fail here too.
    EXPECT_EQ(run.messages, std::vector<std::string>{kSavedLine + "\nZapisano punktów: 2"});
}

// The encoding is the whole file's: UTF-8 only when every byte before the
// end (or a Ctrl-Z) forms UTF-8, wherever the first letter and the first
// byte that breaks it stand, the first look at the file included.
TEST(UserFiles, TheWholeFileDecidesItsEncoding)
{
    const std::string utf8Letter = "1,\xC5\x82,2,3,W\r\n";      // ł in UTF-8
    // B3 alone can only continue a UTF-8 character, never start one, so this one byte is enough to
    // make the whole file Windows-1250.
    const std::string cp1250Letter = "2,\xB3,2,3,W\r\n";        // ł in Windows-1250
    const std::string asUtf8 = waterLine("1;\xB3;2;3");
    // When the file turns out to be Windows-1250, C5 and 82 are two characters of that code page,
    // and both bytes reach the batch file unchanged.
    const std::string asCp1250 = waterLine("1;\xC5\x82;2;3");   // copied byte for byte
    const std::string cp1250Line = waterLine("2;\xB3;2;3");
    struct Case {
        const char* name;
        std::string bytes;
        std::string records;
        // Left out, the case must be saved and its records are compared. Set, only the outcome and
        // the problem are checked and records is ignored.
        std::optional<FormatProblem> refused = std::nullopt;
    };
    // The long ASCII stretch puts the deciding byte 72,000 bytes or more into the file, where a
    // look at the start alone would miss it. After a Ctrl-Z nothing counts: bytes there neither
    // change the encoding nor give records. In the last row C5 opens a two-byte character that
    // never ends, so the file is Windows-1250 and that byte is the first item of an unfinished
    // record.
    const Case cases[] = {
        {"UTF-8, one line", utf8Letter, asUtf8},
        {"UTF-8 then a Windows-1250 letter", utf8Letter + cp1250Letter, asCp1250 + cp1250Line},
        {"UTF-8 then, far on, a Windows-1250 letter", utf8Letter + kLongAscii + cp1250Letter,
         asCp1250 + cp1250Line},
        {"ASCII far on, then UTF-8", kLongAscii + utf8Letter, asUtf8},
        {"ASCII far on, UTF-8, ASCII far on, then Windows-1250",
         kLongAscii + utf8Letter + kLongAscii + cp1250Letter, asCp1250 + cp1250Line},
        {"UTF-8 before a Ctrl-Z, Windows-1250 after it", kLongAscii + utf8Letter + "\x1A" + cp1250Letter,
         asUtf8},
        {"a Ctrl-Z before the first letter", "\x1A" + utf8Letter, ""},
        // Windows-1250 then, whose reading ends inside a record.
        {"a sequence cut by the file's end", utf8Letter + "\xC5", "", FormatProblem::EndInsideRecord},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Converted run = convertW(c.bytes);
        if (c.refused) {
            EXPECT_EQ(run.result.outcome, ConversionOutcome::FormatError);
            EXPECT_EQ(run.result.problem, *c.refused);
            // A refused file has no expected records, so the comparison with the batch file must
            // not be reached.
            continue;
        }
        EXPECT_EQ(run.result.outcome, ConversionOutcome::Saved);
        EXPECT_EQ(run.batch(kWater.file), expected::batchFile(kWater, c.records));
    }
}

// D3 A3 is a well-formed two-byte sequence: the bits 10011 of the first and 100011 of the second
// join to 4E3. The file is therefore UTF-8, and the character has no byte in Windows-1250.
TEST(UserFiles, Utf8CharactersOutsideWindows1250AreRefusedWithTheirLine)
{
    // U+04E3 is what the Windows-1250 bytes of "DÓŁ" read as UTF-8.
    const Converted run = convertW("1,2,3,4,W\r\nD\xD3\xA3,2,3,4,W\r\n");
    EXPECT_EQ(run.result.outcome, ConversionOutcome::FormatError);
    EXPECT_EQ(run.messages, std::vector<std::string>{
                                "Niepoprawny format pliku!\nWiersz 2, element 6: element zawiera znak spoza "
                                "strony kodowej Windows-1250"});
    // The same bytes with a byte that breaks UTF-8 further on are Windows-1250.
    const Converted later = convertW("D\xD3\xA3,2,3,4,W\r\n" + kLongAscii + "\xB3,2,3,4,G\r\n");
    EXPECT_EQ(later.result.outcome, ConversionOutcome::Saved);
    // The last line, with the byte that breaks UTF-8, is of kind G. It settles the encoding but
    // adds no record, so one line is expected.
    EXPECT_EQ(later.batch(kWater.file), expected::batchFile(kWater, waterLine("D\xD3\xA3;2;3;4")));
}

// Records of no kind are still skipped, but counted and shown, with what the
// file's first lines show of its shape.
TEST(UserFiles, RecordsOfNoKindAreToldWithTheShapeOfTheFile)
{
    struct Case {
        const char* name;
        std::string bytes;
        // The text after "Zapisano punktów: ", which for a count of 0 also holds the remark in
        // brackets.
        std::string points;
        std::string records;
        // All that follows the count, from the line on skipped records to the advice on shape, if
        // there is any.
        std::string note;
    };
    // Records are five items each, whatever the line ends say, and the counts follow from that. A
    // comma after the last value makes 6 items a line: 5 lines give 30 items, 6 records, and only
    // the first ends in W. Decimal commas make 8 items a line: 40 items, 8 records, and only the
    // last ends in W. The semicolon file has 4 items a line, so 4 records and no W; the one with
    // tabs has 1 a line, so a single record.
    const Case cases[] = {
        {"a comma after the last value",
         "15,512,634,10,W,\r\n16,513,635,11,W,\r\n17,514,636,12,W,\r\n18,515,637,13,W,\r\n19,516,638,14,W,\r\n",
         "1", waterLine("15;512;634;10"),
         "Pominięto rekordów z nieznanym kodem rodzaju: 5; pierwszy w wierszach 1–2: „”, „16”, „513”, "
         "„635”, „11”\n"
         "Wiersz 1 kończy się przecinkiem po ostatniej wartości, co dodaje pusty element. Proszę usunąć "
         "przecinek z końca wierszy."},
        {"decimal commas",
         "11,5512631,12,7634121,45,110,5,W\r\n12,5512632,12,7634122,45,110,5,W\r\n"
         "13,5512633,12,7634123,45,110,5,W\r\n14,5512634,12,7634124,45,110,5,W\r\n"
         "15,5512635,12,7634125,45,110,5,W\r\n",
         "1", waterLine("7634125;45;110;5"),
         "Pominięto rekordów z nieznanym kodem rodzaju: 7; pierwszy w wierszu 1: „11”, „5512631”, „12”, "
         "„7634121”, „45”\n"
         "Wiersz 1 ma liczby z przecinkiem dziesiętnym, więc więcej niż pięć elementów. Proszę zapisać "
         "liczby z kropką jako znakiem dziesiętnym."},
        {"a Polish spreadsheet's CSV",
         "11;5512631,12;7634121,45;110,5;W\r\n12;5512632,12;7634122,45;110,5;W\r\n"
         "13;5512633,12;7634123,45;110,5;W\r\n14;5512634,12;7634124,45;110,5;W\r\n"
         "15;5512635,12;7634125,45;110,5;W\r\n",
         "0 (plik nie zawiera punktów rodzaju W)", "",
         "Pominięto rekordów z nieznanym kodem rodzaju: 4; pierwszy w wierszach 1–2: „11;5512631”, "
         "„12;7634121”, „45;110”, „5;W”, „12;5512632”\n"
         "Wiersz 1 ma wartości rozdzielone średnikami (plik CSV z arkusza zapisany z polskimi ustawieniami). "
         "Proszę zapisać plik z przecinkami między wartościami i kropką jako znakiem dziesiętnym."},
        {"a first line of column names", "Nr,X,Y,H,Kod\r\n15,512,634,10,W\r\n16,513,635,11,W\r\n", "2",
         waterLine("15;512;634;10") + waterLine("16;513;635;11"),
         "Pominięto rekordów z nieznanym kodem rodzaju: 1; pierwszy w wierszu 1: „Nr”, „X”, „Y”, „H”, „Kod”\n"
         "Wiersz 1 zawiera nazwy kolumn, a nie punkt. Proszę usunąć ten wiersz."},
        {"tabs between the values", "15\t512\t634\t10\tW\r\n16\t513\t635\t11\tW\r\n17\t514\t636\t12\tW\r\n"
         "18\t515\t637\t13\tW\r\n19\t516\t638\t14\tW\r\n",
         "0 (plik nie zawiera punktów rodzaju W)", "",
         "Pominięto rekordów z nieznanym kodem rodzaju: 1; pierwszy w wierszach 1–5: „15 512 634 10 W”, "
         "„16 513 635 11 W”, „17 514 636 12 W”, „18 515 637 13 W”, „19 516 638 14 W”\n"
         "Wiersz 1 ma wartości rozdzielone spacjami lub tabulatorami. Proszę rozdzielić wartości przecinkami."},
        {"a code of no kind, far on, in a tidy file", kLongAscii + "7,1,2,3,woda\r\n" + kLongAscii, "0 (plik nie zawiera punktów rodzaju W)", "",
         "Pominięto rekordów z nieznanym kodem rodzaju: 1; pierwszy w wierszu 2001: „7”, „1”, „2”, „3”, „woda”"},
        {"a control character shown safely", "1,2,3,4,\"X\x1B[2J\"\r\n", "0 (plik nie zawiera punktów rodzaju W)", "",
         "Pominięto rekordów z nieznanym kodem rodzaju: 1; pierwszy w wierszu 1: „1”, „2”, „3”, „4”, „X\xEF\xBF\xBD[2J”"},
        {"a long item cut short", "1,2,3,4," + std::string(50, 'x') + "\r\n", "0 (plik nie zawiera punktów rodzaju W)", "",
         "Pominięto rekordów z nieznanym kodem rodzaju: 1; pierwszy w wierszu 1: „1”, „2”, „3”, „4”, „"
             + std::string(40, 'x') + "…”"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Converted run = convertW(c.bytes);
        // Without the strict option skipped records are no failure, even when no W record is left;
        // the batch file is then still written, with no records in it.
        EXPECT_EQ(run.result.outcome, ConversionOutcome::Saved);
        EXPECT_EQ(run.batch(kWater.file), expected::batchFile(kWater, c.records));
        EXPECT_EQ(run.messages,
                  std::vector<std::string>{kSavedLine + "\nZapisano punktów: " + c.points + "\n" + c.note});
    }
}

TEST(UserFiles, AMalformedFileTellsItsShapeToo)
{
    // Split at the commas, each line gives three items, such as "15;512", "5;634" and "2;10;W". Of
    // the six, five make a record and one is left over, so the file ends where element 7 should
    // stand.
    const Converted run = convertW("15;512,5;634,2;10;W\r\n16;513,5;635,2;11;W\r\n");
    EXPECT_EQ(run.result.outcome, ConversionOutcome::FormatError);
    EXPECT_EQ(run.messages,
              std::vector<std::string>{
                  "Niepoprawny format pliku!\nWiersz 2, element 7: plik kończy się wewnątrz rekordu\n"
                  "Wiersz 1 ma wartości rozdzielone średnikami (plik CSV z arkusza zapisany z polskimi "
                  "ustawieniami). Proszę zapisać plik z przecinkami między wartościami i kropką jako "
                  "znakiem dziesiętnym."});
}

TEST(UserFiles, ATidyFileGetsNoNote)
{
    // G is a known kind, only not the one asked for, so its record is left out of the count
    // without a note.
    const Converted run = convertW("15,512,634,10,W\r\n16,513,635,11,G\r\n");
    EXPECT_EQ(run.messages, std::vector<std::string>{kSavedLine + "\nZapisano punktów: 1"});
}

TEST(UserFiles, StrictRefusesARecordOfNoKindAndKeepsTheEarlierFile)
{
    // The test makes its own folder, as an earlier batch file has to be there before the
    // conversion runs.
    AppFolder app;
    test::writeFile(app.batch("woda.wsd"), "earlier\r\n");
    // Without strict the same column names are skipped with a note and the points saved, as a case
    // above shows.
    const Converted run = test::convert(app.path(), app.write("punkty.txt", "Nr,X,Y,H,Kod\r\n15,512,634,10,W\r\n"),
                                        "W", expected::kCase.suffix, {.strict = true});
    EXPECT_EQ(run.result.outcome, ConversionOutcome::FormatError);
    EXPECT_EQ(run.result.problem, FormatProblem::RecordOfNoKind);
    EXPECT_EQ(run.result.line, 1u);
    EXPECT_EQ(run.messages,
              std::vector<std::string>{"Niepoprawny format pliku!\nRekordy z nieznanym kodem rodzaju: 1; "
                                       "pierwszy w wierszu 1: „Nr”, „X”, „Y”, „H”, „Kod”\n"
                                       "Wiersz 1 zawiera nazwy kolumn, a nie punkt. Proszę usunąć ten wiersz."});
    // The refusal must leave the earlier bytes as they were, and the folder must hold no other
    // name, such as that of a half-written file.
    EXPECT_EQ(readFile(app.batch("woda.wsd")), "earlier\r\n");
    EXPECT_EQ(app.batchFolder(), std::vector<std::string>{"woda.wsd"});
}

}  // namespace
}  // namespace wsadnik
