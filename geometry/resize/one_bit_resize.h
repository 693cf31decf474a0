// Resizes of packed 1-bit images (pixel x in byte x >> 3 at bit 7 - (x & 7)),
// to 1-bit or 8-bit gray, on the calling thread. Strides are in bytes.
//
// Box decimation (shrinking only) averages the source cells each
// destination pixel covers, partly covered cells with their covered
// fraction (BuildBoxCoverage per column, the same rule per row); a set bit
// counts 255. The bilinear gray form blends the four neighbours by the
// bilinear position rule. Gray results: set bits are black (0) unless
// flags bit 0 is set. Each routine holds one operation depth and reports
// (row, dstHeight) after every destination row.
#pragma once

#include <cstdint>

#include "core/operation_status.h"

namespace px {

// Destination bit set when trunc(mean) > threshold; other bits of its byte
// are kept.
bool AreaResize1Bit(const uint8_t* src, uint32_t srcWidth, uint32_t srcHeight, uint32_t srcStride, uint8_t* dst,
                    uint32_t dstWidth, uint32_t dstHeight, uint32_t dstStride, uint32_t threshold,
                    OperationStatus& st);

// Whole ratios take integer table paths, tried in order: 2 x 2 (dstWidth a
// multiple of 4), 4 x 4 (dstWidth even), then 8, 16 or 32 columns by any
// whole number of rows; their counts map to 255 - 64n, 255 - 16n and the
// integer mean, which differ by one step from the general path.
bool AreaResize1BitTo8Gray(const uint8_t* src, uint32_t srcWidth, uint32_t srcHeight, uint32_t srcStride,
                           uint8_t* dst, uint32_t dstWidth, uint32_t dstHeight, uint32_t dstStride, uint32_t flags,
                           OperationStatus& st);

bool BilinearResize1BitTo8Gray(const uint8_t* src, uint32_t srcWidth, uint32_t srcHeight, uint32_t srcStride,
                               uint8_t* dst, uint32_t dstWidth, uint32_t dstHeight, uint32_t dstStride,
                               uint32_t flags, OperationStatus& st);

}  // namespace px
