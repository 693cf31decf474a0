/*
 * Stretches a convex region over the image by looking up, for each point, the span of the region
 * on its row or column. Setup does the costly part once: it takes the convex hull of the caller's
 * points, scan-converts it and keeps the spans sorted. Map then only searches those tables and
 * scales linearly, so Setup must have succeeded first.
 */
#include "geometry/transforms/polygon_transform.h"

#include <algorithm>
#include <new>

#include "core/buffer/convex_hull.h"
#include "geometry/quad_warp.h"
#include "geometry/scan_convert.h"

namespace CPXImgTransform {

namespace {

// The first span of the given row, or nullptr.
const PolygonSpan* FindSpan(const std::vector<PolygonSpan>& spans, int32_t row) {
    // The binary search relies on the order PolygonHullSpans leaves; within a row that order also
    // puts the leftmost span first.
    const auto it = std::lower_bound(spans.begin(), spans.end(), row,
                                     [](const PolygonSpan& s, int32_t r) { return s.row < r; });
    return it != spans.end() && it->row == row ? &*it : nullptr;
}

}  // namespace

bool PolygonHullSpans(const std::vector<int32_t>& pairs, std::vector<PolygonSpan>& spans) {
    const size_t n = pairs.size() / 2;
    std::vector<POINT> points(n);
    for (size_t i = 0; i < n; ++i) points[i] = POINT{pairs[2 * i], pairs[2 * i + 1]};
    PXArray<POINT> hull;
    if (!GetConvexHullPoints(points.data(), static_cast<uint32_t>(n), hull)) return false;
    const uint32_t h = hull.Count();
    if (h < 3) return false;
    // The hull comes counter-clockwise on the screen; the test and the
    // conversion take it clockwise (y growing downwards).
    std::vector<WarpVertex> vertices(h);
    std::vector<int32_t> ring(2 * static_cast<size_t>(h));
    for (uint32_t i = 0; i < h; ++i) {
        const POINT& p = hull[h - 1 - i];
        vertices[i] = WarpVertex{static_cast<double>(p.x), static_cast<double>(p.y), 0, 0};
        ring[2 * i] = p.x;
        ring[2 * i + 1] = p.y;
    }
    if (!px::IsConvexVertexList(vertices.data(), h, true)) return false;
    std::vector<ScanlineSpan> lines;
    PolygonScanConverter converter;
    if (converter.ScanConvertIntPolygon(IntPolygon{h, ring.data()}, lines) != 0) return false;
    // The old spans are dropped only here, after the last check, so a refused polygon leaves the
    // caller's list as it was.
    spans.clear();
    spans.reserve(lines.size());
    for (const ScanlineSpan& s : lines) spans.push_back(PolygonSpan{s.row, s.xLeft, s.xRight});
    std::sort(spans.begin(), spans.end());
    return true;
}

bool CPolygonPoints::Setup(uint32_t w, uint32_t h, const int32_t* points, int32_t count, uint32_t polygonMode) {
    if (!SetImageSize(w, h)) return false;
    if (!points || count < 3) return false;
    // A private copy, because the coordinates are swapped below.
    std::vector<int32_t> pairs(points, points + 2 * static_cast<size_t>(count));
    if (!PolygonHullSpans(pairs, rowSpans)) return false;
    if (polygonMode == 1 || polygonMode == 2) {
        // With x and y exchanged, the same row conversion yields columns: a span's row is then an
        // x and its ends are y values.
        for (size_t i = 0; i + 1 < pairs.size(); i += 2) std::swap(pairs[i], pairs[i + 1]);
        if (!PolygonHullSpans(pairs, columnSpans)) return false;
    }
    mode = polygonMode;
    return true;
}

bool CPolygonPoints::Map(double x, double y, double* srcX, double* srcY) const {
    if (x < 0 || y < 0 || y > height || x > width) return false;
    const bool rows = mode == 0 || mode == 5 || mode == 2;
    const bool columns = mode == 1 || mode == 2;
    if (!rows && !columns) {
        *srcX = x;
        *srcY = y;
        return true;
    }
    double sx = x, sy = y;
    if (rows) {
        // The cast drops the fraction, so y = 7.9 uses row 7; y is not negative here.
        const PolygonSpan* s = FindSpan(rowSpans, static_cast<int32_t>(y));
        if (!s) return false;
        // Mode 2 leaves out the span's ends, while modes 0 and 5 keep them and so can meet a span
        // of a single x, which the next line must not divide by.
        if (mode == 2 ? !(s->xFrom < x && x < s->xTo) : !(s->xFrom <= x && x <= s->xTo)) return false;
        // A span from 20 to 60 in an image 200 wide sends x = 30 to 10 / 40 * 200 = 50.
        sx = s->xTo == s->xFrom ? s->xFrom : (x - s->xFrom) / (s->xTo - s->xFrom) * width;
    }
    if (columns) {
        const PolygonSpan* s = FindSpan(columnSpans, static_cast<int32_t>(x));
        if (!s) return false;
        // The strict test means xTo is greater than xFrom, so the division below is never by zero.
        if (!(s->xFrom < y && y < s->xTo)) return false;
        sy = (y - s->xFrom) / (s->xTo - s->xFrom) * height;
    }
    *srcX = sx;
    *srcY = sy;
    return true;
}

}  // namespace CPXImgTransform
