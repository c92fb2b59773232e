#pragma once

#include <string_view>

// What a command-line program prints, with the outcome of printing it: a
// full disk or a closed pipe is a result to act on, not a signal death.
namespace wsadnik::platform {

enum class Stream { Out, Err };

enum class PrintStatus {
    Printed,
    Closed,  // the reader went away (a closed pipe)
    Failed,  // anything else: a full disk, a removed device
};

// Call first in main(): a closed pipe then fails a write instead of ending
// the program.
void preparePrinting();

// Text is UTF-8, lines ended by "\n". A Windows console gets it as UTF-16,
// so that Polish letters show whatever its code page; Windows files and
// pipes get the UTF-8 bytes with lines ended by CR LF.
PrintStatus print(Stream stream, std::string_view text);

}  // namespace wsadnik::platform
