// The slices of the gradient-noise objects: where each pixel samples the
// noise, how a value becomes a byte, the packed rows, progress and
// cancellation, and a failing noise.
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/random.h"
#include "geometry/noise/improved_perlin_noise.h"
#include "geometry/noise/perlin_noise.h"
#include "px6/px6_errors.h"
#include "support/test_support.h"
#include "support/test_platform.h"

namespace {

// Noise that returns a value chosen by the test and keeps the points asked.
class FakeNoise final : public CPXPerlinBase {
public:
    // The point is stored before the throw check, so a call that throws still leaves its point
    // behind and points.size() counts the current call.
    double Noise(double x, double y, double z) override {
        points.push_back({x, y, z});
        // With throwAt = 5 the first five calls return and the sixth throws; the default of -1
        // turns throwing off.
        if (throwAt >= 0 && static_cast<int>(points.size()) > throwAt) throw std::runtime_error("fake");
        return value(x, y, z);
    }
    void Init() override {}
    void NoiseRun(const double* x, const double* y, double z, double* out, uint32_t count) override {
        // Running each sample through Noise keeps points in sample order for runs as well as
        // single calls, and lets a throw stop a run partway.
        for (uint32_t i = 0; i < count; ++i) out[i] = Noise(x[i], y[i], z);
    }
    struct Point {
        double x, y, z;
    };
    std::vector<Point> points;
    // A plain function pointer takes only lambdas without captures, so a test that varies the
    // value has to pass it through a static.
    double (*value)(double, double, double) = [](double, double, double) { return 0.0; };
    int throwAt = -1;
};

TEST(NoiseSlice, SamplesTheRotatedAndScaledPlane) {
    struct Case {
        double scale, z, xOffset, yOffset, angle, centreX, centreY;
    } cases[] = {
        {1.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0},
        {0.25, 1.5, 3.0, -2.0, 0.0, 0.0, 0.0},
        {2.0, -0.5, 1.0, 1.0, 0.7, 10.0, -4.0},
        {0.1, 3.0, -5.5, 2.25, -2.5, 1.0, 1.0},
    };
    const uint32_t width = 300, height = 3;  // rows longer than one run of samples
    for (const Case& c : cases) {
        FakeNoise noise;
        std::vector<double> image(width * height);
        ASSERT_TRUE(noise.GetSliceDouble(image.data(), width, height, width, c.scale, c.z, c.xOffset, c.yOffset,
                                         c.angle, c.centreX, c.centreY, 0));
        // One sample per pixel, and checked before the loops below index points by y * width + x.
        ASSERT_EQ(noise.points.size(), image.size());
        const double cs = std::cos(c.angle), sn = std::sin(c.angle);
        for (uint32_t y = 0; y < height; ++y)
            for (uint32_t x = 0; x < width; ++x) {
                // Scale and offset come first and the centre is subtracted last, so the rotation
                // turns about the centre. In the third case pixel (0, 0) gives px = 0 * 2 + 1 - 10
                // = -9 and py = 0 + 1 + 4 = 5.
                const double px = x * c.scale + c.xOffset - c.centreX;
                const double py = y * c.scale + c.yOffset - c.centreY;
                const FakeNoise::Point& p = noise.points[y * width + x];
                // Compared without tolerance, so these expressions must round exactly as the slice
                // does; reordering the sums here can break the test.
                ASSERT_EQ(p.x, px * cs + py * sn + c.centreX);
                ASSERT_EQ(p.y, py * cs - px * sn + c.centreY);
                ASSERT_EQ(p.z, c.z);
            }
    }
}

TEST(NoiseSlice, BytesAreTruncatedAndLimited) {
    // The bytes fit 127 + n * 128, truncated and then limited to 0 .. 255: 0.99 gives 253.72 and
    // so 253, 2.0 gives 383 and so 255. NaN is expected as 0.
    struct Case {
        double n;
        uint8_t byte;
    } cases[] = {{0.0, 127}, {1.0, 255}, {-1.0, 0}, {-0.9999, 0}, {0.5, 191}, {-0.5, 63},
                 {0.99, 253}, {2.0, 255}, {-3.0, 0}, {1e300, 255}, {-1e300, 0}, {NAN, 0}};
    for (const Case& c : cases) {
        // Static because the lambda below must stay free of captures to convert to the function
        // pointer.
        static double value;
        value = c.n;
        FakeNoise noise;
        noise.value = [](double, double, double) { return value; };
        // No case expects 1, so a byte the slice failed to write shows up as a mismatch.
        uint8_t byte = 1;
        ASSERT_TRUE(noise.GetSlice8Bit(&byte, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0));
        EXPECT_EQ(byte, c.byte) << c.n;
        double d = 0;
        ASSERT_TRUE(noise.GetSliceDouble(&d, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0));
        // NaN compares unequal to itself, so it is left out. The other values must come back
        // unlimited, 1e300 included.
        if (!std::isnan(c.n)) {
            EXPECT_EQ(d, c.n);
        }
    }
}

TEST(NoiseSlice, WholeNumberedLatticeGivesMidGreyForBothNoises) {
    px::Srand(5);
    CPXPerlinNoise reference;
    CPXImprovedPerlinNoise improved;
    for (CPXPerlinBase* noise : {static_cast<CPXPerlinBase*>(&reference), static_cast<CPXPerlinBase*>(&improved)}) {
        // The buffer holds 9 packed rows of 17 bytes although 40 is passed below; rows placed 40
        // apart would run past its 153 bytes.
        std::vector<uint8_t> image(17 * 9, 0);
        ASSERT_TRUE(noise->GetSlice8Bit(image.data(), 17, 9, 40, 1.0, 0.0, 0, 0, 0, 0, 0, 0));
        for (uint8_t v : image) ASSERT_EQ(v, 127);
    }
}

TEST(NoiseSlice, ArgumentsProgressAndCancellation) {
    FakeNoise noise;
    uint8_t bytes[12] = {};
    double doubles[4] = {};
    EXPECT_FALSE(noise.GetSlice8Bit(nullptr, 4, 3, 4, 1, 0, 0, 0, 0, 0, 0, 0));
    EXPECT_EQ(noise.error, PX_ERR_BADARG);
    EXPECT_FALSE(noise.GetSlice8Bit(bytes, 0, 3, 4, 1, 0, 0, 0, 0, 0, 0, 0));
    EXPECT_EQ(noise.error, PX_ERR_BADARG);
    EXPECT_FALSE(noise.GetSliceDouble(doubles, 4, 0, 4, 1, 0, 0, 0, 0, 0, 0, 0));
    EXPECT_EQ(noise.error, PX_ERR_BADARG);
    // The refused calls must return before taking a single sample.
    EXPECT_TRUE(noise.points.empty());

    {
        pxtest::ScopedProgressLogWith<SetProgressCallback> progress;
        EXPECT_TRUE(noise.GetSlice8Bit(bytes, 4, 3, 4, 1, 0, 0, 0, 0, 0, 0, 0));
        EXPECT_EQ(noise.error, 0u);
        // The first number is the index of the row, not a count of finished rows, so the last call
        // is (2, 3).
        const std::vector<std::pair<uint32_t, uint32_t>> rows = {{0, 3}, {1, 3}, {2, 3}};
        EXPECT_EQ(progress.log.calls, rows);
    }
    {
        // Inside another operation the slice reports nothing.
        pxtest::ScopedProgressLogWith<SetProgressCallback> progress;
        pxtest::ScopedNesting nesting;
        EXPECT_TRUE(noise.GetSlice8Bit(bytes, 4, 3, 4, 1, 0, 0, 0, 0, 0, 0, 0));
        EXPECT_TRUE(progress.log.calls.empty());
    }
    {
        pxtest::ScopedProgressLogWith<SetProgressCallback> progress(1);
        noise.value = [](double, double, double) { return 1.0; };
        // The slices above left other values in the buffer; without clearing it the check that row
        // 2 stays 0 would fail.
        std::fill(bytes, bytes + 12, 0);
        EXPECT_FALSE(noise.GetSlice8Bit(bytes, 4, 3, 4, 1, 0, 0, 0, 0, 0, 0, 0));
        EXPECT_EQ(noise.error, PX_ERR_CANCELLED);
        // Rows 0 and 1 were written before the callback stopped the slice.
        for (int i = 0; i < 8; ++i) EXPECT_EQ(bytes[i], 255);
        for (int i = 8; i < 12; ++i) EXPECT_EQ(bytes[i], 0);
    }
}

TEST(NoiseSlice, AFailingNoiseEndsTheSliceWithItsDebugLine) {
    PXTEST_NEEDS_STANDIN("debug-output capture");
    // Empties the captured text first, so that the line searched for below can only come from this
    // slice.
    Win32CompatClearDebugOutput();
    FakeNoise noise;
    // The sixth of the 16 samples throws, which puts the failure inside the slice and not at its
    // start.
    noise.throwAt = 5;
    uint8_t bytes[16] = {};
    EXPECT_FALSE(noise.GetSlice8Bit(bytes, 4, 4, 4, 1, 0, 0, 0, 0, 0, 0, 0));
    // The exception must not reach the caller: it ends as a FALSE result with this error code.
    EXPECT_EQ(noise.error, PX_ERR_UNSUPPORTED);
    EXPECT_NE(std::string(Win32CompatGetDebugOutput()).find("Possible bad Perlin object"), std::string::npos);
}

}  // namespace
