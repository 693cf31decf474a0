// The step of the 1-bit conversion with SSE2, sixteen bytes a step: v is at
// or above the level exactly when max(v, level) is v (unsigned bytes).
#include <emmintrin.h>

#include "colour/threshold_rows.h"

namespace px {

void StepRow8Sse2(const uint8_t* src, uint8_t* dst, uint32_t width, uint8_t level) {
    const __m128i lv = _mm_set1_epi8(static_cast<char>(level));
    const __m128i one = _mm_set1_epi8(1);
    uint32_t x = 0;
    for (; x + 16 <= width; x += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + x));
        const __m128i atOrAbove = _mm_cmpeq_epi8(_mm_max_epu8(v, lv), v);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x), _mm_and_si128(atOrAbove, one));
    }
    StepRow8Scalar(src + x, dst + x, width - x, level);
}

}  // namespace px
