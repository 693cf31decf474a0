// The typed resize that every geometry and drawing operation scales
// through, and the method numbers.
//
// Methods by sample type (other methods, and those a type lacks, are 5):
//   0-13  filter kernels               (not built yet: 5)
//   14    box mean                     8-bit, 16-bit
//   15    area mean                    all; 8-bit, float and double take
//                                      the box mean at whole ratios
//   16    bilinear                     all
//   17    bicubic                      (not built yet: 5)
//   18    nearest sample               all
#pragma once

#include <cstdint>

#include "core/operation_status.h"

namespace px {

enum ResizeMethod : uint32_t {
    kResizeBox = 14,
    kResizeArea = 15,
    kResizeBilinear = 16,
    kResizeBicubic = 17,
    kResizeNearest = 18,
};

// Resizes channels-sample pixels of T from the source to the destination
// (strides in samples of T). flags bit 0x100000 keeps the work on the
// calling thread. The result is the resize object's; its code goes to st.
template <typename T>
bool ResizeImageTyped(const T* srcData, uint32_t srcWidth, uint32_t srcHeight, T* dstData, uint32_t channels,
                      uint32_t dstWidth, uint32_t dstHeight, uint32_t srcStride, uint32_t dstStride, uint32_t method,
                      uint32_t flags, OperationStatus& st);

}  // namespace px
