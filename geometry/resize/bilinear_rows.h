// Row kernels of the bilinear resize. A kernel writes one destination row
// from the two source rows round its position; every kernel, scalar or
// vector, evaluates
//   v = s00 * (1 - fx) * (1 - fy) + s10 * fx * (1 - fy) + s11 * fx * fy + s01 * (1 - fx) * fy
// in double, in that order, so all give the same samples.
#pragma once

#include <cstdint>

namespace px {

template <typename T>
struct BilinearRowArgs {
    const T* row0;         // source row at or above the position
    const T* row1;         // the row below it (the same at the bottom edge)
    T* out;                // destination row
    const double* fx;      // column fractions
    const uint32_t* col0;  // left source column of each destination column
    double fy;             // row fraction
    uint32_t width;        // destination columns
    uint32_t channels;
    uint32_t lastColumn;   // source width - 1
};

template <typename T>
using BilinearRowFn = void (*)(const BilinearRowArgs<T>&);

// The kernel for the channel count (vector kernels where the processor has
// them and the sample type allows).
template <typename T>
BilinearRowFn<T> PickBilinearRow(uint32_t channels);

// The scalar kernels, for tests that compare the vector ones with them.
template <typename T>
BilinearRowFn<T> ScalarBilinearRow(uint32_t channels);

}  // namespace px
