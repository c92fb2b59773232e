/*
 * Runs the converter under callgrind once for each file shape and judges the instructions it
 * spends per record. The counts are gathered in the order of kFileShapes, whose first entry is the
 * plain file and the baseline for every ratio. Each round writes the points file, runs the
 * converter, and reads the total back through instructionsOf. The rounds reuse the same scratch
 * files, so they must run one after another. The counts end as a table and as four goals in
 * bench.goals, which are entered as not measured when valgrind cannot be found.
 */
#include "instructions.h"

#include "childprocess.h"
#include "points.h"
#include "running.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace wsadnik::bench {

namespace fs = std::filesystem;

namespace {

constexpr std::uint64_t kRecords = 200'000;
constexpr double kPlainBound = 139;      // per record of the plain file, start-up included
constexpr double kOneFeatureOverPlain = 1.5;  // blanks, tabs or one quoted item
constexpr double kShapeOverPlain = 2.0;   // any other shape or encoding
constexpr double kWorstBound = 280;       // per record of the costliest shape

// Whether a shape differs from the plain file in one feature alone: blanks
// after the commas, tabs after them, or one quoted item, in Windows-1250.
bool oneFeature(const test::FileShape& shape)
{
    using test::Item;
    // The size test also guards the read of lines[0] below: a shape with no line pattern, or with
    // several, is turned away here.
    if (shape.encoding != test::Encoding::Windows1250 || shape.polishNumbers || shape.lines.size() != 1)
        return false;
    bool blanks = false, tabs = false;
    int quoted = 0;
    // An item that is both quoted and blank-padded sets blanks and raises quoted, so it counts as
    // two features.
    for (const Item item : shape.lines[0].items) {
        blanks |= item == Item::BlankAfterComma || item == Item::QuotedBlankAfterComma
                  || item == Item::QuotedBlanksAround;
        tabs |= item == Item::TabAfterComma;
        quoted += item == Item::Quoted || item == Item::QuotedBlankAfterComma || item == Item::QuotedBlanksAround;
    }
    // Quoting adds one however many items have it, and the last test then limits those items to
    // one. Blanks alone give 1 + 0 + 0 and pass; a quoted item with blanks gives 1 + 0 + 1 and
    // fails; a line with none of these gives 0 and fails, so the plain file is not a shape of one
    // feature.
    return int{blanks} + int{tabs} + (quoted != 0) == 1 && quoted <= 1;
}

double shapeBound(const test::FileShape& shape) { return oneFeature(shape) ? kOneFeatureOverPlain : kShapeOverPlain; }

bool onPath(const std::string& program)
{
    const char* const path = std::getenv("PATH");
    // An unset PATH is read as an empty one: the loop finds no folder and the answer is false. A
    // null pointer must not reach the stream.
    std::stringstream folders(path ? path : "");
    for (std::string folder; std::getline(folders, folder, ':');) {
        if (!folder.empty() && access((fs::path(folder) / program).c_str(), X_OK) == 0)
            return true;
    }
    return false;
}

// The count of a callgrind run: the "summary:" or "totals:" line of its
// output file, or else the "Collected :" line it prints.
std::optional<double> instructionsOf(const fs::path& outFile, const std::string& printed)
{
    // If the file is missing, the first getline fails and the search goes on in the printed text.
    std::ifstream file(outFile);
    for (std::string line; std::getline(file, line);) {
        for (const std::string key : {"summary:", "totals:"}) {
            // The first matching line wins. strtod skips the blanks after the key and stops at the
            // first character that is not part of the number.
            if (line.starts_with(key))
                return std::strtod(line.c_str() + key.size(), nullptr);
        }
    }
    // The 11 below is the length of "Collected :", so that parsing starts just after the colon.
    const std::size_t collected = printed.find("Collected :");
    if (collected != std::string::npos)
        return std::strtod(printed.c_str() + collected + 11, nullptr);
    return std::nullopt;
}

}  // namespace

bool instructionCounts(const Bench& bench)
{
    const std::string title = "Instructions per record (callgrind), " + millions(kRecords) + " records, kind W";
    // A missing valgrind is not a failure: returning true lets main go on to the later comparisons
    // and print the goals. The four names entered here stand for the four goals set at the end of
    // this function.
    if (!onPath("valgrind")) {
        std::printf("%s: valgrind is not on PATH, skipped\n", title.c_str());
        const std::string why = "valgrind is not on PATH";
        bench.goals.notMeasured("instructions per record, plain", kPlainBound, why);
        bench.goals.notMeasured("instructions, worst shape of one feature / plain", kOneFeatureOverPlain, why);
        bench.goals.notMeasured("instructions, worst shape / plain", kShapeOverPlain, why);
        bench.goals.notMeasured("instructions per record, worst shape", kWorstBound, why);
        return true;
    }
    // On one processor, by the command docs/performance.md gives, so that the
    // counts compare with the figures there.
    const bool pinned = onPath("taskset");
    const fs::path input = bench.scratch / "counted.txt";
    const fs::path counts = bench.scratch / "callgrind.out";
    std::vector<double> perRecord;
    for (const test::FileShape& shape : test::kFileShapes) {
        if (generatePoints(input, kRecords, shape) == 0)
            return false;
        test::ProgramStart start;
        // The command is built from the outside in: taskset, if found, starts valgrind, which
        // starts the converter with its own arguments. The order of the inserts matters.
        if (pinned)
            start.args = {"taskset", "-c", "0"};
        start.args.insert(start.args.end(),
                          {"valgrind", "--tool=callgrind", "--callgrind-out-file=" + counts.string()});
        const std::vector<std::string> converter = converterArgs(bench.options, bench.app, "W", input);
        start.args.insert(start.args.end(), converter.begin(), converter.end());
        start.stdoutFile = bench.scratch / "convert.out";
        fs::remove(counts);  // a failed run's count is never an earlier run's
        const test::ProgramRun run = test::runProgram(start);
        // A count is taken only from a run that exited with 0, so whatever a failed run left
        // behind is not used.
        const std::optional<double> count = run.exitCode == 0 ? instructionsOf(counts, run.err) : std::nullopt;
        if (!count) {
            std::cerr << "callgrind on " << shape.name << " failed, exit code " << run.exitCode << "\n"
                      << run.err;
            return false;
        }
        // Start-up is spread over the records: 27,800,000 instructions over 200,000 records give
        // 139, just within kPlainBound.
        perRecord.push_back(*count / kRecords);
    }
    fs::remove(input);
    fs::remove(counts);

    std::printf("%s, start-up included%s\n", title.c_str(),
                pinned ? ", one processor (taskset -c 0)" : "; taskset is not on PATH, not pinned");
    std::printf("  %-40s %12s %9s %9s\n", "shape", "per record", "/ plain", "target");
    for (std::size_t i = 0; i < perRecord.size(); ++i) {
        const double ratio = perRecord[i] / perRecord[0];
        // The bound changes its unit after the first row: instructions per record for the plain
        // file, a multiple of the plain count for the others. The target's "x" and the value given
        // to verdict follow the same split.
        const double bound = i == 0 ? kPlainBound : shapeBound(test::kFileShapes[i]);
        char target[16];
        std::snprintf(target, sizeof target, i == 0 ? "<= %g" : "<= %gx", bound);
        std::printf("  %-40s %12.1f %9.2f %9s   %s\n", std::string(test::kFileShapes[i].name).c_str(),
                    perRecord[i], ratio, target, verdict(i == 0 ? perRecord[0] <= bound : ratio <= bound));
    }
    // Each shape's verdict stands in the table above; the goals are the
    // worst of each bound.
    std::size_t worst = 1, worstOfOne = 0;
    // Index 0 is the plain file, so worstOfOne == 0 means that no shape of one feature has been
    // found yet. worst starts at 1, which needs at least two shapes in the table.
    for (std::size_t i = 1; i < perRecord.size(); ++i) {
        if (perRecord[i] > perRecord[worst])
            worst = i;
        if (oneFeature(test::kFileShapes[i]) && (worstOfOne == 0 || perRecord[i] > perRecord[worstOfOne]))
            worstOfOne = i;
    }
    const auto named = [](std::string goal, std::size_t shape) {
        return goal + " (" + std::string(test::kFileShapes[shape].name) + ")";
    };
    bench.goals.atMost("instructions per record, plain", perRecord[0], kPlainBound);
    bench.goals.atMost(named("instructions, worst shape of one feature / plain", worstOfOne),
                       perRecord[worstOfOne] / perRecord[0], kOneFeatureOverPlain);
    // All ratios share one divisor, so the largest count is also the largest ratio. The same shape
    // is judged twice, as the two bounds can disagree: with 130 for plain, a worst of 270 misses
    // 2.0 times plain but stays under 280.
    bench.goals.atMost(named("instructions, worst shape / plain", worst), perRecord[worst] / perRecord[0],
                       kShapeOverPlain);
    bench.goals.atMost(named("instructions per record, worst shape", worst), perRecord[worst], kWorstBound);
    return true;
}

}  // namespace wsadnik::bench
