// The polygon transform: its spans against the scan converter run on the
// clockwise hull, the stretch of each mode, and the refused regions.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "geometry/scan_convert.h"
#include "geometry/transforms/polygon_transform.h"

using namespace CPXImgTransform;

namespace {

// Expects x, y pairs, hence size() / 2 points. The spans are sorted because the comparison goes
// index by index and must not depend on the order in which the converter emits them.
std::vector<PolygonSpan> ConverterSpans(const std::vector<int32_t>& clockwiseRing) {
    std::vector<ScanlineSpan> lines;
    PolygonScanConverter c;
    EXPECT_EQ(c.ScanConvertIntPolygon(IntPolygon{static_cast<uint32_t>(clockwiseRing.size() / 2), clockwiseRing.data()},
                                      lines),
              0u);
    std::vector<PolygonSpan> out;
    for (const ScanlineSpan& s : lines) out.push_back(PolygonSpan{s.row, s.xLeft, s.xRight});
    std::sort(out.begin(), out.end());
    return out;
}

// The size check must stay an ASSERT: it leaves the helper before the loop could index past the
// shorter list.
void ExpectSameSpans(const std::vector<PolygonSpan>& a, const std::vector<PolygonSpan>& b) {
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].row, b[i].row);
        EXPECT_DOUBLE_EQ(a[i].xFrom, b[i].xFrom);
        EXPECT_DOUBLE_EQ(a[i].xTo, b[i].xTo);
    }
}

}  // namespace

TEST(PolygonTransform, SpansAreTheConvertersOnTheHull) {
    // A pentagon given in a scrambled order with an inner point: the hull
    // drops the inner point and runs clockwise on the screen.
    const int32_t points[] = {30, 20, 5, 18, 10, 4, 16, 12, 25, 3, 18, 28};
    // Mode 2 is used because it fills both the row and the column spans.
    CPolygonPoints t;
    ASSERT_TRUE(t.Setup(40, 32, points, 6, 2));
    const std::vector<int32_t> clockwise = {25, 3, 30, 20, 18, 28, 5, 18, 10, 4};
    ExpectSameSpans(t.rowSpans, ConverterSpans(clockwise));
    // Rows must follow each other without gaps or repeats, one span to a row.
    for (size_t i = 1; i < t.rowSpans.size(); ++i) EXPECT_EQ(t.rowSpans[i].row, t.rowSpans[i - 1].row + 1);
    // Columns: the same points with x and y exchanged.
    const std::vector<int32_t> exchanged = {18, 5, 28, 18, 20, 30, 3, 25, 4, 10};
    ExpectSameSpans(t.columnSpans, ConverterSpans(exchanged));
}

TEST(PolygonTransform, ModesStretchRowsAndColumns) {
    const uint32_t w = 40, h = 32;
    const int32_t points[] = {10, 4, 25, 3, 30, 20, 18, 28, 5, 18};
    CPolygonPoints m0, m1, m2, m7;
    ASSERT_TRUE(m0.Setup(w, h, points, 5, 0));
    ASSERT_TRUE(m1.Setup(w, h, points, 5, 1));
    ASSERT_TRUE(m2.Setup(w, h, points, 5, 2));
    ASSERT_TRUE(m7.Setup(w, h, points, 5, 7));
    EXPECT_TRUE(m0.columnSpans.empty());
    // Returns null for a row or column the polygon does not reach, so the conditions below test
    // the pointer before using it.
    auto find = [](const std::vector<PolygonSpan>& spans, int32_t r) -> const PolygonSpan* {
        for (const PolygonSpan& s : spans)
            if (s.row == r) return &s;
        return nullptr;
    };
    for (double y = -1; y <= h + 1; y += 0.5)
        for (double x = -1; x <= w + 1; x += 0.75) {
            // This gate is needed besides the lookup: the cast turns -0.5 into 0 and could find a
            // span for a point outside the image.
            const bool inside = x >= 0 && y >= 0 && x <= w && y <= h;
            const PolygonSpan* r = find(m0.rowSpans, static_cast<int32_t>(y));
            const PolygonSpan* c = find(m1.columnSpans, static_cast<int32_t>(x));
            double sx = -5, sy = -5;
            // Mode 0 accepts both ends of a span, whereas modes 1 and 2 below exclude them.
            const bool ok0 = inside && r && r->xFrom <= x && x <= r->xTo;
            ASSERT_EQ(m0.Map(x, y, &sx, &sy), ok0) << x << "," << y;
            if (ok0) {
                // A span of zero width maps to its own x, as the division would be 0 / 0.
                // Otherwise the span is stretched over the full width: from 10 to 30, x = 15 gives
                // 5 / 20 * 40 = 10.
                EXPECT_DOUBLE_EQ(sx, r->xTo == r->xFrom ? r->xFrom : (x - r->xFrom) / (r->xTo - r->xFrom) * w);
                EXPECT_EQ(sy, y);
            }
            const bool ok1 = inside && c && c->xFrom < y && y < c->xTo;
            ASSERT_EQ(m1.Map(x, y, &sx, &sy), ok1) << x << "," << y;
            if (ok1) {
                EXPECT_EQ(sx, x);
                // No zero-length case is needed here, since a y strictly between the two ends
                // implies a positive length.
                EXPECT_DOUBLE_EQ(sy, (y - c->xFrom) / (c->xTo - c->xFrom) * h);
            }
            // Mode 2 needs the point inside its row span and its column span, and each axis is
            // then stretched by its own span.
            const bool ok2 = inside && r && c && r->xFrom < x && x < r->xTo && c->xFrom < y && y < c->xTo;
            ASSERT_EQ(m2.Map(x, y, &sx, &sy), ok2) << x << "," << y;
            if (ok2) {
                EXPECT_DOUBLE_EQ(sx, (x - r->xFrom) / (r->xTo - r->xFrom) * w);
                EXPECT_DOUBLE_EQ(sy, (y - c->xFrom) / (c->xTo - c->xFrom) * h);
            }
            // Mode 7 maps each point of the image to itself, including those outside the polygon
            // and on the far edges x = w and y = h.
            if (inside) {
                ASSERT_TRUE(m7.Map(x, y, &sx, &sy));
                EXPECT_EQ(sx, x);
                EXPECT_EQ(sy, y);
            }
        }
}

TEST(PolygonTransform, RefusedRegions) {
    // The collinear points are tried in mode 7, which shows that a region without area is refused
    // even where the mapping ignores the polygon's shape.
    const int32_t line[] = {0, 0, 5, 5, 10, 10};
    const int32_t twoPoints[] = {0, 0, 9, 3};
    const int32_t same[] = {4, 4, 4, 4, 4, 4, 4, 4};
    const int32_t good[] = {0, 0, 9, 0, 9, 9};
    struct Case {
        const char* what;
        const int32_t* points;
        int32_t count;
        uint32_t mode;
        uint32_t w;
    } cases[] = {
        {"NULL", nullptr, 3, 0, 10},   {"two points", twoPoints, 2, 0, 10}, {"collinear", line, 3, 7, 10},
        {"one spot", same, 4, 1, 10},  {"zero width", good, 3, 0, 0},
    };
    for (const Case& c : cases) {
        CPolygonPoints t;
        EXPECT_FALSE(t.Setup(c.w, 10, c.points, c.count, c.mode)) << c.what;
    }
    CPolygonPoints t;
    // The counterpart to the refusals: the triangle from the zero-width case and the mode from the
    // collinear case are both accepted once the other arguments are valid.
    EXPECT_TRUE(t.Setup(10, 10, good, 3, 7));
}
