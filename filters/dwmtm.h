// The adaptive double-window modified trimmed-mean filter: each sample
// becomes the mean of those samples of its 5 x 5 window that lie within
// q = a * b of the median of its 3 x 3 window (both bounds included), the
// mean truncated toward zero. Removes impulses (an outlier lies far from
// its median) while averaging Gaussian noise.
//
// The body belongs to the filter operation object (T = unsigned char,
// unsigned short). Only rows and columns 2 .. size - 3 are written: the
// frame of two samples on every side, and the channels whose mask bit
// (flags bits 0 to 7) is clear, keep what dst held; an image under 5 rows
// is accepted and nothing is written. Progress (y, height) after each row
// under the depth-1 rule. PX_ERR_BADARG for NULL pointers, channels outside
// 1 .. 8, a zero size, or a q that is negative or not a number (no sample
// would lie within it).
#pragma once

#include <cstdint>

#include "filters/img_filter.h"

namespace px {

template <typename T>
bool AdaptiveDWMTMFilter(CPXImgFilterT<T>& filter, const T* src, uint32_t width, uint32_t height, T* dst,
                         uint32_t channels, uint32_t srcStride, uint32_t dstStride, double a, double b,
                         uint32_t flags);

}  // namespace px
