#include "converter.h"

#include <csignal>
#include <cstdio>
#include <memory>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace wsadnik::test {

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

std::string contents(std::FILE* file)
{
    std::string text;
    std::rewind(file);
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
        text.append(buffer, n);
    return text;
}

}  // namespace

std::filesystem::path builtConverter()
{
    return WSADNIK_CONVERT;
}

ProgramRun runConverter(const std::vector<std::string>& args, const ConverterStart& start)
{
    ProgramRun run;
    const File out{std::tmpfile()}, err{std::tmpfile()};
    if (!out || !err) {
        run.err = "no temporary file for the output";
        return run;
    }
    const std::string program = start.program.string();
    const std::string folder = start.workingFolder.string();
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    const int outFd = start.stdoutFd >= 0 ? start.stdoutFd : fileno(out.get());
    const int errFd = fileno(err.get());

    // fork rather than posix_spawn: the child's peak memory then counts
    // only its own copy of this process, not all of it.
    const pid_t pid = fork();
    if (pid == 0) {
        std::signal(SIGPIPE, SIG_DFL);
        if (dup2(outFd, 1) < 0 || dup2(errFd, 2) < 0
            || (!folder.empty() && chdir(folder.c_str()) != 0))
            _exit(127);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid) {
        run.err = "cannot start " + program;
        return run;
    }
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? -WTERMSIG(status) : -1;
    run.maxRssKiB = usage.ru_maxrss;
    if (start.stdoutFd < 0)
        run.out = contents(out.get());
    run.err = contents(err.get());
    return run;
}

}  // namespace wsadnik::test
