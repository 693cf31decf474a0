// The running-histogram median of one row (Huang): the plain form of the
// 8-bit, 16-bit and 1-bit medians. It runs where no faster kernel applies
// (16-bit windows above the networks, very large windows) and is the twin
// against which the tests hold the fast kernels.
#pragma once

#include <cstdint>

#include "core/containers.h"

// The element of rank (n - 1) / 2 (from 0, ascending), found in place by
// quickselect with a median-of-three pivot; the values are reordered.
// 0 for n = 0.
int32_t QuickSelectMedian(int32_t* values, uint32_t n);

namespace px {

// The storage of one running median: `bins` counts, the k x k window values
// in a ring of k columns and a copy for the quickselect.
struct RunningMedianScratch {
    PXArray<uint32_t> histogram;
    PXArray<int32_t> ring;
    PXArray<int32_t> copy;
    // False when no storage was had.
    bool Prepare(uint32_t bins, uint32_t k);
};

// One output row: rows[r] (r = 0 .. k - 1) are the window's source rows,
// column x at rows[r][pad + clamp(x)]; every value is below the scratch's
// bin count. The histogram starts empty, the first median comes from the
// quickselect, and each step right takes the leaving column out, puts the
// entering one in and moves the median until the count below it is at most
// (k^2 - 1) / 2 and the count up to it above.
template <typename T>
void RunningMedianRow(const T* const* rows, uint32_t k, uint32_t width, uint32_t pad, RunningMedianScratch& scratch,
                      T* out);

}  // namespace px
