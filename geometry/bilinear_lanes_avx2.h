// Lane helpers of the bilinear AVX2 kernels (rotation and four-point
// warp), included by _avx2.cpp files only: byte pixels widened to four
// double lanes, the 2 x 2 blend summed in the scalar order
// s00 w00 + s01 w01 + s10 w10 + s11 w11 and truncated toward zero.
#pragma once

#include <immintrin.h>

#include <cstdint>
#include <cstring>

#include "geometry/resize/bilinear_store.h"

namespace px {
namespace {

inline uint32_t Load32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

inline __m256d Widen(uint32_t bytes) {
    return _mm256_cvtepi32_pd(_mm_cvtepu8_epi32(_mm_cvtsi32_si128(static_cast<int>(bytes))));
}

// The channels of corners (x0, y0), (x0, y1), (x1, y0), (x1, y1) blended
// with their weights, as int32 lanes truncated toward zero after the lift
// of the bilinear store (bilinear_store.h), so flat images stay flat.
inline __m128i BlendBilinear(double w00, double w01, double w10, double w11, __m256d p00, __m256d p01, __m256d p10,
                             __m256d p11) {
    __m256d v = _mm256_add_pd(_mm256_mul_pd(p00, _mm256_set1_pd(w00)), _mm256_mul_pd(p01, _mm256_set1_pd(w01)));
    v = _mm256_add_pd(v, _mm256_mul_pd(p10, _mm256_set1_pd(w10)));
    v = _mm256_add_pd(v, _mm256_mul_pd(p11, _mm256_set1_pd(w11)));
    return _mm256_cvttpd_epi32(_mm256_mul_pd(v, _mm256_set1_pd(kBilinearLift)));
}

// The low byte of each int32 lane, packed into four bytes.
inline uint32_t LowBytes(__m128i lanes) {
    const __m128i pick = _mm_setr_epi8(0, 4, 8, 12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_shuffle_epi8(lanes, pick)));
}

// The channels of a pixel and of its right neighbour, widened from the
// eight bytes at p (four a pixel, or three and three for `Three`).
template <bool Three>
inline void WidenPair(const uint8_t* p, __m256d& left, __m256d& right) {
    __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
    if (Three) bytes = _mm_shuffle_epi8(bytes, _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, -1, -1, -1, -1, -1, -1, -1, -1));
    const __m256i lanes = _mm256_cvtepu8_epi32(bytes);
    left = _mm256_cvtepi32_pd(_mm256_castsi256_si128(lanes));
    right = _mm256_cvtepi32_pd(_mm256_extracti128_si256(lanes, 1));
}

}  // namespace
}  // namespace px
