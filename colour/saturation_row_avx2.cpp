// The saturation row with AVX2: four pixels per step, one double lane per
// pixel. The bytes of each colour are gathered into 32-bit lanes with byte
// shuffles, converted to doubles, combined in the scalar row's order, clamped
// with max/min (a NaN gives 0 as in the scalar row), truncated and packed
// back; the last pixels go to the scalar row.
#include <immintrin.h>

#include <cstring>

#include "colour/saturation_row.h"

namespace px {

void SaturationRowAvx2(uint8_t* row, uint32_t width, uint32_t channels, const double* m) {
    const __m256d a = _mm256_set1_pd(m[0]), b = _mm256_set1_pd(m[1]), c = _mm256_set1_pd(m[2]);
    const __m256d s = _mm256_set1_pd(m[3]);
    const __m256d zero = _mm256_setzero_pd(), top = _mm256_set1_pd(255.0);
    const bool four = channels == 4;
    const int n = four ? 4 : 3;
    const __m128i pickR = _mm_setr_epi8(0, -1, -1, -1, static_cast<char>(n), -1, -1, -1, static_cast<char>(2 * n),
                                        -1, -1, -1, static_cast<char>(3 * n), -1, -1, -1);
    const __m128i pickG = _mm_add_epi32(pickR, _mm_set1_epi32(1));
    const __m128i pickB = _mm_add_epi32(pickR, _mm_set1_epi32(2));
    // Lanes R | G << 8 | B << 16 back to packed 3-byte pixels.
    const __m128i pack3 = _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    uint32_t x = 0;
    // A step reads 16 bytes; with 3-byte pixels that is two pixels past the four.
    const uint32_t reach = four ? 4 : 6;
    for (; x + reach <= width; x += 4) {
        uint8_t* p = row + static_cast<size_t>(x) * channels;
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m256d r = _mm256_cvtepi32_pd(_mm_shuffle_epi8(bytes, pickR));
        const __m256d g = _mm256_cvtepi32_pd(_mm_shuffle_epi8(bytes, pickG));
        const __m256d bl = _mm256_cvtepi32_pd(_mm_shuffle_epi8(bytes, pickB));
        const __m256d base =
            _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(a, r), _mm256_mul_pd(b, g)), _mm256_mul_pd(c, bl));
        auto out = [&](__m256d v) {
            v = _mm256_add_pd(base, _mm256_mul_pd(s, v));
            v = _mm256_min_pd(_mm256_max_pd(v, zero), top);
            return _mm256_cvttpd_epi32(v);
        };
        const __m128i lanes = _mm_or_si128(
            _mm_or_si128(out(r), _mm_slli_epi32(out(g), 8)), _mm_slli_epi32(out(bl), 16));
        if (four) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm_or_si128(lanes, _mm_and_si128(bytes, alpha)));
        } else {
            alignas(16) uint8_t packed[16];
            _mm_store_si128(reinterpret_cast<__m128i*>(packed), _mm_shuffle_epi8(lanes, pack3));
            std::memcpy(p, packed, 12);
        }
    }
    SaturationRowScalar(row + static_cast<size_t>(x) * channels, width - x, channels, m);
}

}  // namespace px
