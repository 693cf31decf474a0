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
// array, which is never cleared.
class PolygonScanConverter {
public:
    // 0 on success (also when no row centre is covered), PX_ERR_BADARG
    // when count is 0. Rows past rowLimit are not scanned (an image's users
    // pass its last row; the spans they would drop are never made).
    uint32_t ScanConvertPolygon(uint32_t count, const PolygonVertex* vertices, std::vector<ScanlineSpan>& spans,
                                int32_t rowLimit = INT32_MAX);
    uint32_t ScanConvertIntPolygon(const IntPolygon& polygon, std::vector<ScanlineSpan>& spans);

private:
    void InsertEdge(uint32_t e, int32_t row);
    void RemoveEdge(uint32_t e);

    std::vector<PolygonVertex> vertices_;
    std::vector<ActiveEdge> active_;
};

// Orders vertex indices by ascending y.
struct VertexYLess {
    const PolygonVertex* vertices;
    bool operator()(uint32_t a, uint32_t b) const { return vertices[a].y < vertices[b].y; }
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
