#pragma once

#include <string_view>

namespace wsadnik {

// Polish alphabetical order of UTF-8 names, as a sorted list box shows them:
// "ą" after "a", "ł" between "l" and "m", "ź" and "ż" after "z"; letter case
// counts only between otherwise equal names (small letter first); a run of
// digits compares by its value, so "-2" comes before "-10". Blanks sort before
// hyphens, both before digits, digits before letters, and any character
// outside the Polish alphabet after the letters by its code point.
// Negative, zero or positive as a is before, equal to or after b.
int comparePolish(std::string_view a, std::string_view b);

}  // namespace wsadnik
