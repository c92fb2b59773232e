#include "codepage.h"

#include <unicode/ucnv.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace wsadnik {

namespace {

constexpr char kWindows1250[] = "windows-1250";
constexpr char kUndefinedByte = '\x81';

struct ConverterCloser {
    void operator()(UConverter* converter) const { ucnv_close(converter); }
};
using Converter = std::unique_ptr<UConverter, ConverterCloser>;

Converter open(const char* name)
{
    UErrorCode error = U_ZERO_ERROR;
    Converter converter{ucnv_open(name, &error)};
    return U_FAILURE(error) ? nullptr : std::move(converter);
}

Converter openStrictWindows1250()
{
    Converter converter = open(kWindows1250);
    if (!converter)
        return nullptr;
    UErrorCode error = U_ZERO_ERROR;
    ucnv_setFromUCallBack(converter.get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr,
                          &error);
    return U_FAILURE(error) ? nullptr : std::move(converter);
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
    Decoding(ByteSource& file, Converter from, Converter to, std::string head)
        : m_file(file), m_from(std::move(from)), m_to(std::move(to)), m_head(std::move(head))
    {
    }

    std::ptrdiff_t read(char* buf, std::size_t size) override
    {
        char* target = buf;
        char* const limit = buf + size;
        while (target == buf && !m_done) {
            if (m_next == m_end && !m_lastChunk && !decodeMore())
                return -1;
            UErrorCode error = U_ZERO_ERROR;
            const UChar* source = m_next;
            ucnv_fromUnicode(m_to.get(), &target, limit, &source, m_end, nullptr, m_lastChunk,
                             &error);
            m_next = source;
            if (error == U_BUFFER_OVERFLOW_ERROR)
                break;
            if (U_FAILURE(error))
                return -1;
            if (m_lastChunk && m_next == m_end)
                m_done = true;
        }
        return target - buf;
    }

private:
    bool decodeMore()
    {
        std::ptrdiff_t n = 0;
        if (!m_head.empty()) {
            n = static_cast<std::ptrdiff_t>(m_head.size());
            std::memcpy(m_raw.data(), m_head.data(), m_head.size());
            m_head.clear();
        } else {
            n = m_file.read(m_raw.data(), m_raw.size());
            if (n < 0)
                return false;
        }
        m_lastChunk = n == 0;
        // Every raw byte yields at most one code unit, so the whole chunk fits.
        const char* source = m_raw.data();
        UChar* target = m_units.data();
        UErrorCode error = U_ZERO_ERROR;
        ucnv_toUnicode(m_from.get(), &target, m_units.data() + m_units.size(), &source,
                       m_raw.data() + n, nullptr, m_lastChunk, &error);
        m_next = m_units.data();
        m_end = target;
        return !U_FAILURE(error);
    }

    static constexpr std::size_t kChunk = 64 * 1024;
    ByteSource& m_file;
    Converter m_from;
    Converter m_to;
    std::string m_head;
    std::vector<char> m_raw = std::vector<char>(kChunk);
    std::vector<UChar> m_units = std::vector<UChar>(kChunk + 16);
    const UChar* m_next = nullptr;
    const UChar* m_end = nullptr;
    bool m_lastChunk = false;
    bool m_done = false;
};

struct ByteOrderMark {
    std::string_view bytes;
    const char* encoding;
};

constexpr std::array<ByteOrderMark, 3> kMarks{{
    {"\xEF\xBB\xBF", "UTF-8"},
    {"\xFF\xFE", "UTF-16LE"},
    {"\xFE\xFF", "UTF-16BE"},
}};

}  // namespace

std::optional<std::string> toWindows1250(std::string_view utf8)
{
    Converter from = open("UTF-8");
    Converter to = openStrictWindows1250();
    if (!from || !to)
        return std::nullopt;
    UErrorCode error = U_ZERO_ERROR;
    ucnv_setToUCallBack(from.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &error);
    std::string out(utf8.size(), '\0');  // never longer than the UTF-8
    char* target = out.data();
    const char* source = utf8.data();
    error = U_ZERO_ERROR;
    ucnv_convertEx(to.get(), from.get(), &target, out.data() + out.size(), &source,
                   utf8.data() + utf8.size(), nullptr, nullptr, nullptr, nullptr, true, true,
                   &error);
    if (U_FAILURE(error))
        return std::nullopt;
    out.resize(static_cast<std::size_t>(target - out.data()));
    if (std::ranges::any_of(out, [](char c) { return isUndefinedInWindows1250(c); }))
        return std::nullopt;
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
        if (!head.starts_with(mark.bytes))
            continue;
        Converter from = open(mark.encoding);
        Converter to = open(kWindows1250);
        if (!from || !to)
            return nullptr;
        UErrorCode error = U_ZERO_ERROR;
        ucnv_setSubstChars(to.get(), &kUndefinedByte, 1, &error);
        if (U_FAILURE(error))
            return nullptr;
        return std::make_unique<Decoding>(file, std::move(from), std::move(to),
                                          head.substr(mark.bytes.size()));
    }
    return std::make_unique<PassThrough>(file, std::move(head));
}

}  // namespace wsadnik
