// The median row kernels, written once and compiled once per instruction set:
// the including file defines PX_MEDIAN_KERNELS_NS as its namespace. The
// loops are plain element-wise code that the compiler vectorises; both
// builds do the same integer operations on every sample.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "filters/median/median_kernels.h"

namespace px {
namespace PX_MEDIAN_KERNELS_NS {

template <typename T>
inline void StepBoth(T* __restrict a, T* __restrict b, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
        const T x = a[i], y = b[i];
        a[i] = x < y ? x : y;
        b[i] = x < y ? y : x;
    }
}

template <typename T>
inline void StepMin(T* __restrict a, const T* __restrict b, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) a[i] = a[i] < b[i] ? a[i] : b[i];
}

template <typename T>
inline void StepMax(const T* __restrict a, T* __restrict b, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) b[i] = a[i] < b[i] ? b[i] : a[i];
}

template <typename T>
void NetworkRow(const T* const* rows, uint32_t k, uint32_t width, const MedianNetwork& net, T* work, T* out) {
    const MedianStep* steps = net.steps.data();
    const size_t stepCount = net.steps.size();
    for (uint32_t x0 = 0; x0 < width; x0 += kMedianChunk) {
        const uint32_t count = std::min(kMedianChunk, width - x0);
        // Input line r * k + c holds the window sample in row r, column
        // x - h + c, for each x of the chunk (the rows are padded by h).
        for (uint32_t r = 0; r < k; ++r)
            for (uint32_t c = 0; c < k; ++c)
                std::memcpy(work + size_t{r * k + c} * kMedianChunk, rows[r] + x0 + c, count * sizeof(T));
        for (size_t s = 0; s < stepCount; ++s) {
            T* a = work + size_t{steps[s].a} * kMedianChunk;
            T* b = work + size_t{steps[s].b} * kMedianChunk;
            switch (steps[s].kind) {
                case kStepBoth: StepBoth(a, b, count); break;
                case kStepMinOnly: StepMin(a, b, count); break;
                default: StepMax(a, b, count); break;
            }
        }
        std::memcpy(out + x0, work + size_t{net.output} * kMedianChunk, count * sizeof(T));
    }
}

inline void AddBins(uint16_t* __restrict sum, const uint16_t* __restrict add, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i) sum[i] = static_cast<uint16_t>(sum[i] + add[i]);
}

inline void MoveBins(uint16_t* __restrict sum, const uint16_t* __restrict add, const uint16_t* __restrict sub,
                     uint32_t n) {
    for (uint32_t i = 0; i < n; ++i) sum[i] = static_cast<uint16_t>(sum[i] + add[i] - sub[i]);
}

inline uint32_t ClampColumn(int64_t x, uint32_t width) {
    return x < 0 ? 0u : (x >= width ? width - 1 : static_cast<uint32_t>(x));
}

inline void HistogramRow(const uint16_t* fine, const uint16_t* coarse, uint32_t width, uint32_t h, uint32_t rank,
                         uint8_t* out) {
    alignas(32) uint16_t windowFine[kFineBins] = {};
    alignas(32) uint16_t windowCoarse[kCoarseBins] = {};
    for (int64_t j = -int64_t{h}; j <= int64_t{h}; ++j) {
        const uint32_t col = ClampColumn(j, width);
        AddBins(windowFine, fine + size_t{col} * kFineBins, kFineBins);
        AddBins(windowCoarse, coarse + size_t{col} * kCoarseBins, kCoarseBins);
    }
    for (uint32_t x = 0; x < width; ++x) {
        if (x > 0) {
            const uint32_t in = ClampColumn(int64_t{x} + h, width);
            const uint32_t gone = ClampColumn(int64_t{x} - 1 - h, width);
            if (in != gone) {
                MoveBins(windowFine, fine + size_t{in} * kFineBins, fine + size_t{gone} * kFineBins, kFineBins);
                MoveBins(windowCoarse, coarse + size_t{in} * kCoarseBins, coarse + size_t{gone} * kCoarseBins,
                         kCoarseBins);
            }
        }
        // The median is the first value whose running count passes rank.
        uint32_t below = 0, bin = 0;
        while (below + windowCoarse[bin] <= rank) below += windowCoarse[bin++];
        uint32_t v = bin * (kFineBins / kCoarseBins);
        while (below + windowFine[v] <= rank) below += windowFine[v++];
        out[x] = static_cast<uint8_t>(v);
    }
}

template <typename T>
MedianRowKernels<T> MakeMedianRowKernels() {
    MedianRowKernels<T> kernels;
    kernels.networkRow = &NetworkRow<T>;
    return kernels;
}

inline HistogramRowKernels MakeHistogramRowKernels() {
    HistogramRowKernels kernels;
    kernels.histogramRow = &HistogramRow;
    return kernels;
}

}  // namespace PX_MEDIAN_KERNELS_NS
}  // namespace px
