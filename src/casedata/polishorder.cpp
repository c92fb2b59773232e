/*
 * Compares two names by reading both in step, one element at a time: a run of digits or a single
 * character. The first difference in rank decides, then the weight or the number's value; a
 * difference in letter case is only remembered and used when both names end together. A name that
 * runs out gives rank 0, below every other rank, so "Wola" comes before "Wola Dolna".
 */
#include "polishorder.h"

#include <cstdint>

namespace wsadnik {

namespace {

// Lowercase Polish letters in alphabetical order, with q, v and x, which the
// alphabet takes in from foreign words.
constexpr char32_t kAlphabet[] = U"aąbcćdeęfghijklłmnńoópqrsśtuvwxyzźż";

// Must match kAlphabet place by place: one index serves both, as the weight and as the test for a
// capital.
constexpr char32_t kUpper[] = U"AĄBCĆDEĘFGHIJKLŁMNŃOÓPQRSŚTUVWXYZŹŻ";

enum Rank : std::uint32_t { kBlank = 1, kHyphen, kNumber, kLetter, kOther = 0x100 };

struct Element {
    std::uint32_t rank = 0;     // 0: the name has ended
    std::uint32_t weight = 0;   // a letter's place in the alphabet, another character's code point
    std::string_view digits;    // a number's digits without leading zeros
    bool upper = false;
};

// Reads one code point; a malformed byte stands for itself.
char32_t decode(std::string_view text, std::size_t& at)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    const int length = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 0;
    if (length <= 1 || at + length > text.size()) {
        ++at;
        return lead;
    }
    // Keeps the lead byte's payload bits. "ł" is C5 82: 0xC5 & 0x1F gives 5, and 5 << 6 | 2 is
    // U+0142.
    char32_t c = lead & (0x7F >> length);
    for (int i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) {
            ++at;
            return lead;
        }
        c = (c << 6) | (byte(at + i) & 0x3F);
    }
    at += length;
    return c;
}

class Elements {
public:
    explicit Elements(std::string_view text) : m_text(text) {}

    Element next()
    {
        Element element;
        if (m_at == m_text.size())
            return element;
        if (isDigit(m_text[m_at])) {
            std::size_t end = m_at;
            while (end < m_text.size() && isDigit(m_text[end]))
                ++end;
            // Stops one short of the end, so "000" keeps a single "0" and a number's digits are
            // never empty.
            while (m_at + 1 < end && m_text[m_at] == '0')
                ++m_at;
            element.rank = kNumber;
            element.digits = m_text.substr(m_at, end - m_at);
            m_at = end;
            return element;
        }
        const char32_t c = decode(m_text, m_at);
        element.rank = c == U' ' ? kBlank : c == U'-' ? kHyphen : kOther;
        element.weight = c;
        for (std::uint32_t i = 0; kAlphabet[i]; ++i) {
            if (c == kAlphabet[i] || c == kUpper[i]) {
                element.rank = kLetter;
                element.weight = i;
                element.upper = c == kUpper[i];
            }
        }
        return element;
    }

private:
    static bool isDigit(char c) { return c >= '0' && c <= '9'; }

    std::string_view m_text;
    std::size_t m_at = 0;
};

// Without leading zeros the longer number is the larger, so runs of any length compare without
// overflow: "2" against "10" is decided by size alone.
int compareNumbers(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    return a.compare(b) < 0 ? -1 : a.compare(b) > 0 ? 1 : 0;
}

int sign(std::uint32_t a, std::uint32_t b) { return a < b ? -1 : a > b ? 1 : 0; }

}  // namespace

int comparePolish(std::string_view a, std::string_view b)
{
    Elements left(a), right(b);
    int caseOrder = 0;  // the first difference of letter case, if nothing else differs
    for (;;) {
        const Element x = left.next(), y = right.next();
        if (int order = sign(x.rank, y.rank))
            return order;
        if (x.rank == 0)
            return caseOrder;
        if (int order = x.rank == kNumber ? compareNumbers(x.digits, y.digits) : sign(x.weight, y.weight))
            return order;
        // Only the first case difference counts: "wola" against "Wola" gives -1, unless a later
        // element decides first.
        if (caseOrder == 0 && x.upper != y.upper)
            caseOrder = x.upper ? 1 : -1;
    }
}

}  // namespace wsadnik
