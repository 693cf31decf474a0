// Shifts of packed byte images into a second buffer: chosen channels by
// whole pixels, and the whole image by a fraction of a pixel along one axis
// with linear weights and a fill colour at the edges. One byte per channel;
// rows srcRowBytes and dstRowBytes apart. Both take the status last
// and return true on success.
#pragma once

#include <cstdint>

#include "core/operation_status.h"

// Channels whose bit is set in channelMask come from source pixel
// (x - dx, y - dy), or are `fill` where that lies outside the image; the
// other channels are copied in place. dx = dy = 0 copies the whole block
// (the row sizes must then be equal). bytesPerPixel 1 to 8; error 5 for
// NULL buffers, other pixel sizes and rows smaller than width pixels;
// progress (y, height) after each row, 14 when cancelled.
bool ShiftImageChannels(const uint8_t* src, uint32_t width, uint32_t height, uint32_t bytesPerPixel,
                        uint32_t srcRowBytes, uint8_t* dst, uint32_t dstRowBytes, int32_t dx, int32_t dy, uint8_t fill,
                        uint32_t channelMask, OperationStatus& st);

namespace px {
constexpr uint32_t kSubPixelVertical = 0x1;   // shift along columns, else along rows
constexpr uint32_t kSubPixelEdgeOuter = 0x2;  // outer neighbours are the edge pixels, else the fill
}  // namespace px

// Shifts by `shift` in [-1, 1] pixels. A line of n source pixels gives n + 1
// destination pixels, so the destination rows hold width + 1 pixels
// (horizontal shift) or the destination has height + 1 rows (vertical
// shift). fill: byte c is the fill of channel c. shift 0 copies the rows.
// bytesPerPixel 1 to 4; error 5 for NULL buffers, other pixel sizes, a
// shift outside [-1, 1], source rows smaller than width pixels and
// destination rows smaller than the pixels they receive.
bool ShiftImageSubPixel(const uint8_t* src, uint32_t width, uint32_t height, uint32_t bytesPerPixel,
                        uint32_t srcRowBytes, uint8_t* dst, uint32_t dstRowBytes, double shift, uint32_t fill,
                        uint32_t flags, OperationStatus& st);
