// An 8-bit mask from an image of HSV doubles (hue in degrees 0..360,
// saturation 0..1, value 0..1 or 0..255; three doubles a pixel, the stride
// in doubles): a region grown from a seed, or a whole-image selection of the
// pixels near a reference colour, optionally graded by their distance.
//
// Modes: 0 (and above 5) flood through the pixels not near the reference;
// 1 flood through the pixels near the seed's own colour; 2 near pixels 255;
// 3, 4, 5 near pixels graded by the hue, saturation or value distance;
// modes 2 to 5 write 0 for every other pixel. Flags bit 0: value on the 0..1
// scale (mode 5); bit 1: the floods mark 255 instead of 1.
#pragma once

#include <cstdint>

#include "core/operation_status.h"

namespace px {

// The distance of two hues about the circle (at most 180 for hues in
// 0..360).
double HueDistance(double a, double b);

// Errors: 5 for NULL buffers, a mask row shorter than the image row or
// (flood modes) a seed outside the image; nothing is touched then.
bool GetHSVColorMatchMask(const double* hsv, uint32_t width, uint32_t height, uint32_t stride, uint8_t* mask,
                          uint32_t maskStride, uint32_t x, uint32_t y, double hue, double saturation, double value,
                          uint32_t mode, double hueTolerance, double saturationTolerance, double valueTolerance,
                          uint32_t flags, OperationStatus& st);

}  // namespace px
