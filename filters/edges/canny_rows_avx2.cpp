#include <immintrin.h>

#include "filters/edges/canny_rows.h"

namespace px {

namespace {


inline __m256i Load8i(const uint16_t* p) {
    return _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}

// (a - b) * xperp + (c - d) * yperp, each step rounded to single precision.
inline __m256 Term(__m256 a, __m256 b, __m256 c, __m256 d, __m256 xp, __m256 yp) {
    return _mm256_add_ps(_mm256_mul_ps(_mm256_sub_ps(a, b), xp), _mm256_mul_ps(_mm256_sub_ps(c, d), yp));
}

// The value of each lane's pair (bit 1 gy < 0, bit 0 steep).
inline __m256 Pick(const __m256 (&o)[4], __m256 sy, __m256 steep) {
    return _mm256_blendv_ps(_mm256_blendv_ps(o[0], o[1], steep), _mm256_blendv_ps(o[2], o[3], steep), sy);
}

}  // namespace

void CannyMagnitudeRowAvx2(const uint16_t* up, const uint16_t* cur, const uint16_t* down, uint32_t width,
                           uint16_t* out, float* outF) {
    if (width < 10) {
        CannyMagnitudeRowScalar(up, cur, down, width, out, outF);
        return;
    }
    const __m256 half = _mm256_set1_ps(0.5f);
    uint32_t x = 1;
    for (; x + 8 < width; x += 8) {
        const __m256i dx = _mm256_sub_epi32(Load8i(cur + x + 1), Load8i(cur + x - 1));
        const __m256i dy = _mm256_sub_epi32(Load8i(down + x), Load8i(up + x));
        const __m256 sum = _mm256_add_ps(_mm256_cvtepi32_ps(_mm256_mullo_epi32(dx, dx)),
                                         _mm256_cvtepi32_ps(_mm256_mullo_epi32(dy, dy)));
        const __m256i m = _mm256_cvttps_epi32(_mm256_add_ps(_mm256_sqrt_ps(sum), half));
        _mm256_storeu_ps(outF + x, _mm256_cvtepi32_ps(m));
        // Pack to 16 bits within the lanes, then put the lanes in order.
        const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi32(m, m), 0x08);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm256_castsi256_si128(packed));
    }
    // The first and last column and the columns left over.
    CannyMagnitudeColumns(up, cur, down, width, 0, 1, out, outF);
    CannyMagnitudeColumns(up, cur, down, width, x, width, out, outF);
}

void CannySuppressRowAvx2(const CannyRows& rows, uint32_t width, uint32_t begin, uint32_t end, uint8_t* out,
                          uint32_t* hist) {
    const float* up = rows.fUp;
    const float* mag = rows.fCur;
    const float* down = rows.fDown;
    const uint16_t* sUp = rows.sUp;
    const uint16_t* sCur = rows.sCur;
    const uint16_t* sDown = rows.sDown;
    const __m256 zero = _mm256_setzero_ps();
    const __m256 sign = _mm256_set1_ps(-0.0f);
    const __m256i candidate = _mm256_set1_epi32(128), spare = _mm256_set1_epi32(127);
    const __m256i spareBins = _mm256_setr_epi32(32768, 32769, 32770, 32771, 32772, 32773, 32774, 32775);
    uint32_t x = begin;
    for (; x + 8 <= end; x += 8) {
        const __m256 UL = _mm256_loadu_ps(up + x - 1), U = _mm256_loadu_ps(up + x), UR = _mm256_loadu_ps(up + x + 1);
        const __m256 L = _mm256_loadu_ps(mag + x - 1), M = _mm256_loadu_ps(mag + x), R = _mm256_loadu_ps(mag + x + 1);
        const __m256 DL = _mm256_loadu_ps(down + x - 1), D = _mm256_loadu_ps(down + x),
                     DR = _mm256_loadu_ps(down + x + 1);
        const __m256 gx = _mm256_cvtepi32_ps(_mm256_sub_epi32(Load8i(sCur + x + 1), Load8i(sCur + x - 1)));
        const __m256 gy = _mm256_cvtepi32_ps(_mm256_sub_epi32(Load8i(sDown + x), Load8i(sUp + x)));
        const __m256 xp = _mm256_div_ps(_mm256_xor_ps(gx, sign), M);
        const __m256 yp = _mm256_div_ps(gy, M);
        // The octants of gx < 0 mirror those of gx >= 0 through the pixel:
        // their two comparisons are the negated second and first ones of
        // the octant of (-gx, -gy), so four pairs serve all eight (the
        // negations are exact).
        const __m256 first[4] = {Term(M, L, UL, L, xp, yp), Term(U, UL, U, M, xp, yp), Term(M, L, L, DL, xp, yp),
                                 Term(D, DL, M, D, xp, yp)};
        const __m256 second[4] = {Term(M, R, DR, R, xp, yp), Term(D, DR, D, M, xp, yp), Term(M, R, R, UR, xp, yp),
                                  Term(U, UR, M, U, xp, yp)};
        const __m256 sx = _mm256_cmp_ps(gx, zero, _CMP_LT_OQ);
        const __m256 sy = _mm256_cmp_ps(gy, zero, _CMP_LT_OQ);
        const __m256 ax = _mm256_andnot_ps(sign, gx), ay = _mm256_andnot_ps(sign, gy);
        const __m256 steep = _mm256_blendv_ps(_mm256_cmp_ps(ay, ax, _CMP_GT_OQ), _mm256_cmp_ps(ay, ax, _CMP_GE_OQ),
                                              _mm256_and_ps(sx, sy));
        const __m256 row = _mm256_xor_ps(sx, sy);  // gy < 0 after the mirror
        const __m256 p1 = Pick(first, row, steep);
        const __m256 p2 = Pick(second, row, steep);
        // gx >= 0: mag1 = p1, mag2 = p2, rejected when mag1 > 0, mag2 > 0 or
        // mag2 = 0. gx < 0: mag1 = -p2, mag2 = -p1.
        const __m256 rejectRight = _mm256_or_ps(_mm256_cmp_ps(p1, zero, _CMP_GT_OQ), _mm256_cmp_ps(p2, zero, _CMP_GE_OQ));
        const __m256 rejectLeft = _mm256_or_ps(_mm256_cmp_ps(p2, zero, _CMP_LT_OQ), _mm256_cmp_ps(p1, zero, _CMP_LE_OQ));
        const __m256 reject =
            _mm256_or_ps(_mm256_blendv_ps(rejectRight, rejectLeft, sx), _mm256_cmp_ps(M, zero, _CMP_EQ_OQ));
        // 255 where rejected, 128 for candidates, packed to bytes.
        const __m256i v = _mm256_or_si256(candidate, _mm256_and_si256(_mm256_castps_si256(reject), spare));
        const __m256i w16 = _mm256_packus_epi32(v, v);
        const __m256i w8 = _mm256_packus_epi16(w16, w16);
        const uint32_t lo = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm256_castsi256_si128(w8)));
        const uint32_t hi = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm256_extracti128_si256(w8, 1)));
        const uint64_t bytes = lo | (static_cast<uint64_t>(hi) << 32);
        __builtin_memcpy(out + x, &bytes, 8);
        // Every lane counts: candidates at their magnitude, the others in a
        // spare counter of their own lane past the magnitudes (no branch,
        // and no chain of increments through one counter).
        alignas(32) uint32_t bins[8];
        _mm256_store_si256(reinterpret_cast<__m256i*>(bins),
                           _mm256_castps_si256(_mm256_blendv_ps(_mm256_castsi256_ps(_mm256_cvttps_epi32(M)),
                                                                _mm256_castsi256_ps(spareBins), reject)));
        for (uint32_t i = 0; i < 8; ++i) ++hist[bins[i]];
    }
    if (x < end) CannySuppressRowScalar(rows, width, x, end, out, hist);
}

}  // namespace px
