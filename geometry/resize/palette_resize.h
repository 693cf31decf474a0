// Resizes of 8-bit palette-index images, to indices again (each result
// colour mapped to the nearest palette entry, the first of equally near
// ones) or to 24-bit colour, on the calling thread. Strides in bytes.
//
// Box decimation (shrinking only) averages the palette colours of the
// covered source cells with their coverage; bilinear blends the colours of
// the four neighbours. Channels are truncated. Palette indices are read
// through a 256-entry copy of the palette (black past colourCount; more
// than 256 colours is error 5). Each routine holds one operation depth and
// reports (row, dstHeight) after every destination row.
#pragma once

#include <windows.h>

#include <cstdint>

#include "core/operation_status.h"

namespace px {

bool AreaResizePalette(const uint8_t* src, uint32_t srcWidth, uint32_t srcHeight, uint32_t srcStride, uint8_t* dst,
                       uint32_t dstWidth, uint32_t dstHeight, uint32_t dstStride, const RGBQUAD* palette,
                       uint32_t colourCount, OperationStatus& st);

// Writes blue, green, red when bgr is set, else red, green, blue.
bool AreaResizePaletteTo24(const uint8_t* src, uint32_t srcWidth, uint32_t srcHeight, uint32_t srcStride,
                           uint8_t* dst, uint32_t dstWidth, uint32_t dstHeight, uint32_t dstStride,
                           const RGBQUAD* palette, uint32_t colourCount, bool bgr, OperationStatus& st);

// Equal sizes and strides copy the indices unchanged.
bool BilinearResizePalette(const uint8_t* src, uint32_t srcWidth, uint32_t srcHeight, uint32_t srcStride,
                           uint8_t* dst, uint32_t dstWidth, uint32_t dstHeight, uint32_t dstStride,
                           const RGBQUAD* palette, uint32_t colourCount, OperationStatus& st);

bool BilinearResizePaletteTo24(const uint8_t* src, uint32_t srcWidth, uint32_t srcHeight, uint32_t srcStride,
                               uint8_t* dst, uint32_t dstWidth, uint32_t dstHeight, uint32_t dstStride,
                               const RGBQUAD* palette, uint32_t colourCount, bool bgr, OperationStatus& st);

}  // namespace px
