// Arithmetic mean, midpoint, maximum and minimum over the k x k window:
// separable column and line passes whose cost per sample does not grow
// with the window (running sums for the mean; block-wise running extrema
// for the others), with the same results as a sweep that recomputes every
// window.
#include <algorithm>
#include <cstdint>

#include "core/containers.h"
#include "core/errors.h"
#include "core/scratch_alloc.h"
#include "filters/filter_frame.h"
#include "filters/img_filter.h"
#include "filters/window_columns.h"

namespace px {
namespace {

template <typename T>
bool Greater(T v, T cur) {
    return v > cur;
}
template <typename T>
bool Less(T v, T cur) {
    return v < cur;
}

// Sum of channel c over rows y - h .. y + h (clamped) for every column of
// integer samples: the rows inside the image once, the repeated edge rows
// by their count.
template <typename T>
void ColumnSumsDirect(const CPXImgBufBase<T>& src, uint32_t y, uint32_t c, uint32_t h, int64_t* col) {
    const uint32_t width = src.width, ch = src.channels, last = src.height - 1;
    const uint32_t r0 = y >= h ? y - h : 0;
    const uint32_t r1 = static_cast<uint32_t>(std::min<uint64_t>(uint64_t{y} + h, last));
    const int64_t above = y >= h ? 0 : int64_t{h} - y;
    const int64_t below = uint64_t{y} + h > last ? int64_t{y} + h - last : 0;
    std::fill(col, col + width, int64_t{0});
    for (uint32_t r = r0; r <= r1; ++r) {
        const T* row = ChannelRow(src, r, c);
        for (uint32_t x = 0; x < width; ++x) col[x] += row[static_cast<size_t>(x) * ch];
    }
    if (above) {
        const T* row = ChannelRow(src, 0, c);
        for (uint32_t x = 0; x < width; ++x) col[x] += above * row[static_cast<size_t>(x) * ch];
    }
    if (below) {
        const T* row = ChannelRow(src, last, c);
        for (uint32_t x = 0; x < width; ++x) col[x] += below * row[static_cast<size_t>(x) * ch];
    }
}

// Moves integer column sums from row y to row y + 1.
template <typename T>
void ColumnSumsStep(const CPXImgBufBase<T>& src, uint32_t y, uint32_t c, uint32_t h, int64_t* col) {
    const int64_t last = src.height - 1;
    const T* enter = ChannelRow(src, static_cast<uint32_t>(ClampIndex(int64_t{y} + 1 + h, last)), c);
    const T* leave = ChannelRow(src, static_cast<uint32_t>(ClampIndex(int64_t{y} - h, last)), c);
    const uint32_t width = src.width, ch = src.channels;
    for (uint32_t x = 0; x < width; ++x) {
        const size_t i = static_cast<size_t>(x) * ch;
        col[x] += static_cast<int64_t>(enter[i]) - static_cast<int64_t>(leave[i]);
    }
}

// Column sums of real samples: over the window's rows from the top, the
// running sum is converted to the sample type, the sample added and the
// result truncated to an integer again, so every column sum is an integer.
template <typename T>
void ColumnSumsTruncated(const CPXImgBufBase<T>& src, uint32_t y, uint32_t c, uint32_t h, int64_t* col) {
    const uint32_t width = src.width, ch = src.channels;
    const int64_t last = src.height - 1;
    std::fill(col, col + width, int64_t{0});
    for (int64_t r = int64_t{y} - h; r <= int64_t{y} + h; ++r) {
        const T* row = ChannelRow(src, static_cast<uint32_t>(ClampIndex(r, last)), c);
        for (uint32_t x = 0; x < width; ++x) {
            const T sum = static_cast<T>(col[x]) + row[static_cast<size_t>(x) * ch];
            col[x] = TruncSaturate<int64_t>(static_cast<double>(sum));
        }
    }
}

// Window sum of line[clamp(x - h .. x + h)] at x = 0 for exact integer sums.
inline int64_t FirstWindowSum(const int64_t* line, uint32_t width, uint32_t h) {
    const uint32_t inner = static_cast<uint32_t>(std::min<uint64_t>(h, width - 1));
    int64_t s = int64_t{h} * line[0];
    for (uint32_t j = 0; j <= inner; ++j) s += line[j];
    if (h > width - 1) s += (int64_t{h} - (width - 1)) * line[width - 1];
    return s;
}

}  // namespace
}  // namespace px

// One pass over each selected channel; `Stat` makes one output row of the
// channel from the image (see the stat types below).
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
    for (uint32_t c = 0; c < src.channels; ++c) {
        if (!px::ChannelSelected(flags, c)) continue;
        for (uint32_t y = 0; y < src.height; ++y) {
            T* row = dst.Row(y) + c;
            stat.Row(y, c, row, src.channels);
        }
        if (const uint32_t code = progress.Report(c, src.channels)) return Fail(code);
    }
    return true;
}

namespace px {
namespace {

// Arithmetic mean: (window sum / k) / k in truncating integer divisions.
template <typename T>
struct MeanStat {
    static constexpr bool kReal = std::is_floating_point_v<T>;
    MeanStat(const CPXImgFilterT<T>& f, const CPXImgBufBase<T>& s, uint32_t half, bool inPlace)
        : src(s), h(half), k(int64_t{2} * half + 1), running(!kReal && !inPlace) {
        if (!kReal && !WindowSumFits(static_cast<uint32_t>(k), f.sampleMax)) {
            error = PX_ERR_BADARG;
            return;
        }
        if (!ScratchResize(col, s.width)) error = PX_ERR_OUTOFMEMORY;
    }
    bool Ready() const { return error == 0; }

    void Row(uint32_t y, uint32_t c, T* outRow, uint32_t ch) {
        int64_t* cs = col.Data();
        const uint32_t width = src.width;
        if constexpr (kReal) {
            ColumnSumsTruncated(src, y, c, h, cs);
            const int64_t last = width - 1;
            for (uint32_t x = 0; x < width; ++x) {
                int64_t s = 0;
                for (int64_t d = -int64_t{h}; d <= int64_t{h}; ++d) s = SaturatingAdd(s, cs[ClampIndex(x + d, last)]);
                outRow[static_cast<size_t>(x) * ch] = static_cast<T>((s / k) / k);
            }
        } else {
            if (!running || y == 0)
                ColumnSumsDirect(src, y, c, h, cs);
            else
                ColumnSumsStep(src, y - 1, c, h, cs);
            int64_t s = FirstWindowSum(cs, width, h);
            const int64_t last = width - 1;
            for (uint32_t x = 0;; ++x) {
                outRow[static_cast<size_t>(x) * ch] = static_cast<T>((s / k) / k);
                if (x + 1 == width) break;
                s += cs[ClampIndex(int64_t{x} + 1 + h, last)] - cs[ClampIndex(int64_t{x} - h, last)];
            }
        }
    }

    const CPXImgBufBase<T>& src;
    uint32_t h;
    int64_t k;
    bool running;
    uint32_t error = 0;
    PXArray<int64_t> col;
};

// Extremum of the window by `Better`, starting from `identity`.
template <typename T, bool (*Better)(T, T)>
struct ExtremumPass {
    bool Make(uint32_t width, uint32_t h) { return ScratchResize(col, width) && line.Make(width, h); }
    template <typename Out>
    void Row(const CPXImgBufBase<T>& src, uint32_t y, uint32_t c, uint32_t h, T identity, Out out) {
        ColumnExtrema(src, y, c, h, identity, Better, col.Data());
        LineExtrema(col.Data(), src.width, identity, Better, line, out);
    }
    PXArray<T> col;
    LineExtremaScratch<T> line;
};

// Maximum (from sampleMin, so real windows of zeros and negatives give the
// smallest positive normal value) and minimum (from sampleMax).
template <typename T, bool kMax>
struct ExtremumStat {
    ExtremumStat(const CPXImgFilterT<T>& f, const CPXImgBufBase<T>& s, uint32_t half, bool)
        : src(s), h(half), identity(kMax ? f.sampleMin : f.sampleMax) {
        if (!pass.Make(s.width, h)) error = PX_ERR_OUTOFMEMORY;
    }
    bool Ready() const { return error == 0; }
    void Row(uint32_t y, uint32_t c, T* outRow, uint32_t ch) {
        pass.Row(src, y, c, h, identity, [&](uint32_t x, T v) { outRow[static_cast<size_t>(x) * ch] = v; });
    }
    const CPXImgBufBase<T>& src;
    uint32_t h;
    T identity;
    uint32_t error = 0;
    ExtremumPass<T, kMax ? &Greater<T> : &Less<T>> pass;
};

// Midpoint: maximum from 0 and minimum from sampleMax, then their mean
// rounded down for integers, truncated to a 32-bit integer for reals.
template <typename T>
struct MidpointStat {
    MidpointStat(const CPXImgFilterT<T>& f, const CPXImgBufBase<T>& s, uint32_t half, bool)
        : src(s), h(half), top(f.sampleMax) {
        if (!maxPass.Make(s.width, h) || !minPass.Make(s.width, h) || !ScratchResize(maxima, s.width))
            error = PX_ERR_OUTOFMEMORY;
    }
    bool Ready() const { return error == 0; }
    void Row(uint32_t y, uint32_t c, T* outRow, uint32_t ch) {
        T* mx = maxima.Data();
        maxPass.Row(src, y, c, h, T(0), [&](uint32_t x, T v) { mx[x] = v; });
        minPass.Row(src, y, c, h, top, [&](uint32_t x, T v) {
            T r;
            if constexpr (std::is_floating_point_v<T>)
                r = static_cast<T>(TruncSaturate<int32_t>(static_cast<T>(mx[x] + v) * 0.5));
            else
                r = static_cast<T>((static_cast<uint32_t>(mx[x]) + v) / 2);
            outRow[static_cast<size_t>(x) * ch] = r;
        });
    }
    const CPXImgBufBase<T>& src;
    uint32_t h;
    T top;
    uint32_t error = 0;
    ExtremumPass<T, &Greater<T>> maxPass;
    ExtremumPass<T, &Less<T>> minPass;
    PXArray<T> maxima;
};

}  // namespace
}  // namespace px

template <typename T>
bool CPXImgFilterT<T>::MeanFilter(const CPXImgBufExternConst<T>& src, CPXImgBufExtern<T>& dst, int32_t k,
                                  uint32_t flags) {
    return RunRingFilter<px::MeanStat<T>>(src, dst, k, flags, true);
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
