#pragma once

#include "targets.h"

#include <cstddef>

#ifdef WSADNIK_SSE2_KERNEL
#include <emmintrin.h>
#endif

namespace wsadnik::scan {

// Copies size bytes, commas turned into ";", in blocks of 16: from is read
// and to written up to the next multiple of 16, so both must have the room.
// Called for nearly every record, so inline and of the instruction set the
// whole program is built for.
inline void copyTurningCommas(char* to, const char* from, std::size_t size)
{
#ifdef WSADNIK_SSE2_KERNEL
    const __m128i comma = _mm_set1_epi8(',');
    const __m128i step = _mm_set1_epi8(';' - ',');
    for (std::size_t done = 0; done < size; done += 16) {
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + done));
        const __m128i c = _mm_add_epi8(b, _mm_and_si128(_mm_cmpeq_epi8(b, comma), step));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + done), c);
    }
#else
    for (std::size_t i = 0; i < size; ++i)
        to[i] = from[i] == ',' ? ';' : from[i];
#endif
}

}  // namespace wsadnik::scan
