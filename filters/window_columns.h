// Column and line passes shared by the separable window filters. Each
// output row is made from the column values of the window's rows, worked
// out for every sample of the row at once (all channels interleaved, so
// the loops run over contiguous samples), then reduced along the row for
// each channel that is written. Edge positions are clamped, so a window
// sees repeated edge rows and columns.
#pragma once

#include <algorithm>
#include <cstdint>

#include "core/containers.h"
#include "core/img_buf.h"
#include "core/scratch_alloc.h"
#include "filters/filter_frame.h"

namespace px {

// The rows y - h .. y + h clamped to the image: the rows inside it and how
// often the first and the last row repeat.
struct WindowRows {
    WindowRows(uint32_t y, uint32_t h, uint32_t height) {
        const uint32_t last = height - 1;
        first = y >= h ? y - h : 0;
        lastRow = static_cast<uint32_t>(std::min<uint64_t>(uint64_t{y} + h, last));
        above = y >= h ? 0 : h - y;
        below = uint64_t{y} + h > last ? static_cast<uint32_t>(uint64_t{y} + h - last) : 0;
    }
    uint32_t first, lastRow, above, below;
};

// col[i] = extremum over the window's rows of sample i of the row (every
// channel), by the strict comparison `better` from `identity`. Repeated
// edge rows change no extremum, so only the rows inside the image count.
template <typename T, typename Better>
void ColumnExtrema(const CPXImgBufBase<T>& src, uint32_t y, uint32_t h, T identity, Better better, T* col) {
    const size_t n = static_cast<size_t>(src.width) * src.channels;
    const WindowRows rows(y, h, src.height);
    std::fill(col, col + n, identity);
    T* __restrict acc = col;
    for (uint32_t r = rows.first; r <= rows.lastRow; ++r) {
        const T* __restrict row = src.ConstRow(r);
        for (size_t i = 0; i < n; ++i) acc[i] = better(row[i], acc[i]) ? row[i] : acc[i];
    }
}

// Window sums along an interleaved row: sums[x * channels + c] = the sum of
// col over the pixels x - h .. x + h (clamped) in channel c, kept running
// along the row (one entering and one leaving pixel per step). The channel
// count is a constant of each instance, so the per-pixel steps unroll.
template <size_t kChannels, typename Acc, typename Sum>
void LineSumsOf(const Acc* col, uint32_t width, uint32_t h, Sum* sums) {
    const int64_t last = int64_t{width} - 1;
    constexpr size_t ch = kChannels;
    int64_t s[ch];
    // At x = 0: h copies of pixel 0, the pixels 0 .. h, and the copies of
    // the last pixel past the edge.
    const int64_t inner = std::min<int64_t>(h, last);
    const int64_t past = h > last ? int64_t{h} - last : 0;
    for (size_t c = 0; c < ch; ++c) {
        int64_t v = int64_t{h} * col[c];
        for (int64_t j = 0; j <= inner; ++j) v += col[static_cast<size_t>(j) * ch + c];
        s[c] = v + past * col[static_cast<size_t>(last) * ch + c];
    }
    for (int64_t x = 0;; ++x) {
        Sum* out = sums + static_cast<size_t>(x) * ch;
        for (size_t c = 0; c < ch; ++c) out[c] = static_cast<Sum>(s[c]);
        if (x == last) break;
        const Acc* enter = col + static_cast<size_t>(ClampIndex(x + 1 + h, last)) * ch;
        const Acc* leave = col + static_cast<size_t>(ClampIndex(x - h, last)) * ch;
        for (size_t c = 0; c < ch; ++c) s[c] += static_cast<int64_t>(enter[c]) - static_cast<int64_t>(leave[c]);
    }
}

// Window sums over the row padded with its edge pixels (h copies on each
// side), kept running in registers: the window of pixel x + 1 is that of x
// plus padded pixel x + k minus padded pixel x. `padded` holds
// (width + 2h) * channels values.
template <size_t kChannels, typename Acc, typename Sum>
void LineSumsPaddedOf(const Acc* col, uint32_t width, uint32_t h, Acc* padded, Sum* sums) {
    constexpr size_t ch = kChannels;
    const size_t w = width, k = 2 * size_t{h} + 1;
    for (size_t r = 0; r < h; ++r)
        for (size_t c = 0; c < ch; ++c) padded[r * ch + c] = col[c];
    std::copy(col, col + w * ch, padded + h * ch);
    for (size_t r = 0; r < h; ++r)
        for (size_t c = 0; c < ch; ++c) padded[(h + w + r) * ch + c] = col[(w - 1) * ch + c];
    int64_t s[ch];
    for (size_t c = 0; c < ch; ++c) {
        s[c] = 0;
        for (size_t j = 0; j < k; ++j) s[c] += padded[j * ch + c];
    }
    for (size_t x = 0; x < w; ++x) {
        const Acc* leave = padded + x * ch;
        const Acc* enter = leave + k * ch;
        Sum* out = sums + x * ch;
        // Unrolled, so that the running sums stay in registers.
#pragma GCC unroll 8
        for (size_t c = 0; c < ch; ++c) {
            out[c] = static_cast<Sum>(s[c]);
            if (x + 1 < w) s[c] += static_cast<int64_t>(enter[c]) - static_cast<int64_t>(leave[c]);
        }
    }
}

template <typename Acc, typename Sum>
void LineSumsPadded(const Acc* col, uint32_t width, uint32_t channels, uint32_t h, Acc* padded, Sum* sums) {
    switch (channels) {
        case 1: return LineSumsPaddedOf<1>(col, width, h, padded, sums);
        case 2: return LineSumsPaddedOf<2>(col, width, h, padded, sums);
        case 3: return LineSumsPaddedOf<3>(col, width, h, padded, sums);
        case 4: return LineSumsPaddedOf<4>(col, width, h, padded, sums);
        case 5: return LineSumsPaddedOf<5>(col, width, h, padded, sums);
        case 6: return LineSumsPaddedOf<6>(col, width, h, padded, sums);
        case 7: return LineSumsPaddedOf<7>(col, width, h, padded, sums);
        default: return LineSumsPaddedOf<8>(col, width, h, padded, sums);
    }
}

template <typename Acc, typename Sum>
void LineSums(const Acc* col, uint32_t width, uint32_t channels, uint32_t h, Sum* sums) {
    switch (channels) {
        case 1: return LineSumsOf<1>(col, width, h, sums);
        case 2: return LineSumsOf<2>(col, width, h, sums);
        case 3: return LineSumsOf<3>(col, width, h, sums);
        case 4: return LineSumsOf<4>(col, width, h, sums);
        case 5: return LineSumsOf<5>(col, width, h, sums);
        case 6: return LineSumsOf<6>(col, width, h, sums);
        case 7: return LineSumsOf<7>(col, width, h, sums);
        default: return LineSumsOf<8>(col, width, h, sums);
    }
}

// floor(s / area) for every s of a row of window sums of integer samples.
// (s + 0.5) / area lies at least 0.5 / area away from every integer, which
// the double product cannot miss while the quotient stays below 2^16 and
// the area below 2^33; larger areas divide exactly.
class AreaDivider {
public:
    explicit AreaDivider(int64_t area) : area_(area), reciprocal_(1.0 / static_cast<double>(area)) {}
    // floor(s / area) of a 32-bit sum: (s + 0.5) / area is exact enough in
    // double for every area.
    int64_t Floor(int32_t s) const { return static_cast<int32_t>((static_cast<double>(s) + 0.5) * reciprocal_); }
    int64_t Floor(int64_t s) const {
        return area_ < (int64_t{1} << 33) ? static_cast<int64_t>((static_cast<double>(s) + 0.5) * reciprocal_)
                                          : DivideBy(s, area_, reciprocal_);
    }
    // f(i, floor(sums[i * step] / area)) for i < n.
    template <typename F>
    void ForEach(const int64_t* sums, size_t n, size_t step, F&& f) const {
        if (area_ < (int64_t{1} << 33)) {
            for (size_t i = 0; i < n; ++i)
                f(i, static_cast<int64_t>((static_cast<double>(sums[i * step]) + 0.5) * reciprocal_));
        } else {
            for (size_t i = 0; i < n; ++i) f(i, DivideBy(sums[i * step], area_, reciprocal_));
        }
    }

private:
    int64_t area_;
    double reciprocal_;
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

// Column extrema of consecutive rows at a cost per sample that does not
// depend on the window: the edge-padded rows are cut into blocks of the
// window's height; the window of row y is the extremum of the suffix of
// y's block (made once per block) and the running prefix of the next block.
// Needs rows that do not change while the sweep runs (a separate
// destination) and room for one block; otherwise the extrema are made
// directly from the window's rows.
template <typename T, typename Better>
class ColumnExtremaSweep {
public:
    // False when memory for the direct way runs out; the block way is used
    // only when its block fits in `maxBlockSamples`.
    bool Make(const CPXImgBufBase<T>& src, uint32_t h, bool rowsStay, size_t maxBlockSamples) {
        n_ = static_cast<size_t>(src.width) * src.channels;
        he_ = std::min<uint32_t>(h, src.height - 1);
        k_ = 2 * he_ + 1;
        h_ = h;
        if (!ScratchResize(col, static_cast<uint32_t>(n_))) return false;
        blocks_ = rowsStay && k_ > 3 && uint64_t{k_} * n_ <= maxBlockSamples;
        if (blocks_ && (!ScratchResize(pre_, static_cast<uint32_t>(n_)) ||
                        !ScratchResize(suffix_, static_cast<uint32_t>(k_ * n_))))
            return false;
        return true;
    }

    // col = extrema of row y's window; rows come in order from y = 0
    // (`fresh` restarts the sweep).
    void Row(const CPXImgBufBase<T>& src, uint32_t y, bool fresh, T identity) {
        if (!blocks_) {
            ColumnExtrema(src, y, h_, identity, Better{}, col.Data());
            return;
        }
        const Better better;
        const int64_t last = int64_t{src.height} - 1;
        auto padded = [&](uint64_t t) { return src.ConstRow(static_cast<uint32_t>(ClampIndex(int64_t(t) - he_, last))); };
        if (fresh) preRow_ = -1;
        const int64_t end = int64_t{y} + k_ - 1;
        T* __restrict pre = pre_.Data();
        const size_t n = n_;
        while (preRow_ < end) {
            ++preRow_;
            const T* __restrict row = padded(static_cast<uint64_t>(preRow_));
            if (preRow_ % k_ == 0)
                for (size_t i = 0; i < n; ++i) pre[i] = better(row[i], identity) ? row[i] : identity;
            else
                for (size_t i = 0; i < n; ++i) pre[i] = better(row[i], pre[i]) ? row[i] : pre[i];
        }
        const uint64_t start = y - y % k_;
        if (y % k_ == 0 || fresh) {
            // Suffix extrema of the block, from its last row up.
            const uint64_t rows = std::min<uint64_t>(k_, uint64_t{src.height} + 2ull * he_ - start);
            for (uint64_t r = rows; r-- > 0;) {
                T* __restrict s = suffix_.Data() + r * n_;
                const T* __restrict row = padded(start + r);
                if (r + 1 == rows) {
                    for (size_t i = 0; i < n; ++i) s[i] = better(row[i], identity) ? row[i] : identity;
                } else {
                    const T* __restrict below = s + n_;
                    for (size_t i = 0; i < n; ++i) s[i] = better(row[i], below[i]) ? row[i] : below[i];
                }
            }
        }
        const T* __restrict s = suffix_.Data() + (y - start) * n_;
        T* __restrict out = col.Data();
        for (size_t i = 0; i < n; ++i) out[i] = better(pre[i], s[i]) ? pre[i] : s[i];
    }

    PXArray<T> col;

private:
    size_t n_ = 0;
    uint32_t he_ = 0, k_ = 1, h_ = 0;
    bool blocks_ = false;
    int64_t preRow_ = -1;
    PXArray<T> pre_, suffix_;
};

// Scratch of the line extremum of rows of `width` pixels of `channels`
// samples and a half-width h.
template <typename T>
struct LineExtremaScratch {
    // False when the lines cannot be had (the body reports out of memory).
    bool Make(uint32_t width, uint32_t channels, uint32_t h) {
        he = std::min<uint32_t>(h, width - 1);
        const uint64_t n = (uint64_t{width} + 2ull * he) * channels;
        if (n > 0xFFFFFFFFull) return false;
        return ScratchResize(a, static_cast<uint32_t>(n)) && ScratchResize(b, static_cast<uint32_t>(n));
    }
    uint32_t he = 0;  // half-width actually needed: a wider window sees no further value
    PXArray<T> a, b;
};

// out[i] = extremum of sample i's channel over the pixels x - h .. x + h
// (clamped) of an interleaved row of `channels` samples per pixel, for every
// sample of the row. The windows are built by doubling: extrema of 1, 2, 4 ...
// pixels, each pass one contiguous loop over the row, and a window of k
// pixels is the extremum of two overlapping windows of the largest power of
// two not above k. Repeated edge pixels change no extremum, so the window
// never needs to be wider than the row.
template <typename T, typename Better>
void LineExtrema(const T* line, uint32_t width, uint32_t channels, Better better, LineExtremaScratch<T>& s,
                 T* out) {
    const size_t ch = channels, he = s.he, k = 2 * he + 1;
    const size_t n = static_cast<size_t>(width) * ch, padded = n + 2 * he * ch;
    T* cur = s.a.Data();
    T* next = s.b.Data();
    for (size_t t = 0; t < he; ++t) std::copy(line, line + ch, cur + t * ch);
    std::copy(line, line + n, cur + he * ch);
    for (size_t t = 0; t < he; ++t) std::copy(line + n - ch, line + n, cur + he * ch + n + t * ch);
    auto pick = [better](T acc, T v) { return better(v, acc) ? v : acc; };
    size_t w = 1;
    for (; 2 * w <= k; w *= 2) {
        const size_t shift = w * ch, count = padded - shift;
        const T* __restrict in = cur;
        T* __restrict res = next;
        for (size_t i = 0; i < count; ++i) res[i] = pick(in[i], in[i + shift]);
        std::swap(cur, next);
    }
    const size_t shift = (k - w) * ch;
    for (size_t i = 0; i < n; ++i) out[i] = pick(cur[i], cur[i + shift]);
}

}  // namespace px
