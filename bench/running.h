#pragma once

// Programs run as child processes, in alternating rounds, and their medians.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace wsadnik::bench {

struct Measure {
    double seconds = 0;
    double cpuSeconds = 0;  // user + system: what the work costs, without waiting for the disk
    double peakMiB = 0;
    bool ok = false;
};

// The program in args, its standard output into output; ok when it exits 0.
Measure runChild(const std::vector<std::string>& args, const std::filesystem::path& output,
                 const std::vector<std::string>& extraEnvironment = {});

// A program in a comparison.
struct Contender {
    std::string name;
    std::vector<std::string> args;
    std::vector<std::string> environment;
    std::filesystem::path output;
};

// Each contender's medians. Wall time is what the goals judge; CPU time
// (user + system) shows what the work costs on a busy machine, where a
// program's wall time is also the others' share of the cores.
struct Medians {
    std::vector<double> wall;
    std::vector<double> cpu;

    double cpuRatio(std::size_t a, std::size_t b) const { return cpu[a] / cpu[b]; }
};

// Runs every contender once to warm the page cache, then the given rounds
// in turn; none when a run fails.
std::optional<Medians> alternate(const std::vector<Contender>& contenders, int rounds);

void printTimes(const std::vector<Contender>& contenders, const Medians& medians,
                const std::vector<std::uintmax_t>& bytes);

// Compared in small blocks: a child's ru_maxrss starts from the high-water
// mark of the memory it was spawned from, so this process must stay small.
bool sameBytes(const std::filesystem::path& a, const std::filesystem::path& b);

// This process's peak, a floor under every child's.
double ownPeakMiB();

// "100k", "10M".
std::string millions(std::uint64_t records);

}  // namespace wsadnik::bench
