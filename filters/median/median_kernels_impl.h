// The median row kernels, written once and compiled once per instruction set:
// the including file defines PX_MEDIAN_KERNELS_NS as its namespace. The
// loops are plain element-wise code that the compiler vectorises; both
// builds do the same integer operations on every sample.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "filters/median/median_kernels.h"
#include "filters/median/median_networks.inc"

namespace px {
namespace PX_MEDIAN_KERNELS_NS {

#define PX_CE(a, b)                                  \
    {                                                \
        const auto lo_ = v[a] < v[b] ? v[a] : v[b];  \
        const auto hi_ = v[a] < v[b] ? v[b] : v[a];  \
        v[a] = lo_;                                  \
        v[b] = hi_;                                  \
    }
#define PX_MIN(a, b) v[a] = v[a] < v[b] ? v[a] : v[b]
#define PX_MAX(a, b) v[b] = v[a] < v[b] ? v[b] : v[a]

template <uint32_t K, typename V>
inline void RunNetwork(V* v) {
    if constexpr (K == 3) {
        // Each column sorted (low, middle, high from top to bottom); the
        // median of the nine is then the middle of the largest low, the
        // middle middle and the smallest high. The result lands in v[4].
        PX_CE(0, 3); PX_CE(3, 6); PX_CE(0, 3);
        PX_CE(1, 4); PX_CE(4, 7); PX_CE(1, 4);
        PX_CE(2, 5); PX_CE(5, 8); PX_CE(2, 5);
        PX_MAX(0, 1); PX_MAX(1, 2);        // v[2]: largest low
        PX_MIN(6, 7); PX_MIN(6, 8);        // v[6]: smallest high
        PX_CE(3, 4); PX_MIN(4, 5); PX_MAX(3, 4);  // v[4]: middle middle
        PX_CE(2, 4); PX_MIN(4, 6); PX_MAX(2, 4);  // v[4]: middle of the three
    } else if constexpr (K == 5) {
        PX_MEDIAN_NETWORK_5;
    } else {
        PX_MEDIAN_NETWORK_7;
    }
}

// One output row of the K x K network: the window values of each x go into
// v row by row, the network runs on them, v[(K^2 - 1) / 2] is the median.
// A 32-byte vector of lanes holds the values of as many neighbouring x at
// once (the baseline build splits it into SSE2 halves); the last samples
// of the row run one by one through the same steps.
template <typename T, uint32_t K>
void FixedNetworkRow(const T* const* rows, uint32_t width, T* out) {
    typedef T Vec __attribute__((vector_size(32)));
    constexpr uint32_t kLanes = 32 / sizeof(T);
    const T* r[K];
    for (uint32_t i = 0; i < K; ++i) r[i] = rows[i];
    uint32_t x = 0;
    for (; x + kLanes <= width; x += kLanes) {
        Vec v[K * K];
#pragma GCC unroll 49
        for (uint32_t n = 0; n < K * K; ++n) std::memcpy(&v[n], r[n / K] + x + n % K, sizeof(Vec));
        RunNetwork<K>(v);
        std::memcpy(out + x, &v[(K * K - 1) / 2], sizeof(Vec));
    }
    for (; x < width; ++x) {
        T v[K * K];
        for (uint32_t i = 0; i < K; ++i)
            for (uint32_t j = 0; j < K; ++j) v[i * K + j] = r[i][x + j];
        RunNetwork<K>(v);
        out[x] = v[(K * K - 1) / 2];
    }
}

#undef PX_CE
#undef PX_MIN
#undef PX_MAX

template <typename T>
void NetworkRow(const T* const* rows, uint32_t k, uint32_t width, T* out) {
    switch (k) {
        case 3: FixedNetworkRow<T, 3>(rows, width, out); break;
        case 5: FixedNetworkRow<T, 5>(rows, width, out); break;
        default: FixedNetworkRow<T, 7>(rows, width, out); break;
    }
}

inline uint32_t ClampColumn(int64_t x, uint32_t width) {
    return x < 0 ? 0u : (x >= width ? width - 1 : static_cast<uint32_t>(x));
}

typedef uint16_t Bins __attribute__((vector_size(32)));
static_assert(sizeof(Bins) == kCoarseBins * sizeof(uint16_t), "one coarse histogram per vector");

// Vectors are only passed by reference: a 32-byte vector by value would
// change the calling convention of the baseline build.
inline void AddBinsFrom(Bins& acc, const uint16_t* p) {
    Bins b;
    std::memcpy(&b, p, sizeof(b));
    acc += b;
}

inline void MoveBinsBy(Bins& acc, const uint16_t* in, const uint16_t* gone) {
    Bins a, b;
    std::memcpy(&a, in, sizeof(a));
    std::memcpy(&b, gone, sizeof(b));
    acc += a - b;
}

// The window's histogram (16 vectors of 16 fine counts, and the 16 coarse
// counts) moves with every step by the entering column's histogram less the
// leaving one's; the median is found through the coarse counts, then the
// fine counts of its coarse bin.
inline void HistogramRow(const uint16_t* fine, const uint16_t* coarse, uint32_t width, uint32_t h, uint32_t rank,
                         uint8_t* out) {
    constexpr uint32_t kSegment = kFineBins / kCoarseBins;
    Bins windowCoarse = {};
    Bins windowFine[kCoarseBins] = {};
    for (int64_t j = -int64_t{h}; j <= int64_t{h}; ++j) {
        const size_t col = ClampColumn(j, width);
        AddBinsFrom(windowCoarse, coarse + col * kCoarseBins);
        for (uint32_t b = 0; b < kCoarseBins; ++b) AddBinsFrom(windowFine[b], fine + col * kFineBins + b * kSegment);
    }
    for (uint32_t x = 0; x < width; ++x) {
        if (x > 0) {
            const size_t in = ClampColumn(int64_t{x} + h, width);
            const size_t gone = ClampColumn(int64_t{x} - 1 - h, width);
            if (in != gone) {
                MoveBinsBy(windowCoarse, coarse + in * kCoarseBins, coarse + gone * kCoarseBins);
                const uint16_t* a = fine + in * kFineBins;
                const uint16_t* b = fine + gone * kFineBins;
                for (uint32_t s = 0; s < kCoarseBins; ++s) MoveBinsBy(windowFine[s], a + s * kSegment, b + s * kSegment);
            }
        }
        uint32_t below = 0, bin = 0;
        while (below + windowCoarse[bin] <= rank) below += windowCoarse[bin++];
        const Bins& seg = windowFine[bin];
        uint32_t v = 0;
        while (below + seg[v] <= rank) below += seg[v++];
        out[x] = static_cast<uint8_t>(bin * kSegment + v);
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
