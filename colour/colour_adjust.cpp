// Colour-adjustment bodies.
#include "colour/colour_adjust.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "colour/colour_converters.h"
#include "colour/colour_functions.h"
#include "colour/saturation_row.h"
#include "compose/row_blend.h"
#include "core/row_loop.h"
#include "core/sample_type.h"
#include "core/simd.h"
#include "core/thread_state.h"
#include "px6/px6_errors.h"

namespace px {
namespace {

bool RowCovered(uint32_t width, uint32_t channels, uint32_t stride) {
    return static_cast<uint64_t>(width) * channels <= stride;
}

bool RgbPixels(const void* pixels, uint32_t width, uint32_t channels, uint32_t stride) {
    return pixels && (channels == 3 || channels == 4) && RowCovered(width, channels, stride);
}

// Pairs (max, delta) of a byte pixel with delta <= max, stored row by row.
constexpr size_t kHsvPairs = 256 * 257 / 2;

inline size_t HsvPairIndex(int hi, int delta) { return static_cast<size_t>(hi * (hi + 1) / 2 + delta); }

// The HSV parts of a byte pixel as ConvertRgbToHsv works them out, without
// its branches: the maximum, max - min and the hue in degrees (0 for a grey).
// The channel holding the maximum is found in the order R, G, B; its hue
// term is (other difference) / delta plus 0, 2 or 4, times 60, with 360
// added below 0. The term without an offset adds 0.0, which leaves it as it
// is, and so does adding 0.0 at or above 0 (the hue is never -0.0).
struct ByteHsv {
    int hi;
    int delta;
    double hue;
};

inline ByteHsv HsvOfBytes(int r, int g, int b) {
    const int hi = std::max(r, std::max(g, b));
    const int delta = hi - std::min(r, std::min(g, b));
    const bool redTop = r == hi;
    const bool greenTop = !redTop && g == hi;
    const int n = redTop ? g - b : (greenTop ? b - r : r - g);
    const int offset = redTop ? 0 : (greenTop ? 2 : 4);
    double hue = static_cast<double>(n) / static_cast<double>(delta ? delta : 1);
    hue = (hue + static_cast<double>(offset)) * 60.0;
    hue += hue < 0.0 ? 360.0 : 0.0;
    return {hi, delta, delta ? hue : 0.0};
}

// Which of v, p, q, t each channel takes in the sextants 0 to 5 of
// ConvertHsvToRgb (6, a hue out of range, takes the last).
constexpr uint8_t kSextantRed[7] = {0, 2, 1, 1, 3, 0, 0};
constexpr uint8_t kSextantGreen[7] = {3, 0, 0, 2, 1, 1, 1};
constexpr uint8_t kSextantBlue[7] = {1, 1, 3, 0, 0, 2, 2};

// One row of the vibrance: the pixel's HSV, S' from the table of pairs, and
// back through ConvertHsvToRgb's steps and the byte conversion. With S' = 0
// those steps give v on each channel, as the early return of the converter
// does, so it needs no test of its own.
template <uint32_t Channels>
void VibranceRow(uint8_t* p, uint32_t width, const double* curve) {
    for (uint32_t x = 0; x < width; ++x, p += Channels) {
        const ByteHsv hsv = HsvOfBytes(p[0], p[1], p[2]);
        const double s = curve[HsvPairIndex(hsv.hi, hsv.delta)];
        const double v = static_cast<double>(hsv.hi);
        const double h60 = (hsv.hue == 360.0 ? 0.0 : hsv.hue) / 60.0;
        int sextant;
        double whole;
        CPXColorConversion::TruncateHue(h60, &sextant, &whole);
        const double f = h60 - whole;
        const uint8_t bytes[4] = {CPXColorConversion::detail::ByteWithBias(v),
                                  CPXColorConversion::detail::ByteWithBias((1.0 - s) * v),
                                  CPXColorConversion::detail::ByteWithBias((1.0 - s * f) * v),
                                  CPXColorConversion::detail::ByteWithBias((1.0 - s * (1.0 - f)) * v)};
        p[0] = bytes[kSextantRed[sextant]];
        p[1] = bytes[kSextantGreen[sextant]];
        p[2] = bytes[kSextantBlue[sextant]];
    }
}

// The red-eye test of a pixel: S > percent / 100 and a hue in the window.
// S and the threshold are the rounded quotients delta / max and percent /
// 100; two different quotients of integers this small lie too far apart to
// round to one double, so comparing delta * 100 with percent * max gives
// the same answer without a division.
struct RedEyeWindow {
    uint64_t percent;
    double above;  // 300 + t
    double below;  // t
};

void RedEyeRow(uint8_t* p, uint32_t width, const RedEyeWindow& w) {
    for (uint32_t x = 0; x < width; ++x, p += 3) {
        const ByteHsv hsv = HsvOfBytes(p[0], p[1], p[2]);
        const bool saturated = static_cast<uint64_t>(hsv.delta) * 100u > w.percent * static_cast<uint64_t>(hsv.hi);
        const bool inWindow = (w.above < hsv.hue && hsv.hue < 360.0) || hsv.hue < w.below;
        const uint8_t mended = static_cast<uint8_t>((p[1] + p[2]) / 2);
        p[0] = saturated && inWindow ? mended : p[0];
    }
}

}  // namespace

bool ModifyImageSaturation(uint8_t* pixels, uint32_t width, uint32_t height, uint32_t channels, uint32_t stride,
                           double saturation, OperationStatus& st) {
    OperationScope scope;
    if (!RgbPixels(pixels, width, channels, stride)) return SetError(st, PX_ERR_BADARG);
    const double s = saturation;
    const double coefficients[4] = {(1.0 - s) * kSaturationWeightR, (1.0 - s) * kSaturationWeightG,
                                    (1.0 - s) * kSaturationWeightB, s};
    const auto row = PickRowFn(SimdKind::kAvx2, SaturationRowAvx2, SaturationRowScalar);
    return ForEachRow(height, st, [&](uint32_t y) {
        row(pixels + static_cast<size_t>(y) * stride, width, channels, coefficients);
    });
}

bool Vibrance(uint8_t* pixels, uint32_t width, uint32_t height, uint32_t channels, uint32_t stride, double amount,
              uint32_t flags, OperationStatus& st) {
    if (!RgbPixels(pixels, width, channels, stride)) return SetError(st, PX_ERR_BADARG);
    const bool power = (flags & 1u) != 0;
    double a = amount;
    if (power && a < 0) a = 0;
    const double exponent = power ? 1.0 / a : 0.0;
    const double bump = a * 0.25 * (1.0 / std::sqrt(2.0 * 3.14159265358979323846));
    // S' depends on the pixel only through S = delta / max, so the curve is
    // worked out once per (max, delta) pair and the rows read it back.
    std::vector<double> curve(kHsvPairs);
    for (int hi = 0; hi < 256; ++hi)
        for (int delta = 0; delta <= hi; ++delta) {
            const double s = hi == 0 ? 0.0 : static_cast<double>(delta) / static_cast<double>(hi);
            double out;
            if (power) {
                out = std::pow(s, exponent);
            } else {
                const double d = 10.0 * s - 5.0;
                out = s + bump * std::exp(-(d * d) / 2.0);
            }
            curve[HsvPairIndex(hi, delta)] = out;
        }
    const double* table = curve.data();
    for (uint32_t y = 0; y < height; ++y) {
        uint8_t* row = pixels + static_cast<size_t>(y) * stride;
        if (channels == 3)
            VibranceRow<3>(row, width, table);
        else
            VibranceRow<4>(row, width, table);
    }
    return true;
}

template <typename T>
bool SimpleWhitePointCorrection(T* pixels, uint32_t width, uint32_t height, uint32_t channels, uint32_t stride,
                                uint32_t whiteR, uint32_t whiteG, uint32_t whiteB, uint32_t flags,
                                OperationStatus& st) {
    if (!RgbPixels(pixels, width, channels, stride)) return SetError(st, PX_ERR_BADARG);
    const uint32_t top = SampleMax<T>::value;
    const uint32_t white[3] = {whiteR & top, whiteG & top, whiteB & top};
    if (!white[0] || !white[1] || !white[2]) return SetError(st, PX_ERR_BADARG);
    const double target = (flags & 1u) ? static_cast<double>((white[0] + white[1] + white[2]) / 3u) : top;
    const double f[3] = {target / white[0], target / white[1], target / white[2]};
    for (uint32_t y = 0; y < height; ++y) {
        T* p = pixels + static_cast<size_t>(y) * stride;
        for (uint32_t x = 0; x < width; ++x, p += channels) {
            for (int c = 0; c < 3; ++c) {
                const double v = std::trunc(p[c] * f[c]);
                p[c] = v < 1.0 ? 0 : (v > top - 1 ? static_cast<T>(top) : static_cast<T>(v));
            }
        }
    }
    return true;
}

template bool SimpleWhitePointCorrection<uint8_t>(uint8_t*, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t,
                                                  uint32_t, uint32_t, uint32_t, OperationStatus&);
template bool SimpleWhitePointCorrection<uint16_t>(uint16_t*, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t,
                                                   uint32_t, uint32_t, uint32_t, OperationStatus&);

bool ApplyRedEyeFilter(uint8_t* pixels, uint32_t width, uint32_t height, const RECT* area,
                       uint32_t saturationPercent, uint32_t hueLevel, OperationStatus& st) {
    if (!pixels || !area || width == 0 || height == 0) return SetError(st, PX_ERR_BADARG);
    const double t = static_cast<double>((static_cast<int64_t>(hueLevel) - 50) / 3);
    const int64_t left = std::max<int64_t>(area->left, 0), top = std::max<int64_t>(area->top, 0);
    const int64_t right = std::min<int64_t>(area->right, width), bottom = std::min<int64_t>(area->bottom, height);
    if (left >= right || top >= bottom) return true;
    const size_t stride = static_cast<size_t>(width) * 3;
    const RedEyeWindow window{saturationPercent, 300.0 + t, t};
    for (int64_t y = top; y < bottom; ++y) {
        uint8_t* p = pixels + static_cast<size_t>(y) * stride + static_cast<size_t>(left) * 3;
        RedEyeRow(p, static_cast<uint32_t>(right - left), window);
    }
    return true;
}

bool ComputeNormalizedDifference(const uint8_t* a, const uint8_t* b, uint32_t width, uint32_t height,
                                 uint32_t channels, uint32_t stride, uint8_t* dst, OperationStatus& st) {
    OperationScope scope;
    if (!a || !b || !dst || !RowCovered(width, channels, stride)) return SetError(st, PX_ERR_BADARG);
    const size_t rowSamples = static_cast<size_t>(width) * channels;
    // Two passes over the inputs instead of a scratch copy of the
    // differences: the range first, then the mapped values.
    int lowest = 0, highest = 0;
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* pa = a + static_cast<size_t>(y) * stride;
        const uint8_t* pb = b + static_cast<size_t>(y) * stride;
        for (size_t i = 0; i < rowSamples; ++i) {
            const int d = pa[i] - pb[i];
            lowest = std::min(lowest, d);
            highest = std::max(highest, d);
        }
    }
    const int range = highest - lowest;
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* pa = a + static_cast<size_t>(y) * stride;
        const uint8_t* pb = b + static_cast<size_t>(y) * stride;
        uint8_t* out = dst + static_cast<size_t>(y) * stride;
        for (size_t i = 0; i < rowSamples; ++i)
            out[i] = range ? static_cast<uint8_t>((pa[i] - pb[i] - lowest) * 255 / range) : 0;
    }
    return true;
}

bool BlendWithSolidColor(uint8_t* pixels, uint32_t width, uint32_t height, uint32_t stride, uint32_t color,
                         double opacity, uint32_t flags, OperationStatus& st) {
    OperationScope scope;
    const uint32_t step = (flags & 2u) ? 4 : 3;
    if (!pixels || !RowCovered(width, step, stride)) return SetError(st, PX_ERR_BADARG);
    double forward[256], inverse[256];
    BuildOpacityTables<uint8_t>(opacity, forward, inverse, nullptr, nullptr, 256);
    const uint8_t r = color & 0xFF, g = (color >> 8) & 0xFF, b = (color >> 16) & 0xFF;
    const bool bgr = (flags & 1u) != 0;
    const double term[3] = {forward[bgr ? b : r], forward[g], forward[bgr ? r : b]};
    return ForEachRow(height, st, [&](uint32_t y) {
        uint8_t* p = pixels + static_cast<size_t>(y) * stride;
        for (uint32_t x = 0; x < width; ++x, p += step) {
            p[0] = static_cast<uint8_t>(inverse[p[0]] + term[0]);
            p[1] = static_cast<uint8_t>(inverse[p[1]] + term[1]);
            p[2] = static_cast<uint8_t>(inverse[p[2]] + term[2]);
        }
    });
}

}  // namespace px
