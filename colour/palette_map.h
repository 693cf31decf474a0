// The palette front ends over the two quantisers (colour/quantize_cube.h,
// colour/quantize_octree.h), and the RGB to 8-bit and 1-bit conversions.
//
// Flags of the front ends: bit 0 pixels stored B, G, R (else R, G, B);
// bit 1 four bytes per pixel for the palette computation (the fourth byte
// ignored; mapping always reads 3-byte pixels); bit 2 the octree quantiser
// for the palette (else the cube quantiser).
//
// ComputePalette, MapToPalette and QuantizeToPalette are called by other
// parts of the library with exactly these argument lists: each writes the
// status of the quantiser it ran to *error (0 on success) and returns
// *error == 0.
#pragma once

#include <windows.h>

#include <cstdint>

#include "core/operation_status.h"

namespace px {

// The palette of at most `colors` (1..256) entries of an image; *count
// receives the number of colours found. The quantiser reports progress
// when it is the outermost operation.
bool ComputePalette(uint32_t* error, const uint8_t* src, uint32_t width, uint32_t height, uint32_t stride,
                    uint32_t colors, RGBQUAD* palette, uint32_t* count, uint32_t flags);

// Maps 3-byte pixels onto `count` (at most 256) palette entries with a
// fresh cube quantiser: dither non-zero diffuses Floyd-Steinberg, 0 the
// simple half-and-half diffusion; ditherLimit bounds each channel's error
// (values above 255 act as 255; 0 maps every pixel to its nearest entry).
bool MapToPalette(uint32_t* error, const uint8_t* src, uint8_t* dst, uint32_t width, uint32_t height,
                  uint32_t srcStride, uint32_t dstStride, uint32_t count, const RGBQUAD* palette, uint32_t dither,
                  uint32_t ditherLimit, uint32_t flags);

// ComputePalette (its progress silenced) then MapToPalette with the number
// of colours found.
bool QuantizeToPalette(uint32_t* error, const uint8_t* src, uint8_t* dst, uint32_t width, uint32_t height,
                       uint32_t srcStride, uint32_t dstStride, uint32_t colors, RGBQUAD* palette, uint32_t dither,
                       uint32_t ditherLimit, uint32_t flags);

// The nearest of `count` (at most 256) palette entries per 3-byte pixel,
// no diffusion; flags bit 0 pixels stored B, G, R. Progress after each row.
bool RGBTo8BitBestFit(const uint8_t* src, uint32_t width, uint32_t height, uint32_t srcStride, uint8_t* dst,
                      uint32_t dstStride, uint32_t count, const RGBQUAD* palette, uint32_t flags,
                      OperationStatus& st);

// 3-byte pixels to packed 1-bit rows (most significant bit first, 1 for
// dark). Flags: bit 0 B, G, R order; bit 1 two-colour quantisation instead
// of the gray threshold (gray <= threshold is 1); bit 2 (with bit 1) the
// fixed white and black palette; bit 3 Floyd-Steinberg in the quantisation
// modes, where threshold is the dither limit.
bool RGBTo1Bit(const uint8_t* src, uint32_t width, uint32_t height, uint32_t srcStride, uint8_t* dst,
               uint32_t dstStride, uint32_t threshold, uint32_t flags, OperationStatus& st);

}  // namespace px
