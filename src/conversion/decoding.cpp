#include "decoding.h"

#include "block.h"
#include "format.h"
#include "scan/kernel.h"
#include "utf8.h"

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
        setPair(c, byte);
    }

    // The bytes of U+0080 to U+07FF by their UTF-8 sequence, lead 0xC2-0xDF:
    // pairs()[(lead - 0xC2) << 6 | (next & 0x3F)]. The letters of a Polish
    // text are nearly all such.
    const unsigned char* pairs() const { return m_pairs.data(); }

private:
    // U+0080 to U+07FF, by their UTF-8 bytes.
    void setPair(char32_t c, unsigned char byte)
    {
        if (c >= 0x80 && c < 0x800)
            m_pairs[((0xC0 | c >> 6) - 0xC2) << 6 | (c & 0x3F)] = byte;
    }

    std::array<unsigned char, 30 * 64> m_pairs = [] {
        std::array<unsigned char, 30 * 64> pairs;
        pairs.fill(static_cast<unsigned char>(kNotWindows1250));
        return pairs;
    }();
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
// by the end of the input stays unread unless last. broken: where the mark of
// the first broken sequence went, if none did before. The lower half of
// Windows-1250 is ASCII, so runs of ASCII are copied as they are.
void decodeUtf8(const Inverse& map, const unsigned char*& in, const unsigned char* inEnd,
                char*& out, char* outEnd, bool last, char*& broken)
{
    const unsigned char* p = in;
    char* o = out;
    const scan::Kernel& kernel = scan::kernel();
    while (p < inEnd && o < outEnd) {
        const scan::Decoded done = kernel.utf8Pairs(p, static_cast<std::size_t>(inEnd - p), o,
                                                    static_cast<std::size_t>(outEnd - o), map.pairs());
        p += done.read;
        o += done.written;
        if (p == inEnd || o == outEnd)
            break;
        const Lead opened = leadOf(*p);
        if (opened.need == 0) {
            if (broken == nullptr)
                broken = o;
            *o++ = kNotWindows1250;
            ++p;
            continue;
        }
        const int need = opened.need;
        char32_t c = opened.bits;
        unsigned low = opened.low, high = opened.high;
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
            if (broken == nullptr)
                broken = o;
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
        const std::size_t n = kernel.asciiUnits(p, static_cast<std::size_t>(inEnd - p) / 2, o,
                                                static_cast<std::size_t>(outEnd - o), bigEndian);
        p += 2 * n;
        o += n;
        if (inEnd - p < 2 || o == outEnd)
            break;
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


// Unmarked text guessed to be Windows-1250, passed on as it is, while it is
// ASCII so far: its first byte above 0x7F either breaks UTF-8, confirming
// the guess, or may start UTF-8, which refutes it.
class Watching final : public ByteSource {
public:
    Watching(ByteSource& raw, GuessCheck& check) : m_raw(raw), m_check(check) {}

    std::ptrdiff_t read(char* buf, std::size_t size) override
    {
        const std::ptrdiff_t n = m_raw.read(buf, size);
        if (n <= 0 || !m_watching)
            return n;
        if (m_check.refuted())
            return -1;
        const auto* bytes = reinterpret_cast<const unsigned char*>(buf);
        const auto got = static_cast<std::size_t>(n);
        if (m_check.confirmed() || !scan::kernel().anyHigh(bytes, got)) {
            m_watching = !m_check.confirmed();
            return n;
        }
        const std::size_t high = static_cast<std::size_t>(
            std::ranges::find_if(bytes, bytes + got, [](unsigned char b) { return b >= 0x80; }) - bytes);
        // Past a Ctrl-Z nothing counts.
        if (std::memchr(buf, kCtrlZ, high) != nullptr) {
            m_watching = false;
            return n;
        }
        Utf8Check rest;
        rest.take(std::string_view(buf + high, got - high));
        if (rest.broken()) {
            m_check.confirm();
            m_watching = false;
            return n;
        }
        m_check.refute();
        return -1;
    }

private:
    ByteSource& m_raw;
    GuessCheck& m_check;
    bool m_watching = true;
};

class Decoding final : public ByteSource {
public:
    // check: for a guessed UTF-8 text, which a broken sequence refutes.
    Decoding(ByteSource& raw, TextEncoding encoding, GuessCheck* check)
        : m_raw(raw), m_encoding(encoding), m_map(inverse()), m_check(check)
    {
        m_in = m_inEnd = reinterpret_cast<const unsigned char*>(m_buffer.data());
    }

    std::ptrdiff_t read(char* buf, std::size_t size) override
    {
        char* out = buf;
        char* const outEnd = buf + size;
        for (;;) {
            if (m_check && m_check->refuted())
                return -1;
            char* broken = nullptr;
            if (m_encoding == TextEncoding::Utf8)
                decodeUtf8(m_map, m_in, m_inEnd, out, outEnd, m_last, broken);
            else
                decodeUtf16(m_map, m_encoding == TextEncoding::Utf16BE, m_in, m_inEnd, out, outEnd,
                            m_last);
            // A guess stands or falls by the text before a Ctrl-Z alone. The
            // reader stops at the first it is given, and asks no more: only
            // one given now can stand before the break.
            if (broken != nullptr && m_check != nullptr
                && std::memchr(buf, kCtrlZ, static_cast<std::size_t>(broken - buf)) == nullptr) {
                m_check->refute();
                return -1;
            }
            if (out != buf)
                return out - buf;
            if (m_last)
                return 0;
            // What is left is a cut sequence of at most three bytes.
            const std::size_t left = static_cast<std::size_t>(m_inEnd - m_in);
            std::memmove(m_buffer.data(), m_in, left);
            char* const fresh = m_buffer.data() + left;
            const std::ptrdiff_t n = m_raw.read(fresh, m_buffer.size() - left);
            if (n < 0)
                return -1;
            const auto got = static_cast<std::size_t>(n);
            m_last = n == 0;
            m_in = reinterpret_cast<const unsigned char*>(m_buffer.data());
            m_inEnd = m_in + left + got;
        }
    }

private:
    // Small: every page of a buffer costs a page fault.
    static constexpr std::size_t kChunk = 32 * 1024;
    ByteSource& m_raw;
    TextEncoding m_encoding;
    const Inverse& m_map;
    GuessCheck* m_check;
    Block m_buffer{kChunk};  // unzeroed: a fresh decoder per part of a file
    const unsigned char* m_in = nullptr;
    const unsigned char* m_inEnd = nullptr;
    bool m_last = false;
};

class MemorySource final : public ByteSource {
public:
    explicit MemorySource(std::string_view bytes) : m_bytes(bytes) {}
    std::ptrdiff_t read(char* buf, std::size_t size) override
    {
        const std::size_t n = std::min(size, m_bytes.size());
        std::ranges::copy(m_bytes.substr(0, n), buf);
        m_bytes.remove_prefix(n);
        return static_cast<std::ptrdiff_t>(n);
    }

private:
    std::string_view m_bytes;
};

}  // namespace

std::optional<std::string> toWindows1250(std::string_view utf8)
{
    std::string text(utf8.size(), '\0');  // never longer than the UTF-8
    const auto* in = reinterpret_cast<const unsigned char*>(utf8.data());
    char* out = text.data();
    char* broken = nullptr;
    decodeUtf8(inverse(), in, in + utf8.size(), out, text.data() + text.size(), true, broken);
    text.resize(static_cast<std::size_t>(out - text.data()));
    if (text.find(kNotWindows1250) != std::string::npos)
        return std::nullopt;
    return text;
}

std::unique_ptr<ByteSource> textSource(ByteSource& raw, const FileText& text, GuessCheck& check)
{
    if (text.encoding == TextEncoding::Windows1250)
        return text.guessed ? std::make_unique<Watching>(raw, check) : nullptr;
    return std::make_unique<Decoding>(raw, text.encoding, text.guessed ? &check : nullptr);
}

std::string windows1250Text(std::string_view bytes, const FileText& text)
{
    MemorySource raw(bytes);
    GuessCheck unused;
    FileText known = text;
    known.guessed = false;
    const std::unique_ptr<ByteSource> source = textSource(raw, known, unused);
    if (!source)
        return std::string(bytes);
    std::string out;
    char buffer[4096];
    for (std::ptrdiff_t n; (n = source->read(buffer, sizeof buffer)) > 0;)
        out.append(buffer, static_cast<std::size_t>(n));
    return out;
}

}  // namespace wsadnik
