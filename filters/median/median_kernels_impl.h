// The median row kernels, written once and compiled once per instruction set:
// the including file defines PX_MEDIAN_KERNELS_NS as its namespace. The
// loops are plain element-wise code that the compiler vectorises; both
// builds do the same integer operations on every sample.
#include <algorithm>
#include <cstdint>
#include <cstring>

#ifdef __AVX2__
#include <immintrin.h>
#endif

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

// The first lane whose running sum of counts passes limit, and in before
// the sum of the lanes ahead of it (the running sum never passes limit
// before lane 16 in our uses: the counts add up to more than the rank).
// The AVX2 build takes the running sums all at once and counts the lanes at
// or below limit, with no branch that depends on the data.
inline uint32_t FirstAbove(const Bins& v, uint32_t limit, uint32_t& before) {
#ifdef __AVX2__
    __m256i sums;
    std::memcpy(&sums, &v, sizeof(sums));
    sums = _mm256_add_epi16(sums, _mm256_slli_si256(sums, 2));
    sums = _mm256_add_epi16(sums, _mm256_slli_si256(sums, 4));
    sums = _mm256_add_epi16(sums, _mm256_slli_si256(sums, 8));
    // The low half's total (its lane 7) goes onto every lane of the high half.
    const __m256i low = _mm256_permute2x128_si256(sums, sums, 0x08);
    sums = _mm256_add_epi16(sums, _mm256_shuffle_epi8(low, _mm256_set1_epi16(0x0F0E)));
    const __m256i cap = _mm256_set1_epi16(static_cast<short>(limit > 0xFFFF ? 0xFFFF : limit));
    const __m256i atOrBelow = _mm256_cmpeq_epi16(_mm256_max_epu16(sums, cap), cap);
    const auto lane = static_cast<uint32_t>(__builtin_popcount(static_cast<uint32_t>(_mm256_movemask_epi8(atOrBelow)))) / 2;
    alignas(32) uint16_t running[kCoarseBins];
    _mm256_store_si256(reinterpret_cast<__m256i*>(running), sums);
    before = lane ? running[lane - 1] : 0;
    return lane;
#else
    uint32_t sum = 0, lane = 0;
    while (sum + v[lane] <= limit) sum += v[lane++];
    before = sum;
    return lane;
#endif
}

// The window's coarse histogram moves with every step; the fine counts of
// one coarse bin (a segment of 16) are brought up to date only when the
// median falls into that bin: by the steps since that segment was last
// used, or by summing the window's columns afresh when that is shorter.
inline void HistogramRow(const uint16_t* fine, const uint16_t* coarse, uint32_t firstColumn, uint32_t width,
                         uint32_t x0, uint32_t x1, uint32_t h, uint32_t rank, uint8_t* out) {
    constexpr uint32_t kSegment = kFineBins / kCoarseBins;
    auto column = [&](int64_t x) { return size_t{ClampColumn(x, width) - firstColumn}; };
    const int64_t k = 2 * int64_t{h} + 1;
    Bins windowCoarse = {};
    for (int64_t j = -int64_t{h}; j <= int64_t{h}; ++j)
        AddBinsFrom(windowCoarse, coarse + column(int64_t{x0} + j) * kCoarseBins);
    Bins segment[kCoarseBins];
    int64_t segmentAt[kCoarseBins];
    for (uint32_t b = 0; b < kCoarseBins; ++b) segmentAt[b] = int64_t{x0} - 1 - k;  // not yet summed

    for (uint32_t x = x0; x < x1; ++x) {
        if (x > x0) {
            const size_t in = column(int64_t{x} + h), gone = column(int64_t{x} - 1 - h);
            if (in != gone) MoveBinsBy(windowCoarse, coarse + in * kCoarseBins, coarse + gone * kCoarseBins);
        }
        uint32_t below = 0;
        const uint32_t bin = FirstAbove(windowCoarse, rank, below);

        Bins& seg = segment[bin];
        const uint16_t* bins = fine + size_t{bin} * kSegment;
        if (int64_t{x} - segmentAt[bin] <= k / 2) {
            for (int64_t s = segmentAt[bin] + 1; s <= int64_t{x}; ++s) {
                const size_t in = column(s + h), gone = column(s - 1 - h);
                if (in != gone) MoveBinsBy(seg, bins + in * kFineBins, bins + gone * kFineBins);
            }
        } else {
            seg = Bins{};
            for (int64_t j = -int64_t{h}; j <= int64_t{h}; ++j) AddBinsFrom(seg, bins + column(int64_t{x} + j) * kFineBins);
        }
        segmentAt[bin] = x;
        uint32_t inBin = 0;
        const uint32_t v = FirstAbove(seg, rank - below, inBin);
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
