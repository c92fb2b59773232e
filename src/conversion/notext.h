#pragma once

#include "format.h"

#include <cstdint>
#include <string_view>

// Files that are no text: a spreadsheet, a document or a UTF-16 text without
// its mark picked by mistake. They are told for what they are, never read as
// items, which would name a line the user cannot find.
namespace wsadnik {

// How many of a file's first bytes tell what it is.
inline constexpr std::size_t kNoTextLook = 512;

// What a file's first bytes prove it is (ZipArchive, OfficeFile,
// PdfDocument), or None.
FormatProblem formatByMagic(std::string_view start);

// Whether the text, which holds a NUL, holds them in every second place as
// UTF-16 puts them after every ASCII letter: one of the two places is NUL in
// half its bytes at least, the other in far fewer.
bool looksLikeUtf16(std::string_view text);

// Finds the first NUL byte of a text before its end or a Ctrl-Z, and its
// line, in pieces.
class NulSearch {
public:
    // Takes the text's next bytes; false once the search is over.
    bool take(std::string_view bytes);
    bool found() const { return m_found; }
    std::uint64_t line() const { return m_line; }

private:
    void countLines(std::string_view bytes);

    std::uint64_t m_line = 1;
    bool m_afterCr = false;
    bool m_found = false;
    bool m_ended = false;
};

// The line of the first NUL byte in the text before a Ctrl-Z; 0 when none:
// the usual answer costs a search, not a count of lines.
std::uint64_t firstNulLine(std::string_view text);

}  // namespace wsadnik
