// Scale2x: every pixel becomes a 2 x 2 block whose corners take a
// neighbour's value where the neighbours' equalities say an edge runs
// through it. Pixels of bytesPerPixel bytes are compared whole; the border
// pixel stands in for neighbours outside the image. The destination holds
// 2 * width x 2 * height pixels. Runs on the calling thread, no progress.
#pragma once

#include <cstdint>

#include "core/operation_status.h"

namespace px {

bool ScaleImage2X(const uint8_t* src, uint32_t width, uint32_t height, uint32_t srcStride, uint32_t bytesPerPixel,
                  uint8_t* dst, uint32_t dstStride, OperationStatus& st);

}  // namespace px
