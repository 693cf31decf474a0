// Colour-adjustment bodies.
#include "colour/colour_adjust.h"

#include <algorithm>
#include <cmath>

#include "colour/colour_converters.h"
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
    const CPXColorConversion::Conv_RGB_dbl_To_HSV_dbl toHsv;
    const CPXColorConversion::Conv_HSV_dbl_To_RGB_byte toRgb;
    for (uint32_t y = 0; y < height; ++y) {
        uint8_t* p = pixels + static_cast<size_t>(y) * stride;
        for (uint32_t x = 0; x < width; ++x, p += channels) {
            double h, s, v;
            toHsv.Convert(p[0], p[1], p[2], &h, &s, &v);
            if (power) {
                s = std::pow(s, exponent);
            } else {
                const double d = 10.0 * s - 5.0;
                s = s + bump * std::exp(-(d * d) / 2.0);
            }
            toRgb.Convert(h, s, v, &p[0], &p[1], &p[2]);
        }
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
    const double threshold = saturationPercent / 100.0;
    const double t = static_cast<double>((static_cast<int64_t>(hueLevel) - 50) / 3);
    const int64_t left = std::max<int64_t>(area->left, 0), top = std::max<int64_t>(area->top, 0);
    const int64_t right = std::min<int64_t>(area->right, width), bottom = std::min<int64_t>(area->bottom, height);
    if (left >= right || top >= bottom) return true;
    const size_t stride = static_cast<size_t>(width) * 3;
    const CPXColorConversion::Conv_RGB_dbl_To_HSV_dbl toHsv;
    for (int64_t y = top; y < bottom; ++y) {
        uint8_t* p = pixels + static_cast<size_t>(y) * stride + static_cast<size_t>(left) * 3;
        for (int64_t x = left; x < right; ++x, p += 3) {
            double h, s, v;
            toHsv.Convert(p[0], p[1], p[2], &h, &s, &v);
            if (s > threshold && ((300.0 + t < h && h < 360.0) || h < t))
                p[0] = static_cast<uint8_t>((p[1] + p[2]) / 2);
        }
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
