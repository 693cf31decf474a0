// The gradient-noise objects: the improved noise against a port of the
// published reference, the reference noise's tables against the drawing
// order redone here, its noise against the reference formula, and the
// zero-length gradient draws.
#include "geometry/noise/perlin_noise.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "core/random.h"
#include "geometry/noise/improved_perlin_noise.h"

namespace {

// ---- improved noise ----

// Perlin's published improved noise, written as he wrote it (branches in
// grad, floor on every coordinate), over the library's copy of the
// published permutation.
struct ReferenceImprovedNoise {
    int p[512];
    ReferenceImprovedNoise() {
        for (int i = 0; i < 256; ++i) p[256 + i] = p[i] = px::kImprovedNoisePermutation[i];
    }
    static double fade(double t) { return t * t * t * (t * (t * 6 - 15) + 10); }
    static double lerp(double t, double a, double b) { return a + t * (b - a); }
    static double grad(int hash, double x, double y, double z) {
        int h = hash & 15;
        double u = h < 8 ? x : y, v = h < 4 ? y : h == 12 || h == 14 ? x : z;
        return ((h & 1) == 0 ? u : -u) + ((h & 2) == 0 ? v : -v);
    }
    double noise(double x, double y, double z) const {
        int X = (int)std::floor(x) & 255, Y = (int)std::floor(y) & 255, Z = (int)std::floor(z) & 255;
        x -= std::floor(x);
        y -= std::floor(y);
        z -= std::floor(z);
        double u = fade(x), v = fade(y), w = fade(z);
        int A = p[X] + Y, AA = p[A] + Z, AB = p[A + 1] + Z, B = p[X + 1] + Y, BA = p[B] + Z, BB = p[B + 1] + Z;
        return lerp(w,
                    lerp(v, lerp(u, grad(p[AA], x, y, z), grad(p[BA], x - 1, y, z)),
                         lerp(u, grad(p[AB], x, y - 1, z), grad(p[BB], x - 1, y - 1, z))),
                    lerp(v, lerp(u, grad(p[AA + 1], x, y, z - 1), grad(p[BA + 1], x - 1, y, z - 1)),
                         lerp(u, grad(p[AB + 1], x, y - 1, z - 1), grad(p[BB + 1], x - 1, y - 1, z - 1))));
    }
};

TEST(ImprovedPerlinNoise, PermutationIsThePublishedOne) {
    std::vector<int> seen(256, 0);
    for (uint8_t v : px::kImprovedNoisePermutation) ++seen[v];
    for (int c : seen) EXPECT_EQ(c, 1);
    // The value quoted with the published reference.
    CPXImprovedPerlinNoise noise;
    EXPECT_NEAR(noise.Noise(3.14, 42, 7), 0.13691995878400012, 1e-15);
    for (int i = 0; i < 256; ++i) EXPECT_EQ(noise.permutation[i], noise.permutation[256 + i]);
}

TEST(ImprovedPerlinNoise, MatchesTheReferenceEverywhere) {
    const ReferenceImprovedNoise reference;
    CPXImprovedPerlinNoise noise;
    px::Srand(7);
    double lo = 0, hi = 0;
    for (int i = 0; i < 20000; ++i) {
        // Coordinates across many cells, negative ones and the wrap at 256.
        const double x = (static_cast<double>(px::Rand()) - 16384.0) / 37.0;
        const double y = (static_cast<double>(px::Rand()) - 16384.0) / 91.0;
        const double z = (static_cast<double>(px::Rand()) - 8192.0) / 13.0;
        const double n = noise.Noise(x, y, z);
        ASSERT_NEAR(n, reference.noise(x, y, z), 1e-12) << x << " " << y << " " << z;
        lo = std::min(lo, n);
        hi = std::max(hi, n);
    }
    EXPECT_LT(lo, -0.5);
    EXPECT_GT(hi, 0.5);
    EXPECT_GE(lo, -1.1);
    EXPECT_LE(hi, 1.1);
    // Two objects are the same noise, and the run form equals the single one.
    CPXImprovedPerlinNoise other;
    const double xs[3] = {0.25, -7.5, 300.125}, ys[3] = {1.5, 2.75, -0.5};
    double out[3];
    other.NoiseRun(xs, ys, 0.3, out, 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(out[i], noise.Noise(xs[i], ys[i], 0.3));
}

// ---- reference noise ----

double DrawOf(uint32_t d) { return (static_cast<int>(d % 512) - 256) / 256.0; }

// The tables of the reference noise redone from the generator in the order
// they are drawn.
struct ExpectedTables {
    int p[514];
    double g1[514], g2[514][2], g3[514][3];
    ExpectedTables() = default;
    explicit ExpectedTables(uint32_t seed) {
        px::Srand(seed);
        DrawFromGenerator();
    }
    // From the generator's state as it stands.
    void DrawFromGenerator() {
        for (int i = 0; i < 256; ++i) {
            p[i] = i;
            g1[i] = DrawOf(px::Rand());
            g2[i][0] = DrawOf(px::Rand());
            g2[i][1] = DrawOf(px::Rand());
            const double s2 = std::sqrt(g2[i][0] * g2[i][0] + g2[i][1] * g2[i][1]);
            if (s2 != 0) {
                g2[i][0] = g2[i][0] / s2;
                g2[i][1] = g2[i][1] / s2;
            }
            for (double& g : g3[i]) g = DrawOf(px::Rand());
            const double s3 = std::sqrt(g3[i][0] * g3[i][0] + g3[i][1] * g3[i][1] + g3[i][2] * g3[i][2]);
            if (s3 != 0)
                for (double& g : g3[i]) g = g / s3;
        }
        for (int i = 255; i > 0; --i) std::swap(p[i], p[px::Rand() % 256]);
        for (int i = 0; i < 258; ++i) {
            p[256 + i] = p[i];
            g1[256 + i] = g1[i];
            std::memcpy(g2[256 + i], g2[i], sizeof g2[i]);
            std::memcpy(g3[256 + i], g3[i], sizeof g3[i]);
        }
    }
};

void ExpectTablesEqual(const CPXPerlinNoise& noise, const ExpectedTables& expected) {
    for (int i = 0; i < 514; ++i) {
        ASSERT_EQ(noise.p[i], expected.p[i]) << i;
        ASSERT_EQ(noise.g1[i], expected.g1[i]) << i;
        for (int c = 0; c < 2; ++c) ASSERT_EQ(noise.g2[i][c], expected.g2[i][c]) << i;
        for (int c = 0; c < 3; ++c) ASSERT_EQ(noise.g3[i][c], expected.g3[i][c]) << i;
    }
}

// The reference three-dimensional noise over given tables.
double ReferenceNoise3(const ExpectedTables& t, double x, double y, double z) {
    auto setup = [](double v, int& b0, int& b1, double& r0, double& r1) {
        const double s = v + 4096.0;
        b0 = ((int)s) & 255;
        b1 = (b0 + 1) & 255;
        r0 = s - (int)s;
        r1 = r0 - 1.0;
    };
    auto curve = [](double s) { return s * s * (3. - 2. * s); };
    auto lerp = [](double s, double a, double b) { return a + s * (b - a); };
    int bx0, bx1, by0, by1, bz0, bz1;
    double rx0, rx1, ry0, ry1, rz0, rz1;
    setup(x, bx0, bx1, rx0, rx1);
    setup(y, by0, by1, ry0, ry1);
    setup(z, bz0, bz1, rz0, rz1);
    const int i = t.p[bx0], j = t.p[bx1];
    const int b00 = t.p[i + by0], b10 = t.p[j + by0], b01 = t.p[i + by1], b11 = t.p[j + by1];
    const double sx = curve(rx0), sy = curve(ry0), sz = curve(rz0);
    auto at = [&](int k, double rx, double ry, double rz) {
        return rx * t.g3[k][0] + ry * t.g3[k][1] + rz * t.g3[k][2];
    };
    const double c = lerp(sy, lerp(sx, at(b00 + bz0, rx0, ry0, rz0), at(b10 + bz0, rx1, ry0, rz0)),
                          lerp(sx, at(b01 + bz0, rx0, ry1, rz0), at(b11 + bz0, rx1, ry1, rz0)));
    const double d = lerp(sy, lerp(sx, at(b00 + bz1, rx0, ry0, rz1), at(b10 + bz1, rx1, ry0, rz1)),
                          lerp(sx, at(b01 + bz1, rx0, ry1, rz1), at(b11 + bz1, rx1, ry1, rz1)));
    return lerp(sz, c, d);
}

TEST(ReferencePerlinNoise, TablesFollowTheDrawingOrderAndAreReproducible) {
    const ExpectedTables expected(12345);
    const uint32_t nextAfter = px::Rand();
    px::Srand(12345);
    CPXPerlinNoise noise;
    EXPECT_EQ(noise.error, 0u);
    EXPECT_EQ(noise.tablesBuilt, 1);
    ExpectTablesEqual(noise, expected);
    EXPECT_EQ(px::Rand(), nextAfter);  // 6 * 256 + 255 draws, no more

    px::Srand(12345);
    CPXPerlinNoise again;
    EXPECT_EQ(0, std::memcmp(again.g3, noise.g3, sizeof noise.g3));
    CPXPerlinNoise next;  // on the generator where `again` left it
    EXPECT_NE(0, std::memcmp(next.g3, noise.g3, sizeof noise.g3));

    // Init draws a second set: the tables of the next seed state.
    px::Srand(12345);
    CPXPerlinNoise twice;
    twice.Init();
    px::Srand(12345);
    ExpectedTables first, second;
    first.DrawFromGenerator();
    second.DrawFromGenerator();
    ExpectTablesEqual(twice, second);
}

TEST(ReferencePerlinNoise, NoiseIsTheReferenceFormula) {
    const ExpectedTables tables(99);
    px::Srand(99);
    CPXPerlinNoise noise;
    px::Srand(3);
    for (int i = 0; i < 20000; ++i) {
        const double x = (static_cast<double>(px::Rand()) - 16384.0) / 29.0;
        const double y = (static_cast<double>(px::Rand()) - 16384.0) / 53.0;
        const double z = (static_cast<double>(px::Rand()) - 16384.0) / 11.0;
        ASSERT_NEAR(noise.Noise(x, y, z), ReferenceNoise3(tables, x, y, z), 1e-12);
    }
    // Whole-numbered points sit on the lattice, where the noise is 0.
    for (int x = -5; x <= 5; ++x)
        for (int y = -5; y <= 5; ++y) EXPECT_EQ(noise.Noise(x, y, 0.0), 0.0);
}

// ---- zero-length gradients ----

constexpr uint32_t kMul = 214013u, kAdd = 2531011u;

// The inverse of the multiplier modulo 2^32 (Newton's iteration).
uint32_t InverseOfMul() {
    uint32_t inv = kMul;
    for (int i = 0; i < 5; ++i) inv *= 2u - kMul * inv;
    return inv;
}

// The generator state before `state`.
uint32_t StepBack(uint32_t state) { return (state - kAdd) * InverseOfMul(); }
uint32_t StepOn(uint32_t state) { return state * kMul + kAdd; }
// A draw of 0: the value's low nine bits are 256.
bool DrawsZero(uint32_t state) { return ((state >> 16) & 511u) == 256u; }

// Bits 16..24 of a state decide whether its draw is 0, and they depend only
// on the bits below them of the state before, so the states whose draw is 0
// are 2^16 choices of bits 0..15 (bits 25..31 are free).
constexpr uint32_t kZeroDrawState = 1u << 24;

// A seed whose draws number first and first + 1 (1-based) both give 0.
uint32_t SeedWithTwoZeroDraws(int first) {
    for (uint32_t low = 0; low < 0x10000u; ++low) {
        const uint32_t state = kZeroDrawState | low;
        if (!DrawsZero(StepOn(state))) continue;
        uint32_t seed = state;
        for (int k = 0; k < first; ++k) seed = StepBack(seed);
        return seed;
    }
    ADD_FAILURE() << "no two zero draws in a row";
    return 0;
}

TEST(ReferencePerlinNoise, ZeroLengthGradientsStayZeroWithoutNaN) {
    // Three zero draws in a row never come from this generator, so a zero
    // g3 cannot be drawn; two in a row can, as g2[0] (draws 2 and 3).
    for (uint32_t low = 0; low < 0x10000u; ++low) {
        const uint32_t second = StepOn(kZeroDrawState | low);
        ASSERT_FALSE(DrawsZero(second) && DrawsZero(StepOn(second)));
    }
    const uint32_t seed = SeedWithTwoZeroDraws(2);
    const ExpectedTables expected(seed);
    const uint32_t nextAfter = px::Rand();
    px::Srand(seed);
    CPXPerlinNoise noise;
    EXPECT_EQ(px::Rand(), nextAfter) << "the zero vector changed the number of draws";
    ExpectTablesEqual(noise, expected);
    // g2 is not shuffled: entry 0 and its copy at 256 are the zero vector.
    for (int k : {0, 256}) EXPECT_TRUE(noise.g2[k][0] == 0.0 && noise.g2[k][1] == 0.0) << k;
    for (int i = 0; i < 514; ++i)
        for (double g : noise.g2[i]) ASSERT_FALSE(std::isnan(g)) << i;
    for (double x = -3; x < 300; x += 0.37)
        for (double y = -2; y < 4; y += 0.91) ASSERT_FALSE(std::isnan(noise.Noise(x, y, 0.5)));
}

}  // namespace
