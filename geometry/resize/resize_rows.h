// Row kernels of the resizes. Every kernel is plain C++ written for the
// vectoriser (resize_rows_impl.h) and compiled twice: for the baseline
// processor (resize_rows.cpp) and for AVX2 (resize_rows_avx2.cpp). Both
// builds do the same arithmetic on each sample in the same order, so they
// give the same samples; the resizes take the AVX2 set when it may run.
#pragma once

#include <cstddef>
#include <cstdint>

namespace px {

// Exact integer division by a divisor fixed for the call: a shift for
// powers of two, otherwise a double reciprocal (within one of the quotient
// for sums below 2^53) and one correction.
struct ExactDivider {
    explicit ExactDivider(uint64_t divisor);
    uint64_t operator()(uint64_t s) const {
        if (shift >= 0) return s >> shift;
        uint64_t q = static_cast<uint64_t>(static_cast<double>(s) * inverse);
        if (q * d > s)
            --q;
        else if ((q + 1) * d <= s)
            ++q;
        return q;
    }
    uint64_t d;
    double inverse;
    int shift;  // -1 when d is not a power of two
};

// Doubles a kernel may write past the terms of a row (see bilinearTerms).
constexpr size_t kTermSlack = 4;

// One weighted sample of a filtered resize, as the row kernels read it.
struct FilterTap {
    int32_t offset;  // sample offset (horizontal) or tile row (vertical)
    double weight;
};

// The filtered-resize sums, the same rule for every byte they produce:
// the sample itself when the list has one tap or all its samples are
// equal, else the double sum in list order, truncated and clamped to
// 0..255.
struct FilterRowKernels {
    // Horizontal: out[x * channels + c] from row[tap.offset + c] over the
    // taps of destination column x (taps + starts[x] .. starts[x + 1]).
    void (*horizontal)(const uint8_t* row, const FilterTap* taps, const uint32_t* starts, uint32_t columns,
                       uint32_t channels, uint8_t* out);
    // Vertical: out[j] from rows tile + tap.offset * tileRow, j < lanes,
    // with a scratch of 2 * lanes doubles.
    void (*vertical)(const uint8_t* tile, size_t tileRow, const FilterTap* taps, uint32_t count, size_t lanes,
                     double* scratch, uint8_t* out);
};

const FilterRowKernels& PickFilterRowKernels();
const FilterRowKernels& BaselineFilterRowKernels();

template <typename T>
struct ResizeRowKernels {
    // sums[k] = rows[0][k] + ... + rows[n - 1][k] for k < count (box mean,
    // integer samples; 32-bit sums).
    void (*sumRows32)(const T* const* rows, uint32_t n, size_t count, uint32_t* sums);
    // The same with 64-bit sums.
    void (*sumRows64)(const T* const* rows, uint32_t n, size_t count, uint64_t* sums);
    // Box means of one destination row from the column sums: out[x * ch + c]
    // = (sums[start[x] + c] + sums[start[x] + ch + c] + ... n columns) / d.
    void (*boxMeans32)(const uint32_t* sums, const uint32_t* start, uint32_t width, uint32_t n, uint32_t channels,
                       const ExactDivider& d, T* out);
    void (*boxMeans64)(const uint64_t* sums, const uint32_t* start, uint32_t width, uint32_t n, uint32_t channels,
                       const ExactDivider& d, T* out);
    // Area mean: adds one source row with row weight wr to the sums of a
    // destination row: for column x and channel c, in this order,
    // (s(first) * firstWeight) * wr, (s(col) * 1.0) * wr for the whole
    // columns, (s(end - 1) * lastWeight) * wr when end - 1 > first.
    void (*areaAddRow)(const T* row, const uint32_t* first, const uint32_t* end, const double* firstWeight,
                       const double* lastWeight, uint32_t width, uint32_t channels, uint32_t lastColumn, double wr,
                       double* sums);
    // Bilinear horizontal terms of one source row: for destination column x
    // and channel c, a = s(col0) * (1 - fx) and b = s(col1) * fx, col1 =
    // col0 + 1 lowered to lastColumn. a and b each need kTermSlack doubles
    // after their width * channels terms.
    void (*bilinearTerms)(const T* row, const double* fx, const double* gx, const uint32_t* col0,
                          uint32_t lastColumn, uint32_t width, uint32_t channels, double* a, double* b);
    // The blend of two rows of terms: ((a0 * gy + b0 * gy) + b1 * fy) + a1 * fy,
    // stored by BilinearStore (bilinear_store.h).
    void (*bilinearCombine)(const double* a0, const double* b0, const double* a1, const double* b1, double fy,
                            size_t count, T* out);
    // The blend when fy is 0 (integer samples, all terms finite and not
    // negative): a0 + b0, which the full blend gives exactly then.
    void (*bilinearCombineTop)(const double* a0, const double* b0, size_t count, T* out);
};

// Copies whole pixels: out pixel x = the pixel at row + start[x] (start in
// samples).
template <typename T>
using MapPixelsFn = void (*)(const T* row, T* out, const uint32_t* start, uint32_t width, uint32_t channels);

template <typename T>
MapPixelsFn<T> PickMapPixels(uint32_t channels);

// The kernels for T: the AVX2 build when it may run, else the baseline.
template <typename T>
const ResizeRowKernels<T>& PickResizeRowKernels();

// The baseline build, for tests that compare the two.
template <typename T>
const ResizeRowKernels<T>& BaselineResizeRowKernels();

}  // namespace px
