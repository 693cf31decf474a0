// Arithmetic mean, midpoint, maximum and minimum over the k x k window:
// separable column and line passes whose cost per sample does not grow
// with the window along the row (running sums for the mean, block-wise
// running extrema for the others) and whose column pass runs over whole
// rows, with the same results as a sweep that recomputes every window.
#include <algorithm>
#include <cstdint>
#include <type_traits>

#include "core/containers.h"
#include "core/errors.h"
#include "core/scratch_alloc.h"
#include "filters/filter_frame.h"
#include "filters/img_filter.h"
#include "filters/window_columns.h"

namespace px {
namespace {

// The strict comparisons of the extrema: a new value replaces the running
// one only when it is larger (smaller).
struct Greater {
    template <typename T>
    bool operator()(T v, T cur) const {
        return v > cur;
    }
};
struct Less {
    template <typename T>
    bool operator()(T v, T cur) const {
        return v < cur;
    }
};

// Column sums of integer samples over the window's rows, for every sample
// of the row: the rows inside the image once, the repeated edge rows by
// their count.
template <typename T, typename Acc>
void ColumnSumsDirect(const CPXImgBufBase<T>& src, uint32_t y, uint32_t h, Acc* col) {
    const size_t n = static_cast<size_t>(src.width) * src.channels;
    const WindowRows rows(y, h, src.height);
    std::fill(col, col + n, Acc{0});
    for (uint32_t r = rows.first; r <= rows.lastRow; ++r) {
        const T* row = src.ConstRow(r);
        for (size_t i = 0; i < n; ++i) col[i] += row[i];
    }
    if (rows.above) {
        const T* row = src.ConstRow(0);
        for (size_t i = 0; i < n; ++i) col[i] += static_cast<Acc>(rows.above) * row[i];
    }
    if (rows.below) {
        const T* row = src.ConstRow(src.height - 1);
        for (size_t i = 0; i < n; ++i) col[i] += static_cast<Acc>(rows.below) * row[i];
    }
}

// Moves integer column sums from row y - 1 to row y.
template <typename T, typename Acc>
void ColumnSumsStep(const CPXImgBufBase<T>& src, uint32_t y, uint32_t h, Acc* col) {
    const int64_t last = src.height - 1;
    const T* enter = src.ConstRow(static_cast<uint32_t>(ClampIndex(int64_t{y} + h, last)));
    const T* leave = src.ConstRow(static_cast<uint32_t>(ClampIndex(int64_t{y} - 1 - h, last)));
    const size_t n = static_cast<size_t>(src.width) * src.channels;
    for (size_t i = 0; i < n; ++i) col[i] += static_cast<Acc>(enter[i]) - static_cast<Acc>(leave[i]);
}

// Column sums of real samples: over the window's rows from the top, the
// running sum is converted to the sample type, the sample added and the
// result truncated to an integer again, so every column sum is an integer.
template <typename T>
void ColumnSumsTruncated(const CPXImgBufBase<T>& src, uint32_t y, uint32_t h, int64_t* col) {
    const size_t n = static_cast<size_t>(src.width) * src.channels;
    const int64_t last = src.height - 1;
    std::fill(col, col + n, int64_t{0});
    for (int64_t r = int64_t{y} - h; r <= int64_t{y} + h; ++r) {
        const T* row = src.ConstRow(static_cast<uint32_t>(ClampIndex(r, last)));
        for (size_t i = 0; i < n; ++i) {
            const T sum = static_cast<T>(col[i]) + row[i];
            col[i] = TruncSaturate<int64_t>(static_cast<double>(sum));
        }
    }
}

// Arithmetic mean: (window sum / k) / k in truncating integer divisions.
// Integer column sums are 32-bit while k * sampleMax fits, else 64-bit;
// window sums are 64-bit.
template <typename T, typename Acc>
struct MeanStat {
    static constexpr bool kReal = std::is_floating_point_v<T>;
    MeanStat(const CPXImgFilterT<T>& f, const CPXImgBufBase<T>& s, uint32_t half, bool inPlace)
        : src(s), h(half), k(int64_t{2} * half + 1), divider(k * k), running(!kReal && !inPlace) {
        if (!kReal && !WindowSumFits(static_cast<uint32_t>(k), f.sampleMax)) {
            error = PX_ERR_BADARG;
            return;
        }
        if (!ScratchResize(col, s.width * s.channels) || (!kReal && !ScratchResize(sums, s.width * s.channels)))
            error = PX_ERR_OUTOFMEMORY;
        // Prefix sums over the padded row while the padding stays within a
        // few rows' length; wider windows step along the row instead.
        const uint64_t prefixCount = (uint64_t{s.width} + 2ull * h + 1) * s.channels;
        if (!kReal && error == 0 && h <= 4ull * s.width && prefixCount <= 0xFFFFFFFFull &&
            !ScratchResize(prefix, static_cast<uint32_t>(prefixCount)))
            error = PX_ERR_OUTOFMEMORY;
    }
    bool Ready() const { return error == 0; }

    // Column sums of row y; `fresh` when the previous row's are not in col.
    // `mask` holds the channels that the row's Line calls write.
    void Columns(uint32_t y, bool fresh, uint32_t mask) {
        firstWritten = 0;
        while (!(mask >> firstWritten & 1)) ++firstWritten;
        if constexpr (kReal)
            ColumnSumsTruncated(src, y, h, col.Data());
        else if (!running || fresh)
            ColumnSumsDirect(src, y, h, col.Data());
        else
            ColumnSumsStep(src, y, h, col.Data());
    }

    void Line(uint32_t c, T* outRow) {
        const uint32_t width = src.width, ch = src.channels;
        if constexpr (kReal) {
            const int64_t* cs = col.Data() + c;
            const int64_t last = width - 1;
            for (uint32_t x = 0; x < width; ++x) {
                int64_t s = 0;
                for (int64_t d = -int64_t{h}; d <= int64_t{h}; ++d)
                    s = SaturatingAdd(s, cs[static_cast<size_t>(ClampIndex(x + d, last)) * ch]);
                outRow[static_cast<size_t>(x) * ch] = static_cast<T>((s / k) / k);
            }
        } else {
            // The sums of every channel are made with the first channel
            // written; for sums of samples (s / k) / k is floor(s / k^2).
            if (c == firstWritten) {
                if (prefix.Data())
                    LineSumsByPrefix(col.Data(), width, ch, h, prefix.Data(), sums.Data());
                else
                    LineSums(col.Data(), width, ch, h, sums.Data());
            }
            divider.ForEach(sums.Data() + c, width, ch, [&](size_t x, int64_t q) { outRow[x * ch] = static_cast<T>(q); });
        }
    }
    const CPXImgBufBase<T>& src;
    uint32_t h;
    int64_t k;
    AreaDivider divider;
    bool running;
    uint32_t firstWritten = 0;
    uint32_t error = 0;
    PXArray<Acc> col;
    PXArray<int64_t> sums, prefix;
};

// Extremum of the window by `Better`: column extrema from `identity`, then
// line extrema of the whole row.
template <typename T, typename Better>
struct ExtremumPass {
    bool Make(const CPXImgBufBase<T>& src, uint32_t h) {
        const uint32_t n = src.width * src.channels;
        return ScratchResize(col, n) && ScratchResize(row, n) && line.Make(src.width, src.channels, h);
    }
    void Columns(const CPXImgBufBase<T>& src, uint32_t y, uint32_t h, T identity) {
        ColumnExtrema(src, y, h, identity, Better{}, col.Data());
        LineExtrema(col.Data(), src.width, src.channels, Better{}, line, row.Data());
    }
    PXArray<T> col, row;
    LineExtremaScratch<T> line;
};

// Writes channel c of a worked-out row into the destination row.
template <typename T>
void WriteChannel(const T* from, uint32_t width, uint32_t channels, uint32_t c, T* outRow) {
    for (size_t x = 0; x < width; ++x) outRow[x * channels] = from[x * channels + c];
}

// Maximum (from sampleMin, so real windows of zeros and negatives give the
// smallest positive normal value) and minimum (from sampleMax).
template <typename T, bool kMax>
struct ExtremumStat {
    ExtremumStat(const CPXImgFilterT<T>& f, const CPXImgBufBase<T>& s, uint32_t half, bool)
        : src(s), h(half), identity(kMax ? f.sampleMin : f.sampleMax) {
        if (!pass.Make(s, h)) error = PX_ERR_OUTOFMEMORY;
    }
    bool Ready() const { return error == 0; }
    void Columns(uint32_t y, bool, uint32_t) { pass.Columns(src, y, h, identity); }
    void Line(uint32_t c, T* outRow) { WriteChannel(pass.row.Data(), src.width, src.channels, c, outRow); }
    const CPXImgBufBase<T>& src;
    uint32_t h;
    T identity;
    uint32_t error = 0;
    ExtremumPass<T, std::conditional_t<kMax, Greater, Less>> pass;
};

// Midpoint: maximum from 0 and minimum from sampleMax, then their mean
// rounded down for integers, truncated to a 32-bit integer for reals.
template <typename T>
struct MidpointStat {
    MidpointStat(const CPXImgFilterT<T>& f, const CPXImgBufBase<T>& s, uint32_t half, bool)
        : src(s), h(half), top(f.sampleMax) {
        if (!maxPass.Make(s, h) || !minPass.Make(s, h)) error = PX_ERR_OUTOFMEMORY;
    }
    bool Ready() const { return error == 0; }
    void Columns(uint32_t y, bool, uint32_t) {
        maxPass.Columns(src, y, h, T(0));
        minPass.Columns(src, y, h, top);
    }
    void Line(uint32_t c, T* outRow) {
        const T* mx = maxPass.row.Data() + c;
        const T* mn = minPass.row.Data() + c;
        const size_t ch = src.channels;
        for (size_t x = 0; x < src.width; ++x) {
            const T a = mx[x * ch], b = mn[x * ch];
            if constexpr (std::is_floating_point_v<T>)
                outRow[x * ch] = static_cast<T>(TruncSaturate<int32_t>(static_cast<T>(a + b) * 0.5));
            else
                outRow[x * ch] = static_cast<T>((static_cast<uint32_t>(a) + b) / 2);
        }
    }
    const CPXImgBufBase<T>& src;
    uint32_t h;
    T top;
    uint32_t error = 0;
    ExtremumPass<T, Greater> maxPass;
    ExtremumPass<T, Less> minPass;
};

}  // namespace
}  // namespace px

// The sweep of the separable window filters. Each selected channel is
// swept in order, with progress after each. When no report can reach a
// callback, every selected channel is swept in one pass over the rows
// instead; the results are the same, since a channel reads only itself.
template <typename T>
template <typename Stat>
bool CPXImgFilterT<T>::RunRingFilter(const CPXImgBufExternConst<T>& src, CPXImgBufExtern<T>& dst, int32_t windowSize,
                                     uint32_t flags, bool announceResize) {
    const T* in = src.ConstData();
    T* out = dst.Data();
    if (!px::FilterArgsValid(in, out, src.width, src.height, src.channels)) return Fail(PX_ERR_BADARG);
    uint32_t k;
    if (!px::NormaliseWindowSize(windowSize, &k)) return Fail(PX_ERR_BADARG);
    if (announceResize && static_cast<uint32_t>(windowSize) != k)
        DebugPrint("Zero, or even filter size. Increasing to %d\n", static_cast<int>(k));
    px::FilterProgress progress;
    Stat stat(*this, src, k / 2, in == out);
    if (!stat.Ready()) return Fail(stat.error);
    const uint32_t channels = src.channels;
    uint32_t selected = 0;
    for (uint32_t c = 0; c < channels; ++c)
        if (px::ChannelSelected(flags, c)) selected |= 1u << c;
    if (!selected) return true;
    auto sweep = [&](uint32_t mask) {
        for (uint32_t y = 0; y < src.height; ++y) {
            stat.Columns(y, y == 0, mask);
            T* row = dst.Row(y);
            for (uint32_t c = 0; c < channels; ++c)
                if (mask >> c & 1) stat.Line(c, row + c);
        }
    };
    if (!progress.MayReport()) {
        sweep(selected);
        return true;
    }
    for (uint32_t c = 0; c < channels; ++c) {
        if (!(selected >> c & 1)) continue;
        sweep(1u << c);
        if (const uint32_t code = progress.Report(c, channels)) return Fail(code);
    }
    return true;
}

template <typename T>
bool CPXImgFilterT<T>::MeanFilter(const CPXImgBufExternConst<T>& src, CPXImgBufExtern<T>& dst, int32_t k,
                                  uint32_t flags) {
    // 32-bit column sums while k * sampleMax fits.
    if constexpr (!std::is_floating_point_v<T>) {
        if (k >= 0 && (static_cast<double>(k) + 1) * sampleMax < 2147483647.0)
            return RunRingFilter<px::MeanStat<T, int32_t>>(src, dst, k, flags, true);
    }
    return RunRingFilter<px::MeanStat<T, int64_t>>(src, dst, k, flags, true);
}

template <typename T>
bool CPXImgFilterT<T>::MaxFilter(const CPXImgBufExternConst<T>& src, CPXImgBufExtern<T>& dst, int32_t k,
                                 uint32_t flags) {
    return RunRingFilter<px::ExtremumStat<T, true>>(src, dst, k, flags, false);
}

template <typename T>
bool CPXImgFilterT<T>::MinFilter(const CPXImgBufExternConst<T>& src, CPXImgBufExtern<T>& dst, int32_t k,
                                 uint32_t flags) {
    return RunRingFilter<px::ExtremumStat<T, false>>(src, dst, k, flags, false);
}

template <typename T>
bool CPXImgFilterT<T>::MidpointFilter(const CPXImgBufExternConst<T>& src, CPXImgBufExtern<T>& dst, int32_t k,
                                      uint32_t flags) {
    return RunRingFilter<px::MidpointStat<T>>(src, dst, k, flags, false);
}

#define PX_INSTANTIATE_WINDOW_FILTERS(T)                                                                        \
    template bool CPXImgFilterT<T>::MeanFilter(const CPXImgBufExternConst<T>&, CPXImgBufExtern<T>&, int32_t,    \
                                               uint32_t);                                                       \
    template bool CPXImgFilterT<T>::MaxFilter(const CPXImgBufExternConst<T>&, CPXImgBufExtern<T>&, int32_t,     \
                                              uint32_t);                                                        \
    template bool CPXImgFilterT<T>::MinFilter(const CPXImgBufExternConst<T>&, CPXImgBufExtern<T>&, int32_t,     \
                                              uint32_t);                                                        \
    template bool CPXImgFilterT<T>::MidpointFilter(const CPXImgBufExternConst<T>&, CPXImgBufExtern<T>&, int32_t, \
                                                   uint32_t);
PX_FOR_EACH_SAMPLE_TYPE(PX_INSTANTIATE_WINDOW_FILTERS)
#undef PX_INSTANTIATE_WINDOW_FILTERS
