#include "scenarios.h"

#include "points.h"
#include "running.h"

#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <optional>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

namespace wsadnik::bench {

namespace fs = std::filesystem;

namespace {

const std::string kKerg = "K-1/2026";
const std::string kPrecinct = "Wola";

// The same one-kind conversion as a user would script it; the header's "ą"
// is given as its Windows-1250 byte. A careful user drops the blanks around
// items and takes LF or CR LF line ends, as the common shapes need; an
// easier script takes CR LF only and the items as they stand.
std::vector<std::string> awkArgs(const fs::path& input, bool careful)
{
    const std::string program =
        std::string(careful ? "BEGIN { ORS = \"\\r\\n\";" : "BEGIN { RS = \"\\r\\n\"; ORS = \"\\r\\n\";")
        + " print \"#Punkty wodoci\xB9gowe ZUDP=_code.n;NRI;_X;_Y;_H;NSP;MJS.n;MPD.n;BLP.n;STS.n\" }"
        + (careful ? " { sub(/\\r$/, \"\"); for (i = 1; i <= 5; i++) gsub(/^[ \\t]+|[ \\t]+$/, \"\", $i) }" : "")
        + " $5 == \"W\" || $5 == \"w\" { print \"GZPWPZ;\" $1 \";\" $2 \";\" $3 \";\" $4 \";"
        + kKerg + ";" + kPrecinct + ";P;1;2;\" }"
        " END { print \"#_KONIEC\" }";
    return {"awk", "-F,", program, input.string()};
}

// A shape's time over the plain file's: what reading another shape may
// cost; UTF-8 without a mark is checked and decoded besides.
double wallBound(const test::FileShape& shape)
{
    return shape.encoding == test::Encoding::Utf8 ? 1.6 : 1.3;
}

// Against cat the goals stand where a file is large enough that the
// converter's start-up and commit weigh nothing; smaller sizes are shown
// for comparison. Writing eight files costs the system more than one copy,
// so --kind all is held to a copy into eight files of its files' sizes.
constexpr std::uint64_t kCatGoalRecords = 10'000'000;
constexpr double kOneKindOverCat = 1.0;
constexpr double kAllOverEightCopies = 1.15;

// The sizes of the batch files a run of --kind all writes.
std::optional<std::vector<std::string>> allSizes(const Options& options, const fs::path& app,
                                                  const fs::path& input, const fs::path& scratch)
{
    if (!runChild(converterArgs(options, app, "all", input), scratch / "convert.out").ok)
        return std::nullopt;
    std::vector<std::string> sizes;
    for (const fs::directory_entry& file : fs::directory_iterator(app / "wsad"))
        sizes.push_back(std::to_string(file.file_size()));
    return sizes;
}

bool timedAt(const Bench& bench, std::uint64_t records, bool first)
{
    const Options& options = bench.options;
    const fs::path& scratch = bench.scratch;
    const fs::path& app = bench.app;
    const fs::path input = scratch / "points.txt";
    const std::uintmax_t bytes = generatePoints(input, records);
    if (bytes == 0)
        return false;
    const std::optional<std::vector<std::string>> sizes = allSizes(options, app, input, scratch);
    if (!sizes)
        return false;
    const fs::path copies = scratch / "eight";
    fs::create_directories(copies);
    std::vector<std::string> eightCopy{options.eightCopy.string(), input.string(), copies.string()};
    eightCopy.insert(eightCopy.end(), sizes->begin(), sizes->end());
    std::vector<Contender> contenders{
        {"wsadnik-convert --kind W", converterArgs(options, app, "W", input), {}, scratch / "convert.out"},
        {"cat", {"cat", input.string()}, {}, scratch / "cat.out"},
        {"wsadnik-convert --kind all", converterArgs(options, app, "all", input), {}, scratch / "convert.out"},
        {"copy into " + std::to_string(sizes->size()) + " files of --kind all's sizes", eightCopy, {},
         scratch / "eight.out"},
        // For comparison only: GNU cat copies inside the kernel
        // (copy_file_range), where a program that reads what it copies
        // cannot; dd reads and writes the blocks it copies.
        {"dd bs=64K (read and write)", {"dd", "if=" + input.string(), "bs=64K", "status=none"}, {}, scratch / "dd.out"},
        {"dd bs=64K of=/dev/null (read alone)",
         {"dd", "if=" + input.string(), "of=/dev/null", "bs=64K", "status=none"}, {}, scratch / "dd.out"},
    };
    const auto medians = alternate(contenders, options.rounds);
    fs::remove_all(copies);
    if (!medians)
        return false;
    const std::string size = millions(records);
    std::printf("Timed on tmpfs: %s records, %.1f MB, %d rounds alternating, medians\n", size.c_str(),
                bytes / 1e6, options.rounds);
    printTimes(contenders, *medians, std::vector<std::uintmax_t>(contenders.size(), bytes));
    const double one = medians->wall[0], cat = medians->wall[1], all = medians->wall[2], copy = medians->wall[3];
    std::printf("  (one kind / dd: %.2f, all / dd: %.2f; reading alone / cat: %.2f, for comparison)\n",
                one / medians->wall[4], all / medians->wall[4], medians->wall[5] / cat);
    std::printf("  all / copy into its files: %.2f; the copy / cat: %.2f, all / cat: %.2f\n", all / copy,
                copy / cat, all / cat);
    if (records >= kCatGoalRecords) {
        bench.goals.atMost("one kind / cat, " + size, one / cat, kOneKindOverCat, medians->cpuRatio(0, 1));
        bench.goals.atMost("all / copy into its files, " + size, all / copy, kAllOverEightCopies,
                           medians->cpuRatio(2, 3));
    } else {
        std::printf("  (one kind / cat: %.2f, for comparison: the goals stand at %s records)\n", one / cat,
                    millions(kCatGoalRecords).c_str());
    }
    // Only the first size times awk, in rounds of its own: it takes ten times
    // as long as the rest, and its runs between them would move their times.
    if (first) {
        const std::vector<Contender> awks{
            contenders[0],
            {"awk, trimming, LF or CR LF (LC_ALL=C)", awkArgs(input, true), {"LC_ALL=C"}, scratch / "fair.wsd"},
            {"awk, CR LF only, no trimming (LC_ALL=C)", awkArgs(input, false), {"LC_ALL=C"}, scratch / "awk.wsd"},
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
        bench.goals.atLeast("awk, trimming / one kind", awkMedians->wall[1] / awkMedians->wall[0], 15,
                            awkMedians->cpuRatio(1, 0));
        std::printf("  (awk without trimming / one kind: %.1f, for comparison with earlier figures)\n",
                    awkMedians->wall[2] / awkMedians->wall[0]);
    }
    fs::remove(input);
    return true;
}

bool onDisk(const Options& options, const fs::path& input, std::uintmax_t bytes, const fs::path& tmpfsApp)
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
    const double converter = medians->wall[0] - medians->wall[1], flush = medians->wall[3] - medians->wall[2];
    std::printf("  the disk's cost to the converter (disk - tmpfs): %.4f s, %.0f%% of its disk run\n",
                converter, 100 * converter / medians->wall[0]);
    std::printf("  flushing cat's copy (with sync - without):        %.4f s, %.0f%% of its disk run\n",
                flush, 100 * flush / medians->wall[3]);
    return true;
}

}  // namespace

std::vector<std::string> converterArgs(const Options& options, const fs::path& app, const std::string& kind,
                                       const fs::path& input)
{
    return {options.converter.string(), "--app-folder", app.string(), "--kind", kind,
            "--kerg", kKerg, "--precinct", kPrecinct, input.string()};
}

bool timedComparison(const Bench& bench)
{
    const std::vector<std::uint64_t>& sizes = bench.options.timedRecords;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        if (!timedAt(bench, sizes[i], i == 0))
            return false;
    }
    if (std::ranges::none_of(sizes, [](std::uint64_t records) { return records >= kCatGoalRecords; })) {
        const std::string why = "no timed run at " + millions(kCatGoalRecords) + " records";
        bench.goals.notMeasured("one kind / cat, " + millions(kCatGoalRecords), kOneKindOverCat, why);
        bench.goals.notMeasured("all / copy into its files, " + millions(kCatGoalRecords), kAllOverEightCopies,
                                why);
    }
    return true;
}

bool shapeComparison(const Bench& bench, std::uint64_t records)
{
    const Options& options = bench.options;
    const fs::path& scratch = bench.scratch;
    const fs::path& app = bench.app;
    std::vector<Contender> contenders;
    std::vector<std::uintmax_t> bytes;
    bool kept[2] = {false, false};  // the batch file of plain numbers, of Polish letters
    for (const test::FileShape& shape : test::kFileShapes) {
        const fs::path input = scratch / ("shape-" + std::to_string(contenders.size()) + ".txt");
        bytes.push_back(generatePoints(input, records, shape));
        if (bytes.back() == 0)
            return false;
        contenders.push_back(
            {std::string(shape.name), converterArgs(options, app, "W", input), {}, scratch / "convert.out"});
        // Every shape gives the plain file's batch file; the UTF-8 letters
        // the Windows-1250 letters' one.
        if (!runChild(contenders.back().args, contenders.back().output).ok)
            return false;
        const fs::path copy = scratch / (shape.polishNumbers ? "letters.wsd" : "plain.wsd");
        if (!std::exchange(kept[shape.polishNumbers], true)) {
            fs::copy_file(app / "wsad" / "woda.wsd", copy, fs::copy_options::overwrite_existing);
        } else if (!sameBytes(copy, app / "wsad" / "woda.wsd")) {
            std::cerr << shape.name << ": not the batch file of the same records\n";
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
        bench.goals.atMost(contenders[i].name + " / plain", medians->wall[i] / medians->wall[0],
                           wallBound(test::kFileShapes[i]), medians->cpuRatio(i, 0));
    for (std::size_t i = 0; i < contenders.size(); ++i)
        fs::remove(scratch / ("shape-" + std::to_string(i) + ".txt"));
    return true;
}

bool startUp(const Bench& bench)
{
    const Options& options = bench.options;
    const fs::path& scratch = bench.scratch;
    const fs::path& app = bench.app;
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
    std::printf("  %-40s %9.4f\n", contenders[0].name.c_str(), medians->wall[0]);
    std::printf("  %-40s %9.4f\n", contenders[1].name.c_str(), medians->wall[1]);
    bench.goals.atMost("start-up / cat's", medians->wall[0] / medians->wall[1], 2, medians->cpuRatio(0, 1));
    return true;
}

bool diskComparison(const Bench& bench, std::uint64_t records)
{
    const fs::path input = bench.scratch / "points.txt";
    const std::uintmax_t bytes = generatePoints(input, records);
    const bool ok = bytes != 0 && onDisk(bench.options, input, bytes, bench.app);
    fs::remove(input);
    return ok;
}

bool memoryComparison(const Bench& bench)
{
    const Options& options = bench.options;
    const fs::path& scratch = bench.scratch;
    const fs::path& app = bench.app;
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
    bench.goals.atMost("peak memory, MiB", peak, 16);
    bench.goals.atMost("peak memory spread across sizes, MiB", spread, 1);
    bench.goals.atMost("time per record, slowest / smallest size", growth, 1.5);
    return true;
}

}  // namespace wsadnik::bench
