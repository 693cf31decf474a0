// SSSE3 rows of 24- and 32-bit DIB pixels: one byte shuffle per vector.
// Vectors are loaded and stored whole only where all 16 bytes lie inside the
// row; three-byte output is stored 16 bytes at a time in increasing order so
// that each store's last byte is overwritten by the next pixel. The pixels
// left at the row end go through the same per-pixel rule as the scalar rows.
#include <tmmintrin.h>

#include "core/buffer/row_kernels.h"
#include "core/dib/dib_rows_simd.h"

namespace px {

namespace {

// One pixel of the tail: input bytes b, g, r (and a) to the output order.
template <uint32_t InBytes, uint32_t OutBytes, bool Keep>
inline void TailPixel(const uint8_t* p, uint8_t* o, uint8_t alpha) {
    o[0] = Keep ? p[0] : p[2];
    o[1] = p[1];
    o[2] = Keep ? p[2] : p[0];
    if constexpr (OutBytes == 4) o[3] = InBytes == 4 ? p[3] : alpha;
}

template <uint32_t InBytes, uint32_t OutBytes, bool Keep>
inline void Tail(const uint8_t* row, uint8_t* out, size_t x, uint32_t width, uint8_t alpha) {
    for (; x < width; ++x) TailPixel<InBytes, OutBytes, Keep>(row + InBytes * x, out + OutBytes * x, alpha);
}

}  // namespace

template <uint32_t OutBytes, bool Keep>
void Row24Ssse3(const DibRowConverter& c, const uint8_t* row, uint8_t* out, uint32_t width) {
    size_t x = 0;
    if constexpr (OutBytes == 3) {
        // 24-bit BGR to RGB is the buffer utilities' swapping copy.
        static_assert(!Keep, "a kept 24-bit row is a plain copy");
        CopySwapRedBlue24RowSsse3(row, out, width);
        return;
    } else {
        // Four pixels per vector, the fourth byte set to the constant alpha.
        const __m128i shuf = Keep ? _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1)
                                  : _mm_setr_epi8(2, 1, 0, -1, 5, 4, 3, -1, 8, 7, 6, -1, 11, 10, 9, -1);
        const __m128i alpha = _mm_set1_epi32(static_cast<int>(static_cast<uint32_t>(c.alpha_) << 24));
        for (; x + 6 <= width; x += 4) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 3 * x));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * x), _mm_or_si128(_mm_shuffle_epi8(a, shuf), alpha));
        }
    }
    Tail<3, OutBytes, Keep>(row, out, x, width, c.alpha_);
}

template <uint32_t OutBytes, bool Keep>
void Row32Ssse3(const DibRowConverter& c, const uint8_t* row, uint8_t* out, uint32_t width) {
    size_t x = 0;
    if constexpr (OutBytes == 3) {
        // Four pixels to twelve bytes (the last four of the store are rewritten later).
        const __m128i shuf = Keep ? _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1)
                                  : _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
        // 16 bytes stored from byte 3x must lie in the row: x + 6 <= width.
        // Sixteen pixels: four shuffled vectors of 12 bytes each are packed
        // into three whole 16-byte stores.
        for (; x + 16 <= width; x += 16) {
            const __m128i a = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 4 * x)), shuf);
            const __m128i b =
                _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 4 * x + 16)), shuf);
            const __m128i d =
                _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 4 * x + 32)), shuf);
            const __m128i e =
                _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 4 * x + 48)), shuf);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 3 * x), _mm_or_si128(a, _mm_slli_si128(b, 12)));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 3 * x + 16),
                             _mm_or_si128(_mm_srli_si128(b, 4), _mm_slli_si128(d, 8)));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 3 * x + 32),
                             _mm_or_si128(_mm_srli_si128(d, 8), _mm_slli_si128(e, 4)));
        }
        for (; x + 6 <= width; x += 4) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 4 * x));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 3 * x), _mm_shuffle_epi8(a, shuf));
        }
    } else {
        const __m128i shuf = _mm_setr_epi8(2, 1, 0, 3, 6, 5, 4, 7, 10, 9, 8, 11, 14, 13, 12, 15);
        for (; x + 4 <= width; x += 4) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 4 * x));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * x), _mm_shuffle_epi8(a, shuf));
        }
    }
    Tail<4, OutBytes, Keep>(row, out, x, width, c.alpha_);
}

template void Row24Ssse3<3, false>(const DibRowConverter&, const uint8_t*, uint8_t*, uint32_t);
template void Row24Ssse3<4, false>(const DibRowConverter&, const uint8_t*, uint8_t*, uint32_t);
template void Row24Ssse3<4, true>(const DibRowConverter&, const uint8_t*, uint8_t*, uint32_t);
template void Row32Ssse3<3, false>(const DibRowConverter&, const uint8_t*, uint8_t*, uint32_t);
template void Row32Ssse3<3, true>(const DibRowConverter&, const uint8_t*, uint8_t*, uint32_t);
template void Row32Ssse3<4, false>(const DibRowConverter&, const uint8_t*, uint8_t*, uint32_t);

}  // namespace px
