// AVX2 twin of ConvolveAccumulateScalar: four doubles per step, multiply
// then add (never fused), the tail element by element.
#include <immintrin.h>

#include "filters/convolve_rows.h"

namespace px {

void ConvolveAccumulateAvx2(double* out, const double* in, double weight, size_t n) {
    const __m256d w = _mm256_set1_pd(weight);
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256d a = _mm256_mul_pd(_mm256_loadu_pd(in + i), w);
        const __m256d b = _mm256_mul_pd(_mm256_loadu_pd(in + i + 4), w);
        _mm256_storeu_pd(out + i, _mm256_add_pd(_mm256_loadu_pd(out + i), a));
        _mm256_storeu_pd(out + i + 4, _mm256_add_pd(_mm256_loadu_pd(out + i + 4), b));
    }
    for (; i < n; ++i) out[i] += in[i] * weight;
}

}  // namespace px
