// The coverage plan shared by the box decimations of packed and palette
// images: per-column spans and weights from BuildBoxCoverage, and per
// destination row the weights of the source rows it covers.
#pragma once

#include <algorithm>
#include <cstdint>

#include "core/containers.h"
#include "core/scratch_alloc.h"
#include "geometry/resize/decimate.h"

namespace px {

class BoxCoveragePlan {
public:
    // False when the scratch arrays cannot be allocated. Requires
    // 0 < dst <= src on both axes.
    bool Build(uint32_t srcWidth, uint32_t srcHeight, uint32_t dstWidth, uint32_t dstHeight) {
        srcWidth_ = srcWidth;
        srcHeight_ = srcHeight;
        sy_ = static_cast<double>(srcHeight) / dstHeight;
        const auto rows = static_cast<uint32_t>(sy_ + 2.0);
        if (!ScratchResize(first, dstWidth) || !ScratchResize(end, dstWidth) || !ScratchResize(firstWeight, dstWidth) ||
            !ScratchResize(lastWeight, dstWidth) || !ScratchResize(total, dstWidth) || !ScratchResize(rowWeight, rows))
            return false;
        BuildBoxCoverage(dstWidth, static_cast<double>(srcWidth) / dstWidth, &first, &end, &firstWeight, &lastWeight,
                         &total);
        // A span whose end rounds past the source (b a hair above the
        // width) keeps its last cell whole instead of weighing it by the
        // rounding residue.
        for (uint32_t x = 0; x < dstWidth; ++x)
            if (end[x] > srcWidth) {
                end[x] = srcWidth;
                lastWeight[x] = 1.0;
                total[x] = firstWeight[x] + (static_cast<double>(end[x]) - first[x] - 2.0) + 1.0;
            }
        rowCapacity_ = rows;
        return true;
    }

    // The rows of destination row y: fills rowWeight[0 .. count - 1] and
    // returns the first row, count and the sum of their weights.
    void Rows(uint32_t y, uint32_t* firstRow, uint32_t* count, double* rowSum) {
        const double a = y * sy_;
        const double b = sy_ + y * sy_;
        const auto r0 = static_cast<uint32_t>(a);
        const auto rawEnd = static_cast<uint64_t>(b + 0.99999999999);
        const uint32_t r1 = static_cast<uint32_t>(std::min<uint64_t>(rawEnd, srcHeight_));
        const uint32_t n = std::min(r1 - r0, rowCapacity_);
        const double last = LastCellWeight(b, rawEnd, srcHeight_);
        double sum = 0.0;
        for (uint32_t j = 0; j < n; ++j) {
            const double w = j == 0 ? 1.0 - (a - r0) : (j + 1 == n ? last : 1.0);
            rowWeight[j] = w;
            sum += w;
        }
        *firstRow = r0;
        *count = n;
        *rowSum = sum;
    }

    // The weight of column c in the span of destination column x.
    double ColumnWeight(uint32_t x, uint32_t c) const {
        return c + 1 == end[x] ? lastWeight[x] : (c == first[x] ? firstWeight[x] : 1.0);
    }

    PXArray<uint32_t> first, end;
    PXArray<double> firstWeight, lastWeight, total, rowWeight;

private:
    uint32_t srcWidth_ = 0, srcHeight_ = 0, rowCapacity_ = 0;
    double sy_ = 0.0;
};

}  // namespace px
