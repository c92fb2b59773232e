// The kernel for processors with AVX2, BMI, POPCNT and carry-less multiply
// (x86-64 since 2013): masks in half the steps, the bytes that need a look
// by a byte shuffle, whose test is exact, quoted regions in one step.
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

inline __m256i table(const std::array<std::uint8_t, 16>& nibbles)
{
    return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(nibbles.data())));
}

// A block as its one load gives it, with each byte's classes of the look:
// zero where a byte needs none.
struct Bytes {
    __m256i low;
    __m256i high;
    __m256i lookLow;
    __m256i lookHigh;
};

class Classifier {
public:
    // Written out: the target of the functions here applies to no implicit one.
    Classifier()
        : m_lf(_mm256_set1_epi8('\n')), m_comma(_mm256_set1_epi8(',')), m_cr(_mm256_set1_epi8('\r')),
          m_quote(_mm256_set1_epi8('"')), m_space(_mm256_set1_epi8(' ')), m_tab(_mm256_set1_epi8('\t')),
          m_nibble(_mm256_set1_epi8(0x0F)), m_lowNibbles(table(kNeedsALook.low)),
          m_highNibbles(table(kNeedsALook.high))
    {
        // Opaque to the compiler, so that it keeps them in registers rather
        // than build them again in every block.
        asm("" : "+x"(m_lf), "+x"(m_comma), "+x"(m_cr), "+x"(m_quote), "+x"(m_space), "+x"(m_tab), "+x"(m_nibble),
            "+x"(m_lowNibbles), "+x"(m_highNibbles));
    }

    Bytes load(const char* at) const
    {
        const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
        const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 32));
        return {low, high, lookClasses(low), lookClasses(high)};
    }

    Coarse coarse(const Bytes& b) const
    {
        return {equal(b, m_lf), equal(b, m_comma), equal(b, m_cr)};
    }

    // The byte shuffle has told each byte already.
    static constexpr bool kQuietIsExact = true;
    bool quiet(const Bytes& b) const
    {
        const __m256i classes = _mm256_or_si256(b.lookLow, b.lookHigh);
        return _mm256_testz_si256(classes, classes) != 0;
    }

    Fine fine(const Bytes& b) const
    {
        const __m256i quoteLow = _mm256_cmpeq_epi8(b.low, m_quote);
        const __m256i quoteHigh = _mm256_cmpeq_epi8(b.high, m_quote);
        const __m256i blankLow = _mm256_or_si256(_mm256_cmpeq_epi8(b.low, m_space), _mm256_cmpeq_epi8(b.low, m_tab));
        const __m256i blankHigh =
            _mm256_or_si256(_mm256_cmpeq_epi8(b.high, m_space), _mm256_cmpeq_epi8(b.high, m_tab));
        // Classes left where a byte needs a look and is neither: a block
        // seldom has one, so its mask is made only then.
        const __m256i faultLow = _mm256_andnot_si256(_mm256_or_si256(quoteLow, blankLow), b.lookLow);
        const __m256i faultHigh = _mm256_andnot_si256(_mm256_or_si256(quoteHigh, blankHigh), b.lookHigh);
        const __m256i faults = _mm256_or_si256(faultLow, faultHigh);
        std::uint64_t fault = 0;
        if (!_mm256_testz_si256(faults, faults)) {
            const __m256i zero = _mm256_setzero_si256();
            fault = ~bits(_mm256_cmpeq_epi8(faultLow, zero), _mm256_cmpeq_epi8(faultHigh, zero));
        }
        return {bits(quoteLow, quoteHigh), bits(blankLow, blankHigh), fault};
    }

private:
    static std::uint64_t equal(const Bytes& b, __m256i c)
    {
        return bits(_mm256_cmpeq_epi8(b.low, c), _mm256_cmpeq_epi8(b.high, c));
    }

    // Zero where a byte needs no look: its low and high nibble's classes
    // share no bit.
    __m256i lookClasses(__m256i v) const
    {
        const __m256i low = _mm256_shuffle_epi8(m_lowNibbles, _mm256_and_si256(v, m_nibble));
        const __m256i high = _mm256_shuffle_epi8(m_highNibbles, _mm256_and_si256(_mm256_srli_epi16(v, 4), m_nibble));
        return _mm256_and_si256(low, high);
    }

    __m256i m_lf, m_comma, m_cr, m_quote, m_space, m_tab, m_nibble, m_lowNibbles, m_highNibbles;
};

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

extern const Kernel kAvx2Kernel{"avx2", avx2::records, avx2::utf8Pairs, avx2::asciiUnits, avx2::anyHigh,
                                avx2::classify};

}  // namespace wsadnik::scan

WSADNIK_AVX2_END
#endif
