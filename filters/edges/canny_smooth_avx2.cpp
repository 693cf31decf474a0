// The smoothing rows of the Canny detector for AVX2: per sample the same
// single-precision products and sums, in the same order, as the baseline
// rows of canny_smooth_rows.h, with the sum kept in a register across the
// taps.
#include <immintrin.h>

#include "filters/edges/canny_rows.h"

namespace px {
namespace canny_avx2 {

// Columns half to width - half - 1 have their taps inside the row and are summed here, while the
// columns at the two ends come from SmoothRowEdges. The vector loops rely on an odd n: the last
// load then ends exactly at rowF[width - 1]. The sums live in registers, so acc stays untouched
// and is there to keep the signature equal to the baseline's.
void SmoothRowH(const uint8_t* row, uint32_t width, const float* k, uint32_t n, float full, float* rowF, float* acc,
                float* out) {
    const uint32_t half = n / 2;
    uint32_t x = 0;
    // The whole row is converted before the summing starts, because the taps of one output reach
    // half samples to its right and the edge columns read rowF again.
    for (; x + 8 <= width; x += 8)
        _mm256_storeu_ps(rowF + x, _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(
                                       _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + x)))));
    for (; x < width; ++x) rowF[x] = static_cast<float>(row[x]);
    // The test keeps the unsigned subtraction from wrapping. With n = 5 and width = 3, innerEnd is
    // 1, which is below half = 2, so the block is skipped and the edge routine does all the
    // columns.
    const uint32_t innerEnd = width > half ? width - half : 0;
    if (half < innerEnd) {
        // Number of inner outputs. For n = 5 and width = 40, half is 2 and m is 36: the first loop
        // writes out[2] to out[33], the scalar loop out[34] to out[37], and the edge routine
        // columns 0, 1, 38 and 39.
        const uint32_t m = innerEnd - half;
        const __m256 w = _mm256_set1_ps(full);
        uint32_t i = 0;
        // Four vectors at a time: independent sums keep the adders busy.
        for (; i + 32 <= m; i += 32) {
            __m256 s0 = _mm256_setzero_ps(), s1 = s0, s2 = s0, s3 = s0;
            for (uint32_t j = 0; j < n; ++j) {
                const __m256 kj = _mm256_set1_ps(k[j]);
                const float* r = rowF + i + j;
                s0 = _mm256_add_ps(s0, _mm256_mul_ps(_mm256_loadu_ps(r), kj));
                s1 = _mm256_add_ps(s1, _mm256_mul_ps(_mm256_loadu_ps(r + 8), kj));
                s2 = _mm256_add_ps(s2, _mm256_mul_ps(_mm256_loadu_ps(r + 16), kj));
                s3 = _mm256_add_ps(s3, _mm256_mul_ps(_mm256_loadu_ps(r + 24), kj));
            }
            _mm256_storeu_ps(out + half + i, _mm256_div_ps(s0, w));
            _mm256_storeu_ps(out + half + i + 8, _mm256_div_ps(s1, w));
            _mm256_storeu_ps(out + half + i + 16, _mm256_div_ps(s2, w));
            _mm256_storeu_ps(out + half + i + 24, _mm256_div_ps(s3, w));
        }
        for (; i + 8 <= m; i += 8) {
            __m256 sum = _mm256_setzero_ps();
            for (uint32_t j = 0; j < n; ++j)
                sum = _mm256_add_ps(sum, _mm256_mul_ps(_mm256_loadu_ps(rowF + i + j), _mm256_set1_ps(k[j])));
            _mm256_storeu_ps(out + half + i, _mm256_div_ps(sum, w));
        }
        for (; i < m; ++i) {
            float sum = 0.0f;
            for (uint32_t j = 0; j < n; ++j) sum += rowF[i + j] * k[j];
            out[half + i] = sum / full;
        }
    }
    (void)acc;
    canny_base::SmoothRowEdges(rowF, width, k, n, out);
}

// The taps are summed in single precision and the scaling is done in double, as in the baseline
// row. Changing the precision of either part would make the two builds differ.
void SmoothRowV(const float* const* rows, const float* kv, uint32_t count, float weight, uint32_t width, float* acc,
                uint16_t* out) {
    (void)acc;
    const __m256d scale = _mm256_set1_pd(90.0), w = _mm256_set1_pd(weight), half = _mm256_set1_pd(0.5);
    // Eight sums are widened as two halves of four doubles, since a 256-bit register holds no
    // more. A weighted mean of 255 scales to 22950, well inside 16 bits, so the saturating pack
    // leaves the values alone.
    auto store = [&](__m256 sum, uint16_t* to) {
        const __m256d lo = _mm256_cvtps_pd(_mm256_castps256_ps128(sum));
        const __m256d hi = _mm256_cvtps_pd(_mm256_extractf128_ps(sum, 1));
        const __m128i a = _mm256_cvttpd_epi32(_mm256_add_pd(_mm256_div_pd(_mm256_mul_pd(lo, scale), w), half));
        const __m128i b = _mm256_cvttpd_epi32(_mm256_add_pd(_mm256_div_pd(_mm256_mul_pd(hi, scale), w), half));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_packus_epi32(a, b));
    };
    uint32_t x = 0;
    // Four vectors at a time: independent sums keep the adders busy.
    for (; x + 32 <= width; x += 32) {
        __m256 s0 = _mm256_setzero_ps(), s1 = s0, s2 = s0, s3 = s0;
        for (uint32_t t = 0; t < count; ++t) {
            const __m256 kt = _mm256_set1_ps(kv[t]);
            const float* r = rows[t] + x;
            s0 = _mm256_add_ps(s0, _mm256_mul_ps(_mm256_loadu_ps(r), kt));
            s1 = _mm256_add_ps(s1, _mm256_mul_ps(_mm256_loadu_ps(r + 8), kt));
            s2 = _mm256_add_ps(s2, _mm256_mul_ps(_mm256_loadu_ps(r + 16), kt));
            s3 = _mm256_add_ps(s3, _mm256_mul_ps(_mm256_loadu_ps(r + 24), kt));
        }
        store(s0, out + x);
        store(s1, out + x + 8);
        store(s2, out + x + 16);
        store(s3, out + x + 24);
    }
    for (; x + 8 <= width; x += 8) {
        __m256 sum = _mm256_setzero_ps();
        for (uint32_t t = 0; t < count; ++t)
            sum = _mm256_add_ps(sum, _mm256_mul_ps(_mm256_loadu_ps(rows[t] + x), _mm256_set1_ps(kv[t])));
        store(sum, out + x);
    }
    // Left-over columns repeat the vector arithmetic in the same order. A sum of 10.25 with weight
    // 1 gives 922.5, plus 0.5 is 923, stored as 923.
    for (; x < width; ++x) {
        float sum = 0.0f;
        for (uint32_t t = 0; t < count; ++t) sum += rows[t][x] * kv[t];
        out[x] = static_cast<uint16_t>(static_cast<int32_t>(static_cast<double>(sum) * 90.0 / weight + 0.5));
    }
}

}  // namespace canny_avx2
}  // namespace px
