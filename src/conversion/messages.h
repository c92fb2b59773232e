#pragma once

#include "format.h"
#include "kinds.h"
#include "notes.h"

#include <cstdint>
#include <string>
#include <string_view>

// Every Polish text a conversion run tells, and how its lines are put
// together: the window program shows them in a box, the converter prints
// them. UTF-8.
namespace wsadnik::messages {

// "Dane zapisano w pliku …" and "Zapisano punktów: …" of one batch file.
std::string saved(const std::string& path, const PointKind& kind, std::uint64_t points);

// A failure of a file, with its path.
std::string cannotOpen(const std::string& path);
std::string cannotRead(const std::string& path);
std::string cannotCreate(const std::string& path);
std::string cannotWrite(const std::string& path);
std::string_view badCaseData();

// "Niepoprawny format pliku!" and, on the next line, why.
std::string refused(std::string_view why);

// "Wiersz …, element …: …", the fault of a malformed file.
std::string faultLine(FormatProblem problem, std::uint64_t line, std::uint64_t item);

// What a file that is no text is, and what to do; line: the first NUL's.
std::string noTextLine(FormatProblem problem, std::uint64_t line);

// The records of no kind: "Pominięto rekordów …" after saving, or
// "Rekordy …" when they refuse the file.
std::string skippedLine(const SkippedRecords& skipped, bool refusing);

// The lines after a message that tell why the file may have been read
// otherwise than meant: the line that broke its pattern of five items and
// what its first lines show of its shape (when shape), two encodings in it.
// firstLines: the file's first bytes as Windows-1250, whole when they are
// all of it.
struct Causes {
    std::string lines;         // each after a line break
    std::uint64_t oddLine = 0;  // the line named out of step, if any
};
Causes causes(std::string_view firstLines, bool whole, const LinePattern& pattern, bool shape,
              const TwoEncodings& two);

// The line on a file in two encodings.
std::string twoEncodingsLine(const TwoEncodings& two);

// Polish description of a format problem, as "Wiersz …, element …: …" ends.
std::string_view describe(FormatProblem problem);

}  // namespace wsadnik::messages
