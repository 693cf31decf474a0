// Tone-curve bodies: the linear and smooth brightness/contrast tables, the
// gamma table, and their application.
#include "colour/tone_curves.h"

#include <cmath>
#include <cstring>

#include "colour/bspline_curve.h"
#include "colour/lut.h"
#include "core/containers.h"
#include "core/scratch_alloc.h"
#include "px6/px6_errors.h"

namespace px {
namespace {

// clamp(v, lo, hi) with a NaN giving lo, so that a table entry is always a
// value that converts to an integer.
inline double ClampTo(double v, double lo, double hi) {
    // Written as a negated test because a comparison with NaN is false, which sends NaN to lo.
    if (!(v > lo)) return lo;
    return v < hi ? v : hi;
}

// The upper limit matches the four table slots in ApplyToEveryChannel.
bool ChannelsValid(uint32_t channels) { return channels >= 1 && channels <= 4; }

// The table on every channel, channel 3 of 4-channel pixels left out when
// skipAlpha is set.
bool ApplyToEveryChannel(uint8_t* pixels, uint32_t width, uint32_t height, uint32_t channels, uint32_t stride,
                         uint8_t* table, bool skipAlpha, OperationStatus& st) {
    uint8_t* list[4] = {table, table, table, table};
    if (channels == 4 && skipAlpha) list[3] = nullptr;
    return ApplyChannelLuts<uint8_t>(pixels, width, height, channels, stride, list, st);
}

// A straight piece starting at (x, y); it holds as far as the x of the next record.
struct CurveSegment {
    double x;
    double y;
    double slope;
};

}  // namespace

void SampleCurveSegments(const double* points, uint32_t count, CurvePoint* curve, uint32_t size, double low,
                         double high) {
    if (count < 2 || size == 0) return;
    const int64_t last = static_cast<int64_t>(size) - 1;
    for (uint32_t i = 0; i + 1 < count; ++i) {
        const double x0 = points[2 * i], y0 = points[2 * i + 1];
        const double dx = points[2 * i + 2] - x0;
        // Equal x values make the slope infinite or NaN. At the segment's first entry the product
        // is then NaN, which ClampTo turns into low.
        const double slope = (points[2 * i + 3] - y0) / dx;
        // Non-finite positions must be skipped before the integer casts below, which would be
        // undefined for them.
        if (!std::isfinite(x0) || !std::isfinite(dx)) continue;
        const double start = std::trunc(x0);
        if (start > static_cast<double>(last)) continue;
        const int64_t s = start < -1.0 ? -1 : static_cast<int64_t>(start);
        // The end is trunc(x1) or one less, so neighbouring segments leave no gap: from 10.2 to
        // 30.1 fills 10 .. 29 and the next starts at 30. A negative dx gives an end before the
        // start and fills nothing.
        int64_t e = i + 2 == count ? last : s + static_cast<int64_t>(ClampTo(std::trunc(dx), -1.0, 65536.0));
        if (e > last) e = last;
        for (int64_t j = s < 0 ? 0 : s; j <= e; ++j)
            curve[j] = CurvePoint(static_cast<double>(j), ClampTo(y0 + slope * static_cast<double>(j - s), low, high));
    }
}

// Builds control points around the fixed centre (128, 128), samples them and adds the brightness
// last. Positive contrast moves the end points inward along x, which steepens the curve; negative
// contrast moves them inward along y, which flattens it. With both at 0 the table is the identity.
void BuildLinearToneTable(double brightness, double contrast, uint32_t mode, uint8_t* table) {
    // Staying short of 1 keeps the end points apart from the centre: at 0.99 they lie at 125.73
    // and 129.27, so no segment has zero width.
    const double c = ClampTo(contrast, -0.99, 0.99);
    const double b = 255.0 * ClampTo(brightness, -1.0, 1.0);
    const uint32_t n = mode == 1 ? 3 : (mode == 3 ? 7 : 5);
    const uint32_t last = n - 1, mid = (n - 1) / 2;
    double px[7], py[7];
    px[mid] = 128.0;
    py[mid] = 128.0;
    if (c >= 0) {
        px[0] = 127.0 * c, py[0] = 0.0;
        px[last] = 255.0 - 127.0 * c, py[last] = 255.0;
    } else {
        px[0] = 0.0, py[0] = -127.0 * c;
        px[last] = 255.0, py[last] = 255.0 + 127.0 * c;
    }
    // At k = 1 the inner points lie on the straight line. Smaller k pulls them towards the end
    // values and bends the curve into an S: contrast 0.5 puts the lower one at (95.75, 32) where
    // the line would pass through 64.
    const double k = 1.0 - std::fabs(c);
    if (n >= 5) {
        px[mid - 1] = (px[0] + 128.0) / 2.0;
        py[mid - 1] = py[0] + (128.0 - py[0]) * k / 2.0;
        px[mid + 1] = (128.0 + px[last]) / 2.0;
        py[mid + 1] = py[last] - (py[last] - 128.0) * k / 2.0;
    }
    // Points 2 and 4 must already be set by the block above, as these two are placed between them
    // and the ends.
    if (n == 7) {
        px[1] = (px[0] + px[2]) / 2.0;
        py[1] = py[0] + (py[2] - py[0]) * k / 2.0;
        px[5] = (px[4] + px[6]) / 2.0;
        py[5] = py[6] - (py[6] - py[4]) * k / 2.0;
    }
    double points[14];
    for (uint32_t i = 0; i < n; ++i) points[2 * i] = px[i], points[2 * i + 1] = py[i];
    CurvePoint curve[256];
    // Entries below the first control point are reached by no segment and keep this 0; at contrast
    // 0.5 these are 0 .. 62.
    for (int i = 0; i < 256; ++i) curve[i] = CurvePoint(i, i <= 128 ? 0.0 : 255.0);
    SampleCurveSegments(points, n, curve, 256, 0.0, 255.0);
    // Brightness is a shift of up to 255 levels, applied after the contrast curve and clamped
    // again.
    for (int i = 0; i < 256; ++i) table[i] = static_cast<uint8_t>(ClampTo(curve[i].second + b, 0.0, 255.0));
}

// Runs a spline through five control points, turns its samples into straight pieces and reads one
// value per level from them. Brightness scales the heights by 1 + b instead of shifting them.
bool BuildSplineToneTable(double brightness, double contrast, double knee, uint8_t* table) {
    const double b = ClampTo(brightness, -1.0, 1.0);
    const double c = ClampTo(contrast, -0.99, 0.99);
    const double s = 64.0 * ClampTo(knee, 0.1, 0.9);
    const double m = 1.0 + b;
    PXArray<Point3D> control, out;
    PXArray<CurveSegment> segments;
    if (!ScratchResize(control, 5) || !ScratchResize(out, 256) || !ScratchResize(segments, 256)) return false;
    Point3D* p = control.Data();
    p[0] = {0.0, 0.0, 0.0};
    // Contrast moves this point right and down, and p[3] left and up. With knee 0.5, contrast 0.5
    // and brightness 0, s is 32 and the point is (80, -16); heights outside 0 .. 255 are clamped
    // only when the table is filled.
    p[1] = {s + c * (128.0 - s), (s - c * (128.0 - s)) * m, 0.0};
    p[2] = {128.0, 128.0 * m, 0.0};
    p[3] = {(255.0 - s) - c * (127.0 - s), ((255.0 - s) + c * (127.0 - s)) * m, 0.0};
    p[4] = {255.0, 255.0 * m, 0.0};
    std::memset(static_cast<void*>(out.Data()), 0, sizeof(Point3D) * 256);
    if (!ComputeSplineCurve(256, 5, 4, p, out.Data())) return false;
    const Point3D* o = out.Data();
    CurveSegment* seg = segments.Data();
    uint32_t count = 0;
    // Samples with equal x are skipped because their slope would divide by zero. At most 255
    // pieces result, which leaves room for the end record in the 256 entries.
    for (int i = 0; i < 255; ++i)
        if (o[i].x != o[i + 1].x)
            seg[count++] = {o[i].x, o[i].y, (o[i].y - o[i + 1].y) / (o[i].x - o[i + 1].x)};
    // Closes the last piece at x = 255. The search reads a record's successor, so this one serves
    // only as an end and its slope is not used.
    seg[count++] = {255.0, 255.0 * m, 1.0};
    table[0] = 0;
    uint32_t from = 0;
    for (int j = 1; j < 256; ++j) {
        double value = 0.0;
        // The search resumes at the piece found for the previous level, not after it, since one
        // piece can cover several levels. A level that no piece covers gets 0.
        for (uint32_t k = from; k + 1 < count; ++k) {
            if (seg[k].x <= j && seg[k + 1].x >= j) {
                value = ClampTo(seg[k].y + (j - seg[k].x) * seg[k].slope, 0.0, 255.0);
                from = k;
                break;
            }
        }
        table[j] = static_cast<uint8_t>(value);
    }
    return true;
}

// Scales by 256 on both sides, so gamma 1 is the identity. Gamma 2 takes level 64 to 256 *
// sqrt(0.25) = 128.
void BuildGammaTable(double gamma, uint8_t* table) {
    const double exponent = gamma == 0.0 ? 1.0 : 1.0 / gamma;
    for (int i = 0; i < 256; ++i) {
        const double v = 256.0 * std::pow(i * 0.00390625, exponent);
        table[i] = static_cast<uint8_t>(ClampTo(std::trunc(v), 0.0, 255.0));
    }
}

bool AdjustBrightnessContrastLinear(uint8_t* pixels, uint32_t width, uint32_t height, double brightness,
                                    double contrast, uint32_t channels, uint32_t stride, uint32_t mode,
                                    uint32_t flags, OperationStatus& st) {
    // Only NaN is refused; infinite values pass and are clamped when the table is built.
    if (!pixels || !ChannelsValid(channels) || std::isnan(brightness) || std::isnan(contrast))
        return SetError(st, PX_ERR_BADARG);
    uint8_t table[256];
    BuildLinearToneTable(brightness, contrast, mode, table);
    const bool rgb = channels == 3 || channels == 4;
    // When both bits are set, 0x100 wins over 0x200. Bit 0x1 is consulted only on the per-channel
    // path below.
    if (rgb && (flags & 0x100u)) return ApplyMeanBrightnessLut(pixels, width, height, channels, stride, table, st);
    if (rgb && (flags & 0x200u)) return ApplyLightnessLut(pixels, width, height, channels, stride, table, st);
    return ApplyToEveryChannel(pixels, width, height, channels, stride, table, (flags & 1u) != 0, st);
}

bool AdjustBrightnessContrastSpline(uint8_t* pixels, uint32_t width, uint32_t height, double brightness,
                                    double contrast, double knee, uint32_t channels, uint32_t stride,
                                    uint32_t flags, OperationStatus& st) {
    if (!pixels || !ChannelsValid(channels) || std::isnan(brightness) || std::isnan(contrast))
        return SetError(st, PX_ERR_BADARG);
    // Comes after the pointer and channel checks, so bad arguments are still reported, but before
    // the knee check, so a NaN knee passes here.
    if (brightness == 0.0 && contrast == 0.0) return true;
    if (std::isnan(knee)) return SetError(st, PX_ERR_BADARG);
    uint8_t table[256];
    if (!BuildSplineToneTable(brightness, contrast, knee, table)) return SetError(st, PX_ERR_OUTOFMEMORY);
    if ((channels == 3 || channels == 4) && (flags & 0x100u))
        return ApplyLightnessLut(pixels, width, height, channels, stride, table, st);
    return ApplyToEveryChannel(pixels, width, height, channels, stride, table, (flags & 1u) != 0, st);
}

bool ApplyGamma(uint8_t* pixels, uint32_t width, uint32_t height, uint32_t channels, uint32_t stride, double gamma,
                uint32_t flags, OperationStatus& st) {
    // The negated test refuses NaN as well as negative values.
    if (!pixels || !ChannelsValid(channels) || !(gamma >= 0.0)) return SetError(st, PX_ERR_BADARG);
    uint8_t table[256];
    BuildGammaTable(gamma, table);
    // Bit 0x1 has the opposite sense here from the two functions above: channel 3 is left alone
    // when it is clear.
    return ApplyToEveryChannel(pixels, width, height, channels, stride, table, (flags & 1u) == 0, st);
}

}  // namespace px
