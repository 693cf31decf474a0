// Row kernels of the 8-bit and 16-bit medians, built twice from
// median_kernels_impl.h (baseline x86-64 and AVX2) and picked once per call:
//   - a selection network applied to whole chunks of a row at once (small
//     windows): every compare-exchange is a min and a max over `chunk`
//     samples, which the compiler turns into vector code;
//   - the constant-time histogram median of 8-bit rows: one 256-bin
//     histogram per column (and a 16-bin coarse one), the window histogram
//     moved along the row by adding the entering column and taking out the
//     leaving one, the median found through the coarse bins.
// Both give exactly the window median of the plain running histogram.
#pragma once

#include <cstdint>
#include <vector>

namespace px {

// Samples per work line of the network: each of the n inputs of the network
// is one line of kMedianChunk samples.
constexpr uint32_t kMedianChunk = 256;

// One compare-exchange of the network: after it, line a holds the smaller
// and line b the larger sample of each pair. Pruned steps keep one side only.
enum MedianStepKind : uint8_t { kStepBoth = 0, kStepMinOnly = 1, kStepMaxOnly = 2 };
struct MedianStep {
    uint16_t a, b;
    uint8_t kind;
};

// A network whose line `output` holds the sample of rank output (from 0,
// ascending) of its n inputs.
struct MedianNetwork {
    uint32_t n = 0;
    uint32_t output = 0;
    std::vector<MedianStep> steps;
};

// The network of a k x k window (k odd, 3 .. kMaxNetworkWindow), made once.
constexpr uint32_t kMaxNetworkWindow = 7;
const MedianNetwork& NetworkForWindow(uint32_t k);
// Batcher's odd-even merge sort over n lines, pruned to the steps that the
// line of rank `output` depends on.
MedianNetwork MakeSelectionNetwork(uint32_t n, uint32_t output);

// Number of counts in one column histogram of the 8-bit histogram median.
constexpr uint32_t kFineBins = 256;
constexpr uint32_t kCoarseBins = 16;

template <typename T>
struct MedianRowKernels {
    // One output row of the network median: rows[r] (r = 0 .. k - 1) are the
    // window's source rows, each padded by k / 2 repeated edge samples on
    // both sides; work holds n * kMedianChunk samples; out gets width medians.
    void (*networkRow)(const T* const* rows, uint32_t k, uint32_t width, const MedianNetwork& net, T* work, T* out);
};

struct HistogramRowKernels {
    // One output row of the 8-bit histogram median: fine holds width column
    // histograms of kFineBins counts, coarse width of kCoarseBins; the
    // window covers columns x - h .. x + h (clamped to the row); rank is
    // (k^2 - 1) / 2.
    void (*histogramRow)(const uint16_t* fine, const uint16_t* coarse, uint32_t width, uint32_t h, uint32_t rank,
                         uint8_t* out);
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
