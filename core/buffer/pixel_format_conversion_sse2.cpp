// SSE2 row kernel of the 16-to-8 sample conversion (SSE2 is part of the
// baseline; the kernel is still chosen through the feature flags so that the
// SIMD switches turn it off).
#include <emmintrin.h>

#include "core/buffer/row_kernels.h"

namespace px {

// 16 samples per step: high and low bytes are separated as 16-bit lanes; a
// lane gets high + 1 where low - high > 128 (subtracting the all-ones
// comparison mask) and the lanes are narrowed to bytes.
void Scale16To8RowSse2(const uint8_t* src, uint8_t* dst, uint32_t sampleCount, bool bigEndian) {
    const __m128i lowByte = _mm_set1_epi16(0x00FF);
    const __m128i limit = _mm_set1_epi16(128);
    uint32_t i = 0;
    if (bigEndian) {
        for (; i + 16 <= sampleCount; i += 16) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 2 * static_cast<size_t>(i)));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 2 * static_cast<size_t>(i) + 16));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i),
                             _mm_packus_epi16(_mm_and_si128(a, lowByte), _mm_and_si128(b, lowByte)));
        }
        for (; i < sampleCount; ++i) dst[i] = src[2 * static_cast<size_t>(i)];
        return;
    }
    for (; i + 16 <= sampleCount; i += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 2 * static_cast<size_t>(i)));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 2 * static_cast<size_t>(i) + 16));
        const __m128i highA = _mm_srli_epi16(a, 8), highB = _mm_srli_epi16(b, 8);
        const __m128i upA = _mm_cmpgt_epi16(_mm_sub_epi16(_mm_and_si128(a, lowByte), highA), limit);
        const __m128i upB = _mm_cmpgt_epi16(_mm_sub_epi16(_mm_and_si128(b, lowByte), highB), limit);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i),
                         _mm_packus_epi16(_mm_sub_epi16(highA, upA), _mm_sub_epi16(highB, upB)));
    }
    for (; i < sampleCount; ++i) {
        const int low = src[2 * static_cast<size_t>(i)], high = src[2 * static_cast<size_t>(i) + 1];
        dst[i] = static_cast<uint8_t>(high + (low - high > 128 ? 1 : 0));
    }
}

}  // namespace px
