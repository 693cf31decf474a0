// The hue, vibrance and red-eye steps of hsv_block.h with AVX2, four pixels
// a step (a count that is not a multiple of 4 ending on the block's copies):
// the same operations as the SSE2 forms and the scalar twins, on four
// lanes. The clamp of the byte conversion is max then min, as in the SSE2
// form.
#include <immintrin.h>

#include "colour/hsv_block.h"

namespace px {
namespace {

inline __m256d Quad(const int32_t* v) {
    return _mm256_cvtepi32_pd(_mm_loadu_si128(reinterpret_cast<const __m128i*>(v)));
}

inline __m256d Hues(const HsvBlock& b, uint32_t i) {
    const __m256d q = _mm256_div_pd(Quad(b.numerator + i), Quad(b.divisor + i));
    const __m256d h = _mm256_mul_pd(_mm256_add_pd(q, Quad(b.offset + i)), _mm256_set1_pd(60.0));
    return _mm256_add_pd(h, _mm256_and_pd(_mm256_cmp_pd(h, _mm256_setzero_pd(), _CMP_LT_OQ),
                                          _mm256_set1_pd(360.0)));
}

inline __m128i BiasedBytes(__m256d v) {
    v = _mm256_add_pd(v, _mm256_set1_pd(0.05));
    return _mm256_cvttpd_epi32(_mm256_min_pd(_mm256_max_pd(v, _mm256_setzero_pd()), _mm256_set1_pd(255.0)));
}

}  // namespace

void VibranceBlockAvx2(const HsvBlock& b, uint32_t n, int32_t* sextant, uint32_t* bytes) {
    const __m256d one = _mm256_set1_pd(1.0);
    for (uint32_t i = 0; i < n; i += 4) {
        const __m256d h60 = _mm256_div_pd(Hues(b, i), _mm256_set1_pd(60.0));
        const __m128i whole = _mm256_cvttpd_epi32(h60);
        const __m256d f = _mm256_sub_pd(h60, _mm256_cvtepi32_pd(whole));
        const __m256d s = _mm256_loadu_pd(b.s + i);
        const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b.hi + i));
        const __m256d v = _mm256_cvtepi32_pd(hi);
        const __m128i p = BiasedBytes(_mm256_mul_pd(_mm256_sub_pd(one, s), v));
        const __m128i q = BiasedBytes(_mm256_mul_pd(_mm256_sub_pd(one, _mm256_mul_pd(s, f)), v));
        const __m128i t = BiasedBytes(_mm256_mul_pd(_mm256_sub_pd(one, _mm256_mul_pd(s, _mm256_sub_pd(one, f))), v));
        const __m128i packed = _mm_or_si128(_mm_or_si128(hi, _mm_slli_epi32(p, 8)),
                                            _mm_or_si128(_mm_slli_epi32(q, 16), _mm_slli_epi32(t, 24)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(sextant + i), whole);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes + i), packed);
    }
}

// The saturation test in doubles: both products are whole numbers below
// 25501, so the doubles hold them exactly.
void RedEyeBlockAvx2(const HsvBlock& b, uint32_t n, const RedEyeWindow& w, uint8_t* mend) {
    const __m256d lowEdge = _mm256_set1_pd(w.above), highEdge = _mm256_set1_pd(360.0);
    const __m256d t = _mm256_set1_pd(w.below), percent = _mm256_set1_pd(w.percent), hundred = _mm256_set1_pd(100.0);
    for (uint32_t i = 0; i < n; i += 4) {
        const __m256d h = Hues(b, i);
        const __m256d saturated = _mm256_cmp_pd(_mm256_mul_pd(Quad(b.delta + i), hundred),
                                                _mm256_mul_pd(Quad(b.hi + i), percent), _CMP_GT_OQ);
        const __m256d upper =
            _mm256_and_pd(_mm256_cmp_pd(lowEdge, h, _CMP_LT_OQ), _mm256_cmp_pd(h, highEdge, _CMP_LT_OQ));
        const __m256d inWindow = _mm256_or_pd(upper, _mm256_cmp_pd(h, t, _CMP_LT_OQ));
        const int bits = _mm256_movemask_pd(_mm256_and_pd(saturated, inWindow));
        for (int k = 0; k < 4; ++k) mend[i + k] = static_cast<uint8_t>((bits >> k) & 1);
    }
}

}  // namespace px
