#pragma once

// Child processes for the tests and the benchmark: a program started as a
// user starts it, or a function run in a forked copy of this process. POSIX.
// It depends on nothing but the system, so a program without GoogleTest can
// link it (wsadnik_process). Not process.h: on Windows the C library's own
// <process.h> would be found here.

#include <sys/resource.h>
#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace wsadnik::test {

struct ProgramStart {
    std::vector<std::string> args;        // args[0]: the program; without a "/" it is looked up in PATH
    std::filesystem::path workingFolder;  // empty: this process's
    std::vector<std::string> environment; // "NAME=value", in force over this process's own
    int stdoutFd = -1;                    // the child's stdout; -1: captured into ProgramRun::out
    // Instead of stdoutFd: a file the child's stdout goes to, made or emptied
    // by the child as a shell's ">" does, so that emptying a large earlier
    // output counts in the child's time as it does for a user.
    std::filesystem::path stdoutFile;
    int stderrFd = -1;                    // the child's stderr; -1: captured into ProgramRun::err
};

struct ProgramRun {
    bool started = false;
    int exitCode = 127;  // -signal when a signal ended it; 127 when it could not be started
    std::string out;
    std::string err;     // when not started: why
    // Peak memory. The child is spawned without a copy of this process, but
    // the system counts this process's own peak in the child's, so this
    // bounds the program's from above and the caller should stay small.
    long maxRssKiB = 0;
    double seconds = 0;     // from start to end, by the clock on the wall
    double cpuSeconds = 0;  // user and system time: the work, without the waits
};

// Starts the program with SIGPIPE at its default, as a shell does, and waits
// for its end.
ProgramRun runProgram(const ProgramStart& start);

// A function run in a forked child, which exits with the function's value.
// A test uses it where the run must not touch this process: another user,
// a file size limit, a signal, a kill at an unknown moment. The child is
// killed and reaped if it is still running when the Child goes.
class Child {
public:
    explicit Child(const std::function<int()>& body);
    ~Child();
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    // Waits for the end: the exit code, -signal when a signal ended it, 127
    // when the child could not be made.
    int wait();
    // Whether it has ended, without waiting.
    bool ended();
    void kill(int signal);  // then wait() for its end

private:
    pid_t m_pid = -1;
    int m_exitCode = 127;
};

inline int inChild(const std::function<int()>& body) { return Child(body).wait(); }

// body in a child whose files cannot grow past bytes, as on a full disk:
// writes fail with EFBIG instead of a signal.
int inChildWithFileLimit(rlim_t bytes, const std::function<int()>& body);

}  // namespace wsadnik::test
