// Gradient fills: stop interpolation, the linear and the radial gradient.
#include "render/gradient.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "core/progress.h"
#include "core/row_loop.h"
#include "core/thread_state.h"
#include "px6/px6_errors.h"

namespace CPXImgGradient {

namespace {

// Turns a list of coloured stops into pixels, one image row at a time. The px entry points check
// their arguments, build the stops and hand them to a gradient object, whose SetLine or SetCircle
// must succeed before Fill yields anything but zero colours. Fill asks RowColours for each row: a
// pixel's place becomes a percentage, ColourAtPosition blends the two stops around it, and
// StoreRow packs the result. The linear gradient may tabulate its colours for the length of one
// Fill.
inline double ClampByte(double v) {
    // The negated test also sends NaN to 0, so the later conversion to an integer stays defined.
    if (!(v > 0.0)) return 0.0;
    return v >= 255.0 ? 255.0 : v;
}

inline void StorePixel(uint8_t* p, uint32_t c, uint32_t bytesPerPixel) {
    for (uint32_t k = 0; k < bytesPerPixel; ++k) p[k] = static_cast<uint8_t>(c >> (8 * k));
}

// Writes a row of colours into a row of pixels.
void StoreRow(uint8_t* row, const uint32_t* colours, uint32_t width, uint32_t bytesPerPixel) {
    switch (bytesPerPixel) {
        case 1:
            for (uint32_t x = 0; x < width; ++x) row[x] = static_cast<uint8_t>(colours[x]);
            break;
        case 2:
            for (uint32_t x = 0; x < width; ++x, row += 2) {
                row[0] = static_cast<uint8_t>(colours[x]);
                row[1] = static_cast<uint8_t>(colours[x] >> 8);
            }
            break;
        case 3:
            for (uint32_t x = 0; x < width; ++x, row += 3) {
                row[0] = static_cast<uint8_t>(colours[x]);
                row[1] = static_cast<uint8_t>(colours[x] >> 8);
                row[2] = static_cast<uint8_t>(colours[x] >> 16);
            }
            break;
        default:
            // Four-byte pixels match the colour words as they lie in little-endian memory, so the
            // row is copied whole. Fill has already refused sizes above 4.
            std::memcpy(row, colours, static_cast<size_t>(width) * 4);
            break;
    }
}

}  // namespace

bool CGradientBase::SetStops(double newSize, const std::vector<GradientStop>* newStops, double newExponent) {
    // Pixel distances are divided by the size, hence no 0. A refused call leaves the earlier stops
    // in place.
    if (!newStops || newStops->size() < 2 || newSize == 0.0) {
        error = PX_ERR_UNSUPPORTED;
        return false;
    }
    exponent = newExponent;
    size = std::fabs(newSize);
    stops = *newStops;
    // Stable, so stops that share a position keep the caller's order; that order decides which
    // colour lies on which side of a hard edge.
    std::stable_sort(stops.begin(), stops.end());
    return true;
}

uint32_t CGradientBase::ColourAtPosition(double p) const {
    const size_t n = stops.size();
    if (n == 0) return 0;
    // Finds the first stop beyond p. With stops at 0, 50 and 100, p = 25 gives hi = 1, lo = 0 and
    // f = 0.5; p = 50 gives hi = 2, lo = 1 and f = 0, the middle stop's own colour.
    const auto upper = std::upper_bound(stops.begin(), stops.end(), p,
                                        [](double v, const GradientStop& s) { return v < s.position; });
    const size_t i = static_cast<size_t>(upper - stops.begin());
    const size_t hi = std::min(i, n - 1);
    const size_t lo = hi > 0 ? hi - 1 : 0;
    const GradientStop& h = stops[hi];
    const GradientStop& l = stops[lo];
    // Before the first stop or past the last one the end colour holds. The equal-position test
    // prevents a division by zero when the last stops coincide.
    if (lo == hi || h.position < p || h.position == l.position) return h.colour;
    double f = (p - l.position) / (h.position - l.position);
    if (f > 1.0) f = 1.0;
    // Bends the blend between two stops: f = 0.5 with exponent 2 becomes 0.25, so a channel going
    // from 0 to 200 gets 50.
    if (exponent != 1.0) f = std::pow(f, exponent);
    uint32_t out = 0;
    for (int k = 0; k < 4; ++k) {
        const double a = static_cast<double>((l.colour >> (8 * k)) & 0xFF);
        const double b = static_cast<double>((h.colour >> (8 * k)) & 0xFF);
        out |= static_cast<uint32_t>(ClampByte(a + (b - a) * f)) << (8 * k);
    }
    return out;
}

// Default for gradients without a faster way: one ColourAt call per pixel. An override must give
// the same colours as ColourAt.
void CGradientBase::RowColours(int32_t y, uint32_t width, uint32_t* out) const {
    for (uint32_t x = 0; x < width; ++x) out[x] = ColourAt(static_cast<int32_t>(x), y);
}

bool CGradientBase::Fill(uint8_t* image, uint32_t width, uint32_t height, uint32_t bytesPerPixel, uint32_t stride) {
    OperationScope scope;
    if (height < 1) return true;
    if (!image || bytesPerPixel < 1 || bytesPerPixel > 4) {
        error = PX_ERR_BADARG;
        return false;
    }
    std::vector<uint32_t> colours(width);
    px::RowProgress progress(height);
    OperationStatus st;
    for (uint32_t y = 0; y < height; ++y) {
        // ColourAt takes signed coordinates, so rows past INT32_MAX reuse that row's colours
        // instead of wrapping to negative ones.
        RowColours(static_cast<int32_t>(std::min<uint32_t>(y, INT32_MAX)), width, colours.data());
        StoreRow(px::RowAt(image, stride, y), colours.data(), width, bytesPerPixel);
        // A stop requested here leaves the rows written so far in the image.
        if (!progress.Continue(y + 1, st)) {
            error = st.error;
            return false;
        }
    }
    return true;
}

// ---- linear ----

bool CLinearGradient2::SetLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t newMode,
                               const std::vector<GradientStop>* newStops, double newExponent) {
    // Cleared first, so a failed call leaves a gradient that draws zeros, not a mix of old and new
    // geometry.
    ready = false;
    if (x1 == x2 && y1 == y2) {
        error = PX_ERR_UNSUPPORTED;
        return false;
    }
    // Widened to double before subtracting, as the difference of two 32-bit coordinates can
    // overflow an int.
    const double dx = static_cast<double>(x2) - x1, dy = static_cast<double>(y2) - y1;
    if (!SetStops(std::sqrt(dx * dx + dy * dy), newStops, newExponent)) {
        error = PX_ERR_UNSUPPORTED;
        return false;
    }
    mode = newMode;
    p1 = {x1, y1};
    p2 = {x2, y2};
    if (dx == 0.0) {
        p3x = static_cast<int64_t>(x1) + 100;
        p3y = y1;
    } else if (dy == 0.0) {
        p3x = x1;
        p3y = static_cast<int64_t>(y1) + 100;
    } else {
        // Slope and intercept of the perpendicular through p1. For p1 = (10, 10) and p2 = (20,
        // 30), m = -0.5 and b = 15, so p3 = (0, 15).
        const double m = -1.0 / (dy / dx);
        const double b = y1 - x1 * m;
        // p3 must differ from p1, or referenceLength would be 0 and ColourOfCross would divide by
        // it.
        p3x = x1 != 0 ? 0 : 100;
        // |m| and |b| stay below 2^63 for 32-bit points, so the truncation
        // is defined.
        p3y = static_cast<int64_t>(m * static_cast<double>(p3x) + b);
    }
    const double ex = static_cast<double>(p3x - x1), ey = static_cast<double>(p3y - y1);
    referenceLength = std::sqrt(std::fabs(ex * ex + ey * ey));
    // Cross reads p1 and p3, so this has to follow their assignment.
    p2Side_ = Cross(x2, y2) < 0.0;
    ready = true;
    return true;
}

double CLinearGradient2::Cross(double x, double y) const {
    const double a = static_cast<double>(p3y - p1.y), b = static_cast<double>(p3x - p1.x);
    return a * (x - p1.x) - (y - p1.y) * b;
}

uint32_t CLinearGradient2::ColourOfCross(double cross) const {
    // In mode 1 the pixels behind p1, seen from p2, keep the first colour; in other modes the
    // absolute value below mirrors the gradient about p1.
    if (mode == 1 && (cross < 0.0) != p2Side_) return stops[0].colour;
    // Cross product over |p3 - p1| is the distance from the perpendicular. With the points (10,
    // 10), (20, 30) and p3 = (0, 15), p2 has cross 250, and 250 / 11.18 = 22.36 equals size: 100
    // percent. A cross of 125 gives 50.
    const double d = std::fabs(cross) / referenceLength;
    return ColourAtPosition(std::min(100.0, d / size * 100.0));
}

uint32_t CLinearGradient2::ColourAt(int32_t x, int32_t y) const {
    if (!ready) return 0;
    // Both points have cross 0. The exception shows when several stops share position 0, where
    // ColourAtPosition would return the last of them.
    if ((x == p3x && y == p3y) || (x == p1.x && y == p1.y)) return stops[0].colour;
    return ColourOfCross(Cross(x, y));
}

bool CLinearGradient2::Fill(uint8_t* image, uint32_t width, uint32_t height, uint32_t bytesPerPixel,
                            uint32_t stride) {
    table_.clear();
    // The cross product is affine in x and y: when its range over the image
    // is small, each of its values is worked out once.
    const int64_t a = p3y - p1.y, b = p3x - p1.x;
    constexpr int64_t kStepLimit = int64_t{1} << 24;
    const uint64_t pixels = static_cast<uint64_t>(width) * height;
    // With both steps under 2^24 and 32-bit coordinates and sizes, the products below stay within
    // 2^56 and their sums fit in 64 bits.
    if (ready && width && height && a > -kStepLimit && a < kStepLimit && b > -kStepLimit && b < kStepLimit) {
        // Cross product at pixel (0, 0). The extremes lie at the image's corners, so adding the
        // negative or positive parts of cx and cy gives the exact range.
        const int64_t c00 = a * (0 - int64_t{p1.x}) - (0 - int64_t{p1.y}) * b;
        const int64_t cx = a * (int64_t{width} - 1), cy = -b * (int64_t{height} - 1);
        const int64_t low = c00 + std::min<int64_t>(cx, 0) + std::min<int64_t>(cy, 0);
        const int64_t high = c00 + std::max<int64_t>(cx, 0) + std::max<int64_t>(cy, 0);
        const uint64_t range = static_cast<uint64_t>(high - low) + 1;
        // Tabulates only with at least four pixels per entry, and at most 2^22 entries. For p1 =
        // (10, 10), p3 = (0, 15) and a 100 x 100 image, low = -150, high = 1335, range = 1486, and
        // 5944 <= 10000 passes.
        if (range <= (uint64_t{1} << 22) && range * 4 <= pixels) {
            table_.resize(static_cast<size_t>(range));
            for (uint64_t i = 0; i < range; ++i)
                table_[static_cast<size_t>(i)] = ColourOfCross(static_cast<double>(low + static_cast<int64_t>(i)));
            crossLow_ = low;
            stepX_ = a;
            stepY_ = b;
        }
    }
    const bool ok = CGradientBase::Fill(image, width, height, bytesPerPixel, stride);
    // The table fits only this image size and line, and RowColours uses any table that is not
    // empty, so it is dropped after a failed fill too.
    table_.clear();
    table_.shrink_to_fit();
    return ok;
}

void CLinearGradient2::RowColours(int32_t y, uint32_t width, uint32_t* out) const {
    if (!ready) {
        std::fill(out, out + width, 0u);
        return;
    }
    if (!table_.empty()) {
        // Index of column 0; each column to the right adds stepX_, each row down subtracts stepY_.
        // The range worked out in Fill keeps it inside the table.
        int64_t index = stepX_ * (0 - int64_t{p1.x}) - (int64_t{y} - p1.y) * stepY_ - crossLow_;
        for (uint32_t x = 0; x < width; ++x, index += stepX_) out[x] = table_[static_cast<size_t>(index)];
    } else {
        for (uint32_t x = 0; x < width; ++x) out[x] = ColourOfCross(Cross(x, y));
    }
    // The two pixels that take the first stop's colour outright.
    const uint32_t first = stops[0].colour;
    if (y == p1.y && p1.x >= 0 && static_cast<uint32_t>(p1.x) < width) out[p1.x] = first;
    // Compared in 64 bits, because narrowing a distant p3x could make it look like a column of the
    // image.
    if (y == p3y && p3x >= 0 && static_cast<uint64_t>(p3x) < width) out[p3x] = first;
}

// ---- radial ----

bool CRadialGradient::SetCircle(int32_t x, int32_t y, double radius, const std::vector<GradientStop>* newStops,
                                double newExponent) {
    ready = false;
    if (!SetStops(radius, newStops, newExponent)) return false;
    centreX = x;
    centreY = y;
    ready = true;
    return true;
}

uint32_t CRadialGradient::ColourAt(int32_t x, int32_t y) const {
    if (!ready) return 0;
    const double dx = static_cast<double>(x) - centreX, dy = static_cast<double>(y) - centreY;
    // Pixels outside the circle stay at 100 percent. With radius 50, an offset of (3, 4) is 5
    // away, so 10 percent.
    return ColourAtPosition(std::min(100.0, std::sqrt(dx * dx + dy * dy) / size * 100.0));
}

}  // namespace CPXImgGradient

namespace px {

using CPXImgGradient::GradientStop;

int32_t TruncatePointCoordinate(double v) {
    if (!(v == v)) return 0;
    // Limits are tested before the cast, since converting an out-of-range double to an integer is
    // undefined.
    if (v >= 2147483647.0) return INT32_MAX;
    if (v <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(v);
}

void BuildGradientStops(uint32_t count, std::vector<GradientStop>* stops, const uint8_t* colours,
                        const double* positions, uint32_t flags) {
    stops->clear();
    stops->reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* c = colours + 4 * static_cast<size_t>(i);
        const uint32_t b0 = (flags & 1) ? c[0] : c[2], b2 = (flags & 1) ? c[2] : c[0];
        const uint32_t colour = b0 | (uint32_t{c[1]} << 8) | (b2 << 16) | (uint32_t{c[3]} << 24);
        double p = positions[i];
        // Written as a negation so that a NaN position becomes 0; the sort in SetStops needs
        // comparable positions.
        if (!(p > 0.0)) p = 0.0;
        if (p > 100.0) p = 100.0;
        stops->push_back({colour, p});
    }
}

bool GradientFillLinear(uint8_t* image, uint32_t width, uint32_t height, uint32_t bytesPerPixel, uint32_t stride,
                        double x1, double y1, double x2, double y2, const uint8_t* colours, const double* positions,
                        uint32_t count, uint32_t mode, double exponent, uint32_t flags, OperationStatus& st) {
    if (!image || !colours || !positions || count < 2 || bytesPerPixel == 0 || bytesPerPixel > 4)
        return SetError(st, PX_ERR_BADARG);
    std::vector<GradientStop> stops;
    BuildGradientStops(count, &stops, colours, positions, flags);
    CPXImgGradient::CLinearGradient2 gradient;
    // Truncation comes first, so distinct points such as (1.2, 1) and (1.9, 1) fall together and
    // are refused.
    if (!gradient.SetLine(TruncatePointCoordinate(x1), TruncatePointCoordinate(y1), TruncatePointCoordinate(x2),
                          TruncatePointCoordinate(y2), mode, &stops, exponent))
        return SetError(st, gradient.error);
    const bool ok = gradient.Fill(image, width, height, bytesPerPixel, stride);
    SetError(st, gradient.error);
    return ok;
}

bool GradientFillRadial(uint8_t* image, uint32_t width, uint32_t height, uint32_t bytesPerPixel, uint32_t stride,
                        double radius, int32_t centreX, int32_t centreY, const uint8_t* colours,
                        const double* positions, uint32_t count, double exponent, uint32_t flags,
                        OperationStatus& st) {
    // The negated comparison refuses a NaN radius along with zero and negative ones.
    if (!image || !colours || !positions || count < 2 || bytesPerPixel == 0 || bytesPerPixel > 4 || !(radius > 0.0))
        return SetError(st, PX_ERR_BADARG);
    std::vector<GradientStop> stops;
    BuildGradientStops(count, &stops, colours, positions, flags);
    CPXImgGradient::CRadialGradient gradient;
    if (!gradient.SetCircle(centreX, centreY, radius, &stops, exponent)) return SetError(st, PX_ERR_BADARG);
    const bool ok = gradient.Fill(image, width, height, bytesPerPixel, stride);
    SetError(st, gradient.error);
    return ok;
}

}  // namespace px
