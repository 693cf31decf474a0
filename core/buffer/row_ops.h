// Row and buffer operations that many parts of the library call. Each body
// that can fail takes the status last and returns true on success; the
// exports wrap them. Declared together here so that callers need one include; the
// definitions live beside their families in core/buffer/.
#pragma once

#include <cstdint>

#include "core/operation_status.h"

// Copies `rows` rows of min(srcRowBytes, dstRowBytes) bytes.
bool CopyBuffer(const uint8_t* src, uint32_t srcRowBytes, uint32_t rows, uint32_t dstRowBytes, uint8_t* dst,
                OperationStatus& st);

// Reverses the row order of a buffer in place.
bool VerticalFlipImage(uint8_t* buf, uint32_t rowBytes, uint32_t height, OperationStatus& st);

// Exchange bytes 0 and 2 of every pixel of height rows of exactly width*3
// (width*4) bytes, in place.
void SwapRedBlue24(uint8_t* buf, uint32_t width, uint32_t height);
void SwapRedBlue32(uint8_t* buf, uint32_t width, uint32_t height);

// Fills the rows of a 24-bit DIB from a 24-bit image (red/blue exchanged
// unless srcIsBGR, rows reversed unless srcIsBottomUp).
bool CopyRowsSwapRedBlue(const uint8_t* src, uint8_t* dst, uint32_t width, uint32_t rows, uint32_t dstRowBytes,
                         bool srcIsBGR, bool srcIsBottomUp, uint32_t srcRowBytes, OperationStatus& st);

// Packs 8-bit values to bitsPerValue (1..8) bits, most significant first,
// as one bit stream across rows.
bool PackSamplesToBits(const uint8_t* src, uint32_t width, uint32_t height, uint32_t srcRowBytes, uint8_t* dst,
                       uint32_t bitsPerValue, OperationStatus& st);

// Unpacks one row of width values of bitsPerValue bits to one byte each.
uint32_t UnpackRowTo8Bit(const uint8_t* src, uint32_t width, uint32_t bitsPerValue, uint8_t* dst);

// Fills a rectangle of a 24- or 32-bit image with a colour (bytes 0..3 of
// `colour`, bytes 0 and 2 exchanged when flags bit 0 is set).
bool FillRectColor(uint8_t* buf, uint32_t width, uint32_t height, uint32_t rowBytes, uint32_t left, uint32_t top,
                   uint32_t rectWidth, uint32_t rectHeight, uint32_t colour, uint32_t bytesPerPixel, uint32_t flags,
                   OperationStatus& st);
