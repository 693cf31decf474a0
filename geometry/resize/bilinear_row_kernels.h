// Row kernels of the 8- and 16-bit bilinear resize: one destination row
// from its two source rows, each sample
//   v = (((s00 * gx) * gy + (s10 * fx) * gy) + (s11 * fx) * fy) + (s01 * gx) * fy
// with s00, s10 the samples of columns col0 and col1 of the upper row, s01,
// s11 those of the lower row, gx = 1 - fx, gy = 1 - fy, stored by
// BilinearStore (bilinear_store.h). A row whose fraction fy is 0 takes its
// upper row alone: v = s00 * gx + s10 * fx, which the full blend gives
// exactly then (the lower terms are 0 and the weights 1 multiply exactly).
//
// The scalar twins (bilinear_row_kernels.cpp) serve every channel count;
// the AVX2 kernels (bilinear_row_kernels_avx2.cpp) do the same operations
// in the same order on four lanes of doubles, for 1, 3 and 4 channels, so
// both give the same samples. The resize picks a pair once per call.
#pragma once

#include <cstdint>

namespace px {

// The destination columns of one call, shared read-only by every band.
struct BilinearColumnPlan {
    const double* fx;        // fraction of each destination column
    const double* gx;        // 1 - fx
    const uint32_t* start0;  // col0 * channels: the first sample of column col0
    const uint32_t* start1;  // col1 * channels, col1 = col0 + 1 held to the last column
    uint32_t width;          // destination columns
    uint32_t channels;
    // The leading destination columns whose col0 + 4 <= source width: there
    // a kernel may read a little past the pixel at col1 (wide loads); the
    // columns after them take the per-sample form.
    uint32_t wide;
};

// Blend of rows r0 and r1 at row fraction fy (gy = 1 - fy).
template <typename T>
using BilinearBlendRowFn = void (*)(const T* r0, const T* r1, const BilinearColumnPlan& plan, double fy, double gy,
                                    T* out);
// The row with fy = 0, from r0 alone.
template <typename T>
using BilinearTopRowFn = void (*)(const T* r0, const BilinearColumnPlan& plan, T* out);

// The horizontal terms of one source row, kept while its rows are
// enlarged: a[k] = s(col0) * gx and b[k] = s(col1) * fx for sample k =
// x * channels + c. a and b each take kTermSlack (resize_rows.h) doubles
// past their width * channels terms, which a kernel may write.
template <typename T>
using BilinearTermsRowFn = void (*)(const T* row, const BilinearColumnPlan& plan, double* a, double* b);

template <typename T>
struct BilinearRowKernels {
    BilinearBlendRowFn<T> blend;
    BilinearTopRowFn<T> top;
    BilinearTermsRowFn<T> terms;
};

// The kernels for T (unsigned char or unsigned short) and a channel count,
// chosen once per call with PickRowFn: AVX2 when it may run and the count
// has such kernels, else the scalar twins.
template <typename T>
BilinearRowKernels<T> PickBilinearRowKernels(uint32_t channels);

// The scalar twins (N = 0: any channel count), for tests that compare.
template <typename T>
BilinearRowKernels<T> ScalarBilinearRowKernels(uint32_t channels);

template <typename T, uint32_t N>
void BilinearBlendRowScalar(const T* r0, const T* r1, const BilinearColumnPlan& plan, double fy, double gy, T* out);
template <typename T, uint32_t N>
void BilinearTopRowScalar(const T* r0, const BilinearColumnPlan& plan, T* out);
template <typename T, uint32_t N>
void BilinearTermsRowScalar(const T* row, const BilinearColumnPlan& plan, double* a, double* b);

// The AVX2 kernels, N = 1, 3 or 4.
template <typename T, uint32_t N>
void BilinearBlendRowAvx2(const T* r0, const T* r1, const BilinearColumnPlan& plan, double fy, double gy, T* out);
template <typename T, uint32_t N>
void BilinearTopRowAvx2(const T* r0, const BilinearColumnPlan& plan, T* out);
template <typename T, uint32_t N>
void BilinearTermsRowAvx2(const T* row, const BilinearColumnPlan& plan, double* a, double* b);

}  // namespace px
