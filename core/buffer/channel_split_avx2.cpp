// RGBA bytes split into four planes with AVX2, 32 pixels per step: a byte
// shuffle groups each 4-pixel lane by channel, two rounds of unpacks
// transpose the channel dwords of four vectors, and a dword permute puts
// the pixels of each plane back in order. NULL planes are skipped; the last
// pixels go through the scalar twin.
#include <immintrin.h>

#include "core/buffer/row_kernels.h"

namespace px {

void SplitRGBAToPlanesRowAvx2(const uint8_t* src, uint8_t* const* planes, uint32_t pixelCount) {
    const __m256i group = _mm256_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15,  //
                                           0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15);
    const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    uint32_t x = 0;
    for (; x + 32 <= pixelCount; x += 32) {
        const uint8_t* s = src + 4 * static_cast<size_t>(x);
        __m256i v[4];
        for (int k = 0; k < 4; ++k)
            v[k] = _mm256_shuffle_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + 32 * k)), group);
        const __m256i t0 = _mm256_unpacklo_epi32(v[0], v[1]), t1 = _mm256_unpackhi_epi32(v[0], v[1]);
        const __m256i t2 = _mm256_unpacklo_epi32(v[2], v[3]), t3 = _mm256_unpackhi_epi32(v[2], v[3]);
        const __m256i out[4] = {_mm256_unpacklo_epi64(t0, t2), _mm256_unpackhi_epi64(t0, t2),
                                _mm256_unpacklo_epi64(t1, t3), _mm256_unpackhi_epi64(t1, t3)};
        for (int c = 0; c < 4; ++c)
            if (planes[c])
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(planes[c] + x),
                                    _mm256_permutevar8x32_epi32(out[c], order));
    }
    if (x == pixelCount) return;
    uint8_t* rest[4];
    for (int c = 0; c < 4; ++c) rest[c] = planes[c] ? planes[c] + x : nullptr;
    SplitRGBAToPlanesRowScalar(src + 4 * static_cast<size_t>(x), rest, pixelCount - x);
}

}  // namespace px
