/*
 * Builds the 256-entry table with ICU by sending each byte to Unicode and back through one shared
 * converter. A byte keeps its character only if the return trip gives that same single byte;
 * otherwise its entry is kNoCharacter. If the converter cannot be opened or set up, every entry
 * stays kNoCharacter.
 */
#include "systemcodepage.h"

#include <unicode/ucnv.h>
#include <unicode/utf16.h>

#include <memory>

namespace wsadnik::test {

namespace {

struct ConverterCloser {
    void operator()(UConverter* converter) const { ucnv_close(converter); }
};

// The byte's character, when ICU reads one and writes back exactly this byte.
char32_t roundTrip(UConverter* converter, unsigned char byte)
{
    const char in = static_cast<char>(byte);
    UChar units[4];
    UErrorCode error = U_ZERO_ERROR;
    // The converter serves all bytes in turn, so state left by the previous one is dropped first.
    ucnv_resetToUnicode(converter);
    const char* source = &in;
    UChar* target = units;
    ucnv_toUnicode(converter, &target, units + 4, &source, &in + 1, nullptr, true, &error);
    if (U_FAILURE(error) || target == units)
        return kNoCharacter;
    const auto count = static_cast<int32_t>(target - units);
    int32_t at = 0;
    UChar32 character = 0;
    // Reads one code point, joining a surrogate pair; units left over mean the byte gave more than
    // one character.
    U16_NEXT(units, at, count, character);
    if (at != count || U_IS_SURROGATE(character))
        return kNoCharacter;

    char back[8];
    char* out = back;
    const UChar* from = units;
    error = U_ZERO_ERROR;
    ucnv_resetFromUnicode(converter);
    ucnv_fromUnicode(converter, &out, back + sizeof back, &from, units + count, nullptr, true,
                     &error);
    if (U_FAILURE(error) || out != back + 1 || static_cast<unsigned char>(back[0]) != byte)
        return kNoCharacter;
    return static_cast<char32_t>(character);
}

}  // namespace

std::array<char32_t, 256> systemWindows1250()
{
    std::array<char32_t, 256> table;
    table.fill(kNoCharacter);
    UErrorCode error = U_ZERO_ERROR;
    const std::unique_ptr<UConverter, ConverterCloser> converter{ucnv_open("windows-1250", &error)};
    if (U_FAILURE(error) || !converter)
        return table;
    // ICU substitutes for unmappable input by default, which would pass as a reading; the stop
    // callbacks turn it into an error.
    ucnv_setToUCallBack(converter.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &error);
    ucnv_setFromUCallBack(converter.get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr,
                          &error);
    // One check covers both calls, as ICU functions do nothing once the error code holds a
    // failure.
    if (U_FAILURE(error))
        return table;
    for (int byte = 0; byte < 256; ++byte)
        table[static_cast<std::size_t>(byte)] = roundTrip(converter.get(), static_cast<unsigned char>(byte));
    return table;
}

}  // namespace wsadnik::test
