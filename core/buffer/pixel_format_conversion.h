// Pixel-format and bit-depth conversions: palette indices to RGB or RGBA,
// 1-bit rows to RGB, RGB to RGBA and to 16-bit 5-6-5 or 5-5-5 pixels,
// 16-bit samples to 8-bit and back, byte-order swaps of 16-bit samples, and
// the red/blue swaps with their SSSE3 row kernels. SwapRedBlue24,
// SwapRedBlue32 and CopyRowsSwapRedBlue are declared with the shared row
// operations (core/buffer/row_ops.h); the typed in-place swaps are members
// of CPXImgUtilT (core/img_util.h).
//
// Each body takes the status last and returns true on success unless said.
// Row sizes are in bytes except the strides of 16-bit sample buffers, which
// count samples.
#pragma once

#include <windows.h>

#include <cstdint>

#include "core/operation_status.h"

#include "core/buffer/row_ops.h"

// Flags of the palette conversions.
constexpr uint32_t kPaletteToBGR = 0x1;        // write blue first
constexpr uint32_t kPaletteOpaqueAlpha = 0x2;  // RGBA: alpha 255, not the entry's reserved byte
// Flags of the 5-6-5 / 5-5-5 packing.
constexpr uint32_t kPack555 = 0x1;
constexpr uint32_t kPack555TopBit = 0x2;
// Flag of the 16-to-8 conversion: samples stored most significant byte first.
constexpr uint32_t kSamplesBigEndian = 0x1;

bool Convert8BitToRGB(const uint8_t* src, uint32_t width, uint32_t height, uint32_t srcRowBytes, uint8_t* dst,
                      uint32_t dstRowBytes, const RGBQUAD* palette, uint32_t flags, OperationStatus& st);
bool Convert8BitToRGBA(const uint8_t* src, uint32_t width, uint32_t height, uint32_t srcRowBytes, uint8_t* dst,
                       uint32_t dstRowBytes, const RGBQUAD* palette, uint32_t flags, OperationStatus& st);
// 1-bit rows to RGB-order pixels through a two-entry palette.
bool Convert1BitToRGB(const uint8_t* src, uint32_t width, uint32_t height, uint32_t srcRowBytes, const RGBQUAD* palette,
                      uint8_t* dst, uint32_t dstRowBytes, OperationStatus& st);
// Every 3-byte pixel followed by the alpha byte.
bool ExpandRGBToRGBA(const uint8_t* src, uint32_t width, uint32_t height, uint32_t srcRowBytes, uint8_t* dst,
                     uint32_t dstRowBytes, uint8_t alpha, OperationStatus& st);
// Red, green, blue bytes to 16-bit pixels (stored in machine order).
bool PackRGB24To16(const uint8_t* src, uint32_t width, uint32_t height, uint32_t srcRowBytes, uint8_t* dst,
                   uint32_t dstRowBytes, uint32_t flags, OperationStatus& st);

// 16-bit samples (stride in samples) to 8-bit (row size in bytes).
bool ScaleSamples16To8(const uint16_t* src, uint32_t width, uint32_t height, uint32_t channels, uint32_t srcStride,
                       uint8_t* dst, uint32_t dstRowBytes, uint32_t flags, OperationStatus& st);
// Samples of bitsUsed (9 to 16) significant bits: the top eight of them.
bool ShiftSamples16To8(const uint16_t* src, uint32_t width, uint32_t height, uint32_t channels, uint32_t bitsUsed,
                       uint32_t srcStride, uint8_t* dst, uint32_t dstRowBytes, OperationStatus& st);
// 8-bit samples to 16-bit: sample * 257.
bool ScaleSamples8To16(const uint8_t* src, uint32_t width, uint32_t height, uint32_t channels, uint32_t srcRowBytes,
                       uint16_t* dst, uint32_t dstStride, OperationStatus& st);
// Exchanges the two bytes of every sample in place.
bool SwapByteOrder16(uint16_t* buf, uint32_t width, uint32_t height, uint32_t channels, uint32_t stride,
                     OperationStatus& st);

// One row of 3-byte pixels copied with bytes 0 and 2 exchanged.
void CopyRowSwapRedBlue(const uint8_t* src, uint8_t* dst, uint32_t pixelCount);

// The checked entries of the SSSE3 kernels: false with error 5 for a NULL
// row, 71 when the SIMD path is switched off.
bool SwapRedBlue24SSE(uint8_t* row, uint32_t pixelCount, OperationStatus& st);
bool CopySwapRedBlue24SSE(const uint8_t* src, uint8_t* dst, uint32_t pixelCount, OperationStatus& st);
