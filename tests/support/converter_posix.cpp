/*
 * Puts the path in WSADNIK_CONVERT before a test's arguments, as args[0] of an otherwise default
 * start.
 */
#include "converter.h"

namespace wsadnik::test {

std::filesystem::path builtConverter()
{
    return WSADNIK_CONVERT;
}

ProgramStart converter(std::vector<std::string> args)
{
    ProgramStart start;
    start.args = std::move(args);
    start.args.insert(start.args.begin(), builtConverter().string());
    return start;
}

}  // namespace wsadnik::test
