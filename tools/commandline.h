#pragma once

#include "kinds.h"

#include <span>
#include <string>
#include <vector>

namespace wsadnik::cli {

inline constexpr int kExitSaved = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitFormatError = 2;
inline constexpr int kExitUsage = 64;

struct Request {
    enum class Action { Convert, ListPrecincts, Help };

    Action action = Action::Convert;
    std::string appFolder;  // empty: the folder holding the program
    std::vector<const PointKind*> kinds;
    std::string kerg;       // UTF-8, already known to fit a batch field
    std::string precinct;   // a register entry
    std::string file;
    bool strict = false;    // a record of no kind refuses the file
};

// A request, or the Polish reason why the command line is refused. Checks
// everything that can be checked before a file is touched.
struct ParsedCommandLine {
    Request request;
    std::string error;
};

// args: UTF-8, without the program name.
ParsedCommandLine parseCommandLine(std::span<const std::string> args);

std::string usageLine();
std::string helpText();

}  // namespace wsadnik::cli
