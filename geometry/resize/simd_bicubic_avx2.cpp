// AVX2 workers of the single-precision bicubic for 3 and 4 channels: two
// source rows per 256-bit register, one pixel per 128-bit half.
#include <immintrin.h>

#include <cstring>

#include "geometry/resize/simd_bicubic.h"

namespace px {

namespace {

template <uint32_t N>
inline __m128i PixelBytes(const uint8_t* p) {
    uint32_t v;
    if constexpr (N == 4)
        std::memcpy(&v, p, 4);
    else
        v = uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16;
    return _mm_cvtsi32_si128(static_cast<int>(v));
}

// The pixels of two rows at one tap as floats: row a in the low half, row b
// in the high half.
template <uint32_t N>
inline __m256 LoadPair(const uint8_t* a, const uint8_t* b) {
    const __m256i bytes = _mm256_set_m128i(_mm_cvtepu8_epi32(PixelBytes<N>(b)), _mm_cvtepu8_epi32(PixelBytes<N>(a)));
    return _mm256_cvtepi32_ps(bytes);
}

template <uint32_t N>
void RowsN(const CPXImgBufBase<unsigned char>* src, CPXImgBufBase<unsigned char>* dst, const SimdBicubicTables& t,
           uint32_t top, uint32_t bottom) {
    const double sy = static_cast<double>(src->height) / dst->height;
    for (uint32_t y = top; y < bottom; ++y) {
        const SimdBicubicRow row = SimdBicubicRowAt(src, y, sy, true);
        // Rows 0 and 1 in one register, rows 2 and 3 in the other.
        const __m256 q01 = _mm256_setr_ps(row.wy[0], row.wy[0], row.wy[0], row.wy[0], row.wy[1], row.wy[1],
                                          row.wy[1], row.wy[1]);
        const __m256 q23 = _mm256_setr_ps(row.wy[2], row.wy[2], row.wy[2], row.wy[2], row.wy[3], row.wy[3],
                                          row.wy[3], row.wy[3]);
        const uint8_t *r0 = row.rows[0], *r1 = row.rows[1], *r2 = row.rows[2], *r3 = row.rows[3];
        uint8_t* out = dst->Row(y);
        for (uint32_t x = 0; x < dst->width; ++x) {
            const float* w = &t.weights[4 * x];
            const __m256 w0 = _mm256_set1_ps(w[0]), w1 = _mm256_set1_ps(w[1]);
            const __m256 w2 = _mm256_set1_ps(w[2]), w3 = _mm256_set1_ps(w[3]);
            const uint32_t o0 = t.o0[x], o1 = t.o1[x], o2 = t.o2[x], o3 = t.o3[x];
            // Ri = ((pi1 w1 + pi0 w0) + pi2 w2) + pi3 w3 for two rows at once.
            const auto rowSums = [&](const uint8_t* a, const uint8_t* b) {
                const __m256 s = _mm256_add_ps(_mm256_mul_ps(LoadPair<N>(a + o1, b + o1), w1),
                                               _mm256_mul_ps(LoadPair<N>(a + o0, b + o0), w0));
                return _mm256_add_ps(_mm256_add_ps(s, _mm256_mul_ps(LoadPair<N>(a + o2, b + o2), w2)),
                                     _mm256_mul_ps(LoadPair<N>(a + o3, b + o3), w3));
            };
            const __m256 r01 = _mm256_mul_ps(rowSums(r0, r1), q01);  // R0 q0 | R1 q1
            const __m256 r23 = _mm256_mul_ps(rowSums(r2, r3), q23);  // R2 q2 | R3 q3
            // Low half R2 q2 + R0 q0, high half R3 q3 + R1 q1; V = high + low.
            const __m256 s = _mm256_add_ps(r23, r01);
            const __m128 v = _mm_add_ps(_mm256_extractf128_ps(s, 1), _mm256_castps256_ps128(s));
            const __m128i words = _mm_packs_epi32(_mm_cvttps_epi32(v), _mm_setzero_si128());
            const uint32_t bytes = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(words, words)));
            std::memcpy(out + static_cast<size_t>(x) * N, &bytes, N);
        }
    }
}

}  // namespace

void SimdBicubicRowsAvx2(SimdBicubicWorker worker, const CPXImgBufBase<unsigned char>* src,
                         CPXImgBufBase<unsigned char>* dst, const SimdBicubicTables& tables, uint32_t top,
                         uint32_t bottom) {
    if (worker == SimdBicubicWorker::kAvx2_3)
        RowsN<3>(src, dst, tables, top, bottom);
    else
        RowsN<4>(src, dst, tables, top, bottom);
}

}  // namespace px
