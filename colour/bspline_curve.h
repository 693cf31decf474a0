// Clamped uniform B-spline curves: the open knot vector, the Cox-de Boor
// basis and sampling of a curve at evenly spaced parameter values. The
// smooth brightness/contrast curve samples a cubic spline through five
// points with ComputeSplineCurve; GetSplinePoints3D serves callers that want
// the same sampling for 3-D control points of any order.
//
// Order t is the number of coefficients of each polynomial piece (degree
// t - 1, 4 is cubic). With n the index of the last control point the knots
// hold n + t + 1 entries and the parameter runs from 0 to n - t + 2.
#pragma once

#include <cstdint>

#include "core/operation_status.h"

namespace px {

struct Point3D {
    double x;
    double y;
    double z;
};

// knots[j] for j = 0 .. n + t: 0 below t, j - t + 1 up to n, n - t + 2 above.
void BuildSplineKnots(int* knots, int n, uint32_t t);

// The basis function B(k, t) at v, with the value of the recursion (a
// degenerate knot span contributes 0). Worked out bottom-up over the
// triangle of lower-order functions, O(t^2) instead of O(2^t), with the
// recursion's operations in its order, so the value is the same to the bit.
// t 0 gives 0.
double ComputeSplineBlend(int k, int t, const int* knots, double v);

// out = sum over k = 0..n of control[k] * B(k, t, v).
void EvaluateSplinePoint(const int* knots, int n, int t, double v, const Point3D* control, Point3D* out);

// `resolution` points: the parameter starts at 0 and grows by repeated
// addition of (n - t + 2) / (resolution - 1); the last point is control[n].
void SampleSplineCurve(const Point3D* control, uint32_t n, const int* knots, int t, Point3D* out,
                       uint32_t resolution);

// Knots of count + order entries, then SampleSplineCurve into `resolution`
// points of out. False (nothing written) when the knots cannot be had.
// Needs count >= 1 and 1 <= order.
bool ComputeSplineCurve(uint32_t resolution, uint32_t count, uint32_t order, const Point3D* control,
                        Point3D* out);

// outCount points of the spline of `order` through controlCount points given
// as three coordinate arrays. PX_ERR_BADARG on NULL arrays, order 0, fewer
// than 3 control points or not more of them than the order, fewer than 2
// output points; PX_ERR_OUTOFMEMORY when the point or knot arrays cannot be
// had.
bool GetSplinePoints3D(uint32_t outCount, uint32_t controlCount, uint32_t order, const double* xs,
                       const double* ys, const double* zs, double* outX, double* outY, double* outZ,
                       OperationStatus& st);

}  // namespace px
