// Column and line passes shared by the separable window filters: each
// output row of a channel is made from the column values of the window's
// rows (one per image column), then reduced along the row with the window's
// columns. Edge positions are clamped, so a window sees repeated edge rows
// and columns.
#pragma once

#include <algorithm>
#include <cstdint>

#include "core/containers.h"
#include "core/img_buf.h"
#include "filters/filter_frame.h"

namespace px {

// Channel c of image row y as a strided line.
template <typename T>
inline const T* ChannelRow(const CPXImgBufBase<T>& img, uint32_t y, uint32_t c) {
    return img.ConstRow(y) + c;
}

// col[x] = extremum of channel c over rows y - h .. y + h (clamped), for
// every x; `Better(v, cur)` is the strict comparison, `identity` the start.
// Repeated edge rows change no extremum, so only the rows inside the image
// are visited.
template <typename T, typename Better>
void ColumnExtrema(const CPXImgBufBase<T>& src, uint32_t y, uint32_t c, uint32_t h, T identity, Better better,
                   T* col) {
    const uint32_t width = src.width, ch = src.channels;
    const uint32_t r0 = y >= h ? y - h : 0;
    const uint32_t r1 = static_cast<uint32_t>(std::min<uint64_t>(uint64_t{y} + h, src.height - 1));
    std::fill(col, col + width, identity);
    for (uint32_t r = r0; r <= r1; ++r) {
        const T* row = ChannelRow(src, r, c);
        for (uint32_t x = 0; x < width; ++x) {
            const T v = row[static_cast<size_t>(x) * ch];
            col[x] = better(v, col[x]) ? v : col[x];
        }
    }
}

// Scratch of the running line extremum for lines of `width` values and a
// half-width h.
template <typename T>
struct LineExtremaScratch {
    // False when the lines cannot be had (the body reports out of memory).
    bool Make(uint32_t width, uint32_t h) {
        he = std::min<uint32_t>(h, width - 1);
        const uint64_t n = uint64_t{width} + 2ull * he;
        if (n > 0xFFFFFFFFull) return false;
        return ScratchResize(pad, static_cast<uint32_t>(n)) && ScratchResize(prefix, static_cast<uint32_t>(n)) &&
               ScratchResize(suffix, static_cast<uint32_t>(n));
    }
    uint32_t he = 0;  // half-width actually needed: a wider window sees no further value
    PXArray<T> pad, prefix, suffix;
};

// out[x] = extremum of line[clamp(x - h .. x + h)] for every x, at a cost
// per value that does not depend on h: the padded line is cut into blocks
// of the window's width, and each window is the extremum of one block's
// suffix and the next block's prefix.
template <typename T, typename Better, typename Out>
void LineExtrema(const T* line, uint32_t width, T identity, Better better, LineExtremaScratch<T>& s, Out out) {
    const uint32_t he = s.he, k = 2 * he + 1;
    const uint32_t n = width + 2 * he;
    T* pad = s.pad.Data();
    T* pre = s.prefix.Data();
    T* suf = s.suffix.Data();
    for (uint32_t t = 0; t < he; ++t) pad[t] = line[0];
    std::copy(line, line + width, pad + he);
    for (uint32_t t = 0; t < he; ++t) pad[he + width + t] = line[width - 1];
    auto pick = [&](T acc, T v) { return better(v, acc) ? v : acc; };
    for (uint32_t t = 0; t < n; ++t) pre[t] = pick(t % k == 0 ? identity : pre[t - 1], pad[t]);
    for (uint32_t t = n; t-- > 0;) suf[t] = pick((t + 1) % k == 0 || t + 1 == n ? identity : suf[t + 1], pad[t]);
    for (uint32_t x = 0; x < width; ++x) out(x, pick(suf[x], pre[x + k - 1]));
}

}  // namespace px
