// Deinterlacing of 8-bit images of any pixel size: the even rows (0, 2, ...)
// and the odd rows are two fields taken at different moments. The height
// must be even; rows are width * bytesPerPixel bytes, stride bytes apart.
//
// DeinterlaceImage, in place, flags bits 0-1 choose the method:
//   0 line duplication: the kept row of each pair is copied over the other;
//   1 line interpolation: each rebuilt row (but those of the first and last
//     pair) becomes the mean of the kept rows around it;
//   2 field resize and blend: each field is resized to full height (flags
//     & 0x1c: 4 bicubic, 8 Hanning kernel, 0x0C Lanczos3 kernel, else
//     bilinear) and the two are blended at opacity 0.5;
//   3 row-pair blend: both rows of each pair become their mean.
// For methods 0 and 1 flags bit 2 set keeps the even field.
// CollapseFields writes one field as an image of height / 2 packed rows:
// flags bit 2 set takes the odd rows (the opposite reading of bit 2).
#pragma once

#include <cstdint>

#include "core/operation_status.h"

namespace px {

// A failed method-2 step leaves the image unchanged and fails with its code.
bool DeinterlaceImage(uint8_t* pixels, uint32_t width, uint32_t height, uint32_t bytesPerPixel, uint32_t stride,
                      uint32_t flags, OperationStatus& st);

bool CollapseFields(const uint8_t* pixels, uint32_t width, uint32_t height, uint32_t bytesPerPixel, uint32_t stride,
                    uint8_t* dest, uint32_t flags, OperationStatus& st);

}  // namespace px
