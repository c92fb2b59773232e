#pragma once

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
std::vector<std::string> shapeNotes(std::string_view text, bool whole);

}  // namespace wsadnik
