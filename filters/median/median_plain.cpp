// The running-histogram median and its quickselect.
#include "filters/median/median_plain.h"

#include <cstring>
#include <utility>

#include "core/scratch_alloc.h"

// Finds window medians along a row by updating a histogram instead of sorting each window. Prepare
// must first succeed with the same k and enough bins, as RunningMedianRow indexes the scratch
// unchecked. That function fills ring and histogram for x = 0 and takes the first median from
// QuickSelectMedian, on a copy because the selection reorders its input while the ring must keep
// its column order. It then steps right, replacing one column at a time.
int32_t QuickSelectMedian(int32_t* values, uint32_t n) {
    if (n == 0) return 0;
    const int64_t kth = (int64_t{n} - 1) / 2;
    int64_t lo = 0, hi = int64_t{n} - 1;
    while (hi > lo) {
        const int64_t mid = lo + (hi - lo) / 2;
        // Ordering the three samples leaves a value no greater than the pivot at lo and one no
        // less at hi, so the first scans from both ends stop inside the range.
        if (values[mid] < values[lo]) std::swap(values[mid], values[lo]);
        if (values[hi] < values[lo]) std::swap(values[hi], values[lo]);
        if (values[hi] < values[mid]) std::swap(values[hi], values[mid]);
        const int32_t pivot = values[mid];
        int64_t i = lo, j = hi;
        while (i <= j) {
            while (values[i] < pivot) ++i;
            while (values[j] > pivot) --j;
            if (i <= j) std::swap(values[i++], values[j--]);
        }
        // [lo, j] holds values up to the pivot, [i, hi] values from it, and
        // whatever lies between equals it.
        if (kth <= j)
            hi = j;
        else if (kth >= i)
            lo = i;
        else
            break;
    }
    return values[kth];
}

namespace px {

bool RunningMedianScratch::Prepare(uint32_t bins, uint32_t k) {
    const uint64_t values = uint64_t{k} * k;
    // k = 65535 gives 4294836225 and passes; 65536 gives 2^32, which the casts below would cut to
    // 0.
    if (values > 0xFFFFFFFFu) return false;
    return ScratchResize(histogram, bins) && ScratchResize(ring, static_cast<uint32_t>(values)) &&
           ScratchResize(copy, static_cast<uint32_t>(values));
}

template <typename T>
void RunningMedianRow(const T* const* rows, uint32_t k, uint32_t width, uint32_t pad, RunningMedianScratch& scratch,
                      T* out) {
    uint32_t* hist = scratch.histogram.Data();
    int32_t* ring = scratch.ring.Data();
    int32_t* copy = scratch.copy.Data();
    const uint32_t n = k * k, rank = (n - 1) / 2, h = k / 2;
    const int64_t last = int64_t{width} - 1;
    auto column = [&](int64_t x) { return static_cast<size_t>(pad + (x < 0 ? 0 : (x > last ? last : x))); };

    std::memset(hist, 0, sizeof(uint32_t) * scratch.histogram.Count());
    // Ring slot s holds the window column whose index plus h is s modulo k.
    for (uint32_t c = 0; c < k; ++c) {
        const size_t col = column(int64_t{c} - h);
        for (uint32_t r = 0; r < k; ++r) {
            const int32_t v = rows[r][col];
            ring[size_t{c} * k + r] = v;
            ++hist[v];
        }
    }
    std::memcpy(copy, ring, sizeof(int32_t) * n);
    int32_t m = QuickSelectMedian(copy, n);
    uint32_t below = 0;
    for (int32_t v = 0; v < m; ++v) below += hist[v];
    out[0] = static_cast<T>(m);

    for (uint32_t x = 1; x < width; ++x) {
        // The leaving column x - 1 - h sits in slot (x - 1) mod k; for odd k the entering column x
        // + h is k further on and so takes the same slot.
        int32_t* slot = ring + size_t{(x - 1) % k} * k;
        const size_t col = column(int64_t{x} + h);
        for (uint32_t r = 0; r < k; ++r) {
            const int32_t gone = slot[r], in = rows[r][col];
            if (gone == in) continue;
            --hist[gone];
            if (gone < m) --below;
            ++hist[in];
            if (in < m) ++below;
            slot[r] = in;
        }
        while (below > rank) below -= hist[--m];
        while (below + hist[m] <= rank) below += hist[m++];
        // With rank 4, m = 10, below = 6 and hist[9] = 3, the first loop moves to m = 9, below =
        // 3; as 3 + 3 exceeds 4, the second stops at once and 9 is the median.
        out[x] = static_cast<T>(m);
    }
}

template void RunningMedianRow<unsigned char>(const unsigned char* const*, uint32_t, uint32_t, uint32_t,
                                              RunningMedianScratch&, unsigned char*);
template void RunningMedianRow<unsigned short>(const unsigned short* const*, uint32_t, uint32_t, uint32_t,
                                               RunningMedianScratch&, unsigned short*);

}  // namespace px
