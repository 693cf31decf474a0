// SSSE3 row kernels of the 24-bit red/blue swaps (compiled with -mssse3;
// called only after the caller has tested the feature flags).
#include <tmmintrin.h>

#include "core/buffer/row_kernels.h"

namespace px {

namespace {

// 16 pixels are 48 bytes, three vectors. Pixels 5 and 10 straddle the
// vectors (bytes 15-17 and 30-32); each vector's shuffle exchanges the bytes
// of the pixels it holds whole and keeps the straddling bytes, which are
// exchanged afterwards one by one.
inline __m128i Mask0() { return _mm_setr_epi8(2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 14, 13, 12, 15); }
inline __m128i Mask1() { return _mm_setr_epi8(0, 1, 4, 3, 2, 7, 6, 5, 10, 9, 8, 13, 12, 11, 14, 15); }
inline __m128i Mask2() { return _mm_setr_epi8(0, 3, 2, 1, 6, 5, 4, 9, 8, 7, 12, 11, 10, 15, 14, 13); }

inline void SwapStep(const uint8_t* s, uint8_t* d, __m128i m0, __m128i m1, __m128i m2) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 16));
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 32));
    const uint8_t r5 = s[15], b5 = s[17], r10 = s[30], b10 = s[32];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_shuffle_epi8(a, m0));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 16), _mm_shuffle_epi8(b, m1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 32), _mm_shuffle_epi8(c, m2));
    d[15] = b5;
    d[17] = r5;
    d[30] = b10;
    d[32] = r10;
}

}  // namespace

void SwapRedBlue24RowSsse3(uint8_t* row, uint32_t pixelCount) {
    const __m128i m0 = Mask0(), m1 = Mask1(), m2 = Mask2();
    uint32_t x = 0;
    for (; x + 16 <= pixelCount; x += 16) {
        uint8_t* p = row + 3 * static_cast<size_t>(x);
        SwapStep(p, p, m0, m1, m2);
    }
    for (uint8_t* p = row + 3 * static_cast<size_t>(x); x < pixelCount; ++x, p += 3) {
        const uint8_t t = p[0];
        p[0] = p[2];
        p[2] = t;
    }
}

void CopySwapRedBlue24RowSsse3(const uint8_t* src, uint8_t* dst, uint32_t pixelCount) {
    const __m128i m0 = Mask0(), m1 = Mask1(), m2 = Mask2();
    uint32_t x = 0;
    for (; x + 16 <= pixelCount; x += 16) SwapStep(src + 3 * static_cast<size_t>(x), dst + 3 * static_cast<size_t>(x), m0, m1, m2);
    const uint8_t* s = src + 3 * static_cast<size_t>(x);
    uint8_t* d = dst + 3 * static_cast<size_t>(x);
    for (; x < pixelCount; ++x, s += 3, d += 3) {
        d[0] = s[2];
        d[1] = s[1];
        d[2] = s[0];
    }
}

}  // namespace px
