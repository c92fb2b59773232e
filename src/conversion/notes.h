#pragma once

#include <array>
#include <cstdint>
#include <string>

// What a reading notes of a point file besides its records, for what the
// user is told: no record is written differently for it. The reader fills
// it on its way; parts of a file read apart are joined in the file's order.
namespace wsadnik {

// The records whose kind code is no kind's: never written, but counted, and
// the first one kept to show, so that a file read out of step with its lines
// cannot pass for a success.
struct SkippedRecords {
    std::uint64_t count = 0;
    std::uint64_t firstLine = 0;  // of the first one's first item
    std::uint64_t lastLine = 0;   // of its kind code
    std::uint64_t item = 0;       // its kind code's place among the file's items
    std::array<std::string, 5> items;  // Windows-1250

    bool operator==(const SkippedRecords&) const = default;
};

// How many items the lines hold. In a file of five items to a line, the
// first line whose count is no multiple of five (a comma too many, a value
// missing, a decimal comma) puts every record after it out of step, however
// far on the reading notices.
struct LinePattern {
    // Lines longer than this keep no text: a point's line is far shorter.
    static constexpr std::size_t kKeptText = 256;

    std::uint64_t lines = 0;  // that hold an item
    std::uint64_t fives = 0;  // of them, those of five items
    struct Odd {
        std::uint64_t line = 0;  // 0: every line holds a multiple of five
        std::uint64_t items = 0;
        std::uint64_t linesBefore = 0;  // lines that hold an item, before it
        std::uint64_t fivesBefore = 0;
        std::string text;  // Windows-1250, without its line end; empty when longer than kKeptText
        bool operator==(const Odd&) const = default;
    } odd;

    // Most lines hold five items, and one does not.
    bool brokenByOne() const { return odd.line != 0 && fives * 2 > lines; }

    bool operator==(const LinePattern&) const = default;
};

// The first UTF-8 sequence of a Polish letter in text read as Windows-1250,
// where it reads as two characters ("ł" as "Ĺ‚"), which Polish text does not
// hold: a file joined from a UTF-8 one and an ANSI one.
struct Utf8Letter {
    std::uint64_t line = 0;  // 0: none
    unsigned char lead = 0, next = 0;
    bool operator==(const Utf8Letter&) const = default;
};

// A file joined from a UTF-8 one and an ANSI one, read as Windows-1250: the
// first line that holds a Polish letter's UTF-8, the first that breaks UTF-8.
struct TwoEncodings {
    std::uint64_t utf8Line = 0;  // 0: the file is in one
    std::uint64_t notUtf8Line = 0;
    Utf8Letter letter;
};

struct FileNotes {
    SkippedRecords skipped;
    LinePattern lines;
    Utf8Letter utf8;

    // The notes of the rest of the file, read apart, that starts linesPassed
    // line ends and itemsPassed items after this part's start.
    void append(const FileNotes& rest, std::uint64_t linesPassed, std::uint64_t itemsPassed);

    bool operator==(const FileNotes&) const = default;
};

inline void FileNotes::append(const FileNotes& rest, std::uint64_t linesPassed, std::uint64_t itemsPassed)
{
    if (rest.skipped.count != 0) {
        if (skipped.count == 0) {
            const std::uint64_t count = skipped.count;
            skipped = rest.skipped;
            skipped.count = count;
            skipped.firstLine += linesPassed;
            skipped.lastLine += linesPassed;
            skipped.item += itemsPassed;
        }
        skipped.count += rest.skipped.count;
    }
    if (lines.odd.line == 0 && rest.lines.odd.line != 0) {
        lines.odd = rest.lines.odd;
        lines.odd.line += linesPassed;
        lines.odd.linesBefore += lines.lines;
        lines.odd.fivesBefore += lines.fives;
    }
    lines.lines += rest.lines.lines;
    lines.fives += rest.lines.fives;
    if (utf8.line == 0 && rest.utf8.line != 0) {
        utf8 = rest.utf8;
        utf8.line += linesPassed;
    }
}

}  // namespace wsadnik
