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

// Text is UTF-8, lines ended by "\n"; elsewhere than on Windows it goes out
// as it is. On Windows, each stream by where it leads:
// - a console gets UTF-16, so that Polish letters show whatever its code page;
// - a file gets UTF-8 without a byte order mark, lines ended by CR LF: what
//   Notepad recognises, the same text as the Linux build's, and a file that
//   `>>` can add to;
// - a pipe or a device gets the console's output code page, which `more`,
//   `findstr`, `for /f` and PowerShell read a program's output in, or the
//   ANSI code page when the program has no console; lines ended by CR LF.
PrintStatus print(Stream stream, std::string_view text);

}  // namespace wsadnik::platform
