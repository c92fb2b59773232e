/*
 * Answers the path questions that need the system, through /proc, stat() and the arguments main()
 * received.
 */
#include "paths.h"

#include <climits>
#include <sys/stat.h>
#include <unistd.h>

namespace wsadnik::platform {

std::string programFile()
{
    std::string path(PATH_MAX, '\0');
    const ssize_t n = readlink("/proc/self/exe", path.data(), path.size());
    // readlink() writes no terminator, so its count sets the length; -1 leaves the path empty.
    path.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return path;
}

std::vector<std::string> commandLineArguments(int argc, char** argv)
{
    return std::vector<std::string>(argv, argv + argc);
}

bool isFolder(const std::string& path)
{
    struct stat info {};
    // stat() follows links, so a link to a folder counts as one.
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace wsadnik::platform
