// The four samplers of the four-point warp. Each fills one band of the
// destination: destination pixel (x, y) shows the source at ProjectPoint
// of (x, y) (no half-pixel offset). Samples a rule cannot take from the
// source come from the destination's own pixel, so the caller's
// destination content is the background. Progress (row in band, band
// rows) after each row; a cancel ends the band with PX_ERR_CANCELLED.
#include <cmath>
#include <cstring>
#include <memory>
#include <type_traits>
#include <vector>

#include "core/color_match.h"
#include "core/progress.h"
#include "core/simd.h"
#include "geometry/bicubic_eval.h"
#include "geometry/quad_warp.h"
#include "geometry/warp_rows.h"
#include "px6/px6_errors.h"
#include "geometry/resize/bilinear_store.h"

namespace {

// floor of a value already known to lie in (-2^62, 2^62).
inline int64_t FloorOf(double v) {
    auto i = static_cast<int64_t>(v);
    return v < static_cast<double>(i) ? i - 1 : i;
}

// The source positions of one destination row, x = left .. right - 1:
// ProjectPoint over the row, the AVX2 kernel or its scalar twin.
struct RowPositions {
    explicit RowPositions(const RECT& band)
        : left(band.left),
          xs(band.right - band.left),
          ys(xs.size()),
          fill(px::PickRowFn(px::SimdKind::kAvx2, px::WarpPositionsAvx2, px::WarpPositionsScalar)) {}
    void Fill(const double m[9], uint32_t y) { fill(m, y, left, xs.size(), xs.data(), ys.data()); }
    LONG left;
    std::vector<double> xs, ys;
    px::WarpPositionsFn fill;
};

// Runs row(xs, ys, count, line, y) over the band's rows, with the source
// positions of the row's pixels and the destination line at band.left,
// and progress per row.
template <uint32_t B, typename Row>
bool ForBandRows(const WarpArgs& a, const double m[9], const RECT& band, uint32_t& error, Row&& row) {
    const auto rows = static_cast<uint32_t>(band.bottom - band.top);
    px::RowProgress progress(rows);
    OperationStatus st;
    RowPositions pos(band);
    for (uint32_t i = 0; i < rows; ++i) {
        const auto y = static_cast<uint32_t>(band.top) + i;
        pos.Fill(m, y);
        uint8_t* line =
            a.destination + static_cast<size_t>(a.destinationStride) * y + static_cast<size_t>(band.left) * B;
        row(pos.xs.data(), pos.ys.data(), pos.xs.size(), line, y);
        if (!progress.Continue(i, st)) {
            error = st.error;
            return false;
        }
    }
    return true;
}

// Runs pixel(X, Y, out, k, y) (k the column within the band) over the band's pixels, with progress per row.
template <uint32_t B, typename Pixel>
bool ForBandPixels(const WarpArgs& a, const double m[9], const RECT& band, uint32_t& error, Pixel&& pixel) {
    return ForBandRows<B>(a, m, band, error, [&](const double* xs, const double* ys, size_t n, uint8_t* line,
                                                 uint32_t y) {
        for (size_t k = 0; k < n; ++k) pixel(xs[k], ys[k], line + k * B, k, y);
    });
}

// Calls body with the pixel size as a constant.
template <typename Body>
bool WithPixelBytes(uint32_t bitsPerPixel, Body&& body) {
    switch (bitsPerPixel) {
        case 8:
            return body(std::integral_constant<uint32_t, 1>());
        case 24:
            return body(std::integral_constant<uint32_t, 3>());
        default:
            return body(std::integral_constant<uint32_t, 4>());
    }
}

template <uint32_t B>
inline const uint8_t* SourcePixelB(const WarpArgs& a, int64_t x, int64_t y) {
    return a.source + static_cast<size_t>(a.sourceStride) * static_cast<size_t>(y) + static_cast<size_t>(x) * B;
}

}  // namespace

bool CPXImgPolygonWarp::WarpNearest(const WarpArgs& a, const double m[9], const RECT& band) {
    const double w = a.sourceWidth, h = a.sourceHeight;
    return WithPixelBytes(a.bitsPerPixel, [&](auto bytes) {
        constexpr uint32_t B = decltype(bytes)::value;
        return ForBandPixels<B>(a, m, band, error, [&](double X, double Y, uint8_t* out, size_t, uint32_t) {
            // trunc(X) in [0, width) is X in (-1, width): tested before converting.
            if (!(X > -1 && X < w && Y > -1 && Y < h)) return;
            const uint8_t* in = SourcePixelB<B>(a, static_cast<int64_t>(X), static_cast<int64_t>(Y));
            std::memcpy(out, in, B);
        });
    });
}

bool CPXImgPolygonWarp::WarpBilinear(const WarpArgs& a, const double m[9], const RECT& band) {
    const bool palette = a.bitsPerPixel == 8 && a.palette;
    // 3 and 4 bytes a pixel: whole rows through the row kernels.
    if (a.bitsPerPixel == 24 || a.bitsPerPixel == 32) {
        const bool lanes = a.sourceWidth < (1u << 30) && a.sourceHeight < (1u << 30);
        px::WarpBilinearRowFn fn = a.bitsPerPixel == 24 ? px::WarpBilinearRow3Scalar : px::WarpBilinearRow4Scalar;
        if (lanes)
            fn = a.bitsPerPixel == 24
                     ? px::PickRowFn(px::SimdKind::kAvx2, px::WarpBilinearRow3Avx2, px::WarpBilinearRow3Scalar)
                     : px::PickRowFn(px::SimdKind::kAvx2, px::WarpBilinearRow4Avx2, px::WarpBilinearRow4Scalar);
        auto row = [&](const double* xs, const double* ys, size_t n, uint8_t* line, uint32_t) {
            fn(a, xs, ys, n, line);
        };
        return a.bitsPerPixel == 24 ? ForBandRows<3>(a, m, band, error, row) : ForBandRows<4>(a, m, band, error, row);
    }
    CPXImgColorMatch match;
    if (palette) match.SetPalette(a.palette, a.paletteCount);
    const uint32_t entries = a.paletteCount < 256 ? a.paletteCount : 256;
    const double w = a.sourceWidth, h = a.sourceHeight;
    const int64_t lastX = int64_t(a.sourceWidth) - 1, lastY = int64_t(a.sourceHeight) - 1;
    return WithPixelBytes(a.bitsPerPixel, [&](auto bytes) {
        constexpr uint32_t B = decltype(bytes)::value;
        return ForBandPixels<B>(a, m, band, error, [&](double X, double Y, uint8_t* out, size_t, uint32_t) {
            // No corner inside (NaN included): the pixel keeps its value.
            if (!(X > -1 && X < w && Y > -1 && Y < h)) return;
            const int64_t x0 = FloorOf(X), y0 = FloorOf(Y);
            const double wx0 = 1 - (X - x0), wx1 = 1 - wx0, wy0 = 1 - (Y - y0), wy1 = 1 - wy0;
            const bool cx0 = x0 >= 0, cx1 = x0 + 1 <= lastX, cy0 = y0 >= 0, cy1 = y0 + 1 <= lastY;
            const uint8_t* s00 = (cx0 && cy0) ? SourcePixelB<B>(a, x0, y0) : out;
            const uint8_t* s10 = (cx1 && cy0) ? SourcePixelB<B>(a, x0 + 1, y0) : out;
            const uint8_t* s01 = (cx0 && cy1) ? SourcePixelB<B>(a, x0, y0 + 1) : out;
            const uint8_t* s11 = (cx1 && cy1) ? SourcePixelB<B>(a, x0 + 1, y0 + 1) : out;
            if (B > 1 || !palette) {
                const double w00 = wx0 * wy0, w01 = wx0 * wy1, w10 = wx1 * wy0, w11 = wx1 * wy1;
                uint8_t v[B];
#pragma GCC unroll 4
                for (uint32_t c = 0; c < B; ++c)
                    v[c] = px::BilinearStore<uint8_t>(s00[c] * w00 + s01[c] * w01 + s10[c] * w10 + s11[c] * w11);
                std::memcpy(out, v, B);
                return;
            }
            // Palette: interpolate the corners' colours, store the nearest entry.
            const RGBQUAD none{0, 0, 0, 0};
            auto colour = [&](const uint8_t* s) { return *s < entries ? a.palette[*s] : none; };
            const RGBQUAD q00 = colour(s00), q10 = colour(s10), q01 = colour(s01), q11 = colour(s11);
            auto mix = [&](BYTE RGBQUAD::*channel) {
                return static_cast<uint32_t>(q00.*channel * wx0 * wy0 + q01.*channel * wx0 * wy1 +
                                             q10.*channel * wx1 * wy0 + q11.*channel * wx1 * wy1);
            };
            *out = static_cast<uint8_t>(
                match.FindClosestColor(mix(&RGBQUAD::rgbRed), mix(&RGBQUAD::rgbGreen), mix(&RGBQUAD::rgbBlue)));
        });
    });
}

namespace {

// The four slots of a bicubic block along one axis: slot k stands for
// floor(v) - 1 + k and is valid when it lies inside [0, size).
inline int SlotMask(double v, double size) {
    int mask = 0;
    if (v >= 1 && v < size) mask |= 1;
    if (v >= 0 && v < size) mask |= 2;
    if (v >= -1 && v < size - 1) mask |= 4;
    if (v >= -2 && v < size - 2) mask |= 8;
    return mask;
}

}  // namespace

bool CPXImgPolygonWarp::WarpBicubic(const WarpArgs& a, const double m[9], const RECT& band) {
    std::unique_ptr<CPXBiCubicCalcBase> calc(MakeBiCubicCalc());
    if (!calc) return Fail(PX_ERR_WARPSETUP);
    const double w = a.sourceWidth, h = a.sourceHeight;
    return WithPixelBytes(a.bitsPerPixel, [&](auto bytes) {
        constexpr uint32_t b = decltype(bytes)::value;
        return ForBandPixels<b>(a, m, band, error, [&](double X, double Y, uint8_t* out, size_t, uint32_t) {
            const int rows = SlotMask(Y, h), cols = SlotMask(X, w);
            if (!rows || !cols) return;  // no valid slot pair: left
            const int64_t x0 = FloorOf(X), y0 = FloorOf(Y);
            const double fx = static_cast<double>(x0), fy = static_cast<double>(y0);
            // The evaluator takes the fraction X - floor(X) (also for negative X).
            calc->SetFractions(static_cast<float>(X - fx), static_cast<float>(Y - fy));
            const uint8_t* taps[16];
            for (int r = 0; r < 4; ++r)
                for (int c = 0; c < 4; ++c)
                    taps[4 * r + c] =
                        ((rows >> r) & 1) && ((cols >> c) & 1) ? SourcePixelB<b>(a, x0 - 1 + c, y0 - 1 + r) : nullptr;
            uint8_t block[16];
            for (uint32_t c = 0; c < b; ++c) {
                for (int i = 0; i < 16; ++i) block[i] = taps[i] ? taps[i][c] : out[c];
                out[c] = calc->Interpolate(block);
            }
        });
    });
}

bool CPXImgPolygonWarp::WarpEWA(const WarpArgs& a, const double m[9], const RECT& band) {
    const uint32_t b = a.bitsPerPixel / 8;
    const auto view = px::MakeConstView(a.source, a.sourceWidth, a.sourceHeight, b, a.sourceStride);
    const double w = a.sourceWidth, h = a.sourceHeight;
    auto inRange = [](double lo, double hi, double size) { return (lo >= 0 && lo < size) || (hi >= 0 && hi < size); };
    // Q, the image of (x + 1, y + 1), comes from the next row's positions.
    RECT wider = band;
    wider.right += 1;
    RowPositions below(wider);
    return WithPixelBytes(a.bitsPerPixel, [&](auto bytes) {
        constexpr uint32_t B = decltype(bytes)::value;
        return ForBandPixels<B>(a, m, band, error, [&](double X, double Y, uint8_t* out, size_t k, uint32_t y) {
            if (k == 0) below.Fill(m, y + 1);
            const double qx = below.xs[k + 1], qy = below.ys[k + 1];
            if (!inRange(std::fmin(X, qx), std::fmax(X, qx), w)) return;
            if (!inRange(std::fmin(Y, qy), std::fmax(Y, qy), h)) return;
            // One diagonal difference serves as both derivative vectors.
            const double centre[2] = {X, Y}, diff[2] = {qx - X, qy - Y};
            EWAFilterPixel(view, centre, diff, diff, B, out);
        });
    });
}

void CPXImgPolygonWarp::EWAFilterPixel(const CPXImgBufExternConst<unsigned char>& source, const double centre[2],
                                       const double first[2], const double second[2], uint32_t channels,
                                       uint8_t* destinationPixel) {
    if (channels < 1 || channels > 4) return;
    const double ux = first[0], uy = first[1], vx = second[0], vy = second[1];
    const double A = uy * uy + vy * vy + 1, B = -2 * (ux * uy + vx * vy), C = ux * ux + vx * vx + 1;
    const double F = A * C - B * B / 4;
    if (!(F > 0)) return;
    const double D = 4 * A * C - B * B;
    const double cx = centre[0], cy = centre[1];
    const double ru = std::sqrt(C * D * F) * 2 / D, rv = std::sqrt(A * D * F) * 2 / D;
    // The box is bounded to the source widened by one source size on every
    // side, in double before any conversion: a footprint near the horizon
    // cannot run away, and smaller footprints keep their whole box.
    const double sw = source.width, sh = source.height;
    const double uLo = std::fmax(std::floor(cx - ru), -sw), uHi = std::fmin(std::ceil(cx + ru), 2 * sw - 1);
    const double vLo = std::fmax(std::floor(cy - rv), -sh), vHi = std::fmin(std::ceil(cy + rv), 2 * sh - 1);
    if (!(uLo <= uHi && vLo <= vHi)) return;  // an empty box (NaN included): left
    const auto uMin = static_cast<int64_t>(uLo), uMax = static_cast<int64_t>(uHi);
    const auto vMin = static_cast<int64_t>(vLo), vMax = static_cast<int64_t>(vHi);
    double sum[4] = {0, 0, 0, 0}, wsum[4] = {0, 0, 0, 0};
    const int64_t width = source.width, height = source.height;
    for (int64_t v = vMin; v <= vMax; ++v) {
        const double V = v - cy;
        double U = uMin - cx;
        double q = A * U * U + B * U * V + C * V * V;
        double dq = A * (2 * U + 1) + B * V;
        const bool rowInside = v >= 0 && v < height;
        const uint8_t* row =
            rowInside ? source.data + static_cast<size_t>(source.stride) * static_cast<size_t>(v) : nullptr;
        for (int64_t u = uMin; u <= uMax; ++u) {
            if (q < F) {
                int k = static_cast<int>(1023 * q / F);
                if (k < 0) k = 0;  // q is never below 0 but for rounding
                const double wt = weights[k];
                const uint8_t* s =
                    (rowInside && u >= 0 && u < width) ? row + static_cast<size_t>(u) * channels : destinationPixel;
                for (uint32_t c = 0; c < channels; ++c) {
                    sum[c] += s[c] * wt;
                    wsum[c] += wt;
                }
            }
            q += dq;
            dq += 2 * A;
        }
    }
    for (uint32_t c = 0; c < channels; ++c)
        destinationPixel[c] = wsum[c] > 0 ? static_cast<uint8_t>(sum[c] / wsum[c]) : 0;
}
