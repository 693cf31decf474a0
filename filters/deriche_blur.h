// The recursive Gaussian of Deriche: a fourth-order causal and anticausal
// recursion along every row and then every column, so that its cost per
// sample does not grow with sigma. CPXGaussianBlur takes this path for the
// sigmas that are large against the image.
//
// The row results are truncated to 32-bit integers in an intermediate plane
// (for every sample type, so float rows pass through whole numbers); the
// column results are clamped to 0 .. sampleMax, and truncated for 8-bit and
// 16-bit samples. The filter's gain at zero frequency is about 1.00017.
// An axis whose sigma is 0 or below (or not a number) is left unblurred.
#pragma once

#include <cstdint>

#include "core/containers.h"

// The recursion's coefficients for one sigma.
struct DericheCoefficientSet {
    double N0, N1, N2, N3, N4;
    double M0, M1, M2, M3, M4;
    double D0, D1, D2, D3, D4;
    double DA0, DA1, DA2, DA3, DA4;  // the anticausal pass's copy of D
    double BN0, BN1, BN2, BN3, BN4;
    double BM0, BM1, BM2, BM3, BM4;
};

template <typename T>
class CPXDericheBlurT {
public:
    CPXDericheBlurT();

    // The arguments of CPXGaussianBlur::Blur unchanged; flags bits 0 to 7
    // select the channels. src may equal dst: each channel is read
    // completely by the row pass before its column pass writes it.
    // Progress (2c, 2 * channels) after the rows of channel c and
    // (2c + 1, 2 * channels) after each of its columns, under the depth-1
    // rule; a cancel leaves PX_ERR_CANCELLED.
    bool BlurDeriche(const T* src, uint32_t width, uint32_t height, uint32_t channels, uint32_t srcStride, T* dst,
                     uint32_t dstStride, double sigmaX, double sigmaY, uint32_t flags);

    void ComputeDericheCoefficients(double sigma);

    // dst[i * dstStride] = causal[i] + anticausal[i] clamped to 0 ..
    // sampleMax (truncated for integer samples), i = 0 .. count - 1.
    void StoreDericheColumn(const double* causal, const double* anticausal, T* dst, uint32_t count,
                            uint32_t dstStride) const;

    uint32_t error;
    uint8_t callbackSet;
    T sampleMax;
    DericheCoefficientSet coef;

private:
    // Filters x[0 .. count - 1] with step `step` into the causal line y and
    // the anticausal line z (count >= 4).
    template <typename S>
    void FilterLine(const S* x, size_t step, uint32_t count, double* y, double* z) const;

    PXArray<int32_t> plane_;  // one channel's row results, transposed: column x at x * height
};
