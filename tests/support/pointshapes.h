#pragma once

// The shapes of point files, written once for the tests and the benchmark:
// how a line writes its five items, which line shapes a file holds, and its
// encoding. Free of GoogleTest and of the program (wsadnik_pointshapes), so
// that the benchmark links it as well as the tests.

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <string_view>

namespace wsadnik::test {

// How one item stands on its line.
enum class Item {
    Bare,
    BlankAfterComma,
    TabAfterComma,
    Quoted,
    QuotedBlankAfterComma,
    QuotedBlanksAround,  // the last: the count below follows it
};
inline constexpr unsigned kItemWays = static_cast<unsigned>(Item::QuotedBlanksAround) + 1;

struct LineShape {
    std::string_view name;
    std::array<Item, 5> items;  // point number, X, Y, H, kind code
};

// The ways users' programs write a record's line, plain first.
inline constexpr std::array<LineShape, 9> kLineShapes = [] {
    constexpr Item B = Item::Bare, S = Item::BlankAfterComma, T = Item::TabAfterComma, Q = Item::Quoted,
                   QS = Item::QuotedBlankAfterComma, QB = Item::QuotedBlanksAround;
    return std::array<LineShape, 9>{{
        {"plain", {B, B, B, B, B}},
        {"blanks after commas", {B, S, S, S, S}},
        {"tabs after commas", {B, T, T, T, T}},
        {"every item quoted", {Q, Q, Q, Q, Q}},
        {"kind code quoted", {B, B, B, B, Q}},
        {"kind code quoted, blanks after commas", {B, S, S, S, QS}},
        {"point number quoted", {Q, B, B, B, B}},
        {"every other item quoted", {Q, B, Q, B, Q}},
        {"every item quoted, blanks around", {QB, QB, QB, QB, QB}},
    }};
}();

enum class Encoding { Windows1250, Utf8WithMark, Utf16LeWithMark, Utf16BeWithMark, Utf8 };

inline constexpr std::array kEncodings{Encoding::Windows1250, Encoding::Utf8WithMark, Encoding::Utf16LeWithMark,
                                       Encoding::Utf16BeWithMark, Encoding::Utf8};

std::string_view nameOf(Encoding encoding);

struct FileShape {
    std::string_view name;
    std::span<const LineShape> lines;  // record i stands in lines[i % lines.size()]
    Encoding encoding = Encoding::Windows1250;
    bool polishNumbers = false;  // the point numbers begin with "Łódź-"
};

// Point files as users have them, plain first: each line shape, all of them
// by turns from line to line, and the plain lines after a byte order mark
// and with Polish letters in Windows-1250 and in UTF-8 without a mark.
inline constexpr std::array<FileShape, 14> kFileShapes = [] {
    constexpr auto one = [](std::size_t i) {
        return FileShape{kLineShapes[i].name, std::span(&kLineShapes[i], 1)};
    };
    constexpr auto plainIn = [](std::string_view name, Encoding encoding, bool polishNumbers) {
        return FileShape{name, std::span(&kLineShapes[0], 1), encoding, polishNumbers};
    };
    return std::array<FileShape, 14>{{
        one(0), one(1), one(2), one(3), one(4), one(5), one(6), one(7), one(8),
        {"every shape by turns, line by line", kLineShapes},
        plainIn("UTF-8 with byte order mark", Encoding::Utf8WithMark, false),
        plainIn("UTF-16LE with byte order mark", Encoding::Utf16LeWithMark, false),
        plainIn("Windows-1250, Polish letters in numbers", Encoding::Windows1250, true),
        plainIn("UTF-8 without mark, Polish letters", Encoding::Utf8, true),
    }};
}();

using Items = std::array<std::string_view, 5>;

// An item as a line writes it. The first of a line has no comma before it,
// so no blank or tab after one.
std::string written(Item how, std::string_view item, bool first);

// A whole file's Windows-1250 text in the encoding, after its mark. A byte
// the chart has no character for becomes a character Windows-1250 lacks
// (U+200B), so that the file still holds a fault in its place.
std::string encoded(std::string_view windows1250, Encoding encoding);

// A point file written as it is made, in blocks, never held whole: a file of
// tens of millions of records stays out of the memory of a program that
// measures peaks, and out of the tests' too.
class PointFile {
public:
    PointFile(const std::filesystem::path& path, const FileShape& shape);
    ~PointFile();  // closes it, if close() has not
    PointFile(const PointFile&) = delete;
    PointFile& operator=(const PointFile&) = delete;

    // The next record's line in the file's shape.
    void record(const Items& items, std::string_view end = "\r\n");
    // Windows-1250 text as it stands, in the file's encoding.
    void put(std::string_view windows1250);
    // The bytes so far, the mark included.
    std::uintmax_t size() const { return m_size; }
    // Writes the rest; whether all of it was written.
    bool close();

private:
    void flush();

    std::ofstream m_file;
    const FileShape& m_shape;
    std::uint64_t m_records = 0;
    std::uintmax_t m_size = 0;
    std::string m_line;
    std::string m_number;
    std::string m_block;
};

}  // namespace wsadnik::test
