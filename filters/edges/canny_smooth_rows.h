// The row loops of the Canny smoothing, written once and built twice: for
// the baseline (canny_edges.cpp, namespace px::canny_base) and for AVX2
// (canny_smooth_avx2.cpp, namespace px::canny_avx2). The loops are plain
// enough for the compiler to vectorise; both builds do the same
// single-precision additions and products per sample, in the same order
// (no fused multiply-add), so their results are equal.
//
// Include with PX_CANNY_ROWS_NAMESPACE defined. The AVX2 build of the
// horizontal and vertical rows is written out with intrinsics in
// canny_smooth_avx2.cpp (the same operations in the same order per
// sample); it takes the edge columns from the baseline.
#include <cstdint>

namespace px {
namespace PX_CANNY_ROWS_NAMESPACE {

// The columns of a row whose taps leave it: the taps inside, renormalised.
void SmoothRowEdges(const float* rowF, uint32_t width, const float* k, uint32_t n, float* out) {
    const uint32_t half = n / 2;
    const uint32_t innerEnd = width > half ? width - half : 0;
    for (uint32_t x = 0; x < width; ++x) {
        if (x == half && half < innerEnd) x = innerEnd;
        if (x >= width) break;
        float sum = 0.0f, weight = 0.0f;
        for (uint32_t j = 0; j < n; ++j) {
            const int64_t at = static_cast<int64_t>(x) + j - half;
            if (at < 0 || at >= static_cast<int64_t>(width)) continue;
            sum += rowF[at] * k[j];
            weight += k[j];
        }
        out[x] = sum / weight;
    }
}

// One row of the horizontal pass: out[x] = the kernel sum over the samples
// x + j - half inside the row, divided by the sum of the taps used
// (`full` where every tap is inside). rowF and acc hold `width` floats.
void SmoothRowH(const uint8_t* row, uint32_t width, const float* k, uint32_t n, float full, float* rowF,
                       float* acc, float* out) {
    const uint32_t half = n / 2;
    for (uint32_t x = 0; x < width; ++x) rowF[x] = static_cast<float>(row[x]);
    const uint32_t innerEnd = width > half ? width - half : 0;
    if (half < innerEnd) {
        const uint32_t m = innerEnd - half;
        for (uint32_t x = 0; x < m; ++x) acc[x] = 0.0f;
        for (uint32_t j = 0; j < n; ++j) {
            const float* s = rowF + j;  // sample x + j - half for output x + half
            const float kj = k[j];
            for (uint32_t x = 0; x < m; ++x) acc[x] += s[x] * kj;
        }
        for (uint32_t x = 0; x < m; ++x) out[half + x] = acc[x] / full;
    }
    SmoothRowEdges(rowF, width, k, n, out);
}

// One row of the vertical pass over the `count` rows of the taps inside
// the image, weights kv, their sum `weight`: out[x] = trunc(sum * 90 /
// weight + 0.5) in double precision. acc holds `width` floats.
void SmoothRowV(const float* const* rows, const float* kv, uint32_t count, float weight, uint32_t width,
                       float* acc, uint16_t* out) {
    for (uint32_t x = 0; x < width; ++x) acc[x] = 0.0f;
    for (uint32_t t = 0; t < count; ++t) {
        const float* s = rows[t];
        const float kt = kv[t];
        for (uint32_t x = 0; x < width; ++x) acc[x] += s[x] * kt;
    }
    const double w = weight;
    for (uint32_t x = 0; x < width; ++x)
        out[x] = static_cast<uint16_t>(static_cast<int32_t>(static_cast<double>(acc[x]) * 90.0 / w + 0.5));
}

}  // namespace PX_CANNY_ROWS_NAMESPACE
}  // namespace px
