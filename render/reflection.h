// The reflection effect: the top rows of an RGB image with, under them, a
// flipped copy squeezed or stretched to the reflection's height, optionally
// rippled by a Perlin displacement run through the calling thread's
// transform chain (the caller's chain is set aside and put back), and faded
// into a colour by a vertical ramp.
#pragma once

#include <cstdint>

#include "core/operation_status.h"

namespace px {

struct ReflectionArgs {
    const uint8_t* source = nullptr;
    uint32_t width = 0, height = 0, channels = 0, sourceStride = 0;
    uint8_t* destination = nullptr;
    uint32_t destinationStride = 0;
    uint32_t imageRows = 0, reflectionRows = 0;
    double fadeStart = 0, fadeEnd = 0;
    uint32_t colour = 0;  // 0x00BBGGRR
    uint32_t fadeCurve = 0;
    double ripple = 0;
    uint32_t rippleScale = 0;
    uint32_t flags = 0;
};

// Fills row y of the width x rows plane with trunc(255 v): v = 0 for
// y < a, 1 for y > b (also for y = b: a = b gives a step), else the curve
// of t = (y - a) / (b - a): linear, 1 a sine S-curve, 2 a sine ease.
void FillFadeRamp(uint8_t* mask, uint32_t width, uint32_t rows, uint32_t stride, double a, double b,
                  uint32_t curve);

// False with the code of the first stage that fails; the destination's
// reflection rows are written only after every stage succeeded.
bool RenderReflection(const ReflectionArgs& args, OperationStatus& st);

}  // namespace px
