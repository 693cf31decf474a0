// Gift wrapping: from the lowest point, repeatedly take the point whose
// direction from the current hull point has the smallest pseudo-angle not
// below the previous edge's, until the wrap comes back to the start. It
// takes O(h * n) steps for h hull points of n.
#include "core/buffer/convex_hull.h"

#include <cstdlib>
#include <utility>

namespace px {

double PseudoAngle(const POINT& p0, const POINT& p1) {
    // 64-bit differences: the coordinates span the whole 32-bit range.
    const int64_t dx = static_cast<int64_t>(p1.x) - p0.x;
    const int64_t dy = static_cast<int64_t>(p1.y) - p0.y;
    const int64_t sum = std::llabs(dx) + std::llabs(dy);
    double t = sum == 0 ? 0.0 : static_cast<double>(dy) / static_cast<double>(sum);
    if (dx < 0)
        t = 2.0 - t;
    else if (dy < 0)
        t = 4.0 + t;
    return 90.0 * t;
}

}  // namespace px

uint32_t GiftWrap(const POINT* points, uint32_t count, POINT* work) {
    if (count == 0) return 0;
    uint32_t start = 0;
    for (uint32_t i = 0; i < count; ++i) {
        work[i] = points[i];
        if (points[i].y < points[start].y || (points[i].y == points[start].y && points[i].x < points[start].x))
            start = i;
    }
    std::swap(work[0], work[start]);
    double previous = 0.0;
    uint32_t k = 0;
    for (;;) {
        if (k + 1 == count) break;
        double best = 360.0;
        uint32_t chosen = count;  // none yet
        auto consider = [&](uint32_t c) {
            const double a = px::PseudoAngle(work[k], work[c]);
            if (a >= previous && a <= best) {
                best = a;
                chosen = c;
            }
        };
        for (uint32_t c = k + 1; c < count; ++c) consider(c);
        if (k > 0) consider(0);
        // Back at the start, or no direction left to turn to.
        if (chosen == 0 || chosen == count) break;
        ++k;
        std::swap(work[k], work[chosen]);
        previous = best;
    }
    return k + 1;
}

bool GetConvexHullPoints(const POINT* points, uint32_t count, PXArray<POINT>& hull) {
    PXArray<POINT> work;
    if (!work.Resize(count)) return false;
    const uint32_t n = GiftWrap(points, count, work.Data());
    if (!hull.Resize(n)) return false;
    for (uint32_t i = 0; i < n; ++i) hull[i] = work[n - 1 - i];
    return true;
}
