#include "kinds.h"
#include "precincts.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <unistd.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct Outcome {
    int exitCode = -1;
    std::string out;
    std::string err;
};

std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void writeFile(const fs::path& path, std::string_view bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// Batch file texts as the core must write them: Windows-1250, CR LF.
const std::string kWaterHeader =
    "#Punkty wodoci\xB9gowe ZUDP=_code.n;NRI;_X;_Y;_H;NSP;MJS.n;MPD.n;BLP.n;STS.n\r\n";
const std::string kSpecialHeader =
    "#Punkty specjalne ZUDP=_code.n;NRI;_X;_Y;_H;NSP;MJS.n;MPD.n;BLP.n;STS.n\r\n";
const std::string kSewerHeader =
    "#Punkty kanalizacyjne ZUDP=_code.n;NRI;_X;_Y;_H;NSP;MJS.n;MPD.n;BLP.n;STS.n\r\n";
const std::string kEnd = "#_KONIEC\r\n";
const std::string kEarlier = "wcze\xB6niejszy plik\r\n";

// Every test gets its own application folder with an empty wsad/ beside a point file.
class ConverterRun : public testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "wsadnik-convert-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_root = pattern;
        fs::create_directories(wsad());
    }

    void TearDown() override { fs::remove_all(m_root); }

    fs::path app() const { return m_root / "app"; }
    fs::path wsad() const { return app() / "wsad"; }
    fs::path input() const { return m_root / "punkty.txt"; }

    Outcome run(const std::vector<std::string>& args, const fs::path& program = WSADNIK_CONVERT,
                const fs::path& workingFolder = {})
    {
        const fs::path out = m_root / "stdout", err = m_root / "stderr";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (!workingFolder.empty())
            posix_spawn_file_actions_addchdir_np(&actions, workingFolder.c_str());

        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const std::string& arg : args)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);

        Outcome outcome;
        pid_t pid = 0;
        const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0) {
            ADD_FAILURE() << "cannot start " << program;
            return outcome;
        }
        int status = 0;
        waitpid(pid, &status, 0);
        outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        outcome.out = readFile(out);
        outcome.err = readFile(err);
        return outcome;
    }

    // A complete, valid command line; tests replace what they probe.
    std::vector<std::string> convert(const std::string& kind, const std::string& kerg = "K-12/04",
                                     const std::string& precinct = "Łaźniki") const
    {
        return {"--app-folder", app().string(), "--kind", kind, "--kerg", kerg,
                "--precinct", precinct, input().string()};
    }

    // The saved message's two lines: the batch file, the points written.
    std::string savedLine(const std::string& file, const std::string& points = "1") const
    {
        return "Dane zapisano w pliku " + (wsad() / file).string() + "\nZapisano punktów: " + points + "\n";
    }

    fs::path m_root;
};

TEST_F(ConverterRun, OneKindIsWrittenByteForByte)
{
    writeFile(input(), "15,512,634,10,W\r\n16,\"5 12\",634,10,tv\r\n17,1,2\r\n3,w\r\n18,1,2,3,K\r\n");
    const std::string precinct = ";K-12/04;\xA3" "a\x9Fniki;P;1;2;\r\n";  // Łaźniki in Windows-1250
    const struct {
        std::string kind, file, bytes, points;
    } cases[] = {
        {"W", "woda.wsd",
         kWaterHeader + "GZPWPZ;15;512;634;10" + precinct + "GZPWPZ;17;1;2;3" + precinct + kEnd, "2"},
        {"tv", "tv.wsd", kSpecialHeader + "GZPSPZ;16;5 12;634;10" + precinct + kEnd, "1"},
        {"k", "kanaliza.wsd", kSewerHeader + "GZPKPZ;18;1;2;3" + precinct + kEnd, "1"},
        {"I", "inne.wsd", kSpecialHeader + kEnd, "0 (plik nie zawiera punktów rodzaju I)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        const Outcome outcome = run(convert(c.kind));
        EXPECT_EQ(outcome.exitCode, 0);
        EXPECT_EQ(outcome.out, savedLine(c.file, c.points));
        EXPECT_EQ(outcome.err, "");
        EXPECT_EQ(readFile(wsad() / c.file), c.bytes);
    }
}

TEST_F(ConverterRun, AllWritesEveryKindFromOneReading)
{
    std::string points;
    int number = 0;
    for (const wsadnik::PointKind& kind : wsadnik::pointKinds())
        points += std::to_string(++number) + ",1,2,3," + std::string(kind.caption) + "\n";
    writeFile(input(), points);

    const Outcome outcome = run(convert("all"));
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_EQ(outcome.err, "");
    std::string saved;
    number = 0;
    for (const wsadnik::PointKind& kind : wsadnik::pointKinds()) {
        SCOPED_TRACE(std::string(kind.caption));
        saved += savedLine(std::string(kind.outputFile));
        const std::string bytes = readFile(wsad() / kind.outputFile);
        const std::string line = std::string(kind.objectCode) + ";" + std::to_string(++number)
                               + ";1;2;3;K-12/04;\xA3" "a\x9Fniki;P;1;2;\r\n";
        EXPECT_NE(bytes.find("ZUDP=_code.n;NRI;_X;_Y;_H;NSP;MJS.n;MPD.n;BLP.n;STS.n\r\n" + line + kEnd),
                  std::string::npos)
            << bytes;
    }
    EXPECT_EQ(outcome.out, saved);
}

TEST_F(ConverterRun, AppFolderDefaultsToTheProgramsFolderAndIsShownInFull)
{
    writeFile(input(), "1,2,3,4,W\r\n");
    fs::copy_file(WSADNIK_CONVERT, app() / "wsadnik-convert");
    const std::vector<std::string> noFolder{"--kind", "W", "--kerg", "A1", "--precinct", "Wola",
                                            input().string()};
    Outcome outcome = run(noFolder, app() / "wsadnik-convert");
    EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
    EXPECT_EQ(outcome.out, savedLine("woda.wsd"));

    const std::vector<std::string> relative{"--app-folder", "app/", "--kind", "W", "--kerg", "A1",
                                            "--precinct", "Wola", "punkty.txt"};
    outcome = run(relative, WSADNIK_CONVERT, m_root);
    EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
    EXPECT_EQ(outcome.out, savedLine("woda.wsd"));
}

TEST_F(ConverterRun, BadCommandLineIsRefusedBeforeAnyFileIsTouched)
{
    writeFile(input(), "1,2,3,4,W\r\n");
    writeFile(wsad() / "woda.wsd", kEarlier);
    const std::string in = input().string(), folder = app().string();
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
        const Outcome outcome = run(c.args);
        EXPECT_EQ(outcome.exitCode, 64);
        EXPECT_EQ(outcome.out, "");
        EXPECT_NE(outcome.err.find("Użycie: wsadnik-convert"), std::string::npos) << outcome.err;
        EXPECT_EQ(readFile(wsad() / "woda.wsd"), kEarlier);
        EXPECT_EQ(std::distance(fs::directory_iterator(wsad()), {}), 1);
    }
}

TEST_F(ConverterRun, HelpAndRegisterArePrinted)
{
    Outcome outcome = run({"--help"});
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_EQ(outcome.err, "");
    for (const char* needle : {"--app-folder", "--list-precincts", "Kody wyjścia", "  64 ", "tv.wsd"})
        EXPECT_NE(outcome.out.find(needle), std::string::npos) << needle;
    // An 80-column console wraps a line of 80 characters (UTF-8: count lead bytes).
    std::istringstream help(outcome.out);
    for (std::string line; std::getline(help, line);) {
        SCOPED_TRACE(line);
        EXPECT_LE(std::ranges::count_if(line, [](char c) { return (c & 0xC0) != 0x80; }), 79);
    }

    outcome = run({"--list-precincts"});
    EXPECT_EQ(outcome.exitCode, 0);
    // The dialog's order: Polish alphabetical, numbered parts by value.
    const std::string start = "Adamów\nBabice\nBartniki\nBąków\nBełchów\nBiałobrzegi\nBielawy\n";
    EXPECT_EQ(outcome.out.substr(0, start.size()), start);
    for (const char* run : {"\nKiernozia -9\nKiernozia -10\nKlewków\n", "\nLisiewice\nŁagiewniki\n",
                            "\nWola\nWola\nWólka Zduńska\nWrzeczko\n", "\nZłaków\nŹrebce\nŻabieniec\n"})
        EXPECT_NE(outcome.out.find(run), std::string::npos) << run;
    EXPECT_TRUE(outcome.out.ends_with("\nŻychów -4\nŻydów\n"));
    std::string expected;
    for (std::string_view name : wsadnik::precinctListOrder())
        expected += std::string(name) + "\n";
    EXPECT_EQ(outcome.out, expected);
}

TEST_F(ConverterRun, FormatErrorNamesLineAndItemAndKeepsTheEarlierFile)
{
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
        for (const char* kind : {"W", "all"}) {
            SCOPED_TRACE(kind);
            const Outcome outcome = run(convert(kind));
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
        const Outcome outcome = run(c.args);
        EXPECT_EQ(outcome.exitCode, 1);
        EXPECT_EQ(outcome.out, "");
        EXPECT_NE(outcome.err.find(c.told), std::string::npos) << outcome.err;
        EXPECT_TRUE(fs::is_empty(wsad()));
        EXPECT_FALSE(fs::exists(m_root / "bare" / "wsad"));
    }
}


// The converter's own output failing. Runs with stdout on the given
// descriptor and SIGPIPE at its default, as a shell gives it.
Outcome runTo(int stdoutFd, const std::vector<std::string>& args, const fs::path& errFile)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, stdoutFd, 1);
    posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);

    std::vector<char*> argv{const_cast<char*>(WSADNIK_CONVERT)};
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    Outcome outcome;
    pid_t pid = 0;
    if (posix_spawn(&pid, WSADNIK_CONVERT, &actions, &attributes, argv.data(), environ) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
    }
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    outcome.err = readFile(errFile);
    return outcome;
}

TEST_F(ConverterRun, FailureToPrintIsReportedAndAClosedPipeIsNoDeath)
{
    writeFile(input(), "1,2,3,4,W\r\n");
    const std::string outputLost = "wsadnik-convert: nie można wypisać wyniku na standardowe wyjście\n";
    const struct {
        const char* what;
        std::vector<std::string> args;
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
        fs::remove_all(wsad());
        fs::create_directories(wsad());
        int out = -1;
        int pipeEnds[2] = {-1, -1};
        if (c.closedPipe) {
            ASSERT_EQ(pipe(pipeEnds), 0);
            close(pipeEnds[0]);
            out = pipeEnds[1];
        } else {
            out = open("/dev/full", O_WRONLY);
            ASSERT_GE(out, 0);
        }
        const Outcome outcome = runTo(out, c.args, m_root / "stderr");
        close(out);
        EXPECT_EQ(outcome.exitCode, c.exitCode);
        EXPECT_EQ(outcome.err, c.err);
        if (c.args.size() > 2) {
            EXPECT_EQ(std::distance(fs::directory_iterator(wsad()), {}), 8);
            EXPECT_EQ(readFile(wsad() / "woda.wsd").substr(0, kWaterHeader.size()), kWaterHeader);
        }
    }
}

}  // namespace
