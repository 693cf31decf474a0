// The window median of one channel of an interleaved 8-bit or 16-bit image,
// row by row, with the method chosen by window size and sample type:
//   - k = 1: the sample itself;
//   - k up to kMaxNetworkWindow: the selection network over chunks of a row;
//   - 8-bit samples, k up to kMaxHistogramWindow: the constant-time
//     histogram median (column histograms, cost independent of k);
//   - otherwise the running histogram (median_plain.h).
// Every method gives the sample of rank (k^2 - 1) / 2 of the k x k window,
// edges repeated. Source rows are copied into a ring of k + 1 rows (the
// channel alone, padded by repeated edge samples) before any output row
// that needs them is handed out, so the destination may be the source.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "core/containers.h"
#include "core/sample_type.h"
#include "core/scratch_alloc.h"
#include "filters/median/median_kernels.h"
#include "filters/median/median_plain.h"

namespace px {

// Largest window of the median bodies: the k^2 values of the running
// median's ring and copy (4 bytes each) stay below the library's block
// limit. Larger windows fail as out of storage.
constexpr uint32_t kMaxMedianWindow = 16383;
// Largest window of the 8-bit histogram method (its counts are 16 bits).
constexpr uint32_t kMaxHistogramWindow = 255;

// The window size rule of the medians: an even size (0 included) becomes
// the next odd one.
inline uint32_t OddWindow(uint32_t k) { return k % 2 ? k : k + 1; }

enum class MedianMethod { kAuto, kCopy, kNetwork, kHistogram, kRunning };

template <typename T>
class ChannelMedian {
    static_assert(std::is_same_v<T, unsigned char> || std::is_same_v<T, unsigned short>, "8-bit or 16-bit samples");

public:
    // Storage for a width x height channel and an odd window k; `method`
    // forces a method (tests) where it applies. False without storage.
    bool Prepare(uint32_t width, uint32_t height, uint32_t k, MedianMethod method = MedianMethod::kAuto) {
        width_ = width, height_ = height, k_ = k, h_ = k / 2;
        method_ = method == MedianMethod::kAuto ? AutoMethod(k) : method;
        if (method_ == MedianMethod::kNetwork && (k < 3 || k > kMaxNetworkWindow)) method_ = AutoMethod(k);
        if (method_ == MedianMethod::kHistogram && (!std::is_same_v<T, unsigned char> || k > kMaxHistogramWindow))
            method_ = AutoMethod(k);
        if (method_ == MedianMethod::kHistogram && !PrepareStrips()) method_ = AutoMethodWithoutHistogram(k);
        pad_ = method_ == MedianMethod::kNetwork ? h_ : 0;
        ringRows_ = static_cast<uint32_t>(std::min<uint64_t>(uint64_t{k} + 1, height));
        paddedWidth_ = uint64_t{width} + 2 * pad_;
        if (paddedWidth_ * ringRows_ > 0xFFFFFFFFu / sizeof(T)) return false;
        if (!ScratchResize(ring_, static_cast<uint32_t>(paddedWidth_ * ringRows_)) || !ScratchResize(out_, width) ||
            !ScratchResize(rows_, k))
            return false;
        switch (method_) {
            case MedianMethod::kNetwork: networkRow_ = PickMedianRowKernels<T>().networkRow; return true;
            case MedianMethod::kHistogram: histogramRow_ = PickHistogramRowKernels().histogramRow; return true;
            case MedianMethod::kRunning: return running_.Prepare(uint32_t{SampleMax<T>::value} + 1, k);
            default: return true;
        }
    }

    MedianMethod Method() const { return method_; }

    // The medians of row y are written straight to direct + y * stride
    // (width contiguous samples) instead of a scratch row; NULL undoes it.
    void SetDirectOutput(T* direct, uint32_t stride) {
        direct_ = direct;
        directStride_ = stride;
    }

    // Calls emit(y, medians, samples) for every row y in order: medians and
    // samples are width values of the channel (the row's medians and its
    // source samples). src points at the channel's first sample; stride and
    // step are in samples. Row y of the source is read before the medians
    // of any row above y - k / 2 are written, never after.
    // sourceIntact: nothing written during the run touches the source, so
    // the network may read one-sample-per-pixel rows where they lie.
    template <typename Emit>
    void Run(const T* src, uint32_t stride, uint32_t step, Emit&& emit, bool sourceIntact = false) {
        src_ = src, stride_ = stride, step_ = step;
        loaded_ = -1;
        if (method_ == MedianMethod::kHistogram) {
            RunStrips(emit, sourceIntact);
            return;
        }
        if (sourceIntact && step == 1 && method_ == MedianMethod::kNetwork && width_ > 2 * h_ &&
            ScratchResize(edges_, 2 * k_ * 3 * h_) && ScratchResize(edgeRows_, 2 * k_)) {
            RunOnSource(emit);
            return;
        }
        for (uint32_t y = 0; y < height_; ++y) {
            LoadThrough(std::min<int64_t>(int64_t{height_} - 1, int64_t{y} + h_));
            for (uint32_t r = 0; r < k_; ++r) rows_[r] = Row(ClampRow(int64_t{y} - h_ + r));
            T* out = direct_ ? direct_ + size_t{y} * directStride_ : out_.Data();
            const T* medians = out;
            switch (method_) {
                case MedianMethod::kNetwork: networkRow_(rows_.Data(), k_, width_, out); break;
                case MedianMethod::kRunning: RunningMedianRow(rows_.Data(), k_, width_, pad_, running_, out); break;
                default: medians = Row(y) + pad_; break;
            }
            emit(y, medians, Row(y) + pad_);
        }
    }

private:
    // The network over the source rows themselves: the inner columns read
    // the rows in place, the h columns at each end read short copies padded
    // with the repeated edge samples.
    template <typename Emit>
    void RunOnSource(Emit&& emit) {
        const uint32_t span = 3 * h_;  // padded columns behind h outputs
        const T** left = edgeRows_.Data();
        const T** right = left + k_;
        for (uint32_t y = 0; y < height_; ++y) {
            T* out = direct_ ? direct_ + size_t{y} * directStride_ : out_.Data();
            for (uint32_t r = 0; r < k_; ++r) {
                const T* row = src_ + size_t{ClampRow(int64_t{y} - h_ + r)} * stride_;
                rows_[r] = row;
                T* l = edges_.Data() + size_t{r} * span;
                T* rr = edges_.Data() + size_t{k_ + r} * span;
                for (uint32_t i = 0; i < span; ++i) {
                    l[i] = row[ClampColumn(int64_t{i} - h_)];
                    rr[i] = row[ClampColumn(int64_t{width_} - 2 * h_ + i)];
                }
                left[r] = l;
                right[r] = rr;
            }
            networkRow_(rows_.Data(), k_, width_ - 2 * h_, out + h_);
            networkRow_(left, k_, h_, out);
            networkRow_(right, k_, h_, out + width_ - h_);
            emit(y, out, src_ + size_t{y} * stride_);
        }
    }

    uint32_t ClampColumn(int64_t x) const {
        return x < 0 ? 0u : (x >= width_ ? width_ - 1 : static_cast<uint32_t>(x));
    }

    static MedianMethod AutoMethod(uint32_t k) {
        if (k == 1) return MedianMethod::kCopy;
        if (k <= kMaxNetworkWindow) return MedianMethod::kNetwork;
        if (std::is_same_v<T, unsigned char> && k <= kMaxHistogramWindow) return MedianMethod::kHistogram;
        return MedianMethod::kRunning;
    }

    uint32_t ClampRow(int64_t y) const {
        return y < 0 ? 0u : (y >= height_ ? height_ - 1 : static_cast<uint32_t>(y));
    }
    T* Row(uint32_t y) { return ring_.Data() + (y % ringRows_) * paddedWidth_; }

    void LoadThrough(int64_t last) {
        while (loaded_ < last) {
            ++loaded_;
            const auto y = static_cast<uint32_t>(loaded_);
            const T* s = src_ + size_t{y} * stride_;
            T* d = Row(y);
            if (step_ == 1)
                std::memcpy(d + pad_, s, sizeof(T) * width_);
            else
                for (uint32_t x = 0; x < width_; ++x) d[pad_ + x] = s[size_t{x} * step_];
            for (uint32_t p = 0; p < pad_; ++p) {
                d[p] = d[pad_];
                d[pad_ + width_ + p] = d[pad_ + width_ - 1];
            }
        }
    }

    // The 8-bit histogram median over vertical strips of the image, narrow
    // enough that their column histograms stay in the processor's cache:
    // the channel is taken into a plane (or read where it lies), each strip
    // keeps one histogram per column over the window's rows (built at row 0,
    // then the leaving row out and the entering one in), and the medians of
    // all strips go to a plane that is then handed out row by row.
    static constexpr uint32_t kStripColumns = 512;  // strip plus its margins

    bool PrepareStrips() {
        if constexpr (!std::is_same_v<T, unsigned char>) {
            return false;
        } else {
            const uint64_t cells = uint64_t{width_} * height_;
            const uint32_t held = static_cast<uint32_t>(std::min<uint64_t>(width_, kStripColumns + 2 * uint64_t{h_}));
            return cells <= 0xFFFFFFFFu && ScratchResize(plane_, static_cast<uint32_t>(cells)) &&
                   ScratchResize(planeOut_, static_cast<uint32_t>(cells)) && ScratchResize(fine_, held * kFineBins) &&
                   ScratchResize(coarse_, held * kCoarseBins);
        }
    }

    template <typename Emit>
    void RunStrips(Emit&& emit, bool sourceIntact) {
        const T* plane = src_;
        size_t planeStride = stride_;
        if (!(sourceIntact && step_ == 1)) {
            for (uint32_t y = 0; y < height_; ++y) {
                const T* s = src_ + size_t{y} * stride_;
                T* d = plane_.Data() + size_t{y} * width_;
                for (uint32_t x = 0; x < width_; ++x) d[x] = s[size_t{x} * step_];
            }
            plane = plane_.Data();
            planeStride = width_;
        }
        auto row = [&](int64_t y) { return plane + ClampRow(y) * planeStride; };
        auto outRow = [&](uint32_t y) {
            return direct_ ? direct_ + size_t{y} * directStride_ : planeOut_.Data() + size_t{y} * width_;
        };
        uint16_t* fine = fine_.Data();
        uint16_t* coarse = coarse_.Data();
        constexpr uint32_t kShift = 4;  // 256 fine bins over 16 coarse ones
        const uint32_t rank = (k_ * k_ - 1) / 2;
        const uint32_t strip = static_cast<uint32_t>(std::max<int64_t>(64, int64_t{kStripColumns} - 2 * int64_t{h_}));
        for (uint32_t x0 = 0; x0 < width_; x0 += std::min(strip, width_ - x0)) {
            const uint32_t x1 = x0 + std::min(strip, width_ - x0);
            const uint32_t first = static_cast<uint32_t>(std::max<int64_t>(0, int64_t{x0} - h_));
            const uint32_t last = static_cast<uint32_t>(std::min<int64_t>(int64_t{width_} - 1, int64_t{x1} - 1 + h_));
            const uint32_t n = last - first + 1;
            std::memset(fine, 0, sizeof(uint16_t) * n * kFineBins);
            std::memset(coarse, 0, sizeof(uint16_t) * n * kCoarseBins);
            for (int64_t j = -int64_t{h_}; j <= int64_t{h_}; ++j) {
                const T* r = row(j) + first;
                for (uint32_t c = 0; c < n; ++c) {
                    ++fine[size_t{c} * kFineBins + r[c]];
                    ++coarse[size_t{c} * kCoarseBins + (r[c] >> kShift)];
                }
            }
            for (uint32_t y = 0; y < height_; ++y) {
                const uint32_t goneRow = ClampRow(int64_t{y} - 1 - h_), inRow = ClampRow(int64_t{y} + h_);
                if (y > 0 && goneRow != inRow) {
                    const T* gone = row(goneRow) + first;
                    const T* in = row(inRow) + first;
                    for (uint32_t c = 0; c < n; ++c) {
                        if (gone[c] == in[c]) continue;
                        --fine[size_t{c} * kFineBins + gone[c]];
                        ++fine[size_t{c} * kFineBins + in[c]];
                        --coarse[size_t{c} * kCoarseBins + (gone[c] >> kShift)];
                        ++coarse[size_t{c} * kCoarseBins + (in[c] >> kShift)];
                    }
                }
                histogramRow_(fine, coarse, first, width_, x0, x1, h_, rank, reinterpret_cast<uint8_t*>(outRow(y)));
            }
        }
        for (uint32_t y = 0; y < height_; ++y) emit(y, outRow(y), plane + size_t{y} * planeStride);
    }

    static MedianMethod AutoMethodWithoutHistogram(uint32_t k) {
        return k == 1 ? MedianMethod::kCopy : (k <= kMaxNetworkWindow ? MedianMethod::kNetwork : MedianMethod::kRunning);
    }

    uint32_t width_ = 0, height_ = 0, k_ = 1, h_ = 0, pad_ = 0, ringRows_ = 1;
    uint64_t paddedWidth_ = 0;
    MedianMethod method_ = MedianMethod::kCopy;
    const T* src_ = nullptr;
    T* direct_ = nullptr;
    uint32_t directStride_ = 0;
    uint32_t stride_ = 0, step_ = 1;
    int64_t loaded_ = -1;
    PXArray<T> ring_, out_, edges_;
    PXArray<const T*> edgeRows_;
    PXArray<const T*> rows_;
    PXArray<uint16_t> fine_, coarse_;
    PXArray<T> plane_, planeOut_;
    RunningMedianScratch running_;
    void (*networkRow_)(const T* const*, uint32_t, uint32_t, T*) = nullptr;
    void (*histogramRow_)(const uint16_t*, const uint16_t*, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t,
                          uint8_t*) = nullptr;
};

}  // namespace px
