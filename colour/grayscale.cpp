// Grayscale conversion bodies. The row loops are templates on the sample
// order so the inner loops carry no per-pixel flag test.
#include "colour/grayscale.h"

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "colour/gray_rows.h"
#include "core/banding.h"
#include "core/row_loop.h"
#include "core/sample_type.h"
#include "core/simd.h"
#include "px6/px6_errors.h"

namespace px {
namespace {

// The weights add up to 1024, so the shift by 10 maps equal samples to themselves and white stays
// at full scale.
constexpr uint32_t kWeightR = 306, kWeightG = 601, kWeightB = 117;

// Strides count samples, not bytes. stride1 belongs to the colour rows and stride2 to the gray
// rows; the in-place conversions have no gray rows and pass width for stride2. The row length is
// computed in 64 bits, as width * channels could wrap in 32 and let a short stride through.
template <typename T>
bool GrayArgsOk(const void* a, const void* b, uint32_t width, uint32_t channels, uint32_t stride1,
                uint32_t stride2) {
    if (!a || !b || (channels != 3 && channels != 4)) return false;
    const uint64_t row = static_cast<uint64_t>(width) * channels;
    return stride1 >= row && stride2 >= width;
}

// Weights in units of 1 / 1024, signed because a caller may pass negative ones.
struct IntWeights {
    int64_t r, g, b;
};

IntWeights ToIntWeights(double wR, double wG, double wB) {
    // trunc(w * 1024), clamped to a range whose products cannot overflow.
    auto one = [](double w) -> int64_t {
        // Truncation turns 0.299, 0.587 and 0.114 into 306, 601 and 116. The last is one less than
        // kWeightB, so passing these weights can give slightly different grays from the
        // fixed-weight conversion.
        const double v = std::trunc(w * 1024.0);
        // Only NaN differs from itself; it has to be caught here because the clamp lets it through
        // and its conversion to an integer is undefined.
        if (!(v == v)) return 0;
        // With 16-bit samples three products reach at most 3 * 4.0e12 * 65535, about 7.9e17, well
        // inside int64_t.
        return static_cast<int64_t>(std::clamp(v, -4.0e12, 4.0e12));
    };
    return {one(wR), one(wG), one(wB)};
}

// The clamp is needed because the weights need not add up to 1 and may be negative. Weights of 1,
// 1, 1 on samples of 200 give 600, stored as 255 in 8 bits; a negative sum becomes 0.
template <typename T>
inline T WeightedGray(const IntWeights& w, T r, T g, T b) {
    const int64_t v = (w.r * r + w.g * g + w.b * b) >> 10;
    return static_cast<T>(std::clamp<int64_t>(v, 0, SampleMax<T>::value));
}

// Works in place and writes the gray to the first three samples; a fourth one is left as it was.
// Rows y0 up to but not including y1 are handled.
template <typename T, bool kBgr>
void LumaRows(T* pixels, uint32_t width, uint32_t y0, uint32_t y1, uint32_t channels, uint32_t stride) {
    for (uint32_t y = y0; y < y1; ++y) {
        T* p = pixels + static_cast<size_t>(y) * stride;
        for (uint32_t x = 0; x < width; ++x, p += channels) {
            const T r = p[kBgr ? 2 : 0], g = p[1], b = p[kBgr ? 0 : 2];
            const T v = ComputeLuma(r, g, b);
            p[0] = p[1] = p[2] = v;
        }
    }
}

template <typename T, bool kBgr>
void SingleRows(const T* src, uint32_t width, uint32_t y0, uint32_t y1, uint32_t channels, uint32_t srcStride,
                T* dst, uint32_t dstStride) {
    for (uint32_t y = y0; y < y1; ++y) {
        const T* s = src + static_cast<size_t>(y) * srcStride;
        T* d = dst + static_cast<size_t>(y) * dstStride;
        for (uint32_t x = 0; x < width; ++x, s += channels) {
            // The samples are widened to 32 bits before multiplying. Even three 16-bit samples of
            // 65535 add up to 65535 * 1024 = 67107840, which fits.
            const uint32_t r = s[kBgr ? 2 : 0], g = s[1], b = s[kBgr ? 0 : 2];
            d[x] = static_cast<T>((kWeightR * r + kWeightG * g + kWeightB * b) >> 10);
        }
    }
}

}  // namespace

// Red is at index 0 or 2 and blue at the other end, hence 2 - ri. The pixel (10, 20, 30) in R, G,
// B order gives 18590 >> 10 = 18. The SSSE3 form may be chosen in its place, so a change to the
// formula or rounding has to be made in both.
void GrayRow8Scalar(const uint8_t* src, uint8_t* dst, uint32_t width, uint32_t channels, bool bgr) {
    const uint32_t ri = bgr ? 2 : 0, bi = 2 - ri;
    for (uint32_t x = 0; x < width; ++x, src += channels)
        dst[x] = static_cast<uint8_t>((kWeightR * src[ri] + kWeightG * src[1] + kWeightB * src[bi]) >> 10);
}

// Adds green and red first, then blue, and truncates. Another order can round differently and move
// a sum near a whole number to the next level. The results also differ from the integer weights:
// blue 184 alone is 20.976 and gives 20 here, but 117 * 184 >> 10 gives 21.
template <typename T>
T ComputeLuma(T r, T g, T b) {
    double v = g * 0.587 + r * 0.299;
    v = v + b * 0.114;
    return static_cast<T>(v);
}

template <typename T>
bool ImageToGrayScale(T* pixels, uint32_t width, uint32_t height, uint32_t channels, uint32_t stride,
                      uint32_t flags, OperationStatus& st) {
    if (!GrayArgsOk<T>(pixels, pixels, width, channels, stride, width)) return SetError(st, PX_ERR_BADARG);
    // Bit 0 of flags means B, G, R order. It is tested once here and passed on as a template
    // argument.
    if (flags & 1)
        LumaRows<T, true>(pixels, width, 0, height, channels, stride);
    else
        LumaRows<T, false>(pixels, width, 0, height, channels, stride);
    return true;
}

template <typename T>
bool ImageToGrayScaleWeighted(T* pixels, uint32_t width, uint32_t height, uint32_t channels, uint32_t stride,
                              double wR, double wG, double wB, uint32_t flags, OperationStatus& st) {
    if (!GrayArgsOk<T>(pixels, pixels, width, channels, stride, width)) return SetError(st, PX_ERR_BADARG);
    const IntWeights w = ToIntWeights(wR, wG, wB);
    const uint32_t ri = (flags & 1) ? 2 : 0, bi = 2 - ri;
    for (uint32_t y = 0; y < height; ++y) {
        T* p = pixels + static_cast<size_t>(y) * stride;
        for (uint32_t x = 0; x < width; ++x, p += channels) {
            // The gray is computed from all three samples before any of them is overwritten.
            const T v = WeightedGray<T>(w, p[ri], p[1], p[bi]);
            p[0] = p[1] = p[2] = v;
        }
    }
    return true;
}

// Leaves src unchanged and writes one gray sample per pixel to dst. Only 8-bit rows go through the
// row kernel picked below; 16-bit rows use SingleRows with the same weights and shift.
template <typename T>
bool ImageToGrayScaleSingle(const T* src, uint32_t width, uint32_t height, uint32_t channels, uint32_t srcStride,
                            T* dst, uint32_t dstStride, uint32_t flags, OperationStatus& st) {
    if (!GrayArgsOk<T>(src, dst, width, channels, srcStride, dstStride)) return SetError(st, PX_ERR_BADARG);
    // An empty image counts as success and never reaches the band split.
    if (width == 0 || height == 0) return true;
    const bool bgr = (flags & 1) != 0;
    // The 16-bit instantiation discards the branch that uses row8, hence the attribute.
    [[maybe_unused]] const auto row8 = PickRowFn(SimdKind::kSsse3, GrayRow8Ssse3, GrayRow8Scalar);
    // Each call of the lambda writes only the rows of its own band, and everything it captures is
    // only read, so bands do not depend on each other or on their order. A code other than 0 from
    // RunBanded ends up in st.
    const uint32_t code = RunBanded(flags, width, height, [&](const RECT& band) -> uint32_t {
        const auto y0 = static_cast<uint32_t>(band.top), y1 = static_cast<uint32_t>(band.bottom);
        if constexpr (std::is_same_v<T, uint8_t>) {
            for (uint32_t y = y0; y < y1; ++y)
                row8(src + static_cast<size_t>(y) * srcStride, dst + static_cast<size_t>(y) * dstStride, width,
                     channels, bgr);
        } else if (bgr)
            SingleRows<T, true>(src, width, y0, y1, channels, srcStride, dst, dstStride);
        else
            SingleRows<T, false>(src, width, y0, y1, channels, srcStride, dst, dstStride);
        return 0;
    });
    if (code) return SetError(st, code);
    return true;
}

// Uses the caller's weights and walks all rows directly, without bands or a row kernel. An empty
// image passes through the loops untouched and returns true.
template <typename T>
bool ImageToGrayScaleSingleWeighted(const T* src, uint32_t width, uint32_t height, uint32_t channels,
                                    uint32_t srcStride, T* dst, uint32_t dstStride, double wR, double wG, double wB,
                                    uint32_t flags, OperationStatus& st) {
    if (!GrayArgsOk<T>(src, dst, width, channels, srcStride, dstStride)) return SetError(st, PX_ERR_BADARG);
    const IntWeights w = ToIntWeights(wR, wG, wB);
    const uint32_t ri = (flags & 1) ? 2 : 0, bi = 2 - ri;
    for (uint32_t y = 0; y < height; ++y) {
        const T* s = src + static_cast<size_t>(y) * srcStride;
        T* d = dst + static_cast<size_t>(y) * dstStride;
        for (uint32_t x = 0; x < width; ++x, s += channels) d[x] = WeightedGray<T>(w, s[ri], s[1], s[bi]);
    }
    return true;
}

#define PX_GRAY_INSTANTIATE(T)                                                                                    \
    template T ComputeLuma<T>(T, T, T);                                                                           \
    template bool ImageToGrayScale<T>(T*, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, OperationStatus&);    \
    template bool ImageToGrayScaleWeighted<T>(T*, uint32_t, uint32_t, uint32_t, uint32_t, double, double, double, \
                                              uint32_t, OperationStatus&);                                        \
    template bool ImageToGrayScaleSingle<T>(const T*, uint32_t, uint32_t, uint32_t, uint32_t, T*, uint32_t,       \
                                            uint32_t, OperationStatus&);                                          \
    template bool ImageToGrayScaleSingleWeighted<T>(const T*, uint32_t, uint32_t, uint32_t, uint32_t, T*,         \
                                                    uint32_t, double, double, double, uint32_t, OperationStatus&);
// Only 8- and 16-bit unsigned samples are instantiated, the widths for which the overflow bounds
// above hold.
PX_GRAY_INSTANTIATE(unsigned char)
PX_GRAY_INSTANTIATE(unsigned short)
#undef PX_GRAY_INSTANTIATE

}  // namespace px
