// The active-edge scan converter and the body of the scanline export.
#include "geometry/scan_convert.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/errors.h"
#include "core/scratch_alloc.h"
#include "px6/px6_errors.h"

// Turns a closed polygon into horizontal spans by tracking which edges cross each row's centre
// line, then packs those spans into three parallel arrays for the export. Prepare copies the
// vertices, sorts their indices by y and fixes the row range. BeginRow must then run for
// consecutive ascending rows, because next_ and each active edge's x carry over from the row
// before. ScanConvertPolygonTo pairs the sorted crossings and steps them on by dx.
void PolygonScanConverter::InsertEdge(uint32_t e, int32_t row) {
    const uint32_t count = static_cast<uint32_t>(vertices_.size());
    const PolygonVertex& a = vertices_[e];
    const PolygonVertex& b = vertices_[e + 1 == count ? 0 : e + 1];
    const PolygonVertex& p = a.y < b.y ? a : b;  // the upper end
    const PolygonVertex& q = a.y < b.y ? b : a;
    // The divisor is never zero: BeginRow inserts an edge only when one end is at or above the
    // centre line and the other strictly below it, which leaves out horizontal edges. From (0, 0)
    // to (4, 2), dx is 2 and row 0 gets x = 2 * 0.5 + 0 = 1.
    const double dx = (q.x - p.x) / (q.y - p.y);
    const double x = dx * (static_cast<double>(row) + 0.5 - p.y) + p.x;
    active_.push_back(ActiveEdge{x, dx, e});
}

void PolygonScanConverter::RemoveEdge(uint32_t e) {
    for (auto it = active_.begin(); it != active_.end(); ++it) {
        if (it->edge == e) {
            // Erasing keeps the rest in x order, which the sort in BeginRow profits from. An index
            // that is not in the list is ignored; this happens when the first row was clamped and
            // the whole edge lies above it.
            active_.erase(it);
            return;
        }
    }
}

bool PolygonScanConverter::Prepare(uint32_t count, const PolygonVertex* vertices, int32_t rowLimit,
                                   int32_t* firstRow, int32_t* lastRow) {
    vertices_.assign(vertices, vertices + count);
    active_.clear();
    active_.reserve(count);
    order_.resize(count);
    for (uint32_t i = 0; i < count; ++i) order_[i] = i;
    // The comparator points into vertices_, so the copy must be complete before this. Vertices of
    // equal y may come in either order, as BeginRow takes them in the same row.
    std::sort(order_.begin(), order_.end(), VertexYLess{vertices_.data()});
    next_ = 0;
    // With y from 0.5 to 3.5 the range is rows 0 to 3, but row 3 gives no span: its centre line
    // reaches the lower vertices and their edges are removed first.
    const double firstY = std::ceil(vertices_[order_.front()].y - 0.5);
    const double lastY = std::floor(vertices_[order_.back()].y - 0.5);
    // Rows are i32; a polygon reaching beyond them (or not a number) is
    // scanned over the rows that exist.
    const double kMinRow = -2147483648.0, kMaxRow = 2147483647.0;
    // The negated test also catches NaN. Such a y sorts last and makes lastY NaN, so nothing is
    // scanned.
    if (!(firstY <= lastY) || lastY < kMinRow || firstY > kMaxRow) return false;
    *firstRow = static_cast<int32_t>(std::max(firstY, kMinRow));
    *lastRow = static_cast<int32_t>(std::min(std::min(lastY, kMaxRow), static_cast<double>(rowLimit)));
    return *firstRow <= *lastRow;
}

void PolygonScanConverter::BeginRow(int32_t r) {
    const auto count = static_cast<uint32_t>(vertices_.size());
    const double centre = static_cast<double>(r) + 0.5;
    const double below = static_cast<double>(r) - 0.5;
    // Vertices reached by this row's centre line (one on the line counts as
    // above it): their edges start or end here.
    while (next_ < count && vertices_[order_[next_]].y <= centre) {
        const uint32_t i = order_[next_++];
        const uint32_t prev = i == 0 ? count - 1 : i - 1;
        const uint32_t next = i + 1 == count ? 0 : i + 1;
        const double yPrev = vertices_[prev].y, yNext = vertices_[next].y;
        // For row 2 (below 1.5, centre 2.5) and a vertex at y = 2, a neighbour at 1 means the edge
        // was active and ends here, and one at 4 means it starts here. A neighbour at 1.8 does
        // neither, since that edge crosses no centre line.
        if (yPrev <= below)
            RemoveEdge(prev);
        else if (yPrev > centre)
            InsertEdge(prev, r);
        if (yNext <= below)
            RemoveEdge(i);
        else if (yNext > centre)
            InsertEdge(i, r);
    }
    // Insertion sort: the list is nearly in order from the last row.
    // An edge already in order is passed over on its x alone (the records
    // were just written field by field).
    for (size_t a = 1; a < active_.size(); ++a) {
        if (!(active_[a].x < active_[a - 1].x)) continue;
        const ActiveEdge item = active_[a];
        size_t b = a;
        // The strict comparison leaves edges with equal x in their present order.
        while (b > 0 && item.x < active_[b - 1].x) {
            active_[b] = active_[b - 1];
            --b;
        }
        active_[b] = item;
    }
}

uint32_t PolygonScanConverter::ScanConvertPolygon(uint32_t count, const PolygonVertex* vertices,
                                                  std::vector<ScanlineSpan>& spans, int32_t rowLimit) {
    return ScanConvertPolygonTo(count, vertices, rowLimit, [&](const ScanlineSpan& span) { spans.push_back(span); });
}

uint32_t PolygonScanConverter::ScanConvertIntPolygon(const IntPolygon& polygon, std::vector<ScanlineSpan>& spans) {
    // An empty polygon may have null points; it passes here and gets PX_ERR_BADARG from the
    // conversion for its zero count.
    if (polygon.count && !polygon.points) return PX_ERR_BADARG;
    std::vector<PolygonVertex> scratch(polygon.count);
    for (uint32_t i = 0; i < polygon.count; ++i)
        scratch[i] = PolygonVertex{static_cast<double>(polygon.points[2 * i]),
                                   static_cast<double>(polygon.points[2 * i + 1])};
    return ScanConvertPolygon(polygon.count, scratch.data(), spans);
}

namespace px {

namespace {

// A zero-filled global block; a test can make it fail as memory running out.
void* AllocResultArray(uint64_t bytes) {
    if (!ScratchAllocAllowed()) return nullptr;
    return AllocGlobalZeroed(bytes);
}

}  // namespace

bool GetPolygonScanlineArrays(const double* vertices, int32_t count, int32_t** rows, double** lefts,
                              double** rights, uint32_t* spanCount, OperationStatus& st) {
    // Cleared before the arguments are judged, so every failure below leaves the given outputs
    // empty.
    if (rows) *rows = nullptr;
    if (lefts) *lefts = nullptr;
    if (rights) *rights = nullptr;
    if (spanCount) *spanCount = 0;
    if (!vertices || count <= 0 || !rows || !lefts || !rights || !spanCount) return SetError(st, PX_ERR_BADARG);

    static_assert(sizeof(PolygonVertex) == 2 * sizeof(double), "vertices are read as (x, y) pairs");
    std::vector<ScanlineSpan> spans;
    PolygonScanConverter converter;
    const uint32_t code = converter.ScanConvertPolygon(static_cast<uint32_t>(count),
                                                       reinterpret_cast<const PolygonVertex*>(vertices), spans);
    if (code) return SetError(st, code);

    const uint64_t n = spans.size();
    // The count is returned in 32 bits; this bound also keeps the byte sizes below from
    // overflowing 64 bits.
    if (n > UINT32_MAX) return SetError(st, PX_ERR_OUTOFMEMORY);
    auto* rowBlock = static_cast<int32_t*>(AllocResultArray(n * sizeof(int32_t)));
    auto* leftBlock = static_cast<double*>(AllocResultArray(n * sizeof(double)));
    auto* rightBlock = static_cast<double*>(AllocResultArray(n * sizeof(double)));
    // All three blocks are requested before the test, so any mix of them may need freeing. The
    // outputs are set only once all are filled, and the blocks then belong to the caller.
    if (!rowBlock || !leftBlock || !rightBlock) {
        if (rowBlock) GlobalFree(rowBlock);
        if (leftBlock) GlobalFree(leftBlock);
        if (rightBlock) GlobalFree(rightBlock);
        return SetError(st, PX_ERR_OUTOFMEMORY);
    }
    for (size_t i = 0; i < spans.size(); ++i) {
        rowBlock[i] = spans[i].row;
        leftBlock[i] = spans[i].xLeft;
        rightBlock[i] = spans[i].xRight;
    }
    *rows = rowBlock;
    *lefts = leftBlock;
    *rights = rightBlock;
    *spanCount = static_cast<uint32_t>(n);
    return true;
}

}  // namespace px
