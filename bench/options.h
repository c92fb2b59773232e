#pragma once

// What a run of the benchmark measures, from its command line.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace wsadnik::bench {

struct Options {
    std::vector<std::uint64_t> timedRecords{1'000'000, 10'000'000};
    // 20M records are the 100M-item case.
    std::vector<std::uint64_t> memoryRecords{1'000'000, 10'000'000, 20'000'000};
    int rounds = 11;
    std::filesystem::path folder = std::filesystem::is_directory("/dev/shm")
                                       ? std::filesystem::path("/dev/shm")
                                       : std::filesystem::temp_directory_path();
    std::filesystem::path disk = "/var/tmp";
    std::filesystem::path converter = WSADNIK_CONVERT;
    std::filesystem::path eightCopy = WSADNIK_EIGHT_COPY;
    bool keep = false;
};

extern const char kUsage[];

// The options, or none when the command line is not understood.
std::optional<Options> parse(int argc, char* argv[]);

}  // namespace wsadnik::bench
