#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string_view>

namespace wsadnik {

// One row of the fixed table of point kinds. Texts are UTF-8; the batch writer
// turns them into Windows-1250.
struct PointKind {
    std::string_view caption;      // as the chooser's menu shows it
    std::string_view picker;       // name of the picker window bound to the kind
    std::array<std::string_view, 4> codes;  // accepted item-5 spellings, exact match
    std::size_t codeCount;
    std::string_view outputFile;   // file name inside the wsad folder
    std::string_view header;       // complete first line of the batch file
    std::string_view objectCode;   // first field of every record line

    bool accepts(std::string_view code) const;
};

// The table's rows: the chooser's kind commands are tied to it at build time.
inline constexpr std::size_t kKindCount = 8;

inline constexpr std::string_view kBatchFolder = "wsad";
inline constexpr std::string_view kLoadFolder = "load";
inline constexpr std::string_view kEndLine = "#_KONIEC";
inline constexpr std::string_view kConstantFields = "P;1;2;";

// In the chooser's menu order.
std::span<const PointKind> pointKinds();
// The same rows as a list of kinds to convert at once (--kind all).
std::span<const PointKind* const> allPointKinds();

// Looks a kind up by its caption, ignoring letter case ("tv" finds TV).
const PointKind* findKind(std::string_view caption);

}  // namespace wsadnik
