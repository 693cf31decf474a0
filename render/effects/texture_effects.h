// Texture effects on 8-bit images: crackle (an embossed relief of the
// image's shaped brightness), fingerprint (ridge lines of a blurred grey
// image), scribble (Canny edges drawn over a filtered copy) and stipple
// (Perlin noise and a filter). The first three raise the depth, so their
// services report nothing.
#pragma once

#include <cstdint>

#include "core/operation_status.h"

namespace px {

// 3-byte pixels. morphology: 0 open, 1 top-hat, 2 close, 3 dilate, 4 erode
// with a 7 x 7 element (any other value: PX_ERR_BADARG before anything is
// written); sharpen 0..100; flags bit 0: brightness range 20..230 instead
// of 50..200.
bool CrackleRGB(const uint8_t* src, uint32_t width, uint32_t height, uint32_t srcStride, uint8_t* dst,
                uint32_t dstStride, uint32_t morphology, int32_t sharpen, uint32_t flags, OperationStatus& st);

// One byte per pixel: blur, line-element erosion (flags bit 0: dilation),
// a zero-sum k x k kernel (k = kernelSize | 1, at least 3), then a 5 percent
// stretch at each end.
bool Fingerprint(const uint8_t* src, uint32_t width, uint32_t height, uint32_t srcStride, uint8_t* dst,
                 uint32_t dstStride, double blur, int32_t kernelSize, uint32_t flags, OperationStatus& st);

// 3-byte pixels. dst = the filter of style 0 blur (sigma 2.5), 1 midpoint
// (5 x 5), 2 posterise, 3 despeckle (twice with filterFirst); the Canny
// edges of the grey of dst (filterFirst non-zero) or of src are laid over
// dst as black strokes at opacity percent, their white background left out.
// Unknown styles and empty images: PX_ERR_BADARG before anything is
// written. A failing service ends the effect with its code.
bool Scribble(const uint8_t* src, uint32_t width, uint32_t height, uint32_t srcStride, uint8_t* dst,
              uint32_t dstStride, uint32_t style, uint32_t filterFirst, double opacity, OperationStatus& st);

// 3-byte pixels: reference Perlin noise (scale 1 - 0.9 * density / 100)
// added after (flags bit 0: before) a k x k filter, filterKind 0 mean, 1 min,
// 2 max, 3 geometric mean, 4 power mean of order 1 (other kinds:
// PX_ERR_BADARG before anything is written); k = 3, 5 above density 50, 7
// above 80. Progress (row, height) after each row of its own pixel loop.
bool Stipple(const uint8_t* src, uint32_t width, uint32_t height, uint32_t bytesPerPixel, uint32_t srcStride,
             uint8_t* dst, uint32_t dstStride, uint32_t density, uint32_t filterKind, uint32_t flags,
             OperationStatus& st);

// The fingerprint kernel: k x k entries of -1 with k * k - 1 in the centre.
void FingerprintKernel(int32_t k, double* kernel);

}  // namespace px
