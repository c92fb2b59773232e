#pragma once

#include <string>

namespace wsadnik {

class Ladowacz;

// The case data that every conversion appends to its record lines:
// ";" + case number + ";" + precinct + ";" (UTF-8). Empty at start; only the
// case data dialog writes it.
class Module1 {
public:
    static const std::string& CaseSuffix();

private:
    friend class Ladowacz;
    static void setCaseSuffix(std::string suffix);
};

}  // namespace wsadnik
