// Numeric conversion, normalisation and clamping.
#include "core/buffer/numeric_conversion.h"

#include <cfloat>
#include <cmath>
#include <limits>
#include <type_traits>

#include "core/buffer/row_kernels.h"
#include "core/checked_size.h"
#include "core/progress.h"
#include "core/row_loop.h"
#include "core/simd.h"
#include "core/thread_state.h"
#include "px6/px6_errors.h"

double Clamp(double value, const double& low, const double& high) { return px::ClampValue(value, low, high); }

float Clamp(float value, const float& low, const float& high) { return px::ClampValue(value, low, high); }

namespace {

// Rows of `stride` samples hold width * channels samples; channels > 0.
bool RowsHold(uint32_t width, uint32_t channels, uint32_t stride, uint32_t* rowSamples) {
    return channels != 0 && px::CheckedMul(width, channels, rowSamples) && stride >= *rowSamples;
}

// The argument test of the conversions between integer and floating-point
// images: both buffers given, and both strides holding the width * channels
// samples of a row (to *count). Otherwise 5 in util.error and false.
template <typename TI>
bool ConversionRowsHold(CPXImgUtilT<TI>& util, const void* src, const void* dst, uint32_t width, uint32_t channels,
                        uint32_t srcStride, uint32_t dstStride, uint32_t* count) {
    if (!src || !dst || !RowsHold(width, channels, srcStride, count) || dstStride < *count) {
        util.error = PX_ERR_BADARG;
        return false;
    }
    return true;
}

template <typename T>
constexpr T LowestSample() {
    if constexpr (std::is_floating_point_v<T>)
        return -std::numeric_limits<T>::max();
    else
        return 0;
}

}  // namespace

namespace px {

void ConvertBytesToFloatRow(const uint8_t* src, uint32_t count, float* dst, float scale) {
    const double s = scale;
    for (uint32_t i = 0; i < count; ++i) dst[i] = static_cast<float>(src[i] * s);
}

void ConvertFloatsToBytesRow(const float* src, uint32_t count, uint8_t* dst, float scale) {
    for (uint32_t i = 0; i < count; ++i) dst[i] = static_cast<uint8_t>(ClampValue(src[i] * scale, 0.0f, 255.0f));
}

}  // namespace px

template <typename TI, typename TF>
bool IntegerToFloatingPoint(CPXImgUtilT<TI>& util, const TI* src, uint32_t width, uint32_t height, uint32_t channels,
                            uint32_t srcStride, TF* dst, uint32_t dstStride, double scale) {
    uint32_t count = 0;
    if (!ConversionRowsHold(util, src, dst, width, channels, srcStride, dstStride, &count)) return false;
    const TF s = static_cast<TF>(scale);
    if constexpr (std::is_same_v<TI, unsigned char> && std::is_same_v<TF, float>) {
        // Outputs larger than the caches are written with streaming stores.
        const bool streaming = px::SimdAvailable(px::SimdKind::kSse2Rows) &&
                               uint64_t{count} * height * sizeof(float) >= px::kStreamingStoreBytes;
        const auto row = streaming ? px::ConvertBytesToFloatRowSse2Streaming
                                   : px::PickRowFn(px::SimdKind::kSse2Rows, px::ConvertBytesToFloatRowSse2,
                                                   px::ConvertBytesToFloatRow);
        for (uint32_t y = 0; y < height; ++y) row(px::RowAt(src, srcStride, y), count, px::RowAt(dst, dstStride, y), s);
        if (streaming) px::StreamingStoreFence();
    } else {
        const double sd = s;
        for (uint32_t y = 0; y < height; ++y) {
            const TI* in = px::RowAt(src, srcStride, y);
            TF* out = px::RowAt(dst, dstStride, y);
            for (uint32_t i = 0; i < count; ++i) out[i] = static_cast<TF>(in[i] * sd);
        }
    }
    return true;
}

template <typename TF, typename TI>
bool FloatingPointToInteger(CPXImgUtilT<TI>& util, const TF* src, uint32_t width, uint32_t height, uint32_t channels,
                            uint32_t srcStride, TI* dst, uint32_t dstStride, double scale) {
    uint32_t count = 0;
    if (!ConversionRowsHold(util, src, dst, width, channels, srcStride, dstStride, &count)) return false;
    const TF s = static_cast<TF>(scale);
    if constexpr (std::is_same_v<TI, unsigned char> && std::is_same_v<TF, float>) {
        const auto row =
            px::PickRowFn(px::SimdKind::kSse2Rows, px::ConvertFloatsToBytesRowSse2, px::ConvertFloatsToBytesRow);
        for (uint32_t y = 0; y < height; ++y) row(px::RowAt(src, srcStride, y), count, px::RowAt(dst, dstStride, y), s);
    } else {
        const TF top = static_cast<TF>(util.maximum);
        for (uint32_t y = 0; y < height; ++y) {
            const TF* in = px::RowAt(src, srcStride, y);
            TI* out = px::RowAt(dst, dstStride, y);
            for (uint32_t i = 0; i < count; ++i) out[i] = static_cast<TI>(px::ClampValue<TF>(in[i] * s, TF(0), top));
        }
    }
    return true;
}

template <typename T>
bool ChannelMinMax(const CPXImgBufBase<T>& view, PXArray<T>& mins, PXArray<T>& maxs) {
    const uint32_t channels = view.channels;
    if (!mins.Resize(channels) || !maxs.Resize(channels)) return false;
    const T highest = SampleMax<T>::value;
    const T lowest = LowestSample<T>();
    mins.Fill(&highest);
    maxs.Fill(&lowest);
    T* mn = mins.Data();
    T* mx = maxs.Data();
    for (uint32_t y = 0; y < view.height; ++y) {
        const T* p = view.ConstRow(y);
        for (uint32_t x = 0; x < view.width; ++x) {
            for (uint32_t c = 0; c < channels; ++c, ++p) {
                if (*p < mn[c]) mn[c] = *p;
                if (*p > mx[c]) mx[c] = *p;
            }
        }
    }
    return true;
}

template <typename T>
bool NormalizeImage(CPXImgUtilT<T>& util, CPXImgBufExtern<T>& view, double low, double high) {
    uint32_t rowSamples = 0;
    if (!view.data || !RowsHold(view.width, view.channels, view.stride, &rowSamples) || !(high > low)) {
        util.error = PX_ERR_BADARG;
        return false;
    }
    PXArray<T> mins;
    PXArray<T> maxs;
    if (!ChannelMinMax(view, mins, maxs)) {
        util.error = PX_ERR_OUTOFMEMORY;
        return false;
    }
    const uint32_t channels = view.channels;
    // The results are kept inside [low, high] and, for integer samples,
    // inside the sample range, so that no value wraps when it is stored.
    double lo = low;
    double hi = high;
    if constexpr (!std::is_floating_point_v<T>) {
        lo = px::ClampValue<double>(lo, 0.0, util.maximum);
        hi = px::ClampValue<double>(hi, 0.0, util.maximum);
    }
    const double range = high - low;
    // (sample - min) * range / span keeps the ends exact: the channel's
    // maximum maps to high itself, not to a value just below it that would
    // truncate one step lower.
    auto map = [&](double sample, double mn, double span) {
        double v = span > 0 ? (sample - mn) * range / span + low : low;
        return px::ClampValue(px::ClampValue(v, low, high), lo, hi);
    };
    if constexpr (std::is_same_v<T, unsigned char>) {
        // A table per channel: 256 entries instead of a division per sample.
        PXArray<unsigned char> table;
        uint32_t entries = 0;
        if (!px::CheckedMul(channels, 256u, &entries) || !table.Resize(entries)) {
            util.error = PX_ERR_OUTOFMEMORY;
            return false;
        }
        for (uint32_t c = 0; c < channels; ++c) {
            const double mn = mins[c];
            const double span = static_cast<double>(maxs[c]) - mn;
            for (uint32_t s = 0; s < 256; ++s)
                table[c * 256u + s] = static_cast<unsigned char>(map(static_cast<double>(s), mn, span));
        }
        for (uint32_t y = 0; y < view.height; ++y) {
            unsigned char* p = view.Row(y);
            for (uint32_t x = 0; x < view.width; ++x)
                for (uint32_t c = 0; c < channels; ++c, ++p) *p = table[c * 256u + *p];
        }
    } else {
        for (uint32_t y = 0; y < view.height; ++y) {
            T* p = view.Row(y);
            for (uint32_t x = 0; x < view.width; ++x) {
                for (uint32_t c = 0; c < channels; ++c, ++p) {
                    const double mn = mins[c];
                    const double span = static_cast<double>(maxs[c]) - mn;
                    *p = static_cast<T>(map(static_cast<double>(*p), mn, span));
                }
            }
        }
    }
    return true;
}

bool DoubleArrayOffset(double* buf, uint32_t width, uint32_t height, uint32_t channels, uint32_t stride,
                       const double* offsets, const double* scales, const double* mins, const double* maxs,
                       OperationStatus& st) {
    OperationScope scope;
    uint32_t rowSamples = 0;
    if (!buf || !offsets || !scales || !mins || !maxs || !RowsHold(width, channels, stride, &rowSamples))
        return px::SetError(st, PX_ERR_BADARG);
    px::RowProgress progress(channels);
    for (uint32_t c = 0; c < channels; ++c) {
        const double offset = offsets[c];
        const double scale = scales[c];
        const double lo = mins[c];
        const double hi = maxs[c];
        for (uint32_t y = 0; y < height; ++y) {
            double* p = buf + static_cast<size_t>(y) * stride + c;
            for (uint32_t x = 0; x < width; ++x, p += channels) *p = px::ClampValue((*p + offset) * scale, lo, hi);
        }
        if (!progress.Continue(c, st)) return false;
    }
    return true;
}

// Rule of the output: with d = a - b and s = a + b, a pixel whose sum is at
// least the threshold and not 0 holds (d / s - low) * 255 / (high - low),
// clamped to 0..255 and truncated toward zero; so differences below the
// lower bound hold 0 and those above the upper bound 255. A pixel whose sum
// is below the threshold (or 0) has no usable ratio and holds 0, the bottom
// of the range.
bool FindNormalizedDifference(const uint8_t* a, const uint8_t* b, uint32_t width, uint32_t height, uint8_t* dst,
                              double bound1, double bound2, double threshold, OperationStatus& st) {
    OperationScope scope;
    if (!a || !b || !dst || bound1 == bound2) return px::SetError(st, PX_ERR_BADARG);
    double low = bound1 < bound2 ? bound1 : bound2;
    double high = bound1 < bound2 ? bound2 : bound1;
    if (low < -1) low = -1;
    if (high > 1) high = 1;
    const double range = high - low;
    // Bounds that leave no range inside [-1, 1] (both above 1, both below
    // -1, or not numbers) would divide by zero or invert the mapping.
    if (!(range > 0)) return px::SetError(st, PX_ERR_BADARG);
    px::RowProgress progress(height);
    for (uint32_t y = 0; y < height; ++y) {
        const size_t row = static_cast<size_t>(y) * width;
        const uint8_t* pa = a + row;
        const uint8_t* pb = b + row;
        uint8_t* out = dst + row;
        for (uint32_t x = 0; x < width; ++x) {
            const int d = pa[x] - pb[x];
            const int s = pa[x] + pb[x];
            uint8_t v = 0;
            if (s != 0 && s >= threshold) {
                const double n = static_cast<double>(d) / s;
                v = static_cast<uint8_t>(px::ClampValue((n - low) * 255.0 / range, 0.0, 255.0));
            }
            out[x] = v;
        }
        if (!progress.Continue(y, st)) return false;
    }
    return true;
}

// Every integer type with every real-valued type, both ways.
#define PX_INSTANTIATE_INT_REAL(TI, TF)                                                                               \
    template bool IntegerToFloatingPoint<TI, TF>(CPXImgUtilT<TI>&, const TI*, uint32_t, uint32_t, uint32_t, uint32_t, \
                                                 TF*, uint32_t, double);                                              \
    template bool FloatingPointToInteger<TF, TI>(CPXImgUtilT<TI>&, const TF*, uint32_t, uint32_t, uint32_t, uint32_t, \
                                                 TI*, uint32_t, double);
#define PX_INSTANTIATE_INT_WITH_FLOAT(TI) PX_INSTANTIATE_INT_REAL(TI, float) PX_INSTANTIATE_INT_REAL(TI, double)
PX_FOR_EACH_INTEGER_SAMPLE_TYPE(PX_INSTANTIATE_INT_WITH_FLOAT)
#undef PX_INSTANTIATE_INT_WITH_FLOAT
#undef PX_INSTANTIATE_INT_REAL

#define PX_INSTANTIATE_NORMALIZE(T)                                                    \
    template bool ChannelMinMax<T>(const CPXImgBufBase<T>&, PXArray<T>&, PXArray<T>&); \
    template bool NormalizeImage<T>(CPXImgUtilT<T>&, CPXImgBufExtern<T>&, double, double);
PX_FOR_EACH_SAMPLE_TYPE(PX_INSTANTIATE_NORMALIZE)
#undef PX_INSTANTIATE_NORMALIZE
