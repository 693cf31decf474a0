// The threshold filter: samples of the selected channels (flags bits 0..7)
// outside the band are forced, in place. Strides count samples and must
// cover width * channels.
#pragma once

#include <cstdint>

#include "core/operation_status.h"

namespace px {

// 8/16-bit: a table sends samples below low to 0, low..high-1 to
// themselves and high and above to the sample maximum (low above high:
// below low 0, the rest the maximum). low and high are clamped to
// sampleMax + 1. PX_ERR_BADARG on NULL data, channels outside 1..8 or a zero
// size; cancellation through the table step's progress.
template <typename T>
bool ThresholdFilter(T* data, uint32_t width, uint32_t height, uint32_t channels, uint32_t stride, uint32_t low,
                     uint32_t high, uint32_t flags, OperationStatus& st);

// Doubles: samples above high become high, else below low become low; NaN
// samples stay. The same argument test as the integer forms.
bool ThresholdFilterDouble(double* data, uint32_t width, uint32_t height, uint32_t channels, uint32_t stride,
                           double low, double high, uint32_t flags, OperationStatus& st);

}  // namespace px
