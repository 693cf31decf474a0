// Histogram bodies.
#include "colour/histogram.h"

#include <array>
#include <cmath>
#include <cstring>
#include <new>
#include <type_traits>
#include <vector>

#include "colour/grayscale.h"
#include "core/progress.h"
#include "core/row_loop.h"
#include "core/thread_state.h"
#include "px6/px6_errors.h"

namespace {

// Counts how often each level occurs in an image and fails with PX_ERR_BADARG before touching any
// output when the arguments do not fit. The 8-bit multi-channel form counts everything into one
// working table and copies it out, falling back to a walk per channel if that table cannot be
// allocated; 16-bit images take the walk per channel. Histograms of double samples need a range
// first, so they are scanned or given bounds and then binned. The class forms leave their result
// code in the member error, the px functions in the caller's status.
bool RowCovered(uint32_t width, uint32_t channels, uint32_t stride) {
    return static_cast<uint64_t>(width) * channels <= stride;
}

// table[c * 256 + v] counts the 8-bit samples v of channel c of every pixel,
// in one walk over the rows. One channel is counted into four interleaved
// tables, so that runs of one level do not wait on the same counter.
template <uint32_t kChannels>
void CountRows8(const uint8_t* pixels, uint32_t width, uint32_t height, uint32_t stride, uint32_t* table) {
    // The table must arrive zeroed and hold 256 entries per channel, or 1024 when kChannels is 1,
    // since that case spreads one channel over four tables the caller has to add up.
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* p = px::RowAt(pixels, stride, y);
        if constexpr (kChannels == 1) {
            uint32_t x = 0;
            // With width 10, pixels 0 to 7 go through the four tables and pixels 8 and 9 are
            // counted in the first one below.
            for (; x + 4 <= width; x += 4) {
                ++table[p[x]];
                ++table[256 + p[x + 1]];
                ++table[512 + p[x + 2]];
                ++table[768 + p[x + 3]];
            }
            for (; x < width; ++x) ++table[p[x]];
        } else {
            static_assert(kChannels == 3 || kChannels == 4, "written out for 3 and 4 samples");
            uint32_t* t1 = table + 256;
            uint32_t* t2 = table + 512;
            uint32_t* t3 = table + 768;
            for (uint32_t x = 0; x < width; ++x, p += kChannels) {
                const uint8_t a = p[0], b = p[1], c = p[2];
                ++table[a];
                ++t1[b];
                ++t2[c];
                if constexpr (kChannels == 4) ++t3[p[3]];
            }
        }
    }
}

void CountRows8Any(const uint8_t* pixels, uint32_t width, uint32_t height, uint32_t channels, uint32_t stride,
                   uint32_t* table) {
    // Handles the channel counts that have no unrolled version, such as 2 or 5, with the same
    // table layout of 256 entries per channel.
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* p = px::RowAt(pixels, stride, y);
        for (uint32_t x = 0; x < width; ++x, p += channels)
            for (uint32_t c = 0; c < channels; ++c) ++table[c * 256 + p[c]];
    }
}

// The channel histograms of an 8-bit image in one walk: false when the
// working table cannot be had (the caller counts channel by channel then).
bool CountAllChannels8(const uint8_t* pixels, uint32_t width, uint32_t height, uint32_t channels, uint32_t stride,
                       uint32_t** counts) {
    std::vector<uint32_t> table;
    try {
        table.assign(static_cast<size_t>(channels == 1 ? 4 : channels) * 256, 0);
    } catch (const std::bad_alloc&) {
        // Nothing has been written to counts at this point, so the caller can still count by the
        // slower route.
        return false;
    }
    switch (channels) {
        case 1: CountRows8<1>(pixels, width, height, stride, table.data()); break;
        case 3: CountRows8<3>(pixels, width, height, stride, table.data()); break;
        case 4: CountRows8<4>(pixels, width, height, stride, table.data()); break;
        default: CountRows8Any(pixels, width, height, channels, stride, table.data()); break;
    }
    // The four partial tables are folded into the first before the copy below, which for one
    // channel reads only the first 256 entries.
    if (channels == 1)
        for (int v = 0; v < 256; ++v) table[v] += table[256 + v] + table[512 + v] + table[768 + v];
    for (uint32_t c = 0; c < channels; ++c)
        if (counts[c]) std::memcpy(counts[c], &table[static_cast<size_t>(c) * 256], 256 * sizeof(uint32_t));
    return true;
}

}  // namespace

template <typename T>
bool CPXImgHistogramT<T>::GetChannelHistogram(const T* pixels, uint32_t width, uint32_t height, uint32_t channels,
                                              uint32_t stride, uint32_t channel, uint32_t* counts) {
    error = 0;
    // Requiring channel < channels also rejects an image with zero channels.
    if (!pixels || !counts || channel >= channels || !RowCovered(width, channels, stride)) {
        error = PX_ERR_BADARG;
        return false;
    }
    std::memset(counts, 0, (static_cast<size_t>(sampleMax) + 1) * sizeof(uint32_t));
    for (uint32_t y = 0; y < height; ++y) {
        // Starting at the offset of the channel and stepping by whole pixels visits just that
        // channel's samples. The sample indexes counts directly, so counts must have room for
        // sampleMax + 1 entries.
        const T* p = pixels + static_cast<size_t>(y) * stride + channel;
        for (uint32_t x = 0; x < width; ++x, p += channels) ++counts[*p];
    }
    return true;
}

template <typename T>
bool CPXImgHistogramT<T>::GetChannelHistograms(const T* pixels, uint32_t width, uint32_t height, uint32_t channels,
                                               uint32_t stride, uint32_t** counts) {
    OperationScope scope;
    OperationStatus st;
    error = 0;
    if (!pixels || !counts || !RowCovered(width, channels, stride)) {
        error = PX_ERR_BADARG;
        return false;
    }
    // Cleared before any counting, so that a channel not reached by the walk reads as zero rather
    // than holding the caller's old data.
    for (uint32_t c = 0; c < channels; ++c)
        if (counts[c]) std::memset(counts[c], 0, (static_cast<size_t>(sampleMax) + 1) * sizeof(uint32_t));
    px::RowProgress progress(channels);
    // 8-bit images are counted in one walk over the rows; the progress then
    // follows channel by channel as before, and a cancel after channel c
    // leaves the later channels zero, as the channel-by-channel walk does.
    bool counted = false;
    if constexpr (std::is_same_v<T, unsigned char>)
        counted = channels > 0 && CountAllChannels8(pixels, width, height, channels, stride, counts);
    // If the single walk already filled the counts, this loop only reports progress; otherwise
    // each wanted channel is counted here, and a failing call has already set error.
    for (uint32_t c = 0; c < channels; ++c) {
        if (!counted && counts[c] && !GetChannelHistogram(pixels, width, height, channels, stride, c, counts[c]))
            return false;
        if (!progress.Continue(c, st)) {
            for (uint32_t later = c + 1; later < channels; ++later)
                if (counts[later]) std::memset(counts[later], 0, (static_cast<size_t>(sampleMax) + 1) * sizeof(uint32_t));
            error = st.error;
            return false;
        }
    }
    error = 0;
    return true;
}

template <typename T>
bool CPXImgHistogramT<T>::GetBrightnessHistogramT(const T* pixels, uint32_t width, uint32_t height, uint32_t,
                                                  uint32_t stride, uint32_t flags, uint32_t* counts) {
    OperationScope scope;
    OperationStatus st;
    error = 0;
    // The pixel size comes from flag 0x2 alone; the unnamed channel count parameter plays no part
    // in the row check or the walk.
    const uint32_t step = (flags & 2) ? 4 : 3;
    if (!pixels || !counts || !RowCovered(width, step, stride)) {
        error = PX_ERR_BADARG;
        return false;
    }
    std::memset(counts, 0, (static_cast<size_t>(sampleMax) + 1) * sizeof(uint32_t));
    // Flag 0x1 swaps the outer samples: set, red is read at index 2 and blue at 0; clear, red is
    // at 0 and blue at 2. Green stays at 1 in both orders.
    const uint32_t ri = (flags & 1) ? 2 : 0, bi = 2 - ri;
    // The row body adds to the shared counts without a lock, so rows have to be visited one after
    // another.
    const bool ok = px::ForEachRow(height, st, [&](uint32_t y) {
        const T* p = pixels + static_cast<size_t>(y) * stride;
        for (uint32_t x = 0; x < width; ++x, p += step) ++counts[px::ComputeLuma<T>(p[ri], p[1], p[bi])];
    });
    error = st.error;
    return ok;
}

// The member bodies live in this source file, so both sample types are instantiated here for other
// files to link against. Members whose bodies are elsewhere need their own instantiation there.
template class CPXImgHistogramT<unsigned char>;
template class CPXImgHistogramT<unsigned short>;

namespace px {

bool GetChannelHistogramsDouble(OperationStatus& st, const double* pixels, uint32_t width, uint32_t height,
                                uint32_t channels, uint32_t stride, uint32_t** counts, double* minimums,
                                double* maximums, uint32_t bins, uint32_t mode) {
    // Works in two passes: the first settles low and high for each channel, by scanning or from
    // the caller, and the second turns every sample into a bin. Bit 0 of mode decides who supplies
    // the range.
    OperationScope scope;
    if (!pixels || !counts || !minimums || !maximums || bins == 0 || !RowCovered(width, channels, stride))
        return SetError(st, PX_ERR_BADARG);
    mode &= 3;
    const bool given = (mode & 1) != 0;
    // Written as a negated <= so that a NaN bound is rejected too. Channels with a NULL counts
    // entry are not checked, as their bounds are never used for binning.
    if (given)
        for (uint32_t c = 0; c < channels; ++c)
            if (counts[c] && !(minimums[c] <= maximums[c])) return SetError(st, PX_ERR_BADARG);
    for (uint32_t c = 0; c < channels; ++c)
        if (counts[c]) std::memset(counts[c], 0, static_cast<size_t>(bins) * sizeof(uint32_t));
    std::vector<double> low, high;
    try {
        // The seeds lie the wrong way round so that ordinary samples replace both. A skipped
        // channel keeps them, and they are what the caller then finds in minimums and maximums.
        low.assign(channels, 1e101);
        high.assign(channels, -1e101);
    } catch (const std::bad_alloc&) {
        return SetError(st, PX_ERR_OUTOFMEMORY);
    }
    auto sampleAt = [&](uint32_t x, uint32_t y, uint32_t c) {
        return pixels[static_cast<size_t>(y) * stride + static_cast<size_t>(x) * channels + c];
    };
    if (!given) {
        for (uint32_t c = 0; c < channels; ++c) {
            if (!counts[c]) continue;
            for (uint32_t y = 0; y < height; ++y)
                for (uint32_t x = 0; x < width; ++x) {
                    const double v = sampleAt(x, y, c);
                    // Both comparisons are false for NaN, so such samples do not disturb the
                    // range.
                    if (v < low[c]) low[c] = v;
                    if (v > high[c]) high[c] = v;
                }
        }
        for (uint32_t c = 0; c < channels; ++c) {
            minimums[c] = low[c];
            maximums[c] = high[c];
        }
    } else {
        for (uint32_t c = 0; c < channels; ++c) {
            low[c] = minimums[c];
            high[c] = maximums[c];
        }
    }
    const double lastBin = static_cast<double>(bins - 1);
    RowProgress progress(channels);
    for (uint32_t c = 0; c < channels; ++c) {
        if (uint32_t* out = counts[c]) {
            const double lo = low[c], hi = high[c], range = hi - lo;
            for (uint32_t y = 0; y < height; ++y)
                for (uint32_t x = 0; x < width; ++x) {
                    double v = sampleAt(x, y, c);
                    if (std::isnan(v)) continue;
                    if (mode == 1) v = v < lo ? lo : (v > hi ? hi : v);
                    if (mode == 3 && (v < lo || v > hi)) continue;
                    // With lo 0, hi 10 and 11 bins, a sample of 7.5 gives 0.75 * 10 = 7.5 and
                    // lands in bin 7. Only a sample equal to hi reaches the last bin. The range
                    // test avoids dividing zero by zero when all samples are equal.
                    double f = range > 0 ? std::trunc((v - lo) / range * lastBin) : 0.0;
                    if (!(f >= 0)) f = 0;  // also catches an infinite range
                    if (f > lastBin) f = lastBin;
                    ++out[static_cast<uint32_t>(f)];
                }
        }
        if (!progress.Continue(c, st)) return false;
    }
    return true;
}

bool CountOneBitPixels(OperationStatus& st, const uint8_t* bits, uint32_t width, uint32_t height, uint32_t stride,
                       uint32_t* counts) {
    OperationScope scope;
    // Widened to 64 bits before adding 7, so a width near the 32-bit limit cannot wrap and pass
    // the check.
    if (!bits || !counts || (static_cast<uint64_t>(width) + 7) / 8 > stride) return SetError(st, PX_ERR_BADARG);
    static const std::array<uint8_t, 256> kOnes = [] {
        std::array<uint8_t, 256> t{};
        for (int i = 0; i < 256; ++i) t[i] = static_cast<uint8_t>(__builtin_popcount(static_cast<unsigned>(i)));
        return t;
    }();
    uint64_t ones = 0;
    const uint32_t wholeBytes = width / 8, restBits = width % 8;
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* row = bits + static_cast<size_t>(y) * stride;
        for (uint32_t i = 0; i < wholeBytes; ++i) ones += kOnes[row[i]];
        // Keeps only the leading bits of the last, partly used byte. With width 13, restBits is 5
        // and 0xFF00 >> 5 is 0x7F8, whose low byte 0xF8 selects the top five bits; padding bits
        // are not counted.
        if (restBits) ones += kOnes[row[wholeBytes] & static_cast<uint8_t>(0xFF00u >> restBits)];
    }
    const uint64_t total = static_cast<uint64_t>(width) * height;
    counts[1] = static_cast<uint32_t>(ones);
    // Zeros are not counted directly but taken as the remaining pixels, which is why padding must
    // stay out of ones.
    counts[0] = static_cast<uint32_t>(total - ones);
    return true;
}

}  // namespace px
