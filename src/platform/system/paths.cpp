/*
 * Joins and splits paths as plain text, without asking the system whether they exist, and chooses
 * the application folder.
 */
#include "paths.h"

namespace wsadnik::platform {

namespace {

bool isSeparator(char c) { return kSeparators.find(c) != std::string_view::npos; }

std::string g_testFolder;

}  // namespace

// A test's folder wins while it is not empty. An empty programFile() becomes "." through
// folderOf().
std::string ApplicationFolder() { return g_testFolder.empty() ? folderOf(programFile()) : g_testFolder; }

void setApplicationFolderForTests(const std::string& folder) { g_testFolder = folder; }

std::string joinPath(std::string_view folder, std::string_view name)
{
    // An empty folder adds no separator, so the name stays relative.
    std::string path(folder);
    if (!path.empty() && !isSeparator(path.back()))
        path.push_back(kSeparator);
    path.append(name);
    return path;
}

std::string_view fileNameOf(std::string_view path)
{
    const std::size_t slash = path.find_last_of(kSeparators);
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string folderOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of(kSeparators);
    if (slash == std::string::npos)
        return ".";
    // Cut before the separator, "/a" would give an empty path and "C:\a" would give "C:", the
    // current folder on that drive.
    if (slash == 0 || path[slash - 1] == ':')
        return path.substr(0, slash + 1);  // a root keeps its separator
    return path.substr(0, slash);
}

}  // namespace wsadnik::platform
