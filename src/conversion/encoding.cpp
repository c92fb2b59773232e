/*
 * Decides how a point file's text is encoded. A byte order mark settles it; otherwise the bytes
 * are tested as UTF-8, and text that fails the test or is plain ASCII counts as Windows-1250.
 * textOf judges the head and returns a guess while later bytes could still change the answer,
 * which settled resolves by reading on and afterRefuted by naming the next encoding to try. textOf
 * and settled feed a Utf8Check through take and close it with finish.
 */
#include "encoding.h"

#include "format.h"
#include "scan/kernel.h"
#include "utf8.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

namespace wsadnik {

namespace {

struct ByteOrderMark {
    std::string_view bytes;
    TextEncoding encoding;
};

constexpr std::array<ByteOrderMark, 3> kMarks{{
    {"\xEF\xBB\xBF", TextEncoding::Utf8},
    {"\xFF\xFE", TextEncoding::Utf16LE},
    {"\xFE\xFF", TextEncoding::Utf16BE},
}};

}  // namespace

FileText textOf(std::string_view head, bool whole)
{
    for (const ByteOrderMark& mark : kMarks) {
        if (head.starts_with(mark.bytes))
            return {mark.encoding, mark.bytes.size()};
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(head.data());
    if (!scan::kernel().anyHigh(bytes, head.size())) {
        // ASCII reads alike either way; only what follows may tell.
        const bool known = whole || head.find('\x1A') != std::string_view::npos;
        return {TextEncoding::Windows1250, 0, !known};
    }
    Utf8Check check;
    check.take(head);
    // A sequence the head cuts may go on past it.
    if (!whole && !check.decided())
        return {check.sawHigh() ? TextEncoding::Utf8 : TextEncoding::Windows1250, 0, true};
    // High bytes behind a Ctrl-Z do not count: for ab, 0x1A, 0xC4 the check stops at the 0x1A and
    // the text is settled as Windows-1250.
    const bool utf8 = check.finish() == Utf8Check::Verdict::Utf8;
    return {utf8 ? TextEncoding::Utf8 : TextEncoding::Windows1250, 0, false};
}

FileText afterRefuted(const FileText& guess)
{
    // Retrying ends after two refutations at most, since the last answer is no longer a guess.
    if (guess.encoding == TextEncoding::Windows1250)
        return {TextEncoding::Utf8, 0, true};
    return {TextEncoding::Windows1250, 0, false};
}

// State carries over between calls, so pieces may split a sequence: with 0xE2 0x82 in one and 0xAC
// in the next, m_need goes 2, 1, 0.
void Utf8Check::take(std::string_view bytes)
{
    if (decided())
        return;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const unsigned char* const end = p + bytes.size();
    while (p < end) {
        // ASCII other than a Ctrl-Z, eight bytes at a time; a word that
        // may hold anything else is taken byte by byte.
        while (m_need == 0 && end - p >= 8) {
            std::uint64_t word;
            std::memcpy(&word, p, 8);
            // The XOR turns a 0x1A byte into zero, and the subtraction below then sets that byte's
            // top bit; the word itself adds the top bits of non-ASCII bytes.
            const std::uint64_t z = word ^ 0x1A1A1A1A1A1A1A1Au;
            if (((word | ((z - 0x0101010101010101u) & ~z)) & 0x8080808080808080u) != 0)
                break;
            p += 8;
        }
        if (p == end)
            return;
        const unsigned char b = *p++;
        // Tested ahead of Ctrl-Z, so a 0x1A inside an open sequence breaks it instead of ending
        // the text.
        if (m_need > 0) {
            if (b < m_low || b > m_highest) {
                m_broken = true;
                return;
            }
            --m_need;
            // A narrowed range, such as 0xA0 to 0xBF after 0xE0, holds for the first continuation
            // byte only.
            m_low = 0x80;
            m_highest = 0xBF;
            continue;
        }
        if (b < 0x80) {
            if (b == kCtrlZ) {
                m_ended = true;
                return;
            }
            continue;
        }
        m_high = true;
        const Lead opened = leadOf(b);
        if (opened.need == 0) {
            m_broken = true;
            return;
        }
        m_need = opened.need;
        m_low = static_cast<unsigned char>(opened.low);
        m_highest = static_cast<unsigned char>(opened.high);
    }
}

Utf8Check::Verdict Utf8Check::finish()
{
    // A sequence still open here is broken, so finish must wait until no more bytes can follow.
    if (m_need > 0)
        m_broken = true;
    if (m_broken)
        return Verdict::NotUtf8;
    return m_high ? Verdict::Utf8 : Verdict::Ascii;
}

std::optional<FileText> settled(ByteSource& raw, const FileText& guess)
{
    if (!guess.guessed)
        return guess;
    Utf8Check check;
    std::vector<char> buffer(kFirstLook);
    while (!check.decided()) {
        const std::ptrdiff_t n = raw.read(buffer.data(), buffer.size());
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            break;
        check.take(std::string_view(buffer.data(), static_cast<std::size_t>(n)));
    }
    const bool utf8 = check.finish() == Utf8Check::Verdict::Utf8;
    return FileText{utf8 ? TextEncoding::Utf8 : TextEncoding::Windows1250, 0, false};
}

std::optional<std::uint64_t> firstLineNotUtf8(ByteSource& raw)
{
    std::vector<char> buffer(kFirstLook);
    std::uint64_t line = 1, sequenceLine = 1;
    bool afterCr = false;
    int need = 0;
    unsigned low = 0x80, high = 0xBF;
    for (;;) {
        const std::ptrdiff_t n = raw.read(buffer.data(), buffer.size());
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            return need > 0 ? sequenceLine : 0;
        for (std::size_t i = 0; i < static_cast<std::size_t>(n); ++i) {
            const auto b = static_cast<unsigned char>(buffer[i]);
            if (need > 0) {
                if (b < low || b > high)
                    return sequenceLine;
                --need;
                low = 0x80;
                high = 0xBF;
                continue;
            }
            if (b == kCtrlZ)
                return 0;
            if (b >= 0x80) {
                const Lead opened = leadOf(b);
                if (opened.need == 0)
                    return line;
                need = opened.need;
                low = opened.low;
                high = opened.high;
                sequenceLine = line;
            }
            // CR LF counts once, at the CR. afterCr outlives the buffer, so a pair split between
            // two reads still counts once.
            if ((b == '\n' && !afterCr) || b == '\r')
                ++line;
            afterCr = b == '\r';
        }
    }
}

}  // namespace wsadnik
