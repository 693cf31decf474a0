// Per-channel mean and population standard deviation of an image of any
// sample type. Channels 1..8 selected by flags bits 0..7; results are
// written only for selected channels. Strides count samples and must cover
// width * channels.
#pragma once

#include <cstdint>

#include "core/operation_status.h"

namespace px {

// means[c] = the sum of channel c's samples / (width * height).
template <typename T>
bool FindMean(const T* data, uint32_t width, uint32_t height, uint32_t channels, uint32_t stride, double* means,
              uint32_t flags, OperationStatus& st);

// deviations[c] = sqrt(sum (x - mean)^2 / N), on the samples as they are;
// means (may be NULL) receives the means. Progress after each channel of
// the deviation pass. PX_ERR_BADARG on NULL data or deviations, channels
// outside 1..8 or a zero size.
template <typename T>
bool ComputeChannelStdDev(const T* data, uint32_t width, uint32_t height, uint32_t channels, uint32_t stride,
                          double* deviations, double* means, uint32_t flags, OperationStatus& st);

}  // namespace px
