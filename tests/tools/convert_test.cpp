/*
 * Runs the built converter as a separate program and holds its exit code, both output streams and
 * the files in wsad/ to the expected bytes. The fixture gives each test a scratch folder with
 * app/wsad/ in it and the path of a point file beside app/. A test writes that file, takes its
 * arguments from convert() or lists them itself, and starts the program through runConverter, or
 * through runProgram when the program's path, working folder or stdout must differ. The exit codes
 * expected are 0 for success, 1 for a failure, 2 for a bad format and 64 for a bad command line.
 */
#include "converter.h"
#include "expected.h"
#include "precincts.h"
#include "testfiles.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
namespace expected = wsadnik::expected;
using expected::kRegisterCase;
using wsadnik::test::AppFolder;
using wsadnik::test::builtConverter;
using wsadnik::test::converter;
using wsadnik::test::ProgramStart;
using wsadnik::test::readFile;
using wsadnik::test::runConverter;
using wsadnik::test::runProgram;
using wsadnik::test::writeFile;

// Put in place before a run that must fail. The byte B6 is not valid UTF-8 here, so a file that
// was read as text and written again in another encoding would not match.
const std::string kEarlier = "wcze\xB6niejszy plik\r\n";

// A record line under the case data convert() gives.
std::string recordLine(std::string_view caption, const std::string& items)
{
    // The suffix belongs to the same kRegisterCase whose case number and precinct convert() passes
    // by default; a test that gives others cannot use this line.
    return expected::recordLine(expected::kind(caption), items, kRegisterCase.suffix1250);
}

// Every test gets its own application folder with an empty wsad/ beside a point file.
class ConverterRun : public testing::Test {
protected:
    fs::path app() const { return m_app.root(); }
    fs::path wsad() const { return app() / "wsad"; }
    // Lies outside wsad/, so the tests that count the files there do not count it.
    fs::path input() const { return m_root / "punkty.txt"; }

    // A complete, valid command line; tests replace what they probe.
    std::vector<std::string> convert(const std::string& kind, const std::string& kerg = std::string(kRegisterCase.kerg),
                                     const std::string& precinct = std::string(kRegisterCase.precinct)) const
    {
        // The input comes last, so a test can put further options in front.
        return {"--app-folder", app().string(), "--kind", kind, "--kerg", kerg,
                "--precinct", precinct, input().string()};
    }

    // The saved message's two lines: the batch file, the points written.
    std::string savedLine(const std::string& file, const std::string& points = "1") const
    {
        // The points are text rather than a number, because a count of 0 is followed by an
        // explanation. The path is the full one, whatever form the command line used.
        return "Dane zapisano w pliku " + (wsad() / file).string() + "\nZapisano punktów: " + points + "\n";
    }

    // Must stay above m_root: members are initialised in the order of declaration, and m_root
    // takes its path from this one.
    AppFolder m_app{"app"};
    fs::path m_root = m_app.scratch();
};

TEST_F(ConverterRun, OneKindIsWrittenByteForByte)
{
    // Twenty items make four records. The third runs over two lines, 17,1,2 and 3,w, and the codes
    // tv and w are taken in small letters. The quoted 5 12 keeps its blank.
    writeFile(input(), "15,512,634,10,W\r\n16,\"5 12\",634,10,tv\r\n17,1,2\r\n3,w\r\n18,1,2,3,K\r\n");
    // The kind as typed on the command line, in any letter case.
    const struct {
        std::string typed;
        const expected::Kind& kind;
        std::string records;
        std::string points;
    } cases[] = {
        {"W", expected::kind("W"), recordLine("W", "15;512;634;10") + recordLine("W", "17;1;2;3"), "2"},
        {"tv", expected::kind("TV"), recordLine("TV", "16;5 12;634;10"), "1"},
        {"k", expected::kind("K"), recordLine("K", "18;1;2;3"), "1"},
        {"I", expected::kind("I"), "", "0 (plik nie zawiera punktów rodzaju I)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        const auto outcome = runConverter(convert(c.typed));
        EXPECT_EQ(outcome.exitCode, 0);
        EXPECT_EQ(outcome.out, savedLine(std::string(c.kind.file), c.points));
        EXPECT_EQ(outcome.err, "");
        // The whole file is compared, so anything added before, between or after the records fails
        // too.
        EXPECT_EQ(readFile(wsad() / c.kind.file), expected::batchFile(c.kind, c.records));
    }
}

// A script sees what was skipped on stdout with the rest, and can insist
// on a file with nothing skipped.
TEST_F(ConverterRun, RecordsOfNoKindAreToldAndStrictRefusesThem)
{
    // The row of column names has five items like a point, so it is read as a record, and its code
    // Kod is no kind's.
    writeFile(input(), "Nr,X,Y,H,Kod\r\n15,512,634,10,W\r\n");
    // Begins in small letters because stdout puts "Pominięto " before it; the message under
    // --strict starts with a capital and is written out below.
    const std::string note =
        "rekordów z nieznanym kodem rodzaju: 1; pierwszy w wierszu 1: „Nr”, „X”, „Y”, „H”, „Kod”\n"
        "Wiersz 1 zawiera nazwy kolumn, a nie punkt. Proszę usunąć ten wiersz.\n";
    auto outcome = runConverter(convert("W"));
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_EQ(outcome.out, savedLine("woda.wsd") + "Pominięto " + note);
    EXPECT_EQ(outcome.err, "");

    // Replaces the output of the first run with known bytes, so that a refused run can be seen to
    // leave the file alone.
    writeFile(wsad() / "woda.wsd", kEarlier);
    std::vector<std::string> strict = convert("W");
    strict.insert(strict.begin(), "--strict");
    outcome = runConverter(strict);
    EXPECT_EQ(outcome.exitCode, 2);
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err, "Niepoprawny format pliku!\nRekordy z nieznanym kodem rodzaju: 1; pierwszy w wierszu 1: "
                           "„Nr”, „X”, „Y”, „H”, „Kod”\n"
                           "Wiersz 1 zawiera nazwy kolumn, a nie punkt. Proszę usunąć ten wiersz.\n");
    EXPECT_EQ(readFile(wsad() / "woda.wsd"), kEarlier);
    // A count of one shows that no temporary file was left beside the batch file.
    EXPECT_EQ(std::distance(fs::directory_iterator(wsad()), {}), 1);

    // A file with nothing to skip converts under --strict.
    writeFile(input(), "15,512,634,10,W\r\n");
    // The same command line as before with only the point file changed, so the refusal came from
    // the skipped record and not from the option.
    outcome = runConverter(strict);
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_EQ(outcome.out, savedLine("woda.wsd"));
}

TEST_F(ConverterRun, AllWritesEveryKindFromOneReading)
{
    // One record of each kind, numbered in the menu's order.
    std::string points;
    int number = 0;
    for (const expected::Kind& kind : expected::kKinds)
        points += std::to_string(++number) + ",1,2,3," + std::string(kind.caption) + "\n";
    // Each record has a number of its own, so one that lands in another kind's file is noticed.
    writeFile(input(), points);

    const auto outcome = runConverter(convert("all"));
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_EQ(outcome.err, "");
    std::string saved;
    // Counts again from the start in the same order, so each kind meets the number its record was
    // given.
    number = 0;
    for (const expected::Kind& kind : expected::kKinds) {
        SCOPED_TRACE(std::string(kind.caption));
        saved += savedLine(std::string(kind.file));
        EXPECT_EQ(readFile(wsad() / kind.file),
                  expected::batchFile(kind, recordLine(kind.caption, std::to_string(++number) + ";1;2;3")));
    }
    // The messages must come in the order of kKinds, one pair of lines for each file.
    EXPECT_EQ(outcome.out, saved);
}

TEST_F(ConverterRun, AppFolderDefaultsToTheProgramsFolderAndIsShownInFull)
{
    writeFile(input(), "1,2,3,4,W\r\n");
    // Without --app-folder the program's own folder is used, so the program itself has to stand
    // beside wsad/ for this run.
    fs::copy_file(builtConverter(), app() / "wsadnik-convert");
    const std::vector<std::string> noFolder{"--kind", "W", "--kerg", "A1", "--precinct", "Wola",
                                            input().string()};
    ProgramStart copy = converter(noFolder);
    // The first argument names the program to start; only it is changed, to run the copy and not
    // the built one.
    copy.args[0] = (app() / "wsadnik-convert").string();
    auto outcome = runProgram(copy);
    EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
    EXPECT_EQ(outcome.out, savedLine("woda.wsd"));

    const std::vector<std::string> relative{"--app-folder", "app/", "--kind", "W", "--kerg", "A1",
                                            "--precinct", "Wola", "punkty.txt"};
    ProgramStart inScratch = converter(relative);
    // Both app/ and punkty.txt are relative to this folder, yet the message must show the absolute
    // path, with no trace of the trailing slash.
    inScratch.workingFolder = m_root;
    outcome = runProgram(inScratch);
    EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
    EXPECT_EQ(outcome.out, savedLine("woda.wsd"));
}

TEST_F(ConverterRun, BadCommandLineIsRefusedBeforeAnyFileIsTouched)
{
    writeFile(input(), "1,2,3,4,W\r\n");
    // Gives each refused run a file it could have harmed; its bytes and the number of files are
    // checked after every row.
    writeFile(wsad() / "woda.wsd", kEarlier);
    const std::string in = input().string(), folder = app().string();
    // Rows that use convert() or folder point at this test's wsad/, so a run that was wrongly
    // accepted would show there. The last row has two faults, a bad case number and a missing
    // input: 64 instead of 1 proves that the command line is judged first.
    const struct {
        const char* what;
        std::vector<std::string> args;
    } cases[] = {
        {"no arguments", {}},
        {"unknown option", {"--kind", "W", "--kerg", "A1", "--precinct", "Wola", "--verbose", in}},
        {"option without value", {"--kerg", "A1", "--precinct", "Wola", in, "--kind"}},
        {"option twice", {"--kind", "W", "--kind", "W", "--kerg", "A1", "--precinct", "Wola", in}},
        {"no kind", {"--app-folder", folder, "--kerg", "A1", "--precinct", "Wola", in}},
        {"no case number", {"--app-folder", folder, "--kind", "W", "--precinct", "Wola", in}},
        {"no precinct", {"--app-folder", folder, "--kind", "W", "--kerg", "A1", in}},
        {"no file", {"--app-folder", folder, "--kind", "W", "--kerg", "A1", "--precinct", "Wola"}},
        {"two files", {"--kind", "W", "--kerg", "A1", "--precinct", "Wola", in, in}},
        {"empty app folder", {"--app-folder", "", "--kind", "W", "--kerg", "A1", "--precinct", "Wola", in}},
        {"list with more", {"--list-precincts", "--kind", "W"}},
        {"unknown kind", convert("WW")},
        {"kind with a blank", convert("W ")},
        {"empty case number", convert("W", "")},
        {"semicolon in case number", convert("W", "A;1")},
        {"tab in case number", convert("W", "A\t1")},
        {"line end in case number", convert("W", "A\r\n1")},
        {"character outside Windows-1250", convert("W", "A\xE6\x97\xA5")},
        {"broken UTF-8", convert("W", "A\xFF")},
        {"precinct outside the register", convert("W", "A1", "Warszawa")},
        {"precinct in other letter case", convert("W", "A1", "wola")},
        {"precinct written unlike the register", convert("W", "A1", "Łowinek-1")},
        {"bad case number and missing input",
         {"--app-folder", folder, "--kind", "W", "--kerg", "", "--precinct", "Wola", in + ".brak"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto outcome = runConverter(c.args);
        EXPECT_EQ(outcome.exitCode, 64);
        EXPECT_EQ(outcome.out, "");
        // Only the usage text is looked for, since the reason given with it differs from row to
        // row.
        EXPECT_NE(outcome.err.find("Użycie: wsadnik-convert"), std::string::npos) << outcome.err;
        EXPECT_EQ(readFile(wsad() / "woda.wsd"), kEarlier);
        EXPECT_EQ(std::distance(fs::directory_iterator(wsad()), {}), 1);
    }
}

TEST_F(ConverterRun, HelpAndRegisterArePrinted)
{
    auto outcome = runConverter({"--help"});
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_EQ(outcome.err, "");
    // The blanks around 64 pick out the number standing alone in the list of exit codes.
    for (const char* needle : {"--app-folder", "--strict", "--list-precincts", "Kody wyjścia", "  64 ", "tv.wsd"})
        EXPECT_NE(outcome.out.find(needle), std::string::npos) << needle;
    // An 80-column console wraps a line of 80 characters (UTF-8: count lead bytes).
    std::istringstream help(outcome.out);
    // A byte of the form 10xxxxxx continues a character and is not counted, so ż, two bytes long,
    // counts once. At most 79 characters are allowed.
    for (std::string line; std::getline(help, line);) {
        SCOPED_TRACE(line);
        EXPECT_LE(std::ranges::count_if(line, [](char c) { return (c & 0xC0) != 0x80; }), 79);
    }

    outcome = runConverter({"--list-precincts"});
    EXPECT_EQ(outcome.exitCode, 0);
    // The dialog's order: Polish alphabetical, numbered parts by value.
    const std::string start = "Adamów\nBabice\nBartniki\nBąków\nBełchów\nBiałobrzegi\nBielawy\n";
    EXPECT_EQ(outcome.out.substr(0, start.size()), start);
    // Each run begins and ends with a line end, so whole names are matched. Kiernozia -9 before
    // -10 shows the order by value, as plain text order would put -10 first. Wola is expected
    // twice.
    for (const char* run : {"\nKiernozia -9\nKiernozia -10\nKlewków\n", "\nLisiewice\nŁagiewniki\n",
                            "\nWola\nWola\nWólka Zduńska\nWrzeczko\n", "\nZłaków\nŹrebce\nŻabieniec\n"})
        EXPECT_NE(outcome.out.find(run), std::string::npos) << run;
    EXPECT_TRUE(outcome.out.ends_with("\nŻychów -4\nŻydów\n"));
    std::string expected;
    for (std::string_view name : wsadnik::precinctListOrder())
        expected += std::string(name) + "\n";
    // Covers every name, while the literal runs above fix the order without relying on
    // precinctListOrder.
    EXPECT_EQ(outcome.out, expected);
}

TEST_F(ConverterRun, FormatErrorNamesLineAndItemAndKeepsTheEarlierFile)
{
    // Items are counted through the file, not the line: the first record holds 1 to 5, so 5 is
    // item 6 and 6;x is item 7. In the second row eight items are read, and the missing ninth is
    // named, on the line of the last one found.
    const struct {
        const char* what;
        std::string points;
        std::string where;
    } cases[] = {
        {"semicolon in an item", "1,2,3,4,W\r\n5,6;x,7,8,W\r\n", "Wiersz 2, element 7: element zawiera średnik"},
        {"input ends inside a record", "1,2,3,4,W\r\n5,6,7\r\n",
         "Wiersz 2, element 9: plik kończy się wewnątrz rekordu"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(input(), c.points);
        writeFile(wsad() / "woda.wsd", kEarlier);
        // One kind and all kinds must fail alike; the count below also shows that "all" leaves no
        // file of another kind.
        for (const char* kind : {"W", "all"}) {
            SCOPED_TRACE(kind);
            const auto outcome = runConverter(convert(kind));
            EXPECT_EQ(outcome.exitCode, 2);
            EXPECT_EQ(outcome.out, "");
            EXPECT_EQ(outcome.err, "Niepoprawny format pliku!\n" + c.where + "\n");
            EXPECT_EQ(readFile(wsad() / "woda.wsd"), kEarlier);
            EXPECT_EQ(std::distance(fs::directory_iterator(wsad()), {}), 1);
        }
    }
}

TEST_F(ConverterRun, FailureIsToldAndExitsWithOne)
{
    writeFile(input(), "1,2,3,4,W\r\n");
    // Has no wsad/ in it. The check after each run shows that the converter does not create the
    // folder by itself.
    fs::create_directories(m_root / "bare");
    const std::string missing = (m_root / "brak.txt").string();
    const struct {
        const char* what;
        std::vector<std::string> args;
        std::string told;
    } cases[] = {
        {"no wsad folder",
         {"--app-folder", (m_root / "bare").string(), "--kind", "W", "--kerg", "A1", "--precinct", "Wola",
          input().string()},
         "Nie można utworzyć pliku " + (m_root / "bare" / "wsad" / "woda.wsd").string() + "\n"},
        {"no wsad folder, all kinds",
         {"--app-folder", (m_root / "bare").string(), "--kind", "all", "--kerg", "A1", "--precinct",
          "Wola", input().string()},
         "Nie można utworzyć pliku " + (m_root / "bare" / "wsad" / "co.wsd").string() + "\n"},
        {"missing input", {"--app-folder", app().string(), "--kind", "W", "--kerg", "A1", "--precinct",
                           "Wola", missing},
         "Nie można otworzyć pliku " + missing + "\n"},
        {"folder as input", {"--app-folder", app().string(), "--kind", "W", "--kerg", "A1", "--precinct",
                             "Wola", m_root.string()},
         m_root.string()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto outcome = runConverter(c.args);
        EXPECT_EQ(outcome.exitCode, 1);
        EXPECT_EQ(outcome.out, "");
        // Searched for, not compared whole, because the row with a folder as input expects only
        // its path and leaves the wording open.
        EXPECT_NE(outcome.err.find(c.told), std::string::npos) << outcome.err;
        // No failure may leave a partly written or temporary file behind.
        EXPECT_TRUE(fs::is_empty(wsad()));
        EXPECT_FALSE(fs::exists(m_root / "bare" / "wsad"));
    }
}


// The converter's own output failing, with SIGPIPE at its default as a
// shell gives it.
TEST_F(ConverterRun, FailureToPrintIsReportedAndAClosedPipeIsNoDeath)
{
    writeFile(input(), "1,2,3,4,W\r\n");
    const std::string outputLost = "wsadnik-convert: nie można wypisać wyniku na standardowe wyjście\n";
    const struct {
        const char* what;
        std::vector<std::string> args;
        // A full disk loses output somebody wanted, so it is told and exits with 1. A closed pipe
        // means that the reader has gone, so the run ends with 0 and says nothing.
        bool closedPipe;  // else a full disk
        int exitCode;
        std::string err;
    } cases[] = {
        {"help to a full disk", {"--help"}, false, 1, outputLost},
        {"register to a full disk", {"--list-precincts"}, false, 1, outputLost},
        {"saved, told to a full disk", convert("all"), false, 1, outputLost},
        {"help to a closed pipe", {"--help"}, true, 0, ""},
        {"saved, told to a closed pipe", convert("all"), true, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Emptied for each row, otherwise the eight files of an earlier row would satisfy the
        // count below.
        fs::remove_all(wsad());
        fs::create_directories(wsad());
        int out = -1;
        int pipeEnds[2] = {-1, -1};
        if (c.closedPipe) {
            ASSERT_EQ(pipe(pipeEnds), 0);
            // The reading end is closed before the program starts, so its first write already
            // meets a pipe without a reader.
            close(pipeEnds[0]);
            out = pipeEnds[1];
        } else {
            // Linux lets this device be opened, but every write to it fails as on a full disk.
            out = open("/dev/full", O_WRONLY);
            ASSERT_GE(out, 0);
        }
        ProgramStart to = converter(c.args);
        to.stdoutFd = out;
        const auto outcome = runProgram(to);
        // The test's own copy of the descriptor; left open, one would be lost in each row.
        close(out);
        EXPECT_EQ(outcome.exitCode, c.exitCode);
        EXPECT_EQ(outcome.err, c.err);
        // Tells the rows made by convert(), with nine arguments, from those with a single option,
        // which save nothing.
        if (c.args.size() > 2) {
            // Losing the message must not undo the work: all eight batch files are there, and the
            // one for W starts with its header.
            EXPECT_EQ(std::distance(fs::directory_iterator(wsad()), {}), 8);
            const std::string header = expected::headerLine(expected::kind("W"));
            EXPECT_EQ(readFile(wsad() / "woda.wsd").substr(0, header.size()), header);
        }
    }
}

}  // namespace
