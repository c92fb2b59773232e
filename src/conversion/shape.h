#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace wsadnik {

// What a point file's first lines plainly show when the file was written in
// another shape than five items a record, comma-separated: a first line of
// column names, semicolons between the values, a comma after the last value,
// decimal commas, or blanks between the values. Each is one line of Polish
// (UTF-8) saying where, what and what to do. Only what the lines prove is
// said: a line that fits none of the shapes gives nothing.
//
// text: the file's first bytes as Windows-1250; whole when they are all of
// it, so that a last line without its line end counts.
struct ShapeNote {
    std::uint64_t line = 0;  // the one it speaks of
    std::string text;
    bool operator==(const ShapeNote&) const = default;
};
std::vector<ShapeNote> shapeNotes(std::string_view text, bool whole);

// What one line (Windows-1250, without its line end) proves of why it holds
// another number of items than five: semicolons or blanks between its
// values, a comma after the last one, decimal commas. A clause that goes on
// "Wiersz 4 ma 6 elementów: ", and what to do; empty when it proves none.
std::string lineShapeNote(std::string_view line);

}  // namespace wsadnik
