#pragma once

#include "format.h"
#include "kinds.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace wsadnik {

class MessageSink;

enum class ConversionOutcome { Saved, FormatError, Failed };

enum class FailureCause {
    None,
    InputIsFolder,       // a double-click with no file selected: told nothing
    CannotOpenInput,
    CannotReadInput,
    CannotCreateOutput,  // no wsad folder, a batch file this user may not replace
    CannotWriteOutput,   // disk full, or the file could not be flushed or closed
    BadCaseData,         // case data that the batch format cannot carry
};


// The records whose kind code is no kind's: never written, but counted, and
// the first one kept to show, so that a file read out of step with its lines
// cannot pass for a success.
struct SkippedRecords {
    std::uint64_t count = 0;
    std::uint64_t firstLine = 0;  // of the first one's first item
    std::uint64_t lastLine = 0;   // of its kind code
    std::uint64_t item = 0;       // its kind code's place among the file's items
    std::array<std::string, 5> items;  // Windows-1250

    bool operator==(const SkippedRecords&) const = default;
};

struct ConversionOptions {
    // A record of no kind refuses the file instead of being skipped.
    bool strict = false;
};

struct ConversionResult {
    ConversionOutcome outcome = ConversionOutcome::Failed;
    FailureCause cause = FailureCause::None;
    std::string path;            // native path the failure concerns
    FormatProblem problem = FormatProblem::None;
    std::uint64_t line = 0;      // 1-based, where the input went wrong
    std::uint64_t item = 0;      // 1-based count of items in the file
    std::vector<std::uint64_t> points;  // when saved: records written, per kind asked
    SkippedRecords skipped;             // when saved, or refused as strict
};

// Converts one point file into the batch file of one kind inside
// applicationFolder/wsad and tells the user the outcome. caseSuffix is UTF-8:
// ";" + case number + ";" + precinct + ";".
ConversionResult ConvertPointFile(const std::string& inputPath, const PointKind& kind,
                                  std::string_view caseSuffix,
                                  const std::string& applicationFolder, MessageSink& messages,
                                  const ConversionOptions& options = {});

// The same for several kinds at once, reading the point file once. Either
// every batch file is written or none is touched.
ConversionResult ConvertPointFile(const std::string& inputPath,
                                  std::span<const PointKind* const> kinds,
                                  std::string_view caseSuffix,
                                  const std::string& applicationFolder, MessageSink& messages,
                                  const ConversionOptions& options = {});

// For tests and the fuzzer: how many of a file's first bytes the run looks
// at before it reads (0: as usual), so that a small file's encoding, too,
// stays a guess until the reading has seen it whole.
void setFirstLook(std::size_t bytes);

// The native path of a kind's batch file.
std::string batchFilePath(const std::string& applicationFolder, const PointKind& kind);

// Polish description of a format problem, for detailed reports.
std::string_view describe(FormatProblem problem);

// Whether text (UTF-8) can go into a batch field: no ";", no control
// character, nothing outside Windows-1250. Empty text passes.
bool fitsBatchField(std::string_view text);

}  // namespace wsadnik
