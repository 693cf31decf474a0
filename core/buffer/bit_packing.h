// Bit packing and unpacking: byte-per-value images to packed rows of 1 to 8
// bits per value (most significant bits first) or one continuous bit stream,
// packed rows back to one byte per value, 2-bit rows to 4-bit rows, and a
// value written wherever a 1-bit mask is set. PackSamplesToBits and
// UnpackRowTo8Bit are declared with the shared row operations
// (core/buffer/row_ops.h).
//
// Each body takes the status last and returns true on success (unless
// said); a failure leaves its code in st.error.
#pragma once

#include <cstdint>

#include "core/operation_status.h"

#include "core/buffer/row_ops.h"

// Packs the low bitsPerValue bits of every byte. rowAligned: every row on
// its own, starting at dst + y * dstRowBytes and ending with its own
// left-aligned partial byte; otherwise one stream of all rows (dstRowBytes
// unused).
bool Pack8BitBuffer(const uint8_t* src, uint32_t width, uint32_t height, uint32_t srcRowBytes, uint8_t* dst,
                    uint32_t bitsPerValue, bool rowAligned, uint32_t dstRowBytes, OperationStatus& st);

// Unpacks rows of width values of bitsPerValue bits to one byte per value.
bool UnpackBufferTo8Bit(const uint8_t* src, uint32_t width, uint32_t height, uint32_t srcRowBytes,
                        uint32_t bitsPerValue, uint8_t* dst, uint32_t dstRowBytes, OperationStatus& st);

// Widens count 2-bit values to 4-bit values (left value in the high nibble);
// bitsPerValue 4 copies count bytes; other values do nothing.
void Convert2BitRowTo4Bit(const uint8_t* src, uint8_t* dst, uint32_t bitsPerValue, uint32_t count);

// Sets every pixel of an 8-bit image whose 1-bit mask bit is set to value.
bool SetValueFrom1BitMask(const uint8_t* mask, uint32_t width, uint32_t height, uint32_t maskRowBytes, uint8_t* image,
                          uint32_t imageRowBytes, uint8_t value, OperationStatus& st);
