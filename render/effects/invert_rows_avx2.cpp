// The AVX2 inversion row: 64 bytes a step, the rest by the scalar row.
#include <immintrin.h>

#include "render/effects/invert_rows.h"

namespace px {

void InvertRowAvx2(uint8_t* row, size_t count, uint64_t mask) {
    const __m256i m = _mm256_set1_epi64x(static_cast<long long>(mask));
    size_t i = 0;
    for (; i + 64 <= count; i += 64) {
        __m256i* p = reinterpret_cast<__m256i*>(row + i);
        const __m256i a = _mm256_loadu_si256(p);
        const __m256i b = _mm256_loadu_si256(p + 1);
        _mm256_storeu_si256(p, _mm256_xor_si256(a, m));
        _mm256_storeu_si256(p + 1, _mm256_xor_si256(b, m));
    }
    InvertRowScalar(row + i, count - i, mask);
}

}  // namespace px
