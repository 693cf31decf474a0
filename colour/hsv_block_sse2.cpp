// The hue and vibrance steps of hsv_block.h with SSE2, two pixels a step
// (an odd last pixel with the copy after it): the same operations as the
// scalar twins, each on two lanes. The clamp of the byte conversion is max
// then min: max(v, 0) is v > 0 ? v : 0 and min(a, 255) is a < 255 ? a : 255,
// not a number giving 0 as it does in the scalar form.
#include <emmintrin.h>

#include "colour/hsv_block.h"

namespace px {
namespace {

inline __m128i Ints(const int32_t* v) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(v)); }

inline __m128d Hues(const HsvBlock& b, uint32_t i) {
    const __m128d q = _mm_div_pd(_mm_cvtepi32_pd(Ints(b.numerator + i)), _mm_cvtepi32_pd(Ints(b.divisor + i)));
    const __m128d h = _mm_mul_pd(_mm_add_pd(q, _mm_cvtepi32_pd(Ints(b.offset + i))), _mm_set1_pd(60.0));
    return _mm_add_pd(h, _mm_and_pd(_mm_cmplt_pd(h, _mm_setzero_pd()), _mm_set1_pd(360.0)));
}

inline __m128i BiasedBytes(__m128d v) {
    v = _mm_add_pd(v, _mm_set1_pd(0.05));
    return _mm_cvttpd_epi32(_mm_min_pd(_mm_max_pd(v, _mm_setzero_pd()), _mm_set1_pd(255.0)));
}

}  // namespace

void VibranceBlockSse2(const HsvBlock& b, uint32_t n, int32_t* sextant, uint32_t* bytes) {
    const __m128d one = _mm_set1_pd(1.0);
    for (uint32_t i = 0; i < n; i += 2) {
        const __m128d h60 = _mm_div_pd(Hues(b, i), _mm_set1_pd(60.0));
        const __m128i whole = _mm_cvttpd_epi32(h60);
        const __m128d f = _mm_sub_pd(h60, _mm_cvtepi32_pd(whole));
        const __m128d s = _mm_loadu_pd(b.s + i);
        const __m128i hi = Ints(b.hi + i);
        const __m128d v = _mm_cvtepi32_pd(hi);
        const __m128i p = BiasedBytes(_mm_mul_pd(_mm_sub_pd(one, s), v));
        const __m128i q = BiasedBytes(_mm_mul_pd(_mm_sub_pd(one, _mm_mul_pd(s, f)), v));
        const __m128i t = BiasedBytes(_mm_mul_pd(_mm_sub_pd(one, _mm_mul_pd(s, _mm_sub_pd(one, f))), v));
        const __m128i packed = _mm_or_si128(_mm_or_si128(hi, _mm_slli_epi32(p, 8)),
                                            _mm_or_si128(_mm_slli_epi32(q, 16), _mm_slli_epi32(t, 24)));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(sextant + i), whole);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(bytes + i), packed);
    }
}

void RedEyeBlockSse2(const HsvBlock& b, uint32_t n, double above, double below, uint8_t* inWindow) {
    const __m128d lowEdge = _mm_set1_pd(above), highEdge = _mm_set1_pd(360.0), t = _mm_set1_pd(below);
    for (uint32_t i = 0; i < n; i += 2) {
        const __m128d h = Hues(b, i);
        const __m128d upper = _mm_and_pd(_mm_cmplt_pd(lowEdge, h), _mm_cmplt_pd(h, highEdge));
        const int bits = _mm_movemask_pd(_mm_or_pd(upper, _mm_cmplt_pd(h, t)));
        inWindow[i] = static_cast<uint8_t>(bits & 1);
        inWindow[i + 1] = static_cast<uint8_t>(bits >> 1);
    }
}

}  // namespace px
