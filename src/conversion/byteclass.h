#pragma once

#include "format.h"
#include "windows1250.h"

#include <array>
#include <cstdint>

// What each byte of a point file (as Windows-1250) is to the reading rules
// and to the batch format, in one table: the list input's tables, the scan
// kernels' masks and the batch field check are all made from it.
namespace wsadnik {

enum class ByteClass : std::uint8_t {
    Text,
    Comma,           // separates items outside quotes
    Quote,
    Space,
    Tab,             // a blank around an item; inside one, text
    LineFeed,
    CarriageReturn,
    Semicolon,       // would shift the batch file's columns
    Control,         // would break or inject a line; Ctrl-Z ends the input
    NotWindows1250,  // no character at all
};

constexpr ByteClass classOf(unsigned char byte)
{
    switch (byte) {
    case ',': return ByteClass::Comma;
    case '"': return ByteClass::Quote;
    case ' ': return ByteClass::Space;
    case '\t': return ByteClass::Tab;
    case '\n': return ByteClass::LineFeed;
    case '\r': return ByteClass::CarriageReturn;
    case ';': return ByteClass::Semicolon;
    default: break;
    }
    if (byte < 0x20 || byte == 0x7F)
        return ByteClass::Control;
    if (isUndefinedInWindows1250(byte))
        return ByteClass::NotWindows1250;
    return ByteClass::Text;
}

constexpr bool isBlank(ByteClass c) { return c == ByteClass::Space || c == ByteClass::Tab; }

// The same for a byte, in two compares: readers step over blanks byte by
// byte.
constexpr bool isBlankByte(char c) { return c == ' ' || c == '\t'; }
static_assert([] {
    for (unsigned b = 0; b < 256; ++b) {
        if (isBlankByte(static_cast<char>(b)) != isBlank(classOf(static_cast<unsigned char>(b))))
            return false;
    }
    return true;
}());

// What a byte makes of an item that holds it, and so of a record that is
// written.
constexpr FormatProblem contentProblem(ByteClass c)
{
    switch (c) {
    case ByteClass::Semicolon: return FormatProblem::Semicolon;
    case ByteClass::Control: return FormatProblem::ControlCharacter;
    case ByteClass::NotWindows1250: return FormatProblem::NotWindows1250;
    default: return FormatProblem::None;
    }
}

// Whether a batch field may hold the byte: no column shifted, no line
// broken, no tab in the case data either.
constexpr bool fitsBatchField(unsigned char byte)
{
    const ByteClass c = classOf(byte);
    return contentProblem(c) == FormatProblem::None && c != ByteClass::LineFeed
        && c != ByteClass::CarriageReturn && c != ByteClass::Tab;
}

// The lead bytes of the UTF-8 of Polish letters, and the pairs they make
// (ą ć ę ł ń ó ś ź ż and their capitals). As Windows-1250 each pair is two
// characters that Polish text does not hold ("Ĺ‚" for "ł"): text read so
// that holds them was joined from a UTF-8 file and an ANSI one.
constexpr bool opensPolishUtf8(unsigned char byte) { return byte >= 0xC3 && byte <= 0xC5; }

constexpr bool isPolishUtf8(unsigned char lead, unsigned char next)
{
    switch (lead) {
    case 0xC3: return next == 0x93 || next == 0xB3;
    case 0xC4: return (next >= 0x84 && next <= 0x87) || next == 0x98 || next == 0x99;
    case 0xC5:
        return (next >= 0x81 && next <= 0x84) || next == 0x9A || next == 0x9B || (next >= 0xB9 && next <= 0xBC);
    default: return false;
    }
}

// The bytes a scan must look at closer than at text, commas and line ends:
// blanks, quotes, every byte that is a fault of an item's content, and the
// lead bytes of Polish letters in UTF-8, which the general rules note.
constexpr bool needsALook(unsigned char byte)
{
    const ByteClass c = classOf(byte);
    return isBlank(c) || c == ByteClass::Quote || contentProblem(c) != FormatProblem::None
        || opensPolishUtf8(byte);
}

// The kernels' cheap first look, a superset of the bytes that need a look:
// every byte up to the quote (control bytes, blank, "!", quote), ";", DEL
// and the upper half, line ends taken apart. A block without them is text,
// commas and line ends.
inline constexpr unsigned char kMaybeUpTo = '"';
inline constexpr unsigned char kMaybeFrom = 0x7F;
inline constexpr unsigned char kMaybeAlso = ';';

constexpr bool mayNeedALook(unsigned char byte)
{
    return (byte <= kMaybeUpTo || byte >= kMaybeFrom || byte == kMaybeAlso) && byte != '\n' && byte != '\r';
}
static_assert([] {
    for (unsigned b = 0; b < 256; ++b) {
        if (needsALook(static_cast<unsigned char>(b)) && !mayNeedALook(static_cast<unsigned char>(b)))
            return false;
    }
    return true;
}(), "the first look misses no byte that needs a look");

// The bytes of a set, in order, for kernels that test them one by one.
template <typename InSet>
constexpr std::size_t countOf(InSet inSet)
{
    std::size_t count = 0;
    for (unsigned b = 0; b < 256; ++b)
        count += inSet(static_cast<unsigned char>(b)) ? 1 : 0;
    return count;
}

template <std::size_t kCount, typename InSet>
constexpr std::array<unsigned char, kCount> bytesOf(InSet inSet)
{
    std::array<unsigned char, kCount> bytes{};
    std::size_t at = 0;
    for (unsigned b = 0; b < 256; ++b) {
        if (inSet(static_cast<unsigned char>(b)))
            bytes[at++] = static_cast<unsigned char>(b);
    }
    return bytes;
}

// A set of bytes as two tables of 16, by low and high nibble, whose AND is
// not zero exactly for the bytes of the set: what a byte shuffle tells in
// two look-ups. Bytes sharing a set of low nibbles share a bit, at most
// eight such sets.
struct NibbleTables {
    std::array<std::uint8_t, 16> low{};
    std::array<std::uint8_t, 16> high{};
    bool fits = true;
};

template <typename InSet>
constexpr NibbleTables nibbleTables(InSet inSet)
{
    NibbleTables tables;
    std::array<std::uint16_t, 8> rows{};  // the low nibbles of each bit
    unsigned used = 0;
    for (unsigned high = 0; high < 16; ++high) {
        std::uint16_t lows = 0;
        for (unsigned low = 0; low < 16; ++low) {
            if (inSet(static_cast<unsigned char>(high << 4 | low)))
                lows = static_cast<std::uint16_t>(lows | 1u << low);
        }
        if (lows == 0)
            continue;
        unsigned bit = 0;
        while (bit < used && rows[bit] != lows)
            ++bit;
        if (bit == used) {
            if (used == rows.size()) {
                tables.fits = false;
                return tables;
            }
            rows[used++] = lows;
        }
        tables.high[high] = static_cast<std::uint8_t>(tables.high[high] | 1u << bit);
    }
    for (unsigned bit = 0; bit < used; ++bit) {
        for (unsigned low = 0; low < 16; ++low) {
            if (rows[bit] >> low & 1)
                tables.low[low] = static_cast<std::uint8_t>(tables.low[low] | 1u << bit);
        }
    }
    return tables;
}

inline constexpr NibbleTables kNeedsALook = nibbleTables(needsALook);
static_assert(kNeedsALook.fits, "a byte shuffle tells the bytes that need a look");

}  // namespace wsadnik
