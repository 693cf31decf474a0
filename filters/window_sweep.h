// The sweep of the separable window filters and of the box filters: the
// argument test, the window size rule, the order of the channels and the
// progress after each.
#pragma once

#include <cstdint>

#include "core/errors.h"
#include "filters/filter_frame.h"
#include "filters/img_filter.h"
#include "filters/window_columns.h"

// The sweep of the separable window filters. Each selected channel is
// swept in order, with progress after each. When no report can reach a
// callback, every selected channel is swept in one pass over the rows
// instead; the results are the same, since a channel reads only itself.
template <typename T>
template <typename Stat, typename... Extra>
bool CPXImgFilterT<T>::RunRingFilter(const CPXImgBufExternConst<T>& src, CPXImgBufExtern<T>& dst, int32_t windowSize,
                                     uint32_t flags, bool announceResize, Extra... extra) {
    const T* in = src.ConstData();
    T* out = dst.Data();
    if (!px::FilterArgsValid(in, out, src.width, src.height, src.channels)) return Fail(PX_ERR_BADARG);
    uint32_t k;
    if (!px::NormaliseWindowSize(windowSize, &k)) return Fail(PX_ERR_BADARG);
    if (announceResize && static_cast<uint32_t>(windowSize) != k)
        DebugPrint("Zero, or even filter size. Increasing to %d\n", static_cast<int>(k));
    px::FilterProgress progress;
    Stat stat(*this, src, k / 2, in == out, extra...);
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

