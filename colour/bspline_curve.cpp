// B-spline bodies. The basis is computed level by level: level 1 holds the
// step functions of the knot spans, and each higher level combines two
// neighbours of the level below exactly as the recursive definition does
// (the same operands, the same operations), so the values agree with the
// recursion bit for bit at a fraction of its cost.
#include "colour/bspline_curve.h"

#include <cstring>
#include <vector>

#include "core/containers.h"
#include "core/scratch_alloc.h"
#include "px6/px6_errors.h"

namespace px {
namespace {

// One node of the triangle: B(i, s) from B(i, s - 1) (left) and
// B(i + 1, s - 1) (right).
inline double CombineBasis(const int* u, int i, int s, double v, double left, double right) {
    const bool flatLeft = u[i + s - 1] == u[i];
    const bool flatRight = u[i + s] == u[i + 1];
    if (flatLeft && flatRight) return 0.0;
    if (flatLeft) {
        const double b = (u[i + s] - v) / (static_cast<double>(u[i + s]) - u[i + 1]);
        return b * right;
    }
    const double a = (v - u[i]) / (static_cast<double>(u[i + s - 1]) - u[i]);
    if (flatRight) return a * left;
    const double b = (u[i + s] - v) / (static_cast<double>(u[i + s]) - u[i + 1]);
    return a * left + b * right;
}

// B(first .. first + count - 1, t) at v into basis[0 .. count - 1]; basis
// must hold count + t - 1 entries (the level-1 functions).
void BasisRange(const int* u, int first, int count, int t, double v, double* basis) {
    const int spans = count + t - 1;
    for (int i = 0; i < spans; ++i) {
        const int k = first + i;
        basis[i] = (u[k] <= v && v < u[k + 1]) ? 1.0 : 0.0;
    }
    for (int s = 2; s <= t; ++s)
        for (int i = 0; i + s <= spans; ++i) basis[i] = CombineBasis(u, first + i, s, v, basis[i], basis[i + 1]);
}

void EvaluateWithScratch(const int* knots, int n, int t, double v, const Point3D* control, Point3D* out,
                         double* basis) {
    BasisRange(knots, 0, n + 1, t, v, basis);
    Point3D p{0.0, 0.0, 0.0};
    for (int k = 0; k <= n; ++k) {
        const double w = basis[k];
        p.x += control[k].x * w;
        p.y += control[k].y * w;
        p.z += control[k].z * w;
    }
    *out = p;
}

}  // namespace

void BuildSplineKnots(int* knots, int n, uint32_t t) {
    const int order = static_cast<int>(t);
    for (int j = 0; j <= n + order; ++j) {
        if (j < order)
            knots[j] = 0;
        else if (j <= n)
            knots[j] = j - order + 1;
        else
            knots[j] = n - order + 2;
    }
}

double ComputeSplineBlend(int k, int t, const int* knots, double v) {
    if (t <= 0) return 0.0;
    double small[32];
    std::vector<double> large;
    double* basis = small;
    if (t > 32) {
        large.resize(static_cast<size_t>(t));
        basis = large.data();
    }
    BasisRange(knots, k, 1, t, v, basis);
    return basis[0];
}

void EvaluateSplinePoint(const int* knots, int n, int t, double v, const Point3D* control, Point3D* out) {
    *out = Point3D{0.0, 0.0, 0.0};
    if (t <= 0 || n < 0) return;
    std::vector<double> basis(static_cast<size_t>(n) + static_cast<size_t>(t));
    EvaluateWithScratch(knots, n, t, v, control, out, basis.data());
}

void SampleSplineCurve(const Point3D* control, uint32_t n, const int* knots, int t, Point3D* out,
                       uint32_t resolution) {
    if (resolution == 0) return;
    if (resolution > 1 && t > 0) {
        const int last = static_cast<int>(n);
        const double step = static_cast<double>(last - t + 2) / (resolution - 1);
        std::vector<double> basis(static_cast<size_t>(n) + static_cast<size_t>(t));
        double v = 0.0;
        for (uint32_t i = 0; i + 1 < resolution; ++i) {
            EvaluateWithScratch(knots, last, t, v, control, &out[i], basis.data());
            v += step;
        }
    }
    out[resolution - 1] = control[n];
}

bool ComputeSplineCurve(uint32_t resolution, uint32_t count, uint32_t order, const Point3D* control,
                        Point3D* out) {
    if (count == 0 || order == 0) return false;
    PXArray<int> knots;
    if (!ScratchResize(knots, count + order)) return false;
    BuildSplineKnots(knots.Data(), static_cast<int>(count - 1), order);
    SampleSplineCurve(control, count - 1, knots.Data(), static_cast<int>(order), out, resolution);
    return true;
}

bool GetSplinePoints3D(uint32_t outCount, uint32_t controlCount, uint32_t order, const double* xs,
                       const double* ys, const double* zs, double* outX, double* outY, double* outZ,
                       OperationStatus& st) {
    if (!xs || !ys || !zs || !outX || !outY || !outZ || order == 0 || controlCount < 3 || controlCount <= order ||
        outCount < 2)
        return SetError(st, PX_ERR_BADARG);
    // The knot values and indexes are ints.
    if (controlCount > 0x3FFFFFFFu) return SetError(st, PX_ERR_BADARG);
    PXArray<Point3D> control, out;
    if (!ScratchResize(control, controlCount) || !ScratchResize(out, outCount))
        return SetError(st, PX_ERR_OUTOFMEMORY);
    for (uint32_t i = 0; i < controlCount; ++i) control.Data()[i] = Point3D{xs[i], ys[i], zs[i]};
    std::memset(static_cast<void*>(out.Data()), 0, sizeof(Point3D) * outCount);
    if (!ComputeSplineCurve(outCount, controlCount, order, control.Data(), out.Data()))
        return SetError(st, PX_ERR_OUTOFMEMORY);
    for (uint32_t i = 0; i < outCount; ++i) {
        outX[i] = out.Data()[i].x;
        outY[i] = out.Data()[i].y;
        outZ[i] = out.Data()[i].z;
    }
    return true;
}

}  // namespace px
