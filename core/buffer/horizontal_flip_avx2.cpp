// In-place reversal of rows of 4-byte pixels with AVX2: sixteen, then
// eight, pixels from each end per step, reversed with dword permutes and
// stored at the other end; the middle goes to the scalar twin.
#include <immintrin.h>

#include "core/buffer/row_kernels.h"

namespace px {

void ReversePixels32InPlaceAvx2(uint8_t* row, uint32_t count) {
    const __m256i reverse = _mm256_setr_epi32(7, 6, 5, 4, 3, 2, 1, 0);
    uint32_t i = 0, j = count;  // pixels [i, j) are still to reverse
    while (j - i >= 32) {
        __m256i* left = reinterpret_cast<__m256i*>(row + 4 * size_t{i});
        __m256i* right = reinterpret_cast<__m256i*>(row + 4 * size_t{j - 16});
        const __m256i l0 = _mm256_loadu_si256(left), l1 = _mm256_loadu_si256(left + 1);
        const __m256i r0 = _mm256_loadu_si256(right), r1 = _mm256_loadu_si256(right + 1);
        _mm256_storeu_si256(left, _mm256_permutevar8x32_epi32(r1, reverse));
        _mm256_storeu_si256(left + 1, _mm256_permutevar8x32_epi32(r0, reverse));
        _mm256_storeu_si256(right, _mm256_permutevar8x32_epi32(l1, reverse));
        _mm256_storeu_si256(right + 1, _mm256_permutevar8x32_epi32(l0, reverse));
        i += 16;
        j -= 16;
    }
    while (j - i >= 16) {
        __m256i* left = reinterpret_cast<__m256i*>(row + 4 * size_t{i});
        __m256i* right = reinterpret_cast<__m256i*>(row + 4 * size_t{j - 8});
        const __m256i l = _mm256_loadu_si256(left);
        const __m256i r = _mm256_loadu_si256(right);
        _mm256_storeu_si256(left, _mm256_permutevar8x32_epi32(r, reverse));
        _mm256_storeu_si256(right, _mm256_permutevar8x32_epi32(l, reverse));
        i += 8;
        j -= 8;
    }
    ReversePixels32InPlaceScalar(row + 4 * size_t{i}, j - i);
}

}  // namespace px
