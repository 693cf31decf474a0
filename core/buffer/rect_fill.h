// Filling axis-aligned rectangles of images with one value or colour,
// clipped to the image: 1-bit images (set or clear bits), 8-bit images,
// 24- and 32-bit colour images (FillRectColor, declared with the shared row
// operations), 16-bit images of 1, 3 or 4 channels and chosen channels of a
// multi-channel image.
//
// A fill rectangle is (left, top, rectWidth, rectHeight), right- and
// bottom-exclusive; the part outside the image is dropped. Every fill raises
// the operation depth for its run and reports progress per row (per channel
// for FillRectSingleChannel), so only a fill called straight from an export
// reports. Failures leave in the status: 5 (NULL image, unsupported pixel
// size, row size below one row of the image) or 14 (cancelled; rows already
// filled stay filled).
#pragma once

#include <windows.h>

#include <cstdint>

#include "core/operation_status.h"

#include "core/buffer/row_ops.h"

// Sets (value non-zero) or clears bits x1 to x2 - 1 of row y of a 1-bit
// image; x2 <= x1 changes nothing. False only for a NULL buffer.
bool FillBitSpan(uint8_t* buf, uint32_t rowBytes, uint32_t y, uint32_t x1, uint32_t x2, uint32_t value);

bool FillRect1Bit(uint8_t* buf, uint32_t width, uint32_t height, uint32_t rowBytes, uint32_t left, uint32_t top,
                  uint32_t rectWidth, uint32_t rectHeight, uint32_t value, OperationStatus& st);

bool FillRect8Bit(uint8_t* buf, uint32_t width, uint32_t height, uint32_t rowBytes, uint32_t left, uint32_t top,
                  uint32_t rectWidth, uint32_t rectHeight, uint8_t value, OperationStatus& st);

// colour: four 16-bit samples (c0 and c2 exchanged when flags bit 0 is set);
// rows are rowStride samples apart; channels 1, 3 or 4.
bool FillRect16Bit(uint16_t* buf, uint32_t width, uint32_t height, uint32_t rowStride, uint32_t left, uint32_t top,
                   uint32_t rectWidth, uint32_t rectHeight, const uint16_t* colour, uint32_t channels, uint32_t flags,
                   OperationStatus& st);

// Byte c of every pixel of the rectangle becomes value for each channel c
// whose bit is set in channelMask.
bool FillRectSingleChannel(uint8_t* buf, uint32_t width, uint32_t height, uint32_t channels, uint32_t rowBytes,
                           uint32_t left, uint32_t top, uint32_t rectWidth, uint32_t rectHeight, uint8_t value,
                           uint32_t channelMask, OperationStatus& st);

namespace px {

// A fill rectangle made from signed edges, clipped to a width x height
// image in overflow-free arithmetic: columns [left, rightExclusive) and rows
// [top, bottomExclusive). An edge pair that is empty or reversed gives an
// empty rectangle (rectWidth or rectHeight 0).
struct FillRect {
    uint32_t left = 0;
    uint32_t top = 0;
    uint32_t rectWidth = 0;
    uint32_t rectHeight = 0;
};
FillRect ClipFillRect(int64_t left, int64_t top, int64_t rightExclusive, int64_t bottomExclusive, uint32_t width,
                      uint32_t height);

}  // namespace px
