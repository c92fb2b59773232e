// wsadnik-bench: times the converter against cat (the floor: reading and
// writing the same bytes) and against an awk one-liner doing the same
// one-kind conversion, and records the converter's peak memory at several
// file sizes. Every program runs as a child process, as the user runs it.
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
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct Options {
    std::uint64_t timedRecords = 1'000'000;
    // 20M records are the 100M-item case.
    std::vector<std::uint64_t> memoryRecords{1'000'000, 10'000'000, 20'000'000};
    int rounds = 5;
    fs::path folder = fs::temp_directory_path();
    fs::path converter = WSADNIK_CONVERT;
    bool keep = false;
};

const char kUsage[] =
    "usage: wsadnik-bench [--records N] [--memory-records N,N,...] [--rounds R] [--quick]\n"
    "                     [--dir DIR] [--converter PATH] [--keep]\n"
    "  --records N          records of the timed comparison (default 1000000)\n"
    "  --memory-records L   sizes at which peak memory and time per record are taken\n"
    "                       (default 1000000,10000000,20000000: the last is 100M items)\n"
    "  --rounds R           timed rounds, medians reported (default 5)\n"
    "  --quick              100000 records, memory at 100000,1000000, 3 rounds\n"
    "  --dir DIR            where the scratch folder goes (default the temp folder)\n"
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
            options.timedRecords = 100'000;
            options.memoryRecords = {100'000, 1'000'000};
            options.rounds = 3;
        } else if (arg == "--keep") {
            options.keep = true;
        } else if (arg == "--records" && hasValue) {
            const auto n = number(argv[++i]);
            if (!n)
                return std::nullopt;
            options.timedRecords = *n;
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
        } else if (arg == "--converter" && hasValue) {
            options.converter = argv[++i];
        } else {
            return std::nullopt;
        }
    }
    return options;
}

// A point file of the size a large survey gives: several kinds, CR LF,
// coordinates in the usual national grid shape. About 30% are of kind W.
std::uintmax_t generatePoints(const fs::path& path, std::uint64_t records)
{
    static const char* const kCodes[] = {"W", "K", "W", "G", "E", "w", "K", "CO", "W", "T",
                                         "k", "TV", "W", "I", "G", "e", "tV", "co", "W", "t"};
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return 0;
    std::vector<char> buffer(1 << 20);
    std::setvbuf(file, buffer.data(), _IOFBF, buffer.size());
    for (std::uint64_t i = 0; i < records; ++i) {
        const std::uint64_t x = 551234512 + (i * 7919) % 9000000;
        const std::uint64_t y = 456789034 + (i * 104729) % 9000000;
        const std::uint64_t h = 15000 + (i * 31) % 20000;
        std::fprintf(file, "%llu,%llu.%02llu,%llu.%02llu,%llu.%02llu,%s\r\n",
                     static_cast<unsigned long long>(i + 1), static_cast<unsigned long long>(x / 100),
                     static_cast<unsigned long long>(x % 100), static_cast<unsigned long long>(y / 100),
                     static_cast<unsigned long long>(y % 100), static_cast<unsigned long long>(h / 100),
                     static_cast<unsigned long long>(h % 100), kCodes[i % std::size(kCodes)]);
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

bool timedComparison(const Options& options, const fs::path& scratch, const fs::path& app)
{
    const fs::path input = scratch / "points.txt";
    const std::uintmax_t bytes = generatePoints(input, options.timedRecords);
    if (bytes == 0)
        return false;

    const std::vector<Contender> contenders{
        {"wsadnik-convert --kind W", converterArgs(options, app, "W", input), {}, scratch / "convert.out"},
        {"cat", {"cat", input.string()}, {}, scratch / "cat.out"},
        {"awk (LC_ALL=C), kind W", awkArgs(input), {"LC_ALL=C"}, scratch / "awk.wsd"},
        {"wsadnik-convert --kind all", converterArgs(options, app, "all", input), {}, scratch / "convert.out"},
    };

    // A first round warms the page cache and proves that awk does the same job.
    for (const Contender& c : contenders) {
        if (!runChild(c.args, c.output, c.environment).ok)
            return false;
        if (c.name.starts_with("awk") && !sameBytes(c.output, app / "wsad" / "woda.wsd")) {
            std::cerr << "awk and the converter disagree on kind W\n";
            return false;
        }
    }

    std::vector<std::vector<double>> times(contenders.size());
    for (int round = 0; round < options.rounds; ++round) {
        for (std::size_t i = 0; i < contenders.size(); ++i) {
            const Measure m = runChild(contenders[i].args, contenders[i].output, contenders[i].environment);
            if (!m.ok)
                return false;
            times[i].push_back(m.seconds);
        }
    }

    const double one = median(times[0]), cat = median(times[1]), awk = median(times[2]),
                 all = median(times[3]);
    std::printf("Timed: %llu records, %.1f MB, %d rounds alternating, medians\n",
                static_cast<unsigned long long>(options.timedRecords), bytes / 1e6, options.rounds);
    std::printf("  %-30s %9s %9s\n", "program", "seconds", "MB/s");
    for (std::size_t i = 0; i < contenders.size(); ++i) {
        const double t = median(times[i]);
        std::printf("  %-30s %9.3f %9.0f\n", contenders[i].name.c_str(), t, bytes / 1e6 / t);
    }
    std::printf("  one kind / cat   %6.2f   (target <= 2)   %s\n", one / cat, verdict(one / cat <= 2));
    std::printf("  all / cat        %6.2f   (target <= 3)   %s\n", all / cat, verdict(all / cat <= 3));
    std::printf("  awk / one kind   %6.1f   (target >= 10)  %s\n", awk / one, verdict(awk / one >= 10));
    fs::remove(input);
    return true;
}

bool memoryComparison(const Options& options, const fs::path& scratch, const fs::path& app)
{
    std::printf("Peak memory of the converter (ru_maxrss), MiB, and CPU seconds per million records\n");
    std::printf("  %12s %12s %10s %10s %10s %12s %12s\n", "records", "items", "MB", "kind W",
                "kind all", "s/M kind W", "s/M all");
    // Per kind column, across sizes.
    double lowest[2] = {1e300, 1e300}, highest[2] = {0, 0};
    double fastest[2] = {1e300, 1e300}, slowest[2] = {0, 0};
    for (const std::uint64_t records : options.memoryRecords) {
        const fs::path input = scratch / "points.txt";
        const std::uintmax_t bytes = generatePoints(input, records);
        if (bytes == 0)
            return false;
        // Best time of three, so that writeback and a shared machine's noise
        // do not pass for growth; the highest peak of them.
        Measure one{1e300, 1e300, 0, true}, all{1e300, 1e300, 0, true};
        for (int run = 0; run < 3; ++run) {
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
        const double perMillion[2] = {one.cpuSeconds / (records / 1e6), all.cpuSeconds / (records / 1e6)};
        std::printf("  %12llu %12llu %10.1f %10.1f %10.1f %12.3f %12.3f\n",
                    static_cast<unsigned long long>(records), static_cast<unsigned long long>(records * 5),
                    bytes / 1e6, one.peakMiB, all.peakMiB, perMillion[0], perMillion[1]);
        const double peaks[2] = {one.peakMiB, all.peakMiB};
        for (int k = 0; k < 2; ++k) {
            lowest[k] = std::min(lowest[k], peaks[k]);
            highest[k] = std::max(highest[k], peaks[k]);
            fastest[k] = std::min(fastest[k], perMillion[k]);
            slowest[k] = std::max(slowest[k], perMillion[k]);
        }
    }
    // Flat: no growth beyond noise between the smallest and the largest file.
    const double peak = std::max(highest[0], highest[1]);
    const double spread = std::max(highest[0] - lowest[0], highest[1] - lowest[1]);
    std::printf("  peak <= 16 MiB: %s; flat across sizes (spread %.1f MiB <= 1): %s\n",
                verdict(peak <= 16), spread, verdict(spread <= 1));
    // Linear: the work per record does not grow with the file. CPU time, as
    // the wall time of hundreds of megabytes written is the disk's.
    const double growth = std::max(slowest[0] / fastest[0], slowest[1] / fastest[1]);
    std::printf("  time linear (slowest / fastest time per record %.2f <= 1.5): %s\n", growth,
                verdict(growth <= 1.5));
    std::printf("  (a floor under these figures: this program's own peak, %.1f MiB)\n", ownPeakMiB());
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
    std::printf("Converter: %s\nScratch:   %s\n", options->converter.c_str(), scratch.c_str());

    const bool ok = timedComparison(*options, scratch, app) && memoryComparison(*options, scratch, app);
    if (!options->keep)
        fs::remove_all(scratch);
    return ok ? 0 : 1;
}
