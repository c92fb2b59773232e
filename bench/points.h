#pragma once

// The point files the benchmark converts.

#include <cstdint>
#include <filesystem>

namespace wsadnik::bench {

enum class Shape {
    Plain, Blanks, Tabs, Quoted, KindQuoted, KindQuotedBlanks, NumberQuoted, OtherQuoted, QuotedBlanks,
    Mixed, Utf8, Utf16, Letters, Utf8Letters
};

// A point file of the size a large survey gives: several kinds, CR LF,
// coordinates in the usual national grid shape. About 30% are of kind W.
// Every shape holds the same records: blanks or tabs after the commas, some
// or every item quoted, every shape by turns from line to line (Mixed), or
// the plain lines in UTF-8 or UTF-16LE after a byte order mark. Its size; 0
// when it cannot be written.
std::uintmax_t generatePoints(const std::filesystem::path& path, std::uint64_t records,
                              Shape shape = Shape::Plain);

}  // namespace wsadnik::bench
