// Bilinear resizes that never mix a transparent colour into its
// neighbours, on the calling thread; strides in bytes.
//
// Palette form: one index marks transparent pixels; pairs are combined in
// three stages (top row pair, bottom row pair, then the two results), a
// transparent member winning or losing whole by its weight (an exact tie
// blends its palette colour) and every blend mapped to the nearest entry.
// Colour form (3 or 4 bytes a pixel): a pixel whose 2 x 2 neighbourhood
// holds the mask colour (bytes read little-endian; flags bit 1 compares
// only three bytes of 4-byte pixels) is copied from its nearest
// neighbour, others are the truncated bilinear mix. Both hold one
// operation depth and report (row, dstHeight) after each row.
#pragma once

#include <windows.h>

#include <cstdint>

#include "core/operation_status.h"

namespace px {

bool ResizePaletteMasked(uint32_t dstWidth, uint32_t dstHeight, uint32_t srcWidth, uint32_t srcHeight,
                         const uint8_t* src, uint32_t colourCount, const RGBQUAD* palette, uint8_t* dst,
                         uint32_t srcStride, uint32_t dstStride, uint32_t maskIndex, OperationStatus& st);

bool ResizeImageMasked(const uint8_t* src, uint32_t srcWidth, uint32_t srcHeight, uint8_t* dst, uint32_t dstWidth,
                       uint32_t dstHeight, uint32_t srcStride, uint32_t dstStride, uint32_t maskColour,
                       uint32_t channels, uint32_t flags, OperationStatus& st);

// Three-byte pixels, separable: positions x * srcWidth / dstWidth (no
// enlargement correction) clamped to the last pixel; a masked member of
// a pair gives way to the nearer pixel (an exact tie takes the second).
// maskColour 0xFFFFFFFF means no mask. Reports no progress.
bool ResizeImageMaskedSeparable(const uint8_t* src, uint32_t srcWidth, uint32_t srcHeight, uint32_t srcStride,
                                uint8_t* dst, uint32_t dstWidth, uint32_t dstHeight, uint32_t dstStride,
                                uint32_t maskColour, OperationStatus& st);

}  // namespace px
