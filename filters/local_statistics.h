// Local statistics enhancement: a selected sample whose k x k neighbourhood
// (edge samples repeated outside the image) has a mean mL and a population
// deviation sL in a chosen relation to its channel's global mean MG and
// deviation sG is multiplied by `gain`; every other selected sample is
// copied. The relation: mL >= meanFactor MG (with flags 0x100:
// mL <= meanFactor MG) and lowDeviationFactor sG <= sL <=
// highDeviationFactor sG; a comparison with a value that is not a number
// fails. mL and sL are worked out in two passes over the window (the mean,
// then the squared differences from it), in double. The product
// sample * gain is limited to 0 .. sampleMax and truncated.
//
// The body belongs to the filter operation object (T = unsigned char,
// unsigned short); the global arrays hold one value per channel. An even k
// is used as k + 1 (0 as 1). Channels whose mask bit (flags bits 0 to 7) is
// clear are neither read nor written. Progress (y, height) after each row
// under the depth-1 rule. PX_ERR_BADARG for NULL pointers, channels outside
// 1 .. 8 or a zero size; PX_ERR_OUTOFMEMORY without room for the window's
// column table.
#pragma once

#include <cstdint>

#include "filters/img_filter.h"

namespace px {

constexpr uint32_t kLocalStatisticsDarkRegions = 0x100u;

template <typename T>
bool LocalHistogramEnhancement(CPXImgFilterT<T>& filter, const T* src, uint32_t width, uint32_t height,
                               uint32_t channels, uint32_t srcStride, T* dst, uint32_t dstStride, uint32_t k,
                               const double* globalMeans, const double* globalDeviations, double meanFactor,
                               double lowDeviationFactor, double highDeviationFactor, double gain, uint32_t flags);

}  // namespace px
