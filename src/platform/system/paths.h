#pragma once

#include <string>
#include <string_view>
#include <vector>

// Paths as the rest of the program builds them: native, UTF-8.
namespace wsadnik::platform {

#ifdef _WIN32
inline constexpr char kSeparator = '\\';
inline constexpr std::string_view kSeparators = "\\/";
#else
inline constexpr char kSeparator = '/';
inline constexpr std::string_view kSeparators = "/";
#endif

// folder + separator + name; no doubled separator when folder is a root.
std::string joinPath(std::string_view folder, std::string_view name);

// The last name of a path, and the folder before it ("." for a bare name; a
// root keeps its separator).
std::string_view fileNameOf(std::string_view path);
std::string folderOf(const std::string& path);

// The application folder: the folder that holds the program file, without a
// closing separator (except at a root), or the one a test puts in its place.
std::string ApplicationFolder();
void setApplicationFolderForTests(const std::string& folder);  // empty: the real one

// The running program file's path; empty when it cannot be told.
std::string programFile();

bool isFolder(const std::string& path);

// The program's command line as UTF-8, program name first. Windows hands
// main() its arguments in the ANSI code page, so they are taken from the
// wide command line there.
std::vector<std::string> commandLineArguments(int argc, char** argv);

}  // namespace wsadnik::platform
