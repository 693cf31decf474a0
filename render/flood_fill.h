// Flood fills and colour-match masks: the 4-connected region around a seed
// pixel, either painted with a colour or marked in an 8-bit mask.
//
// Region rules, for a pixel p, the seed's own value s and the colour c:
//   mode 1: p like s      (1 byte: |p - s| < tolerance; colour: squared RGB
//                          distance at most the tolerance)
//   other:  p unlike c    (1 byte: |p - c| > tolerance; colour: squared RGB
//                          distance above the tolerance)
// A tolerance of 0 means exact equality. Colour pixels are read from bytes
// 0, 1, 2 as R, G, B (flags bit 0: as B, G, R); a fourth byte takes no part.
#pragma once

#include <cstdint>

#include "core/operation_status.h"

namespace px {

// The mask (height rows of maskStride bytes) is cleared, then the region
// around (x, y) gets 1, or 255 with flags bit 1. Errors: 5 for NULL
// buffers, a mask row shorter than the image row or a seed outside the
// image (nothing is touched then).
bool ColorMatchMask8(const uint8_t* image, uint32_t width, uint32_t height, uint32_t stride, uint8_t* mask,
                     uint32_t maskStride, uint32_t x, uint32_t y, uint32_t colour, uint32_t mode, uint32_t tolerance,
                     uint32_t flags, OperationStatus& st);
// bytesPerPixel 3 or 4.
bool ColorMatchMaskRGB(const uint8_t* image, uint32_t width, uint32_t height, uint32_t bytesPerPixel, uint32_t stride,
                       uint8_t* mask, uint32_t maskStride, uint32_t x, uint32_t y, uint32_t colour, uint32_t mode,
                       uint32_t tolerance, uint32_t flags, OperationStatus& st);

// Mode 0 paints the region of pixels unlike the colour (it spreads until it
// meets pixels of the fill colour); mode 1 paints the region like the seed.
// Other modes, a seed outside the image: 5. A failed scratch mask: 1.
bool FloodFill8(uint8_t* image, uint32_t width, uint32_t height, uint32_t stride, uint32_t x, uint32_t y,
                uint32_t colour, uint32_t mode, uint32_t tolerance, uint32_t flags, OperationStatus& st);
bool FloodFillRGB(uint8_t* image, uint32_t width, uint32_t height, uint32_t bytesPerPixel, uint32_t stride,
                  uint32_t x, uint32_t y, uint32_t colour, uint32_t mode, uint32_t tolerance, uint32_t flags,
                  OperationStatus& st);

}  // namespace px
