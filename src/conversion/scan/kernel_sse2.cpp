// The kernel every x86-64 runs.
#include "targets.h"

#ifdef WSADNIK_SSE2_KERNEL
#include "byteclass.h"
#include "codeindex.h"
#include "format.h"
#include "kernel.h"
#include "steps.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>
#include <type_traits>

#include <emmintrin.h>

namespace wsadnik::scan {
namespace sse2 {
namespace {

inline std::uint64_t bits(__m128i v, int i)
{
    return std::uint64_t{static_cast<std::uint32_t>(_mm_movemask_epi8(v))} << (16 * i);
}

inline __m128i equal(__m128i v, char c) { return _mm_cmpeq_epi8(v, _mm_set1_epi8(c)); }

inline __m128i load(const char* at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)); }

// Without a byte shuffle, the bytes that need a look by compares: those up
// to the quote but the few that need none, and the few above it that do.
constexpr auto belowQuoteNoLook = [](unsigned char b) { return b <= '"' && !needsALook(b); };
constexpr auto aboveQuoteLook = [](unsigned char b) { return b > '"' && needsALook(b); };
constexpr auto kPassed = bytesOf<countOf(belowQuoteNoLook)>(belowQuoteNoLook);
constexpr auto kLooked = bytesOf<countOf(aboveQuoteLook)>(aboveQuoteLook);

inline __m128i lookIn16(__m128i v)
{
    __m128i look = _mm_cmpeq_epi8(_mm_min_epu8(v, _mm_set1_epi8('"')), v);
    for (const unsigned char c : kPassed)
        look = _mm_andnot_si128(equal(v, static_cast<char>(c)), look);
    for (const unsigned char c : kLooked)
        look = _mm_or_si128(look, equal(v, static_cast<char>(c)));
    return look;
}

Coarse coarse(const char* at)
{
    Coarse m;
    for (int i = 0; i < 4; ++i) {
        const __m128i v = load(at + 16 * i);
        const __m128i lf = equal(v, '\n');
        const __m128i cr = equal(v, '\r');
        // Signed, one added: the bytes up to the quote count, DEL and the
        // upper half too; line ends go apart.
        const __m128i maybe = _mm_or_si128(
            _mm_andnot_si128(_mm_or_si128(lf, cr),
                             _mm_cmplt_epi8(_mm_add_epi8(v, _mm_set1_epi8(1)), _mm_set1_epi8(kMaybeUpTo + 2))),
            equal(v, kMaybeAlso));
        m.lf |= bits(lf, i);
        m.cr |= bits(cr, i);
        m.comma |= bits(equal(v, ','), i);
        m.maybe |= bits(maybe, i);
    }
    return m;
}

Fine fine(const char* at)
{
    Fine m;
    for (int i = 0; i < 4; ++i) {
        const __m128i v = load(at + 16 * i);
        m.quote |= bits(equal(v, '"'), i);
        m.blank |= bits(_mm_or_si128(equal(v, ' '), equal(v, '\t')), i);
    }
    return m;
}

std::uint64_t lookBytes(const char* at)
{
    std::uint64_t look = 0;
    for (int i = 0; i < 4; ++i)
        look |= bits(lookIn16(load(at + 16 * i)), i);
    return look;
}

std::uint64_t prefixXor(std::uint64_t bits) { return prefixXorByShifts(bits); }

unsigned asciiPrefix16(const unsigned char* in, char* out)
{
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), v);
    return static_cast<unsigned>(std::countr_zero(static_cast<unsigned>(_mm_movemask_epi8(v)) | 0x10000u));
}

bool asciiUnits16(const unsigned char* in, char* out, bool bigEndian)
{
    __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
    __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 16));
    if (bigEndian) {
        a = _mm_or_si128(_mm_slli_epi16(a, 8), _mm_srli_epi16(a, 8));
        b = _mm_or_si128(_mm_slli_epi16(b, 8), _mm_srli_epi16(b, 8));
    }
    const __m128i outside = _mm_and_si128(_mm_or_si128(a, b), _mm_set1_epi16(static_cast<short>(0xFF80)));
    if (_mm_movemask_epi8(_mm_cmpeq_epi16(outside, _mm_setzero_si128())) != 0xFFFF)
        return false;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(a, b));
    return true;
}

bool high512(const unsigned char* in)
{
    __m128i seen[4];
    for (int i = 0; i < 4; ++i)
        seen[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 16 * i));
    for (int at = 64; at < 512; at += 64) {
        for (int i = 0; i < 4; ++i)
            seen[i] = _mm_or_si128(seen[i], _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + at + 16 * i)));
    }
    return _mm_movemask_epi8(_mm_or_si128(_mm_or_si128(seen[0], seen[1]), _mm_or_si128(seen[2], seen[3]))) != 0;
}

inline unsigned trailingZeros(std::uint64_t bits) { return static_cast<unsigned>(std::countr_zero(bits)); }

#include "generic.inc"

}  // namespace
}  // namespace sse2

extern const Kernel kSse2Kernel{"sse2", sse2::records, sse2::utf8Pairs, sse2::asciiUnits, sse2::anyHigh};

}  // namespace wsadnik::scan
#endif
