// AVX2 kernels of the kernel path's row steps: four outputs per register,
// eight registers per pass (enough independent sums to hide the adds'
// latency), each carried through every tap in kernel order with a multiply
// and then an add (never fused); then four outputs at a time, and the last
// few go the scalar twins' way, with the same arithmetic.
#include <immintrin.h>

#include "filters/gauss_kernel_rows.h"

namespace px {

namespace {

constexpr size_t kWide = 8;  // registers per pass

inline __m256d LoadFour(const float* p) { return _mm256_cvtps_pd(_mm_loadu_ps(p)); }

// K registers of horizontal sums from line p.
template <size_t K>
inline void HorizontalBlock(const double* p, const double* w, uint32_t n, size_t step, float* out) {
    __m256d a[K];
    __m256d wj = _mm256_set1_pd(w[0]);
#pragma GCC unroll 8
    for (size_t k = 0; k < K; ++k) a[k] = _mm256_mul_pd(wj, _mm256_loadu_pd(p + 4 * k));
    for (uint32_t j = 1; j < n; ++j) {
        wj = _mm256_set1_pd(w[j]);
        const double* q = p + j * step;
#pragma GCC unroll 8
        for (size_t k = 0; k < K; ++k) a[k] = _mm256_add_pd(a[k], _mm256_mul_pd(wj, _mm256_loadu_pd(q + 4 * k)));
    }
#pragma GCC unroll 8
    for (size_t k = 0; k < K; ++k) _mm_storeu_ps(out + 4 * k, _mm256_cvtpd_ps(a[k]));
}

// K registers of vertical sums of the columns from i on.
template <size_t K>
inline void VerticalBlock(const float* const* rows, size_t i, const double* w, uint32_t n, __m256d* a) {
    __m256d wj = _mm256_set1_pd(w[0]);
    const float* p = rows[0] + i;
#pragma GCC unroll 8
    for (size_t k = 0; k < K; ++k) a[k] = _mm256_mul_pd(wj, LoadFour(p + 4 * k));
    for (uint32_t j = 1; j < n; ++j) {
        wj = _mm256_set1_pd(w[j]);
        p = rows[j] + i;
#pragma GCC unroll 8
        for (size_t k = 0; k < K; ++k) a[k] = _mm256_add_pd(a[k], _mm256_mul_pd(wj, LoadFour(p + 4 * k)));
    }
}

// max(v, 0) keeps v only where v > 0 (a NaN gives 0); min(v, hi) gives hi
// where v >= hi: the scalar twin's two tests.
inline __m128i RoundFour(__m256d v, bool divide, __m256d weight, __m256d r, __m256d hi) {
    if (divide) v = _mm256_div_pd(v, weight);
    return _mm256_cvttpd_epi32(_mm256_min_pd(_mm256_max_pd(_mm256_add_pd(v, r), _mm256_setzero_pd()), hi));
}

}  // namespace

void GaussRowHAvx2(const double* line, const double* w, uint32_t n, size_t step, float* out, size_t count) {
    size_t i = 0;
    for (; i + 4 * kWide <= count; i += 4 * kWide) HorizontalBlock<kWide>(line + i, w, n, step, out + i);
    for (; i + 4 <= count; i += 4) HorizontalBlock<1>(line + i, w, n, step, out + i);
    if (i < count) GaussRowHScalar(line + i, w, n, step, out + i, count - i);
}

void GaussRowVAvx2(const float* const* rows, const double* w, uint32_t n, double* out, size_t count) {
    size_t i = 0;
    __m256d a[kWide];
    for (; i + 4 * kWide <= count; i += 4 * kWide) {
        VerticalBlock<kWide>(rows, i, w, n, a);
#pragma GCC unroll 8
        for (size_t k = 0; k < kWide; ++k) _mm256_storeu_pd(out + i + 4 * k, a[k]);
    }
    for (; i + 4 <= count; i += 4) {
        VerticalBlock<1>(rows, i, w, n, a);
        _mm256_storeu_pd(out + i, a[0]);
    }
    for (; i < count; ++i) {
        double s = w[0] * static_cast<double>(rows[0][i]);
        for (uint32_t j = 1; j < n; ++j) s += w[j] * static_cast<double>(rows[j][i]);
        out[i] = s;
    }
}

void GaussRowVRoundAvx2(const float* const* rows, const double* w, uint32_t n, size_t count, bool divide,
                        double weight, double r, double hi, int32_t* out) {
    const __m256d vw = _mm256_set1_pd(weight), vr = _mm256_set1_pd(r), vhi = _mm256_set1_pd(hi);
    size_t i = 0;
    __m256d a[kWide];
    for (; i + 4 * kWide <= count; i += 4 * kWide) {
        VerticalBlock<kWide>(rows, i, w, n, a);
        __m128i* o = reinterpret_cast<__m128i*>(out + i);
#pragma GCC unroll 8
        for (size_t k = 0; k < kWide; ++k) _mm_storeu_si128(o + k, RoundFour(a[k], divide, vw, vr, vhi));
    }
    for (; i + 4 <= count; i += 4) {
        VerticalBlock<1>(rows, i, w, n, a);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), RoundFour(a[0], divide, vw, vr, vhi));
    }
    for (; i < count; ++i) {
        double s = w[0] * static_cast<double>(rows[0][i]);
        for (uint32_t j = 1; j < n; ++j) s += w[j] * static_cast<double>(rows[j][i]);
        GaussRowRoundScalar(&s, 1, divide, weight, r, hi, out + i);
    }
}

}  // namespace px
