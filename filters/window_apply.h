// Separable windows applied in place: every selected sample becomes
// trunc(sample * w(x) * w(y)) with w the window of the kind along the row and
// along the column (filters/window_functions.h; an axis of one position has
// the weight 1). The bodies belong to the filter operation object: each
// takes the object and then the image (data, width, height, channels of any
// number from 1, stride in samples) and the flags (bit c mod 32 selects
// channel c). PX_ERR_BADARG for NULL data or a zero size or channel count;
// PX_ERR_OUTOFMEMORY without room for the two weight lines. No progress.
#pragma once

#include <cstdint>

#include "filters/img_filter.h"

namespace px {

template <typename T>  // unsigned char, unsigned short
bool HammingWindow(CPXImgFilterT<T>& filter, T* data, uint32_t width, uint32_t height, uint32_t channels,
                   uint32_t stride, uint32_t flags);
template <typename T>
bool HannWindow(CPXImgFilterT<T>& filter, T* data, uint32_t width, uint32_t height, uint32_t channels,
                uint32_t stride, uint32_t flags);
template <typename T>
bool BlackmanWindow(CPXImgFilterT<T>& filter, T* data, uint32_t width, uint32_t height, uint32_t channels,
                    uint32_t stride, uint32_t flags);
// variant 0 Nuttall, 1 Blackman-Nuttall, 2 Blackman-Harris; any other the
// Nuttall constants.
template <typename T>
bool FourTermWindow(CPXImgFilterT<T>& filter, T* data, uint32_t width, uint32_t height, uint32_t channels,
                    uint32_t stride, uint32_t variant, uint32_t flags);

}  // namespace px
