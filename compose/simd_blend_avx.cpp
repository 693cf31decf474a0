// AVX float rows of the blend objects: 8 floats per step. The remainder
// uses the scalar formulas of simd_blend.h.
#include <immintrin.h>

#include "compose/simd_blend.h"

namespace px {

namespace {

template <FloatBlendOp Op>
inline __m256 FloatVec(__m256 d, __m256 s) {
    // The operand order matters. max_ps and min_ps return their second operand when either input
    // is NaN or both compare equal, just as the scalar s > d ? s : d and s < d ? s : d give d.
    // Swapping s and d would change NaN and signed-zero results.
    if constexpr (Op == FloatBlendOp::kLighten) return _mm256_max_ps(s, d);
    if constexpr (Op == FloatBlendOp::kDarken) return _mm256_min_ps(s, d);
    if constexpr (Op == FloatBlendOp::kAdd) return _mm256_add_ps(d, s);
    if constexpr (Op == FloatBlendOp::kSubtract) return _mm256_sub_ps(d, s);
    if constexpr (Op == FloatBlendOp::kReverseSubtract) return _mm256_sub_ps(s, d);
    if constexpr (Op == FloatBlendOp::kDifference) {
        const __m256 r = _mm256_sub_ps(d, s);
        // |r| as the scalar rule writes it: r < 0 ? -r : r.
        const __m256 neg = _mm256_cmp_ps(r, _mm256_setzero_ps(), _CMP_LT_OQ);
        // A NaN r fails the ordered compare and passes through unchanged, as does -0.0. For r
        // below zero, 0 - r equals -r.
        return _mm256_or_ps(_mm256_and_ps(neg, _mm256_sub_ps(_mm256_setzero_ps(), r)), _mm256_andnot_ps(neg, r));
    }
    // kBlend ends here: its result is s itself, and FloatRow does the mixing.
    return s;
}

template <FloatBlendOp Op>
void FloatRow(float* d, const float* s, uint32_t count, const FloatBlendWeights& w) {
    uint32_t i = 0;
    const __m256 a = _mm256_set1_ps(w.a);
    const __m256 b = _mm256_set1_ps(w.b);
    if (w.mixed) {
        for (; i + 8 <= count; i += 8) {
            const __m256 dv = _mm256_loadu_ps(d + i);
            const __m256 r = FloatVec<Op>(dv, _mm256_loadu_ps(s + i));
            // dv must still hold the old destination, since it feeds both r and the b term. For
            // kAdd with d = 8, s = 4, a = 0.25: r = 12 and 12 * 0.25 + 8 * 0.75 = 9.
            _mm256_storeu_ps(d + i, _mm256_add_ps(_mm256_mul_ps(r, a), _mm256_mul_ps(dv, b)));
        }
    } else {
        // With a == 1 the weights are skipped rather than multiplied in, because d * 0 would turn
        // an infinite d into NaN.
        for (; i + 8 <= count; i += 8) _mm256_storeu_ps(d + i, FloatVec<Op>(_mm256_loadu_ps(d + i), _mm256_loadu_ps(s + i)));
    }
    for (; i < count; ++i) d[i] = FloatBlendSample(Op, d[i], s[i], w);
}

}  // namespace

// Picks the instantiation once per row, so the loops carry no test of op. A value without a case
// leaves the row untouched.
void FloatBlendRowAvx(FloatBlendOp op, float* d, const float* s, uint32_t count, const FloatBlendWeights& w) {
    switch (op) {
        case FloatBlendOp::kLighten: return FloatRow<FloatBlendOp::kLighten>(d, s, count, w);
        case FloatBlendOp::kDarken: return FloatRow<FloatBlendOp::kDarken>(d, s, count, w);
        case FloatBlendOp::kAdd: return FloatRow<FloatBlendOp::kAdd>(d, s, count, w);
        case FloatBlendOp::kSubtract: return FloatRow<FloatBlendOp::kSubtract>(d, s, count, w);
        case FloatBlendOp::kReverseSubtract: return FloatRow<FloatBlendOp::kReverseSubtract>(d, s, count, w);
        case FloatBlendOp::kDifference: return FloatRow<FloatBlendOp::kDifference>(d, s, count, w);
        case FloatBlendOp::kBlend: return FloatRow<FloatBlendOp::kBlend>(d, s, count, w);
        default: return;
    }
}

}  // namespace px
