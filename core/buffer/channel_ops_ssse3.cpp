// SSSE3 row kernel of the RGBA split (compiled with -mssse3; called only
// after the caller has tested the feature flags).
#include <tmmintrin.h>

#include "core/buffer/row_kernels.h"

namespace px {

// 16 pixels (64 bytes) per step: one byte shuffle per 16 bytes gathers the
// colour bytes of four pixels into bytes 0-11 and their alpha bytes into
// bytes 12-15; the colour parts are then joined into 48 contiguous bytes and
// the alpha parts into 16.
void SplitRGBARowSsse3(const uint8_t* src, uint8_t* rgb, uint8_t* alpha, uint32_t pixelCount) {
    const __m128i gather = _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, 3, 7, 11, 15);
    const __m128i low12 = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0, 0, 0, 0);
    const __m128i low4 = _mm_setr_epi32(-1, 0, 0, 0);
    uint32_t x = 0;
    for (; x + 16 <= pixelCount; x += 16) {
        const uint8_t* s = src + 4 * static_cast<size_t>(x);
        const __m128i s0 = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s)), gather);
        const __m128i s1 = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 16)), gather);
        const __m128i s2 = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 32)), gather);
        const __m128i s3 = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 48)), gather);
        if (rgb) {
            // colour bytes c0 (12) c1 (12) c2 (12) c3 (12)
            const __m128i out0 = _mm_or_si128(_mm_and_si128(s0, low12), _mm_slli_si128(s1, 12));
            const __m128i out1 = _mm_unpacklo_epi64(_mm_srli_si128(s1, 4), s2);
            const __m128i out2 = _mm_or_si128(_mm_and_si128(_mm_srli_si128(s2, 8), low4), _mm_slli_si128(s3, 4));
            uint8_t* d = rgb + 3 * static_cast<size_t>(x);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d), out0);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 16), out1);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 32), out2);
        }
        if (alpha) {
            const __m128i a01 = _mm_unpackhi_epi32(s0, s1);  // lane 3 of s0, s1 in lanes 2, 3
            const __m128i a23 = _mm_unpackhi_epi32(s2, s3);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(alpha + x), _mm_unpackhi_epi64(a01, a23));
        }
    }
    for (; x < pixelCount; ++x) {
        const uint8_t* s = src + 4 * static_cast<size_t>(x);
        if (rgb) {
            uint8_t* d = rgb + 3 * static_cast<size_t>(x);
            d[0] = s[0];
            d[1] = s[1];
            d[2] = s[2];
        }
        if (alpha) alpha[x] = s[3];
    }
}

}  // namespace px
