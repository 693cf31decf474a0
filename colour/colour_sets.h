// The colours of packed 8-, 24- and 32-bit images: replacing one colour
// (or a box of colours) by another, 1-bit masks of a palette index and
// 8-bit masks of an RGB colour, counting the distinct RGB colours, the first
// unused colour, the first N distinct colours, the use of each index of an
// 8-bit image and the exchange of two palette entries.
//
// Colours passed as u32 are COLORREFs 0x00BBGGRR; a pixel's first byte is
// R unless flags bit 0 says the pixels are stored B, G, R. A COLORREF with
// a set top byte never equals a 24-bit pixel. The bodies that report
// progress do so after each row while they are the outermost operation
// (they raise the operation depth); a cancel ends them with
// PX_ERR_CANCELLED and the rows done so far changed.
#pragma once

#include <windows.h>

#include <cstdint>

#include "core/operation_status.h"

namespace px {

// True when the two values are equal, or (tolerance > 0) when the sum of
// the squared differences of all four bytes is at most the tolerance.
bool CompareRGBAWithTolerance(uint32_t a, uint32_t b, uint32_t tolerance);

// bytesPerPixel 1, 3 or 4. Flags: bit 0 B, G, R order; bit 1 (32-bit) also
// write the fourth byte; bit 2 (32-bit) match the whole pixel exactly; bit 3
// (32-bit) match all four bytes within the tolerance. Progress.
bool ColorReplaceImage(uint8_t* pixels, uint32_t width, uint32_t height, uint32_t bytesPerPixel, uint32_t stride,
                       uint32_t oldColor, uint32_t newColor, uint32_t tolerance, uint32_t flags, OperationStatus& st);

// A pixel whose channels c < bytesPerPixel selected by channelMask all lie
// within tolerance[c] of target[c] takes all its bytes from replacement.
// bytesPerPixel at most 4; channelMask 0 changes nothing. Progress.
bool ColorReplaceImageRangeSpecified(uint8_t* pixels, uint32_t width, uint32_t height, uint32_t bytesPerPixel,
                                     uint32_t stride, const uint8_t* target, const uint8_t* replacement,
                                     const uint8_t* tolerance, uint8_t channelMask, uint32_t flags,
                                     OperationStatus& st);

// A 1-bit mask of an 8-bit image: bit set where the pixel equals index;
// every mask row starts on a byte, most significant bit first. flags are
// not read. Progress.
bool Create1BitMaskFromIndex(const uint8_t* src, uint32_t width, uint32_t height, uint32_t srcStride, uint8_t* mask,
                             uint32_t maskStride, uint8_t index, uint32_t flags, OperationStatus& st);

// Sets the mask byte to value where a 3- or 4-byte pixel matches color
// within the tolerance (squared distance of R, G, B); other mask bytes
// keep what they held. Progress.
bool MarkColorMatches(const uint8_t* src, uint32_t width, uint32_t height, uint32_t channels, uint32_t srcStride,
                      uint8_t* mask, uint32_t maskStride, uint32_t color, uint32_t tolerance, uint8_t value,
                      uint32_t flags, OperationStatus& st);

// The number of distinct values of bytes 0..2 of pixels of bytesPerPixel
// (at least 3) bytes; flags bit 0 a larger bit array (fewer passes, the
// same result). 0 on failure.
uint32_t CountImageColors(const uint8_t* pixels, uint32_t width, uint32_t height, uint32_t bytesPerPixel,
                          uint32_t stride, uint32_t flags, OperationStatus& st);

// Adds 1 to counts[value] for every pixel; counts (256 entries) is not
// cleared first.
bool FindColorsUsedIn8BitImage(const uint8_t* pixels, uint32_t width, uint32_t height, uint32_t stride,
                               uint32_t* counts, OperationStatus& st);

// The least b0 + 256 b1 + 65536 b2 no pixel has; 0xFFFFFFFF when all 2^24
// are used, and on failure. bytesPerPixel at least 3; flags bit 0 as for
// counting.
uint32_t FindFirstUnusedRGBColor(const uint8_t* pixels, uint32_t width, uint32_t height, uint32_t bytesPerPixel,
                                 uint32_t stride, uint32_t flags, OperationStatus& st);

// The distinct colours of a 24-bit image in the order first met, at most
// maxColors of them (rgbReserved untouched); returns their number (0 for
// maxColors 0 and on failure). Progress.
uint32_t GetFirstNColorsInRGB(const uint8_t* pixels, uint32_t width, uint32_t height, uint32_t stride,
                              uint32_t maxColors, RGBQUAD* palette, uint32_t flags, OperationStatus& st);

// Exchanges the index values a and b in width * height contiguous bytes and
// the palette entries a and b.
bool SwapPaletteEntriesIn8Bit(uint8_t* pixels, uint32_t width, uint32_t height, RGBQUAD* palette, uint8_t a,
                              uint8_t b, OperationStatus& st);

}  // namespace px
