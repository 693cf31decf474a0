// Convolution: each selected sample becomes the correlation of its
// neighbourhood (edges clamped) with the caller's kernel, scaled and
// combined with the source sample by the mode. Each output row is built from
// padded source rows of doubles, every sample of the row at once, so that
// the weighted sums run along the row while every sum keeps the kernel's
// order (rows outer, columns inner).
#include <algorithm>
#include <cstdint>

#include "core/buffer/numeric_conversion.h"
#include "core/containers.h"
#include "core/scratch_alloc.h"
#include "filters/convolve_rows.h"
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
    const size_t ch = channels, n = static_cast<size_t>(width) * ch;
    // Source rows as doubles with the edge pixels repeated hw times on each
    // side, kept in a ring of slots: the rows of a window are consecutive
    // (edges clamped), so row r has slot r mod slots and is converted once.
    const uint32_t slots = std::min(kh, height);
    const uint64_t padLanes = (uint64_t{width} + kw - 1) * ch;
    const uint64_t ringCount = padLanes * slots;
    PXArray<double> ring, sums;
    PXArray<int64_t> slotRow;
    if (ringCount > 0xFFFFFFFFull || !px::ScratchResize(ring, static_cast<uint32_t>(ringCount)) ||
        !px::ScratchResize(sums, static_cast<uint32_t>(n)) || !px::ScratchResize(slotRow, slots))
        return Fail(PX_ERR_OUTOFMEMORY);
    for (uint32_t i = 0; i < slots; ++i) slotRow[i] = -1;
    auto rowOf = [&](int64_t r) -> const double* {
        const uint32_t slot = static_cast<uint32_t>(r % slots);
        double* line = ring.Data() + padLanes * slot;
        if (slotRow[slot] != r) {
            const T* row = src + static_cast<size_t>(srcStride) * static_cast<size_t>(r);
            for (size_t t = 0; t < hw; ++t)
                for (size_t c = 0; c < ch; ++c) line[t * ch + c] = static_cast<double>(row[c]);
            for (size_t i = 0; i < n; ++i) line[hw * ch + i] = static_cast<double>(row[i]);
            for (size_t t = 0; t < hw; ++t)
                for (size_t c = 0; c < ch; ++c) line[hw * ch + n + t * ch + c] = static_cast<double>(row[n - ch + c]);
            slotRow[slot] = r;
        }
        return line;
    };
    double* acc = sums.Data();
    const px::ConvolveRowFn convolveRow = px::PickConvolveRow();
    const double low = sampleMin, high = sampleMax;
    const int64_t lastRow = int64_t{height} - 1;
    for (uint32_t y = 0; y < height; ++y) {
        // Every sum runs over the kernel in its order (rows outer, columns
        // inner), one lane per sample of the row.
        std::fill(acc, acc + n, 0.0);
        for (uint32_t j = 0; j < kh; ++j) {
            const double* line = rowOf(px::ClampIndex(int64_t{y} + j - hh, lastRow));
            convolveRow(acc, line, kernel + static_cast<size_t>(j) * kw, kw, ch, n);
        }
        const T* centre = src + static_cast<size_t>(srcStride) * y;
        T* out = dst + static_cast<size_t>(dstStride) * y;
        for (uint32_t c = 0; c < channels; ++c) {
            if (!px::ChannelSelected(flags, c)) continue;
            for (size_t x = 0; x < width; ++x) {
                const size_t i = x * ch + c;
                const double v = static_cast<double>(centre[i]);
                double r;
                if (mode == kConvolveBlend)
                    r = factor * acc[i] + (1.0 - factor) * v;
                else if (mode == kConvolveSubtract)
                    r = v - factor * acc[i];
                else
                    r = factor * acc[i];
                out[i] = static_cast<T>(px::ClampValue(r, low, high));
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
