// AVX2 kernels of the kernel path's row steps: four outputs per register,
// sixteen per pass, each carried through every tap in kernel order with a
// multiply and then an add (never fused); the last few outputs go to the
// scalar twins, which do the same arithmetic.
#include <immintrin.h>

#include "filters/gauss_kernel_rows.h"

namespace px {

void GaussRowHAvx2(const double* line, const double* w, uint32_t n, size_t step, float* out, size_t count) {
    size_t i = 0;
    for (; i + 16 <= count; i += 16) {
        const double* p = line + i;
        __m256d wj = _mm256_set1_pd(w[0]);
        __m256d a0 = _mm256_mul_pd(wj, _mm256_loadu_pd(p));
        __m256d a1 = _mm256_mul_pd(wj, _mm256_loadu_pd(p + 4));
        __m256d a2 = _mm256_mul_pd(wj, _mm256_loadu_pd(p + 8));
        __m256d a3 = _mm256_mul_pd(wj, _mm256_loadu_pd(p + 12));
        for (uint32_t j = 1; j < n; ++j) {
            wj = _mm256_set1_pd(w[j]);
            const double* q = p + j * step;
            a0 = _mm256_add_pd(a0, _mm256_mul_pd(wj, _mm256_loadu_pd(q)));
            a1 = _mm256_add_pd(a1, _mm256_mul_pd(wj, _mm256_loadu_pd(q + 4)));
            a2 = _mm256_add_pd(a2, _mm256_mul_pd(wj, _mm256_loadu_pd(q + 8)));
            a3 = _mm256_add_pd(a3, _mm256_mul_pd(wj, _mm256_loadu_pd(q + 12)));
        }
        _mm_storeu_ps(out + i, _mm256_cvtpd_ps(a0));
        _mm_storeu_ps(out + i + 4, _mm256_cvtpd_ps(a1));
        _mm_storeu_ps(out + i + 8, _mm256_cvtpd_ps(a2));
        _mm_storeu_ps(out + i + 12, _mm256_cvtpd_ps(a3));
    }
    for (; i + 4 <= count; i += 4) {
        const double* p = line + i;
        __m256d a = _mm256_mul_pd(_mm256_set1_pd(w[0]), _mm256_loadu_pd(p));
        for (uint32_t j = 1; j < n; ++j)
            a = _mm256_add_pd(a, _mm256_mul_pd(_mm256_set1_pd(w[j]), _mm256_loadu_pd(p + j * step)));
        _mm_storeu_ps(out + i, _mm256_cvtpd_ps(a));
    }
    if (i < count) GaussRowHScalar(line + i, w, n, step, out + i, count - i);
}

void GaussRowVAvx2(const float* const* rows, const double* w, uint32_t n, double* out, size_t count) {
    size_t i = 0;
    for (; i + 16 <= count; i += 16) {
        const float* r = rows[0] + i;
        __m256d wj = _mm256_set1_pd(w[0]);
        __m256d a0 = _mm256_mul_pd(wj, _mm256_cvtps_pd(_mm_loadu_ps(r)));
        __m256d a1 = _mm256_mul_pd(wj, _mm256_cvtps_pd(_mm_loadu_ps(r + 4)));
        __m256d a2 = _mm256_mul_pd(wj, _mm256_cvtps_pd(_mm_loadu_ps(r + 8)));
        __m256d a3 = _mm256_mul_pd(wj, _mm256_cvtps_pd(_mm_loadu_ps(r + 12)));
        for (uint32_t j = 1; j < n; ++j) {
            wj = _mm256_set1_pd(w[j]);
            r = rows[j] + i;
            a0 = _mm256_add_pd(a0, _mm256_mul_pd(wj, _mm256_cvtps_pd(_mm_loadu_ps(r))));
            a1 = _mm256_add_pd(a1, _mm256_mul_pd(wj, _mm256_cvtps_pd(_mm_loadu_ps(r + 4))));
            a2 = _mm256_add_pd(a2, _mm256_mul_pd(wj, _mm256_cvtps_pd(_mm_loadu_ps(r + 8))));
            a3 = _mm256_add_pd(a3, _mm256_mul_pd(wj, _mm256_cvtps_pd(_mm_loadu_ps(r + 12))));
        }
        _mm256_storeu_pd(out + i, a0);
        _mm256_storeu_pd(out + i + 4, a1);
        _mm256_storeu_pd(out + i + 8, a2);
        _mm256_storeu_pd(out + i + 12, a3);
    }
    for (; i + 4 <= count; i += 4) {
        __m256d a = _mm256_mul_pd(_mm256_set1_pd(w[0]), _mm256_cvtps_pd(_mm_loadu_ps(rows[0] + i)));
        for (uint32_t j = 1; j < n; ++j)
            a = _mm256_add_pd(a, _mm256_mul_pd(_mm256_set1_pd(w[j]), _mm256_cvtps_pd(_mm_loadu_ps(rows[j] + i))));
        _mm256_storeu_pd(out + i, a);
    }
    for (; i < count; ++i) {
        double s = w[0] * static_cast<double>(rows[0][i]);
        for (uint32_t j = 1; j < n; ++j) s += w[j] * static_cast<double>(rows[j][i]);
        out[i] = s;
    }
}

namespace {

inline __m128i RoundFour(__m256d v, bool divide, __m256d weight, __m256d r, __m256d hi) {
    if (divide) v = _mm256_div_pd(v, weight);
    return _mm256_cvttpd_epi32(_mm256_min_pd(_mm256_max_pd(_mm256_add_pd(v, r), _mm256_setzero_pd()), hi));
}

}  // namespace

void GaussRowVRoundAvx2(const float* const* rows, const double* w, uint32_t n, size_t count, bool divide,
                        double weight, double r, double hi, int32_t* out) {
    const __m256d vw = _mm256_set1_pd(weight), vr = _mm256_set1_pd(r), vhi = _mm256_set1_pd(hi);
    size_t i = 0;
    for (; i + 16 <= count; i += 16) {
        const float* p = rows[0] + i;
        __m256d wj = _mm256_set1_pd(w[0]);
        __m256d a0 = _mm256_mul_pd(wj, _mm256_cvtps_pd(_mm_loadu_ps(p)));
        __m256d a1 = _mm256_mul_pd(wj, _mm256_cvtps_pd(_mm_loadu_ps(p + 4)));
        __m256d a2 = _mm256_mul_pd(wj, _mm256_cvtps_pd(_mm_loadu_ps(p + 8)));
        __m256d a3 = _mm256_mul_pd(wj, _mm256_cvtps_pd(_mm_loadu_ps(p + 12)));
        for (uint32_t j = 1; j < n; ++j) {
            wj = _mm256_set1_pd(w[j]);
            p = rows[j] + i;
            a0 = _mm256_add_pd(a0, _mm256_mul_pd(wj, _mm256_cvtps_pd(_mm_loadu_ps(p))));
            a1 = _mm256_add_pd(a1, _mm256_mul_pd(wj, _mm256_cvtps_pd(_mm_loadu_ps(p + 4))));
            a2 = _mm256_add_pd(a2, _mm256_mul_pd(wj, _mm256_cvtps_pd(_mm_loadu_ps(p + 8))));
            a3 = _mm256_add_pd(a3, _mm256_mul_pd(wj, _mm256_cvtps_pd(_mm_loadu_ps(p + 12))));
        }
        __m128i* o = reinterpret_cast<__m128i*>(out + i);
        _mm_storeu_si128(o, RoundFour(a0, divide, vw, vr, vhi));
        _mm_storeu_si128(o + 1, RoundFour(a1, divide, vw, vr, vhi));
        _mm_storeu_si128(o + 2, RoundFour(a2, divide, vw, vr, vhi));
        _mm_storeu_si128(o + 3, RoundFour(a3, divide, vw, vr, vhi));
    }
    for (; i + 4 <= count; i += 4) {
        __m256d a = _mm256_mul_pd(_mm256_set1_pd(w[0]), _mm256_cvtps_pd(_mm_loadu_ps(rows[0] + i)));
        for (uint32_t j = 1; j < n; ++j)
            a = _mm256_add_pd(a, _mm256_mul_pd(_mm256_set1_pd(w[j]), _mm256_cvtps_pd(_mm_loadu_ps(rows[j] + i))));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), RoundFour(a, divide, vw, vr, vhi));
    }
    for (; i < count; ++i) {
        double s = w[0] * static_cast<double>(rows[0][i]);
        for (uint32_t j = 1; j < n; ++j) s += w[j] * static_cast<double>(rows[j][i]);
        GaussRowRoundScalar(&s, 1, divide, weight, r, hi, out + i);
    }
}

}  // namespace px
