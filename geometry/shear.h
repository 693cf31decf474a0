// Shear by a whole number of pixels S: each row (or column) shifted so that
// the first moves by S and the last by S / extent (S >= 0), or the first
// stays and the last moves by nearly |S| (S < 0), into a destination of
// (width + |S|) x height (or width x (height + |S|)) filled first with a
// background.
#pragma once

#include <windows.h>

#include <cstdint>

#include "core/operation_status.h"

// Palette (1 byte a pixel), 24- and 32-bit images; fast: whole-pixel
// shifts without interpolation (and no palette needed).
bool ShearImageX(const uint8_t* source, uint32_t width, uint32_t height, uint32_t bytesPerPixel,
                 uint32_t sourceStride, uint8_t* destination, int32_t shear, uint32_t destinationStride,
                 uint32_t background, BOOL fast, const RGBQUAD* palette, uint32_t paletteCount, OperationStatus& st);
bool ShearImageY(const uint8_t* source, uint32_t width, uint32_t height, uint32_t bytesPerPixel,
                 uint32_t sourceStride, uint8_t* destination, int32_t shear, uint32_t destinationStride,
                 uint32_t background, BOOL fast, const RGBQUAD* palette, uint32_t paletteCount, OperationStatus& st);
// 1-bit rows, most significant bit first; flags bit 0 is the background bit.
bool ShearOneBitX(const uint8_t* source, uint32_t width, uint32_t height, uint32_t sourceStride,
                  uint8_t* destination, int32_t shear, uint32_t destinationStride, uint32_t flags,
                  OperationStatus& st);
bool ShearOneBitY(const uint8_t* source, uint32_t width, uint32_t height, uint32_t sourceStride,
                  uint8_t* destination, int32_t shear, uint32_t destinationStride, uint32_t flags,
                  OperationStatus& st);

namespace px {
// The shift of row (column) i of n under shear s.
inline double ShearOffset(int32_t s, uint32_t i, uint32_t n) {
    const double o = (static_cast<double>(n) - i) * s / n;
    return s >= 0 ? o : o - s;
}
}  // namespace px
