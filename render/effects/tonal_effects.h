// Tonal effects: per-pixel changes of tone and colour on interleaved 8-bit
// images, in place unless said otherwise. Bytes 0, 1, 2 of a pixel are red,
// green and blue unless a flag says blue, green, red; colours are
// 0x00BBGGRR words. Each body takes the status last and returns true on
// success.
//
// Progress: the exports raise no depth of their own, so each body decides:
//   InvertImage        the table pass reports (row, height)
//   PosterizeImage     the mapping pass, then the write-back pass, per row
//   AdjustTint, DuotoneImage, AutoBrightnessRGB   per row of the pixel pass
//   the others         nothing
#pragma once

#include <cstdint>

#include "core/operation_status.h"

namespace px {

// 255 - v in every channel; flags bit 0 leaves byte 3 of 4-byte pixels (a
// pixel size other than 4 with that bit is PX_ERR_BADARG).
bool InvertImage(uint8_t* image, uint32_t width, uint32_t height, uint32_t bytesPerPixel, uint32_t stride,
                 uint32_t flags, OperationStatus& st);

// v below 127 kept, 255 - v from 127 on; pixel size 3 or 4; flags bit 0
// leaves byte 3 of 4-byte pixels.
bool SolarizeImage(uint8_t* image, uint32_t width, uint32_t height, uint32_t bytesPerPixel, uint32_t stride,
                   uint32_t flags, OperationStatus& st);

// Each 3-byte pixel becomes the nearest of the eight corners of the colour
// cube (black, red, green, blue, yellow, cyan, magenta, white).
bool PosterizeImage(uint8_t* image, uint32_t width, uint32_t height, uint32_t bytesPerPixel, uint32_t stride,
                    uint32_t flags, OperationStatus& st);

// The nine range values in the order midtone R, G, B, shadow R, G, B,
// highlight R, G, B.
struct ColorBalanceRanges {
    int32_t midtone[3];
    int32_t shadow[3];
    int32_t highlight[3];
};

// Builds the three channel tables (red, green, blue) of the colour balance.
void BuildColorBalanceTables(const ColorBalanceRanges& ranges, int32_t midtoneDarkening, uint8_t tables[3][256]);

// Colour balance by tonal range through three tables; pixel size 3 or 4
// (byte 3 untouched); flags bit 0: bytes are blue, green, red.
bool AdjustImageColorBalance(uint8_t* image, uint32_t width, uint32_t height, uint32_t bytesPerPixel,
                             uint32_t stride, const ColorBalanceRanges& ranges, int32_t midtoneDarkening,
                             uint32_t flags, OperationStatus& st);

// Hue rotation by `angle` degrees in the integer YIQ space; bytesPerPixel
// is the pixel step (at least 3; bytes after the third are not touched).
bool AdjustTint(uint8_t* image, uint32_t width, uint32_t height, uint32_t bytesPerPixel, uint32_t stride,
                int32_t angle, uint32_t flags, OperationStatus& st);

// Each pixel's grey g (of 256) becomes the colour's hue at saturation 1 - g
// and value g; pixel size 3 or 4; flags bit 0 exchanges the colour's red and
// blue before use.
bool DuotoneImage(uint8_t* image, uint32_t width, uint32_t height, uint32_t bytesPerPixel, uint32_t stride,
                  uint32_t colour, uint32_t flags, OperationStatus& st);

// A grey image into the first three bytes of each destination pixel: the
// colour's hue and saturation at the grey value. dstBytesPerPixel is the
// pixel step (at least 3).
bool TintGrayscale(const uint8_t* gray, uint32_t width, uint32_t height, uint32_t grayStride, uint8_t* dst,
                   uint32_t dstBytesPerPixel, uint32_t dstStride, uint32_t colour, uint32_t flags,
                   OperationStatus& st);

// Equalises (method 1) or stretches (any other method) the grey levels of
// a 3-byte image between low and high, then moves every pixel by the
// change of its grey level.
bool AutoBrightnessRGB(uint8_t* image, uint32_t width, uint32_t height, uint32_t stride, uint32_t low, uint32_t high,
                       uint32_t method, OperationStatus& st);

}  // namespace px
