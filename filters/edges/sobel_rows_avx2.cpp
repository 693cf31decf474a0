#include <immintrin.h>

#include "filters/edges/sobel_rows.h"

namespace px {

namespace {

inline __m256i Widen(const uint8_t* p) {
    return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}

// trunc(sqrt(v)) of eight whole numbers below 2^22.
inline __m256i RootOf(__m256i v) { return _mm256_cvttps_epi32(_mm256_sqrt_ps(_mm256_cvtepi32_ps(v))); }

}  // namespace

void SobelRowU8Avx2(const uint8_t* up, const uint8_t* cur, const uint8_t* down, uint32_t begin, uint32_t end,
                    uint32_t step, uint16_t* out) {
    uint32_t i = begin;
    for (; i + 16 <= end; i += 16) {
        const uint32_t l = i - step, r = i + step;
        const __m256i uL = Widen(up + l), cL = Widen(cur + l), dL = Widen(down + l);
        const __m256i uR = Widen(up + r), cR = Widen(cur + r), dR = Widen(down + r);
        const __m256i uM = Widen(up + i), dM = Widen(down + i);
        const __m256i right = _mm256_add_epi16(_mm256_add_epi16(uR, dR), _mm256_slli_epi16(cR, 1));
        const __m256i left = _mm256_add_epi16(_mm256_add_epi16(uL, dL), _mm256_slli_epi16(cL, 1));
        const __m256i below = _mm256_add_epi16(_mm256_add_epi16(dL, dR), _mm256_slli_epi16(dM, 1));
        const __m256i above = _mm256_add_epi16(_mm256_add_epi16(uL, uR), _mm256_slli_epi16(uM, 1));
        const __m256i gx = _mm256_sub_epi16(right, left);
        const __m256i gy = _mm256_sub_epi16(below, above);
        // Pairs (gx, gy) multiplied with themselves and added: gx^2 + gy^2.
        const __m256i lo = _mm256_unpacklo_epi16(gx, gy);
        const __m256i hi = _mm256_unpackhi_epi16(gx, gy);
        const __m256i magLo = RootOf(_mm256_madd_epi16(lo, lo));
        const __m256i magHi = RootOf(_mm256_madd_epi16(hi, hi));
        // The unpack and the pack both work within 128-bit lanes, so the
        // samples come back in their order.
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_packus_epi32(magLo, magHi));
    }
    if (i < end) SobelRowU8Scalar(up, cur, down, i, end, step, out);
}

}  // namespace px
