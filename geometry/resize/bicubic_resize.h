// Bicubic resize (method 17): cubic convolution with a = -1 over the 4 x 4
// source neighbourhood of each mapped position, all sample types, in bands
// of destination columns.
//
// Weights for a fraction t: w0 = -t(1 - t)^2, w1 = 1 - 2t^2 + t^3,
// w2 = t(1 + t - t^2), w3 = -t^2(1 - t). Column positions are clamped into
// the source, row positions are not; taps fall back onto the last columns
// and rows one sample early near the far edges, so every tap reads inside
// the image. 8- and 16-bit results are truncated, then clamped.
#pragma once

#include "core/containers.h"
#include "geometry/resize/resize_base.h"

namespace px {

// Source sample offsets (column x channels) and weights of every
// destination column; w3 holds the magnitude t^2(1 - t), subtracted.
struct BicubicColumnTables {
    PXArray<uint32_t> o0, o1, o2, o3;
    PXArray<double> w0, w1, w2, w3;
};

// 0, or 1 when an array cannot be allocated. The heights are not used.
uint32_t BuildBicubicTables(uint32_t srcWidth, uint32_t srcHeight, uint32_t dstWidth, uint32_t dstHeight,
                            uint32_t channels, BicubicColumnTables* tables);

// True when 8-bit method 17 takes the SIMD bicubic: 3 or 4 channels with
// SSE3 or AVX2, 1 channel with SSE3, read from the live feature flags.
bool CanUseSimdBicubic(const CPXImgBufBase<unsigned char>* src);

template <typename T>
class CPXBicubicResizeT : public CPXResizeBaseT<T> {
public:
    bool Resize(const CPXImgBufBase<T>* src, CPXImgBufBase<T>* dst, uint32_t flags) override;
};

}  // namespace px
