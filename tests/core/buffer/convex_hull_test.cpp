// Convex hull by gift wrapping: pseudo-angles, the wrapping order, and the
// hull of random point sets against an independent monotone-chain hull.
#include "core/buffer/convex_hull.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <set>
#include <vector>

namespace {

// Tests an angle measure, the wrap that walks the hull, and the call that returns the hull points
// in reverse. Fixed cases pin the start point, the direction and degenerate input. Random sets are
// then compared with a hull computed by a different algorithm, first as plain sets of points, then
// by a separate check of their order.
TEST(ConvexHull, PseudoAngles) {
    struct Case {
        LONG x, y;
        // Inside a quadrant the value follows dy / (dx + dy) and not the true angle: (3, 1) gives
        // 90 * 1 / 4 = 22.5, where the true angle is about 18.4. Two identical points give 0.
        double expected;
    } cases[] = {{1, 0, 0},   {1, 1, 45},  {0, 1, 90},     {-1, 1, 135}, {-1, 0, 180}, {-1, -1, 225},
                 {0, -1, 270}, {1, -1, 315}, {0, 0, 0},     {3, 1, 22.5}, {-3, -1, 202.5}};
    const POINT origin = {0, 0};
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(px::PseudoAngle(origin, POINT{c.x, c.y}), c.expected) << c.x << "," << c.y;
    // Extreme coordinates do not overflow.
    EXPECT_DOUBLE_EQ(px::PseudoAngle(POINT{INT_MIN, INT_MIN}, POINT{INT_MAX, INT_MAX}), 45.0);
    EXPECT_DOUBLE_EQ(px::PseudoAngle(POINT{INT_MAX, 0}, POINT{INT_MIN, 0}), 180.0);
}

TEST(ConvexHull, SquareWithInnerPoint) {
    const POINT points[] = {{0, 0}, {4, 0}, {4, 4}, {0, 4}, {2, 2}};
    PXArray<POINT> hull;
    ASSERT_TRUE(GetConvexHullPoints(points, 5, hull));
    ASSERT_EQ(hull.Count(), 4u);
    // Reverse of the wrapping order; the start point last.
    const POINT expected[] = {{0, 4}, {4, 4}, {4, 0}, {0, 0}};
    for (uint32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(hull[i].x, expected[i].x) << i;
        EXPECT_EQ(hull[i].y, expected[i].y) << i;
    }
}

TEST(ConvexHull, StartIsLowestThenLeftmost) {
    const POINT points[] = {{5, 3}, {2, 1}, {9, 1}, {6, 8}, {1, 5}};
    std::vector<POINT> work(5);
    // Points (2, 1) and (9, 1) share the lowest y, so the smaller x decides.
    const uint32_t n = GiftWrap(points, 5, work.data());
    ASSERT_GE(n, 3u);
    EXPECT_EQ(work[0].x, 2);
    EXPECT_EQ(work[0].y, 1);
    EXPECT_EQ(work[1].x, 9);  // along +x first
}

TEST(ConvexHull, CollinearOrDuplicatePointsGiveFewerThanThree) {
    const POINT line[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}};
    PXArray<POINT> hull;
    ASSERT_TRUE(GetConvexHullPoints(line, 4, hull));
    // The call still returns true, so callers must test the count before treating the result as a
    // polygon.
    EXPECT_LT(hull.Count(), 3u);
    const POINT same[] = {{7, 7}, {7, 7}, {7, 7}};
    ASSERT_TRUE(GetConvexHullPoints(same, 3, hull));
    EXPECT_LT(hull.Count(), 3u);
}

int64_t Cross(const POINT& o, const POINT& a, const POINT& b) {
    return (int64_t{a.x} - o.x) * (int64_t{b.y} - o.y) - (int64_t{a.y} - o.y) * (int64_t{b.x} - o.x);
}

// Andrew's monotone chain, strict (collinear points dropped).
std::set<std::pair<LONG, LONG>> MonotoneChain(std::vector<POINT> p) {
    std::sort(p.begin(), p.end(), [](const POINT& a, const POINT& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    // Each of the two passes pushes a point at most once, so twice the input size is enough.
    std::vector<POINT> h(2 * p.size());
    size_t k = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        while (k >= 2 && Cross(h[k - 2], h[k - 1], p[i]) <= 0) --k;
        h[k++] = p[i];
    }
    // The upper pass starts from the second to last point, as the last one already ends the lower
    // chain, and t keeps that chain from being popped.
    for (size_t i = p.size() - 1, t = k + 1; i > 0; --i) {
        while (k >= t && Cross(h[k - 2], h[k - 1], p[i - 1]) <= 0) --k;
        h[k++] = p[i - 1];
    }
    std::set<std::pair<LONG, LONG>> s;
    // The final entry repeats the first point and is left out.
    for (size_t i = 0; i + 1 < k; ++i) s.insert({h[i].x, h[i].y});
    return s;
}

TEST(ConvexHull, RandomSetsMatchAnIndependentHull) {
    uint32_t state = 99;
    auto next = [&]() {
        state = state * 214013u + 2531011u;
        return static_cast<LONG>((state >> 8) % 2000001) - 1000000;
    };
    for (int round = 0; round < 50; ++round) {
        std::vector<POINT> points(3 + round * 7);
        // Braces evaluate left to right, so x takes the earlier random number and the sets are the
        // same on each run.
        for (POINT& p : points) p = POINT{next(), next()};
        PXArray<POINT> hull;
        ASSERT_TRUE(GetConvexHullPoints(points.data(), static_cast<uint32_t>(points.size()), hull));
        std::set<std::pair<LONG, LONG>> ours;
        for (const POINT& p : hull) ours.insert({p.x, p.y});
        EXPECT_EQ(ours, MonotoneChain(points)) << "round " << round;
        // The reversed wrap runs clockwise: every turn goes the same way.
        const uint32_t n = hull.Count();
        for (uint32_t i = 0; i < n; ++i)
            EXPECT_LT(Cross(hull[i], hull[(i + 1) % n], hull[(i + 2) % n]), 0) << "round " << round;
    }
}

}  // namespace
