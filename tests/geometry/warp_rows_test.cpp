// The four-point warp's bilinear rows against a plain per-pixel reading of
// the rule, kept here: random images of odd sizes, 3 and 4 bytes a pixel,
// quadrilaterals whose destination pixels leave the source on every side
// (so the border pixels mix in the destination's own random values), with
// and without the AVX2 kernels.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/simd.h"
#include "geometry/quad_warp.h"
#include "geometry/resize/bilinear_store.h"
#include "geometry/warp_rows.h"

namespace {

uint32_t Next(uint32_t& s) {
    s = s * 1664525u + 1013904223u;
    return s >> 8;
}

void Reference(const WarpArgs& a, const double m[9], std::vector<uint8_t>& dst) {
    const uint32_t b = a.bitsPerPixel / 8;
    const int64_t w = a.sourceWidth, h = a.sourceHeight;
    for (uint32_t y = 0; y < a.destinationHeight; ++y) {
        for (uint32_t x = 0; x < a.destinationWidth; ++x) {
            double p[3];
            px::ProjectPoint(m, x, y, p);
            const double X = p[0], Y = p[1];
            uint8_t* out = &dst[static_cast<size_t>(y) * a.destinationStride + static_cast<size_t>(x) * b];
            const double x0 = std::floor(X), y0 = std::floor(Y);
            const double wx0 = 1 - (X - x0), wx1 = 1 - wx0, wy0 = 1 - (Y - y0), wy1 = 1 - wy0;
            auto inside = [&](double cx, double cy) { return cx >= 0 && cx <= w - 1 && cy >= 0 && cy <= h - 1; };
            if (!(inside(x0, y0) || inside(x0 + 1, y0) || inside(x0, y0 + 1) || inside(x0 + 1, y0 + 1))) continue;
            const std::vector<uint8_t> self(out, out + b);
            auto sample = [&](double cx, double cy, uint32_t c) -> double {
                if (!inside(cx, cy)) return self[c];
                return a.source[static_cast<size_t>(cy) * a.sourceStride + static_cast<size_t>(cx) * b + c];
            };
            for (uint32_t c = 0; c < b; ++c) {
                const double v = sample(x0, y0, c) * (wx0 * wy0) + sample(x0, y0 + 1, c) * (wx0 * wy1) +
                                 sample(x0 + 1, y0, c) * (wx1 * wy0) + sample(x0 + 1, y0 + 1, c) * (wx1 * wy1);
                out[c] = px::BilinearStore<uint8_t>(v);
            }
        }
    }
}

TEST(PolygonWarpRows, BilinearEqualsThePlainRule) {
    struct Case {
        uint32_t sw, sh, dw, dh;
        int32_t src[8], dst[8];
    } cases[] = {
        // The source rectangle onto a smaller quadrilateral: the pixels
        // around it map outside the source on all four sides.
        {37, 23, 61, 45, {0, 0, 0, 22, 36, 0, 36, 22}, {9, 4, 3, 40, 50, 7, 57, 38}},
        // A general quadrilateral onto one reaching past the destination.
        {53, 41, 47, 39, {5, 7, 0, 40, 50, 2, 45, 38}, {-10, -5, 0, 70, 60, -8, 55, 50}},
        // Thin sources: two columns, two rows.
        {2, 19, 9, 21, {0, 0, 0, 18, 1, 0, 1, 18}, {1, 1, 1, 19, 7, 1, 7, 19}},
        {29, 2, 33, 7, {0, 0, 0, 1, 28, 0, 28, 1}, {2, 1, 0, 5, 30, 0, 31, 6}},
        // A strong foreshortening: the far side is squeezed toward a point.
        {64, 48, 70, 50, {0, 0, 0, 47, 63, 0, 63, 47}, {30, 2, 0, 48, 40, 2, 69, 49}},
        // Sides that meet inside the destination: the rows above lie beyond
        // the horizon, where W changes sign.
        {40, 30, 70, 50, {0, 0, 0, 29, 39, 0, 39, 29}, {30, 20, 0, 49, 40, 20, 69, 49}},
    };
    uint32_t seed = 3;
    for (uint32_t bits : {24u, 32u}) {
        const uint32_t b = bits / 8;
        for (const Case& c : cases) {
            const uint32_t srcStride = c.sw * b + 1;
            std::vector<uint8_t> src(static_cast<size_t>(srcStride) * (c.sh - 1) + c.sw * b);
            for (auto& v : src) v = static_cast<uint8_t>(Next(seed));
            const uint32_t dstStride = c.dw * b + 2;
            std::vector<uint8_t> fill(static_cast<size_t>(dstStride) * c.dh);
            for (auto& v : fill) v = static_cast<uint8_t>(Next(seed));
            WarpArgs a;
            a.source = src.data();
            a.sourceWidth = c.sw;
            a.sourceHeight = c.sh;
            a.sourceStride = srcStride;
            a.destinationWidth = c.dw;
            a.destinationHeight = c.dh;
            a.destinationStride = dstStride;
            a.sourcePoints = c.src;
            a.destinationPoints = c.dst;
            a.bitsPerPixel = bits;
            a.mode = 1;
            a.flags = 1 | 0x100000;
            CPXImgPolygonWarp warp;
            double m[9];
            ASSERT_TRUE(warp.ProjectiveFromPoints(c.src, c.dst, m)) << warp.error;
            std::vector<uint8_t> expected = fill;
            Reference(a, m, expected);
            for (bool simd : {true, false}) {
                std::vector<uint8_t> dst = fill;
                a.destination = dst.data();
                {
                    px::ScopedCpuFeaturesOff off(simd ? 0 : kCpuAvx2);
                    CPXImgPolygonWarp run;
                    ASSERT_TRUE(run.WarpRegion(a, m, nullptr)) << run.error;
                }
                ASSERT_EQ(dst, expected) << bits << " bits " << c.sw << "x" << c.sh << " onto " << c.dw << "x" << c.dh
                                         << " simd " << simd;
            }
        }
    }
}

// The row positions of both kernels against ProjectPoint, pixel by
// pixel, over odd lengths, negative first columns and a W of exactly 0.
TEST(PolygonWarpRows, PositionsEqualProjectPoint) {
    const double matrices[][9] = {
        {0.9, 0.1, 0.001, -0.2, 1.1, 0.002, 3.5, -2.25, 1.0},
        {1, 0, 1, 0, 1, 0, 0, 0, -5},  // W = x - 5
        {-0.3, 0.7, -0.01, 0.05, -1.3, 0.03, 100, 7, 0.5},
    };
    for (const auto& m : matrices) {
        for (int32_t left : {-7, 0, 3}) {
            for (size_t count : {1u, 4u, 11u, 37u}) {
                for (uint32_t y : {0u, 5u, 19u}) {
                    for (bool simd : {true, false}) {
                        std::vector<double> xs(count, 99), ys(count, 99);
                        if (simd && px::SimdAvailable(px::SimdKind::kAvx2))
                            px::WarpPositionsAvx2(m, y, left, count, xs.data(), ys.data());
                        else
                            px::WarpPositionsScalar(m, y, left, count, xs.data(), ys.data());
                        for (size_t i = 0; i < count; ++i) {
                            double p[3];
                            px::ProjectPoint(m, left + static_cast<int32_t>(i), y, p);
                            ASSERT_EQ(xs[i], p[0]) << i << " left " << left << " y " << y << " simd " << simd;
                            ASSERT_EQ(ys[i], p[1]) << i << " left " << left << " y " << y << " simd " << simd;
                        }
                    }
                }
            }
        }
    }
}

}  // namespace
