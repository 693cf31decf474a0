// Polygon scan conversion: a closed polygon with double vertices becomes
// horizontal spans, row by row in ascending order, by the even-odd rule.
// Row r is sampled on its centre line y = r + 0.5; the crossings of the
// active edges are paired from left to right and each pair gives the columns
// trunc(left) to trunc(right), both included. The converter draws and clips
// nothing: its users clamp the spans to their images.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "core/operation_status.h"
#include "px6/px6_errors.h"

struct PolygonVertex {
    double x;
    double y;
};

// One edge crossing the current row: x on the row's centre line, dx the
// change of x from one row to the next, edge the edge's index (edge e joins
// vertex e and vertex e + 1, the last edge back to vertex 0).
struct ActiveEdge {
    double x;
    double dx;
    uint32_t edge;
};

struct ScanlineSpan {
    int32_t row;
    int32_t xFirst;
    int32_t xLast;
    double xLeft;
    double xRight;
};

// A polygon of integer points: count pairs (x, y).
struct IntPolygon {
    uint32_t count;
    const int32_t* points;
};

// The working state of one conversion. Spans are appended to the caller's
// array, which is never cleared, or handed one by one to a sink.
class PolygonScanConverter {
public:
    // 0 on success (also when no row centre is covered), PX_ERR_BADARG
    // when count is 0. Rows past rowLimit are not scanned (an image's users
    // pass its last row; the spans they would drop are never made).
    uint32_t ScanConvertPolygon(uint32_t count, const PolygonVertex* vertices, std::vector<ScanlineSpan>& spans,
                                int32_t rowLimit = INT32_MAX);
    uint32_t ScanConvertIntPolygon(const IntPolygon& polygon, std::vector<ScanlineSpan>& spans);

    // The same conversion with every span handed to sink(const
    // ScanlineSpan&) in order, for users that draw as they go.
    template <typename Sink>
    uint32_t ScanConvertPolygonTo(uint32_t count, const PolygonVertex* vertices, int32_t rowLimit, Sink&& sink);

private:
    // Copies and sorts the vertices; false when no row is to be scanned.
    bool Prepare(uint32_t count, const PolygonVertex* vertices, int32_t rowLimit, int32_t* firstRow,
                 int32_t* lastRow);
    // Updates the active list for row r and sorts it by x.
    void BeginRow(int32_t r);
    void InsertEdge(uint32_t e, int32_t row);
    void RemoveEdge(uint32_t e);

    std::vector<PolygonVertex> vertices_;
    std::vector<ActiveEdge> active_;
    std::vector<uint32_t> order_;
    uint32_t next_ = 0;  // the next vertex in y order
};

namespace px {
// A crossing truncated toward zero; crossings beyond the i32 range are held
// at its ends.
inline int32_t CrossingColumn(double v) {
    if (!(v > -2147483648.0)) return INT32_MIN;
    if (!(v < 2147483647.0)) return INT32_MAX;
    return static_cast<int32_t>(v);
}
}  // namespace px

template <typename Sink>
uint32_t PolygonScanConverter::ScanConvertPolygonTo(uint32_t count, const PolygonVertex* vertices, int32_t rowLimit,
                                                    Sink&& sink) {
    if (count == 0 || !vertices) return PX_ERR_BADARG;
    int32_t firstRow = 0, lastRow = 0;
    if (!Prepare(count, vertices, rowLimit, &firstRow, &lastRow)) return 0;
    for (int64_t r64 = firstRow; r64 <= lastRow; ++r64) {
        const auto r = static_cast<int32_t>(r64);
        BeginRow(r);
        // Pairs of crossings from the left; both advance to the next row
        // whether or not they made a span.
        for (size_t a = 0; a + 1 < active_.size(); a += 2) {
            ActiveEdge& left = active_[a];
            ActiveEdge& right = active_[a + 1];
            const int32_t xFirst = px::CrossingColumn(left.x), xLast = px::CrossingColumn(right.x);
            if (xFirst <= xLast) sink(ScanlineSpan{r, xFirst, xLast, left.x, right.x});
            left.x += left.dx;
            right.x += right.dx;
        }
    }
    return 0;
}

// Orders vertex indices by ascending y; a y that is not a number sorts
// after every number, so that the order stays a strict weak one.
struct VertexYLess {
    const PolygonVertex* vertices;
    bool operator()(uint32_t a, uint32_t b) const {
        const double ya = vertices[a].y, yb = vertices[b].y;
        return ya < yb || (yb != yb && ya == ya);
    }
};

namespace px {

// Body of px6_GetPolygonScanlineArray: converts count (x, y) pairs and hands
// back three zero-filled global blocks (row numbers as i32, the left and
// right crossings as doubles) and the span count. On any failure the
// outputs that were given are left NULL (count 0) and nothing stays
// allocated: PX_ERR_BADARG for a NULL pointer, a negative or zero count;
// PX_ERR_OUTOFMEMORY when a block cannot be had.
bool GetPolygonScanlineArrays(const double* vertices, int32_t count, int32_t** rows, double** lefts,
                              double** rights, uint32_t* spanCount, OperationStatus& st);

}  // namespace px
