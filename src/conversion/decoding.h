#pragma once

#include "bytesource.h"
#include "encoding.h"
#include "windows1250.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

// A point file's text as the reader takes it, Windows-1250: 8-bit text as it
// is, Unicode decoded and re-encoded, a guessed encoding checked on the way.
namespace wsadnik {

// UTF-8 to Windows-1250; nothing when a character has no place there (the
// invisible ones and the C1 controls included) or the UTF-8 is broken.
std::optional<std::string> toWindows1250(std::string_view utf8);

// The bytes of a file's text read from raw, which starts just past the
// mark, as Windows-1250: 8-bit text passes unchanged; Unicode is decoded and
// re-encoded, every character Windows-1250 cannot hold and every broken
// sequence becoming kNotWindows1250. A guessed text is checked on the way: a
// byte that refutes the guess ends the reading as a read failure, with
// check refuted. Decoding keeps no state from one line to the next, so a
// part of the text that starts and ends at line feeds decodes as it does
// within the whole. Null for settled Windows-1250: raw is read as it is.
std::unique_ptr<ByteSource> textSource(ByteSource& raw, const FileText& text, GuessCheck& check);

// Text held whole in memory (after its mark), as textSource reads it.
std::string windows1250Text(std::string_view bytes, const FileText& text);

}  // namespace wsadnik
