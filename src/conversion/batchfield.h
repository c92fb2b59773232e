#pragma once

#include <string_view>

// What the case data may hold: the batch format has no quoting, so a field
// holding ";" or a line break would shift or inject columns.
namespace wsadnik {

// Whether text (UTF-8) can go into a batch field: no ";", no control
// character, nothing outside Windows-1250. Empty text passes.
bool fitsBatchField(std::string_view text);

// ";" + case number + ";" + precinct + ";", both fields filled and fit: a
// window path can close the dialog with empty fields.
bool isWellFormedSuffix(std::string_view suffix);

}  // namespace wsadnik
