#pragma once

#include <string>
#include <string_view>

namespace wsadnik::platform {

// UTF-8 text with "\n" line ends as the bytes of a Windows code page with
// CR LF. A character the code page cannot hold becomes a look-alike of plain
// ASCII where one reads the same (typographic quotes, dashes, the ellipsis),
// else "?"; never a best-fit letter, which in a path would name another file.
std::string redirectedText(std::string_view text, unsigned codePage);

}  // namespace wsadnik::platform
