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
#include "filters/box_stat.h"
#include "filters/window_sweep.h"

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

// Arithmetic mean of real samples: the integer column sums are summed
// along the row and divided as (window sum / k) / k, truncating.
template <typename T>
struct RealMeanStat {
    RealMeanStat(const CPXImgFilterT<T>&, const CPXImgBufBase<T>& s, uint32_t half, bool)
        : src(s), h(half), k(int64_t{2} * half + 1) {
        if (!ScratchResize(col, s.width * s.channels)) error = PX_ERR_OUTOFMEMORY;
    }
    bool Ready() const { return error == 0; }
    void Columns(uint32_t y, bool, uint32_t) { ColumnSumsTruncated(src, y, h, col.Data()); }
    void Line(uint32_t c, T* outRow) {
        const uint32_t width = src.width, ch = src.channels;
        const int64_t* cs = col.Data() + c;
        const int64_t last = width - 1;
        for (uint32_t x = 0; x < width; ++x) {
            int64_t s = 0;
            for (int64_t d = -int64_t{h}; d <= int64_t{h}; ++d)
                s = SaturatingAdd(s, cs[static_cast<size_t>(ClampIndex(x + d, last)) * ch]);
            outRow[static_cast<size_t>(x) * ch] = static_cast<T>((s / k) / k);
        }
    }
    const CPXImgBufBase<T>& src;
    uint32_t h;
    int64_t k;
    uint32_t error = 0;
    PXArray<int64_t> col;
};

// Extremum of the window by `Better`: column extrema from `identity`, then
// line extrema of the whole row.
template <typename T, typename Better>
struct ExtremumPass {
    // Blocks of up to 16 Mi samples for the column pass.
    static constexpr size_t kMaxBlockSamples = size_t{1} << 24;
    bool Make(const CPXImgBufBase<T>& src, uint32_t h, bool inPlace) {
        const uint32_t n = src.width * src.channels;
        return columns.Make(src, h, !inPlace, kMaxBlockSamples) && ScratchResize(row, n) &&
               line.Make(src.width, src.channels, h);
    }
    void Columns(const CPXImgBufBase<T>& src, uint32_t y, bool fresh, T identity) {
        columns.Row(src, y, fresh, identity);
        LineExtrema(columns.col.Data(), src.width, src.channels, Better{}, line, row.Data());
    }
    ColumnExtremaSweep<T, Better> columns;
    PXArray<T> row;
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
    ExtremumStat(const CPXImgFilterT<T>& f, const CPXImgBufBase<T>& s, uint32_t half, bool inPlace)
        : src(s), h(half), identity(kMax ? f.sampleMin : f.sampleMax) {
        if (!pass.Make(s, h, inPlace)) error = PX_ERR_OUTOFMEMORY;
    }
    bool Ready() const { return error == 0; }
    void Columns(uint32_t y, bool fresh, uint32_t mask) {
        pass.Columns(src, y, fresh, identity);
        allChannels = mask == (1u << src.channels) - 1;
    }
    void Line(uint32_t c, T* outRow) {
        if (!allChannels)
            WriteChannel(pass.row.Data(), src.width, src.channels, c, outRow);
        else if (c == 0)  // every channel is written: the whole row at once
            std::copy(pass.row.Data(), pass.row.Data() + static_cast<size_t>(src.width) * src.channels, outRow);
    }
    const CPXImgBufBase<T>& src;
    uint32_t h;
    T identity;
    bool allChannels = false;
    uint32_t error = 0;
    ExtremumPass<T, std::conditional_t<kMax, Greater, Less>> pass;
};

// Midpoint: maximum from 0 and minimum from sampleMax, then their mean
// rounded down for integers, truncated to a 32-bit integer for reals.
template <typename T>
struct MidpointStat {
    MidpointStat(const CPXImgFilterT<T>& f, const CPXImgBufBase<T>& s, uint32_t half, bool inPlace)
        : src(s), h(half), top(f.sampleMax) {
        if (!maxPass.Make(s, h, inPlace) || !minPass.Make(s, h, inPlace)) error = PX_ERR_OUTOFMEMORY;
    }
    bool Ready() const { return error == 0; }
    void Columns(uint32_t y, bool fresh, uint32_t) {
        maxPass.Columns(src, y, fresh, T(0));
        minPass.Columns(src, y, fresh, top);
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

template <typename T>
bool CPXImgFilterT<T>::MeanFilter(const CPXImgBufExternConst<T>& src, CPXImgBufExtern<T>& dst, int32_t k,
                                  uint32_t flags) {
    if constexpr (std::is_floating_point_v<T>) {
        return RunRingFilter<px::RealMeanStat<T>>(src, dst, k, flags, true);
    } else {
        // For sums of samples (s / k) / k is floor(s / k^2).
        return RunBoxSweep<px::BoxMean>(src, dst, k, flags, true, 0.0);
    }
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
