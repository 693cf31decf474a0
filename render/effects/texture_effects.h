// Texture effects on 8-bit images: crackle (an embossed relief of the
// image's shaped brightness) and fingerprint (ridge lines of a blurred grey
// image). Both raise the depth, so their services report nothing.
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

// The fingerprint kernel: k x k entries of -1 with k * k - 1 in the centre.
void FingerprintKernel(int32_t k, double* kernel);

}  // namespace px
