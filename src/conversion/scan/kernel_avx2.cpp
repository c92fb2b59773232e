// The kernel for processors with AVX2, BMI, POPCNT and carry-less multiply
// (x86-64 since 2013): masks in half the steps, the bytes that need a look
// by a byte shuffle, quoted regions in one step.
#include "targets.h"

#ifdef WSADNIK_AVX2_KERNEL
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

#include <immintrin.h>

WSADNIK_AVX2_BEGIN

namespace wsadnik::scan {
namespace avx2 {
namespace {

inline std::uint64_t bits(__m256i low, __m256i high)
{
    return std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(low))}
        | std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(high))} << 32;
}

inline __m256i equal(__m256i v, char c) { return _mm256_cmpeq_epi8(v, _mm256_set1_epi8(c)); }

inline __m256i load(const char* at) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)); }

inline __m256i table(const std::array<std::uint8_t, 16>& nibbles)
{
    return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(nibbles.data())));
}

// Zero where a byte needs no look: its low and high nibble's classes share
// no bit.
inline __m256i lookClasses(__m256i v)
{
    const __m256i nibble = _mm256_set1_epi8(0x0F);
    const __m256i low = _mm256_shuffle_epi8(table(kNeedsALook.low), _mm256_and_si256(v, nibble));
    const __m256i high = _mm256_shuffle_epi8(table(kNeedsALook.high), _mm256_and_si256(_mm256_srli_epi16(v, 4), nibble));
    return _mm256_cmpeq_epi8(_mm256_and_si256(low, high), _mm256_setzero_si256());
}

// Signed, one added: the bytes up to the quote count, DEL and the upper
// half too; line ends go apart.
inline __m256i maybeBytes(__m256i v, __m256i lineEnds)
{
    return _mm256_or_si256(_mm256_andnot_si256(lineEnds, _mm256_cmpgt_epi8(_mm256_set1_epi8(kMaybeUpTo + 2),
                                                                           _mm256_add_epi8(v, _mm256_set1_epi8(1)))),
                           equal(v, kMaybeAlso));
}

Coarse coarse(const char* at)
{
    const __m256i a = load(at);
    const __m256i b = load(at + 32);
    const __m256i lfA = equal(a, '\n');
    const __m256i lfB = equal(b, '\n');
    const __m256i crA = equal(a, '\r');
    const __m256i crB = equal(b, '\r');
    Coarse m;
    m.lf = bits(lfA, lfB);
    m.comma = bits(equal(a, ','), equal(b, ','));
    m.cr = bits(crA, crB);
    m.maybe = bits(maybeBytes(a, _mm256_or_si256(lfA, crA)), maybeBytes(b, _mm256_or_si256(lfB, crB)));
    return m;
}

inline __m256i blankBytes(__m256i v) { return _mm256_or_si256(equal(v, ' '), equal(v, '\t')); }

Fine fine(const char* at)
{
    const __m256i a = load(at);
    const __m256i b = load(at + 32);
    Fine m;
    m.quote = bits(equal(a, '"'), equal(b, '"'));
    m.blank = bits(blankBytes(a), blankBytes(b));
    return m;
}

std::uint64_t lookBytes(const char* at) { return ~bits(lookClasses(load(at)), lookClasses(load(at + 32))); }

// Multiplied without carries by all ones, each bit becomes the XOR of those
// at or below it.
std::uint64_t prefixXor(std::uint64_t bits)
{
    const __m128i product = _mm_clmulepi64_si128(_mm_set_epi64x(0, static_cast<long long>(bits)),
                                                 _mm_set1_epi8(static_cast<char>(0xFF)), 0);
    return static_cast<std::uint64_t>(_mm_cvtsi128_si64(product));
}

unsigned asciiPrefix16(const unsigned char* in, char* out)
{
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), v);
    return static_cast<unsigned>(std::countr_zero(static_cast<unsigned>(_mm_movemask_epi8(v)) | 0x10000u));
}

bool asciiUnits16(const unsigned char* in, char* out, bool bigEndian)
{
    __m256i units = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in));
    if (bigEndian)
        units = _mm256_or_si256(_mm256_slli_epi16(units, 8), _mm256_srli_epi16(units, 8));
    if (!_mm256_testz_si256(units, _mm256_set1_epi16(static_cast<short>(0xFF80))))
        return false;
    const __m128i packed = _mm_packus_epi16(_mm256_castsi256_si128(units), _mm256_extracti128_si256(units, 1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), packed);
    return true;
}

bool high512(const unsigned char* in)
{
    const auto at = [in](int i) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + 32 * i)); };
    __m256i even = at(0);
    __m256i odd = at(1);
    for (int i = 2; i < 16; i += 2) {
        even = _mm256_or_si256(even, at(i));
        odd = _mm256_or_si256(odd, at(i + 1));
    }
    return !_mm256_testz_si256(_mm256_or_si256(even, odd), _mm256_set1_epi8(static_cast<char>(0x80)));
}

inline unsigned trailingZeros(std::uint64_t bits) { return static_cast<unsigned>(_tzcnt_u64(bits)); }

#include "generic.inc"

}  // namespace
}  // namespace avx2

extern const Kernel kAvx2Kernel{"avx2", avx2::records, avx2::utf8Pairs, avx2::asciiUnits, avx2::anyHigh};

}  // namespace wsadnik::scan

WSADNIK_AVX2_END
#endif
