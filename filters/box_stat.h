// The box filters of integer samples: the sum S of each k x k window (edges
// repeated) from running column sums and running sums along the row, then a
// finishing step per sample from S and the source sample v:
//   mean     floor(S / k^2)
//   blur     trunc(a * floor(S / k^2) + (1 - a) * v), a = strength in [0, 1]
//   sharpen  trunc(v - s * (S - k^2 * v)), clamped to [0, sampleMax]
// Column sums are 32-bit while k * sampleMax fits, window sums 64-bit;
// windows whose sums could pass 64 bits are refused.
#pragma once

#include <cstdint>
#include <type_traits>

#include "core/buffer/numeric_conversion.h"
#include "core/containers.h"
#include "core/scratch_alloc.h"
#include "filters/filter_frame.h"
#include "filters/img_filter.h"
#include "filters/window_columns.h"
#include "filters/window_sweep.h"

namespace px {

struct BoxMean {
    template <typename T>
    struct Step {
        Step(const CPXImgFilterT<T>&, int64_t area, double) : divider(area) {}
        template <typename Sum>
        T operator()(Sum s, T) const {
            return static_cast<T>(divider.Floor(s));
        }
        AreaDivider divider;
    };
};

struct BoxBlur {
    template <typename T>
    struct Step {
        Step(const CPXImgFilterT<T>&, int64_t area, double strength)
            : divider(area), a(Clamp(strength, 0.0, 1.0)) {}
        template <typename Sum>
        T operator()(Sum s, T v) const {
            const double mean = static_cast<T>(divider.Floor(s));
            return static_cast<T>(a * mean + (1.0 - a) * v);
        }
        AreaDivider divider;
        double a;
    };
};

struct BoxSharpen {
    template <typename T>
    struct Step {
        Step(const CPXImgFilterT<T>& f, int64_t area, double strength)
            : area(area), areaReal(static_cast<double>(area)), s(strength), high(f.sampleMax) {}
        template <typename Sum>
        T operator()(Sum sum, T v) const {
            // 32-bit sums and k^2 * v are exact in double, and so is their
            // difference.
            double w;
            if constexpr (sizeof(Sum) == 4)
                w = static_cast<double>(sum) - areaReal * static_cast<double>(v);
            else
                w = static_cast<double>(static_cast<int64_t>(sum) - area * static_cast<int64_t>(v));
            return static_cast<T>(ClampValue(static_cast<double>(v) - s * w, 0.0, high));
        }
        int64_t area;
        double areaReal, s, high;
    };
};

template <typename T, typename Acc, typename Sum, typename Finish>
struct BoxStat {
    BoxStat(const CPXImgFilterT<T>& f, const CPXImgBufBase<T>& s, uint32_t half, bool inPlace, double strength)
        : src(s), h(half), finish(f, (int64_t{2} * half + 1) * (int64_t{2} * half + 1), strength),
          running(!inPlace) {
        if (!WindowSumFits(2 * half + 1, f.sampleMax)) {
            error = PX_ERR_BADARG;
            return;
        }
        const uint32_t n = s.width * s.channels;
        if (!ScratchResize(col, n) || !ScratchResize(sums, n)) {
            error = PX_ERR_OUTOFMEMORY;
            return;
        }
        // A padded copy of the row while the padding stays within a few
        // rows' length; wider windows clamp their positions instead.
        const uint64_t paddedCount = (uint64_t{s.width} + 2ull * h) * s.channels;
        if (h <= 4ull * s.width && paddedCount <= 0xFFFFFFFFull &&
            !ScratchResize(padded, static_cast<uint32_t>(paddedCount)))
            error = PX_ERR_OUTOFMEMORY;
    }
    bool Ready() const { return error == 0; }

    // Column sums of row y. In place the rows above already hold results,
    // which later windows read, so the sums are made afresh for every row.
    void Columns(uint32_t y, bool fresh, uint32_t mask) {
        row = y;
        allChannels = mask == (1u << src.channels) - 1;
        firstWritten = 0;
        while (!(mask >> firstWritten & 1)) ++firstWritten;
        if (!running || fresh)
            ColumnSumsDirect(src, y, h, col.Data());
        else
            ColumnSumsStep(src, y, h, col.Data());
    }

    void Line(uint32_t c, T* outRow) {
        const uint32_t width = src.width, ch = src.channels;
        if (c == firstWritten) {
            if (padded.Data())
                LineSumsPadded(col.Data(), width, ch, h, padded.Data(), sums.Data());
            else
                LineSums(col.Data(), width, ch, h, sums.Data());
        }
        if (allChannels) {
            // Every channel is written: one contiguous loop over the row.
            if (c != firstWritten) return;
            const size_t n = static_cast<size_t>(width) * ch;
            const T* __restrict v = src.ConstRow(row);
            const Sum* __restrict s = sums.Data();
            T* out = outRow - c;
            for (size_t i = 0; i < n; ++i) out[i] = finish(s[i], v[i]);
            return;
        }
        const T* v = src.ConstRow(row) + c;
        const Sum* s = sums.Data() + c;
        for (size_t x = 0; x < width; ++x) outRow[x * ch] = finish(s[x * ch], v[x * ch]);
    }

    const CPXImgBufBase<T>& src;
    uint32_t h;
    typename Finish::template Step<T> finish;
    bool running;
    bool allChannels = false;
    uint32_t row = 0, firstWritten = 0;
    uint32_t error = 0;
    PXArray<Acc> col, padded;
    PXArray<Sum> sums;
};

}  // namespace px

template <typename T>
template <typename Finish>
bool CPXImgFilterT<T>::RunBoxSweep(const CPXImgBufExternConst<T>& src, CPXImgBufExtern<T>& dst, int32_t k,
                                   uint32_t flags, bool announceResize, double strength) {
    static_assert(!std::is_floating_point_v<T>, "box sums take integer samples");
    // 32-bit column sums while k * sampleMax fits, 32-bit window sums while
    // k^2 * sampleMax does.
    const double k1 = k >= 0 ? static_cast<double>(k) + 1 : 0;
    if (k1 * k1 * sampleMax < 2147483647.0)
        return RunRingFilter<px::BoxStat<T, int32_t, int32_t, Finish>>(src, dst, k, flags, announceResize, strength);
    if (k1 * sampleMax < 2147483647.0)
        return RunRingFilter<px::BoxStat<T, int32_t, int64_t, Finish>>(src, dst, k, flags, announceResize, strength);
    return RunRingFilter<px::BoxStat<T, int64_t, int64_t, Finish>>(src, dst, k, flags, announceResize, strength);
}
