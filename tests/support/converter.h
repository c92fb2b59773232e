#pragma once

// The built wsadnik-convert, started as a user starts it: a child process
// with SIGPIPE at its default, as a shell gives it. POSIX.

#include <filesystem>
#include <string>
#include <vector>

namespace wsadnik::test {

std::filesystem::path builtConverter();

struct ConverterStart {
    std::filesystem::path program = builtConverter();
    std::filesystem::path workingFolder;  // empty: this process's
    int stdoutFd = -1;                    // the child's stdout; -1: captured into out
};

struct ProgramRun {
    int exitCode = -1;  // -signal when a signal ended it; 127 when it could not be started
    std::string out;
    std::string err;
    // Peak memory. It also counts what the child shared with this process
    // before exec, so it bounds the program's own from above.
    long maxRssKiB = 0;
};

ProgramRun runConverter(const std::vector<std::string>& args, const ConverterStart& start = {});

}  // namespace wsadnik::test
