// 8-bit grayscale to 1-bit through a global threshold chosen by one of 14
// methods (0 fixed, 1 valley between peaks, 2 mean, 3 iterative intermeans,
// 4 Otsu, 5 mean of means of counts, 6 percentile, 7 entropy sum, 8 adaptive
// serpentine running mean, 9 Li, 10 Kittler-Illingworth, 11 co-occurrence,
// 12 entropy balance, 13 Renyi). A pixel v becomes bit 1 when v >= t, with
// t = found + 1 capped at 255 (signed; it can be 0 or below). Destination
// rows are packed most significant bit first.
#pragma once

#include <cstdint>

#include "core/operation_status.h"

namespace px {

// `threshold` is method 0's level and the percentage of methods 6 and 8 in
// hundredths of a percent; `extra` is not read. *thresholdOut (when not
// NULL) receives 0 first and, with thresholdOnly, the low 8 bits of t.
// PX_ERR_BADARG on a NULL source, a NULL destination when converting, an
// empty image, a method above 13, a short stride or method 8 with
// thresholdOnly; PX_ERR_CANCELLED from the histogram or table steps.
bool ThresholdGrayscaleTo1Bit(const uint8_t* src, uint8_t* dst, uint32_t width, uint32_t height,
                              uint32_t srcStride, uint32_t dstStride, uint32_t method, uint32_t threshold,
                              uint32_t extra, bool thresholdOnly, uint8_t* thresholdOut, OperationStatus& st);

// The level found by method (0..13, not 8) on a 256-entry histogram of a
// width x height image (src is read by methods 3 and 11 only), or -1 when
// the method finds none.
int64_t FindThresholdLevel(const uint32_t* hist, const uint8_t* src, uint32_t width, uint32_t height,
                           uint32_t srcStride, uint32_t method, uint32_t threshold);

}  // namespace px
