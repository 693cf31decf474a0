// The Gaussian approximated by three successive box filters (widths chosen
// so that their combined variance matches sigma^2, Kovesi's rule). Each box
// filter is a running sum along rows and then along columns, so the cost per
// sample does not depend on sigma. Integer samples are rounded to the
// nearest whole number (halves upward) after every one-dimensional pass;
// float and double samples keep their fractions. Reports no progress and
// cannot be cancelled.
#pragma once

#include <cstdint>

#include "core/containers.h"
#include "core/img_buf.h"

// Blurs the channels of src that flags bits 0 to 7 select into dst (a
// one-channel image is blurred whatever its mask). Both views have the same
// width and height and their own strides; dst may be src. Fails with
// PX_ERR_BADARG unless width > 2 * sigmaX and height > 2 * sigmaY, and
// with PX_ERR_OUTOFMEMORY without storage; nothing is written before then.
template <typename T>
bool BlurByBoxes(uint32_t& error, const CPXImgBufExternConst<T>& src, CPXImgBufExtern<T>& dst, double sigmaX,
                 double sigmaY, uint32_t flags);

// The three box passes over one-channel images (any view or plane); flags
// are not read. PX_ERR_BADARG when either has not exactly one channel.
template <typename T>
bool RunBoxPasses(uint32_t& error, const CPXImgBufBase<T>& src, CPXImgBufBase<T>& dst, double sigmaX,
                  double sigmaY, uint32_t flags);

// n odd box widths whose combined variance approximates sigma^2; sigma 0
// gives widths of 1. False when the array gets no storage.
bool ComputeGaussBoxSizes(double sigma, int32_t n, PXArray<double>& widths);

// One box filter of radius r along every row (Horizontal) or column
// (Vertical) of a width x height area: the mean of the 2r + 1 samples
// centred on each one, positions before the line taking its first sample
// and after it its last. Rows start `rowStride` samples apart; `srcStep` and
// `dstStep` are the distances between neighbouring samples of a row. src
// and dst must not overlap.
template <typename T>
void BoxBlurHorizontal(const T* src, size_t srcRowStride, size_t srcStep, T* dst, size_t dstRowStride,
                       size_t dstStep, uint32_t width, uint32_t height, uint32_t r);
// Vertical returns false when its row of column sums gets no storage.
template <typename T>
bool BoxBlurVertical(const T* src, size_t srcRowStride, size_t srcStep, T* dst, size_t dstRowStride,
                     size_t dstStep, uint32_t width, uint32_t height, uint32_t r);
