// Moving image data between integer samples (unsigned 8-bit and 16-bit)
// and floating-point samples (float and double): scaled conversions both
// ways with their SSE2 row kernels, per-channel normalisation to a value
// range, per-channel offset-scale-clamp of double images, the normalised
// difference of two byte planes, and the clamp used throughout the library
// (Clamp).
//
// Typed images: sample (x, y, c) at y * stride + x * channels + c, strides
// counted in samples of the image's own type. Every operation refuses NULL
// buffers, no channels and strides below width * channels with error 5.
#pragma once

#include <cstdint>

#include "core/operation_status.h"

#include "core/buffer/row_ops.h"
#include "core/containers.h"
#include "core/img_buf.h"
#include "core/img_util.h"

namespace px {

// Clamp's rule, inline for row loops: low when value <= low or not a
// number, then high when that is not below high.
template <typename F>
inline F ClampValue(F value, F low, F high) {
    F r = value > low ? value : low;
    return r < high ? r : high;
}

}  // namespace px

// Clamps to [low, high]: low when value <= low or not a number, then high
// when that is not below high.
double Clamp(double value, const double& low, const double& high);
float Clamp(float value, const float& low, const float& high);

namespace px {

// Row kernels over count samples:
//   bytes to floats: dst[i] = src[i] * scale (the product skipped at scale 1).
//   floats to bytes: dst[i] = trunc(Clamp(src[i] * scale, 0, 255)).
// The scalar twins and the SSE2 kernels (16 samples per step) give the
// same bytes; the operations pick one with PickRowFn (core/simd.h).
void ConvertBytesToFloatRow(const uint8_t* src, uint32_t count, float* dst, float scale);
void ConvertFloatsToBytesRow(const float* src, uint32_t count, uint8_t* dst, float scale);
void ConvertBytesToFloatRowSse2(const uint8_t* src, uint32_t count, float* dst, float scale);
void ConvertFloatsToBytesRowSse2(const float* src, uint32_t count, uint8_t* dst, float scale);
// The same bytes to floats with streaming stores past the first 16-byte
// boundary of dst, for images larger than the caches (dst must be 4-byte
// aligned); call StreamingStoreFence once after the last row.
void ConvertBytesToFloatRowSse2Streaming(const uint8_t* src, uint32_t count, float* dst, float scale);

}  // namespace px

// The SSE2 kernels as checked entry points: each fails with error 71 when
// the SSE2 bit of the feature flags is clear.
bool ConvertBytesToFloatSSE(const uint8_t* src, uint32_t count, float* dst, float scale, OperationStatus& st);
bool ConvertFloatsToBytesSSE(const float* src, uint32_t count, uint8_t* dst, float scale, OperationStatus& st);

// Each sample becomes sample * scale. For float output the scale is taken
// as a float and the product formed in double precision before it is
// stored. 8-bit to float rows use the SSE2 kernel when IsSimdPathAvailable(4).
// TI: unsigned char or unsigned short; TF: float or double.
template <typename TI, typename TF>
bool IntegerToFloatingPoint(CPXImgUtilT<TI>& util, const TI* src, uint32_t width, uint32_t height, uint32_t channels,
                            uint32_t srcStride, TF* dst, uint32_t dstStride, double scale);

// Each sample becomes trunc(Clamp(sample * scale, 0, util.maximum)); for
// float input the scale, the product and the clamp are float. Float to
// 8-bit rows use the SSE2 kernel when IsSimdPathAvailable(4).
template <typename TF, typename TI>
bool FloatingPointToInteger(CPXImgUtilT<TI>& util, const TF* src, uint32_t width, uint32_t height, uint32_t channels,
                            uint32_t srcStride, TI* dst, uint32_t dstStride, double scale);

// Per-channel minimum and maximum of a typed image (minimum starting at the
// type's largest value, maximum at its lowest). False when the arrays
// cannot be had.
template <typename T>
bool ChannelMinMax(const CPXImgBufBase<T>& view, PXArray<T>& mins, PXArray<T>& maxs);

// Maps every channel linearly from its [min, max] onto [low, high], in
// place: sample = Clamp((sample - min) * (high - low) / (max - min) + low,
// low, high), truncated toward zero (and kept inside the sample range) for
// integer types. A channel whose samples are all equal becomes low. Error 5
// for high <= low; no progress is reported.
template <typename T>
bool NormalizeImage(CPXImgUtilT<T>& util, CPXImgBufExtern<T>& view, double low, double high);

// For each channel c in turn: sample = Clamp((sample + offsets[c]) *
// scales[c], mins[c], maxs[c]); progress (c, channels) after each channel.
// Fails with 5 or 14.
bool DoubleArrayOffset(double* buf, uint32_t width, uint32_t height, uint32_t channels, uint32_t stride,
                       const double* offsets, const double* scales, const double* mins, const double* maxs,
                       OperationStatus& st);

// The normalised difference (a - b) / (a + b) of two packed byte planes,
// mapped from [low, high] onto 0..255 (see the definition for the rule).
// Fails with 5 or 14.
bool FindNormalizedDifference(const uint8_t* a, const uint8_t* b, uint32_t width, uint32_t height, uint8_t* dst,
                              double bound1, double bound2, double threshold, OperationStatus& st);
