// The texture kinds: marble, Perlin displacement, bump map and glass
// block, their formulas, their guarded cases and their refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/random.h"
#include "geometry/transforms/texture_transforms.h"

using namespace CPXImgTransform;

// Checks transforms that displace points by a texture: marble and Perlin displacement use a noise
// function, the bump map a supplied byte map, and the glass block a texture kept for each grid
// cell. The formula tests recompute the expected point from the noise, tables or textures that
// Setup left in the object and compare it with Map, so they do not hang on particular random
// values. Other tests choose parameters that cancel the displacement, as here, where turbulence 0
// makes each table entry (0, 2.5) and the noise index stops mattering.
TEST(MarbleTransform, TurbulenceZeroMovesEveryPointByYScale) {
    CMarblePoints t;
    ASSERT_TRUE(t.Setup(40, 30, 0, 3, 2.5));
    for (double y = -2; y < 32; y += 3.3)
        for (double x = -2; x < 42; x += 4.1) {
            double sx, sy;
            ASSERT_TRUE(t.Map(x, y, &sx, &sy));
            EXPECT_DOUBLE_EQ(sx, x);
            EXPECT_DOUBLE_EQ(sy, y + 2.5);
        }
}

// Noise at the scaled point picks one of 256 table entries, and that entry is the displacement.
// Both tables are scaled by the y scale, 3, while the x scale, 5, only stretches the noise.
TEST(MarbleTransform, MapFollowsTheNoiseAndTable) {
    // Seeded before Setup, so that random numbers drawn while the object is built repeat from run
    // to run.
    px::Srand(7);
    CMarblePoints t;
    ASSERT_TRUE(t.Setup(40, 30, 1.5, 5, 3));
    ASSERT_EQ(t.tableX.size(), 256u);
    for (int i : {0, 1, 77, 255}) {
        // The factor is 1 / 256, so the angle grows by turbulence * 2 pi over the table: entry 128
        // would stand at 1.5 pi.
        const double a = 1.5 * 2 * t.pi * i * 0.00390625;
        EXPECT_DOUBLE_EQ(t.tableX[i], -std::sin(a) * 3);
        EXPECT_DOUBLE_EQ(t.tableY[i], std::cos(a) * 3);
    }
    for (double y = 0.25; y < 30; y += 2.7)
        for (double x = 0.5; x < 40; x += 3.1) {
            // Noise from -1 to 1 lands on 0 to 254, and noise 0 on entry 127. The cast drops the
            // fraction.
            const int i = static_cast<int>((t.noise.Noise(x / 5, y / 3, 0) + 1) * 127);
            double sx, sy;
            ASSERT_TRUE(t.Map(x, y, &sx, &sy));
            EXPECT_DOUBLE_EQ(sx, x + t.tableX[i]);
            EXPECT_DOUBLE_EQ(sy, y + t.tableY[i]);
        }
}

// Without the clamp, such noise would index outside the 256 entries: above 2 the formula passes
// 381, and below -2 it falls under -127.
TEST(MarbleTransform, IndexIsClampedWhenTheNoiseLeavesItsRange) {
    CMarblePoints t;
    ASSERT_TRUE(t.Setup(40, 30, 1, 4, 4));
    // Gradients far past unit length drive the noise well beyond -1 .. 1.
    for (double sign : {1.0, -1.0}) {
        // Overwritten after Setup and before Map, since the noise reads the gradients when it is
        // called. The two signs drive the index past opposite ends of the table.
        for (auto& g : t.noise.g3) g[0] = g[1] = g[2] = sign * 50;
        double sx, sy;
        ASSERT_TRUE(t.Map(1.5, 1.5, &sx, &sy));
        const double n = t.noise.Noise(1.5 / 4, 1.5 / 4, 0);
        // Proves that the altered gradients really push the noise out of range; otherwise the
        // clamp would not be exercised.
        ASSERT_GT(std::fabs(n), 2) << "fixture";
        const int i = n > 0 ? 255 : 0;
        EXPECT_DOUBLE_EQ(sx, 1.5 + t.tableX[i]);
        EXPECT_DOUBLE_EQ(sy, 1.5 + t.tableY[i]);
    }
}

// Noise is sampled at the eight neighbours one pixel away, then scaled by 6 and 4. The differences
// act crosswise: the vertical one moves x and the horizontal one moves y.
TEST(PerlinDisplacementTransform, NeighbourDifferencesOfTheNoise) {
    px::Srand(11);
    CPerlinDispPoints t;
    ASSERT_TRUE(t.Setup(40, 30, 2.5, 6, 4));
    auto n = [&](double u, double v) { return t.noise.Noise(u / 6, v / 4, 0); };
    for (double y = 0.5; y < 30; y += 4.3)
        for (double x = 0.25; x < 40; x += 5.9) {
            double sx, sy;
            ASSERT_TRUE(t.Map(x, y, &sx, &sy));
            const double top = n(x - 1, y - 1) + n(x, y - 1) + n(x + 1, y - 1);
            const double bottom = n(x - 1, y + 1) + n(x, y + 1) + n(x + 1, y + 1);
            const double right = n(x + 1, y - 1) + n(x + 1, y) + n(x + 1, y + 1);
            const double left = n(x - 1, y - 1) + n(x - 1, y) + n(x - 1, y + 1);
            EXPECT_NEAR(sx, x + 2.5 * (top - bottom), 1e-12);
            EXPECT_NEAR(sy, y + 2.5 * (right - left), 1e-12);
        }
    CPerlinDispPoints still;
    // Strength 0 multiplies the differences away, so the point must return exactly.
    ASSERT_TRUE(still.Setup(40, 30, 0, 6, 4));
    double sx, sy;
    ASSERT_TRUE(still.Map(7.5, 3.25, &sx, &sy));
    EXPECT_EQ(sx, 7.5);
    EXPECT_EQ(sy, 3.25);
}

// Rebuilds the displacement from the map's bytes as fractions of 255. At (1, 0) the left column
// sums to 0 and the right one to 0.2 + 0 + 0.2, so x becomes 1 + 2 * (0 - 0.4) = 0.2.
TEST(BumpMapTransform, GradientSignsAndTiling) {
    // 3 x 2 map, one bright column: the left-minus-right and
    // bottom-minus-top differences about each point.
    const uint8_t map[] = {0, 255, 0,
                           0, 255, 51};
    CBumpMapDispPoints t;
    ASSERT_TRUE(t.Setup(20, 20, 2, map, 3, 2));
    auto m = [&](int u, int v) {
        // C++ remainders keep the sign of the dividend, so the period is added before a second
        // remainder: -1 gives -1, then 2, the last column.
        u = ((u % 3) + 3) % 3;
        v = ((v % 2) + 2) % 2;
        return map[v * 3 + u] / 255.0;
    };
    for (double y : {0.0, 1.0, 1.5, 4.0, 7.25})
        for (double x : {0.0, 0.5, 1.0, 2.0, 5.0, 9.75}) {
            const int xi = static_cast<int>(x), yi = static_cast<int>(y);
            double sx, sy;
            ASSERT_TRUE(t.Map(x, y, &sx, &sy));
            // trunc(x - 1) of x in 0 .. 1 is 0, not -1.
            auto col = [&](double dx) { return static_cast<int>(x + dx); };
            auto row = [&](double dy) { return static_cast<int>(y + dy); };
            const double left = m(col(-1), row(-1)) + m(col(-1), row(0)) + m(col(-1), row(1));
            const double right = m(col(1), row(-1)) + m(col(1), row(0)) + m(col(1), row(1));
            const double top = m(col(-1), row(-1)) + m(col(0), row(-1)) + m(col(1), row(-1));
            const double bottom = m(col(-1), row(1)) + m(col(0), row(1)) + m(col(1), row(1));
            EXPECT_NEAR(sx, x + 2 * (left - right), 1e-12) << x << "," << y << " " << xi << yi;
            EXPECT_NEAR(sy, y + 2 * (bottom - top), 1e-12) << x << "," << y;
        }
    // The map repeats beyond its edges, negative positions included.
    double ax, ay, bx, by;
    ASSERT_TRUE(t.Map(4, 3, &ax, &ay));
    // Moves by two whole periods each way, 6 columns and 4 rows, so the displacement must match
    // although the position is negative. Whole coordinates keep truncation toward zero out of the
    // comparison.
    ASSERT_TRUE(t.Map(4 - 6, 3 - 4, &bx, &by));
    EXPECT_NEAR(ax - 4, bx + 2, 1e-12);
    EXPECT_NEAR(ay - 3, by + 1, 1e-12);
    // A constant map leaves every point in place.
    const uint8_t flat[] = {90, 90, 90, 90};
    CBumpMapDispPoints c;
    // Equal neighbours cancel in both differences, so even strength 5 moves nothing.
    ASSERT_TRUE(c.Setup(20, 20, 5, flat, 2, 2));
    ASSERT_TRUE(c.Map(-7.5, 13.25, &ax, &ay));
    EXPECT_DOUBLE_EQ(ax, -7.5);
    EXPECT_DOUBLE_EQ(ay, 13.25);
}

// Each object breaks one condition alone: a missing map, a map without width, a map without
// height, and an image without width.
TEST(BumpMapTransform, RefusedSetups) {
    const uint8_t map[4] = {};
    CBumpMapDispPoints a, b, c, d;
    EXPECT_FALSE(a.Setup(10, 10, 1, nullptr, 2, 2));
    EXPECT_FALSE(b.Setup(10, 10, 1, map, 0, 2));  // zero-size map
    EXPECT_FALSE(c.Setup(10, 10, 1, map, 2, 0));
    EXPECT_FALSE(d.Setup(0, 10, 1, map, 2, 2));
}

// Zoom 1, bevel displacement 0 and texture strength 0 cancel the three effects in turn. What
// remains is the clamp to the last pixel, so x = 22.5 gives 22.
TEST(GlassBlockTransform, PlainSetupIsTheIdentityClampedIntoTheImage) {
    CGlassBlock t;
    ASSERT_TRUE(t.Setup(23, 17, 5, 4, 2, 0, false, 1, 0.1, 0));
    // A partly filled block still gets a cell: 23 / 5 = 4.6 needs 5 columns, and 17 / 4 = 4.25
    // needs 5 rows. The textures take one byte per pixel of each cell, 5 * 4 = 20.
    EXPECT_EQ(t.gridColumns, 5u);
    EXPECT_EQ(t.gridRows, 5u);
    EXPECT_EQ(t.textures.size(), 25u * 20u);
    for (double y = 0; y < 17; y += 0.75)
        for (double x = 0; x < 23; x += 1.25) {
            double sx, sy;
            ASSERT_TRUE(t.Map(x, y, &sx, &sy));
            EXPECT_NEAR(sx, std::fmin(x, 22), 1e-12);
            EXPECT_NEAR(sy, std::fmin(y, 16), 1e-12);
        }
}

// Applies the effects in order: zoom, bevels, texture, then the clamp, which must come last
// because each earlier step can leave the image.
TEST(GlassBlockTransform, ZoomBevelsAndTexture) {
    px::Srand(3);
    const uint32_t w = 40, h = 30, bw = 10, bh = 8, e = 3, k = 2;
    CGlassBlock t;
    ASSERT_TRUE(t.Setup(w, h, bw, bh, e, k, false, 0.5, 0.3, 0.01));
    // Texture lookups stop at the edge of their own cell, so a pixel on the border reuses the edge
    // value and does not read the neighbouring cell.
    auto T = [&](uint32_t cell, int u, int v) {
        u = u < 0 ? 0 : u > int(bw) - 1 ? int(bw) - 1 : u;
        v = v < 0 ? 0 : v > int(bh) - 1 ? int(bh) - 1 : v;
        return static_cast<double>(t.textures[cell * bw * bh + v * bw + u]);
    };
    for (double y = 0; y < h; y += 1.5)
        for (double x = 0; x < w; x += 1.75) {
            const int bx = int(x / bw), by = int(y / bh);
            const double lx = x - bx * bw, ly = y - by * bh;
            // Zoom 0.5 weighs the cell stretched over the whole image equally with the point
            // itself. For x = 12.25 the local position is 2.25, giving 2.25 / 10 * 40 * 0.5 +
            // 6.125 = 10.625.
            double ex = lx / bw * w * 0.5 + 0.5 * x, ey = ly / bh * h * 0.5 + 0.5 * y;
            const double rx = (bx + 1) * bw - x, ry = (by + 1) * bh - y;
            // The push grows linearly from 0 at the bevel's inner edge to k at the block border,
            // with opposite signs on opposite sides. At local position 2.25 it adds (3 - 2.25) / 3
            // * 2 = 0.5.
            if (lx < e) ex += (e - lx) / e * k;
            if (rx < e) ex -= (e - rx) / e * k;
            if (ly < e) ey += (e - ly) / e * k;
            if (ry < e) ey -= (e - ry) / e * k;
            const uint32_t cell = t.gridColumns * by + bx;
            const int px = int(x) % bw, py = int(y) % bh;
            ex += 0.01 * (T(cell, px - 1, py - 1) + T(cell, px, py - 1) + T(cell, px + 1, py - 1) -
                          T(cell, px - 1, py + 1) - T(cell, px, py + 1) - T(cell, px + 1, py + 1));
            ey += 0.01 * (T(cell, px + 1, py - 1) + T(cell, px + 1, py) + T(cell, px + 1, py + 1) -
                          T(cell, px - 1, py - 1) - T(cell, px - 1, py) - T(cell, px - 1, py + 1));
            ex = std::fmin(std::fmax(ex, 0), w - 1);
            ey = std::fmin(std::fmax(ey, 0), h - 1);
            double sx, sy;
            ASSERT_TRUE(t.Map(x, y, &sx, &sy));
            EXPECT_NEAR(sx, ex, 1e-9) << x << "," << y;
            EXPECT_NEAR(sy, ey, 1e-9) << x << "," << y;
        }
    // The textures differ from cell to cell.
    EXPECT_NE(std::vector<uint8_t>(t.textures.begin(), t.textures.begin() + bw * bh),
              std::vector<uint8_t>(t.textures.begin() + bw * bh, t.textures.begin() + 2 * bw * bh));
}

// x = 10.5 is half a pixel into the second block and inside its bevel of 2, while y = 15 is
// mid-block. Zoom and bevel displacement are neutral, so only the texture could move the point,
// and it must not.
TEST(GlassBlockTransform, PlainEdgesSkipTheTextureOnBevels) {
    CGlassBlock t;
    ASSERT_TRUE(t.Setup(40, 30, 10, 10, 2, 0, true, 1, 0.3, 0.5));
    double sx, sy;
    ASSERT_TRUE(t.Map(10.5, 15, &sx, &sy));  // on a left bevel
    EXPECT_DOUBLE_EQ(sx, 10.5);
    EXPECT_DOUBLE_EQ(sy, 15);
}

// Zoom, bevel and texture are all active, yet points outside the grid come back unchanged and
// unclamped. The far edges are exclusive, so x = 24 is already outside. -0.5 would truncate to
// cell 0, and 1e12 does not fit an int, so the range has to be tested before converting.
TEST(GlassBlockTransform, PointsOffTheGridStayWhereTheyAre) {
    CGlassBlock t;
    ASSERT_TRUE(t.Setup(20, 10, 6, 4, 1, 3, false, 0.5, 0.2, 1));
    // The grid is 4 x 3 cells of 6 x 4: it ends at x 24, y 12.
    const double points[][2] = {{-0.5, 3}, {4, -2}, {24, 3}, {30, 3}, {5, 12}, {1e12, 1e12}, {NAN, 2}};
    for (const auto& p : points) {
        double sx = 0, sy = 0;
        ASSERT_TRUE(t.Map(p[0], p[1], &sx, &sy));
        // NaN never equals itself, so that point needs its own check; its y must still come
        // through.
        if (std::isnan(p[0])) {
            EXPECT_TRUE(std::isnan(sx));
        } else {
            EXPECT_EQ(sx, p[0]);
        }
        EXPECT_EQ(sy, p[1]);
    }
}

// Block sizes are divisors when a point's cell is found, so neither may be 0; an image without
// height is refused as well.
TEST(GlassBlockTransform, RefusedSetups) {
    CGlassBlock a, b, c;
    EXPECT_FALSE(a.Setup(10, 10, 0, 4, 1, 1, false, 1, 1, 1));
    EXPECT_FALSE(b.Setup(10, 10, 4, 0, 1, 1, false, 1, 1, 1));
    EXPECT_FALSE(c.Setup(10, 0, 4, 4, 1, 1, false, 1, 1, 1));
}
