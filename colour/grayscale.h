// RGB or RGBA images of 8- or 16-bit samples into gray: in place (the three
// colour samples of every pixel set to its gray) or into a one-channel image,
// with the fixed luma weights or the caller's. Flags bit 0 means the samples
// are in B, G, R order. The fourth sample is never read and never written.
// Strides count samples of T and must cover width * channels.
//
// Every form fails with PX_ERR_BADARG on a NULL image (source or
// destination), a channel count other than 3 or 4, or a short stride;
// nothing is written then.
#pragma once

#include <cstdint>

#include "core/operation_status.h"

namespace px {

// Luma in double precision: g * 0.587 + r * 0.299, then + b * 0.114,
// truncated toward zero. (128, 128, 128) gives 127.
template <typename T>
T ComputeLuma(T r, T g, T b);

// In place with ComputeLuma.
template <typename T>
bool ImageToGrayScale(T* pixels, uint32_t width, uint32_t height, uint32_t channels, uint32_t stride,
                      uint32_t flags, OperationStatus& st);

// In place with the caller's weights, taken as trunc(w * 1024); the
// weighted sum is formed in signed 64-bit, shifted by 10 and clamped to
// 0..sampleMax, so weights summing above 1 or negative weights saturate.
template <typename T>
bool ImageToGrayScaleWeighted(T* pixels, uint32_t width, uint32_t height, uint32_t channels, uint32_t stride,
                              double wR, double wG, double wB, uint32_t flags, OperationStatus& st);

// Into a one-channel image with the integer weights 306, 601, 117 >> 10
// (equal R, G, B keep their value). Runs banded on the worker pool unless
// flags hold 0x100000 or the image is too short.
template <typename T>
bool ImageToGrayScaleSingle(const T* src, uint32_t width, uint32_t height, uint32_t channels, uint32_t srcStride,
                            T* dst, uint32_t dstStride, uint32_t flags, OperationStatus& st);

// Into a one-channel image with the caller's weights, as the in-place form.
template <typename T>
bool ImageToGrayScaleSingleWeighted(const T* src, uint32_t width, uint32_t height, uint32_t channels,
                                    uint32_t srcStride, T* dst, uint32_t dstStride, double wR, double wG, double wB,
                                    uint32_t flags, OperationStatus& st);

}  // namespace px
