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
constexpr double kPlainBound = 138;     // per record of the plain file, start-up included
constexpr double kShapeOverPlain = 1.3;  // what reading another shape may cost

bool onPath(const std::string& program)
{
    const char* const path = std::getenv("PATH");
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
    std::ifstream file(outFile);
    for (std::string line; std::getline(file, line);) {
        for (const std::string key : {"summary:", "totals:"}) {
            if (line.starts_with(key))
                return std::strtod(line.c_str() + key.size(), nullptr);
        }
    }
    const std::size_t collected = printed.find("Collected :");
    if (collected != std::string::npos)
        return std::strtod(printed.c_str() + collected + 11, nullptr);
    return std::nullopt;
}

}  // namespace

bool instructionCounts(const Bench& bench)
{
    const std::string title = "Instructions per record (callgrind), " + millions(kRecords) + " records, kind W";
    if (!onPath("valgrind")) {
        std::printf("%s: valgrind is not on PATH, skipped\n", title.c_str());
        bench.goals.notMeasured("instructions per record, plain", kPlainBound, "valgrind is not on PATH");
        bench.goals.notMeasured("instructions, worst shape / plain", kShapeOverPlain, "valgrind is not on PATH");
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
        if (pinned)
            start.args = {"taskset", "-c", "0"};
        start.args.insert(start.args.end(),
                          {"valgrind", "--tool=callgrind", "--callgrind-out-file=" + counts.string()});
        const std::vector<std::string> converter = converterArgs(bench.options, bench.app, "W", input);
        start.args.insert(start.args.end(), converter.begin(), converter.end());
        start.stdoutFile = bench.scratch / "convert.out";
        fs::remove(counts);  // a failed run's count is never an earlier run's
        const test::ProgramRun run = test::runProgram(start);
        const std::optional<double> count = run.exitCode == 0 ? instructionsOf(counts, run.err) : std::nullopt;
        if (!count) {
            std::cerr << "callgrind on " << shape.name << " failed, exit code " << run.exitCode << "\n"
                      << run.err;
            return false;
        }
        perRecord.push_back(*count / kRecords);
    }
    fs::remove(input);
    fs::remove(counts);

    std::printf("%s, start-up included%s\n", title.c_str(),
                pinned ? ", one processor (taskset -c 0)" : "; taskset is not on PATH, not pinned");
    std::printf("  %-40s %12s %9s\n", "shape", "per record", "/ plain");
    for (std::size_t i = 0; i < perRecord.size(); ++i) {
        const double ratio = perRecord[i] / perRecord[0];
        std::printf("  %-40s %12.1f %9.2f   %s\n", std::string(test::kFileShapes[i].name).c_str(), perRecord[i],
                    ratio, i == 0 ? verdict(perRecord[0] <= kPlainBound) : verdict(ratio <= kShapeOverPlain));
    }
    // Each shape's verdict stands in the table above; the goal is the worst.
    const std::size_t worst = static_cast<std::size_t>(std::ranges::max_element(perRecord) - perRecord.begin());
    bench.goals.atMost("instructions per record, plain", perRecord[0], kPlainBound);
    bench.goals.atMost("instructions, worst shape / plain (" + std::string(test::kFileShapes[worst].name) + ")",
                       perRecord[worst] / perRecord[0], kShapeOverPlain);
    return true;
}

}  // namespace wsadnik::bench
