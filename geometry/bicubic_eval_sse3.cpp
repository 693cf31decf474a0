// The SSE3 sums of the single-precision evaluator: four products a row,
// pairwise horizontal adds, then the rows by the vertical weights.
#include <pmmintrin.h>

#include "geometry/bicubic_eval.h"

namespace {

inline float Evaluate(__m128 r0, __m128 r1, __m128 r2, __m128 r3, const float* wx, const float* wy) {
    const __m128 w = _mm_load_ps(wx);
    // (p0 w0 + p1 w1) + (p2 w2 + p3 w3) for each row, one row a lane.
    const __m128 a = _mm_hadd_ps(_mm_mul_ps(r0, w), _mm_mul_ps(r1, w));
    const __m128 b = _mm_hadd_ps(_mm_mul_ps(r2, w), _mm_mul_ps(r3, w));
    const __m128 rows = _mm_hadd_ps(a, b);
    // (row0 y0 + row1 y1) + (row2 y2 + row3 y3).
    const __m128 t = _mm_mul_ps(rows, _mm_load_ps(wy));
    const __m128 h = _mm_hadd_ps(t, t);
    return _mm_cvtss_f32(_mm_hadd_ps(h, h));
}

}  // namespace

float CPXBiCubicCalcSSE::Interpolate(const float p[16]) {
    return Evaluate(_mm_loadu_ps(p), _mm_loadu_ps(p + 4), _mm_loadu_ps(p + 8), _mm_loadu_ps(p + 12), xWeights,
                    yWeights);
}

uint8_t CPXBiCubicCalcSSE::Interpolate(const uint8_t p[16]) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i zero = _mm_setzero_si128();
    const __m128i lo = _mm_unpacklo_epi8(bytes, zero), hi = _mm_unpackhi_epi8(bytes, zero);
    const float v = Evaluate(_mm_cvtepi32_ps(_mm_unpacklo_epi16(lo, zero)),
                             _mm_cvtepi32_ps(_mm_unpackhi_epi16(lo, zero)),
                             _mm_cvtepi32_ps(_mm_unpacklo_epi16(hi, zero)),
                             _mm_cvtepi32_ps(_mm_unpackhi_epi16(hi, zero)), xWeights, yWeights);
    // Round to nearest (ties to even) in the current mode, then clamp.
    const int r = _mm_cvtss_si32(_mm_set_ss(v));
    return static_cast<uint8_t>(r < 0 ? 0 : (r > 255 ? 255 : r));
}
