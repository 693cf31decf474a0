// Untyped buffer operations on rows of bytes: bitwise combination and
// inversion of byte runs, rectangle crops of packed images (whole bytes per
// pixel, or 1 bit per pixel at any bit offset), the 1-bit mirror and the row
// bit shift it uses. CopyBuffer and VerticalFlipImage are declared with the
// shared row operations (core/buffer/row_ops.h).
//
// Each body takes the status last and returns true on success; a failure
// leaves its code in st.error. 1-bit rows are most significant
// bit first.
#pragma once

#include <cstdint>

#include "core/operation_status.h"

#include "core/buffer/row_ops.h"

// dst = NOT src over byteCount bytes (in place allowed).
bool CopyInvertedBuffer(const uint8_t* src, uint8_t* dst, uint32_t byteCount, OperationStatus& st);
// dst = a AND b, a OR b, a XOR b over byteCount bytes; dst may be a or b.
bool IntersectBuffers(const uint8_t* a, const uint8_t* b, uint8_t* dst, uint32_t byteCount, OperationStatus& st);
bool UnionBuffers(const uint8_t* a, const uint8_t* b, uint8_t* dst, uint32_t byteCount, OperationStatus& st);
bool XORBuffers(const uint8_t* a, const uint8_t* b, uint8_t* dst, uint32_t byteCount, OperationStatus& st);
// Inverts every bit of byteCount bytes in place.
bool InvertBuffer(uint8_t* buf, uint32_t byteCount, OperationStatus& st);

// Copies the cropWidth x cropHeight rectangle at (left, top) of a 1-bit
// image to dst, starting every destination row at bit 0. Destination bits
// after cropWidth keep their values, except for crops that start on a byte
// (left a multiple of 8), which copy whole bytes.
bool Crop1Bit(const uint8_t* src, uint8_t* dst, uint32_t imageWidth, uint32_t imageHeight, uint32_t left, uint32_t top,
              uint32_t cropWidth, uint32_t cropHeight, uint32_t srcRowBytes, uint32_t dstRowBytes, OperationStatus& st);

// The same for images of bytesPerPixel bytes per pixel.
bool CropImage(const uint8_t* src, uint8_t* dst, uint32_t imageWidth, uint32_t imageHeight, uint32_t bytesPerPixel,
               uint32_t left, uint32_t top, uint32_t cropWidth, uint32_t cropHeight, uint32_t srcRowBytes,
               uint32_t dstRowBytes, OperationStatus& st);

// Mirrors every row of a 1-bit image in place.
bool FlipHorizontal1Bit(uint8_t* buf, uint32_t width, uint32_t height, uint32_t rowBytes, OperationStatus& st);

// Shifts a row of byteCount bytes left by k bits (1 to 7) as one bit string;
// zero bits enter after the last byte. Other k leave the row unchanged.
void ShiftRowBitsLeft(uint8_t* row, uint32_t byteCount, uint32_t k);
