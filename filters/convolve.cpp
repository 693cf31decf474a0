// Convolution: each selected sample becomes the correlation of its
// neighbourhood (edges clamped) with the caller's kernel, scaled and
// combined with the source sample by the mode. Each output row is built a
// channel at a time from padded rows of doubles, so that the weighted sums
// run along the row while every sum keeps the kernel's order (rows outer,
// columns inner).
#include <algorithm>
#include <cstdint>

#include "core/buffer/numeric_conversion.h"
#include "core/containers.h"
#include "core/scratch_alloc.h"
#include "filters/filter_frame.h"
#include "filters/img_filter.h"

template <typename T>
bool CPXImgFilterT<T>::Convolve(const T* src, T* dst, uint32_t width, uint32_t height, uint32_t channels,
                                uint32_t srcStride, uint32_t dstStride, int32_t kernelWidth, int32_t kernelHeight,
                                const double* kernel, double factor, uint32_t mode, uint32_t flags) {
    OperationScope depth;
    px::FilterProgress progress;
    if (kernelWidth % 2 == 0 || kernelHeight % 2 == 0 || kernelWidth < 0 || kernelHeight < 0 ||
        channels > px::kMaxFilterChannels || src == dst || !src || !dst || !kernel)
        return Fail(PX_ERR_BADARG);
    if (width == 0 || height == 0 || channels == 0) return true;
    const uint32_t kw = static_cast<uint32_t>(kernelWidth), kh = static_cast<uint32_t>(kernelHeight);
    const uint32_t hw = kw / 2, hh = kh / 2;
    const uint64_t padCount = uint64_t{width} + kw - 1;
    PXArray<double> pad, sums;
    if (padCount > 0xFFFFFFFFull || !px::ScratchResize(pad, static_cast<uint32_t>(padCount)) ||
        !px::ScratchResize(sums, width))
        return Fail(PX_ERR_OUTOFMEMORY);
    double* line = pad.Data();
    double* acc = sums.Data();
    const double low = sampleMin, high = sampleMax;
    const int64_t lastRow = int64_t{height} - 1, lastCol = int64_t{width} - 1;
    for (uint32_t y = 0; y < height; ++y) {
        const T* centre = src + static_cast<size_t>(srcStride) * y;
        T* out = dst + static_cast<size_t>(dstStride) * y;
        for (uint32_t c = 0; c < channels; ++c) {
            if (!px::ChannelSelected(flags, c)) continue;
            std::fill(acc, acc + width, 0.0);
            for (uint32_t j = 0; j < kh; ++j) {
                const int64_t r = px::ClampIndex(int64_t{y} + j - hh, lastRow);
                const T* row = src + static_cast<size_t>(srcStride) * static_cast<size_t>(r) + c;
                for (uint64_t t = 0; t < padCount; ++t)
                    line[t] = static_cast<double>(
                        row[static_cast<size_t>(px::ClampIndex(static_cast<int64_t>(t) - hw, lastCol)) * channels]);
                const double* weights = kernel + static_cast<size_t>(j) * kw;
                for (uint32_t i = 0; i < kw; ++i) {
                    const double wgt = weights[i];
                    const double* in = line + i;
                    for (uint32_t x = 0; x < width; ++x) acc[x] += in[x] * wgt;
                }
            }
            for (uint32_t x = 0; x < width; ++x) {
                const double v = static_cast<double>(centre[static_cast<size_t>(x) * channels + c]);
                double r;
                if (mode == kConvolveBlend)
                    r = factor * acc[x] + (1.0 - factor) * v;
                else if (mode == kConvolveSubtract)
                    r = v - factor * acc[x];
                else
                    r = factor * acc[x];
                out[static_cast<size_t>(x) * channels + c] = static_cast<T>(px::ClampValue(r, low, high));
            }
        }
        if (const uint32_t code = progress.Report(y, height)) return Fail(code);
    }
    return true;
}

#define PX_INSTANTIATE_CONVOLVE(T)                                                                             \
    template bool CPXImgFilterT<T>::Convolve(const T*, T*, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t,   \
                                             int32_t, int32_t, const double*, double, uint32_t, uint32_t);
PX_FOR_EACH_SAMPLE_TYPE(PX_INSTANTIATE_CONVOLVE)
#undef PX_INSTANTIATE_CONVOLVE
