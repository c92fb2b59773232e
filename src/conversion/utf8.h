#pragma once

// The one reading of UTF-8's forms, for the decoder and the check of
// unmarked text alike.
namespace wsadnik {

// What a lead byte opens in UTF-8 of shortest forms, without surrogates and
// nothing past U+10FFFF: how many continuation bytes follow, the range the
// first of them must lie in, and the code point's bits the lead holds. need
// 0: the byte opens nothing.
struct Lead {
    int need = 0;
    unsigned low = 0x80, high = 0xBF;
    char32_t bits = 0;
};

inline constexpr Lead leadOf(unsigned lead)
{
    if (lead >= 0xC2 && lead <= 0xDF)
        return {1, 0x80, 0xBF, lead & 0x1F};
    if (lead >= 0xE0 && lead <= 0xEF)  // no overlong form, no surrogate
        return {2, lead == 0xE0 ? 0xA0u : 0x80u, lead == 0xED ? 0x9Fu : 0xBFu, lead & 0x0F};
    if (lead >= 0xF0 && lead <= 0xF4)
        return {3, lead == 0xF0 ? 0x90u : 0x80u, lead == 0xF4 ? 0x8Fu : 0xBFu, lead & 0x07};
    return {};
}

}  // namespace wsadnik
