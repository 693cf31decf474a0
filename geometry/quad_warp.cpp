/*
 * Builds the projective matrix between two four-point sets and uses it to map single points and
 * warp images; the convexity test also serves polygons of other sizes. The caller's points are
 * reordered into a clockwise walk, checked for convexity and turned into a matrix that runs from
 * destination to source, so a destination pixel can look up its source position. WarpImage
 * computes this matrix once and passes it to WarpRegion for each band, which checks the remaining
 * arguments and picks the sampler. Failures stay in the object's error field, which the Body
 * functions copy into the caller's status.
 */
#include "geometry/quad_warp.h"

#include <cmath>
#include <vector>

#include "core/banding.h"
#include "px6/px6_errors.h"

namespace px {

int SquareToQuadMatrix(const double q[8], double m[9]) {
    const double x0 = q[0], y0 = q[1], x1 = q[2], y1 = q[3], x2 = q[4], y2 = q[5], x3 = q[6], y3 = q[7];
    const double px = x0 - x1 + x2 - x3, py = y0 - y1 + y2 - y3;
    // Both sums vanish for a parallelogram, where no perspective term is needed. The corners
    // (0,0), (4,0), (4,2), (0,2) give the rows 4 0 0, 0 2 0 and 0 0 1.
    if (px > -1e-13 && px < 1e-13 && py > -1e-13 && py < 1e-13) {
        const double a[9] = {x1 - x0, y1 - y0, 0, x2 - x1, y2 - y1, 0, x0, y0, 1};
        for (int i = 0; i < 9; ++i) m[i] = a[i];
        return 0;
    }
    const double dx1 = x1 - x2, dx2 = x3 - x2, dy1 = y1 - y2, dy2 = y3 - y2;
    const double del = dx1 * dy2 - dx2 * dy1;
    // del is the cross product of the two edges meeting at corner 2; it is 0 when corners 1, 2 and
    // 3 lie on one line, and g and h would divide by it.
    if (del == 0) return -1;
    const double g = (px * dy2 - dx2 * py) / del, h = (dx1 * py - px * dy1) / del;
    const double a[9] = {x1 - x0 + g * x1, y1 - y0 + g * y1, g, x3 - x0 + h * x3, y3 - y0 + h * y3, h, x0, y0, 1};
    for (int i = 0; i < 9; ++i) m[i] = a[i];
    return 1;
}

// Needs no division, so it also works on a singular matrix; the leftover factor det(a) cancels
// when ProjectPoint divides by W. a and b must be different arrays, because b is filled while a is
// still being read.
double AdjointMatrix3(const double a[9], double b[9]) {
    b[0] = a[4] * a[8] - a[5] * a[7];
    b[1] = a[2] * a[7] - a[1] * a[8];
    b[2] = a[1] * a[5] - a[2] * a[4];
    b[3] = a[5] * a[6] - a[3] * a[8];
    b[4] = a[0] * a[8] - a[2] * a[6];
    b[5] = a[2] * a[3] - a[0] * a[5];
    b[6] = a[3] * a[7] - a[4] * a[6];
    b[7] = a[1] * a[6] - a[0] * a[7];
    b[8] = a[0] * a[4] - a[1] * a[3];
    return a[0] * b[0] + a[1] * b[3] + a[2] * b[6];
}

void MultiplyMatrix3(const double a[9], const double b[9], double c[9]) {
    // The temporary lets c be the same array as a or b. With row vectors, a is applied first and b
    // second.
    double r[9];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r[3 * i + j] = a[3 * i] * b[j] + a[3 * i + 1] * b[3 + j] + a[3 * i + 2] * b[6 + j];
    for (int i = 0; i < 9; ++i) c[i] = r[i];
}

bool QuadToRectMatrix(double ra, double sa, double rb, double sb, const double q[8], double m[9]) {
    // A negative du or dv is accepted and stands for a mirrored rectangle; only zero is refused,
    // since the rows are divided by both.
    const double du = rb - ra, dv = sb - sa;
    if (du == 0 || dv == 0) return false;
    double s[9];
    if (SquareToQuadMatrix(q, s) < 0) return false;
    // The rectangle to the unit square, then the square to the quadrilateral;
    // the adjugate of that sends the quadrilateral back onto the rectangle.
    for (int j = 0; j < 3; ++j) {
        s[j] /= du;
        s[3 + j] /= dv;
    }
    // Moves the origin to (ra, sa) and relies on rows 0 and 1 being divided already. With ra = 10
    // and rb = 20, x = 10 becomes 0 and x = 20 becomes 1 on the unit square.
    for (int j = 0; j < 3; ++j) s[6 + j] -= ra * s[j] + sa * s[3 + j];
    AdjointMatrix3(s, m);
    return true;
}

bool QuadToQuadMatrix(const double from[8], const double to[8], double m[9]) {
    double s1[9], s2[9], a[9];
    if (SquareToQuadMatrix(from, s1) < 0) return false;
    // The affine branch does not test for collapsed shapes: (0,0), (1,0), (1,0), (0,0) passes it
    // with a zero row. The determinant catches that here.
    if (AdjointMatrix3(s1, a) == 0) return false;
    if (SquareToQuadMatrix(to, s2) < 0) return false;
    MultiplyMatrix3(a, s2, m);
    return true;
}

bool ProjectPoint(const double m[9], double x, double y, double out[3]) {
    const double X = m[0] * x + m[3] * y + m[6];
    const double Y = m[1] * x + m[4] * y + m[7];
    const double W = m[2] * x + m[5] * y + m[8];
    // Such a point lies on the line that the transform sends to infinity. Callers must go by the
    // return value, because -1 can also be a real coordinate.
    if (W == 0) {
        out[0] = X;
        out[1] = -1;
        out[2] = -1;
        return false;
    }
    out[0] = X / W;
    out[1] = Y / W;
    out[2] = W;
    return true;
}

namespace {

struct Pair {
    double x, y;
};

inline Pair SourceOf(const WarpVertex& v) { return {v.sx, v.sy}; }
inline Pair DestinationOf(const WarpVertex& v) { return {v.dx, v.dy}; }

// Fails only on a negative value (zero and NaN pass).
template <Pair (*Of)(const WarpVertex&)>
bool ConvexPairs(const WarpVertex* v, uint32_t n) {
    // An empty list has to leave before v[0] is read below.
    if (n == 0) return true;
    for (uint32_t i = 0; i < n; ++i) {
        const Pair p = Of(v[(i + n - 1) % n]), c = Of(v[i]), q = Of(v[(i + 1) % n]);
        // Positive for a clockwise turn on the screen: (0,0), (1,0), (1,1) gives 1. Lists of one
        // or two points give 0 and pass.
        const double t = (c.y - q.y) * (p.x - q.x) - (p.y - q.y) * (c.x - q.x);
        if (t < 0) return false;
    }
    // Turns alone would accept a five-pointed star, which turns the same way at each vertex but
    // winds twice. Testing the vertex with the greatest y against every edge rejects it, as one
    // edge has that vertex on its outer side.
    Pair e = Of(v[0]);
    for (uint32_t i = 1; i < n; ++i)
        if (Of(v[i]).y > e.y) e = Of(v[i]);
    for (uint32_t i = 0; i < n; ++i) {
        const Pair c = Of(v[i]), q = Of(v[(i + 1) % n]);
        const double u = (c.y - q.y) * (e.x - q.x) - (e.y - q.y) * (c.x - q.x);
        if (u < 0) return false;
    }
    return true;
}

// The matrix from the four vertices in walk order (destination to source).
bool VerticesToMatrix(const WarpVertex k[4], double m[9]) {
    const double dst[8] = {k[0].dx, k[0].dy, k[1].dx, k[1].dy, k[2].dx, k[2].dy, k[3].dx, k[3].dy};
    if (k[0].sy == k[1].sy && k[2].sy == k[3].sy && k[1].sx == k[2].sx && k[3].sx == k[0].sx)
        return QuadToRectMatrix(k[0].sx, k[0].sy, k[2].sx, k[2].sy, dst, m);
    // The source is still an upright rectangle, but its first edge is vertical. Starting the walk
    // one vertex later makes that edge horizontal, as QuadToRectMatrix expects, and the
    // destination points must turn along with it.
    if (k[0].sx == k[1].sx && k[2].sx == k[3].sx && k[1].sy == k[2].sy && k[3].sy == k[0].sy) {
        const double turned[8] = {k[1].dx, k[1].dy, k[2].dx, k[2].dy, k[3].dx, k[3].dy, k[0].dx, k[0].dy};
        return QuadToRectMatrix(k[1].sx, k[1].sy, k[3].sx, k[3].sy, turned, m);
    }
    const double src[8] = {k[0].sx, k[0].sy, k[1].sx, k[1].sy, k[2].sx, k[2].sy, k[3].sx, k[3].sy};
    return QuadToQuadMatrix(dst, src, m);
}

}  // namespace

bool IsConvexVertexList(const WarpVertex* vertices, uint32_t count, bool sourceOnly) {
    if (!ConvexPairs<SourceOf>(vertices, count)) return false;
    return sourceOnly || ConvexPairs<DestinationOf>(vertices, count);
}

}  // namespace px

CPXImgPolygonWarp::CPXImgPolygonWarp() { BuildWeightTable(); }

void CPXImgPolygonWarp::BuildWeightTable() {
    // Falls from 1 at index 0 to e^-2, about 0.135, at index 1023.
    for (int i = 0; i < 1024; ++i) weights[i] = std::exp(-2.0 * i / 1023.0);
}

bool CPXImgPolygonWarp::PolygonIsConvex(const int32_t* points, uint32_t count, bool sourceOnly) {
    error = 0;
    if (!points) return Fail(PX_ERR_BADARG);
    std::vector<WarpVertex> v(count);
    // The destination pairs are all zero, so they pass the test and sourceOnly does not change the
    // result.
    for (uint32_t i = 0; i < count; ++i) v[i] = {double(points[2 * i]), double(points[2 * i + 1]), 0, 0};
    if (!px::IsConvexVertexList(v.data(), count, sourceOnly)) return Fail(PX_ERR_NOTCONVEX);
    return true;
}

// Sets error on failure but does not clear it on entry; GetPoint and WarpImage reset it before
// calling.
bool CPXImgPolygonWarp::ProjectiveFromPoints(const int32_t sourcePoints[8], const int32_t destinationPoints[8],
                                              double m[9]) {
    // The points (0,0), (0,9), (9,0), (9,9) are walked as (0,0), (9,0), (9,9), (0,9).
    static const int kWalk[4] = {0, 2, 3, 1};
    WarpVertex k[4];
    for (int i = 0; i < 4; ++i) {
        const int p = kWalk[i];
        k[i] = {double(sourcePoints[2 * p]), double(sourcePoints[2 * p + 1]), double(destinationPoints[2 * p]),
                double(destinationPoints[2 * p + 1])};
    }
    if (!px::IsConvexVertexList(k, 4, false)) return Fail(PX_ERR_NOTCONVEX);
    if (!px::VerticesToMatrix(k, m)) return Fail(PX_ERR_NOSOLUTION);
    return true;
}

bool CPXImgPolygonWarp::GetPoint(const int32_t fromPoints[8], const int32_t toPoints[8], const double in[2],
                                 double out[2]) {
    error = 0;
    // Set before the checks so that each later failure leaves (-1, -1) behind.
    if (out) out[0] = out[1] = -1;
    if (!fromPoints || !toPoints || !in || !out) return Fail(PX_ERR_BADARG);
    double m[9];
    // The matrix runs from destination to source, so toPoints takes the place of the source here.
    if (!ProjectiveFromPoints(toPoints, fromPoints, m)) return false;
    double p[3];
    // Only W = 0 means the point has no image; a W of -1 is an ordinary value.
    if (!px::ProjectPoint(m, in[0], in[1], p)) return Fail(PX_ERR_UNSUPPORTED);
    out[0] = p[0];
    out[1] = p[1];
    return true;
}

bool CPXImgPolygonWarp::WarpImage(const WarpArgs& a) {
    error = 0;
    if (!a.sourcePoints || !a.destinationPoints) return Fail(PX_ERR_BADARG);
    double m[9];
    if (!ProjectiveFromPoints(a.sourcePoints, a.destinationPoints, m)) return false;
    error = px::RunBanded(a.flags, a.destinationWidth, a.destinationHeight, [&](const RECT& band) -> uint32_t {
        // A separate object gives each band its own error field, so bands running at once do not
        // overwrite each other's result.
        CPXImgPolygonWarp job;  // each band its own object and table
        job.WarpRegion(a, m, &band);
        return job.error;
    });
    return error == 0;
}

bool CPXImgPolygonWarp::WarpRegion(const WarpArgs& a, const double m[9], const RECT* band) {
    error = 0;
    if (!a.source || !a.destination) return Fail(PX_ERR_BADARG);
    for (int i = 0; i < 4; ++i)
        if (static_cast<uint32_t>(a.sourcePoints[2 * i]) >= a.sourceWidth ||
            static_cast<uint32_t>(a.sourcePoints[2 * i + 1]) >= a.sourceHeight)
            return Fail(PX_ERR_BADARG);
    if (a.bitsPerPixel != 8 && a.bitsPerPixel != 24 && a.bitsPerPixel != 32) return Fail(PX_ERR_BADARG);
    // Palette indices cannot be averaged, so palette images are limited to modes 0 and 1. Without
    // a palette, an unknown mode falls through to bilinear below.
    if (a.bitsPerPixel == 8 && a.palette && a.mode != 0 && a.mode != 1) return Fail(PX_ERR_BADARG);
    const RECT whole{0, 0, static_cast<LONG>(a.destinationWidth), static_cast<LONG>(a.destinationHeight)};
    const RECT& area = band ? *band : whole;
    switch (a.mode) {
        case 0: return WarpNearest(a, m, area);
        case 2: return WarpBicubic(a, m, area);
        case 3: return WarpEWA(a, m, area);
        default: return WarpBilinear(a, m, area);
    }
}

bool PolygonIsConvexBody(const int32_t* points, uint32_t count, OperationStatus& st) {
    CPXImgPolygonWarp warp;
    const bool ok = warp.PolygonIsConvex(points, count, true);
    px::SetError(st, warp.error);
    return ok;
}

bool PolygonWarpGetPointBody(const int32_t fromPoints[8], const int32_t toPoints[8], const double in[2],
                             double out[2], OperationStatus& st) {
    CPXImgPolygonWarp warp;
    // The return value can be dropped because each failure also leaves a code in warp.error.
    warp.GetPoint(fromPoints, toPoints, in, out);
    return px::SetError(st, warp.error);
}

bool PolygonWarpImageBody(const WarpArgs& a, OperationStatus& st) {
    CPXImgPolygonWarp warp;
    warp.WarpImage(a);
    return px::SetError(st, warp.error);
}
