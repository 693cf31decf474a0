// Row kernels of the 8-bit and 16-bit medians, built twice from
// median_kernels_impl.h (baseline x86-64 and AVX2) and picked once per call:
//   - a selection network (small windows) run on the window values of each
//     output sample in registers, the loop along the row vectorised;
//   - the constant-time histogram median of 8-bit rows: one 256-bin
//     histogram per column (and a 16-bin coarse one), the window histogram
//     moved along the row by adding the entering column and taking out the
//     leaving one, the median found through the coarse bins.
// Both give exactly the window median of the plain running histogram.
#pragma once

#include <cstdint>

namespace px {

// The largest window of the selection networks (median_networks.inc,
// written by make_median_networks.py).
constexpr uint32_t kMaxNetworkWindow = 7;

// Number of counts in one column histogram of the 8-bit histogram median.
constexpr uint32_t kFineBins = 256;
constexpr uint32_t kCoarseBins = 16;

template <typename T>
struct MedianRowKernels {
    // One output row of the network median (k = 3, 5 or 7): rows[r] (r = 0
    // .. k - 1) are the window's source rows, each padded by k / 2 repeated
    // edge samples on both sides; out gets width medians.
    void (*networkRow)(const T* const* rows, uint32_t k, uint32_t width, T* out);
};

struct HistogramRowKernels {
    // Columns x0 .. x1 - 1 of one output row of the 8-bit histogram median:
    // fine and coarse hold the histograms (kFineBins and kCoarseBins counts,
    // one column after another) of the columns from firstColumn on, each
    // over the window's rows; the window covers columns x - h .. x + h
    // clamped to 0 .. width - 1, which must all be held; rank is
    // (k^2 - 1) / 2; out[x] gets the median.
    void (*histogramRow)(const uint16_t* fine, const uint16_t* coarse, uint32_t firstColumn, uint32_t width,
                         uint32_t x0, uint32_t x1, uint32_t h, uint32_t rank, uint8_t* out);
};

template <typename T>
const MedianRowKernels<T>& BaselineMedianRowKernels();
template <typename T>
const MedianRowKernels<T>& Avx2MedianRowKernels();
const HistogramRowKernels& BaselineHistogramRowKernels();
const HistogramRowKernels& Avx2HistogramRowKernels();

// The kernels of this processor (AVX2 when it may run, else baseline).
template <typename T>
const MedianRowKernels<T>& PickMedianRowKernels();
const HistogramRowKernels& PickHistogramRowKernels();

}  // namespace px
