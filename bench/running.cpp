/*
 * Runs programs as children, times them and reduces the times to medians. alternate calls runChild
 * for every contender in each round and hands the collected times to median; printTimes shows the
 * result. Everything is matched by index: entry i of the medians and of the byte counts belongs to
 * contender i. A failed child travels up as ok == false and then as an empty result.
 */
#include "running.h"

#include "childprocess.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>

namespace wsadnik::bench {

namespace {

// Sorts its own copy, so the caller's order stays. It needs at least one value; of an even number
// it takes the mean of the middle two: 1, 2, 3, 10 give 2.5.
double median(std::vector<double> values)
{
    std::ranges::sort(values);
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

Measure runChild(const std::vector<std::string>& args, const std::filesystem::path& output,
                 const std::vector<std::string>& extraEnvironment)
{
    test::ProgramStart start;
    start.args = args;
    start.environment = extraEnvironment;
    start.stdoutFile = output;
    start.stderrFd = STDERR_FILENO;  // a child's complaint shows as it comes
    const test::ProgramRun run = test::runProgram(start);
    if (!run.started) {
        std::cerr << run.err << "\n";
        return {};
    }
    if (run.exitCode != 0)
        std::cerr << args[0] << " failed, exit code " << run.exitCode << "\n";
    // The figures are filled in even for a failed run, so callers must look at ok first.
    return {run.seconds, run.cpuSeconds, run.maxRssKiB / 1024.0, run.exitCode == 0};
}

std::optional<Medians> alternate(const std::vector<Contender>& contenders, int rounds)
{
    for (const Contender& c : contenders) {
        if (!runChild(c.args, c.output, c.environment).ok)
            return std::nullopt;
    }
    std::vector<std::vector<double>> times(contenders.size()), cpu(contenders.size());
    for (int round = 0; round < rounds; ++round) {
        // One run of each contender per round spreads a slow spell of the machine over all of them
        // instead of charging it to one.
        for (std::size_t i = 0; i < contenders.size(); ++i) {
            const Measure m = runChild(contenders[i].args, contenders[i].output, contenders[i].environment);
            if (!m.ok)
                return std::nullopt;
            times[i].push_back(m.seconds);
            cpu[i].push_back(m.cpuSeconds);
        }
    }
    Medians medians;
    for (std::size_t i = 0; i < times.size(); ++i) {
        medians.wall.push_back(median(times[i]));
        medians.cpu.push_back(median(cpu[i]));
    }
    return medians;
}

void printTimes(const std::vector<Contender>& contenders, const Medians& medians,
                const std::vector<std::uintmax_t>& bytes)
{
    std::printf("  %-40s %9s %9s %9s\n", "program", "seconds", "MB/s", "CPU s");
    for (std::size_t i = 0; i < contenders.size(); ++i)
        std::printf("  %-40s %9.4f %9.0f %9.4f\n", contenders[i].name.c_str(), medians.wall[i],
                    bytes[i] / 1e6 / medians.wall[i], medians.cpu[i]);
}

bool sameBytes(const std::filesystem::path& a, const std::filesystem::path& b)
{
    std::ifstream first(a, std::ios::binary), second(b, std::ios::binary);
    std::vector<char> x(1 << 16), y(1 << 16);
    while (first && second) {
        first.read(x.data(), std::streamsize(x.size()));
        second.read(y.data(), std::streamsize(y.size()));
        // Only the bytes just read are compared, since after a short last block the rest of the
        // buffer still holds older data.
        if (first.gcount() != second.gcount() || !std::equal(x.begin(), x.begin() + first.gcount(), y.begin()))
            return false;
    }
    // A file that could not be opened or read never reaches its end, so it makes the answer false,
    // even when both are missing.
    return first.eof() && second.eof();
}

double ownPeakMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

std::string millions(std::uint64_t records)
{
    // Thousands are cut, not rounded: 1,500,000 gives "1500k" and 1,999 gives "1k".
    return records % 1'000'000 == 0 ? std::to_string(records / 1'000'000) + "M"
                                    : std::to_string(records / 1000) + "k";
}

}  // namespace wsadnik::bench
