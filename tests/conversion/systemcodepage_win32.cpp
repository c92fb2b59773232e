#include "systemcodepage.h"

#include <windows.h>

namespace wsadnik::test {

std::array<char32_t, 256> systemWindows1250()
{
    constexpr UINT kCodePage = 1250;
    std::array<char32_t, 256> table{};
    for (int byte = 0; byte < 256; ++byte) {
        table[byte] = kNoCharacter;
        const char in = static_cast<char>(byte);
        wchar_t wide[2] = {};
        // Every Windows-1250 character lies in the Basic Multilingual Plane:
        // one byte, one UTF-16 unit, or no character at all.
        if (MultiByteToWideChar(kCodePage, MB_ERR_INVALID_CHARS, &in, 1, wide, 2) != 1)
            continue;
        // Only a strict way back counts: a best fit or the default character
        // would be a different byte standing in for the character.
        char back[4] = {};
        BOOL usedDefault = FALSE;
        const int n = WideCharToMultiByte(kCodePage, WC_NO_BEST_FIT_CHARS, wide, 1, back,
                                          sizeof back, nullptr, &usedDefault);
        if (n == 1 && !usedDefault && back[0] == in)
            table[byte] = static_cast<char32_t>(wide[0]);
    }
    return table;
}

}  // namespace wsadnik::test
