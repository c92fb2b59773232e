// wsadnik-bench: times the converter against cat (the floor: reading and
// writing the same bytes) and against awk one-liners doing the same one-kind
// conversion, on every common shape of point file, counts its instructions
// per record on each shape, and records its start-up and its peak memory at
// several file sizes. Every program runs as a child process, as the user
// runs it. Inputs and outputs lie on tmpfs, so that the ratios measure the
// programs, not the disk; one more run on the disk shows what flushing to it
// costs. The run ends with every goal and whether it holds.
#include "goals.h"
#include "instructions.h"
#include "options.h"
#include "scenarios.h"

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <thread>

int main(int argc, char* argv[])
{
    namespace fs = std::filesystem;
    using namespace wsadnik::bench;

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
    Goals goals;
    const Bench bench{*options, pattern, fs::path(pattern) / "app", goals};
    fs::create_directories(bench.app / "wsad");
    // A file of 4 MiB or more is converted on one thread per processor.
    std::printf("Converter: %s\nScratch:   %s\nProcessors: %u\n", options->converter.c_str(),
                bench.scratch.c_str(), std::thread::hardware_concurrency());

    const bool ok = timedComparison(bench) && shapeComparison(bench, options->timedRecords.front())
                    && instructionCounts(bench) && startUp(bench)
                    && diskComparison(bench, options->timedRecords.front()) && memoryComparison(bench);
    if (ok)
        goals.print();
    if (!options->keep)
        fs::remove_all(bench.scratch);
    return ok ? 0 : 1;
}
