// Blur and sharpen over the k x k box of integer samples: running column
// and window sums, so the cost per sample does not grow with the box.
//   blur:    trunc(a * (S / k^2) + (1 - a) * v), a = strength in [0, 1]
//   sharpen: trunc(v - s * (S - k^2 * v)), clamped to [0, sampleMax]
// with S the sum of the box and v the source sample.
#include <algorithm>
#include <cstdint>
#include <type_traits>

#include "core/buffer/numeric_conversion.h"
#include "core/containers.h"
#include "core/scratch_alloc.h"
#include "filters/filter_frame.h"
#include "filters/img_filter.h"

namespace {

// Box sums of channel c of row y: column sums over the k rows (clamped),
// then the window sum along the row.
template <typename T>
void ColumnSums(const T* src, uint32_t width, uint32_t height, uint32_t channels, uint32_t stride, uint32_t y,
                uint32_t c, uint32_t h, int64_t* col) {
    const uint32_t last = height - 1;
    const uint32_t r0 = y >= h ? y - h : 0;
    const uint32_t r1 = static_cast<uint32_t>(std::min<uint64_t>(uint64_t{y} + h, last));
    const int64_t above = y >= h ? 0 : int64_t{h} - y;
    const int64_t below = uint64_t{y} + h > last ? int64_t{y} + h - last : 0;
    std::fill(col, col + width, int64_t{0});
    auto rowOf = [&](uint32_t r) { return src + static_cast<size_t>(stride) * r + c; };
    for (uint32_t r = r0; r <= r1; ++r) {
        const T* row = rowOf(r);
        for (uint32_t x = 0; x < width; ++x) col[x] += row[static_cast<size_t>(x) * channels];
    }
    if (above)
        for (uint32_t x = 0; x < width; ++x) col[x] += above * rowOf(0)[static_cast<size_t>(x) * channels];
    if (below)
        for (uint32_t x = 0; x < width; ++x) col[x] += below * rowOf(last)[static_cast<size_t>(x) * channels];
}

}  // namespace

template <typename T>
template <bool kSharpen>
bool CPXImgFilterT<T>::RunBox(const T* src, uint32_t width, uint32_t height, T* dst, uint32_t channels,
                              uint32_t srcStride, uint32_t dstStride, int32_t windowSize, double strength,
                              uint32_t flags) {
    static_assert(!std::is_floating_point_v<T>, "blur and sharpen take integer samples");
    if (!px::FilterArgsValid(src, dst, width, height, channels)) return Fail(PX_ERR_BADARG);
    px::FilterProgress progress;
    uint32_t k;
    if (!px::NormaliseWindowSize(windowSize, &k) || !px::WindowSumFits(k, sampleMax)) return Fail(PX_ERR_BADARG);
    const uint32_t h = k / 2;
    const int64_t area = int64_t{k} * k;
    const double a = kSharpen ? strength : Clamp(strength, 0.0, 1.0);
    const double high = sampleMax;
    const bool inPlace = src == dst;
    PXArray<int64_t> sums;
    if (!px::ScratchResize(sums, width)) return Fail(PX_ERR_OUTOFMEMORY);
    int64_t* col = sums.Data();
    const int64_t lastRow = int64_t{height} - 1, lastCol = int64_t{width} - 1;
    for (uint32_t c = 0; c < channels; ++c) {
        if (!px::ChannelSelected(flags, c)) continue;
        for (uint32_t y = 0; y < height; ++y) {
            if (y == 0 || inPlace) {
                // In place the rows above already hold results, which later
                // windows read, so the sums are made afresh.
                ColumnSums(src, width, height, channels, srcStride, y, c, h, col);
            } else {
                const T* enter = src + static_cast<size_t>(srcStride) * px::ClampIndex(int64_t{y} + h, lastRow) + c;
                const T* leave = src + static_cast<size_t>(srcStride) * px::ClampIndex(int64_t{y} - 1 - h, lastRow) + c;
                for (uint32_t x = 0; x < width; ++x) {
                    const size_t i = static_cast<size_t>(x) * channels;
                    col[x] += static_cast<int64_t>(enter[i]) - static_cast<int64_t>(leave[i]);
                }
            }
            const T* centre = src + static_cast<size_t>(srcStride) * y + c;
            T* out = dst + static_cast<size_t>(dstStride) * y + c;
            const uint32_t inner = static_cast<uint32_t>(std::min<int64_t>(h, lastCol));
            int64_t s = int64_t{h} * col[0];
            for (uint32_t j = 0; j <= inner; ++j) s += col[j];
            if (h > lastCol) s += (int64_t{h} - lastCol) * col[lastCol];
            for (uint32_t x = 0;; ++x) {
                const size_t i = static_cast<size_t>(x) * channels;
                const double v = centre[i];
                if constexpr (kSharpen) {
                    const double w = static_cast<double>(s - area * static_cast<int64_t>(centre[i]));
                    out[i] = static_cast<T>(px::ClampValue(v - a * w, 0.0, high));
                } else {
                    const double mean = static_cast<double>(static_cast<T>(s / area));
                    out[i] = static_cast<T>(a * mean + (1.0 - a) * v);
                }
                if (x + 1 == width) break;
                s += col[px::ClampIndex(int64_t{x} + 1 + h, lastCol)] - col[px::ClampIndex(int64_t{x} - h, lastCol)];
            }
        }
        if (const uint32_t code = progress.Report(c, channels)) return Fail(code);
    }
    return true;
}

template <typename T>
bool CPXImgFilterT<T>::Blur(const T* src, uint32_t width, uint32_t height, T* dst, uint32_t channels,
                            uint32_t srcStride, uint32_t dstStride, int32_t windowSize, double strength,
                            uint32_t flags) {
    if constexpr (std::is_floating_point_v<T>)
        return Fail(PX_ERR_UNSUPPORTED);
    else
        return RunBox<false>(src, width, height, dst, channels, srcStride, dstStride, windowSize, strength, flags);
}

template <typename T>
bool CPXImgFilterT<T>::Sharpen(const T* src, uint32_t width, uint32_t height, T* dst, uint32_t channels,
                               uint32_t srcStride, uint32_t dstStride, int32_t windowSize, double strength,
                               uint32_t flags) {
    if constexpr (std::is_floating_point_v<T>)
        return Fail(PX_ERR_UNSUPPORTED);
    else
        return RunBox<true>(src, width, height, dst, channels, srcStride, dstStride, windowSize, strength, flags);
}

#define PX_INSTANTIATE_BOX(T)                                                                                      \
    template bool CPXImgFilterT<T>::Blur(const T*, uint32_t, uint32_t, T*, uint32_t, uint32_t, uint32_t, int32_t,   \
                                         double, uint32_t);                                                        \
    template bool CPXImgFilterT<T>::Sharpen(const T*, uint32_t, uint32_t, T*, uint32_t, uint32_t, uint32_t, int32_t, \
                                            double, uint32_t);
PX_FOR_EACH_SAMPLE_TYPE(PX_INSTANTIATE_BOX)
#undef PX_INSTANTIATE_BOX
