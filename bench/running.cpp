#include "running.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>

extern char** environ;

namespace wsadnik::bench {

Measure runChild(const std::vector<std::string>& args, const std::filesystem::path& output,
                 const std::vector<std::string>& extraEnvironment)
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

std::optional<Medians> alternate(const std::vector<Contender>& contenders, int rounds)
{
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
    Medians medians;
    for (std::size_t i = 0; i < times.size(); ++i) {
        medians.wall.push_back(median(times[i]));
        medians.cpu.push_back(median(cpu[i]));
    }
    return medians;
}

double median(std::vector<double> values)
{
    std::ranges::sort(values);
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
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

std::string millions(std::uint64_t records)
{
    return records % 1'000'000 == 0 ? std::to_string(records / 1'000'000) + "M"
                                    : std::to_string(records / 1000) + "k";
}

}  // namespace wsadnik::bench
