// AVX2 twins of the bilinear rotation's byte rows (see rotate_rows.h):
// the source points, floors, fractions and weights of four pixels in one
// vector, then each pixel's channels as four double lanes, summed in the
// scalar order.
#include <immintrin.h>

#include <cstddef>
#include <cstring>

#include "geometry/bilinear_lanes_avx2.h"
#include "geometry/rotate_rows.h"
#include "geometry/resize/bilinear_store.h"

namespace px {
namespace {

// The four weights and block offsets of pixels x .. x + 3.
struct Group {
    alignas(32) double w[4][4];  // w[k][j]: weight k of pixel j
    int64_t offset[4];           // offset of (x0, y0) in the source
    int64_t column[4];           // x0 times the pixel size
};

template <uint32_t N>
inline void Prepare(const BilinearRowArgs<uint8_t>& a, uint32_t x, Group& g) {
    const __m256d sx = _mm256_add_pd(_mm256_loadu_pd(a.tc + x), _mm256_set1_pd(a.ys));
    const __m256d sy = _mm256_sub_pd(_mm256_set1_pd(a.yc), _mm256_loadu_pd(a.ts + x));
    const __m128i x0 = _mm256_cvttpd_epi32(sx), y0 = _mm256_cvttpd_epi32(sy);
    const __m256d fx = _mm256_sub_pd(sx, _mm256_cvtepi32_pd(x0));
    const __m256d fy = _mm256_sub_pd(sy, _mm256_cvtepi32_pd(y0));
    const __m256d one = _mm256_set1_pd(1.0);
    const __m256d gx = _mm256_sub_pd(one, fx), gy = _mm256_sub_pd(one, fy);
    _mm256_store_pd(g.w[0], _mm256_mul_pd(gx, gy));
    _mm256_store_pd(g.w[1], _mm256_mul_pd(gx, fy));
    _mm256_store_pd(g.w[2], _mm256_mul_pd(fx, gy));
    _mm256_store_pd(g.w[3], _mm256_mul_pd(fx, fy));
    alignas(16) int32_t xs[4], ys[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(xs), x0);
    _mm_store_si128(reinterpret_cast<__m128i*>(ys), y0);
    for (int j = 0; j < 4; ++j) {
        g.column[j] = static_cast<int64_t>(xs[j]) * N;
        g.offset[j] = static_cast<int64_t>(ys[j]) * a.srcStride + g.column[j];
    }
}

// The blended channels of pixel j of a group.
inline __m128i BlendLanes(const Group& g, int j, __m256d p00, __m256d p01, __m256d p10, __m256d p11) {
    return BlendBilinear(g.w[0][j], g.w[1][j], g.w[2][j], g.w[3][j], p00, p01, p10, p11);
}

// The scalar rule for the pixels after the last group of four.
template <uint32_t N>
inline void ScalarPixel(const BilinearRowArgs<uint8_t>& a, uint32_t x) {
    const double sx = a.tc[x] + a.ys, sy = a.yc - a.ts[x];
    const auto x0 = static_cast<int64_t>(sx), y0 = static_cast<int64_t>(sy);
    const double fx = sx - static_cast<double>(x0), fy = sy - static_cast<double>(y0);
    const double w0 = (1 - fx) * (1 - fy), w1 = (1 - fx) * fy, w2 = fx * (1 - fy), w3 = fx * fy;
    const size_t stride = a.srcStride;
    const uint8_t* p00 = a.src + stride * static_cast<size_t>(y0) + static_cast<size_t>(x0) * N;
    const uint8_t* p01 = p00 + stride;
    uint8_t* o = a.out + static_cast<size_t>(x) * N;
    for (uint32_t k = 0; k < N; ++k) {
        const double v = double(p00[k]) * w0 + double(p01[k]) * w1 + double(p00[N + k]) * w2 + double(p01[N + k]) * w3;
        o[k] = BilinearStore<uint8_t>(v);
    }
}

}  // namespace

void BilinearRow4Avx2(const BilinearRowArgs<uint8_t>& a, uint32_t first, uint32_t last) {
    const size_t stride = a.srcStride;
    uint32_t x = first;
    Group g;
    for (; x + 4 <= last; x += 4) {
        Prepare<4>(a, x, g);
        for (int j = 0; j < 4; ++j) {
            const uint8_t* p = a.src + g.offset[j];
            __m256d p00, p10, p01, p11;
            WidenPair<false>(p, p00, p10);
            WidenPair<false>(p + stride, p01, p11);
            const uint32_t v = LowBytes(BlendLanes(g, j, p00, p01, p10, p11));
            std::memcpy(a.out + static_cast<size_t>(x + j) * 4, &v, 4);
        }
    }
    for (; x < last; ++x) ScalarPixel<4>(a, x);
}

// Three bytes a pixel: the eight bytes from the pixel are read while they
// lie inside its row (x0 + 2 < width); else the right neighbour is read as
// the four bytes that end with it, shifted down, so no read passes the
// row's last pixel. A pixel is stored as four bytes when the next pixel of
// the run overwrites the fourth, the last pixel of the run as three.
void BilinearRow3Avx2(const BilinearRowArgs<uint8_t>& a, uint32_t first, uint32_t last) {
    const size_t stride = a.srcStride;
    const int64_t wideLimit = static_cast<int64_t>(a.srcWidth) * 3 - 8;  // offsets within the row up to this
    uint32_t x = first;
    Group g;
    for (; x + 4 <= last; x += 4) {
        Prepare<3>(a, x, g);
        for (int j = 0; j < 4; ++j) {
            const uint8_t* p = a.src + g.offset[j];
            __m256d p00, p10, p01, p11;
            if (g.column[j] <= wideLimit) {
                WidenPair<true>(p, p00, p10);
                WidenPair<true>(p + stride, p01, p11);
            } else {
                p00 = Widen(Load32(p) & 0xFFFFFFu);
                p01 = Widen(Load32(p + stride) & 0xFFFFFFu);
                p10 = Widen(Load32(p + 2) >> 8);
                p11 = Widen(Load32(p + stride + 2) >> 8);
            }
            const uint32_t v = LowBytes(BlendLanes(g, j, p00, p01, p10, p11));
            uint8_t* o = a.out + static_cast<size_t>(x + j) * 3;
            if (x + j + 1 < last) {
                std::memcpy(o, &v, 4);
            } else {
                std::memcpy(o, &v, 2);
                o[2] = static_cast<uint8_t>(v >> 16);
            }
        }
    }
    for (; x < last; ++x) ScalarPixel<3>(a, x);
}

}  // namespace px
