// SSE2 kernels of the kernel path's row steps: two outputs per register,
// eight per pass, each carried through every tap in kernel order with a
// multiply and then an add; the last outputs go to the scalar twins' sums.
#include <emmintrin.h>

#include "filters/gauss_kernel_rows.h"

namespace px {

namespace {

// Two floats from p widened to doubles.
inline __m128d LoadTwoFloats(const float* p) {
    return _mm_cvtps_pd(_mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(p))));
}

inline void StoreTwoFloats(float* p, __m128d v) {
    _mm_store_sd(reinterpret_cast<double*>(p), _mm_castps_pd(_mm_cvtpd_ps(v)));
}

}  // namespace

void GaussRowHSse2(const double* line, const double* w, uint32_t n, size_t step, float* out, size_t count) {
    size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        const double* p = line + i;
        __m128d wj = _mm_set1_pd(w[0]);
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
    for (; i < count; ++i) {
        double s = w[0] * static_cast<double>(rows[0][i]);
        for (uint32_t j = 1; j < n; ++j) s += w[j] * static_cast<double>(rows[j][i]);
        out[i] = s;
    }
}

void GaussRowRoundSse2(const double* sums, size_t count, bool divide, double weight, double r, double hi,
                       int32_t* out) {
    // max(v, 0) keeps v only where v > 0 (a NaN gives 0); min(v, hi) gives
    // hi where v >= hi: the scalar twin's two tests.
    const __m128d zero = _mm_setzero_pd(), vr = _mm_set1_pd(r), vhi = _mm_set1_pd(hi), vw = _mm_set1_pd(weight);
    size_t i = 0;
    for (; i + 4 <= count; i += 4) {
        __m128d a = _mm_loadu_pd(sums + i), b = _mm_loadu_pd(sums + i + 2);
        if (divide) {
            a = _mm_div_pd(a, vw);
            b = _mm_div_pd(b, vw);
        }
        a = _mm_min_pd(_mm_max_pd(_mm_add_pd(a, vr), zero), vhi);
        b = _mm_min_pd(_mm_max_pd(_mm_add_pd(b, vr), zero), vhi);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                         _mm_unpacklo_epi64(_mm_cvttpd_epi32(a), _mm_cvttpd_epi32(b)));
    }
    if (i < count) GaussRowRoundScalar(sums + i, count - i, divide, weight, r, hi, out + i);
}

}  // namespace px
