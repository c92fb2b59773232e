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

// One bit a byte, taken from its top bit, which a compare sets or clears with the whole byte.
// Register i of the block, 0 to 3, goes 16 * i bits up: byte 5 of register 2 lands at bit 37.
inline std::uint64_t bits(__m128i v, int i)
{
    return std::uint64_t{static_cast<std::uint32_t>(_mm_movemask_epi8(v))} << (16 * i);
}

// Without a byte shuffle, the bytes that need a look by compares: those up
// to the quote but the few that need none, and the few above it that do.
constexpr auto belowQuoteNoLook = [](unsigned char b) { return b <= '"' && !needsALook(b); };
constexpr auto aboveQuoteLook = [](unsigned char b) { return b > '"' && needsALook(b); };
// Both lists are worked out at compile time from needsALook, so the compares in lookIn16 follow
// that test when it changes.
constexpr auto kPassed = bytesOf<countOf(belowQuoteNoLook)>(belowQuoteNoLook);
constexpr auto kLooked = bytesOf<countOf(aboveQuoteLook)>(aboveQuoteLook);

// A block as its one load gives it.
struct Bytes {
    __m128i v[4];
};

class Classifier {
public:
    Bytes load(const char* at) const
    {
        Bytes b;
        for (int i = 0; i < 4; ++i)
            b.v[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 16 * i));
        return b;
    }

    Coarse coarse(const Bytes& b) const
    {
        Coarse m;
        for (int i = 0; i < 4; ++i) {
            m.lf |= bits(_mm_cmpeq_epi8(b.v[i], m_lf), i);
            m.comma |= bits(_mm_cmpeq_epi8(b.v[i], m_comma), i);
            m.cr |= bits(_mm_cmpeq_epi8(b.v[i], m_cr), i);
        }
        return m;
    }

    // quiet() goes by a range and one more value, not by needsALook, so a block may fail it though
    // nothing there needs a look; fine() then makes the exact masks.
    static constexpr bool kQuietIsExact = false;

    // The cheap first look (mayNeedALook): signed, one added, the bytes up
    // to the quote count, DEL and the upper half too; line ends go apart.
    bool quiet(const Bytes& b) const
    {
        __m128i maybe = _mm_setzero_si128();
        for (const __m128i v : b.v) {
            const __m128i lineEnd = _mm_or_si128(_mm_cmpeq_epi8(v, m_lf), _mm_cmpeq_epi8(v, m_cr));
            // andnot inverts its first argument, so line ends drop out. The added one turns DEL,
            // 0x7F, into -128 and wraps 0xFF to 0, which puts both below the bound; unadded, DEL
            // would be 127, the largest signed byte.
            maybe = _mm_or_si128(maybe, _mm_andnot_si128(lineEnd, _mm_cmplt_epi8(_mm_add_epi8(v, m_one), m_maybeBelow)));
            maybe = _mm_or_si128(maybe, _mm_cmpeq_epi8(v, m_maybeAlso));
        }
        return _mm_movemask_epi8(maybe) == 0;
    }

    Fine fine(const Bytes& b) const
    {
        Fine m;
        for (int i = 0; i < 4; ++i) {
            const __m128i v = b.v[i];
            const __m128i quote = _mm_cmpeq_epi8(v, m_quote);
            const __m128i blank = _mm_or_si128(_mm_cmpeq_epi8(v, m_space), _mm_cmpeq_epi8(v, m_tab));
            m.quote |= bits(quote, i);
            m.blank |= bits(blank, i);
            // lookIn16 knows nothing of the other two masks, so quotes and blanks are taken out
            // here: a byte stands in at most one of the three.
            m.fault |= bits(_mm_andnot_si128(_mm_or_si128(quote, blank), lookIn16(v)), i);
        }
        return m;
    }

private:
    static __m128i lookIn16(__m128i v)
    {
        // SSE2 has no unsigned byte order compare; a byte equals its minimum with the quote (0x22)
        // just when it is not above it. 0x20 stays 0x20 and matches, 0x80 becomes 0x22 and does
        // not.
        __m128i look = _mm_cmpeq_epi8(_mm_min_epu8(v, _mm_set1_epi8('"')), v);
        for (const unsigned char c : kPassed)
            look = _mm_andnot_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(c))), look);
        for (const unsigned char c : kLooked)
            look = _mm_or_si128(look, _mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(c))));
        return look;
    }

    const __m128i m_lf = _mm_set1_epi8('\n');
    const __m128i m_comma = _mm_set1_epi8(',');
    const __m128i m_cr = _mm_set1_epi8('\r');
    const __m128i m_quote = _mm_set1_epi8('"');
    const __m128i m_space = _mm_set1_epi8(' ');
    const __m128i m_tab = _mm_set1_epi8('\t');
    const __m128i m_one = _mm_set1_epi8(1);
    // Two more than the last byte that counts: one for the one added to each byte, one because the
    // compare is strict.
    const __m128i m_maybeBelow = _mm_set1_epi8(kMaybeUpTo + 2);
    const __m128i m_maybeAlso = _mm_set1_epi8(kMaybeAlso);
};

std::uint64_t prefixXor(std::uint64_t bits) { return prefixXorByShifts(bits); }

// Reads and writes 16 bytes whatever it finds, so both sides need that room; just the bytes before
// the count given are ASCII. The extra bit 16 caps the count: a high byte at place 3 gives 3, none
// gives 16.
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
        // The load is little-endian, so the bytes 00 41 arrive as 0x4100; the two shifts swap them
        // to 0x0041.
        a = _mm_or_si128(_mm_slli_epi16(a, 8), _mm_srli_epi16(a, 8));
        b = _mm_or_si128(_mm_slli_epi16(b, 8), _mm_srli_epi16(b, 8));
    }
    // Any bit from 0x80 up rules a unit out: 0x0105 leaves 0x0100. One such unit among the 16
    // refuses the whole block, before anything is written to out.
    const __m128i outside = _mm_and_si128(_mm_or_si128(a, b), _mm_set1_epi16(static_cast<short>(0xFF80)));
    if (_mm_movemask_epi8(_mm_cmpeq_epi16(outside, _mm_setzero_si128())) != 0xFFFF)
        return false;
    // The pack saturates, but with all units below 0x80 each keeps its value.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(a, b));
    return true;
}

// An OR keeps a top bit once set, so the 32 loads are folded into four registers and tested once
// at the end.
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

// A const at namespace scope is local to its file unless declared extern, and the dispatcher
// refers to this one by name.
extern const Kernel kSse2Kernel{"sse2", sse2::records, sse2::utf8Pairs, sse2::asciiUnits, sse2::anyHigh,
                                sse2::classify};

}  // namespace wsadnik::scan
#endif
