// What only Windows has: device names, the read-only attribute, drive
// letters, both separators, and names in UTF-16 whatever the ANSI code page.
#include "conversionrun.h"
#include "expected.h"
#include "testfiles.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace wsadnik {
namespace {

namespace fs = std::filesystem;
using test::AppFolder;
using test::Converted;
using test::fromUtf8;
using test::readFile;

// Must stay above kWaterFile: constants of one source file are initialised in the order they
// stand, and the next one uses this reference.
const expected::Kind& kWater = expected::kind("W");
const std::string kWaterFile = expected::batchFile(kWater, expected::recordLine(kWater, "1;2;3;4"));

// Paths are handed around as UTF-8; std::filesystem takes that only as char8_t.
std::string utf8(const fs::path& path)
{
    // In C++20 u8string gives char8_t text, which does not convert to std::string, so it is copied
    // unit by unit. The bytes stay the same.
    const std::u8string text = path.u8string();
    return {text.begin(), text.end()};
}

Converted convertWater(const std::string& input, const std::string& folder)
{
    return test::convert(folder, input, "W");
}

// A first, good conversion leaves a batch file, and each bad input then has to leave both its
// bytes and the folder's list of names unchanged.
TEST(WindowsPaths, DevicesAreRefusedAndTouchNothing)
{
    AppFolder app;
    const std::string good = app.write("good.txt", "1,2,3,4,W\r\n");
    // An ASSERT, since without a saved file the comparisons below would have nothing to hold on
    // to.
    ASSERT_EQ(convertWater(good, app.path()).result.outcome, ConversionOutcome::Saved);
    const std::string before = readFile(app.batch("woda.wsd"));
    const std::string missing = app.path() + "\\brak.txt";
    struct Case {
        std::string input;
        FailureCause cause;
        // The whole list is compared, so an empty one demands that nothing is told.
        std::vector<std::string> messages;
    };
    const Case cases[] = {
        {"NUL", FailureCause::CannotOpenInput, {"Nie można otworzyć pliku NUL"}},
        {"CON", FailureCause::CannotOpenInput, {"Nie można otworzyć pliku CON"}},
        {"nul", FailureCause::CannotOpenInput, {"Nie można otworzyć pliku nul"}},
        {missing, FailureCause::CannotOpenInput, {"Nie można otworzyć pliku " + missing}},
        // A double-click with no file selected stays silent.
        {app.path() + "\\", FailureCause::InputIsFolder, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        const Converted run = convertWater(c.input, app.path());
        EXPECT_EQ(run.result.outcome, ConversionOutcome::Failed);
        EXPECT_EQ(run.result.cause, c.cause);
        EXPECT_EQ(run.messages, c.messages);
        // Checked inside the loop, so that a change is blamed on the input that caused it.
        EXPECT_EQ(readFile(app.batch("woda.wsd")), before);
        EXPECT_EQ(app.batchFolder(), std::vector<std::string>{"woda.wsd"});
    }
}

TEST(WindowsPaths, ReadOnlyAttributeKeepsTheBatchFile)
{
    AppFolder app;
    ASSERT_EQ(convertWater(app.write("p.txt", "1,2,3,4,W\r\n"), app.path()).result.outcome,
              ConversionOutcome::Saved);
    const std::string before = readFile(app.batch("woda.wsd"));
    // The wide form of the path goes with the W function, so the ANSI code page plays no part.
    const std::wstring batch = app.batch("woda.wsd").wstring();
    // If the attribute could not be set, the conversion below would succeed for a reason that has
    // nothing to do with the test.
    ASSERT_TRUE(SetFileAttributesW(batch.c_str(), FILE_ATTRIBUTE_READONLY));

    // The values differ from those of the first run, so an overwritten batch file would show in
    // the comparison with before.
    const Converted run = convertWater(app.write("q.txt", "9,9,9,9,W\r\n"), app.path());
    EXPECT_EQ(run.result.outcome, ConversionOutcome::Failed);
    EXPECT_EQ(run.result.cause, FailureCause::CannotCreateOutput);
    EXPECT_EQ(run.messages,
              std::vector<std::string>{"Nie można utworzyć pliku " + app.path() + "\\wsad\\woda.wsd"});
    EXPECT_EQ(readFile(app.batch("woda.wsd")), before);
    EXPECT_EQ(app.batchFolder(), std::vector<std::string>{"woda.wsd"});
    // The folder helper must still be able to clear it away.
}

TEST(WindowsPaths, PolishNamesAndBothSeparators)
{
    AppFolder app;
    // The source literal is UTF-8; fromUtf8 makes a path of it. The application folder and the
    // input's folder both get Polish names, so reading and writing are each put to the test.
    const fs::path folder = app.root() / fromUtf8("Zażółć gęślą jaźń");
    fs::create_directories(folder / "wsad");
    fs::create_directories(app.root() / fromUtf8("Łódź"));
    const fs::path input = app.root() / fromUtf8("Łódź") / fromUtf8("punkty ŁĄKA.txt");
    std::ofstream(input, std::ios::binary) << "1,2,3,4,W\r\n";
    // The same text is expected for all three spellings of the input, as it names only the output,
    // and that with backslashes.
    const std::string saved = "Dane zapisano w pliku " + utf8(folder) + "\\wsad\\woda.wsd"
                              + "\nZapisano punktów: 1";

    struct Case {
        const char* name;
        std::string input;
    };
    std::string forward = utf8(input);
    std::ranges::replace(forward, '\\', '/');
    std::string mixed = forward;
    // Changes just the first separator: C:/a/b becomes C:\a/b.
    mixed[mixed.find('/')] = '\\';
    const Case cases[] = {
        {"backslashes", utf8(input)},
        {"forward slashes", forward},
        {"both", mixed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has to write the file anew; one left by the case before would hide a failure.
        // On the first pass there is nothing to remove, which is no error.
        fs::remove(folder / "wsad" / "woda.wsd");
        const Converted run = convertWater(c.input, utf8(folder));
        EXPECT_EQ(run.result.outcome, ConversionOutcome::Saved);
        EXPECT_EQ(run.messages, std::vector<std::string>{saved});
        EXPECT_EQ(readFile(folder / "wsad" / "woda.wsd"), kWaterFile);
    }

    // A failure names the Polish path too.
    const std::string missing = utf8(app.root() / fromUtf8("Łódź") / fromUtf8("brak ż.txt"));
    EXPECT_EQ(convertWater(missing, utf8(folder)).messages,
              std::vector<std::string>{"Nie można otworzyć pliku " + missing});
}

// A drive whose root is a folder of the test's own: a letter defined as subst
// does, or, where the system cannot (wine), the drive the test run was given
// in WSADNIK_TEST_DRIVE.
class DriveRoot {
public:
    // Tries the letters from W down to P and stops at the first that works. If none does, the
    // drive named by the environment variable is the last resort, and without it ok() stays false.
    explicit DriveRoot(const fs::path& target)
    {
        for (wchar_t letter = L'W'; letter >= L'P' && m_drive.empty(); --letter) {
            const std::wstring drive{letter, L':'};
            // Only a letter with no root is free to define; any other belongs to a drive of the
            // machine. The call wants the root with its backslash.
            if (GetDriveTypeW((drive + L"\\").c_str()) != DRIVE_NO_ROOT_DIR)
                continue;
            if (!DefineDosDeviceW(0, drive.c_str(), target.wstring().c_str()))
                continue;
            m_defined = drive;
            // A definition that was accepted need not work. The target already holds wsad, so
            // finding that folder through the letter proves the drive leads there.
            if (GetFileAttributesW((drive + L"\\wsad").c_str()) != INVALID_FILE_ATTRIBUTES)
                m_drive = drive;
        }
        if (m_drive.empty() && _wgetenv(L"WSADNIK_TEST_DRIVE")) {
            m_drive = _wgetenv(L"WSADNIK_TEST_DRIVE");
            m_made = fs::path(m_drive + L"\\wsad");
            std::error_code error;
            if (!fs::create_directory(m_made, error))
                m_drive.clear();
        }
    }
    ~DriveRoot()
    {
        std::error_code ignored;
        if (!m_made.empty())
            fs::remove_all(m_made, ignored);
        if (!m_defined.empty())
            DefineDosDeviceW(DDD_REMOVE_DEFINITION, m_defined.c_str(), nullptr);
    }
    // A copy would undo the drive a second time, while the other object still used it.
    DriveRoot(const DriveRoot&) = delete;
    DriveRoot& operator=(const DriveRoot&) = delete;

    bool ok() const { return !m_drive.empty(); }
    // The letter and colon without a separator, such as W:, so that the test can add either kind
    // itself.
    std::string drive() const { return utf8(fs::path(m_drive)); }
    fs::path batch() const { return fs::path(m_drive + L"\\wsad\\woda.wsd"); }

private:
    std::wstring m_drive;
    std::wstring m_defined;
    fs::path m_made;
};

TEST(WindowsPaths, DriveRootAsApplicationFolderDoublesNoSeparator)
{
    AppFolder app;
    const std::string input = app.write("p.txt", "1,2,3,4,W\r\n");
    // Declared after app, so it is destroyed first and the drive is gone before its folder is
    // deleted.
    DriveRoot root(app.root());
    if (!root.ok())
        GTEST_SKIP() << "no drive letter could be given to a folder here";
    // The folder is given with its separator already at the end, once of each kind.
    for (const std::string& folder : {root.drive() + "\\", root.drive() + "/"}) {
        SCOPED_TRACE(folder);
        const Converted run = convertWater(input, folder);
        EXPECT_EQ(run.result.outcome, ConversionOutcome::Saved);
        EXPECT_EQ(run.messages,
                  std::vector<std::string>{"Dane zapisano w pliku " + folder + "wsad\\woda.wsd"
                                           + "\nZapisano punktów: 1"});
        EXPECT_EQ(readFile(root.batch()), kWaterFile);
    }
}

}  // namespace
}  // namespace wsadnik
