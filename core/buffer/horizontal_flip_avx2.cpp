// In-place reversal of rows of 4-byte pixels with AVX2, up to four rows at a
// time: sixteen, then eight, pixels from each end of every row of the group
// per step, reversed with dword permutes and stored at the other end; the
// middle goes to the scalar twin. The rows advance together so that eight
// streams are in flight (see horizontal_flip_sse2.cpp).
#include <immintrin.h>

#include "core/buffer/row_kernels.h"

namespace px {

namespace {

inline void SwapEnds(uint8_t* left, uint8_t* rightEnd, __m256i reverse) {
    __m256i* l = reinterpret_cast<__m256i*>(left);
    __m256i* r = reinterpret_cast<__m256i*>(rightEnd - 32);
    const __m256i a = _mm256_loadu_si256(l);
    const __m256i b = _mm256_loadu_si256(r);
    _mm256_storeu_si256(l, _mm256_permutevar8x32_epi32(b, reverse));
    _mm256_storeu_si256(r, _mm256_permutevar8x32_epi32(a, reverse));
}

template <uint32_t kRows>
void ReverseGroupAvx2(uint8_t* first, size_t strideBytes, uint32_t count) {
    const __m256i reverse = _mm256_setr_epi32(7, 6, 5, 4, 3, 2, 1, 0);
    size_t i = 0, j = 4 * size_t{count};  // bytes [i, j) of each row are still to reverse
    while (j - i >= 128) {
        for (uint32_t k = 0; k < kRows; ++k) {
            uint8_t* row = first + k * strideBytes;
            SwapEnds(row + i, row + j, reverse);
            SwapEnds(row + i + 32, row + j - 32, reverse);
        }
        i += 64;
        j -= 64;
    }
    if (j - i >= 64) {
        for (uint32_t k = 0; k < kRows; ++k)
            SwapEnds(first + k * strideBytes + i, first + k * strideBytes + j, reverse);
        i += 32;
        j -= 32;
    }
    for (uint32_t k = 0; k < kRows; ++k)
        ReversePixels32InPlaceScalar(first + k * strideBytes + i, static_cast<uint32_t>((j - i) / 4));
}

}  // namespace

void ReversePixels32RowsInPlaceAvx2(uint8_t* first, size_t strideBytes, uint32_t rows, uint32_t count) {
    switch (rows) {
        case 0: return;
        case 1: return ReverseGroupAvx2<1>(first, strideBytes, count);
        case 2: return ReverseGroupAvx2<2>(first, strideBytes, count);
        case 3: return ReverseGroupAvx2<3>(first, strideBytes, count);
        default: return ReverseGroupAvx2<4>(first, strideBytes, count);
    }
}

}  // namespace px
