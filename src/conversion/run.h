#pragma once

#include "format.h"
#include "kinds.h"
#include "notes.h"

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


struct ConversionOptions {
    // A record of no kind, or a file in two encodings, refuses the file
    // instead of being told after saving.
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
    // The lines the notes after the message name, where they were told: the
    // first that broke the file's pattern of five items; of a file in two
    // encodings, the first in UTF-8 and the first that is not.
    std::uint64_t oddLine = 0;
    std::uint64_t utf8Line = 0;
    std::uint64_t notUtf8Line = 0;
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

}  // namespace wsadnik
