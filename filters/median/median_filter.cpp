// The 8-bit and 16-bit window medians with their dust-and-scratches blend,
// and the 1-bit majority median.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "core/containers.h"
#include "core/scratch_alloc.h"
#include "filters/filter_frame.h"
#include "filters/img_filter.h"
#include "filters/median/channel_median.h"
#include "px6/px6_errors.h"

// Computes window medians of 8-bit and 16-bit samples and, separately, of packed bits. The first
// method leaves the ranking to one ChannelMedian, prepared once and run for each selected channel;
// its callback copies each row of medians or mixes it with the source row. The bit method needs no
// ranking: it keeps a count of set bits per column and slides a sum along those counts. Both put
// source rows aside before overwriting them when dst is src, and both stop when the progress
// report returns a code.
template <typename T>
bool CPXImgFilterT<T>::DustAndScratches(const T* src, uint32_t width, uint32_t height, T* dst, uint32_t channels,
                                        uint32_t srcStride, uint32_t dstStride, uint32_t k, uint32_t threshold,
                                        double amount, uint32_t flags) {
    error = 0;
    if (!px::FilterArgsValid(src, dst, width, height, channels)) return Fail(PX_ERR_BADARG);
    const px::FilterProgress progress;
    k = px::OddWindow(k);
    if (k > px::kMaxMedianWindow) return Fail(PX_ERR_OUTOFMEMORY);

    const int64_t maxValue = sampleMax;
    // No difference exceeds maxValue, so a threshold at or above it leaves every sample as it was.
    const int64_t t = std::min<int64_t>(threshold, maxValue);
    // Threshold 0 asks for the plain median, and amount then has no effect.
    const bool blend = threshold != 0;
    const double share = amount > 0 ? (amount < 1 ? amount : 1.0) : 0.0;  // not a number: 0
    // The share becomes an integer weight out of maxValue, truncated: 0.5 of 255 gives 127.
    const auto a = static_cast<int64_t>(share * static_cast<double>(maxValue));
    const int64_t half = (maxValue + 1) / 2;

    px::ChannelMedian<T> median;
    if (!median.Prepare(width, height, k)) return Fail(PX_ERR_OUTOFMEMORY);
    // One channel without the blend takes the medians straight into dst.
    if (channels == 1 && !blend) median.SetDirectOutput(dst, dstStride);
    // Whether dst lies apart from src: then the source rows are read where
    // they are instead of through the ring.
    const auto span = [&](const T* p, uint32_t stride) {
        const auto begin = reinterpret_cast<uintptr_t>(p);
        // The last row counts only its samples, not its full stride: 3 rows of 2 pixels with 3
        // channels and stride 10 span 26 samples. Taking height - 1 relies on zero sizes having
        // been refused above.
        return std::make_pair(begin, begin + (uint64_t{height - 1} * stride + uint64_t{width} * channels) * sizeof(T));
    };
    const auto [srcBegin, srcEnd] = span(src, srcStride);
    const auto [dstBegin, dstEnd] = span(dst, dstStride);
    // The ends are exclusive, so buffers that merely touch are apart. Regions interleaved within
    // each other's strides count as overlapping, which costs only the copying.
    const bool apart = dstEnd <= srcBegin || srcEnd <= dstBegin;
    for (uint32_t c = 0; c < channels; ++c) {
        if (!px::ChannelSelected(flags, c)) continue;
        // Each run writes its own channel's samples alone, so even in place the later channels
        // still find their source unchanged.
        median.Run(src + c, srcStride, channels, [&](uint32_t y, const T* m, const T* s) {
            T* out = dst + size_t{y} * dstStride + c;
            if (!blend) {
                // With direct output the medians are usually in dst already. For k = 1 they are
                // the ring's copy of the source row instead, so the memcpy below is still needed.
                if (m == out)
                    return;
                if (channels == 1)
                    std::memcpy(out, m, sizeof(T) * width);
                else
                    for (uint32_t x = 0; x < width; ++x) out[size_t{x} * channels] = m[x];
                return;
            }
            for (uint32_t x = 0; x < width; ++x) {
                // With maxValue 255, weight 127, v = 100 and median 150, d is 50 and (6350 + 128)
                // / 255 = 25, giving 125. The 64-bit type matters for 16-bit samples, where d * a
                // can pass the signed 32-bit range.
                const int64_t v = s[x], d = int64_t{m[x]} - v;
                // The rounding half takes the sign of the difference, so a
                // full amount lands on the median itself from either side.
                out[size_t{x} * channels] =
                    std::llabs(d) > t ? static_cast<T>(v + (d * a + (d < 0 ? -half : half)) / maxValue)
                                      : static_cast<T>(v);
            }
        }, apart);
        if (const uint32_t code = progress.Report(c, channels)) return Fail(code);
    }
    return true;
}

// Each output bit costs the same whatever k is: one column enters the running sum and one leaves.
// The ring holds one unpacked byte per bit, so the counts are plain additions.
template <typename T>
bool CPXImgFilterT<T>::MedianFilter1Bit(const BYTE* src, uint32_t width, uint32_t height, uint32_t srcStride,
                                        BYTE* dst, uint32_t dstStride, uint32_t k, uint32_t /*flags*/) {
    error = 0;
    if (!src || !dst || !width || !height) return Fail(PX_ERR_BADARG);
    const px::FilterProgress progress;
    k = px::OddWindow(k);
    if (k > px::kMaxMedianWindow) return Fail(PX_ERR_OUTOFMEMORY);
    const uint32_t h = k / 2;
    // Counted from 0: k = 3 gives 4, so a bit is set when at least 5 of the 9 are set.
    const uint64_t rank = (uint64_t{k} * k - 1) / 2;

    // The window's set bits are counted per column over its rows, then
    // summed along the row; the majority is set when the count passes the
    // median's rank. Source rows are unpacked into a ring of k + 1 rows
    // before any row that needs them is written, so dst may be src.
    const auto ringRows = static_cast<uint32_t>(std::min<uint64_t>(uint64_t{k} + 1, height));
    PXArray<uint8_t> ring;
    PXArray<uint32_t> columns;
    // The 64-bit test comes first, so the 32-bit product passed to ScratchResize cannot wrap.
    if (uint64_t{width} * ringRows > 0xFFFFFFFFu || !px::ScratchResize(ring, width * ringRows) ||
        !px::ScratchResize(columns, width))
        return Fail(PX_ERR_OUTOFMEMORY);
    // Row y needs rows y - 1 - h to y + h at once, which is k + 1 rows, so no two of them share a
    // slot.
    auto row = [&](uint32_t y) { return ring.Data() + size_t{y % ringRows} * width; };
    auto clampRow = [&](int64_t y) { return y < 0 ? 0u : (y >= height ? height - 1 : static_cast<uint32_t>(y)); };
    auto clampCol = [&](int64_t x) { return x < 0 ? 0u : (x >= width ? width - 1 : static_cast<uint32_t>(x)); };
    int64_t loaded = -1;
    auto loadThrough = [&](int64_t last) {
        while (loaded < last) {
            const auto y = static_cast<uint32_t>(++loaded);
            const BYTE* s = src + size_t{y} * srcStride;
            uint8_t* d = row(y);
            // The leftmost pixel is the highest bit: x = 10 is bit 5 of byte 1, the same place the
            // mask 0x80 >> 2 addresses when writing.
            for (uint32_t x = 0; x < width; ++x) d[x] = (s[x >> 3] >> (7 - (x & 7))) & 1u;
        }
    };
    uint32_t* count = columns.Data();
    for (uint32_t y = 0; y < height; ++y) {
        loadThrough(std::min<int64_t>(int64_t{height} - 1, int64_t{y} + h));
        if (y == 0) {
            std::fill(count, count + width, 0u);
            for (int64_t r = -int64_t{h}; r <= int64_t{h}; ++r) {
                const uint8_t* bits = row(clampRow(r));
                for (uint32_t x = 0; x < width; ++x) count[x] += bits[x];
            }
        } else {
            // Clamped rows leave as often as they were counted. With h = 1, row 0 starts with rows
            // 0, 0, 1; at y = 1 one row 0 leaves and row 2 enters, giving 0, 1, 2.
            const uint8_t* gone = row(clampRow(int64_t{y} - 1 - h));
            const uint8_t* in = row(clampRow(int64_t{y} + h));
            for (uint32_t x = 0; x < width; ++x) count[x] = count[x] + in[x] - gone[x];
        }
        uint64_t sum = 0;
        // The sum starts afresh in every row, with column 0 counted h + 1 times for the repeated
        // left edge.
        for (int64_t j = -int64_t{h}; j <= int64_t{h}; ++j) sum += count[clampCol(j)];
        BYTE* out = dst + size_t{y} * dstStride;
        for (uint32_t x = 0; x < width; ++x) {
            if (x > 0) sum = sum + count[clampCol(int64_t{x} + h)] - count[clampCol(int64_t{x} - 1 - h)];
            const BYTE mask = static_cast<BYTE>(0x80u >> (x & 7));
            // Only the masked bit changes, so bits past width in the last byte keep what dst held.
            if (sum > rank)
                out[x >> 3] = static_cast<BYTE>(out[x >> 3] | mask);
            else
                out[x >> 3] = static_cast<BYTE>(out[x >> 3] & ~mask);
        }
        if (const uint32_t code = progress.Report(y, height)) return Fail(code);
    }
    return true;
}

// The bit method does not depend on T, so one instantiation is enough, while the sample median is
// needed for both types.
template bool CPXImgFilterT<unsigned char>::MedianFilter1Bit(const BYTE*, uint32_t, uint32_t, uint32_t, BYTE*,
                                                             uint32_t, uint32_t, uint32_t);
template bool CPXImgFilterT<unsigned char>::DustAndScratches(const unsigned char*, uint32_t, uint32_t,
                                                             unsigned char*, uint32_t, uint32_t, uint32_t, uint32_t,
                                                             uint32_t, double, uint32_t);
template bool CPXImgFilterT<unsigned short>::DustAndScratches(const unsigned short*, uint32_t, uint32_t,
                                                              unsigned short*, uint32_t, uint32_t, uint32_t,
                                                              uint32_t, uint32_t, double, uint32_t);
