// The four samplers of the four-point warp. Each fills one band of the
// destination: destination pixel (x, y) shows the source at ProjectPoint
// of (x, y) (no half-pixel offset). Samples a rule cannot take from the
// source come from the destination's own pixel, so the caller's
// destination content is the background. Progress (row in band, band
// rows) after each row; a cancel ends the band with PX_ERR_CANCELLED.
#include <cmath>
#include <memory>

#include "core/color_match.h"
#include "core/progress.h"
#include "geometry/bicubic_eval.h"
#include "geometry/perspective_warp.h"
#include "px6/px6_errors.h"

namespace {

// Runs pixel(x, y, out) over the band's pixels, with progress per row.
template <typename Pixel>
bool ForBandPixels(const WarpArgs& a, const RECT& band, uint32_t& error, Pixel&& pixel) {
    const uint32_t b = a.bitsPerPixel / 8;
    const auto rows = static_cast<uint32_t>(band.bottom - band.top);
    px::RowProgress progress(rows);
    OperationStatus st;
    for (uint32_t i = 0; i < rows; ++i) {
        const auto y = static_cast<uint32_t>(band.top) + i;
        uint8_t* line = a.destination + static_cast<size_t>(a.destinationStride) * y;
        for (auto x = static_cast<uint32_t>(band.left); x < static_cast<uint32_t>(band.right); ++x)
            pixel(x, y, line + static_cast<size_t>(x) * b);
        if (!progress.Continue(i, st)) {
            error = st.error;
            return false;
        }
    }
    return true;
}

inline const uint8_t* SourcePixel(const WarpArgs& a, int64_t x, int64_t y) {
    return a.source + static_cast<size_t>(a.sourceStride) * static_cast<size_t>(y) +
           static_cast<size_t>(x) * (a.bitsPerPixel / 8);
}

}  // namespace

bool CPXImgPolygonWarp::WarpNearest(const WarpArgs& a, const double m[9], const RECT& band) {
    const uint32_t b = a.bitsPerPixel / 8;
    const double w = a.sourceWidth, h = a.sourceHeight;
    return ForBandPixels(a, band, error, [&](uint32_t x, uint32_t y, uint8_t* out) {
        double p[3];
        px::ProjectPoint(m, x, y, p);
        // trunc(X) in [0, width) is X in (-1, width): tested before converting.
        if (!(p[0] > -1 && p[0] < w && p[1] > -1 && p[1] < h)) return;
        const uint8_t* in = SourcePixel(a, static_cast<int64_t>(p[0]), static_cast<int64_t>(p[1]));
        for (uint32_t c = 0; c < b; ++c) out[c] = in[c];
    });
}

bool CPXImgPolygonWarp::WarpBilinear(const WarpArgs& a, const double m[9], const RECT& band) {
    const uint32_t b = a.bitsPerPixel / 8;
    const bool palette = a.bitsPerPixel == 8 && a.palette;
    CPXImgColorMatch match;
    if (palette) match.SetPalette(a.palette, a.paletteCount);
    const uint32_t entries = a.paletteCount < 256 ? a.paletteCount : 256;
    const double w = a.sourceWidth, h = a.sourceHeight;
    return ForBandPixels(a, band, error, [&](uint32_t x, uint32_t y, uint8_t* out) {
        double p[3];
        px::ProjectPoint(m, x, y, p);
        const double X = p[0], Y = p[1];
        // No corner inside (NaN included): the pixel keeps its value.
        if (!(X > -1 && X < w && Y > -1 && Y < h)) return;
        const double fx = std::floor(X), fy = std::floor(Y);
        const auto x0 = static_cast<int64_t>(fx), y0 = static_cast<int64_t>(fy);
        const double wx0 = 1 - (X - fx), wx1 = 1 - wx0, wy0 = 1 - (Y - fy), wy1 = 1 - wy0;
        const bool cx0 = x0 >= 0, cx1 = x0 + 1 <= int64_t(a.sourceWidth) - 1;
        const bool cy0 = y0 >= 0, cy1 = y0 + 1 <= int64_t(a.sourceHeight) - 1;
        const uint8_t* s00 = (cx0 && cy0) ? SourcePixel(a, x0, y0) : out;
        const uint8_t* s10 = (cx1 && cy0) ? SourcePixel(a, x0 + 1, y0) : out;
        const uint8_t* s01 = (cx0 && cy1) ? SourcePixel(a, x0, y0 + 1) : out;
        const uint8_t* s11 = (cx1 && cy1) ? SourcePixel(a, x0 + 1, y0 + 1) : out;
        if (!palette) {
            for (uint32_t c = 0; c < b; ++c) {
                const double v = s00[c] * wx0 * wy0 + s01[c] * wx0 * wy1 + s10[c] * wx1 * wy0 + s11[c] * wx1 * wy1;
                out[c] = static_cast<uint8_t>(v);
            }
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
    const uint32_t b = a.bitsPerPixel / 8;
    const double w = a.sourceWidth, h = a.sourceHeight;
    return ForBandPixels(a, band, error, [&](uint32_t x, uint32_t y, uint8_t* out) {
        double p[3];
        px::ProjectPoint(m, x, y, p);
        const double X = p[0], Y = p[1];
        const int rows = SlotMask(Y, h), cols = SlotMask(X, w);
        if (!rows || !cols) return;  // no valid slot pair: left
        const double fx = std::floor(X), fy = std::floor(Y);
        const auto x0 = static_cast<int64_t>(fx), y0 = static_cast<int64_t>(fy);
        // The evaluator takes the fraction X - floor(X) (also for negative X).
        calc->SetFractions(static_cast<float>(X - fx), static_cast<float>(Y - fy));
        const uint8_t* taps[16];
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                taps[4 * r + c] = ((rows >> r) & 1) && ((cols >> c) & 1) ? SourcePixel(a, x0 - 1 + c, y0 - 1 + r)
                                                                          : nullptr;
        uint8_t block[16];
        for (uint32_t c = 0; c < b; ++c) {
            for (int i = 0; i < 16; ++i) block[i] = taps[i] ? taps[i][c] : out[c];
            out[c] = calc->Interpolate(block);
        }
    });
}

bool CPXImgPolygonWarp::WarpEWA(const WarpArgs& a, const double m[9], const RECT& band) {
    const uint32_t b = a.bitsPerPixel / 8;
    const auto view = px::MakeConstView(a.source, a.sourceWidth, a.sourceHeight, b, a.sourceStride);
    const double w = a.sourceWidth, h = a.sourceHeight;
    auto inRange = [](double lo, double hi, double size) {
        return (lo >= 0 && lo < size) || (hi >= 0 && hi < size);
    };
    return ForBandPixels(a, band, error, [&](uint32_t x, uint32_t y, uint8_t* out) {
        double p[3], q[3];
        px::ProjectPoint(m, x, y, p);
        px::ProjectPoint(m, x + 1.0, y + 1.0, q);
        if (!inRange(std::fmin(p[0], q[0]), std::fmax(p[0], q[0]), w)) return;
        if (!inRange(std::fmin(p[1], q[1]), std::fmax(p[1], q[1]), h)) return;
        // One diagonal difference serves as both derivative vectors.
        const double centre[2] = {p[0], p[1]}, diff[2] = {q[0] - p[0], q[1] - p[1]};
        EWAFilterPixel(view, centre, diff, diff, b, out);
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
        const uint8_t* row = rowInside ? source.data + static_cast<size_t>(source.stride) * static_cast<size_t>(v) : nullptr;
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
