#pragma once

#include <cstddef>

// The facts of the point file format that everything reading one shares,
// with no dependency of their own, so that the scan kernels need nothing of
// the run's interface.
namespace wsadnik {

// What makes a point file malformed.
enum class FormatProblem {
    None,
    EndInsideRecord,      // the item count is not a multiple of five
    Semicolon,            // would shift the columns
    ControlCharacter,     // would break or inject a line
    NotWindows1250,       // a character the batch file cannot hold
    UnclosedQuote,
    TextAfterQuote,
    ItemTooLong,
    RecordOfNoKind,       // refused only when asked to be strict
    MixedEncodings,       // refused only when asked to be strict
    // No text at all, as its first bytes or a NUL byte prove: nothing of it
    // is read as items.
    ZipArchive,           // a spreadsheet or document of today's formats
    OfficeFile,           // an OLE2 compound file: an old .xls or .doc
    PdfDocument,
    Utf16WithoutMark,
    NulByte,              // before the end of input, the first of them
};

// Longest item the run accepts; keeps memory flat whatever the input.
inline constexpr std::size_t kMaxItemBytes = 64 * 1024;

// Ends the input wherever it stands.
inline constexpr unsigned char kCtrlZ = 0x1A;

}  // namespace wsadnik
