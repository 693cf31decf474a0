/*
 * Finds where a run of destination pixels lies in the source through a 3 x 3 matrix, and blends
 * the source there into the line. WarpPositionsScalar fills xs and ys, which the row functions
 * take index by index. The line has to hold its background beforehand, as pixels outside the
 * source keep it and border pixels mix with it.
 */
#include "geometry/warp_rows.h"
#include "geometry/resize/bilinear_store.h"

#include <cstring>

namespace px {
namespace {

// floor of a value already known to lie in (-2^62, 2^62).
inline int64_t FloorOf(double v) {
    auto i = static_cast<int64_t>(v);
    return v < static_cast<double>(i) ? i - 1 : i;
}

template <uint32_t B>
inline void BilinearPixel(const WarpArgs& a, double X, double Y, uint8_t* out) {
    const double w = a.sourceWidth, h = a.sourceHeight;
    // No corner inside (NaN included): the pixel keeps its value.
    if (!(X > -1 && X < w && Y > -1 && Y < h)) return;
    const int64_t lastX = int64_t(a.sourceWidth) - 1, lastY = int64_t(a.sourceHeight) - 1;
    const int64_t x0 = FloorOf(X), y0 = FloorOf(Y);
    const double wx0 = 1 - (X - x0), wx1 = 1 - wx0, wy0 = 1 - (Y - y0), wy1 = 1 - wy0;
    const bool cx0 = x0 >= 0, cx1 = x0 + 1 <= lastX, cy0 = y0 >= 0, cy1 = y0 + 1 <= lastY;
    auto at = [&](int64_t x, int64_t y) {
        return a.source + static_cast<size_t>(a.sourceStride) * static_cast<size_t>(y) + static_cast<size_t>(x) * B;
    };
    // A corner outside the source takes the destination's own value: X = -0.25, Y = 0 mixes 0.25
    // of it with 0.75 of column 0.
    const uint8_t* s00 = (cx0 && cy0) ? at(x0, y0) : out;
    const uint8_t* s10 = (cx1 && cy0) ? at(x0 + 1, y0) : out;
    const uint8_t* s01 = (cx0 && cy1) ? at(x0, y0 + 1) : out;
    const uint8_t* s11 = (cx1 && cy1) ? at(x0 + 1, y0 + 1) : out;
    const double w00 = wx0 * wy0, w01 = wx0 * wy1, w10 = wx1 * wy0, w11 = wx1 * wy1;
    uint8_t v[B];
    for (uint32_t c = 0; c < B; ++c)
        v[c] = BilinearStore<uint8_t>(s00[c] * w00 + s01[c] * w01 + s10[c] * w10 + s11[c] * w11);
    std::memcpy(out, v, B);
}

}  // namespace

void WarpPositionsScalar(const double m[9], uint32_t y, int32_t left, size_t count, double* xs, double* ys) {
    // The y terms are the same along the whole row, so they are formed once.
    const double ry0 = m[3] * y, ry1 = m[4] * y, ry2 = m[5] * y;
    for (size_t i = 0; i < count; ++i) {
        const double x = static_cast<double>(left + static_cast<int32_t>(i));
        const double X = m[0] * x + ry0 + m[6], Y = m[1] * x + ry1 + m[7], W = m[2] * x + ry2 + m[8];
        // A point with W = 0 has no position. Its Y of -1 fails the Y > -1 test of BilinearPixel,
        // so the pixel keeps its value; the divisor 1 avoids a division by 0.
        const bool none = W == 0;
        const double d = none ? 1.0 : W;
        xs[i] = none ? X : X / d;
        ys[i] = none ? -1.0 : Y / d;
    }
}

void WarpBilinearPixel3(const WarpArgs& a, double X, double Y, uint8_t* out) { BilinearPixel<3>(a, X, Y, out); }
void WarpBilinearPixel4(const WarpArgs& a, double X, double Y, uint8_t* out) { BilinearPixel<4>(a, X, Y, out); }

// line is the address of the pixel that belongs to xs[0], which need not be the start of the image
// row.
void WarpBilinearRow3Scalar(const WarpArgs& a, const double* xs, const double* ys, size_t count, uint8_t* line) {
    for (size_t k = 0; k < count; ++k) BilinearPixel<3>(a, xs[k], ys[k], line + k * 3);
}

void WarpBilinearRow4Scalar(const WarpArgs& a, const double* xs, const double* ys, size_t count, uint8_t* line) {
    for (size_t k = 0; k < count; ++k) BilinearPixel<4>(a, xs[k], ys[k], line + k * 4);
}

}  // namespace px
