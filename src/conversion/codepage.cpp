#include "codepage.h"

#include "scan/kernel.h"
#include "windows1250.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

namespace wsadnik {

namespace {

// Every code point is looked up here, one by one: a converter's own callbacks
// let "default-ignorable" characters (U+200B, U+202E, a second U+FEFF) vanish
// without a word, and a vanished character is a changed item. Two levels, a
// block of 256 code points each: Windows-1250 fills six blocks of the 256 in
// the first plane, and every page a table touches costs a run a page fault.
class Inverse {
public:
    unsigned char byteOf(char32_t c) const
    {
        if (c > 0xFFFF)
            return static_cast<unsigned char>(kNotWindows1250);
        return m_blocks[m_blockOf[c >> 8]][c & 0xFF];
    }
    void set(char32_t c, unsigned char byte)
    {
        std::uint8_t& block = m_blockOf[c >> 8];
        if (block == 0) {
            block = static_cast<std::uint8_t>(m_blocks.size());
            m_blocks.push_back(filledBlock());
        }
        m_blocks[block][c & 0xFF] = byte;
    }

    bool asciiIsItself = true;

private:
    std::array<std::uint8_t, 256> m_blockOf{};  // 0: the block of no character
    std::vector<std::array<unsigned char, 256>> m_blocks =
        std::vector<std::array<unsigned char, 256>>(1, filledBlock());

    static std::array<unsigned char, 256> filledBlock()
    {
        std::array<unsigned char, 256> block;
        block.fill(static_cast<unsigned char>(kNotWindows1250));
        return block;
    }
};

Inverse buildInverse()
{
    Inverse inverse;
    for (int byte = 0; byte < 256; ++byte) {
        const char32_t c = windows1250Character(static_cast<unsigned char>(byte));
        if (c != kNoCharacter)
            inverse.set(c, static_cast<unsigned char>(byte));
    }
    for (char32_t c = 0; c < 0x80; ++c)
        inverse.asciiIsItself = inverse.asciiIsItself && inverse.byteOf(c) == c;
    return inverse;
}

// Built on the first Unicode text, so that a run of an 8-bit file without
// Unicode case data never touches its pages.
const Inverse& inverse()
{
    static const Inverse table = buildInverse();
    return table;
}

// Decodes [in, inEnd) into [out, outEnd) as far as both reach. A sequence cut
// by the end of the input stays unread unless last.
void decodeUtf8(const Inverse& map, const unsigned char*& in, const unsigned char* inEnd,
                char*& out, char* outEnd, bool last)
{
    const unsigned char* p = in;
    char* o = out;
    const scan::Kernel& kernel = scan::kernel();
    while (p < inEnd && o < outEnd) {
        if (map.asciiIsItself) {
            const std::size_t n = kernel.asciiBytes(p, static_cast<std::size_t>(inEnd - p), o,
                                                    static_cast<std::size_t>(outEnd - o));
            p += n;
            o += n;
            if (p == inEnd || o == outEnd)
                break;
        }
        const unsigned lead = *p;
        if (lead < 0x80) {
            *o++ = static_cast<char>(map.byteOf(lead));
            ++p;
            continue;
        }
        int need = 0;
        char32_t c = 0;
        unsigned low = 0x80, high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            need = 1;
            c = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            need = 2;
            c = lead & 0x0F;
            low = lead == 0xE0 ? 0xA0 : 0x80;   // no overlong form
            high = lead == 0xED ? 0x9F : 0xBF;  // no surrogate
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            need = 3;
            c = lead & 0x07;
            low = lead == 0xF0 ? 0x90 : 0x80;
            high = lead == 0xF4 ? 0x8F : 0xBF;  // nothing past U+10FFFF
        } else {
            *o++ = kNotWindows1250;
            ++p;
            continue;
        }
        int i = 1;
        for (; i <= need; ++i) {
            if (p + i == inEnd) {
                if (!last) {
                    in = p;
                    out = o;
                    return;
                }
                break;
            }
            const unsigned next = p[i];
            if (next < low || next > high)
                break;
            low = 0x80;
            high = 0xBF;
            c = c << 6 | (next & 0x3F);
        }
        if (i <= need) {
            // The broken part up to the byte that broke it, as one mark.
            *o++ = kNotWindows1250;
            p += i;
            continue;
        }
        p += need + 1;
        *o++ = static_cast<char>(map.byteOf(c));
    }
    in = p;
    out = o;
}

void decodeUtf16(const Inverse& map, bool bigEndian, const unsigned char*& in,
                 const unsigned char* inEnd, char*& out, char* outEnd, bool last)
{
    const unsigned char* p = in;
    char* o = out;
    const auto unitAt = [bigEndian](const unsigned char* at) {
        return bigEndian ? unsigned(at[0]) << 8 | at[1] : unsigned(at[1]) << 8 | at[0];
    };
    const scan::Kernel& kernel = scan::kernel();
    while (inEnd - p >= 2 && o < outEnd) {
        if (map.asciiIsItself) {
            const std::size_t n = kernel.asciiUnits(p, static_cast<std::size_t>(inEnd - p) / 2, o,
                                                    static_cast<std::size_t>(outEnd - o), bigEndian);
            p += 2 * n;
            o += n;
            if (inEnd - p < 2 || o == outEnd)
                break;
        }
        const unsigned unit = unitAt(p);
        if (unit < 0xD800 || unit > 0xDFFF) {
            *o++ = static_cast<char>(map.byteOf(unit));
            p += 2;
            continue;
        }
        if (unit <= 0xDBFF && inEnd - p < 4 && !last)
            break;  // the pair's second half is still to come
        // Past the first plane nothing is in Windows-1250; a pair is one
        // character, a lone half is broken: one mark each.
        const bool pair = unit <= 0xDBFF && inEnd - p >= 4 && unitAt(p + 2) >= 0xDC00
            && unitAt(p + 2) <= 0xDFFF;
        *o++ = kNotWindows1250;
        p += pair ? 4 : 2;
    }
    if (last && inEnd - p == 1 && o < outEnd) {
        *o++ = kNotWindows1250;  // a cut-off last byte
        ++p;
    }
    in = p;
    out = o;
}

class PassThrough final : public ByteSource {
public:
    PassThrough(ByteSource& file, std::string head) : m_file(file), m_head(std::move(head)) {}

    std::ptrdiff_t read(char* buf, std::size_t size) override
    {
        if (m_used < m_head.size()) {
            const std::size_t n = std::min(size, m_head.size() - m_used);
            std::memcpy(buf, m_head.data() + m_used, n);
            m_used += n;
            return static_cast<std::ptrdiff_t>(n);
        }
        return m_file.read(buf, size);
    }

private:
    ByteSource& m_file;
    std::string m_head;
    std::size_t m_used = 0;
};

class Decoding final : public ByteSource {
public:
    Decoding(ByteSource& file, TextEncoding encoding, std::string_view head)
        : m_file(file), m_encoding(encoding), m_map(inverse())
    {
        std::ranges::copy(head, m_raw.begin());
        m_in = m_raw.data();
        m_inEnd = m_in + head.size();
    }

    std::ptrdiff_t read(char* buf, std::size_t size) override
    {
        char* out = buf;
        char* const outEnd = buf + size;
        for (;;) {
            if (m_encoding == TextEncoding::Utf8)
                decodeUtf8(m_map, m_in, m_inEnd, out, outEnd, m_last);
            else
                decodeUtf16(m_map, m_encoding == TextEncoding::Utf16BE, m_in, m_inEnd, out, outEnd,
                            m_last);
            if (out != buf)
                return out - buf;
            if (m_last)
                return 0;
            // What is left is a cut sequence of at most three bytes.
            const std::size_t left = static_cast<std::size_t>(m_inEnd - m_in);
            std::memmove(m_raw.data(), m_in, left);
            const std::ptrdiff_t n = m_file.read(reinterpret_cast<char*>(m_raw.data()) + left,
                                                 m_raw.size() - left);
            if (n < 0)
                return -1;
            m_last = n == 0;
            m_in = m_raw.data();
            m_inEnd = m_in + left + n;
        }
    }

private:
    // Small: every page of a buffer costs a page fault.
    static constexpr std::size_t kChunk = 32 * 1024;
    ByteSource& m_file;
    TextEncoding m_encoding;
    const Inverse& m_map;
    std::vector<unsigned char> m_raw = std::vector<unsigned char>(kChunk);
    const unsigned char* m_in = nullptr;
    const unsigned char* m_inEnd = nullptr;
    bool m_last = false;
};

struct ByteOrderMark {
    std::string_view bytes;
    TextEncoding encoding;
};

constexpr std::array<ByteOrderMark, 3> kMarks{{
    {"\xEF\xBB\xBF", TextEncoding::Utf8},
    {"\xFF\xFE", TextEncoding::Utf16LE},
    {"\xFE\xFF", TextEncoding::Utf16BE},
}};
static_assert(std::ranges::all_of(kMarks, [](const ByteOrderMark& mark) {
    return mark.bytes.size() <= kLongestMark;
}));

}  // namespace

std::optional<std::string> toWindows1250(std::string_view utf8)
{
    std::string text(utf8.size(), '\0');  // never longer than the UTF-8
    const auto* in = reinterpret_cast<const unsigned char*>(utf8.data());
    char* out = text.data();
    decodeUtf8(inverse(), in, in + utf8.size(), out, text.data() + text.size(), true);
    text.resize(static_cast<std::size_t>(out - text.data()));
    if (text.find(kNotWindows1250) != std::string::npos)
        return std::nullopt;
    return text;
}

std::unique_ptr<ByteSource> windows1250Source(ByteSource& file)
{
    // A mark is at most three bytes; a short read must not hide one.
    std::string head(kLongestMark, '\0');
    std::size_t got = 0;
    while (got < head.size()) {
        const std::ptrdiff_t n = file.read(head.data() + got, head.size() - got);
        if (n < 0)
            return nullptr;
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    head.resize(got);
    const FileText text = textOf(head);
    if (text.encoding != TextEncoding::Windows1250)
        return std::make_unique<Decoding>(file, text.encoding,
                                          std::string_view(head).substr(text.markSize));
    return std::make_unique<PassThrough>(file, std::move(head));
}

FileText textOf(std::string_view head)
{
    for (const ByteOrderMark& mark : kMarks) {
        if (head.starts_with(mark.bytes))
            return {mark.encoding, mark.bytes.size()};
    }
    return {TextEncoding::Windows1250, 0};
}

std::unique_ptr<ByteSource> decodingSource(ByteSource& raw, TextEncoding encoding)
{
    if (encoding == TextEncoding::Windows1250)
        return nullptr;
    return std::make_unique<Decoding>(raw, encoding, std::string_view());
}

}  // namespace wsadnik
