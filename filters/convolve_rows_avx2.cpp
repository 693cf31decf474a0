// AVX2 twin of ConvolveRowScalar: sixteen lanes carried in registers through
// the kernel row, multiply then add (never fused), the tail lane by lane.
#include <immintrin.h>

#include "filters/convolve_rows.h"

namespace px {

void ConvolveRowAvx2(double* out, const double* in, const double* weights, size_t kw, size_t step, size_t n) {
    size_t l = 0;
    for (; l + 16 <= n; l += 16) {
        __m256d a0 = _mm256_loadu_pd(out + l), a1 = _mm256_loadu_pd(out + l + 4);
        __m256d a2 = _mm256_loadu_pd(out + l + 8), a3 = _mm256_loadu_pd(out + l + 12);
        const double* src = in + l;
        for (size_t i = 0; i < kw; ++i, src += step) {
            const __m256d w = _mm256_set1_pd(weights[i]);
            a0 = _mm256_add_pd(a0, _mm256_mul_pd(_mm256_loadu_pd(src), w));
            a1 = _mm256_add_pd(a1, _mm256_mul_pd(_mm256_loadu_pd(src + 4), w));
            a2 = _mm256_add_pd(a2, _mm256_mul_pd(_mm256_loadu_pd(src + 8), w));
            a3 = _mm256_add_pd(a3, _mm256_mul_pd(_mm256_loadu_pd(src + 12), w));
        }
        _mm256_storeu_pd(out + l, a0);
        _mm256_storeu_pd(out + l + 4, a1);
        _mm256_storeu_pd(out + l + 8, a2);
        _mm256_storeu_pd(out + l + 12, a3);
    }
    for (; l < n; ++l) {
        double a = out[l];
        for (size_t i = 0; i < kw; ++i) a += in[l + i * step] * weights[i];
        out[l] = a;
    }
}

}  // namespace px
