// In-register transposes of 16 x 16 bytes and 8 x 8 16-bit words with SSE2
// unpacks, shared by the quarter turns.
//
// Vector p, lane l holds element (p, l). One round pairs the vectors whose
// index differs in bit b (b = the top bit first): the low halves of a pair
// are interleaved into the vector with bit b clear and the high halves into
// the one with bit b set. That moves the lane's top bit into bit b of the
// vector index and bit b of the vector index into the lane's bottom bit, so
// after one round per index bit every element (p, l) stands at (l, p). The
// pairs are updated in place, which keeps the working set in registers.
#pragma once

#include <emmintrin.h>

namespace px {

inline void Transpose16x16Bytes(__m128i v[16]) {
#pragma GCC unroll 4
    for (int b = 8; b >= 1; b >>= 1) {
#pragma GCC unroll 16
        for (int p = 0; p < 16; ++p) {
            if (p & b) continue;
            const __m128i lo = _mm_unpacklo_epi8(v[p], v[p | b]);
            v[p | b] = _mm_unpackhi_epi8(v[p], v[p | b]);
            v[p] = lo;
        }
    }
}

inline void Transpose8x8Words(__m128i v[8]) {
#pragma GCC unroll 3
    for (int b = 4; b >= 1; b >>= 1) {
#pragma GCC unroll 8
        for (int p = 0; p < 8; ++p) {
            if (p & b) continue;
            const __m128i lo = _mm_unpacklo_epi16(v[p], v[p | b]);
            v[p | b] = _mm_unpackhi_epi16(v[p], v[p | b]);
            v[p] = lo;
        }
    }
}

}  // namespace px
