// Colour-adjustment bodies.
#include "colour/colour_adjust.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "colour/hsv_block.h"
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

// Rows are worked in blocks of pixels, in three steps: the integer parts
// of each pixel's HSV, then the floating-point steps (hsv_block.h), the
// same on every pixel, then the bytes written back.
//
// The integer parts as ConvertRgbToHsv has them: the maximum, max - min,
// and the hue term's numerator and offset for the channel holding the
// maximum (found in the order R, G, B): the hue is (numerator / delta +
// offset) * 60, plus 360 below 0. The red term has no offset in the
// converter; adding 0.0 leaves it as it is (it is never -0.0). A grey has
// delta 0; it gets the divisor 1 and, since its maximum is found on R and
// its numerator is 0, the hue 0, as the converter gives it. The hue of a
// byte pixel lies between 0 and 360 - 60 / 255.
inline void SetHsvTerms(HsvBlock& block, uint32_t i, int r, int g, int b) {
    const int hi = std::max(r, std::max(g, b));
    const int delta = hi - std::min(r, std::min(g, b));
    // 0, 1 or 2 for a maximum on R, G or B, without branches: the order of
    // the channels is random in a photo's noise.
    const int channel = static_cast<int>(r != hi) * (1 + static_cast<int>(g != hi));
    const int numerators[3] = {g - b, b - r, r - g};
    block.numerator[i] = numerators[channel];
    block.divisor[i] = delta + static_cast<int>(delta == 0);
    block.offset[i] = 2 * channel;
    block.hi[i] = hi;
    block.delta[i] = delta;
    block.pair[i] = static_cast<int32_t>(HsvPairIndex(hi, delta));
}

// The entries after the last of n pixels up to the next multiple of 4
// become copies of it, for the kernels that work two or four at a time.
inline void PadBlock(HsvBlock& b, uint32_t n) {
    for (uint32_t i = n; i % 4 != 0; ++i) {
        b.numerator[i] = b.numerator[n - 1];
        b.divisor[i] = b.divisor[n - 1];
        b.offset[i] = b.offset[n - 1];
        b.hi[i] = b.hi[n - 1];
        b.delta[i] = b.delta[n - 1];
        b.pair[i] = b.pair[n - 1];
        b.s[i] = b.s[n - 1];
    }
}

// Which of the bytes of v, p, q and t (shifts into the packed word) each
// channel takes in the sextants 0 to 5 of ConvertHsvToRgb.
constexpr uint32_t kV = 0, kP = 8, kQ = 16, kT = 24;
constexpr uint8_t kSextantShifts[6][3] = {{kV, kT, kP}, {kQ, kV, kP}, {kP, kV, kT},
                                          {kP, kQ, kV}, {kT, kP, kV}, {kV, kP, kQ}};

// The kernels of the blocks' steps, picked once per call.
struct HsvKernels {
    HsvTermsFn terms;
    VibranceBlockFn vibrance;
    RedEyeBlockFn redEye;
};

// One row of the vibrance: the pixel's HSV parts, S' from the table of
// pairs, and back through ConvertHsvToRgb's steps and the byte conversion.
// With the hue below 360, the converter's test for 360 never holds and its
// sextant is the whole part of hue / 60, 0 to 5. With S' = 0 its steps give
// v on each channel, as its early return does, so that needs no test of its
// own. v is a whole number, so its byte is the maximum itself.
template <uint32_t Channels>
void VibranceRow(uint8_t* row, uint32_t width, const double* curve, const HsvKernels& kernels) {
    HsvBlock parts;
    uint32_t bytes[kHsvBlockPixels];
    int32_t sextant[kHsvBlockPixels];
    for (uint32_t x0 = 0; x0 < width; x0 += kHsvBlockPixels) {
        const uint32_t n = std::min(kHsvBlockPixels, width - x0);
        uint8_t* p = row + static_cast<size_t>(x0) * Channels;
        kernels.terms(p, Channels, n, parts);
        // The table is read in a loop of its own, so that many of its reads
        // are under way at once.
        for (uint32_t i = 0; i < n; ++i) parts.s[i] = curve[parts.pair[i]];
        PadBlock(parts, n);
        kernels.vibrance(parts, n, sextant, bytes);
        for (uint32_t i = 0; i < n; ++i, p += Channels) {
            const uint8_t* shift = kSextantShifts[sextant[i]];
            p[0] = static_cast<uint8_t>(bytes[i] >> shift[0]);
            p[1] = static_cast<uint8_t>(bytes[i] >> shift[1]);
            p[2] = static_cast<uint8_t>(bytes[i] >> shift[2]);
        }
    }
}

// One row of the red eye: the window test of the block steps, then p0 =
// (p1 + p2) / 2 where it holds.
void RedEyeRow(uint8_t* p, uint32_t width, const RedEyeWindow& w, const HsvKernels& kernels) {
    HsvBlock parts;
    uint8_t mend[kHsvBlockPixels];
    for (uint32_t x0 = 0; x0 < width; x0 += kHsvBlockPixels) {
        const uint32_t n = std::min(kHsvBlockPixels, width - x0);
        kernels.terms(p, 3, n, parts);
        PadBlock(parts, n);
        kernels.redEye(parts, n, w, mend);
        for (uint32_t i = 0; i < n; ++i, p += 3) {
            const uint8_t mended = static_cast<uint8_t>((p[1] + p[2]) / 2);
            p[0] = mend[i] ? mended : p[0];
        }
    }
}

// The kernels of this processor (AVX2, else SSE2), or the scalar twins.
HsvKernels PickHsvKernels() {
    return {PickRowFn(SimdKind::kSse2, HsvTermsSse2, HsvTermsScalar),
            PickRowFn(SimdKind::kAvx2, VibranceBlockAvx2,
                      PickRowFn(SimdKind::kSse2, VibranceBlockSse2, VibranceBlockScalar)),
            PickRowFn(SimdKind::kAvx2, RedEyeBlockAvx2,
                      PickRowFn(SimdKind::kSse2, RedEyeBlockSse2, RedEyeBlockScalar))};
}

// The hue of pixel i of a block.
double BlockHue(const HsvBlock& b, uint32_t i) {
    double h = (static_cast<double>(b.numerator[i]) / static_cast<double>(b.divisor[i]) +
                static_cast<double>(b.offset[i])) *
               60.0;
    h += h < 0.0 ? 360.0 : 0.0;
    return h;
}

// Byte of a value as the converters' ByteWithBias: trunc(clamp(v + 0.05,
// 0, 255)), not a number giving 0.
uint32_t BiasedByte(double v) {
    v += 0.05;
    const double above = v > 0.0 ? v : 0.0;
    return static_cast<uint32_t>(above < 255.0 ? above : 255.0);
}

}  // namespace

void HsvTermsScalar(const uint8_t* pixels, uint32_t channels, uint32_t n, HsvBlock& block) {
    for (uint32_t i = 0; i < n; ++i, pixels += channels) SetHsvTerms(block, i, pixels[0], pixels[1], pixels[2]);
}

void VibranceBlockScalar(const HsvBlock& b, uint32_t n, int32_t* sextant, uint32_t* bytes) {
    for (uint32_t i = 0; i < n; ++i) {
        const double h60 = BlockHue(b, i) / 60.0;
        const int32_t whole = static_cast<int32_t>(h60);
        const double f = h60 - static_cast<double>(whole);
        const double s = b.s[i], v = static_cast<double>(b.hi[i]);
        sextant[i] = whole;
        bytes[i] = static_cast<uint32_t>(b.hi[i]) | BiasedByte((1.0 - s) * v) << kP |
                   BiasedByte((1.0 - s * f) * v) << kQ | BiasedByte((1.0 - s * (1.0 - f)) * v) << kT;
    }
}

void RedEyeBlockScalar(const HsvBlock& b, uint32_t n, const RedEyeWindow& w, uint8_t* mend) {
    for (uint32_t i = 0; i < n; ++i) {
        const double h = BlockHue(b, i);
        const bool saturated = b.delta[i] * 100 > w.percent * b.hi[i];
        mend[i] = static_cast<uint8_t>(saturated && ((w.above < h && h < 360.0) || h < w.below));
    }
}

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
    const HsvKernels kernels = PickHsvKernels();
    for (uint32_t y = 0; y < height; ++y) {
        uint8_t* row = pixels + static_cast<size_t>(y) * stride;
        if (channels == 3)
            VibranceRow<3>(row, width, table, kernels);
        else
            VibranceRow<4>(row, width, table, kernels);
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
    // S is at most 1, so a threshold of 100 % or more takes no pixel, as
    // 100 % does.
    const RedEyeWindow window{static_cast<int32_t>(std::min<uint32_t>(saturationPercent, 100)), 300.0 + t, t};
    const HsvKernels kernels = PickHsvKernels();
    for (int64_t y = top; y < bottom; ++y) {
        uint8_t* p = pixels + static_cast<size_t>(y) * stride + static_cast<size_t>(left) * 3;
        RedEyeRow(p, static_cast<uint32_t>(right - left), window, kernels);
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
