// In-place reversal of rows of 4-byte pixels: a vector of four pixels from
// each end of the row is reversed with one dword shuffle and stored at the
// other end, until fewer than eight pixels remain between them; those are
// swapped one pair at a time.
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

}  // namespace

void ReversePixels32InPlaceScalar(uint8_t* row, uint32_t count) {
    if (count < 2) return;
    for (uint32_t i = 0, j = count - 1; i < j; ++i, --j) SwapPixels(row + 4 * size_t{i}, row + 4 * size_t{j});
}

void ReversePixels32InPlaceSse2(uint8_t* row, uint32_t count) {
    uint32_t i = 0, j = count;  // pixels [i, j) are still to reverse
    while (j - i >= 8) {
        __m128i* left = reinterpret_cast<__m128i*>(row + 4 * size_t{i});
        __m128i* right = reinterpret_cast<__m128i*>(row + 4 * size_t{j - 4});
        const __m128i l = _mm_loadu_si128(left);
        const __m128i r = _mm_loadu_si128(right);
        _mm_storeu_si128(left, _mm_shuffle_epi32(r, 0x1B));
        _mm_storeu_si128(right, _mm_shuffle_epi32(l, 0x1B));
        i += 4;
        j -= 4;
    }
    ReversePixels32InPlaceScalar(row + 4 * size_t{i}, j - i);
}

}  // namespace px
