// Files as users pick them, through the converter: each is saved or refused
// as the rules say, and every note names the line that causes it. A tidy
// file gets none.
#include "converter.h"
#include "expected.h"
#include "testfiles.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
namespace expected = wsadnik::expected;
using expected::kRegisterCase;
using wsadnik::test::AppFolder;
using wsadnik::test::readFile;
using wsadnik::test::runConverter;
using wsadnik::test::writeFile;

const std::string kEarlier = "earlier\r\n";

std::string repeated(std::string_view text, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += text;
    return out;
}

// Lines from..to of kind W, each of five items; a line in odd is written as
// given instead.
std::string waterLines(int from, int to, int oddAt = 0, const std::string& odd = {})
{
    std::string out;
    for (int n = from; n <= to; ++n)
        out += n == oddAt ? odd + "\r\n" : std::to_string(n) + ",512,634,10,W\r\n";
    return out;
}

// Plain records of kind G, more than the converter's first look at a file.
const std::string kLong = repeated("100,5512345.12,4567890.34,210.50,G\r\n", 2000);

std::string utf16(std::string_view ascii, bool bigEndian)
{
    std::string out;
    for (char c : ascii)
        out += bigEndian ? std::string{'\0', c} : std::string{c, '\0'};
    return out;
}

const std::string kSaveAsCsv = " Arkusz proszę otworzyć i zapisać jako plik CSV z przecinkami między wartościami "
                               "i kropką jako znakiem dziesiętnym.";

std::string nulNote(int line)
{
    return "To nie jest plik tekstowy: wiersz " + std::to_string(line)
        + " zawiera bajt zerowy (NUL). Proszę wybrać plik punktów zapisany jako tekst (.txt lub .csv).";
}

std::string twoEncodingsNote(int utf8Line, int otherLine, const std::string& pair, const std::string& letter)
{
    return "Plik łączy dwa kodowania: wiersz " + std::to_string(utf8Line) + " jest zapisany w UTF-8, a wiersz "
        + std::to_string(otherLine)
        + " nie, więc plik czytany jest jako ANSI (Windows-1250), a polskie litery z UTF-8 jako dwa znaki: „"
        + pair + "” zamiast „" + letter + "”. Proszę zapisać cały plik w jednym kodowaniu.";
}

const std::string kTrailingComma =
    "kończy się przecinkiem po ostatniej wartości, co dodaje pusty element. Proszę usunąć ten przecinek.";

struct Case {
    const char* name;
    std::string bytes;
    int exitCode;        // 0 saved, 2 refused with the earlier batch file kept
    std::string points;  // when saved
    std::string told;    // after the saved lines, or after "Niepoprawny format pliku!"
    bool strict = false;
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class NotesTest : public testing::TestWithParam<Case> {};

std::string caseName(const testing::TestParamInfo<Case>& info)
{
    std::string name;
    for (const char* p = info.param.name; *p != '\0'; ++p)
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
}

TEST_P(NotesTest, EachFileIsToldAsItIs)
{
    const Case& c = GetParam();
    AppFolder app;
    const fs::path input = app.scratch() / "punkty.txt";
    writeFile(input, c.bytes);
    writeFile(app.batch("woda.wsd"), kEarlier);
    std::vector<std::string> args{"--app-folder", app.path(), "--kind", "W", "--kerg", std::string(kRegisterCase.kerg),
                                  "--precinct", std::string(kRegisterCase.precinct), input.string()};
    if (c.strict)
        args.insert(args.begin(), "--strict");
    const auto run = runConverter(args);
    EXPECT_EQ(run.exitCode, c.exitCode);
    if (c.exitCode == 0) {
        const std::string saved = "Dane zapisano w pliku " + app.batch("woda.wsd").string() + "\nZapisano punktów: "
            + c.points + "\n";
        EXPECT_EQ(run.out, saved + c.told + (c.told.empty() ? "" : "\n"));
        EXPECT_EQ(run.err, "");
        EXPECT_NE(readFile(app.batch("woda.wsd")), kEarlier);
    } else {
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "Niepoprawny format pliku!\n" + c.told + "\n");
        EXPECT_EQ(readFile(app.batch("woda.wsd")), kEarlier);
    }
    EXPECT_EQ(app.batchFolder(), std::vector<std::string>{"woda.wsd"});
}

// Files that are no text: refused before anything is written, for what
// their first bytes or a NUL byte prove them to be.
INSTANTIATE_TEST_SUITE_P(
    NoText, NotesTest,
    testing::Values(
        Case{"a spreadsheet of today (.xlsx, a ZIP archive)",
             std::string("PK\x03\x04\x14\x00\x06\x00\x08\x00\x00\x00!\x00\x00\x00", 16) + "[Content_Types].xml", 2, "",
             "To nie jest plik tekstowy, lecz archiwum ZIP: arkusz (.xlsx, .ods) lub dokument (.docx, .odt)."
                 + kSaveAsCsv},
        Case{"an old spreadsheet (.xls, an OLE2 compound file)",
             std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1\0\0\0\0\0\0\0\0", 16) + "1,2,3,4,W\r\n", 2, "",
             "To nie jest plik tekstowy, lecz plik pakietu Office w starym formacie: arkusz (.xls) lub dokument "
             "(.doc)."
                 + kSaveAsCsv},
        Case{"a PDF", "%PDF-1.7\r\n%\xE2\xE3\xCF\xD3\r\n1 0 obj\r\n", 2, "",
             "To nie jest plik tekstowy, lecz dokument PDF. Proszę wybrać plik punktów zapisany jako tekst (.txt lub "
             ".csv)."},
        Case{"UTF-16LE without a mark", utf16(waterLines(1, 3), false), 2, "",
             "To nie jest tekst w znanym kodowaniu: co drugi bajt jest zerowy, jak w tekście UTF-16 bez znacznika "
             "kolejności bajtów (BOM). Proszę zapisać tekst w kodowaniu UTF-8 lub ANSI."},
        Case{"UTF-16BE without a mark", utf16(waterLines(1, 3), true), 2, "",
             "To nie jest tekst w znanym kodowaniu: co drugi bajt jest zerowy, jak w tekście UTF-16 bez znacznika "
             "kolejności bajtów (BOM). Proszę zapisać tekst w kodowaniu UTF-8 lub ANSI."},
        Case{"a NUL byte in a line", waterLines(1, 2) + std::string("3,2\0,3,4,W\r\n", 11), 2, "", nulNote(3)},
        Case{"a NUL byte past the first look", kLong + std::string("1,\0", 3), 2, "", nulNote(2001)},
        Case{"a NUL byte past a fault", "1,2;5,3,4,W\r\n" + kLong + std::string("\0", 1), 2, "", nulNote(2002)},
        Case{"a NUL byte past a Ctrl-Z is no part of the text", waterLines(1, 2) + std::string("\x1A\0\0", 3), 0,
             "2", ""}),
    caseName);

// The line that puts the records after it out of step, however far on the
// reading notices, and why where the line shows it.
INSTANTIATE_TEST_SUITE_P(
    OutOfStep, NotesTest,
    testing::Values(
        Case{"one line of eight ends with a comma", waterLines(1, 8, 4, "4,512,634,10,W,"), 2, "",
             "Wiersz 8, element 42: plik kończy się wewnątrz rekordu\n"
             "Wiersz 4 ma 6 elementów, a wiersze przed nim po 5: "
                 + kTrailingComma},
        Case{"a decimal comma", waterLines(1, 6, 3, "3,512,5,634,10,W"), 2, "",
             "Wiersz 6, element 32: plik kończy się wewnątrz rekordu\n"
             "Wiersz 3 ma 6 elementów, a wiersze przed nim po 5: ma liczby z przecinkiem dziesiętnym. Proszę "
             "zapisać je z kropką jako znakiem dziesiętnym."},
        Case{"a value missing in the middle of a long file", waterLines(1, 3000, 1500, "1500,512,634,W"), 2, "",
             "Wiersz 3000, element 15000: plik kończy się wewnątrz rekordu\n"
             "Wiersz 1500 ma 4 elementy, a wiersze przed nim po 5."},
        Case{"semicolons in one line", waterLines(1, 4, 2, "2;512;634;10;W"), 2, "",
             "Wiersz 4, element 17: plik kończy się wewnątrz rekordu\n"
             "Wiersz 2 ma 1 element, a wiersze przed nim po 5: ma wartości rozdzielone średnikami. Proszę "
             "rozdzielić je przecinkami."},
        Case{"the first line out of step", waterLines(1, 5, 1, "1,512,634,10,W,"), 2, "",
             "Wiersz 5, element 27: plik kończy się wewnątrz rekordu\n"
             "Wiersz 1 ma 6 elementów, a większość wierszy po 5: "
                 + kTrailingComma},
        // A comma too many, then a value missing: the count comes out in
        // fives again, and a record of no kind is what shows.
        Case{"out of step and back",
             waterLines(1, 3) + "4,512,634,10,W,\r\n" + waterLines(5, 5) + "6,512,634,W\r\n" + waterLines(7, 8), 0,
             "7",
             "Pominięto rekordów z nieznanym kodem rodzaju: 1; pierwszy w wierszach 4–5: „”, „5”, „512”, „634”, "
             "„10”\n"
             "Wiersz 4 ma 6 elementów, a wiersze przed nim po 5: "
                 + kTrailingComma},
        // Every line alike is the file's shape, told by its first lines.
        Case{"every line ends with a comma", "1,512,634,10,W,\r\n2,512,634,10,W,\r\n", 2, "",
             "Wiersz 2, element 13: plik kończy się wewnątrz rekordu\n"
             "Wiersz 1 kończy się przecinkiem po ostatniej wartości, co dodaje pusty element. Proszę usunąć "
             "przecinek z końca wierszy."}),
    caseName);

// A file joined from a UTF-8 one and an ANSI one is read as Windows-1250,
// its bytes copied; the note names a line of each, and --strict refuses it.
const std::string kUtf8Line = "\xC5\x82\xC3\xB3" "d\xC5\xBA-1,512,634,10,W\r\n";  // łódź-1
const std::string kAnsiLine = "\xBF\xF3\xB3w-2,513,635,11,W\r\n";                // żółw-2

INSTANTIATE_TEST_SUITE_P(
    TwoEncodings, NotesTest,
    testing::Values(
        Case{"UTF-8 first, ANSI last", kUtf8Line + waterLines(2, 3) + kAnsiLine, 0, "4",
             twoEncodingsNote(1, 4, "Ĺ‚", "ł")},
        Case{"the same, strict", kUtf8Line + waterLines(2, 3) + kAnsiLine, 2, "", twoEncodingsNote(1, 4, "Ĺ‚", "ł"),
             true},
        Case{"ANSI first, UTF-8 far on", kAnsiLine + kLong + "\xC5\xBC\xC3\xB3\xC5\x82w,1,2,3,W\r\n", 0, "2",
             twoEncodingsNote(2002, 1, "ĹĽ", "ż")}),
    caseName);

// Nothing tidy gets a note: the saved lines alone, as ever.
INSTANTIATE_TEST_SUITE_P(
    Tidy, NotesTest,
    testing::Values(Case{"CR alone ends lines", "1,2,3,4,W\r2,2,3,4,W\r", 0, "2", ""},
                    Case{"blank lines", "\r\n1,2,3,4,W\r\n\r\n   \r\n2,2,3,4,W\r\n\r\n", 0, "2", ""},
                    Case{"a Ctrl-Z and what follows it", "1,2,3,4,W\r\n\x1A" "1,2\xC5\x82,", 0, "1", ""},
                    Case{"a quoted kind code", "1,2,3,4,\"W\"\r\n", 0, "1", ""},
                    Case{"one long line of many records", "1,2,3,4,W,2,2,3,4,W,3,2,3,4,G\r\n", 0, "2", ""},
                    Case{"UTF-16LE with a mark", "\xFF\xFE" + utf16(waterLines(1, 2), false), 0, "2", ""},
                    Case{"UTF-8 without a mark, its first letter past the first look", kLong + kUtf8Line, 0, "1", ""},
                    Case{"Windows-1250 letters", kAnsiLine + "\xA3\xF3" "d\x9F,1,2,3,W\r\n", 0, "2", ""},
                    Case{"a letter of Windows-1250 that opens UTF-8 elsewhere", "Br\xC3" "ila,1,2,3,W\r\n", 0, "1",
                         ""}),
    caseName);

}  // namespace
