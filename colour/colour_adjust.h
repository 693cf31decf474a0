// Colour adjustments of packed 8-bit RGB images in place (16-bit too for the
// white point): saturation through a luminance-preserving matrix, vibrance
// in HSV space, a white-point correction, red-eye removal in a rectangle,
// the normalised difference of two images, and a solid colour blended over
// an image. Samples 0, 1, 2 of a pixel are taken as R, G, B; a fourth sample
// is never changed. Strides count samples and must cover a row.
#pragma once

#include <windows.h>

#include <cstdint>

#include "core/operation_status.h"

namespace px {

// The luminance weights of the saturation matrix.
constexpr double kSaturationWeightR = 0.3086;
constexpr double kSaturationWeightG = 0.6094;
constexpr double kSaturationWeightB = 0.082;

// out_c = A p0 + B p1 + C p2 + s p_c with A, B, C = (1 - s) wr, wg, wb,
// clamped and truncated;
// 1 keeps the colours, 0 gives gray. Channels 3 or 4. Raises the depth;
// progress per row.
bool ModifyImageSaturation(uint8_t* pixels, uint32_t width, uint32_t height, uint32_t channels, uint32_t stride,
                           double saturation, OperationStatus& st);

// HSV saturation S becomes S + a * 0.25 / sqrt(2 pi) * exp(-(10 S - 5)^2 / 2)
// (flags bit 0 clear) or S^(1 / a) with a negative a taken as 0 (bit 0 set).
// Channels 3 or 4; no progress.
bool Vibrance(uint8_t* pixels, uint32_t width, uint32_t height, uint32_t channels, uint32_t stride, double amount,
              uint32_t flags, OperationStatus& st);

// Sample c becomes trunc(p_c * f_c), with f_c = max / white_c (flags bit 0
// clear) or ((wR + wG + wB) / 3) / white_c (bit 0 set); results below 1
// become 0 and above max - 1 become max. The white components are masked to
// the sample's width; a component that is then 0 is PX_ERR_BADARG. Channels
// 3 or 4; no progress.
template <typename T>
bool SimpleWhitePointCorrection(T* pixels, uint32_t width, uint32_t height, uint32_t channels, uint32_t stride,
                                uint32_t whiteR, uint32_t whiteG, uint32_t whiteB, uint32_t flags,
                                OperationStatus& st);

// In the rectangle (right and bottom exclusive, clipped to the image) of a
// 24-bit image with rows of width * 3 bytes: a pixel whose HSV saturation
// exceeds saturationPercent / 100 and whose hue lies above 300 + t or below
// t, t = (hueLevel - 50) / 3, gets p0 = (p1 + p2) / 2. PX_ERR_BADARG on NULL
// pixels or area, width or height 0.
bool ApplyRedEyeFilter(uint8_t* pixels, uint32_t width, uint32_t height, const RECT* area,
                       uint32_t saturationPercent, uint32_t hueLevel, OperationStatus& st);

// d = a - b per sample over the range [min(d, 0), max(d, 0)] mapped onto
// 0..255 (all 0 when every d is 0). dst may be a or b. Raises the depth.
bool ComputeNormalizedDifference(const uint8_t* a, const uint8_t* b, uint32_t width, uint32_t height,
                                 uint32_t channels, uint32_t stride, uint8_t* dst, OperationStatus& st);

// Sample c becomes trunc(p_c (1 - o) + colour_c o), o clamped to 0..1 (not a
// number gives 0); color is 0x00BBGGRR, flags bit 0 pixels stored B, G, R,
// bit 1 pixels of 4 bytes (else 3). Raises the depth; progress per row.
bool BlendWithSolidColor(uint8_t* pixels, uint32_t width, uint32_t height, uint32_t stride, uint32_t color,
                         double opacity, uint32_t flags, OperationStatus& st);

}  // namespace px
