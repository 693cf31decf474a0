// The hue and vibrance steps of hsv_block.h with SSE2, two pixels a step:
// the same operations as the scalar twins, each on two lanes. The clamp of
// the byte conversion is max then min: max(v, 0) is v > 0 ? v : 0 and
// min(a, 255) is a < 255 ? a : 255, not a number giving 0 as it does in the
// scalar form. An odd last pixel takes both lanes and only the first lane
// is kept.
#include <emmintrin.h>

#include "colour/hsv_block.h"

namespace px {
namespace {

// Lanes of pixels i and j (j = i + 1, or i again for the odd last pixel).
__m128i Ints(const int32_t* v, uint32_t i, uint32_t j) { return _mm_set_epi32(0, 0, v[j], v[i]); }

__m128d Hues(const HsvBlock& b, uint32_t i, uint32_t j) {
    const __m128d q = _mm_div_pd(_mm_cvtepi32_pd(Ints(b.numerator, i, j)), _mm_cvtepi32_pd(Ints(b.divisor, i, j)));
    const __m128d h = _mm_mul_pd(_mm_add_pd(q, _mm_cvtepi32_pd(Ints(b.offset, i, j))), _mm_set1_pd(60.0));
    return _mm_add_pd(h, _mm_and_pd(_mm_cmplt_pd(h, _mm_setzero_pd()), _mm_set1_pd(360.0)));
}

__m128i BiasedBytes(__m128d v) {
    v = _mm_add_pd(v, _mm_set1_pd(0.05));
    return _mm_cvttpd_epi32(_mm_min_pd(_mm_max_pd(v, _mm_setzero_pd()), _mm_set1_pd(255.0)));
}

// Sextants and packed bytes of pixels i and j, as two 32-bit lanes each.
void VibrancePair(const HsvBlock& b, uint32_t i, uint32_t j, __m128i* sextant, __m128i* bytes) {
    const __m128d one = _mm_set1_pd(1.0);
    const __m128d h60 = _mm_div_pd(Hues(b, i, j), _mm_set1_pd(60.0));
    const __m128i whole = _mm_cvttpd_epi32(h60);
    const __m128d f = _mm_sub_pd(h60, _mm_cvtepi32_pd(whole));
    const __m128d s = _mm_set_pd(b.s[j], b.s[i]);
    const __m128i hi = Ints(b.hi, i, j);
    const __m128d v = _mm_cvtepi32_pd(hi);
    const __m128i p = BiasedBytes(_mm_mul_pd(_mm_sub_pd(one, s), v));
    const __m128i q = BiasedBytes(_mm_mul_pd(_mm_sub_pd(one, _mm_mul_pd(s, f)), v));
    const __m128i t = BiasedBytes(_mm_mul_pd(_mm_sub_pd(one, _mm_mul_pd(s, _mm_sub_pd(one, f))), v));
    *sextant = whole;
    *bytes = _mm_or_si128(_mm_or_si128(hi, _mm_slli_epi32(p, 8)),
                          _mm_or_si128(_mm_slli_epi32(q, 16), _mm_slli_epi32(t, 24)));
}

}  // namespace

void VibranceBlockSse2(const HsvBlock& b, uint32_t n, int32_t* sextant, uint32_t* bytes) {
    uint32_t i = 0;
    __m128i sx, by;
    for (; i + 2 <= n; i += 2) {
        VibrancePair(b, i, i + 1, &sx, &by);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(sextant + i), sx);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(bytes + i), by);
    }
    if (i < n) {
        VibrancePair(b, i, i, &sx, &by);
        sextant[i] = _mm_cvtsi128_si32(sx);
        bytes[i] = static_cast<uint32_t>(_mm_cvtsi128_si32(by));
    }
}

void RedEyeBlockSse2(const HsvBlock& b, uint32_t n, double above, double below, uint8_t* inWindow) {
    const __m128d lowEdge = _mm_set1_pd(above), highEdge = _mm_set1_pd(360.0), t = _mm_set1_pd(below);
    for (uint32_t i = 0; i < n; i += 2) {
        const uint32_t j = i + 1 < n ? i + 1 : i;
        const __m128d h = Hues(b, i, j);
        const __m128d upper = _mm_and_pd(_mm_cmplt_pd(lowEdge, h), _mm_cmplt_pd(h, highEdge));
        const int bits = _mm_movemask_pd(_mm_or_pd(upper, _mm_cmplt_pd(h, t)));
        inWindow[i] = static_cast<uint8_t>(bits & 1);
        if (j != i) inWindow[j] = static_cast<uint8_t>(bits >> 1);
    }
}

}  // namespace px
