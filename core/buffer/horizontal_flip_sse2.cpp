// In-place reversal of rows of 4-byte pixels, up to four rows at a time. A
// vector of four pixels from each end of a row is reversed with one dword
// shuffle and stored at the other end, until fewer than eight pixels remain
// between them; those are swapped one pair at a time. The rows of a group
// advance together, so eight streams (both ends of four rows) are in flight
// at once: a flip in place is bound by memory, and one row's two streams
// leave most of it idle.
#include <emmintrin.h>

#include <cstring>

#include "core/buffer/row_kernels.h"

namespace px {

namespace {

inline void SwapPixels(uint8_t* a, uint8_t* b) {
    uint32_t x, y;
    std::memcpy(&x, a, 4);
    std::memcpy(&y, b, 4);
    std::memcpy(a, &y, 4);
    std::memcpy(b, &x, 4);
}

inline void SwapEnds(uint8_t* left, uint8_t* rightEnd) {
    __m128i* l = reinterpret_cast<__m128i*>(left);
    __m128i* r = reinterpret_cast<__m128i*>(rightEnd - 16);
    const __m128i a = _mm_loadu_si128(l);
    const __m128i b = _mm_loadu_si128(r);
    _mm_storeu_si128(l, _mm_shuffle_epi32(b, 0x1B));
    _mm_storeu_si128(r, _mm_shuffle_epi32(a, 0x1B));
}

template <uint32_t kRows>
void ReverseGroupSse2(uint8_t* first, size_t strideBytes, uint32_t count) {
    size_t i = 0, j = 4 * size_t{count};  // bytes [i, j) of each row are still to reverse
    while (j - i >= 64) {
        for (uint32_t k = 0; k < kRows; ++k) {
            uint8_t* row = first + k * strideBytes;
            SwapEnds(row + i, row + j);
            SwapEnds(row + i + 16, row + j - 16);
        }
        i += 32;
        j -= 32;
    }
    if (j - i >= 32) {
        for (uint32_t k = 0; k < kRows; ++k) SwapEnds(first + k * strideBytes + i, first + k * strideBytes + j);
        i += 16;
        j -= 16;
    }
    for (uint32_t k = 0; k < kRows; ++k)
        ReversePixels32InPlaceScalar(first + k * strideBytes + i, static_cast<uint32_t>((j - i) / 4));
}

}  // namespace

void ReversePixels32InPlaceScalar(uint8_t* row, uint32_t count) {
    if (count < 2) return;
    for (uint32_t i = 0, j = count - 1; i < j; ++i, --j) SwapPixels(row + 4 * size_t{i}, row + 4 * size_t{j});
}

void ReversePixels32RowsInPlaceScalar(uint8_t* first, size_t strideBytes, uint32_t rows, uint32_t count) {
    for (uint32_t k = 0; k < rows; ++k) ReversePixels32InPlaceScalar(first + k * strideBytes, count);
}

void ReversePixels32RowsInPlaceSse2(uint8_t* first, size_t strideBytes, uint32_t rows, uint32_t count) {
    switch (rows) {
        case 0: return;
        case 1: return ReverseGroupSse2<1>(first, strideBytes, count);
        case 2: return ReverseGroupSse2<2>(first, strideBytes, count);
        case 3: return ReverseGroupSse2<3>(first, strideBytes, count);
        default: return ReverseGroupSse2<4>(first, strideBytes, count);
    }
}

}  // namespace px
