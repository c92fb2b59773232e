/*
 * Checks text against the batch format byte by byte after conversion to Windows-1250; text that
 * does not convert is refused.
 */
#include "batchfield.h"

#include "byteclass.h"
#include "decoding.h"

#include <algorithm>
#include <optional>
#include <string>

namespace wsadnik {

bool fitsBatchField(std::string_view text)
{
    const std::optional<std::string> bytes = toWindows1250(text);
    if (!bytes)
        return false;
    return std::ranges::all_of(*bytes, [](char c) { return fitsBatchField(static_cast<unsigned char>(c)); });
}

bool isWellFormedSuffix(std::string_view suffix)
{
    if (suffix.size() < 3 || suffix.front() != ';' || suffix.back() != ';')
        return false;
    // The size test above keeps size() - 2 from wrapping for a lone ";". ";12;Wola;" leaves
    // "12;Wola", split at 2; a further ";" would land in the precinct and fail there.
    const std::string_view fields = suffix.substr(1, suffix.size() - 2);
    const std::size_t split = fields.find(';');
    if (split == std::string_view::npos)
        return false;
    const std::string_view caseNumber = fields.substr(0, split);
    const std::string_view precinct = fields.substr(split + 1);
    return !caseNumber.empty() && !precinct.empty() && fitsBatchField(caseNumber) && fitsBatchField(precinct);
}

}  // namespace wsadnik
