// Geometric, harmonic and power means over the k x k window. These keep the
// order of their floating-point products and sums as the statistic defines
// it, so each window is computed from its own samples: the geometric mean
// from a ring of column products, the harmonic and power means from the
// k x k samples in row order.
#include <cmath>
#include <cstdint>

#include "core/buffer/numeric_conversion.h"
#include "core/containers.h"
#include "core/scratch_alloc.h"
#include "filters/filter_frame.h"
#include "filters/img_filter.h"

namespace {

// Positions outside the image take the nearest edge sample, so a window has k x k samples even at
// a corner: with width 5, x = -2 reads column 0 and x = 6 reads column 4.
template <typename T>
inline T SampleAt(const CPXImgBufBase<T>& img, int64_t x, int64_t y, uint32_t c) {
    const int64_t cx = px::ClampIndex(x, int64_t{img.width} - 1), cy = px::ClampIndex(y, int64_t{img.height} - 1);
    return img.ConstRow(static_cast<uint32_t>(cy))[static_cast<size_t>(cx) * img.channels + c];
}

// A window sample as the integer the harmonic and power means work on:
// real samples are truncated toward zero.
template <typename T>
inline int32_t IntegerSample(T v) {
    if constexpr (std::is_floating_point_v<T>)
        return px::TruncSaturate<int32_t>(v);
    else
        return v;
}

}  // namespace

// Each sample is raised to 1/k^2 before it is multiplied, so the product of the window is already
// the mean. Multiplying first could overflow a double: 169 samples of 255 (k = 13) give about
// 1e406. A zero sample makes the whole product 0.
template <typename T>
bool CPXImgFilterT<T>::GeometricMeanFilter(const CPXImgBufExternConst<T>& src, CPXImgBufExtern<T>& dst,
                                           int32_t windowSize, uint32_t flags) {
    if (!px::FilterArgsValid(src.ConstData(), dst.Data(), src.width, src.height, src.channels))
        return Fail(PX_ERR_BADARG);
    uint32_t k;
    if (!px::NormaliseWindowSize(windowSize, &k)) return Fail(PX_ERR_BADARG);
    // With k odd, -h .. h covers exactly k positions: k = 5 gives h = 2.
    const int64_t h = k / 2;
    // The product is taken in double, so a large k cannot wrap in 32 bits.
    const double e = 1.0 / (static_cast<double>(k) * k);
    px::FilterProgress progress;
    // Integer samples take pow(v, e) from a table of every value.
    PXArray<double> table;
    if constexpr (!std::is_floating_point_v<T>) {
        if (!px::ScratchResize(table, uint32_t{sampleMax} + 1)) return Fail(PX_ERR_OUTOFMEMORY);
        // The sample value itself is the index, so the table needs sampleMax + 1 entries.
        for (uint32_t v = 0; v <= sampleMax; ++v) table[v] = std::pow(static_cast<double>(v), e);
    }
    PXArray<double> ring;
    if (!px::ScratchResize(ring, k)) return Fail(PX_ERR_OUTOFMEMORY);
    auto power = [&](T v) -> double {
        if constexpr (std::is_floating_point_v<T>)
            return std::pow(static_cast<double>(v), e);
        else
            return table[v];
    };
    auto column = [&](int64_t x, int64_t y, uint32_t c) {
        double p = 1.0;
        for (int64_t r = y - h; r <= y + h; ++r) p *= power(SampleAt(src, x, r, c));
        return p;
    };
    const double low = sampleMin, high = sampleMax;
    for (uint32_t c = 0; c < src.channels; ++c) {
        if (!px::ChannelSelected(flags, c)) continue;
        for (uint32_t y = 0; y < src.height; ++y) {
            T* row = dst.Row(y);
            for (uint32_t x = 0; x < src.width; ++x) {
                if (x == 0) {
                    // The ring holds products for one row only, so each row and channel starts by
                    // filling all k slots, with column d in slot d + h.
                    for (int64_t d = -h; d <= h; ++d) ring[static_cast<uint32_t>(d + h)] = column(d, y, c);
                } else {
                    // The column leaving the window, x - 1 - h, sits in slot (x - 1) % k, and the
                    // entering one takes its place. With k = 3, x = 1 replaces column -1 in slot 0
                    // by column 2.
                    ring[static_cast<uint32_t>((x - 1) % k)] = column(int64_t{x} + h, y, c);
                }
                // The product is rebuilt from the ring for each sample, since dividing out the old
                // column would fail on a zero. Slot order is not column order after the first
                // step, and changing it can change the rounding.
                double w = 1.0;
                for (uint32_t i = 0; i < k; ++i) w *= ring[i];
                // The cast of an integer type drops the fraction: 7.9 is stored as 7.
                row[static_cast<size_t>(x) * src.channels + c] = static_cast<T>(Clamp(w, low, high));
            }
        }
        // A nonzero code stops the filter with the channels so far already written to dst.
        if (const uint32_t code = progress.Report(c, src.channels)) return Fail(code);
    }
    return true;
}

// The window-array sweep: for each row, each column and each selected
// channel, stat(window reader) gives the output sample; progress per row.
template <typename T>
template <typename Stat>
bool CPXImgFilterT<T>::RunWindowArrayFilter(const CPXImgBufExternConst<T>& src, CPXImgBufExtern<T>& dst,
                                            int32_t windowSize, uint32_t flags, const Stat& stat) {
    if (!px::FilterArgsValid(src.ConstData(), dst.Data(), src.width, src.height, src.channels))
        return Fail(PX_ERR_BADARG);
    uint32_t k;
    if (!px::NormaliseWindowSize(windowSize, &k)) return Fail(PX_ERR_BADARG);
    const int64_t h = k / 2;
    px::FilterProgress progress;
    for (uint32_t y = 0; y < src.height; ++y) {
        T* row = dst.Row(y);
        for (uint32_t x = 0; x < src.width; ++x) {
            for (uint32_t c = 0; c < src.channels; ++c) {
                if (!px::ChannelSelected(flags, c)) continue;
                // Window samples in row order, positions clamped.
                auto each = [&](auto&& f) {
                    // Nothing is carried from one window to the next: each output sample costs k^2
                    // reads, 25 for k = 5.
                    for (int64_t dy = -h; dy <= h; ++dy)
                        for (int64_t dx = -h; dx <= h; ++dx) f(IntegerSample(SampleAt(src, x + dx, y + dy, c)));
                };
                // The statistic gets the normalised k, which matches the number of samples the
                // reader delivers, not the caller's windowSize.
                row[static_cast<size_t>(x) * src.channels + c] = stat(each, k);
            }
        }
        if (const uint32_t code = progress.Report(y, src.height)) return Fail(code);
    }
    return true;
}

// The result is k^2 / sum(1/v), rounded by adding 0.5 and truncating. For k = 3 with four samples
// of 2 and five of 4 the sum is 3.25, and 9 / 3.25 = 2.77 gives 3.
template <typename T>
bool CPXImgFilterT<T>::HarmonicMeanFilter(const CPXImgBufExternConst<T>& src, CPXImgBufExtern<T>& dst, int32_t k,
                                          uint32_t flags) {
    const double low = sampleMin, high = sampleMax;
    auto stat = [low, high](auto&& each, uint32_t n) -> T {
        bool zero = false;
        double s = 0.0;
        each([&](int32_t v) {
            // The flag is set before the division, so 1/0 is never added. Real samples arrive
            // truncated, so 0.7 counts as zero too.
            if (v == 0) zero = true;
            if (!zero) s += 1.0 / v;
        });
        // This 0 bypasses the clamp, so it is stored even where sampleMin is above 0.
        if (zero) return T(0);
        const double n2 = static_cast<double>(n) * n;
        const int32_t r = px::TruncSaturate<int32_t>(n2 / s + 0.5);
        return static_cast<T>(Clamp(static_cast<double>(r), low, high));
    };
    return RunWindowArrayFilter(src, dst, k, flags, stat);
}

// The result is (sum(v^p) / k^2)^(1/p), truncated without rounding. For k = 3 and order 2, one
// sample of 9 among zeros gives 81 / 9 = 9 and so 3.
template <typename T>
bool CPXImgFilterT<T>::PowerMeanFilter(const CPXImgBufExternConst<T>& src, CPXImgBufExtern<T>& dst, int32_t k,
                                       int32_t order, uint32_t flags) {
    // Order 0 would take the 1/0-th root.
    if (order == 0) return Fail(PX_ERR_BADARG);
    const double low = sampleMin, high = sampleMax, p = order;
    auto stat = [low, high, p](auto&& each, uint32_t n) -> T {
        bool marked = false;
        double s = 0.0;
        each([&](int32_t v) {
            // A zero to a negative power would be infinite, so it marks the window, whose result
            // is then 0. With a positive order a zero just adds nothing.
            if (v == 0 && p < 0)
                marked = true;
            else
                s += std::pow(static_cast<double>(v), p);
        });
        if (marked) return T(0);
        // With a negative order the root of 0 would be infinite, so a zero sum is answered here.
        // Unlike the marked case, this 0 is clamped and may become sampleMin.
        if (s == 0.0) return static_cast<T>(Clamp(0.0, low, high));
        const double n2 = static_cast<double>(n) * n;
        const int32_t r = px::TruncSaturate<int32_t>(std::pow(s / n2, 1.0 / p));
        return static_cast<T>(Clamp(static_cast<double>(r), low, high));
    };
    return RunWindowArrayFilter(src, dst, k, flags, stat);
}

#define PX_INSTANTIATE_WINDOW_MEANS(T)                                                                              \
    template bool CPXImgFilterT<T>::GeometricMeanFilter(const CPXImgBufExternConst<T>&, CPXImgBufExtern<T>&,        \
                                                        int32_t, uint32_t);                                         \
    template bool CPXImgFilterT<T>::HarmonicMeanFilter(const CPXImgBufExternConst<T>&, CPXImgBufExtern<T>&, int32_t, \
                                                       uint32_t);                                                   \
    template bool CPXImgFilterT<T>::PowerMeanFilter(const CPXImgBufExternConst<T>&, CPXImgBufExtern<T>&, int32_t,    \
                                                    int32_t, uint32_t);
// The member templates are defined in this source file, so other sources can link only to the
// instantiations made here. RunWindowArrayFilter needs no entry, as its callers above instantiate
// it with their own lambdas.
PX_FOR_EACH_SAMPLE_TYPE(PX_INSTANTIATE_WINDOW_MEANS)
#undef PX_INSTANTIATE_WINDOW_MEANS
