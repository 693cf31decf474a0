// Brightness, contrast and gamma of 8-bit images through one 256-entry tone
// table, applied per channel or to the brightness of RGB pixels by the table
// appliers (colour/lut.h).
//
// Flags: bit 0x1 means "leave channel 3 of 4-channel pixels unchanged" for
// brightness/contrast and "also change channel 3" for gamma. Brightness/
// contrast mode 0 (smooth): 0x100 with 3 or 4 channels applies the table to
// the HSL lightness. Other modes (linear): 0x100 with 3 or 4 channels applies
// it to the mean of R, G, B, else 0x200 to the HSL lightness.
#pragma once

#include <cstdint>
#include <utility>

#include "core/operation_status.h"

namespace px {

using CurvePoint = std::pair<double, double>;  // (x, y)

// Piecewise-linear sampling of count (x, y) control points (points holds
// x0, y0, x1, y1, ...) into curve[0 .. size - 1]. Segment i fills entries
// trunc(x_i) .. trunc(x_i) + trunc(dx) (the last segment up to size - 1)
// with (j, clamp(y_i + slope * (j - trunc(x_i)), low, high)); later segments
// overwrite shared entries, entries no segment reaches keep their value.
void SampleCurveSegments(const double* points, uint32_t count, CurvePoint* curve, uint32_t size, double low,
                         double high);

// The tone tables on their own, for the bodies below and their tests.
// Linear modes: 3 control points for mode 1, 7 for mode 3, 5 otherwise.
void BuildLinearToneTable(double brightness, double contrast, uint32_t mode, uint8_t* table);
// Smooth mode: false when the spline's arrays cannot be had.
bool BuildSplineToneTable(double brightness, double contrast, double knee, uint8_t* table);
// table[i] = min(trunc(256 * (i / 256)^(1 / gamma)), 255); gamma 0 is 1.
void BuildGammaTable(double gamma, uint8_t* table);

// Bodies of the exports. PX_ERR_BADARG on NULL pixels, channels 0 or above
// 4, a brightness, contrast or knee that is not a number, a negative gamma
// (or one that is not a number). PX_ERR_CANCELLED from the applier.
bool AdjustBrightnessContrastLinear(uint8_t* pixels, uint32_t width, uint32_t height, double brightness,
                                    double contrast, uint32_t channels, uint32_t stride, uint32_t mode,
                                    uint32_t flags, OperationStatus& st);
// Brightness and contrast both 0 change nothing (the knee is not read).
bool AdjustBrightnessContrastSpline(uint8_t* pixels, uint32_t width, uint32_t height, double brightness,
                                    double contrast, double knee, uint32_t channels, uint32_t stride,
                                    uint32_t flags, OperationStatus& st);
bool ApplyGamma(uint8_t* pixels, uint32_t width, uint32_t height, uint32_t channels, uint32_t stride, double gamma,
                uint32_t flags, OperationStatus& st);

}  // namespace px
