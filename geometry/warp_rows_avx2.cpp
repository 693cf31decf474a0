// AVX2 twins of the warp's bilinear rows (see warp_rows.h).
#include <immintrin.h>

#include "geometry/bilinear_lanes_avx2.h"
#include "geometry/warp_rows.h"

namespace px {
namespace {

// Four positions at once: which have all four corners inside the source
// (0 <= X < width - 1 and 0 <= Y < height - 1, so the truncation is the
// floor), and for those their weights and the offset of corner (x0, y0).
struct WarpGroup {
    alignas(32) double w[4][4];  // w00, w01, w10, w11 of each pixel
    // Byte distance from a.source to corner (x0, y0). Like the weights and column, it holds a
    // usable value only for pixels whose inside bit is set.
    int64_t offset[4];
    // Byte position of x0 within its row, x0 * B, kept apart from offset so that Row can tell how
    // much of the row is left to read.
    int64_t column[4];
    int inside;  // bit j: pixel j is inside
};

// Tests all four positions first and returns early when none is inside, leaving the other fields
// stale, so the caller must look at the inside bit before using anything else.
template <uint32_t B>
inline void PrepareGroup(const WarpArgs& a, const double* xs, const double* ys, WarpGroup& g) {
    const __m256d X = _mm256_loadu_pd(xs), Y = _mm256_loadu_pd(ys);
    const __m256d zero = _mm256_setzero_pd();
    // Converting before subtracting keeps small sizes right: a width of 1 gives the limit 0, no X
    // meets 0 <= X < 0, and every pixel goes to the general rule.
    const __m256d wl = _mm256_set1_pd(static_cast<double>(a.sourceWidth) - 1);
    const __m256d hl = _mm256_set1_pd(static_cast<double>(a.sourceHeight) - 1);
    // Ordered compares are false for NaN, so a NaN position counts as outside.
    const __m256d inX = _mm256_and_pd(_mm256_cmp_pd(X, zero, _CMP_GE_OQ), _mm256_cmp_pd(X, wl, _CMP_LT_OQ));
    const __m256d inY = _mm256_and_pd(_mm256_cmp_pd(Y, zero, _CMP_GE_OQ), _mm256_cmp_pd(Y, hl, _CMP_LT_OQ));
    const __m256d in = _mm256_and_pd(inX, inY);
    g.inside = _mm256_movemask_pd(in);
    if (!g.inside) return;
    // The conversion yields 32-bit integers, which is enough because WarpBilinear picks these
    // kernels only for sources under 2^30 in both directions. Lanes outside the source may convert
    // to meaningless values, which stay unused.
    const __m128i x0 = _mm256_cvttpd_epi32(X), y0 = _mm256_cvttpd_epi32(Y);
    const __m256d one = _mm256_set1_pd(1.0);
    // The weights follow the same steps as the scalar sampler, wx0 = 1 - (X - x0) and then wx1 = 1
    // - wx0, so the rounding agrees. For X = 2.25, Y = 5.5: wx0 = 0.75, wy0 = 0.5, giving w00 =
    // w01 = 0.375 and w10 = w11 = 0.125.
    const __m256d wx0 = _mm256_sub_pd(one, _mm256_sub_pd(X, _mm256_cvtepi32_pd(x0)));
    const __m256d wy0 = _mm256_sub_pd(one, _mm256_sub_pd(Y, _mm256_cvtepi32_pd(y0)));
    const __m256d wx1 = _mm256_sub_pd(one, wx0), wy1 = _mm256_sub_pd(one, wy0);
    _mm256_store_pd(g.w[0], _mm256_mul_pd(wx0, wy0));
    _mm256_store_pd(g.w[1], _mm256_mul_pd(wx0, wy1));
    _mm256_store_pd(g.w[2], _mm256_mul_pd(wx1, wy0));
    _mm256_store_pd(g.w[3], _mm256_mul_pd(wx1, wy1));
    alignas(16) int32_t xi[4], yi[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(xi), x0);
    _mm_store_si128(reinterpret_cast<__m128i*>(yi), y0);
    for (int j = 0; j < 4; ++j) {
        g.column[j] = static_cast<int64_t>(xi[j]) * B;
        g.offset[j] = static_cast<int64_t>(yi[j]) * a.sourceStride + g.column[j];
    }
}

// Three bytes a pixel: eight-byte reads while they stay inside the row,
// else four-byte reads ending at each pixel; the pixel is stored as
// exactly three bytes (its right neighbour may still read its own value).
template <uint32_t B>
void Row(const WarpArgs& a, const double* xs, const double* ys, size_t count, uint8_t* line,
         void (*edge)(const WarpArgs&, double, double, uint8_t*)) {
    const size_t stride = a.sourceStride;
    // Last byte column where an eight-byte read still ends inside the row. With B = 3 and width 10
    // it is 22: column 21 reads bytes 21 to 28 of 30, column 24 takes the narrow path. It is
    // signed because widths 1 and 2 make it negative.
    const int64_t wideLimit = static_cast<int64_t>(a.sourceWidth) * B - 8;
    size_t k = 0;
    WarpGroup g;
    for (; k + 4 <= count; k += 4) {
        PrepareGroup<B>(a, xs + k, ys + k, g);
        for (int j = 0; j < 4; ++j) {
            uint8_t* out = line + (k + j) * B;
            if (!((g.inside >> j) & 1)) {
                edge(a, xs[k + j], ys[k + j], out);
                continue;
            }
            const uint8_t* p = a.source + g.offset[j];
            __m256d p00, p10, p01, p11;
            // With four bytes a pixel the pair is exactly eight bytes, and x0 + 1 is inside the
            // row, so no limit is needed.
            if (B == 4 || g.column[j] <= wideLimit) {
                WidenPair<B == 3>(p, p00, p10);
                WidenPair<B == 3>(p + stride, p01, p11);
            } else {
                // The left pixel drops the top byte, which belongs to its neighbour; the right one
                // is read from a byte early and shifted down. Together the reads span only the six
                // bytes of the pair.
                p00 = Widen(Load32(p) & 0xFFFFFFu);
                p01 = Widen(Load32(p + stride) & 0xFFFFFFu);
                p10 = Widen(Load32(p + 2) >> 8);
                p11 = Widen(Load32(p + stride + 2) >> 8);
            }
            const uint32_t v = LowBytes(BlendBilinear(g.w[0][j], g.w[1][j], g.w[2][j], g.w[3][j], p00, p01, p10, p11));
            if (B == 4) {
                std::memcpy(out, &v, 4);
            } else {
                std::memcpy(out, &v, 2);
                out[2] = static_cast<uint8_t>(v >> 16);
            }
        }
    }
    // The last 0 to 3 pixels take the general rule, whether inside or not.
    for (; k < count; ++k) edge(a, xs[k], ys[k], line + k * B);
}

}  // namespace

void WarpPositionsAvx2(const double m[9], uint32_t y, int32_t left, size_t count, double* xs, double* ys) {
    const double ry0 = m[3] * y, ry1 = m[4] * y, ry2 = m[5] * y;
    const __m256d m0 = _mm256_set1_pd(m[0]), m1 = _mm256_set1_pd(m[1]), m2 = _mm256_set1_pd(m[2]);
    const __m256d r0 = _mm256_set1_pd(ry0), r1 = _mm256_set1_pd(ry1), r2 = _mm256_set1_pd(ry2);
    const __m256d m6 = _mm256_set1_pd(m[6]), m7 = _mm256_set1_pd(m[7]), m8 = _mm256_set1_pd(m[8]);
    const __m256d zero = _mm256_setzero_pd(), one = _mm256_set1_pd(1.0), minusOne = _mm256_set1_pd(-1.0);
    size_t i = 0;
    for (; i + 4 <= count; i += 4) {
        const __m128i xi = _mm_add_epi32(_mm_set1_epi32(left + static_cast<int32_t>(i)), _mm_setr_epi32(0, 1, 2, 3));
        const __m256d x = _mm256_cvtepi32_pd(xi);
        // Multiply and add stay separate, since a fused step would round once instead of twice and
        // could differ from the scalar result.
        const __m256d X = _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(m0, x), r0), m6);
        const __m256d Y = _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(m1, x), r1), m7);
        const __m256d W = _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(m2, x), r2), m8);
        const __m256d none = _mm256_cmp_pd(W, zero, _CMP_EQ_OQ);
        // Dividing by 1 where W is 0 avoids a division by zero; the blends below then replace
        // those lanes with (X, -1). A Y of -1 fails the Y > -1 test of the nearest and bilinear
        // samplers, so such pixels keep their value.
        const __m256d d = _mm256_blendv_pd(W, one, none);
        _mm256_storeu_pd(xs + i, _mm256_blendv_pd(_mm256_div_pd(X, d), X, none));
        _mm256_storeu_pd(ys + i, _mm256_blendv_pd(_mm256_div_pd(Y, d), minusOne, none));
    }
    // The remaining 0 to 3 positions go one at a time, as a full vector store would write past
    // count elements.
    for (; i < count; ++i) {
        const double x = static_cast<double>(left + static_cast<int32_t>(i));
        const double X = m[0] * x + ry0 + m[6], Y = m[1] * x + ry1 + m[7], W = m[2] * x + ry2 + m[8];
        const bool none = W == 0;
        const double d = none ? 1.0 : W;
        xs[i] = none ? X : X / d;
        ys[i] = none ? -1.0 : Y / d;
    }
}

void WarpBilinearRow3Avx2(const WarpArgs& a, const double* xs, const double* ys, size_t count, uint8_t* line) {
    // The edge function must match the template's pixel size, because both write at line + k * B.
    Row<3>(a, xs, ys, count, line, WarpBilinearPixel3);
}

void WarpBilinearRow4Avx2(const WarpArgs& a, const double* xs, const double* ys, size_t count, uint8_t* line) {
    Row<4>(a, xs, ys, count, line, WarpBilinearPixel4);
}

}  // namespace px
