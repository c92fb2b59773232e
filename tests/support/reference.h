#pragma once

#include "codechart.h"
#include "format.h"
#include "notes.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The rules of point files read a second time, written for clarity, not
// speed: the oracle that the reader, every kernel of its scanner and every
// block size are held to, in the unit tests and in the fuzzer alike.
namespace wsadnik::reference {

struct Fault {
    FormatProblem problem = FormatProblem::None;
    std::uint64_t line = 0;
    std::uint64_t item = 0;  // 1-based count of items in the file

    bool operator==(const Fault&) const = default;
};

struct Item {
    std::string text;  // Windows-1250
    std::uint64_t line = 0;
    Fault fault;  // the first of its content, if any
};

struct Items {
    std::vector<Item> items;
    Fault structure;  // the fault that stopped the reading, if any
};

// The file's items, line by line: a line's items split at commas outside
// quotes. A file without a byte order mark is read as UTF-8 when all of it
// before a Ctrl-Z is well-formed UTF-8 with a byte above 0x7F.
Items readByTheRules(std::string_view bytes);

// Every five items as a record, as the converter takes them.
struct Records {
    std::vector<std::array<std::string, 5>> records;
    std::vector<Fault> faults;  // per record: the first of its items 1-4, if any
    Fault end;                  // the fault of structure or the end inside a record that stopped it
    SkippedRecords skipped;     // the records whose code is no kind's

    bool operator==(const Records&) const = default;
};

Records recordsOf(const Items& items);

// A file that is no text, refused before anything of it is read: a ZIP
// archive, an OLE2 compound file or a PDF by its first bytes; otherwise,
// unless a UTF-16 mark stands first, a NUL byte before a Ctrl-Z, UTF-16
// without a mark where NULs fill every second place of the first 512 bytes
// (half of one place at least, an eighth of that in the other). The line
// given is the first NUL's.
std::optional<Fault> noText(std::string_view bytes);

// The first line whose items are no multiple of five, when most lines that
// hold items hold five; 0 otherwise.
std::uint64_t oddLine(const Items& items);

// A file without a mark read as Windows-1250 that holds the UTF-8 of a
// Polish letter: the first line that holds one, and the first line that
// breaks UTF-8. Both 0 for a file in one encoding.
struct TwoEncodings {
    std::uint64_t utf8Line = 0;
    std::uint64_t notUtf8Line = 0;
};
TwoEncodings twoEncodings(std::string_view bytes);

}  // namespace wsadnik::reference
