/*
 * Writes point files in a chosen shape and encoding. Text is put together in Windows-1250 and
 * converted on its way into m_block, which goes to the disk whenever it reaches kBlockBytes.
 * PointFile takes the file from the mark through its records to close(), which writes the rest and
 * tells whether all went well; written and encoded give the same forms as plain strings.
 */
#include "pointshapes.h"

#include "codechart.h"

namespace wsadnik::test {

namespace {

// "Łódź-" in Windows-1250.
constexpr std::string_view kPolishNumber = "\xA3\xF3" "d\x9F-";

// Past this a point file's block goes to the disk.
constexpr std::size_t kBlockBytes = 64 * 1024;

// The first item has no comma before it, so it gets no blank or tab after one; QuotedBlanksAround
// puts its blanks around the first item too.
void appendWritten(std::string& out, Item how, std::string_view item, bool first)
{
    const bool quoted = how == Item::Quoted || how == Item::QuotedBlankAfterComma || how == Item::QuotedBlanksAround;
    if (!first && (how == Item::BlankAfterComma || how == Item::QuotedBlankAfterComma))
        out += ' ';
    if (!first && how == Item::TabAfterComma)
        out += '\t';
    if (how == Item::QuotedBlanksAround)
        out += ' ';
    if (quoted)
        out += '"';
    out += item;
    if (quoted)
        out += '"';
    if (how == Item::QuotedBlanksAround)
        out += ' ';
}

// A record's line: its items in the shape, commas between them, the end.
void appendLine(std::string& out, const LineShape& shape, const Items& items, std::string_view end)
{
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0)
            out += ',';
        appendWritten(out, shape.items[i], items[i], i == 0);
    }
    out += end;
}

// The byte order mark a file in the encoding begins with.
std::string_view markOf(Encoding encoding)
{
    switch (encoding) {
    case Encoding::Utf8WithMark: return "\xEF\xBB\xBF";
    case Encoding::Utf16LeWithMark: return "\xFF\xFE";
    case Encoding::Utf16BeWithMark: return "\xFE\xFF";
    case Encoding::Windows1250:
    case Encoding::Utf8: break;
    }
    return {};
}

// Windows-1250 text in the encoding, without the mark, which a file takes
// once, before its first block.
void appendEncoded(std::string& out, std::string_view windows1250, Encoding encoding)
{
    if (encoding == Encoding::Windows1250) {
        out += windows1250;
        return;
    }
    for (const char byte : windows1250) {
        const auto b = static_cast<unsigned char>(byte);
        // A byte without a character in the chart becomes U+200B, so no byte is dropped. Every
        // character fits one UTF-16 unit, as upperHalf returns a char16_t: byte B9 is U+0105,
        // written 05 01 in little endian and 01 05 in big endian.
        const char32_t c = b < 0x80 ? b : reference::upperHalf(b) != 0 ? reference::upperHalf(b) : U'\u200B';
        if (encoding == Encoding::Utf16LeWithMark) {
            out += static_cast<char>(c & 0xFF);
            out += static_cast<char>(c >> 8);
        } else if (encoding == Encoding::Utf16BeWithMark) {
            out += static_cast<char>(c >> 8);
            out += static_cast<char>(c & 0xFF);
        } else {
            out += reference::utf8Of(c);
        }
    }
}

}  // namespace

std::string_view nameOf(Encoding encoding)
{
    switch (encoding) {
    case Encoding::Windows1250: return "Windows-1250";
    case Encoding::Utf8WithMark: return "UTF-8 with byte order mark";
    case Encoding::Utf16LeWithMark: return "UTF-16LE with byte order mark";
    case Encoding::Utf16BeWithMark: return "UTF-16BE with byte order mark";
    case Encoding::Utf8: return "UTF-8 without mark";
    }
    return {};
}

std::string written(Item how, std::string_view item, bool first)
{
    std::string out;
    appendWritten(out, how, item, first);
    return out;
}

std::string encoded(std::string_view windows1250, Encoding encoding)
{
    std::string out(markOf(encoding));
    appendEncoded(out, windows1250, encoding);
    return out;
}

PointFile::PointFile(const std::filesystem::path& path, const FileShape& shape)
    : m_file(path, std::ios::binary), m_shape(shape)
{
    // The mark waits in the block ahead of the first record, and counts in m_size.
    m_block = markOf(shape.encoding);
    m_size = m_block.size();
}

// The outcome is lost here; call close() yourself to learn of a failed write.
PointFile::~PointFile()
{
    if (m_file.is_open())
        close();
}

void PointFile::record(const Items& items, std::string_view end)
{
    Items shown = items;
    if (m_shape.polishNumbers) {
        m_number.assign(kPolishNumber).append(items[0]);
        shown[0] = m_number;
    }
    m_line.clear();
    // The shapes take turns: with three of them the fifth record, number 4, gets shape 1. The
    // shape must have at least one line.
    appendLine(m_line, m_shape.lines[m_records++ % m_shape.lines.size()], shown, end);
    put(m_line);
}

void PointFile::put(std::string_view windows1250)
{
    // Piece by piece, so that the block stays small whatever the text's size.
    while (!windows1250.empty()) {
        // A cut at any byte is harmless, as Windows-1250 has one byte to a character and the
        // encoding comes after the cut. A block below 64 KiB plus a piece of at most three bytes a
        // character stays under 256 KiB.
        const std::string_view piece = windows1250.substr(0, kBlockBytes);
        windows1250.remove_prefix(piece.size());
        const std::size_t before = m_block.size();
        appendEncoded(m_block, piece, m_shape.encoding);
        // Counts encoded bytes, whether or not they have been flushed yet.
        m_size += m_block.size() - before;
        if (m_block.size() >= kBlockBytes)
            flush();
    }
}

void PointFile::flush()
{
    m_file.write(m_block.data(), static_cast<std::streamsize>(m_block.size()));
    m_block.clear();
}

// A stream's failure state stays set, so a failed open or an earlier failed write also gives false
// here.
bool PointFile::close()
{
    flush();
    m_file.close();
    return !m_file.fail();
}

}  // namespace wsadnik::test
