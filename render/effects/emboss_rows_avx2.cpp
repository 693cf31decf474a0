// The AVX2 shade row of the emboss: sixteen pixels a step. The quotient is
// made in single precision from a refined reciprocal square root, within
// 1e-4 of the exact one; where some lane lies near a whole number, one exact
// test each way in doubles (all products below 2^53) settles the step.
#include <immintrin.h>

#include "render/effects/emboss_rows.h"

namespace px {

namespace {

// -1 in the lanes where the test holds, else 0, for four lanes.
inline __m128i Correction(__m128i s, __m128i q, __m128i dot) {
    const __m256d sd = _mm256_cvtepi32_pd(s);
    const __m256d qd = _mm256_cvtepi32_pd(q);
    const __m256d dd = _mm256_cvtepi32_pd(dot);
    const __m256d d2 = _mm256_mul_pd(dd, dd);
    const __m256d up = _mm256_add_pd(sd, _mm256_set1_pd(1.0));
    const __m256d raise = _mm256_cmp_pd(_mm256_mul_pd(_mm256_mul_pd(up, up), qd), d2, _CMP_LE_OQ);
    const __m256d lower = _mm256_cmp_pd(_mm256_mul_pd(_mm256_mul_pd(sd, sd), qd), d2, _CMP_GT_OQ);
    // +1 where raised, -1 where lowered.
    const __m256d step = _mm256_sub_pd(_mm256_and_pd(raise, _mm256_set1_pd(1.0)),
                                       _mm256_and_pd(lower, _mm256_set1_pd(1.0)));
    return _mm_add_epi32(s, _mm256_cvtpd_epi32(step));
}

// Eight shades from N.L and |N|^2 (in the lane order of their pixels):
// N.L below 0 gives 0, a flat neighbourhood (nx = ny = 0) the low byte of Lz.
inline __m256i ShadeLanes(__m256i dot, __m256i normXY, const EmbossLight& light) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i q = _mm256_add_epi32(normXY, _mm256_set1_epi32(light.nz2));
    const __m256 qf = _mm256_cvtepi32_ps(q);
    __m256 r = _mm256_rsqrt_ps(qf);
    // One Newton step: r (1.5 - 0.5 q r^2).
    r = _mm256_mul_ps(r, _mm256_sub_ps(_mm256_set1_ps(1.5f),
                                       _mm256_mul_ps(_mm256_mul_ps(_mm256_set1_ps(0.5f), qf), _mm256_mul_ps(r, r))));
    const __m256 quotient = _mm256_mul_ps(_mm256_cvtepi32_ps(dot), r);
    __m256i v = _mm256_cvttps_epi32(quotient);
    const __m256i isFlat = _mm256_cmpeq_epi32(normXY, zero);
    const __m256i isDark = _mm256_cmpgt_epi32(zero, dot);
    // Lanes within 5e-4 of a whole number may truncate the wrong way.
    const __m256 off =
        _mm256_sub_ps(quotient, _mm256_round_ps(quotient, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC));
    const __m256 near = _mm256_cmp_ps(_mm256_andnot_ps(_mm256_set1_ps(-0.0f), off), _mm256_set1_ps(5e-4f), _CMP_LT_OQ);
    const __m256i doubtful = _mm256_andnot_si256(_mm256_or_si256(isFlat, isDark), _mm256_castps_si256(near));
    if (!_mm256_testz_si256(doubtful, doubtful)) {
        const __m128i lo =
            Correction(_mm256_castsi256_si128(v), _mm256_castsi256_si128(q), _mm256_castsi256_si128(dot));
        const __m128i hi = Correction(_mm256_extracti128_si256(v, 1), _mm256_extracti128_si256(q, 1),
                                      _mm256_extracti128_si256(dot, 1));
        v = _mm256_inserti128_si256(_mm256_castsi128_si256(lo), hi, 1);
    }
    v = _mm256_andnot_si256(isDark, v);
    return _mm256_blendv_epi8(v, _mm256_set1_epi32(light.flatShade), isFlat);
}

inline __m256i Load16(const uint8_t* p) {
    return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}

}  // namespace

// Sixteen pixels a step: the normals in 16-bit lanes, N.L and |N|^2 by
// multiply-add of the (nx, ny) pairs.
void EmbossShadeRowAvx2(const uint8_t* s1, const uint8_t* s2, const uint8_t* s3, uint32_t from, uint32_t to,
                        const EmbossLight& light, uint8_t* shade) {
    const __m256i lxly = _mm256_set1_epi32(static_cast<int32_t>((static_cast<uint32_t>(light.ly) << 16) |
                                                                (static_cast<uint32_t>(light.lx) & 0xFFFFu)));
    const __m256i nzlz = _mm256_set1_epi32(light.nzlz);
    uint32_t x = from;
    for (; x + 16 <= to; x += 16) {
        const __m256i a1 = Load16(s1 + x - 1), b1 = Load16(s1 + x), c1 = Load16(s1 + x + 1);
        const __m256i a2 = Load16(s2 + x - 1), c2 = Load16(s2 + x + 1);
        const __m256i a3 = Load16(s3 + x - 1), b3 = Load16(s3 + x), c3 = Load16(s3 + x + 1);
        const __m256i nx = _mm256_sub_epi16(_mm256_add_epi16(_mm256_add_epi16(a1, a2), a3),
                                            _mm256_add_epi16(_mm256_add_epi16(c1, c2), c3));
        const __m256i ny = _mm256_sub_epi16(_mm256_add_epi16(_mm256_add_epi16(a3, b3), c3),
                                            _mm256_add_epi16(_mm256_add_epi16(a1, b1), c1));
        // Pixels 0-3 and 8-11, then 4-7 and 12-15.
        const __m256i pairsLo = _mm256_unpacklo_epi16(nx, ny), pairsHi = _mm256_unpackhi_epi16(nx, ny);
        const __m256i lo = ShadeLanes(_mm256_add_epi32(_mm256_madd_epi16(pairsLo, lxly), nzlz),
                                      _mm256_madd_epi16(pairsLo, pairsLo), light);
        const __m256i hi = ShadeLanes(_mm256_add_epi32(_mm256_madd_epi16(pairsHi, lxly), nzlz),
                                      _mm256_madd_epi16(pairsHi, pairsHi), light);
        // The in-lane packs put the sixteen back in pixel order.
        const __m256i w16 = _mm256_packus_epi32(lo, hi);
        const __m128i bytes = _mm_packus_epi16(_mm256_castsi256_si128(w16), _mm256_extracti128_si256(w16, 1));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(shade + x), bytes);
    }
    EmbossShadeRowScalar(s1, s2, s3, x, to, light, shade);
}

// Sixteen shades into 48 bytes by three byte shuffles.
void EmbossGreyRowAvx2(const uint8_t* shade, uint32_t count, uint8_t* out) {
    const __m128i m0 = _mm_setr_epi8(0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5);
    const __m128i m1 = _mm_setr_epi8(5, 5, 6, 6, 6, 7, 7, 7, 8, 8, 8, 9, 9, 9, 10, 10);
    const __m128i m2 = _mm_setr_epi8(10, 11, 11, 11, 12, 12, 12, 13, 13, 13, 14, 14, 14, 15, 15, 15);
    uint32_t i = 0;
    for (; i + 16 <= count; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(shade + i));
        __m128i* d = reinterpret_cast<__m128i*>(out + static_cast<size_t>(i) * 3);
        _mm_storeu_si128(d, _mm_shuffle_epi8(v, m0));
        _mm_storeu_si128(d + 1, _mm_shuffle_epi8(v, m1));
        _mm_storeu_si128(d + 2, _mm_shuffle_epi8(v, m2));
    }
    EmbossGreyRowScalar(shade + i, count - i, out + static_cast<size_t>(i) * 3);
}

}  // namespace px
