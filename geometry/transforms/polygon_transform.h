// The polygon transform: the rows (mode 0, and 5), the columns (mode 1) or
// both (mode 2) of a convex region are stretched over the whole image.
// Other modes leave points alone, but the region must still be valid.
#pragma once

#include <cstdint>
#include <vector>

#include "geometry/transform_base.h"

struct PolygonSpan {
    int32_t row;
    double xFrom;
    double xTo;
    bool operator<(const PolygonSpan& other) const {
        return row != other.row ? row < other.row : xFrom < other.xFrom;
    }
};

namespace CPXImgTransform {

class CPolygonPoints : public CXFormer {
public:
    // points: count (x, y) pairs, read during the call only.
    bool Setup(uint32_t w, uint32_t h, const int32_t* points, int32_t count, uint32_t polygonMode);
    bool Map(double x, double y, double* srcX, double* srcY) const override;

    uint32_t mode = 0;
    std::vector<PolygonSpan> rowSpans;
    // The row field holds a column x; xFrom and xTo its y range.
    std::vector<PolygonSpan> columnSpans;
    int32_t minX = 0, minY = 0, maxX = 0, maxY = 0;
};

// The spans of the convex hull of the pairs (false: fewer than 3 hull
// points, a hull that fails the convexity test, or a failed conversion).
bool PolygonHullSpans(const std::vector<int32_t>& pairs, std::vector<PolygonSpan>& spans);

}  // namespace CPXImgTransform
