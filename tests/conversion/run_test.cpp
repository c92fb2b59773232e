/*
 * Runs whole conversions in a temporary application folder and compares the outcome, the messages
 * word for word and the bytes of the batch files. A test writes a point file through AppFolder,
 * hands its path to the convert helper, and builds the expected bytes with recordLine for the
 * records and batchFile around them. Tests of failed runs that need an earlier batch file first
 * make a good one, keep its bytes, run the failing conversion and compare. Cases that rest on
 * FIFOs, fork or file size limits are left out on Windows, and the last test calls fitsBatchField
 * directly.
 */
#include "batchfield.h"
#include "conversionrun.h"
#include "expected.h"
#include "messages.h"
#include "testfiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>

#ifndef _WIN32
#include "childprocess.h"

#include <sys/stat.h>
#endif

namespace wsadnik {
namespace {

namespace fs = std::filesystem;
using expected::batchFile;
using expected::recordLine;
using test::AppFolder;
using test::Converted;
using test::readFile;

const expected::Kind& kWater = expected::kind("W");

// The suffix carries the case data as ;number;precinct; and ends up in the record lines. A test
// that passes its own suffix has to give the same one to recordLine, or the expected bytes would
// differ.
Converted convert(const AppFolder& app, const std::string& input, std::string_view caption,
                  std::string_view suffix = expected::kCase.suffix)
{
    return test::convert(app.path(), input, caption, suffix);
}

// The saved message: the batch file, then the points written into it.
std::vector<std::string> savedIn(const AppFolder& app, std::string_view file, std::string_view points)
{
    // One message in a vector, so that it compares directly with run.messages; callers that add a
    // note or check one message of several take element 0. The points come as text because a count
    // of zero carries a remark in brackets.
    return {"Dane zapisano w pliku " + app.batch(file).string() + "\nZapisano punktów: " + std::string(points)};
}

TEST(ConversionRun, WritesTheRecordLineByteForByte)
{
    AppFolder app;
    // The blanks after the commas must not reach the batch file: "15, 512" comes out as "15;512".
    const Converted run = convert(app, app.write("p.txt", "15, 512, 634, 10, W\r\n"), "W");
    EXPECT_EQ(run.result.outcome, ConversionOutcome::Saved);
    EXPECT_EQ(run.messages, savedIn(app, "woda.wsd", "1"));
    EXPECT_EQ(readFile(app.batch("woda.wsd")), batchFile(kWater, recordLine(kWater, "15;512;634;10")));
    // Also shows that no working file is left beside the batch file.
    EXPECT_EQ(app.batchFolder(), std::vector<std::string>{"woda.wsd"});
}

// Enough records to fill the write buffer several times over, every line
// plain as most files are, with case data short and long.
TEST(ConversionRun, ManyRecordsAreWrittenWholeWhateverTheCaseDataLength)
{
    // Ten times as long as K-12/04 with its 7 characters, so the record lines grow and the ends of
    // the write buffer fall at other places in them.
    const std::string longNumber(70, '7');
    for (const std::string& number : {std::string("K-12/04"), longNumber}) {
        SCOPED_TRACE(number.size());
        AppFolder app;
        const std::string suffix = ";" + number + ";Wola;";
        std::string input;
        std::string records;
        for (int i = 1; i <= 30000; ++i) {
            const std::string n = std::to_string(i);
            // Every third record is of kind K and must be passed over, which leaves 20,000 of the
            // 30,000 for the water file.
            input += n + ",5512345.12,4567890.34,150.00," + (i % 3 == 0 ? "K" : "W") + "\r\n";
            if (i % 3 != 0)
                records += recordLine(kWater, n + ";5512345.12;4567890.34;150.00", suffix);
        }
        const Converted run = convert(app, app.write("p.txt", input), "W", suffix);
        EXPECT_EQ(run.result.outcome, ConversionOutcome::Saved);
        // Compared inside EXPECT_TRUE, since on a difference EXPECT_EQ would print both texts,
        // 20,000 records each.
        EXPECT_TRUE(readFile(app.batch("woda.wsd")) == batchFile(kWater, records));
    }
}

TEST(ConversionRun, FileWithoutRecordsOfTheKindHasTwoLines)
{
    struct Case {
        const char* name;
        std::string input;
        std::string note;  // the line on records of no kind, if any
    };
    const Case cases[] = {
        {"empty file", "", ""},
        {"blank lines only", "\r\n  \r\n", ""},
        {"other kinds only", "1,2,3,4,K\r\n9,1,2,3,G\r\n", ""},
        // Taken by no kind: skipped, and told.
        {"codes of no kind", "1,2,3,4,K\r\n5,6,7,8,\"W \"\r\n9,1,2,3,WW\r\n4,5,6,7,woda\r\n",
         "\nPominięto rekordów z nieznanym kodem rodzaju: 3; pierwszy w wierszu 2: „5”, „6”, „7”, „8”, „W ”"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppFolder app;
        const Converted run = convert(app, app.write("p.txt", c.input), "W");
        EXPECT_EQ(run.result.outcome, ConversionOutcome::Saved);
        const std::vector<std::string> saved = savedIn(app, "woda.wsd", "0 (plik nie zawiera punktów rodzaju W)");
        // The note is joined to the saved message and is not a message of its own, so the list
        // still has one element.
        EXPECT_EQ(run.messages, std::vector<std::string>{saved[0] + c.note});
        // A run without records still writes the file, with what batchFile puts around an empty
        // list of records.
        EXPECT_EQ(readFile(app.batch("woda.wsd")), batchFile(kWater, ""));
    }
}

// A long file goes mostly through the bulk reader: the count it tells must
// still be every record written.
TEST(ConversionRun, TellsHowManyPointsALongFileGave)
{
    AppFolder app;
    std::string input;
    for (int i = 0; i < 3000; ++i)
        input += std::to_string(i) + ",512,634,10," + (i % 3 == 0 ? "T" : "w") + "\r\n";
    // Of the numbers 0 to 2999, 1000 are multiples of 3 and get T. The other 2000 get a lower-case
    // w, which counts as W.
    const Converted run = convert(app, app.write("p.txt", input), "W");
    EXPECT_EQ(run.result.outcome, ConversionOutcome::Saved);
    EXPECT_EQ(run.messages, savedIn(app, "woda.wsd", "2000"));
}

TEST(ConversionRun, EachKindTakesOnlyItsOwnRecordsInInputOrder)
{
    AppFolder app;
    // Record 6 is split over two lines and still makes one record, since five items do so wherever
    // the lines end. Codes match in either case, the quotes around 7 are dropped, and 0016.50
    // keeps its zeros because items are copied as text.
    const std::string input = app.write("p.txt",
        "1,10,20,30,W\r\n2,11,21,31,tV\r\n3,12,22,32,T\r\n4,13,23,33,i\r\n"
        "5,14,24,34,cO\r\n6,15\r\n25,35,w\r\n\"7\",0016.50,26,36,TV\r\n");
    struct Case {
        std::string_view caption;
        std::vector<std::string_view> records;  // items 1-4 of each record line
        std::string_view points;
    };
    const Case cases[] = {
        {"W", {"1;10;20;30", "6;15;25;35"}, "2"},
        {"TV", {"2;11;21;31", "7;0016.50;26;36"}, "2"},
        {"T", {"3;12;22;32"}, "1"},
        {"I", {"4;13;23;33"}, "1"},
        {"CO", {"5;14;24;34"}, "1"},
        {"E", {}, "0 (plik nie zawiera punktów rodzaju E)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        const expected::Kind& kind = expected::kind(c.caption);
        std::string records;
        for (std::string_view items : c.records)
            records += recordLine(kind, items);
        const Converted run = convert(app, input, c.caption);
        EXPECT_EQ(run.result.outcome, ConversionOutcome::Saved);
        EXPECT_EQ(run.messages, savedIn(app, kind.file, c.points));
        EXPECT_EQ(readFile(app.batch(kind.file)), batchFile(kind, records));
    }
    EXPECT_EQ(app.batchFolder().size(), std::size(cases));  // each run wrote only its own file
}

TEST(ConversionRun, AllKindsAtOnceMatchOneKindAtATime)
{
    // Two folders, because both ways write files of the same names and the later run would replace
    // the earlier file. Both read the same input, which lies in the second folder.
    AppFolder one;
    AppFolder all;
    const std::string text = "1,10,20,30,W\r\n2,11,21,31,tV\r\n3,12,22,32,g\r\n4,1,2,3,X\r\n";
    const std::string input = all.write("p.txt", text);
    std::vector<std::string> files;
    for (const expected::Kind& kind : expected::kKinds) {
        // The result is not looked at here; a run that failed would show as a missing file when
        // the two sets are compared.
        convert(one, input, kind.caption);
        files.emplace_back(kind.file);
    }
    const std::map<std::string, std::string> oneAtATime = test::batchesIn(one.path());
    const Converted run = test::convert(all.path(), input, allPointKinds());
    EXPECT_EQ(run.result.outcome, ConversionOutcome::Saved);
    // Asserted, because elements up to number 5 are read next.
    ASSERT_EQ(run.messages.size(), 8u);
    EXPECT_EQ(run.messages[0], savedIn(all, "co.wsd", "0 (plik nie zawiera punktów rodzaju CO)")[0]);
    EXPECT_EQ(run.messages[2], savedIn(all, "gaz.wsd", "1")[0]);
    EXPECT_EQ(run.messages[5], savedIn(all, "tv.wsd", "1")[0]);
    // The counts stand in the order of the messages: place 2 is gaz.wsd, place 5 is tv.wsd, and
    // the 1 at place 6 is the W record. The X record belongs to no kind and is missing from the
    // sum.
    EXPECT_EQ(run.result.points, (std::vector<std::uint64_t>{0, 0, 1, 0, 0, 1, 1, 0}));
    EXPECT_EQ(run.batches, oneAtATime);
    // The folder's list is compared element by element in sorted order, so the names taken from
    // the table are sorted first.
    std::ranges::sort(files);
    EXPECT_EQ(all.batchFolder(), files);
}

TEST(ConversionRun, LaterConversionReplacesTheEarlierFile)
{
    AppFolder app;
    // The first input has two records and the second has one, so a file that was added to, or
    // overwritten only in part, would differ from the single line expected.
    convert(app, app.write("a.txt", "1,2,3,4,W\r\n5,6,7,8,W\r\n"), "W");
    const Converted run = convert(app, app.write("b.txt", "9,9,9,9,w\r\n"), "W");
    EXPECT_EQ(run.result.outcome, ConversionOutcome::Saved);
    EXPECT_EQ(readFile(app.batch("woda.wsd")), batchFile(kWater, recordLine(kWater, "9;9;9;9")));
    EXPECT_EQ(app.batchFolder(), std::vector<std::string>{"woda.wsd"});
}

// The exact words the user sees, written out apart from the program, so a change of wording there
// has to be made here too. at() throws for a problem without an entry, which GoogleTest reports as
// a failed test.
const std::map<FormatProblem, std::string> kProblemText = {
    {FormatProblem::EndInsideRecord, "plik kończy się wewnątrz rekordu"},
    {FormatProblem::Semicolon, "element zawiera średnik"},
    {FormatProblem::ControlCharacter, "element zawiera znak sterujący"},
    {FormatProblem::NotWindows1250, "element zawiera znak spoza strony kodowej Windows-1250"},
    {FormatProblem::UnclosedQuote, "niezamknięty cudzysłów"},
    {FormatProblem::TextAfterQuote, "tekst po cudzysłowie zamykającym"},
    {FormatProblem::ItemTooLong, "element jest za długi"},
};

// A malformed file is told and leaves the earlier batch file exactly as it was.
TEST(ConversionRun, MalformedInputKeepsTheEarlierFile)
{
    struct Case {
        const char* name;
        std::string input;
        FormatProblem problem;
        std::uint64_t line;
        std::uint64_t item;
    };
    // Item numbers run on through the file. Seven items are one whole record and two more, so the
    // first missing one is 8; the character 日 opens the second record and is item 6.
    const Case cases[] = {
        {"seven items", "1,2,3,4,W\r\n5,6\r\n", FormatProblem::EndInsideRecord, 2, 8},
        {"semicolon in an item", "1,2;5,3,4,W\r\n", FormatProblem::Semicolon, 1, 2},
        {"line break injected by a control character", "1,2,3,4\x0B" "5,W\r\n", FormatProblem::ControlCharacter, 1, 4},
        {"unclosed quote", "\"1,2,3,4,W\r\n", FormatProblem::UnclosedQuote, 1, 1},
        {"text after a quote", "\"1\"x,2,3,4,W\r\n", FormatProblem::TextAfterQuote, 1, 1},
        {"character outside Windows-1250", "\xEF\xBB\xBF" "1,2,3,4,W\r\n日,2,3,4,W\r\n", FormatProblem::NotWindows1250, 2, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppFolder app;
        // Gives the folder an earlier batch file to lose; without one, the comparison with its
        // bytes below would prove nothing.
        convert(app, app.write("good.txt", "1,2,3,4,W\r\n"), "W");
        const std::string before = readFile(app.batch("woda.wsd"));
        const Converted run = convert(app, app.write("bad.txt", c.input), "W");
        EXPECT_EQ(run.result.outcome, ConversionOutcome::FormatError);
        // The first line is the message itself; the second says where and what.
        EXPECT_EQ(run.messages, std::vector<std::string>{"Niepoprawny format pliku!\nWiersz " + std::to_string(c.line)
                                                         + ", element " + std::to_string(c.item) + ": "
                                                         + kProblemText.at(c.problem)});
        EXPECT_EQ(run.result.problem, c.problem);
        EXPECT_EQ(run.result.line, c.line);
        EXPECT_EQ(run.result.item, c.item);
        EXPECT_EQ(readFile(app.batch("woda.wsd")), before);
        EXPECT_EQ(app.batchFolder(), std::vector<std::string>{"woda.wsd"});
    }
}

#ifndef _WIN32  // FIFOs and /dev; Windows has its own cases
TEST(ConversionRun, FailuresAreToldAndTouchNothing)
{
    AppFolder app;
    const std::string good = app.write("good.txt", "1,2,3,4,W\r\n");
    convert(app, good, "W");
    const std::string before = readFile(app.batch("woda.wsd"));
    const std::string batch = app.batch("woda.wsd").string();
    const std::string missing = (app.root() / "brak.txt").string();
    const std::string fifo = (app.root() / "fifo").string();
    // Opening a FIFO for reading normally waits for a writer, and /dev/zero has no end, so a run
    // that took either for a plain file would hang and not fail.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);

    struct Case {
        const char* name;
        std::string input;
        FailureCause cause;
        std::vector<std::string> messages;
    };
    const Case cases[] = {
        {"missing input", missing, FailureCause::CannotOpenInput, {"Nie można otworzyć pliku " + missing}},
        {"FIFO without a writer", fifo, FailureCause::CannotOpenInput, {"Nie można otworzyć pliku " + fifo}},
        {"device", "/dev/zero", FailureCause::CannotOpenInput, {"Nie można otworzyć pliku /dev/zero"}},
        // A double-click with no file selected stays silent.
        {"folder", app.path() + "/", FailureCause::InputIsFolder, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Converted run = convert(app, c.input, "W");
        // Silence does not mean success: the folder case has the outcome Failed too, and only its
        // cause and its empty list of messages set it apart.
        EXPECT_EQ(run.result.outcome, ConversionOutcome::Failed);
        EXPECT_EQ(run.result.cause, c.cause);
        EXPECT_EQ(run.messages, c.messages);
        EXPECT_EQ(readFile(batch), before);
        EXPECT_EQ(app.batchFolder(), std::vector<std::string>{"woda.wsd"});
    }
}
#endif

TEST(ConversionRun, ReadOnlyBatchFileIsNotReplaced)
{
    // Judged by the mark itself, so it holds for root too.
    AppFolder app;
    const std::string input = app.write("p.txt", "1,2,3,4,W\r\n");
    convert(app, input, "W");
    const std::string before = readFile(app.batch("woda.wsd"));
    // Takes the write bits from the file and leaves the folder writable. On POSIX a rename over
    // such a file would succeed, so the run has to look at the mark itself before it replaces
    // anything.
    fs::permissions(app.batch("woda.wsd"), fs::perms::owner_read | fs::perms::group_read);
    // The new input has other numbers than the first, so a file replaced in spite of the mark
    // would differ from the bytes kept before.
    const Converted run = convert(app, app.write("q.txt", "9,9,9,9,W\r\n"), "W");
    EXPECT_EQ(run.result.outcome, ConversionOutcome::Failed);
    EXPECT_EQ(run.result.cause, FailureCause::CannotCreateOutput);
    EXPECT_EQ(run.messages, std::vector<std::string>{"Nie można utworzyć pliku " + app.batch("woda.wsd").string()});
    EXPECT_EQ(readFile(app.batch("woda.wsd")), before);
    EXPECT_EQ(app.batchFolder(), std::vector<std::string>{"woda.wsd"});
}

TEST(ConversionRun, MissingOrBlockedBatchFolderIsTold)
{
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas capture nothing; the folder comes
        // in as the argument.
        void (*prepare)(const AppFolder&);
    };
    const Case cases[] = {
        {"no wsad folder", [](const AppFolder& app) { fs::remove(app.root() / "wsad"); }},
        {"wsad is a file", [](const AppFolder& app) {
             // fs::remove deletes a folder only while it is empty, which holds here because no
             // conversion has run in it yet.
             fs::remove(app.root() / "wsad");
             app.write("wsad", "x");
         }},
        {"batch file is a folder", [](const AppFolder& app) { fs::create_directory(app.batch("woda.wsd")); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppFolder app;
        const std::string input = app.write("p.txt", "1,2,3,4,W\r\n");
        // Comes after the input is written. The input lies beside wsad and not in it, so a case
        // spoils the place of the output alone and the cause cannot be the input.
        c.prepare(app);
        const Converted run = convert(app, input, "W");
        EXPECT_EQ(run.result.outcome, ConversionOutcome::Failed);
        EXPECT_EQ(run.result.cause, FailureCause::CannotCreateOutput);
        // The three causes share one message, which names the batch file even when the folder is
        // what is missing.
        EXPECT_EQ(run.messages, std::vector<std::string>{"Nie można utworzyć pliku " + app.batch("woda.wsd").string()});
    }
}

#ifndef _WIN32  // fork and file size limits
TEST(ConversionRun, WriteFailureIsToldAndKeepsTheEarlierFile)
{
    AppFolder app;
    convert(app, app.write("good.txt", "1,2,3,4,W\r\n"), "W");
    const std::string before = readFile(app.batch("woda.wsd"));
    std::string big;
    // Makes about 1.9 MB of input. The record lines that come of it go far beyond the 64 KiB
    // limit, so the write breaks off when much of the file is still to come.
    for (int i = 0; i < 50000; ++i)
        big += std::to_string(i) + ",5512345.12,4567890.34,210.50,W\r\n";
    const std::string input = app.write("big.txt", big);

    // The limit holds in the child process, and this one stays free of it. The child works in the
    // same folder, so the checks after it see what its run left there.
    const int exitCode = test::inChildWithFileLimit(64 * 1024, [&] {
        const Converted run = convert(app, input, "W");
        const bool told = run.messages == std::vector<std::string>{"Błąd zapisu pliku " + app.batch("woda.wsd").string()};
        // The child hands back nothing but its exit code, so cause and message are folded into it:
        // 0 when both match, otherwise 1.
        return run.result.cause == FailureCause::CannotWriteOutput && told ? 0 : 1;
    });
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(readFile(app.batch("woda.wsd")), before);
    EXPECT_EQ(app.batchFolder(), std::vector<std::string>{"woda.wsd"});
}
#endif

// Good case data is two fields that are not empty, with a semicolon before, between and after
// them. Of the bad ones, ";A;B;C;" has a field too many, ";A;B" lacks the last semicolon and
// "A;B;" the first, ";A\r\n;B;" would break the record line in two, and 日 has no place in
// Windows-1250.
TEST(ConversionRun, CaseDataThatWouldShiftColumnsIsRefused)
{
    // Empty fields too: a window path can close the dialog with nothing filled.
    const std::string_view bad[] = {"", ";A;B;C;", ";A\r\n;B;", ";A;B", ";日;B;", "A;B;", ";;;", ";;X;", ";A;;"};
    for (std::string_view suffix : bad) {
        SCOPED_TRACE(suffix);
        AppFolder app;
        const Converted run = convert(app, app.write("p.txt", "1,2,3,4,W\r\n"), "W", suffix);
        EXPECT_EQ(run.result.outcome, ConversionOutcome::Failed);
        EXPECT_EQ(run.result.cause, FailureCause::BadCaseData);
        EXPECT_EQ(run.messages, std::vector<std::string>{"Niepoprawne dane uzupełniające do konwersji"});
        // The point file is good and would give a record, yet no batch file may appear, not even
        // an empty one.
        EXPECT_TRUE(app.batchFolder().empty());
    }
    AppFolder app;
    // A field of blanks is not an empty field and passes, while the same place left empty in
    // ";;X;" is refused above.
    EXPECT_EQ(convert(app, app.write("p.txt", "1,2,3,4,W\r\n"), "W", ";   ;X;").result.outcome,
              ConversionOutcome::Saved);
}

TEST(BatchField, RefusesWhatTheFormatCannotCarry)
{
    EXPECT_TRUE(fitsBatchField("K-12/04"));
    EXPECT_TRUE(fitsBatchField("   "));
    // The text is given as UTF-8 and judged by whether Windows-1250 has the character: it has the
    // Polish letters and the euro sign, and lacks the two characters of 日本 below.
    EXPECT_TRUE(fitsBatchField("Łódź €"));
    EXPECT_FALSE(fitsBatchField("a;b"));
    EXPECT_FALSE(fitsBatchField("a\tb"));
    EXPECT_FALSE(fitsBatchField("a\nb"));
    // 7F is a control character that lies above the printable ASCII range, so a test for values
    // below the space alone would let it through.
    EXPECT_FALSE(fitsBatchField("a\x7F"));
    EXPECT_FALSE(fitsBatchField("日本"));
    // Windows-1250 uses the byte 85 for the ellipsis, but these two bytes are the character
    // U+0085, which is a different one and must not pass for it.
    EXPECT_FALSE(fitsBatchField("\xC2\x85"));  // a C1 control
}

}  // namespace
}  // namespace wsadnik
