// The value noise: the hash functions against the wrapping formula worked
// in 64-bit arithmetic, the shuffle under the tick-count hook, the cell of
// negative coordinates, the octave sum and FillImage against OctaveNoise.
#include "geometry/noise/value_noise.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/random.h"
#include "px6/px6_errors.h"
#include "support/test_platform.h"
#include "support/test_support.h"

namespace {

// Fixes the tick count for the scope (the value noise seeds from it).
class ScopedTick {
public:
    explicit ScopedTick(DWORD tick) { Win32CompatSetTickCountOverride(&tick); }
    ~ScopedTick() { Win32CompatSetTickCountOverride(nullptr); }
};

struct HashCase {
    // One hash and its three constants, used as (n * n * a + b) * n + c on the scrambled n, modulo
    // 2^32.
    CPXValueNoise::Hash hash;
    int64_t a, b, c;
};
// The order matters: the shuffle test takes this list as the starting order of the hashes. The
// negative constants count modulo 2^32, so -771171059 acts as 3523796237.
const HashCase kHashes[8] = {
    {ValueNoiseHash1, 15731, 789221, -771171059}, {ValueNoiseHash2, 19979, 685511, 901034347},
    {ValueNoiseHash3, 18133, 741467, 992952869},  {ValueNoiseHash4, 10627, 784789, 901027397},
    {ValueNoiseHash5, 18757, 685511, -771171059}, {ValueNoiseHash6, 18133, 784789, 87623533},
    {ValueNoiseHash7, 15731, 685511, 992952869},  {ValueNoiseHash8, 19979, 784789, -771171059},
};

// The hash worked modulo 2^32 in 64-bit integers.
double ExpectedHash(const HashCase& h, double x, double y) {
    // The cast truncates toward zero, and the mask below then gives the two's complement bits:
    // (-1, -1) makes -58, which becomes 4294967238.
    const int64_t n0 = static_cast<int64_t>(y * 57.0 + x);
    const uint64_t m = 0xFFFFFFFFull;
    uint64_t n = static_cast<uint64_t>(n0) & m;
    n = (n ^ (n << 13)) & m;
    // n is below 2^32, so its square still fits in 64 bits before the mask.
    uint64_t v = (n * n) & m;
    v = (v * static_cast<uint64_t>(h.a) + static_cast<uint64_t>(h.b)) & m;
    v = (v * n + static_cast<uint64_t>(h.c)) & m;
    // Keeping 31 bits leaves 0 .. 2^31 - 1, and dividing by 2^30 puts the result above -1 and at
    // most 1. At (0, 0) n is 0 and only c remains: 901034347 gives about 0.16.
    v &= 0x7FFFFFFFull;
    return 1.0 - static_cast<double>(v) / 1073741824.0;
}

TEST(ValueNoiseHash, WrapsIn32Bits) {
    // The sums y * 57 + x all stay within a signed 32-bit integer; the largest in size is 5 -
    // 1995000000 = -1994999995.
    const double points[][2] = {{0, 0},      {1, 0},         {0, 1},        {-1, -1},       {12345, 678},
                                {-40000, 3}, {2e6, -1e6},    {37.0, 1e7},   {-3.0e7, 2.0},  {5, -35000000}};
    for (const HashCase& h : kHashes)
        for (const auto& p : points) {
            const double v = h.hash(p[0], p[1]);
            EXPECT_EQ(v, ExpectedHash(h, p[0], p[1])) << p[0] << ", " << p[1];
            EXPECT_GE(v, -1.0);
            EXPECT_LE(v, 1.0);
        }
}

TEST(ValueNoise, ShuffleIsFisherYatesOnTheTickSeededGenerator) {
    PXTEST_NEEDS_STANDIN("the tick-count hook");
    for (DWORD tick : {DWORD{0}, DWORD{1}, DWORD{123456789}, DWORD{0xFFFFFFFFu}}) {
        ScopedTick fixed(tick);
        px::Srand(tick);
        CPXValueNoise::Hash expected[8];
        for (int i = 0; i < 8; ++i) expected[i] = kHashes[i].hash;
        // Seven swaps, so seven draws. The modulus shrinks with i, which lets an entry stay where
        // it is.
        for (uint32_t i = 7; i > 0; --i) std::swap(expected[i], expected[px::Rand() % (i + 1)]);
        // The eighth draw. Getting the same value after the construction shows that the
        // constructor took exactly seven draws.
        const uint32_t nextAfter = px::Rand();

        px::Srand(tick + 77);  // the construction reseeds whatever came before
        CPXValueNoise noise;
        for (int i = 0; i < 8; ++i) EXPECT_EQ(noise.hashes[i], expected[i]) << tick << " " << i;
        EXPECT_EQ(px::Rand(), nextAfter);
        EXPECT_EQ(noise.error, 0u);
        EXPECT_EQ(noise.persistence, 0.5);
        EXPECT_EQ(noise.octaves, 3);
    }
}

// corners / 16 + sides / 8 + centre / 4.
double Smooth(CPXValueNoise::Hash h, double ix, double iy) {
    // The weights add up to one: 4 / 16 + 4 / 8 + 1 / 4. The results are compared exactly, so the
    // order of the sums counts too.
    const double corners = (h(ix + 1, iy - 1) + h(ix - 1, iy - 1) + h(ix - 1, iy + 1) + h(ix + 1, iy + 1)) * 0.0625;
    const double sides = (h(ix + 1, iy) + h(ix - 1, iy) + h(ix, iy - 1) + h(ix, iy + 1)) * 0.125;
    return sides + corners + h(ix, iy) * 0.25;
}

double Cosine(double a, double b, double t) {
    // The shortened pi is part of the expected result; a more exact constant would change the last
    // digits and fail the exact comparisons. Cosine is even, so t = -0.5 weighs the same as t =
    // 0.5.
    const double f = (1 - std::cos(t * 3.141596)) * 0.5;
    return a * (1 - f) + b * f;
}

// One octave at (x, y) with the cell (ix, iy) given.
double OneOctave(CPXValueNoise::Hash h, double x, double y, double ix, double iy) {
    // The fractions turn negative for negative coordinates, because the cell is truncated: x =
    // -0.5 in cell 0 gives fx = -0.5.
    const double fx = x - ix, fy = y - iy;
    return Cosine(Cosine(Smooth(h, ix, iy), Smooth(h, ix + 1, iy), fx),
                  Cosine(Smooth(h, ix, iy + 1), Smooth(h, ix + 1, iy + 1), fx), fy);
}

TEST(ValueNoise, OctavesSumTermsAndNegativeCoordinatesTruncateTowardZero) {
    // Must stand before the noise is constructed, since the constructor seeds its shuffle from the
    // tick count.
    ScopedTick fixed(42);
    CPXValueNoise noise;
    noise.octaves = 2;  // one term: the first hash of the list at frequency 1
    // ix and iy are the expected cell: -1.75 belongs to cell -1, where rounding down would give
    // -2.
    struct Case {
        double x, y, ix, iy;
    } cases[] = {{-0.5, 0.25, 0, 0}, {-1.75, -2.5, -1, -2}, {3.5, -0.25, 3, 0}, {0.0, 0.0, 0, 0}};
    for (const Case& c : cases) {
        double expected = OneOctave(noise.hashes[0], c.x, c.y, c.ix, c.iy);
        expected = std::max(-1.0, std::min(1.0, expected));
        EXPECT_EQ(noise.OctaveNoise(c.x, c.y), expected) << c.x << ", " << c.y;
    }

    // Four octaves: three terms, at 2^i with persistence^i, limited to -1 .. 1.
    noise.octaves = 4;
    noise.persistence = 0.7;
    for (double x = -3.3; x < 4; x += 0.9)
        for (double y = -2.1; y < 3; y += 1.3) {
            double total = 0;
            for (int i = 0; i < 3; ++i) {
                // The cell is taken after scaling: x = -3.3 at frequency 4 is -13.2 and lies in
                // cell -13.
                const double f = std::pow(2.0, i), sx = x * f, sy = y * f;
                total += OneOctave(noise.hashes[i], sx, sy, std::trunc(sx), std::trunc(sy)) * std::pow(0.7, i);
            }
            EXPECT_EQ(noise.OctaveNoise(x, y), std::max(-1.0, std::min(1.0, total)));
        }
    // The sum has octaves - 1 terms, so one octave or fewer adds nothing and gives 0.
    for (int32_t octaves : {1, 0, -5}) {
        noise.octaves = octaves;
        EXPECT_EQ(noise.OctaveNoise(1.3, 2.7), 0.0);
    }
}

TEST(ValueNoise, FillImageIsTheOctaveNoiseOfEveryPixel) {
    ScopedTick fixed(2024);
    struct Case {
        int32_t octaves;
        double persistence, scale;
    } cases[] = {{4, 0.5, 0.05}, {8, 0.8, 0.3}, {3, 0.5, -0.2}, {6, 1.5, 1.0}};
    const uint32_t width = 37, height = 11;
    const int32_t stride = 40;
    for (const Case& c : cases) {
        CPXValueNoise noise;
        // Each row has 37 pixels and 3 bytes of padding; the fill value shows whether the padding
        // was touched.
        std::vector<uint8_t> image(stride * height, 0xEE);
        ASSERT_TRUE(noise.FillImage(image.data(), width, height, stride, c.octaves, c.persistence, c.scale));
        // FillImage leaves its settings in the object, and the OctaveNoise calls below depend on
        // them.
        EXPECT_EQ(noise.octaves, c.octaves);
        EXPECT_EQ(noise.persistence, c.persistence);
        for (uint32_t y = 0; y < height; ++y) {
            for (uint32_t x = 0; x < width; ++x) {
                const double v = noise.OctaveNoise(x * c.scale, y * c.scale);
                // The product is truncated before 127 is added: -0.001 * 128 becomes 0 and gives
                // 127, where truncating the whole sum would give 126.
                const int expected = std::max(0, std::min(255, 127 + static_cast<int>(v * 128.0)));
                ASSERT_EQ(image[y * stride + x], expected) << x << ", " << y;
            }
            for (int32_t x = width; x < stride; ++x) ASSERT_EQ(image[y * stride + x], 0xEE);
        }
    }
}

TEST(ValueNoise, OctaveCountsAtTheEdges) {
    const uint32_t width = 24, height = 8;
    CPXValueNoise noise;  // one hash order for every fill
    auto fill = [&](int32_t octaves) {
        std::vector<uint8_t> image(width * height);
        EXPECT_TRUE(noise.FillImage(image.data(), width, height, width, octaves, 0.5, 0.37));
        return image;
    };
    // No terms means noise 0 and byte 127 everywhere. INT32_MIN is the count from which one cannot
    // be subtracted in 32 bits.
    for (int32_t flat : {1, 0, -1, INT32_MIN}) {
        const std::vector<uint8_t> image = fill(flat);
        for (uint8_t v : image) ASSERT_EQ(v, 127) << flat;
    }
    // Counts above 8 give the image of 8, so seven terms are the most that are summed.
    EXPECT_EQ(fill(9), fill(8));
    EXPECT_EQ(fill(1000), fill(8));
    EXPECT_NE(fill(8), fill(7));

    // Rows bottom-up through a negative stride.
    std::vector<uint8_t> flipped(width * height);
    // The pointer addresses the last row in memory and the stride of -24 walks back to the first.
    ASSERT_TRUE(noise.FillImage(flipped.data() + (height - 1) * width, width, height, -int32_t{width}, 5, 0.5, 0.37));
    const std::vector<uint8_t> upright = fill(5);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) ASSERT_EQ(flipped[(height - 1 - y) * width + x], upright[y * width + x]);

    EXPECT_FALSE(noise.FillImage(nullptr, width, height, width, 4, 0.5, 1));
    EXPECT_EQ(noise.error, PX_ERR_BADARG);
    uint8_t one = 0;
    EXPECT_FALSE(noise.FillImage(&one, 0, 1, 1, 4, 0.5, 1));
    EXPECT_EQ(noise.error, PX_ERR_BADARG);
    EXPECT_FALSE(noise.FillImage(&one, 1, 0, 1, 4, 0.5, 1));
    EXPECT_EQ(noise.error, PX_ERR_BADARG);
}

}  // namespace
