// Histogram equalisation within a level range, equalisation of the mean
// brightness, and matching a channel to a target histogram.
#include <algorithm>
#include <cstring>

#include "colour/histogram_tone.h"
#include "colour/lut.h"
#include "core/containers.h"
#include "core/progress.h"
#include "core/scratch_alloc.h"
#include "core/thread_state.h"
#include "px6/px6_errors.h"

namespace {

// Remaps image levels in place by the same pattern: count the levels, turn the running sum of the
// counts into a lookup table, and apply that table. Equalisation scales the running sum to the
// full sample range, while matching looks up the target level whose cumulative share is nearest.
// The two class methods do this separately for each channel selected in flags; the brightness form
// builds one table from the mean of three samples. Counting has to finish before its table is
// applied, because applying it overwrites the samples that were counted.
bool RowCovered(uint32_t width, uint32_t channels, uint32_t stride) {
    return static_cast<uint64_t>(width) * channels <= stride;
}

// counts[v] += 1 for sample `channel` of every pixel (counts zeroed first).
template <typename T>
void CountChannel(const T* pixels, uint32_t width, uint32_t height, uint32_t channels, uint32_t stride,
                  uint32_t channel, uint32_t* counts, uint32_t bins) {
    // For 8-bit samples bins has to be 256, because the sums below write 256 entries whatever bins
    // says; for wider samples it must cover every value T can hold.
    std::memset(counts, 0, sizeof(uint32_t) * bins);
    if constexpr (sizeof(T) == 1) {
        // Four interleaved histograms, so that runs of equal samples do not
        // wait on one counter.
        uint32_t part[4][256] = {};
        if (channels == 1) {
            // Eight samples per load.
            for (uint32_t y = 0; y < height; ++y) {
                const T* p = pixels + static_cast<size_t>(y) * stride;
                uint32_t x = 0;
                for (; x + 8 <= width; x += 8) {
                    uint64_t v;
                    // The copy allows a load from any address. Which byte lands in which partial
                    // table depends on the byte order of the machine, but the total does not,
                    // because the four tables are added together.
                    std::memcpy(&v, p + x, 8);
                    ++part[0][v & 0xFF];
                    ++part[1][(v >> 8) & 0xFF];
                    ++part[2][(v >> 16) & 0xFF];
                    ++part[3][(v >> 24) & 0xFF];
                    ++part[0][(v >> 32) & 0xFF];
                    ++part[1][(v >> 40) & 0xFF];
                    ++part[2][(v >> 48) & 0xFF];
                    // The shift leaves just the top byte, so no mask is needed.
                    ++part[3][v >> 56];
                }
                for (; x < width; ++x) ++part[0][p[x]];
            }
            for (int i = 0; i < 256; ++i) counts[i] = part[0][i] + part[1][i] + part[2][i] + part[3][i];
            return;
        }
        for (uint32_t y = 0; y < height; ++y) {
            const T* p = pixels + static_cast<size_t>(y) * stride + channel;
            uint32_t x = 0;
            // Takes four pixels a step, each feeding its own partial table; the up to three pixels
            // left over in a row go into the first.
            for (; x + 4 <= width; x += 4, p += 4 * channels) {
                ++part[0][p[0]];
                ++part[1][p[channels]];
                ++part[2][p[2 * channels]];
                ++part[3][p[3 * channels]];
            }
            for (; x < width; ++x, p += channels) ++part[0][*p];
        }
        for (int i = 0; i < 256; ++i) counts[i] = part[0][i] + part[1][i] + part[2][i] + part[3][i];
    } else {
        for (uint32_t y = 0; y < height; ++y) {
            const T* p = pixels + static_cast<size_t>(y) * stride + channel;
            for (uint32_t x = 0; x < width; ++x, p += channels) ++counts[*p];
        }
    }
}

}  // namespace

template <typename T>
bool CPXImgHistogramT<T>::EqualizeHistogram(T* pixels, uint32_t width, uint32_t height, uint32_t stride,
                                            uint32_t channels, uint32_t low, uint32_t high, uint32_t flags) {
    OperationScope scope;
    OperationStatus st;
    error = 0;
    // The limit of 8 channels matches the flag bits that select them and keeps the shift by c
    // below in range.
    if (!pixels || channels > 8 || !RowCovered(width, channels, stride)) {
        error = PX_ERR_BADARG;
        return false;
    }
    if (low > high) std::swap(low, high);
    const uint32_t bins = static_cast<uint32_t>(sampleMax) + 1;
    PXArray<uint32_t> histogram;
    PXArray<T> table;
    // Both buffers are allocated once and reused for each selected channel; counts are cleared by
    // CountChannel and the table is fully rewritten every time.
    if (!px::ScratchResize(histogram, bins) || !px::ScratchResize(table, bins)) {
        error = PX_ERR_OUTOFMEMORY;
        return false;
    }
    uint32_t* counts = histogram.Data();
    T* map = table.Data();
    const uint32_t mask = sampleMax;
    px::RowProgress progress(channels);
    for (uint32_t c = 0; c < channels; ++c) {
        if (!(flags & (1u << c))) continue;
        // Every sample is counted; the bins outside the range are then
        // dropped, and the table leaves their levels as they are.
        CountChannel(pixels, width, height, channels, stride, c, counts, bins);
        uint64_t count = 0;
        for (uint32_t i = 0; i < bins; ++i) {
            if (i < low || i > high)
                counts[i] = 0;
            else
                count += counts[i];
        }
        // In-range levels are spread over the whole of 0..sampleMax, not over low..high. For 8-bit
        // data with 100 counted samples the scale is 2.55, so a level with a running count of 50
        // maps to 127.
        const double scale = count ? sampleMax / static_cast<double>(count) : 0.0;
        uint64_t cum = 0;
        for (uint32_t i = 0; i < bins; ++i) {
            cum += counts[i];
            if (i < low || i > high)
                map[i] = static_cast<T>(i);
            else
                map[i] = count ? static_cast<T>(static_cast<uint32_t>(static_cast<double>(cum) * scale) & mask) : 0;
        }
        // Progress is asked after the channel has been rewritten, so a cancel leaves this channel
        // and the selected ones before it already equalised.
        if (!px::ApplyLutToChannel<T>(pixels, width, height, channels, stride, map, c, st) ||
            !progress.Continue(c, st)) {
            error = st.error;
            return false;
        }
    }
    return true;
}

template <typename T>
bool CPXImgHistogramT<T>::SpecifyHistogram(T* pixels, uint32_t width, uint32_t height, uint32_t stride,
                                           uint32_t channels, const uint32_t* target, uint32_t flags) {
    error = 0;
    // Empty images are refused because the pixel count divides the histogram further down.
    if (!pixels || !target || width == 0 || height == 0 || !RowCovered(width, channels, stride)) {
        error = PX_ERR_BADARG;
        return false;
    }
    const uint32_t bins = static_cast<uint32_t>(sampleMax) + 1;
    uint32_t targetSum = 0;  // an unsigned 32-bit sum, as the counts are
    for (uint32_t i = 0; i < bins; ++i) targetSum += target[i];
    // The sum is the divisor of the target shares, so an all-zero target cannot be used.
    if (targetSum == 0) {
        error = PX_ERR_BADARG;
        return false;
    }
    PXArray<uint32_t> histogram;
    PXArray<float> p, cumP, q, cumQ;
    PXArray<T> table;
    PXArray<T*> list;
    if (!px::ScratchResize(histogram, bins) || !px::ScratchResize(p, bins) || !px::ScratchResize(cumP, bins) ||
        !px::ScratchResize(q, bins) || !px::ScratchResize(cumQ, bins) || !px::ScratchResize(table, bins) ||
        !px::ScratchResize(list, channels ? channels : 1)) {
        error = PX_ERR_OUTOFMEMORY;
        return false;
    }
    float* P = cumP.Data();
    float* Q = cumQ.Data();
    const float s = static_cast<float>(targetSum);
    for (uint32_t i = 0; i < bins; ++i) {
        q.Data()[i] = static_cast<float>(target[i]) / s;
        // Q holds the cumulative share of the target up to each level. The addition is done in
        // double and stored as float, exactly as for P below, so that both sides are rounded
        // alike.
        Q[i] = i ? static_cast<float>(static_cast<double>(Q[i - 1]) + q.Data()[i]) : q.Data()[0];
    }
    const float n = static_cast<float>(static_cast<uint64_t>(width) * height);
    // Only flag bits 0 to 7 are consulted, so channels from the ninth on can never be selected.
    const uint32_t selectable = channels < 8 ? channels : 8;
    for (uint32_t c = 0; c < selectable; ++c) {
        if (!(flags & (1u << c))) continue;
        // Clears the reused histogram itself and sets error on failure. Counting one channel at a
        // time works because the tables applied earlier were for other channels.
        if (!this->GetChannelHistogram(pixels, width, height, channels, stride, c, histogram.Data())) return false;
        for (uint32_t i = 0; i < bins; ++i) {
            p.Data()[i] = static_cast<float>(histogram.Data()[i]) / n;
            P[i] = i ? static_cast<float>(static_cast<double>(P[i - 1]) + p.Data()[i]) : p.Data()[0];
        }
        T* map = table.Data();
        // P never falls as i grows, so j carries on from the previous level instead of restarting,
        // and the search is roughly one walk over both arrays. The bound at sampleMax stops it
        // when rounding leaves the last Q below the level.
        uint32_t j = 0;
        for (uint32_t i = 0; i < bins; ++i) {
            const double level = P[i];
            while (j < sampleMax && Q[j] < level) ++j;
            // The nearer of the two target levels around the share; equal
            // distances keep the upper one.
            if (j > 0 && level - Q[j - 1] < Q[j] - level) --j;
            map[i] = static_cast<T>(j);
        }
        T** entries = list.Data();
        // The list is cleared for each channel because every entry would point at the one shared
        // table, and a leftover entry would apply this channel's map to an earlier channel again.
        for (uint32_t k = 0; k < channels; ++k) entries[k] = nullptr;
        entries[c] = map;
        OperationStatus st;
        if (!px::ApplyChannelLuts<T>(pixels, width, height, channels, stride, entries, st)) {
            error = st.error;
            return false;
        }
    }
    error = 0;
    return true;
}

// These bodies are not in the file that instantiates the whole class, so the members are
// instantiated here for both sample types.
template bool CPXImgHistogramT<unsigned char>::EqualizeHistogram(unsigned char*, uint32_t, uint32_t, uint32_t,
                                                                 uint32_t, uint32_t, uint32_t, uint32_t);
template bool CPXImgHistogramT<unsigned short>::EqualizeHistogram(unsigned short*, uint32_t, uint32_t, uint32_t,
                                                                  uint32_t, uint32_t, uint32_t, uint32_t);
template bool CPXImgHistogramT<unsigned char>::SpecifyHistogram(unsigned char*, uint32_t, uint32_t, uint32_t,
                                                                uint32_t, const uint32_t*, uint32_t);
template bool CPXImgHistogramT<unsigned short>::SpecifyHistogram(unsigned short*, uint32_t, uint32_t, uint32_t,
                                                                 uint32_t, const uint32_t*, uint32_t);

namespace px {

bool EqualizeBrightnessHistogram(uint8_t* pixels, uint32_t width, uint32_t height, uint32_t stride,
                                 uint32_t channels, uint32_t low, uint32_t high, OperationStatus& st) {
    OperationScope scope;
    if (!pixels || (channels != 3 && channels != 4) || !RowCovered(width, channels, stride))
        return SetError(st, PX_ERR_BADARG);
    if (low > high) std::swap(low, high);
    uint64_t counts[256] = {};
    uint64_t count = 0;
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* p = pixels + static_cast<size_t>(y) * stride;
        for (uint32_t x = 0; x < width; ++x, p += channels) {
            // The samples are promoted to int before adding, so the sum reaches 765 without
            // wrapping and the mean stays within 0..255. The samples 10, 20 and 40 give 70 / 3 =
            // 23. All three weigh the same, so their colour order does not matter.
            const uint32_t m = (p[0] + p[1] + p[2]) / 3u;
            if (m >= low && m <= high) ++counts[m], ++count;
        }
    }
    uint8_t table[256];
    uint64_t cum = 0;
    for (int i = 0; i < 256; ++i) {
        cum += counts[i];
        // Integer arithmetic in 64 bits: a running count of 50 out of 200 gives 12750 / 200 = 63,
        // and the highest counted level gets exactly 255.
        table[i] = count ? static_cast<uint8_t>(cum * 255u / count) : 0;
    }
    return ApplyMeanBrightnessLut(pixels, width, height, channels, stride, table, st);
}

}  // namespace px
