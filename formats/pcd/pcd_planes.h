// The plane steps of the Photo CD reader: doubling a plane in place, the
// tone curve and the PhotoYCC to RGB conversion of interleaved pixels.
#pragma once

#include <cstdint>

#include "core/thread_state.h"

namespace px {

// The tone curve: 351 entries from 0..350 to 0..255.
constexpr uint32_t kPcdToneCurveSize = 351;
extern const uint8_t kPcdToneCurve[kPcdToneCurveSize];

// Doubles the w x h image at the top left of a plane whose rows lie
// `stride` bytes apart, in place: the plane must hold 2h rows of 2w bytes.
// Even rows and columns take the samples, odd columns the rounded mean of
// their neighbours (the last column a copy), odd rows the rounded mean of
// the rows around them (four samples at odd columns), the last row a copy.
void Upsample2x(uint32_t w, uint32_t h, uint32_t stride, uint8_t* plane);

// Interleaves rows of Y, C1 and C2 (stride `planeStride`) into width x
// height pixels of three bytes.
void InterleavePcdPlanes(const uint8_t* luma, const uint8_t* c1, const uint8_t* c2, uint32_t planeStride,
                         uint32_t width, uint32_t height, uint8_t* pixels);

// Converts interleaved Y, C1, C2 pixels to R, G, B in place, each channel
// through the tone curve. Progress after each row (while the operation depth
// is 1); false with the code in st when cancelled.
bool PcdYccToRgb(uint8_t* pixels, uint32_t width, uint32_t height, OperationStatus& st);

}  // namespace px
