// wsadnik-bench: times the converter against cat (the floor: reading and
// writing the same bytes) and against awk one-liners doing the same one-kind
// conversion, on every common shape of point file, and records the
// converter's start-up and its peak memory at several file sizes. Every
// program runs as a child process, as the user runs it. Inputs and outputs
// lie on tmpfs, so that the ratios measure the programs, not the disk; one
// more run on the disk shows what flushing to it costs.
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct Options {
    std::vector<std::uint64_t> timedRecords{1'000'000, 10'000'000};
    // 20M records are the 100M-item case.
    std::vector<std::uint64_t> memoryRecords{1'000'000, 10'000'000, 20'000'000};
    int rounds = 11;
    fs::path folder = fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    fs::path disk = "/var/tmp";
    fs::path converter = WSADNIK_CONVERT;
    bool keep = false;
};

const char kUsage[] =
    "usage: wsadnik-bench [--records N,N,...] [--memory-records N,N,...] [--rounds R] [--quick]\n"
    "                     [--dir DIR] [--disk-dir DIR] [--converter PATH] [--keep]\n"
    "  --records L          sizes of the timed comparison (default 1000000,10000000);\n"
    "                       the shapes and the disk run use the first\n"
    "  --memory-records L   sizes at which peak memory and time per record are taken\n"
    "                       (default 1000000,10000000,20000000: the last is 100M items)\n"
    "  --rounds R           timed rounds, alternating, medians reported (default 11)\n"
    "  --quick              100000 records, memory at 100000,1000000, 3 rounds\n"
    "  --dir DIR            the scratch folder's place (default /dev/shm, a tmpfs)\n"
    "  --disk-dir DIR       where the disk run writes (default /var/tmp)\n"
    "  --keep               leave the scratch folder behind\n";

std::optional<std::uint64_t> number(const std::string& text)
{
    std::uint64_t value = 0;
    std::size_t used = 0;
    try {
        value = std::stoull(text, &used);
    } catch (...) {
        return std::nullopt;
    }
    if (used != text.size() || value == 0)
        return std::nullopt;
    return value;
}

std::optional<Options> parse(int argc, char* argv[])
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--quick") {
            options.timedRecords = {100'000};
            options.memoryRecords = {100'000, 1'000'000};
            options.rounds = 3;
        } else if (arg == "--keep") {
            options.keep = true;
        } else if (arg == "--records" && hasValue) {
            options.timedRecords.clear();
            std::stringstream list(argv[++i]);
            for (std::string item; std::getline(list, item, ',');) {
                const auto n = number(item);
                if (!n)
                    return std::nullopt;
                options.timedRecords.push_back(*n);
            }
            if (options.timedRecords.empty())
                return std::nullopt;
        } else if (arg == "--memory-records" && hasValue) {
            options.memoryRecords.clear();
            std::stringstream list(argv[++i]);
            for (std::string item; std::getline(list, item, ',');) {
                const auto n = number(item);
                if (!n)
                    return std::nullopt;
                options.memoryRecords.push_back(*n);
            }
        } else if (arg == "--rounds" && hasValue) {
            const auto n = number(argv[++i]);
            if (!n)
                return std::nullopt;
            options.rounds = int(*n);
        } else if (arg == "--dir" && hasValue) {
            options.folder = argv[++i];
        } else if (arg == "--disk-dir" && hasValue) {
            options.disk = argv[++i];
        } else if (arg == "--converter" && hasValue) {
            options.converter = argv[++i];
        } else {
            return std::nullopt;
        }
    }
    return options;
}

enum class Shape {
    Plain, Blanks, Tabs, Quoted, KindQuoted, KindQuotedBlanks, NumberQuoted, OtherQuoted, QuotedBlanks,
    Mixed, Utf8, Utf16, Letters, Utf8Letters
};

// Point numbers with Polish letters (Łódź-15), in Windows-1250 and, as
// Notepad saves them, in UTF-8 without a byte order mark.
const char* const kLettersFormat = "\xA3\xF3" "d\x9F-%llu,%llu.%02llu,%llu.%02llu,%llu.%02llu,%s\r\n";
const char* const kUtf8LettersFormat =
    "\xC5\x81\xC3\xB3" "d\xC5\xBA-%llu,%llu.%02llu,%llu.%02llu,%llu.%02llu,%s\r\n";

// The line of each 8-bit shape, Mixed excepted: number, X, Y, H, kind code.
const char* const kLineFormats[] = {
    "%llu,%llu.%02llu,%llu.%02llu,%llu.%02llu,%s\r\n",
    "%llu, %llu.%02llu, %llu.%02llu, %llu.%02llu, %s\r\n",
    "%llu,\t%llu.%02llu,\t%llu.%02llu,\t%llu.%02llu,\t%s\r\n",
    "\"%llu\",\"%llu.%02llu\",\"%llu.%02llu\",\"%llu.%02llu\",\"%s\"\r\n",
    "%llu,%llu.%02llu,%llu.%02llu,%llu.%02llu,\"%s\"\r\n",
    "%llu, %llu.%02llu, %llu.%02llu, %llu.%02llu, \"%s\"\r\n",
    "\"%llu\",%llu.%02llu,%llu.%02llu,%llu.%02llu,%s\r\n",
    "\"%llu\",%llu.%02llu,\"%llu.%02llu\",%llu.%02llu,\"%s\"\r\n",
    " \"%llu\" , \"%llu.%02llu\" , \"%llu.%02llu\" , \"%llu.%02llu\" , \"%s\" \r\n",
};

// A point file of the size a large survey gives: several kinds, CR LF,
// coordinates in the usual national grid shape. About 30% are of kind W.
// Every shape holds the same records: blanks or tabs after the commas, some
// or every item quoted, every shape by turns from line to line (Mixed), or
// the plain lines in UTF-8 or UTF-16LE after a byte order mark.
std::uintmax_t generatePoints(const fs::path& path, std::uint64_t records, Shape shape = Shape::Plain)
{
    static const char* const kCodes[] = {"W", "K", "W", "G", "E", "w", "K", "CO", "W", "T",
                                         "k", "TV", "W", "I", "G", "e", "tV", "co", "W", "t"};
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return 0;
    std::vector<char> buffer(1 << 20);
    std::setvbuf(file, buffer.data(), _IOFBF, buffer.size());
    const auto shapeIndex = static_cast<std::size_t>(shape);
    if (shape == Shape::Utf8)
        std::fputs("\xEF\xBB\xBF", file);
    if (shape == Shape::Utf16)
        std::fputs("\xFF\xFE", file);
    char line[128];
    for (std::uint64_t i = 0; i < records; ++i) {
        const std::uint64_t x = 551234512 + (i * 7919) % 9000000;
        const std::uint64_t y = 456789034 + (i * 104729) % 9000000;
        const std::uint64_t h = 15000 + (i * 31) % 20000;
        const char* format = kLineFormats[shape == Shape::Mixed ? i % std::size(kLineFormats)
                                          : shapeIndex < std::size(kLineFormats) ? shapeIndex
                                                                                : 0];
        if (shape == Shape::Letters)
            format = kLettersFormat;
        if (shape == Shape::Utf8Letters)
            format = kUtf8LettersFormat;
        const int n = std::snprintf(line, sizeof line, format, static_cast<unsigned long long>(i + 1),
                     static_cast<unsigned long long>(x / 100), static_cast<unsigned long long>(x % 100),
                     static_cast<unsigned long long>(y / 100), static_cast<unsigned long long>(y % 100),
                     static_cast<unsigned long long>(h / 100), static_cast<unsigned long long>(h % 100),
                     kCodes[i % std::size(kCodes)]);
        if (shape != Shape::Utf16) {
            std::fwrite(line, 1, static_cast<std::size_t>(n), file);
            continue;
        }
        for (int c = 0; c < n; ++c) {  // every character is ASCII
            std::fputc(line[c], file);
            std::fputc(0, file);
        }
    }
    std::fclose(file);
    return fs::file_size(path);
}

struct Measure {
    double seconds = 0;
    double cpuSeconds = 0;  // user + system: what the work costs, without waiting for the disk
    double peakMiB = 0;
    bool ok = false;
};

Measure runChild(const std::vector<std::string>& args, const fs::path& output,
                 const std::vector<std::string>& extraEnvironment = {})
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);

    std::vector<char*> argv;
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> env;
    for (const std::string& entry : extraEnvironment)
        env.push_back(const_cast<char*>(entry.c_str()));
    for (char** entry = environ; *entry; ++entry)
        env.push_back(*entry);
    env.push_back(nullptr);

    Measure measure;
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        std::cerr << "cannot start " << args[0] << "\n";
        return measure;
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    measure.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    measure.peakMiB = usage.ru_maxrss / 1024.0;  // KiB on Linux
    const auto cpu = [](const timeval& t) { return double(t.tv_sec) + t.tv_usec / 1e6; };
    measure.cpuSeconds = cpu(usage.ru_utime) + cpu(usage.ru_stime);
    measure.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (!measure.ok)
        std::cerr << args[0] << " failed, status " << status << "\n";
    return measure;
}

const std::string kKerg = "K-1/2026";
const std::string kPrecinct = "Wola";

struct Contender {
    std::string name;
    std::vector<std::string> args;
    std::vector<std::string> environment;
    fs::path output;
};

std::vector<std::string> converterArgs(const Options& options, const fs::path& app,
                                       const std::string& kind, const fs::path& input)
{
    return {options.converter.string(), "--app-folder", app.string(), "--kind", kind,
            "--kerg", kKerg, "--precinct", kPrecinct, input.string()};
}

// The same one-kind conversion as a user would script it; the header's "ą"
// is given as its Windows-1250 byte.
std::vector<std::string> awkArgs(const fs::path& input)
{
    const std::string program =
        "BEGIN { RS = \"\\r\\n\"; ORS = \"\\r\\n\";"
        " print \"#Punkty wodoci\xB9gowe ZUDP=_code.n;NRI;_X;_Y;_H;NSP;MJS.n;MPD.n;BLP.n;STS.n\" }"
        " $5 == \"W\" || $5 == \"w\" { print \"GZPWPZ;\" $1 \";\" $2 \";\" $3 \";\" $4 \";"
        + kKerg + ";" + kPrecinct + ";P;1;2;\" }"
        " END { print \"#_KONIEC\" }";
    return {"awk", "-F,", program, input.string()};
}

// The same as a careful user would script it for the common shapes: blanks
// around items dropped, LF or CR LF line ends.
std::vector<std::string> fairAwkArgs(const fs::path& input)
{
    const std::string program =
        "BEGIN { ORS = \"\\r\\n\";"
        " print \"#Punkty wodoci\xB9gowe ZUDP=_code.n;NRI;_X;_Y;_H;NSP;MJS.n;MPD.n;BLP.n;STS.n\" }"
        " { sub(/\\r$/, \"\"); for (i = 1; i <= 5; i++) gsub(/^[ \\t]+|[ \\t]+$/, \"\", $i) }"
        " $5 == \"W\" || $5 == \"w\" { print \"GZPWPZ;\" $1 \";\" $2 \";\" $3 \";\" $4 \";"
        + kKerg + ";" + kPrecinct + ";P;1;2;\" }"
        " END { print \"#_KONIEC\" }";
    return {"awk", "-F,", program, input.string()};
}

// Compared in small blocks: a child's ru_maxrss starts from the high-water
// mark of the memory it was spawned from, so this process must stay small.
bool sameBytes(const fs::path& a, const fs::path& b)
{
    std::ifstream first(a, std::ios::binary), second(b, std::ios::binary);
    std::vector<char> x(1 << 16), y(1 << 16);
    while (first && second) {
        first.read(x.data(), std::streamsize(x.size()));
        second.read(y.data(), std::streamsize(y.size()));
        if (first.gcount() != second.gcount() || !std::equal(x.begin(), x.begin() + first.gcount(), y.begin()))
            return false;
    }
    return first.eof() && second.eof();
}

double ownPeakMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

double median(std::vector<double> values)
{
    std::ranges::sort(values);
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

const char* verdict(bool met) { return met ? "ok" : "MISSED"; }

struct Goal {
    std::string name;
    double ratio;
    double bound;
    bool atMost;  // ratio <= bound, or >= when false
    double cpuRatio;
};

std::vector<Goal> goals;

void goal(std::string name, double ratio, double bound, bool atMost = true, double cpuRatio = 0)
{
    goals.push_back({std::move(name), ratio, bound, atMost, cpuRatio});
}

// The medians of the last alternate(): wall time is what the goals judge;
// CPU time (user + system) shows what the work costs on a busy machine,
// where a program's wall time is also the others' share of the cores.
std::vector<double> cpuMedians;

// Runs every contender once to warm the page cache, then the given rounds
// in turn, and gives each one's median wall time.
std::optional<std::vector<double>> alternate(const std::vector<Contender>& contenders, int rounds)
{
    cpuMedians.clear();
    for (const Contender& c : contenders) {
        if (!runChild(c.args, c.output, c.environment).ok)
            return std::nullopt;
    }
    std::vector<std::vector<double>> times(contenders.size()), cpu(contenders.size());
    for (int round = 0; round < rounds; ++round) {
        for (std::size_t i = 0; i < contenders.size(); ++i) {
            const Measure m = runChild(contenders[i].args, contenders[i].output, contenders[i].environment);
            if (!m.ok)
                return std::nullopt;
            times[i].push_back(m.seconds);
            cpu[i].push_back(m.cpuSeconds);
        }
    }
    std::vector<double> medians;
    for (std::size_t i = 0; i < times.size(); ++i) {
        medians.push_back(median(times[i]));
        cpuMedians.push_back(median(cpu[i]));
    }
    return medians;
}

double cpuRatio(std::size_t a, std::size_t b) { return cpuMedians[a] / cpuMedians[b]; }

void printTimes(const std::vector<Contender>& contenders, const std::vector<double>& medians,
                const std::vector<std::uintmax_t>& bytes)
{
    std::printf("  %-40s %9s %9s %9s\n", "program", "seconds", "MB/s", "CPU s");
    for (std::size_t i = 0; i < contenders.size(); ++i)
        std::printf("  %-40s %9.4f %9.0f %9.4f\n", contenders[i].name.c_str(), medians[i],
                    bytes[i] / 1e6 / medians[i], cpuMedians[i]);
}

std::string millions(std::uint64_t records)
{
    return records % 1'000'000 == 0 ? std::to_string(records / 1'000'000) + "M"
                                    : std::to_string(records / 1000) + "k";
}

bool timedComparison(const Options& options, const fs::path& scratch, const fs::path& app,
                     std::uint64_t records, bool first)
{
    const fs::path input = scratch / "points.txt";
    const std::uintmax_t bytes = generatePoints(input, records);
    if (bytes == 0)
        return false;
    std::vector<Contender> contenders{
        {"wsadnik-convert --kind W", converterArgs(options, app, "W", input), {}, scratch / "convert.out"},
        {"cat", {"cat", input.string()}, {}, scratch / "cat.out"},
        {"wsadnik-convert --kind all", converterArgs(options, app, "all", input), {}, scratch / "convert.out"},
        // For comparison only: GNU cat copies inside the kernel
        // (copy_file_range), where a program that reads what it copies
        // cannot; dd reads and writes the blocks it copies.
        {"dd bs=64K (read and write)", {"dd", "if=" + input.string(), "bs=64K", "status=none"}, {}, scratch / "dd.out"},
        {"dd bs=64K of=/dev/null (read alone)",
         {"dd", "if=" + input.string(), "of=/dev/null", "bs=64K", "status=none"}, {}, scratch / "dd.out"},
    };
    const auto medians = alternate(contenders, options.rounds);
    if (!medians)
        return false;
    const std::string size = millions(records);
    std::printf("Timed on tmpfs: %s records, %.1f MB, %d rounds alternating, medians\n", size.c_str(),
                bytes / 1e6, options.rounds);
    printTimes(contenders, *medians, std::vector<std::uintmax_t>(contenders.size(), bytes));
    const double one = (*medians)[0], cat = (*medians)[1], all = (*medians)[2];
    std::printf("  (one kind / dd: %.2f, all / dd: %.2f; reading alone / cat: %.2f, for comparison)\n",
                one / (*medians)[3], all / (*medians)[3], (*medians)[4] / cat);
    goal("one kind / cat, " + size, one / cat, 1.0, true, cpuRatio(0, 1));
    goal("all / cat, " + size, all / cat, 1.8, true, cpuRatio(2, 1));
    // Only the first size times awk, in rounds of its own: it takes ten times
    // as long as the rest, and its runs between them would move their times.
    if (first) {
        const std::vector<Contender> awks{
            contenders[0],
            {"awk, trimming, LF or CR LF (LC_ALL=C)", fairAwkArgs(input), {"LC_ALL=C"}, scratch / "fair.wsd"},
            {"awk, CR LF only, no trimming (LC_ALL=C)", awkArgs(input), {"LC_ALL=C"}, scratch / "awk.wsd"},
        };
        // The awk one-liners must do the same job.
        if (!runChild(awks[0].args, awks[0].output).ok)
            return false;
        for (std::size_t i = 1; i < awks.size(); ++i) {
            if (!runChild(awks[i].args, awks[i].output, awks[i].environment).ok
                || !sameBytes(awks[i].output, app / "wsad" / "woda.wsd")) {
                std::cerr << awks[i].name << " and the converter disagree on kind W\n";
                return false;
            }
        }
        const auto awkMedians = alternate(awks, options.rounds);
        if (!awkMedians)
            return false;
        std::printf("Against awk on tmpfs: the same file, %d rounds alternating, medians\n", options.rounds);
        printTimes(awks, *awkMedians, std::vector<std::uintmax_t>(awks.size(), bytes));
        goal("awk, trimming / one kind", (*awkMedians)[1] / (*awkMedians)[0], 15, false, cpuRatio(1, 0));
        std::printf("  (awk without trimming / one kind: %.1f, for comparison with earlier figures)\n",
                    (*awkMedians)[2] / (*awkMedians)[0]);
    }
    fs::remove(input);
    return true;
}

// The same records in every common shape, kind W, against the plain file.
bool shapeComparison(const Options& options, const fs::path& scratch, const fs::path& app,
                     std::uint64_t records)
{
    struct Row {
        Shape shape;
        const char* name;
        double bound;
    };
    const Row rows[] = {
        {Shape::Plain, "plain (15,512,634,10,W)", 0},
        {Shape::Blanks, "blanks after commas", 1.15},
        {Shape::Tabs, "tabs after commas", 1.15},
        {Shape::Quoted, "every item quoted", 1.15},
        {Shape::KindQuoted, "kind quoted (15,512,634,10,\"W\")", 1.15},
        {Shape::KindQuotedBlanks, "kind quoted, blanks after commas", 1.15},
        {Shape::NumberQuoted, "number quoted (\"15\",512,...)", 1.15},
        {Shape::OtherQuoted, "every other item quoted", 1.15},
        {Shape::QuotedBlanks, "every item quoted, blanks around", 1.15},
        {Shape::Mixed, "every shape by turns, line by line", 1.15},
        {Shape::Utf8, "UTF-8 with byte order mark", 1.5},
        {Shape::Utf16, "UTF-16LE with byte order mark", 1.5},
        {Shape::Letters, "Windows-1250, Polish letters in numbers", 1.3},
        {Shape::Utf8Letters, "UTF-8 without mark, Polish letters", 1.5},
    };
    std::vector<Contender> contenders;
    std::vector<std::uintmax_t> bytes;
    for (const Row& row : rows) {
        const fs::path input = scratch / ("shape-" + std::to_string(contenders.size()) + ".txt");
        bytes.push_back(generatePoints(input, records, row.shape));
        if (bytes.back() == 0)
            return false;
        contenders.push_back({row.name, converterArgs(options, app, "W", input), {}, scratch / "convert.out"});
        // Every shape gives the plain file's batch file; the UTF-8 letters
        // the Windows-1250 letters' one.
        if (!runChild(contenders.back().args, contenders.back().output).ok)
            return false;
        const bool letters = row.shape == Shape::Letters || row.shape == Shape::Utf8Letters;
        const fs::path copy = scratch / (letters ? "letters.wsd" : "plain.wsd");
        if (row.shape == Shape::Plain || row.shape == Shape::Letters) {
            fs::copy_file(app / "wsad" / "woda.wsd", copy, fs::copy_options::overwrite_existing);
        } else if (!sameBytes(copy, app / "wsad" / "woda.wsd")) {
            std::cerr << row.name << ": not the batch file of the same records\n";
            return false;
        }
    }
    const auto medians = alternate(contenders, options.rounds);
    if (!medians)
        return false;
    std::printf("Shapes on tmpfs: %s records, kind W, %d rounds alternating, medians\n",
                millions(records).c_str(), options.rounds);
    printTimes(contenders, *medians, bytes);
    for (std::size_t i = 1; i < contenders.size(); ++i)
        goal(std::string(rows[i].name) + " / plain", (*medians)[i] / (*medians)[0], rows[i].bound,
             true, cpuRatio(i, 0));
    for (std::size_t i = 0; i < contenders.size(); ++i)
        fs::remove(scratch / ("shape-" + std::to_string(i) + ".txt"));
    return true;
}

// An empty point file: what remains is loading and starting the program.
bool startUp(const Options& options, const fs::path& scratch, const fs::path& app)
{
    const fs::path input = scratch / "empty.txt";
    std::ofstream{input};
    const std::vector<Contender> contenders{
        {"wsadnik-convert --kind W, empty file", converterArgs(options, app, "W", input), {}, scratch / "convert.out"},
        {"cat, empty file", {"cat", input.string()}, {}, scratch / "cat.out"},
    };
    const auto medians = alternate(contenders, std::max(options.rounds, 1) * 10);
    if (!medians)
        return false;
    std::printf("Start-up: %d rounds alternating, medians\n", std::max(options.rounds, 1) * 10);
    std::printf("  %-40s %9.4f\n", contenders[0].name.c_str(), (*medians)[0]);
    std::printf("  %-40s %9.4f\n", contenders[1].name.c_str(), (*medians)[1]);
    goal("start-up / cat's", (*medians)[0] / (*medians)[1], 2, true, cpuRatio(0, 1));
    return true;
}

// The converter flushes its batch file to the disk before putting it in
// place. On a disk folder, beside cat with and without flushing its copy.
bool diskComparison(const Options& options, const fs::path& input, std::uintmax_t bytes,
                    const fs::path& tmpfsApp)
{
    std::string pattern = (options.disk / "wsadnik-bench-disk-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        std::cerr << "cannot create a folder in " << options.disk << "\n";
        return false;
    }
    const fs::path folder = pattern;
    const fs::path app = folder / "app";
    fs::create_directories(app / "wsad");
    const std::string copy = (folder / "cat.out").string();
    const std::vector<Contender> contenders{
        {"wsadnik-convert --kind W, disk", converterArgs(options, app, "W", input), {}, folder / "convert.out"},
        {"wsadnik-convert --kind W, tmpfs", converterArgs(options, tmpfsApp, "W", input), {}, folder / "convert.out"},
        {"sh -c 'cat > copy', disk", {"sh", "-c", "cat \"$1\" > \"$2\"", "sh", input.string(), copy}, {}, folder / "sh.out"},
        {"sh -c 'cat > copy && sync copy', disk", {"sh", "-c", "cat \"$1\" > \"$2\" && sync \"$2\"", "sh", input.string(), copy}, {}, folder / "sh.out"},
    };
    const auto medians = alternate(contenders, options.rounds);
    fs::remove_all(folder);
    if (!medians)
        return false;
    std::printf("On the disk (%s): the same %.1f MB input, %d rounds alternating, medians\n",
                options.disk.c_str(), bytes / 1e6, options.rounds);
    printTimes(contenders, *medians, std::vector<std::uintmax_t>(contenders.size(), bytes));
    const double converter = (*medians)[0] - (*medians)[1], flush = (*medians)[3] - (*medians)[2];
    std::printf("  the disk's cost to the converter (disk - tmpfs): %.4f s, %.0f%% of its disk run\n",
                converter, 100 * converter / (*medians)[0]);
    std::printf("  flushing cat's copy (with sync - without):        %.4f s, %.0f%% of its disk run\n",
                flush, 100 * flush / (*medians)[3]);
    return true;
}

bool memoryComparison(const Options& options, const fs::path& scratch, const fs::path& app)
{
    std::printf("Peak memory of the converter (ru_maxrss), MiB, and seconds per million records (best run)\n");
    std::printf("  %12s %12s %10s %10s %10s %12s %12s\n", "records", "items", "MB", "kind W",
                "kind all", "s/M kind W", "s/M all");
    // Per kind column, across sizes.
    double lowest[2] = {1e300, 1e300}, highest[2] = {0, 0};
    // Time per record at the smallest size, and the most any larger size
    // takes beyond it.
    double smallest[2] = {0, 0}, slowest[2] = {0, 0};
    std::vector<std::uint64_t> sizes = options.memoryRecords;
    std::ranges::sort(sizes);
    for (const std::uint64_t records : sizes) {
        const fs::path input = scratch / "points.txt";
        const std::uintmax_t bytes = generatePoints(input, records);
        if (bytes == 0)
            return false;
        // Best time of several (more for small files, whose few milliseconds
        // a shared machine's noise swamps), so that noise does not pass for
        // growth; the highest peak of them.
        const int runs = static_cast<int>(std::clamp<std::uint64_t>(10'000'000 / records, 3, 15));
        Measure one{1e300, 1e300, 0, true}, all{1e300, 1e300, 0, true};
        for (int run = 0; run < runs; ++run) {
            for (auto [kind, best] : {std::pair{"W", &one}, std::pair{"all", &all}}) {
                const Measure m = runChild(converterArgs(options, app, kind, input), scratch / "convert.out");
                best->ok = best->ok && m.ok;
                best->seconds = std::min(best->seconds, m.seconds);
                best->cpuSeconds = std::min(best->cpuSeconds, m.cpuSeconds);
                best->peakMiB = std::max(best->peakMiB, m.peakMiB);
            }
        }
        fs::remove(input);
        if (!one.ok || !all.ok)
            return false;
        // Wall time of the best run: the system counts CPU time in ticks of a
        // few milliseconds, too coarse for a run of 30 ms. On tmpfs no disk
        // waits in it.
        const double perMillion[2] = {one.seconds / (records / 1e6), all.seconds / (records / 1e6)};
        std::printf("  %12llu %12llu %10.1f %10.1f %10.1f %12.3f %12.3f\n",
                    static_cast<unsigned long long>(records), static_cast<unsigned long long>(records * 5),
                    bytes / 1e6, one.peakMiB, all.peakMiB, perMillion[0], perMillion[1]);
        const double peaks[2] = {one.peakMiB, all.peakMiB};
        for (int k = 0; k < 2; ++k) {
            lowest[k] = std::min(lowest[k], peaks[k]);
            highest[k] = std::max(highest[k], peaks[k]);
            if (smallest[k] == 0)
                smallest[k] = perMillion[k];
            slowest[k] = std::max(slowest[k], perMillion[k]);
        }
    }
    // Flat: no growth beyond noise between the smallest and the largest file.
    const double peak = std::max(highest[0], highest[1]);
    const double spread = std::max(highest[0] - lowest[0], highest[1] - lowest[1]);
    std::printf("  peak <= 16 MiB: %s; flat across sizes (spread %.1f MiB <= 1): %s\n",
                verdict(peak <= 16), spread, verdict(spread <= 1));
    // Linear: the work per record does not grow with the file. The smallest
    // file's start-up and commit, a larger share of its run, are no growth.
    const double growth = std::max(slowest[0] / smallest[0], slowest[1] / smallest[1]);
    std::printf("  time linear (slowest / smallest file's time per record %.2f <= 1.5): %s\n", growth,
                verdict(growth <= 1.5));
    std::printf("  (a floor under these figures: this program's own peak, %.1f MiB)\n", ownPeakMiB());
    goal("peak memory, MiB", peak, 16);
    goal("peak memory spread across sizes, MiB", spread, 1);
    goal("time per record, slowest / smallest size", growth, 1.5);
    return true;
}

}  // namespace

int main(int argc, char* argv[])
{
    const std::optional<Options> options = parse(argc, argv);
    if (!options) {
        std::cerr << kUsage;
        return 64;
    }

    std::string pattern = (options->folder / "wsadnik-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        std::cerr << "cannot create a scratch folder in " << options->folder << "\n";
        return 1;
    }
    const fs::path scratch = pattern;
    const fs::path app = scratch / "app";
    fs::create_directories(app / "wsad");
    // A file of 4 MiB or more is converted on one thread per processor.
    std::printf("Converter: %s\nScratch:   %s\nProcessors: %u\n", options->converter.c_str(),
                scratch.c_str(), std::thread::hardware_concurrency());

    bool ok = true;
    for (std::size_t i = 0; ok && i < options->timedRecords.size(); ++i)
        ok = timedComparison(*options, scratch, app, options->timedRecords[i], i == 0);
    ok = ok && shapeComparison(*options, scratch, app, options->timedRecords.front());
    ok = ok && startUp(*options, scratch, app);
    if (ok) {
        const fs::path input = scratch / "points.txt";
        const std::uintmax_t bytes = generatePoints(input, options->timedRecords.front());
        ok = bytes != 0 && diskComparison(*options, input, bytes, app);
        fs::remove(input);
    }
    ok = ok && memoryComparison(*options, scratch, app);
    if (ok) {
        std::printf("Goals (wall time; CPU time beside it, for a machine shared with others)\n");
        for (const Goal& g : goals) {
            const bool met = g.atMost ? g.ratio <= g.bound : g.ratio >= g.bound;
            std::printf("  %-40s %7.2f   (target %s %g)   %-6s", g.name.c_str(), g.ratio,
                        g.atMost ? "<=" : ">=", g.bound, verdict(met));
            if (g.cpuRatio > 0)
                std::printf("   CPU %.2f", g.cpuRatio);
            std::printf("\n");
        }
    }
    if (!options->keep)
        fs::remove_all(scratch);
    return ok ? 0 : 1;
}
