// SSE2 kernels of the kernel path's row steps: two outputs per register,
// eight per pass, each carried through every tap in kernel order with a
// multiply and then an add; the last outputs go to the scalar twins' sums.
#include <emmintrin.h>

#include "filters/gauss_kernel_rows.h"

namespace px {

namespace {

// Two floats from p widened to doubles, and two doubles narrowed to floats
// at p (unaligned 8-byte moves).
inline __m128d LoadTwoFloats(const float* p) {
    // Reads exactly 8 bytes, so the last pair of a row does not touch memory behind it.
    return _mm_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p))));
}

inline void StoreTwoFloats(float* p, __m128d v) {
    // The narrowed floats sit in the low half of the register, and only that half is stored,
    // leaving the next outputs alone.
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm_castps_si128(_mm_cvtpd_ps(v)));
}

}  // namespace

void GaussRowHSse2(const double* line, const double* w, uint32_t n, size_t step, float* out, size_t count) {
    size_t i = 0;
    // Neighbouring outputs start at neighbouring values whatever the step is; step only separates
    // the taps of one output. With count = 21 this loop makes 16 outputs and leaves 5.
    for (; i + 8 <= count; i += 8) {
        const double* p = line + i;
        __m128d wj = _mm_set1_pd(w[0]);
        // The sum starts from the first product, not from zero: adding -0.0 to 0.0 gives +0.0,
        // which could differ from the twin in the sign bit.
        __m128d a0 = _mm_mul_pd(wj, _mm_loadu_pd(p));
        __m128d a1 = _mm_mul_pd(wj, _mm_loadu_pd(p + 2));
        __m128d a2 = _mm_mul_pd(wj, _mm_loadu_pd(p + 4));
        __m128d a3 = _mm_mul_pd(wj, _mm_loadu_pd(p + 6));
        for (uint32_t j = 1; j < n; ++j) {
            wj = _mm_set1_pd(w[j]);
            const double* q = p + j * step;
            a0 = _mm_add_pd(a0, _mm_mul_pd(wj, _mm_loadu_pd(q)));
            a1 = _mm_add_pd(a1, _mm_mul_pd(wj, _mm_loadu_pd(q + 2)));
            a2 = _mm_add_pd(a2, _mm_mul_pd(wj, _mm_loadu_pd(q + 4)));
            a3 = _mm_add_pd(a3, _mm_mul_pd(wj, _mm_loadu_pd(q + 6)));
        }
        StoreTwoFloats(out + i, a0);
        StoreTwoFloats(out + i + 2, a1);
        StoreTwoFloats(out + i + 4, a2);
        StoreTwoFloats(out + i + 6, a3);
    }
    // The last one to seven outputs: line and out move on by i together, so the twin continues at
    // the same pixel.
    if (i < count) GaussRowHScalar(line + i, w, n, step, out + i, count - i);
}

void GaussRowVSse2(const float* const* rows, const double* w, uint32_t n, double* out, size_t count) {
    size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        const float* r = rows[0] + i;
        __m128d wj = _mm_set1_pd(w[0]);
        __m128d a0 = _mm_mul_pd(wj, LoadTwoFloats(r));
        __m128d a1 = _mm_mul_pd(wj, LoadTwoFloats(r + 2));
        __m128d a2 = _mm_mul_pd(wj, LoadTwoFloats(r + 4));
        __m128d a3 = _mm_mul_pd(wj, LoadTwoFloats(r + 6));
        for (uint32_t j = 1; j < n; ++j) {
            wj = _mm_set1_pd(w[j]);
            // Each row has its own pointer, so the column offset i is added anew for every tap.
            r = rows[j] + i;
            a0 = _mm_add_pd(a0, _mm_mul_pd(wj, LoadTwoFloats(r)));
            a1 = _mm_add_pd(a1, _mm_mul_pd(wj, LoadTwoFloats(r + 2)));
            a2 = _mm_add_pd(a2, _mm_mul_pd(wj, LoadTwoFloats(r + 4)));
            a3 = _mm_add_pd(a3, _mm_mul_pd(wj, LoadTwoFloats(r + 6)));
        }
        _mm_storeu_pd(out + i, a0);
        _mm_storeu_pd(out + i + 2, a1);
        _mm_storeu_pd(out + i + 4, a2);
        _mm_storeu_pd(out + i + 6, a3);
    }
    // Summed here because the twin counts columns from 0 and would need a shifted copy of the row
    // pointers.
    for (; i < count; ++i) {
        double s = w[0] * static_cast<double>(rows[0][i]);
        for (uint32_t j = 1; j < n; ++j) s += w[j] * static_cast<double>(rows[j][i]);
        out[i] = s;
    }
}

namespace {

// The operand order matters: when an input is NaN, the SSE2 maximum returns its second operand,
// here 0, as the scalar test does. Clamping comes before the conversion because a value outside
// the int32 range would convert to the most negative integer. The two results land in the low half
// of the register.
inline __m128i RoundTwo(__m128d v, bool divide, __m128d weight, __m128d r, __m128d hi) {
    if (divide) v = _mm_div_pd(v, weight);
    return _mm_cvttpd_epi32(_mm_min_pd(_mm_max_pd(_mm_add_pd(v, r), _mm_setzero_pd()), hi));
}

}  // namespace

// Sums stay in double up to the rounding, with no float step between. The weight is broadcast even
// when divide is false, but is then not used. When it is used, it is a true division, since
// multiplying by a reciprocal could change the last bit against the twin.
void GaussRowVRoundSse2(const float* const* rows, const double* w, uint32_t n, size_t count, bool divide,
                        double weight, double r, double hi, int32_t* out) {
    const __m128d vw = _mm_set1_pd(weight), vr = _mm_set1_pd(r), vhi = _mm_set1_pd(hi);
    size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        const float* p = rows[0] + i;
        __m128d wj = _mm_set1_pd(w[0]);
        __m128d a0 = _mm_mul_pd(wj, LoadTwoFloats(p));
        __m128d a1 = _mm_mul_pd(wj, LoadTwoFloats(p + 2));
        __m128d a2 = _mm_mul_pd(wj, LoadTwoFloats(p + 4));
        __m128d a3 = _mm_mul_pd(wj, LoadTwoFloats(p + 6));
        for (uint32_t j = 1; j < n; ++j) {
            wj = _mm_set1_pd(w[j]);
            p = rows[j] + i;
            a0 = _mm_add_pd(a0, _mm_mul_pd(wj, LoadTwoFloats(p)));
            a1 = _mm_add_pd(a1, _mm_mul_pd(wj, LoadTwoFloats(p + 2)));
            a2 = _mm_add_pd(a2, _mm_mul_pd(wj, LoadTwoFloats(p + 4)));
            a3 = _mm_add_pd(a3, _mm_mul_pd(wj, LoadTwoFloats(p + 6)));
        }
        __m128i* o = reinterpret_cast<__m128i*>(out + i);
        // Joins the low halves of two rounded pairs into four integers in column order: a0 and a1
        // give outputs i to i + 3, a2 and a3 the next four.
        _mm_storeu_si128(o, _mm_unpacklo_epi64(RoundTwo(a0, divide, vw, vr, vhi), RoundTwo(a1, divide, vw, vr, vhi)));
        _mm_storeu_si128(o + 1,
                         _mm_unpacklo_epi64(RoundTwo(a2, divide, vw, vr, vhi), RoundTwo(a3, divide, vw, vr, vhi)));
    }
    for (; i < count; ++i) {
        double s = w[0] * static_cast<double>(rows[0][i]);
        for (uint32_t j = 1; j < n; ++j) s += w[j] * static_cast<double>(rows[j][i]);
        // A count of 1 passes the single sum through the shared scalar rounding, so the tail
        // clamps by the same rule as the full blocks.
        GaussRowRoundScalar(&s, 1, divide, weight, r, hi, out + i);
    }
}

}  // namespace px
