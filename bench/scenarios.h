#pragma once

// The comparisons a run makes, each printing its table and adding its goals.

#include "goals.h"
#include "options.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace wsadnik::bench {

// What every comparison works in: the scratch folder on tmpfs and the
// application folder in it that the converter writes its batch files to.
struct Bench {
    const Options& options;
    std::filesystem::path scratch;
    std::filesystem::path app;
    Goals& goals;
};

// The converter's command line for one kind, or "all", of the input.
std::vector<std::string> converterArgs(const Options& options, const std::filesystem::path& app,
                                       const std::string& kind, const std::filesystem::path& input);

// The converter against cat, dd and, at the first size, awk, at each timed
// size.
bool timedComparison(const Bench& bench);

// The same records in every common shape, kind W, against the plain file.
bool shapeComparison(const Bench& bench, std::uint64_t records);

// An empty point file: what remains is loading and starting the program.
bool startUp(const Bench& bench);

// The converter flushes its batch file to the disk before putting it in
// place. On a disk folder, beside cat with and without flushing its copy.
bool diskComparison(const Bench& bench, std::uint64_t records);

// Peak memory and time per record across file sizes.
bool memoryComparison(const Bench& bench);

}  // namespace wsadnik::bench
