#pragma once

// The built wsadnik-convert, started as a user starts it. POSIX.

#include "childprocess.h"

#include <filesystem>
#include <string>
#include <vector>

namespace wsadnik::test {

std::filesystem::path builtConverter();

// The built converter with these arguments; a test may change the rest of
// the start, or the program, before it runs it.
ProgramStart converter(std::vector<std::string> args);

inline ProgramRun runConverter(std::vector<std::string> args)
{
    return runProgram(converter(std::move(args)));
}

}  // namespace wsadnik::test
