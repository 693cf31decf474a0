// The bilinear row walk that the resizes of packed 1-bit, palette and masked
// images share: the column maps once, then for each destination row y the
// two source rows around y * sy with its fraction, through ForEachRow
// (progress after each row, a cancel ends the walk).
#pragma once

#include <algorithm>
#include <cstdint>

#include "core/containers.h"
#include "core/operation_status.h"
#include "core/row_loop.h"
#include "geometry/resize/bilinear_resize.h"
#include "px6/px6_errors.h"

namespace px {

// The columns of destination column x: x0 = ix[x], x1 = x0 + 1 held to the
// last column, blended at fraction fx[x].
struct BilinearColumns {
    const double* fx;
    const uint32_t* ix;
    uint32_t lastColumn;
    uint32_t X1(uint32_t x0) const { return std::min(x0 + 1, lastColumn); }
};

// One destination row: the source row trunc(y * sy) (r0) and the one below
// (r1), both held to the last row, the row fraction fy and the row to write.
struct BilinearRowPair {
    const uint8_t* r0;
    const uint8_t* r1;
    double fy;
    uint8_t* dst;
};

// Runs body(const BilinearRowPair&, const BilinearColumns&) for every
// destination row; strides in bytes. PX_ERR_OUTOFMEMORY when the maps
// cannot be allocated.
template <typename Body>
bool ForEachBilinearRow(const uint8_t* src, uint32_t srcWidth, uint32_t srcHeight, uint32_t srcStride, uint8_t* dst,
                        uint32_t dstWidth, uint32_t dstHeight, uint32_t dstStride, OperationStatus& st, Body&& body) {
    PXArray<double> fx;
    PXArray<uint32_t> ix;
    BuildBilinearMaps(dstWidth, srcWidth, &fx, &ix);
    if (!fx.Data() || !ix.Data()) {
        st.error = PX_ERR_OUTOFMEMORY;
        return false;
    }
    const BilinearColumns columns{fx.Data(), ix.Data(), srcWidth - 1};
    const double sy = BilinearScale(srcHeight, dstHeight);
    return ForEachRow(dstHeight, st, [&](uint32_t y) {
        const double p = y * sy;
        const auto iy = static_cast<uint32_t>(p);
        const BilinearRowPair rows{src + static_cast<size_t>(std::min(iy, srcHeight - 1)) * srcStride,
                                   src + static_cast<size_t>(std::min(iy + 1, srcHeight - 1)) * srcStride, p - iy,
                                   dst + static_cast<size_t>(y) * dstStride};
        body(rows, columns);
    });
}

}  // namespace px
