// B-spline curves: the bottom-up basis against the recursion as defined (to
// the bit), the clamped knots, the sampling's ends and line, and the
// argument and allocation failures of the 3-D body.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "colour/bspline_curve.h"
#include "core/scratch_alloc.h"
#include "px6/px6_errors.h"

namespace {

// The Cox-de Boor recursion exactly as it is defined.
double RecursiveBlend(int k, int t, const int* u, double v) {
    // The spans are half-open, so at a knot only the span beginning there counts, and at the last
    // knot no span does.
    if (t == 1) return (u[k] <= v && v < u[k + 1]) ? 1.0 : 0.0;
    // Repeated knots make a denominator zero, and the term it belongs to is taken as zero. For the
    // knots 0 0 0 0 1 2 2 2 2 with k 0 and t 4 the left term drops out, leaving (1 - v) times the
    // blend of k 1 and t 3.
    const bool flatLeft = u[k + t - 1] == u[k], flatRight = u[k + t] == u[k + 1];
    if (flatLeft && flatRight) return 0.0;
    const double a = flatLeft ? 0.0 : (v - u[k]) / (static_cast<double>(u[k + t - 1]) - u[k]);
    const double b = flatRight ? 0.0 : (u[k + t] - v) / (static_cast<double>(u[k + t]) - u[k + 1]);
    if (flatLeft) return b * RecursiveBlend(k + 1, t - 1, u, v);
    if (flatRight) return a * RecursiveBlend(k, t - 1, u, v);
    return a * RecursiveBlend(k, t - 1, u, v) + b * RecursiveBlend(k + 1, t - 1, u, v);
}

// Comparing bit patterns is stricter than comparing with ==: it tells 0.0 from -0.0 and lets equal
// NaNs match.
uint64_t Bits(double v) {
    uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

TEST(BSpline, BasisEqualsTheRecursionToTheBit) {
    for (int t = 1; t <= 8; ++t)
        for (int n : {t - 1, t, t + 3, 11}) {
            if (n < t - 1) continue;
            // n is the index of the last control point. The recursion reads up to u[k + t] with k
            // as high as n, which takes n + t + 1 knots.
            std::vector<int> knots(static_cast<size_t>(n + t + 1));
            px::BuildSplineKnots(knots.data(), n, static_cast<uint32_t>(t));
            // The value of the last knot: n 4 and t 4 give 2.
            const double top = n - t + 2;
            for (int k = 0; k <= n; ++k)
                for (int step = 0; step <= 40; ++step) {
                    // Step 37 falls exactly on the last knot and steps 38 to 40 lie beyond it, so
                    // the range outside the curve is compared as well.
                    const double v = top * step / 37.0;  // knots and points between them
                    ASSERT_EQ(Bits(px::ComputeSplineBlend(k, t, knots.data(), v)),
                              Bits(RecursiveBlend(k, t, knots.data(), v)))
                        << "t " << t << " n " << n << " k " << k << " v " << v;
                }
        }
    const int knots[2] = {0, 1};
    EXPECT_EQ(px::ComputeSplineBlend(0, 0, knots, 0.5), 0.0) << "order 0 does not recurse";
}

TEST(BSpline, CubicThroughFivePointsAsTheToneCurveUsesIt) {
    int knots[9];
    px::BuildSplineKnots(knots, 4, 4);
    // The first and last knots are repeated four times, as often as the order, which ties the
    // curve to its end points.
    EXPECT_EQ(std::vector<int>(knots, knots + 9), (std::vector<int>{0, 0, 0, 0, 1, 2, 2, 2, 2}));
    const px::Point3D control[5] = {{0, 0, 0}, {40, 10, 1}, {128, 128, 2}, {200, 240, 3}, {255, 255, 4}};
    std::vector<px::Point3D> out(256);
    ASSERT_TRUE(px::ComputeSplineCurve(256, 5, 4, control, out.data()));
    EXPECT_EQ(out[0].x, 0.0);
    EXPECT_EQ(out[0].y, 0.0);
    // At parameter 2 the half-open spans make every blend zero, yet the last sample must be the
    // last control point exactly, so these checks allow no tolerance.
    EXPECT_EQ(out[255].x, 255.0);
    EXPECT_EQ(out[255].z, 4.0);
    // Point 1 lies at parameter 2/255.
    px::Point3D p;
    // The 256 samples divide the range 0 to 2 into 255 steps. A single evaluation at the same
    // parameter must give the same bits as the whole-curve call.
    px::EvaluateSplinePoint(knots, 4, 4, 2.0 / 255.0, control, &p);
    EXPECT_EQ(Bits(out[1].x), Bits(p.x));
    EXPECT_EQ(Bits(out[1].y), Bits(p.y));
    // x grows along the curve.
    for (int i = 1; i < 256; ++i) EXPECT_GT(out[i].x, out[i - 1].x) << i;
}

TEST(BSpline, EvenlySpacedCollinearPointsGiveTheLine) {
    for (uint32_t order : {2u, 3u, 5u}) {
        std::vector<double> xs, ys, zs;
        for (int i = 0; i < 7; ++i) {
            xs.push_back(3.0 * i);
            ys.push_back(1.0 - 2.0 * i);
            zs.push_back(0.5 * i);
        }
        std::vector<double> ox(33), oy(33), oz(33);
        OperationStatus st;
        ASSERT_TRUE(px::GetSplinePoints3D(33, 7, order, xs.data(), ys.data(), zs.data(), ox.data(), oy.data(),
                                          oz.data(), st));
        for (int i = 0; i < 33; ++i) {
            // The control points satisfy y = 1 - 2x/3 and z = x/6. The blends add up to 1, so each
            // sample lies on that line at every order. Only the line is checked, not how the
            // samples are spaced along it.
            EXPECT_NEAR(oy[i], 1.0 - 2.0 * ox[i] / 3.0, 1e-12) << order << " point " << i;
            EXPECT_NEAR(oz[i], ox[i] / 6.0, 1e-12) << order << " point " << i;
        }
        // The last control point has x = 3 * 6 = 18 and must be reached without rounding.
        EXPECT_EQ(ox[32], 18.0);
    }
}

TEST(BSpline, ThreeDimensionalBodyRefusesWhatItCannotSample) {
    const double c[4] = {0, 1, 2, 3};
    // All three output arrays are this one buffer, since only the status and the result are looked
    // at.
    double o[8];
    struct Case {
        uint32_t outCount, controlCount, order;
        bool nullInput;
        uint32_t code;
    };
    // Sampling needs at least 2 outputs, at least 3 control points, and an order from 1 up to one
    // less than their count. The accepted cases sit on those limits: 4 points with order 3, and 2
    // outputs with order 1.
    const Case cases[] = {
        {8, 4, 0, false, PX_ERR_BADARG},   // order 0 would never reach the one-term case
        {8, 3, 3, false, PX_ERR_BADARG},   // count must exceed the order
        {8, 4, 5, false, PX_ERR_BADARG},   // order above the count
        {8, 2, 1, false, PX_ERR_BADARG},   // fewer than 3 control points
        {1, 4, 2, false, PX_ERR_BADARG},   // one output point
        {0, 4, 2, false, PX_ERR_BADARG},   // none
        {8, 4, 2, true, PX_ERR_BADARG},    // NULL array
        {8, 4, 3, false, PX_ERR_OK},
        {2, 4, 1, false, PX_ERR_OK},       // order 1: the step functions
    };
    for (const Case& k : cases) {
        // A fresh status for each case keeps an earlier code from satisfying a later check.
        OperationStatus st;
        const bool ok = px::GetSplinePoints3D(k.outCount, k.controlCount, k.order, c, k.nullInput ? nullptr : c, c,
                                              o, o, o, st);
        EXPECT_EQ(st.error, k.code) << k.outCount << ' ' << k.controlCount << ' ' << k.order;
        EXPECT_EQ(ok, k.code == PX_ERR_OK);
    }
}

TEST(BSpline, EveryArrayFailureIsOutOfMemory) {
    const double c[5] = {0, 1, 2, 3, 4};
    double o[16];
    // The control points, the output points and the knots.
    for (int nth = 1; nth <= 3; ++nth) {
        // Makes the nth scratch allocation from here fail. The arguments themselves are valid, so
        // the only error that can be reported is the one for memory.
        px::gScratchAllocFailCountdown = nth;
        OperationStatus st;
        EXPECT_FALSE(px::GetSplinePoints3D(16, 5, 3, c, c, c, o, o, o, st)) << nth;
        // The countdown is global, so it is cleared right after the call, before it can reach
        // another allocation or test.
        px::gScratchAllocFailCountdown = 0;
        EXPECT_EQ(st.error, PX_ERR_OUTOFMEMORY) << nth;
    }
}

}  // namespace
