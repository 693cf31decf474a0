// The median row kernels for baseline x86-64, the choice between them and
// the AVX2 build, and the selection networks.
#define PX_MEDIAN_KERNELS_NS median_kernels_baseline
#include "filters/median/median_kernels_impl.h"

#include "core/simd.h"

namespace px {

template <typename T>
const MedianRowKernels<T>& BaselineMedianRowKernels() {
    static const MedianRowKernels<T> kernels = median_kernels_baseline::MakeMedianRowKernels<T>();
    return kernels;
}

const HistogramRowKernels& BaselineHistogramRowKernels() {
    static const HistogramRowKernels kernels = median_kernels_baseline::MakeHistogramRowKernels();
    return kernels;
}

template <typename T>
const MedianRowKernels<T>& PickMedianRowKernels() {
    return SimdAvailable(SimdKind::kAvx2) ? Avx2MedianRowKernels<T>() : BaselineMedianRowKernels<T>();
}

const HistogramRowKernels& PickHistogramRowKernels() {
    return SimdAvailable(SimdKind::kAvx2) ? Avx2HistogramRowKernels() : BaselineHistogramRowKernels();
}

template const MedianRowKernels<unsigned char>& BaselineMedianRowKernels<unsigned char>();
template const MedianRowKernels<unsigned short>& BaselineMedianRowKernels<unsigned short>();
template const MedianRowKernels<unsigned char>& PickMedianRowKernels<unsigned char>();
template const MedianRowKernels<unsigned short>& PickMedianRowKernels<unsigned short>();

MedianNetwork MakeSelectionNetwork(uint32_t n, uint32_t output) {
    // Batcher's odd-even merge sort over the next power of two; lines at or
    // past n count as larger than every sample, so steps that touch them
    // never move anything and are left out.
    uint32_t size = 1;
    while (size < n) size *= 2;
    std::vector<MedianStep> all;
    for (uint32_t p = 1; p < size; p *= 2)
        for (uint32_t k = p; k >= 1; k /= 2) {
            for (uint32_t j = k % p; j + k < size; j += 2 * k)
                for (uint32_t i = 0; i < k && i + j + k < size; ++i) {
                    const uint32_t a = i + j, b = i + j + k;
                    if (a / (2 * p) == b / (2 * p) && b < n)
                        all.push_back({static_cast<uint16_t>(a), static_cast<uint16_t>(b), kStepBoth});
                }
        }
    // Walk back from the output line, keeping the steps whose results are
    // read later, and only the side that is read.
    std::vector<bool> needed(n, false);
    needed[output] = true;
    std::vector<MedianStep> kept;
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
        const bool a = needed[it->a], b = needed[it->b];
        if (!a && !b) continue;
        MedianStep s = *it;
        s.kind = a && b ? kStepBoth : (a ? kStepMinOnly : kStepMaxOnly);
        kept.push_back(s);
        needed[it->a] = needed[it->b] = true;
    }
    MedianNetwork net;
    net.n = n;
    net.output = output;
    net.steps.assign(kept.rbegin(), kept.rend());
    return net;
}

const MedianNetwork& NetworkForWindow(uint32_t k) {
    struct Table {
        Table() {
            for (uint32_t w = 3; w <= kMaxNetworkWindow; w += 2) nets[w] = MakeSelectionNetwork(w * w, (w * w - 1) / 2);
        }
        MedianNetwork nets[kMaxNetworkWindow + 1];
    };
    static const Table table;
    return table.nets[k];
}

}  // namespace px
