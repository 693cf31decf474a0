/*
 * Blends a run of one destination row, from first up to but not including last, and picks the
 * kernel for byte images. The scalar kernels share one per-pixel template and differ in sample
 * type and channel count. Callers must pass only columns whose whole 2 x 2 block lies inside the
 * source.
 */
#include "geometry/rotate_rows.h"

#include <cstddef>

#include "core/simd.h"
#include "geometry/resize/bilinear_store.h"

namespace px {
namespace {

// One pixel: the source point, its block and the four weights, the same
// expressions as the general rule (sx and sy are 0 or more here, so the
// truncation is the floor).
template <typename T, uint32_t N>
inline void BlendPixel(const BilinearRowArgs<T>& a, uint32_t n, uint32_t x) {
    const double sx = a.tc[x] + a.ys, sy = a.yc - a.ts[x];
    const auto x0 = static_cast<int64_t>(sx), y0 = static_cast<int64_t>(sy);
    const double fx = sx - static_cast<double>(x0), fy = sy - static_cast<double>(y0);
    // For sx = 2.25 and sy = 5.5, fx is 0.25 and fy 0.5, so the weights are 0.375, 0.375, 0.125
    // and 0.125, summing to 1.
    const double w0 = (1 - fx) * (1 - fy), w1 = (1 - fx) * fy, w2 = fx * (1 - fy), w3 = fx * fy;
    const size_t stride = a.srcStride;
    const T* p00 = a.src + stride * static_cast<size_t>(y0) + static_cast<size_t>(x0) * n;
    // p01 lies one row down and p10 one pixel right, pairing with w1 and w2.
    const T* p01 = p00 + stride;
    const T* p10 = p00 + n;
    const T* p11 = p01 + n;
    T* o = a.out + static_cast<size_t>(x) * n;
    // A nonzero N fixes the loop count at compile time; 0 takes it from n.
    const uint32_t count = N ? N : n;
    for (uint32_t k = 0; k < count; ++k) {
        const double v = double(p00[k]) * w0 + double(p01[k]) * w1 + double(p10[k]) * w2 + double(p11[k]) * w3;
        o[k] = BilinearStore<T>(v);
    }
}

}  // namespace

void BilinearRow1Scalar(const BilinearRowArgs<uint8_t>& a, uint32_t first, uint32_t last) {
    for (uint32_t x = first; x < last; ++x) BlendPixel<uint8_t, 1>(a, 1, x);
}

void BilinearRow3Scalar(const BilinearRowArgs<uint8_t>& a, uint32_t first, uint32_t last) {
    for (uint32_t x = first; x < last; ++x) BlendPixel<uint8_t, 3>(a, 3, x);
}

void BilinearRow4Scalar(const BilinearRowArgs<uint8_t>& a, uint32_t first, uint32_t last) {
    for (uint32_t x = first; x < last; ++x) BlendPixel<uint8_t, 4>(a, 4, x);
}

void BilinearRowDoubleScalar(const BilinearRowArgs<double>& a, uint32_t first, uint32_t last) {
    for (uint32_t x = first; x < last; ++x) BlendPixel<double, 0>(a, a.channels, x);
}

BilinearRowFn<uint8_t> PickBilinearByteRow(uint32_t channels) {
    switch (channels) {
        case 1: return BilinearRow1Scalar;
        case 3: return PickRowFn(SimdKind::kAvx2, BilinearRow3Avx2, BilinearRow3Scalar);
        // Every count except 1 and 3 is treated as four bytes a pixel.
        default: return PickRowFn(SimdKind::kAvx2, BilinearRow4Avx2, BilinearRow4Scalar);
    }
}

}  // namespace px
