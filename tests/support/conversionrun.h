#pragma once

// A run of the core as a test makes it: the result, what the user was told
// and what the batch folder holds afterwards.

#include "expected.h"
#include "run.h"

#include <filesystem>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace wsadnik::test {

struct Converted {
    ConversionResult result;
    std::vector<std::string> messages;
    // Every entry of wsad/ afterwards by name: a file's bytes, "(folder)" for
    // a folder; empty when there is no wsad folder.
    std::map<std::string, std::string> batches;

    // A batch file's bytes; empty when there is none.
    std::string batch(std::string_view name) const;
};

// A path the tests hand around as UTF-8: std::filesystem reads a narrow path
// in the system's code page on Windows, and takes UTF-8 only as char8_t.
std::filesystem::path fromUtf8(std::string_view text);

// What applicationFolder/wsad holds, as Converted::batches.
std::map<std::string, std::string> batchesIn(const std::string& applicationFolder);

// Converts input into applicationFolder (both UTF-8, as the program takes
// them) for one kind by its caption, or for several kinds at once.
Converted convert(const std::string& applicationFolder, const std::string& input, std::string_view caption,
                  std::string_view suffix = expected::kCase.suffix, const ConversionOptions& options = {});
Converted convert(const std::string& applicationFolder, const std::string& input,
                  std::span<const PointKind* const> kinds, std::string_view suffix = expected::kCase.suffix,
                  const ConversionOptions& options = {});

// The same for a point file of these bytes, in an application folder of its
// own that is gone afterwards: the messages and the result's path name that
// folder "APP", so that two runs compare equal.
Converted convertBytes(std::string_view bytes, std::span<const PointKind* const> kinds,
                       std::string_view suffix = expected::kCase.suffix, const ConversionOptions& options = {});
Converted convertBytes(std::string_view bytes, std::string_view caption,
                       std::string_view suffix = expected::kCase.suffix, const ConversionOptions& options = {});

}  // namespace wsadnik::test
