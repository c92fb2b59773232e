/*
 * Two ways to run something apart from this process. runProgram spawns a program, gives it
 * temporary files for the streams to be captured, waits, and then reads those files back along
 * with the times and memory. Child forks and runs a function in the copy; m_pid stays positive
 * while there is a child to reap, and wait(), ended() and kill() all go by it. Both turn a wait
 * status into an exit code through exitCodeOf.
 */
#include "childprocess.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <memory>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace wsadnik::test {

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// A nameless file for what the child prints: unlike a pipe it needs no
// reader while the child runs. Not inherited past the descriptor it is given.
File captureFile()
{
    File file{std::tmpfile()};
    if (file)
        fcntl(fileno(file.get()), F_SETFD, FD_CLOEXEC);
    return file;
}

std::string contents(std::FILE* file)
{
    std::string text;
    // The child wrote through a duplicate of this descriptor, which shares its file position, so
    // the position stands at the end of the output until it is set back.
    std::rewind(file);
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
        text.append(buffer, n);
    return text;
}

// Exit with 3 gives 3, death by SIGKILL gives -9.
int exitCodeOf(int status)
{
    return WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? -WTERMSIG(status) : -1;
}

double secondsOf(const timeval& time) { return double(time.tv_sec) + double(time.tv_usec) / 1e6; }

// The spawn's settings, released on every way out.
class Spawn {
public:
    Spawn()
    {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attributes);
    }
    ~Spawn()
    {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
    Spawn(const Spawn&) = delete;
    Spawn& operator=(const Spawn&) = delete;

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
};

}  // namespace

ProgramRun runProgram(const ProgramStart& start)
{
    ProgramRun run;
    if (start.args.empty()) {
        run.err = "no program to start";
        return run;
    }
    const std::string outFile = start.stdoutFile.string();
    // stdoutFile wins over stdoutFd when both are set.
    const bool captured = start.stdoutFd < 0 && outFile.empty();
    const File out = captured ? captureFile() : nullptr;
    const File err = start.stderrFd < 0 ? captureFile() : nullptr;
    if ((captured && !out) || (start.stderrFd < 0 && !err)) {
        run.err = "no temporary file for the output";
        return run;
    }

    Spawn spawn;
    if (outFile.empty())
        posix_spawn_file_actions_adddup2(&spawn.actions, out ? fileno(out.get()) : start.stdoutFd, 1);
    else
        posix_spawn_file_actions_addopen(&spawn.actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&spawn.actions, err ? fileno(err.get()) : start.stderrFd, 2);
    const std::string folder = start.workingFolder.string();
    // File actions run in the order they were added: a relative stdoutFile is opened before this
    // change of folder, a relative program path is resolved after it.
    if (!folder.empty())
        posix_spawn_file_actions_addchdir_np(&spawn.actions, folder.c_str());
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&spawn.attributes, &defaults);
    // Without this flag the set of default signals is ignored.
    posix_spawnattr_setflags(&spawn.attributes, POSIX_SPAWN_SETSIGDEF);

    // The pointers borrow from start, which must stay unchanged until the spawn has returned.
    std::vector<char*> argv;
    for (const std::string& arg : start.args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> env;
    for (const std::string& entry : start.environment)
        env.push_back(const_cast<char*>(entry.c_str()));
    // Inherited entries come after the start's own, so a lookup that takes the first match finds
    // the start's.
    for (char** entry = environ; *entry; ++entry)
        env.push_back(*entry);
    env.push_back(nullptr);

    const auto begun = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], &spawn.actions, &spawn.attributes, argv.data(), env.data()) != 0) {
        run.err = "cannot start " + start.args[0];
        return run;
    }
    int status = 0;
    rusage usage{};
    // wait4 rather than waitpid, for the usage of this one child.
    if (wait4(pid, &status, 0, &usage) != pid) {
        run.err = "cannot wait for " + start.args[0];
        return run;
    }
    run.started = true;
    // Taken before the captured output is read, which would otherwise count as the child's time.
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count();
    run.exitCode = exitCodeOf(status);
    run.maxRssKiB = usage.ru_maxrss;
    run.cpuSeconds = secondsOf(usage.ru_utime) + secondsOf(usage.ru_stime);
    if (out)
        run.out = contents(out.get());
    if (err)
        run.err = contents(err.get());
    return run;
}

// _exit skips the exit handlers and the flushing of stdio buffers copied from the parent, which
// would otherwise be written twice. The system keeps the low eight bits of the value: 256 is seen
// as 0. When fork fails, m_pid is -1 and m_exitCode stays 127.
Child::Child(const std::function<int()>& body)
{
    m_pid = fork();
    if (m_pid == 0)
        _exit(body());
}

Child::~Child()
{
    if (m_pid > 0) {
        // The kill comes first, as wait() would block for as long as the child runs.
        kill(SIGKILL);
        wait();
    }
}

int Child::wait()
{
    int status = 0;
    if (m_pid > 0 && waitpid(m_pid, &status, 0) == m_pid)
        m_exitCode = exitCodeOf(status);
    // Forgotten once reaped, since the system may give the number to another process. A further
    // wait() returns the stored code.
    m_pid = -1;
    return m_exitCode;
}

// Reaps the child when it has ended and keeps its code for a later wait(). A child that could not
// be made counts as ended.
bool Child::ended()
{
    int status = 0;
    if (m_pid > 0 && waitpid(m_pid, &status, WNOHANG) == m_pid) {
        m_exitCode = exitCodeOf(status);
        m_pid = -1;
    }
    return m_pid <= 0;
}

void Child::kill(int signal)
{
    // kill with -1 would signal every process this one may signal.
    if (m_pid > 0)
        ::kill(m_pid, signal);
}

int inChildWithFileLimit(rlim_t bytes, const std::function<int()>& body)
{
    return inChild([&] {
        std::signal(SIGXFSZ, SIG_IGN);
        // The hard limit is lowered too, which an ordinary process cannot raise again; set in the
        // child, it leaves this process's own limit alone.
        const rlimit limit{bytes, bytes};
        setrlimit(RLIMIT_FSIZE, &limit);
        return body();
    });
}

}  // namespace wsadnik::test
