// Windows-1250 through the system's own converter, so that the Windows build
// carries no ICU. UTF-8 and UTF-16 are decoded here; which character each
// byte stands for comes from the system (systemWindows1250).
#include "codepage.h"
#include "systemcodepage.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

namespace wsadnik {

namespace {

constexpr char kUndefinedByte = '\x81';
constexpr char32_t kBroken = 0xFFFFFFFE;

// The byte for each character of the Basic Multilingual Plane, -1 for none.
// Windows-1250 holds nothing above it.
using Encoder = std::array<std::int16_t, 0x10000>;

const Encoder& encoder()
{
    static const Encoder table = [] {
        Encoder result;
        result.fill(-1);
        const std::array<char32_t, 256> characters = systemWindows1250();
        for (int byte = 0; byte < 256; ++byte) {
            const char32_t c = characters[byte];
            if (c < 0x10000 && !isUndefinedInWindows1250(static_cast<unsigned char>(byte)))
                result[c] = static_cast<std::int16_t>(byte);
        }
        return result;
    }();
    return table;
}

// -1 where Windows-1250 has no byte for c.
int encode(char32_t c)
{
    return c < 0x10000 ? encoder()[c] : -1;
}

bool isContinuation(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

// One character of UTF-8 from [p, end); its length goes to used. A broken
// sequence yields kBroken and consumes its lead byte and the continuation
// bytes that were still well-formed.
char32_t decodeUtf8(const unsigned char* p, const unsigned char* end, std::size_t& used)
{
    const unsigned char lead = p[0];
    used = 1;
    if (lead < 0x80)
        return lead;
    std::size_t length = 0;
    char32_t c = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        c = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        c = lead & 0x0F;
        if (lead == 0xE0)
            low = 0xA0;  // no overlong forms
        if (lead == 0xED)
            high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        c = lead & 0x07;
        if (lead == 0xF0)
            low = 0x90;
        if (lead == 0xF4)
            high = 0x8F;  // nothing above U+10FFFF
    } else {
        return kBroken;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if (p + i == end)
            return kBroken;
        const unsigned char next = p[i];
        if (i == 1 ? (next < low || next > high) : !isContinuation(next))
            return kBroken;
        c = (c << 6) | (next & 0x3F);
        used = i + 1;
    }
    return c;
}

enum class Encoding { Utf8, Utf16LE, Utf16BE };

char16_t unitAt(const unsigned char* p, Encoding encoding)
{
    return encoding == Encoding::Utf16LE ? static_cast<char16_t>(p[0] | (p[1] << 8))
                                         : static_cast<char16_t>((p[0] << 8) | p[1]);
}

char32_t decodeUtf16(const unsigned char* p, const unsigned char* end, Encoding encoding,
                     std::size_t& used)
{
    if (end - p < 2) {
        used = static_cast<std::size_t>(end - p);
        return kBroken;
    }
    used = 2;
    const char16_t first = unitAt(p, encoding);
    if (first < 0xD800 || first > 0xDFFF)
        return first;
    if (first > 0xDBFF || end - p < 4)
        return kBroken;
    const char16_t second = unitAt(p + 2, encoding);
    if (second < 0xDC00 || second > 0xDFFF)
        return kBroken;
    used = 4;
    return 0x10000 + ((static_cast<char32_t>(first) - 0xD800) << 10) + (second - 0xDC00);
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

// Unicode in, one Windows-1250 byte out per character; a character it cannot
// hold, or a broken sequence, becomes an undefined byte for the reader to refuse.
class Decoding final : public ByteSource {
public:
    Decoding(ByteSource& file, Encoding encoding, std::string head)
        : m_file(file), m_encoding(encoding), m_raw(std::move(head))
    {
    }

    std::ptrdiff_t read(char* buf, std::size_t size) override
    {
        std::size_t out = 0;
        while (out < size) {
            // A character is at most four bytes: never decode a cut one.
            if (m_raw.size() - m_next < 4 && !m_end) {
                if (!refill())
                    return -1;
                continue;
            }
            if (m_next == m_raw.size())
                break;
            const auto* p = reinterpret_cast<const unsigned char*>(m_raw.data()) + m_next;
            const auto* end = reinterpret_cast<const unsigned char*>(m_raw.data()) + m_raw.size();
            std::size_t used = 0;
            const char32_t c = m_encoding == Encoding::Utf8 ? decodeUtf8(p, end, used)
                                                            : decodeUtf16(p, end, m_encoding, used);
            m_next += used;
            const int byte = c == kBroken ? -1 : encode(c);
            buf[out++] = byte < 0 ? kUndefinedByte : static_cast<char>(byte);
        }
        return static_cast<std::ptrdiff_t>(out);
    }

private:
    bool refill()
    {
        m_raw.erase(0, m_next);
        m_next = 0;
        const std::size_t kept = m_raw.size();
        m_raw.resize(kept + kChunk);
        const std::ptrdiff_t n = m_file.read(m_raw.data() + kept, kChunk);
        if (n < 0)
            return false;
        m_raw.resize(kept + static_cast<std::size_t>(n));
        m_end = n == 0;
        return true;
    }

    static constexpr std::size_t kChunk = 64 * 1024;
    ByteSource& m_file;
    Encoding m_encoding;
    std::string m_raw;
    std::size_t m_next = 0;
    bool m_end = false;
};

struct ByteOrderMark {
    std::string_view bytes;
    Encoding encoding;
};

constexpr std::array<ByteOrderMark, 3> kMarks{{
    {"\xEF\xBB\xBF", Encoding::Utf8},
    {"\xFF\xFE", Encoding::Utf16LE},
    {"\xFE\xFF", Encoding::Utf16BE},
}};

}  // namespace

std::optional<std::string> toWindows1250(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size());
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    const auto* end = p + utf8.size();
    while (p < end) {
        std::size_t used = 0;
        const char32_t c = decodeUtf8(p, end, used);
        const int byte = c == kBroken ? -1 : encode(c);
        if (byte < 0)
            return std::nullopt;
        out.push_back(static_cast<char>(byte));
        p += used;
    }
    return out;
}

std::unique_ptr<ByteSource> windows1250Source(ByteSource& file)
{
    // A mark is at most three bytes; a short read must not hide one.
    std::string head(kMarks[0].bytes.size(), '\0');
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
    for (const ByteOrderMark& mark : kMarks) {
        if (head.starts_with(mark.bytes))
            return std::make_unique<Decoding>(file, mark.encoding, head.substr(mark.bytes.size()));
    }
    return std::make_unique<PassThrough>(file, std::move(head));
}

}  // namespace wsadnik
