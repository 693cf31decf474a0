// Coloured noise: each kind equals its generator run on its own at the same
// generator state (or tick count), the random kinds by their distributions,
// the HSV colouring against a numpy reference, and every guarded failure.
#include "render/effects/coloured_noise.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "core/random.h"
#include "core/scratch_alloc.h"
#include "filters/img_filter.h"
#include "filters/noise.h"
#include "geometry/noise/improved_perlin_noise.h"
#include "geometry/noise/perlin_noise.h"
#include "geometry/noise/value_noise.h"
#include "px6/px6_errors.h"
#include "support/test_platform.h"
#include "support/test_support.h"

namespace {

using Bytes = std::vector<uint8_t>;
constexpr uint32_t kGrey = 0x808080;  // saturation 0: each pixel is (v, v, v)

// Falls linearly from 1.0 at amount 0 through 0.505 at 50 to 0.01 at 100, so it never reaches 0;
// larger amounts count as 100.
double ScaleOf(uint32_t amount) { return 1.0 - 0.99 * std::min(amount, 100u) / 100.0; }

// The effect at a generator seed; the image rows are stride bytes apart.
Bytes Effect(uint32_t seed, uint32_t width, uint32_t height, uint32_t colour, uint32_t amount, uint32_t kind,
             uint32_t* code = nullptr) {
    px::Srand(seed);
    // The 0xCD filling marks bytes that the effect has not written, which the out-of-memory checks
    // look for.
    Bytes image(width * 3 * height, 0xCD);
    OperationStatus st;
    const bool ok = FillColoredNoise(image.data(), width, height, width * 3, colour, amount, kind, st);
    EXPECT_EQ(ok, st.error == 0);
    if (code) *code = st.error;
    return image;
}

// The grey image of a plane.
Bytes GreyOf(const Bytes& plane) {
    Bytes image;
    for (uint8_t v : plane) image.insert(image.end(), {v, v, v});
    return image;
}

// The plane of a kind, made by its generator at the same seed.
Bytes PlaneOf(uint32_t seed, uint32_t width, uint32_t height, uint32_t amount, uint32_t kind) {
    px::Srand(seed);
    // The additive kinds need the mid-grey 128 as their base; the first three branches of the
    // switch fill the plane with values of their own.
    Bytes plane(width * height, 128);
    const double scale = ScaleOf(amount);
    const double variance = std::min(amount, 100u) * 100.0;
    CPXImgFilterT<unsigned char> filter;
    switch (kind) {
        case px::kColouredNoisePerlin: {
            CPXPerlinNoise noise;
            EXPECT_TRUE(noise.GetSlice8Bit(plane.data(), width, height, width, scale, 0.0, 0, 0, 0, 0, 0, 0));
            break;
        }
        case px::kColouredNoiseImprovedPerlin: {
            // Must be the first number drawn after the seeding, as the effect at the same seed has
            // to reach the same z. A remainder of 0 gives 1.0 and 999 gives -0.998.
            const double z = 1.0 - (px::Rand() % 1000) / 500.0;
            CPXImprovedPerlinNoise noise;
            EXPECT_TRUE(noise.GetSlice8Bit(plane.data(), width, height, width, scale, z, 0, 0, 0, 0, 0, 0));
            break;
        }
        case px::kColouredNoiseValue: {
            CPXValueNoise noise;
            EXPECT_TRUE(noise.FillImage(plane.data(), width, height, width, 4, 0.5, scale));
            break;
        }
        case px::kColouredNoiseGaussian:
            EXPECT_TRUE(px::AddGaussianNoise(filter, plane.data(), width, height, 1, width, variance, 0.0, 0, 1));
            break;
        case px::kColouredNoiseNegativeExponential:
            EXPECT_TRUE(px::AddNegativeExponentialNoise(filter, plane.data(), width, height, 1, width, variance, 0, 1));
            break;
        case px::kColouredNoiseRayleigh:
            EXPECT_TRUE(px::AddRayleighNoise(filter, plane.data(), width, height, 1, width, variance, 0, 1));
            break;
        default:
            EXPECT_TRUE(px::AddUniformNoise(filter, plane.data(), width, height, 1, width, variance, 0.0, 0, 1));
            break;
    }
    return plane;
}

// The destructor clears the override even when an ASSERT leaves the test early, so a fixed tick
// count cannot leak into later tests.
class ScopedTick {
public:
    explicit ScopedTick(DWORD tick) { Win32CompatSetTickCountOverride(&tick); }
    ~ScopedTick() { Win32CompatSetTickCountOverride(nullptr); }
};

// PlaneOf and Effect each seed with 99 + amount themselves, so neither disturbs the other's
// sequence. The value noise is left out of the list because it depends on the tick count and has
// its own test.
TEST(ColouredNoise, EachKindIsItsGeneratorAtTheSameState) {
    const uint32_t width = 23, height = 9;
    for (uint32_t kind : {0u, 2u, 3u, 4u, 5u, 6u})
        for (uint32_t amount : {0u, 1u, 37u, 100u}) {
            const Bytes expected = GreyOf(PlaneOf(99 + amount, width, height, amount, kind));
            EXPECT_EQ(Effect(99 + amount, width, height, kGrey, amount, kind), expected) << kind << " " << amount;
        }
    // Amounts above 100 act as 100.
    for (uint32_t kind : {0u, 2u, 6u})
        EXPECT_EQ(Effect(5, width, height, kGrey, 250, kind), Effect(5, width, height, kGrey, 100, kind));
}

TEST(ColouredNoise, ValueNoiseKindIsFixedByTheTickCount) {
    PXTEST_NEEDS_STANDIN("the tick-count hook");
    // The override has to span PlaneOf and Effect, since the value noise of both must see one tick
    // count.
    ScopedTick fixed(31337);
    const uint32_t width = 30, height = 8;
    for (uint32_t amount : {0u, 20u, 90u}) {
        const Bytes expected = GreyOf(PlaneOf(1, width, height, amount, px::kColouredNoiseValue));
        // The seed before the call does not matter: the value noise reseeds.
        EXPECT_EQ(Effect(12345, width, height, kGrey, amount, px::kColouredNoiseValue), expected) << amount;
    }
}

TEST(ColouredNoise, FlatPlanesAtAmountZero) {
    struct Case {
        uint32_t kind;
        uint8_t level;
    } cases[] = {{0, 127}, {2, 128}, {5, 128}};
    for (const Case& c : cases) {
        // Amount 0 means a variance of 0, so kinds 2 and 5 add nothing to 128; kind 0 does not
        // start from that base and settles at 127.
        const Bytes image = Effect(8, 16, 16, kGrey, 0, c.kind);
        for (uint8_t v : image) ASSERT_EQ(v, c.level) << c.kind;
    }
}

struct Moments {
    double mean, variance;
};

// One byte per pixel is enough, since the images are grey. The variance is the mean of the squares
// less the square of the mean: 126 and 130 give 16388 - 16384 = 4.
Moments MomentsOf(const Bytes& image) {
    double sum = 0, squares = 0;
    const size_t n = image.size() / 3;
    for (size_t i = 0; i < n; ++i) {
        sum += image[3 * i];
        squares += double(image[3 * i]) * image[3 * i];
    }
    const double mean = sum / n;
    return {mean, squares / n - mean * mean};
}

TEST(ColouredNoise, RandomKindsFollowTheirDistributions) {
    const double pi = std::acos(-1.0);
    // Each value is truncated toward zero when it is added to 128, which
    // lowers the mean of the positive kinds by about 0.5.
    struct Case {
        // Small amounts keep the values mostly inside the byte range: uniform noise of variance
        // 1000 reaches about 55 either way, from 73 to 183. The Rayleigh row works out at a
        // variance of 100 and a mean near 146.6.
        uint32_t kind, amount;
        double mean, variance;
    } cases[] = {
        {2, 10, 128.0, 1000.0},                                        // Gaussian, sigma^2 = 1000
        {3, 1, 128.0 + std::sqrt(200.0) - 0.5, 200.0},                 // exponential, mean sqrt(2 var)
        {4, 1, 128.0 + std::sqrt(233.0 * pi / 2) - 0.5, (4 - pi) / 2 * 233.0},  // Rayleigh, s^2 = 2.3299 var
        {5, 10, 128.0, 1000.0},                                        // uniform over +-sqrt(3 var)
    };
    for (const Case& c : cases) {
        const Moments m = MomentsOf(Effect(2026, 256, 256, kGrey, c.amount, c.kind));
        // Over 65536 samples the mean of noise with variance 1000 strays by about 0.12, so 0.6
        // leaves room for chance and for the rough 0.5 correction.
        EXPECT_NEAR(m.mean, c.mean, 0.6) << c.kind;
        EXPECT_NEAR(m.variance, c.variance, 0.06 * c.variance) << c.kind;
    }
}

TEST(ColouredNoise, HsvColouringMatchesTheNumpyReference) {
    if (!pxtest::HaveTool("/usr/bin/python3")) GTEST_SKIP() << "needs /usr/bin/python3 with numpy";
    const uint32_t width = 64, height = 16;
    const uint32_t colours[] = {0x0000FF, 0x00FF00, 0xFF0000, 0x3366CC, 0x123456, 0xFFFFFF,
                                0x000000, 0x80FF80, 0x0A0B0C, 0xC0C0C1, 0x7F00FF, 0x00B4FF};
    // The plane of one seed through a grey colour, then every colour at that
    // seed: the numpy reference colours the plane.
    pxtest::TempDir dir;
    // The plane does not depend on the colour, so one grey image at this seed yields the values
    // that lie under each coloured one.
    const Bytes grey = Effect(77, width, height, kGrey, 60, px::kColouredNoiseGaussian);
    Bytes plane;
    for (size_t i = 0; i < grey.size(); i += 3) plane.push_back(grey[i]);
    Bytes jobs;
    // Each record is the colour and the plane size, four bytes each with the low byte first, then
    // the plane. The size of 1024 is written as 00 04 00 00.
    for (uint32_t colour : colours) {
        const uint32_t n = static_cast<uint32_t>(plane.size());
        for (int i = 0; i < 4; ++i) jobs.push_back(static_cast<uint8_t>(colour >> (8 * i)));
        for (int i = 0; i < 4; ++i) jobs.push_back(static_cast<uint8_t>(n >> (8 * i)));
        jobs.insert(jobs.end(), plane.begin(), plane.end());
    }
    FILE* f = std::fopen(dir.File("jobs").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(jobs.data(), 1, jobs.size(), f);
    std::fclose(f);
    const std::string script = std::string(PX6_TEST_DATA_DIR) + "/../render/effects/coloured_noise_reference.py";
    if (!pxtest::RunCommand("/usr/bin/python3 -c 'import numpy' 2>/dev/null"))
        GTEST_SKIP() << "needs numpy for /usr/bin/python3";
    ASSERT_TRUE(pxtest::RunCommand("/usr/bin/python3 '" + script + "' '" + dir.File("jobs") + "' '" +
                                   dir.File("expected") + "'"));
    const Bytes expected = pxtest::ReadFileBytes(dir.File("expected"));
    // 1024 values, 3 bytes and 12 colours make 36864. A mismatch must stop the test here, as
    // std::equal below would read past the end of a short reference.
    ASSERT_EQ(expected.size(), plane.size() * 3 * (sizeof colours / sizeof colours[0]));
    size_t at = 0;
    for (uint32_t colour : colours) {
        const Bytes image = Effect(77, width, height, colour, 60, px::kColouredNoiseGaussian);
        EXPECT_TRUE(std::equal(image.begin(), image.end(), expected.begin() + at)) << std::hex << colour;
        at += image.size();
    }
    // Pure red keeps only the value in red; white and black are greys.
    const Bytes red = Effect(77, width, height, 0x0000FF, 60, px::kColouredNoiseGaussian);
    for (size_t i = 0; i < plane.size(); ++i) {
        ASSERT_EQ(red[3 * i], plane[i]);
        ASSERT_EQ(red[3 * i + 1], 0);
        ASSERT_EQ(red[3 * i + 2], 0);
    }
    // A grey colour has no saturation, so its own brightness is dropped and even black yields the
    // plain grey plane.
    EXPECT_EQ(Effect(77, width, height, 0xFFFFFF, 60, px::kColouredNoiseGaussian), grey);
    EXPECT_EQ(Effect(77, width, height, 0x000000, 60, px::kColouredNoiseGaussian), grey);
}

TEST(ColouredNoise, GuardedFailuresWriteNothing) {
    const uint32_t width = 8, height = 4;
    // Three times 0x60000000 wraps to 0x20000000 in 32 bits, so a row size taken in 32 bits would
    // fit the huge stride and pass. A stride of 3 * width - 1 is one byte short of a row.
    struct Case {
        bool nullImage;
        uint32_t width, height, stride, kind;
    } cases[] = {
        {true, width, height, 3 * width, 0}, {false, 0, height, 3 * width, 0},       {false, width, 0, 3 * width, 0},
        {false, width, height, 3 * width, 7}, {false, width, height, 3 * width, 0xFFFFFFFF},
        {false, width, height, 3 * width - 1, 2}, {false, 0x60000000, height, 0xFFFFFFFF, 2},
    };
    for (const Case& c : cases) {
        // The buffer keeps 96 bytes whatever size a case claims, so the effect is called directly;
        // the helper Effect would allocate from the claimed size.
        Bytes image(3 * width * height, 0xCD);
        OperationStatus st;
        EXPECT_FALSE(FillColoredNoise(c.nullImage ? nullptr : image.data(), c.width, c.height, c.stride, kGrey, 10,
                                      c.kind, st));
        EXPECT_EQ(st.error, PX_ERR_BADARG) << c.width << " " << c.stride << " " << c.kind;
        for (uint8_t v : image) ASSERT_EQ(v, 0xCD);
    }
    // Running out of memory for the plane or a noise object: nothing written.
    for (uint32_t kind : {0u, 2u, 6u}) {
        const Bytes normal = Effect(4, width, height, kGrey, 50, kind);
        // Each count fails a later allocation. Once it exceeds the number of allocations the kind
        // makes, the call succeeds and has to match the normal image.
        for (int failing = 1; failing <= 4; ++failing) {
            px::gScratchAllocFailCountdown = failing;
            uint32_t code = 0;
            const Bytes image = Effect(4, width, height, kGrey, 50, kind, &code);
            // Switched off right after the call, because a countdown that has not run out would
            // fail an allocation made later.
            px::gScratchAllocFailCountdown = 0;
            if (code) {
                EXPECT_EQ(code, PX_ERR_OUTOFMEMORY);
                for (uint8_t v : image) ASSERT_EQ(v, 0xCD);
            } else {
                EXPECT_EQ(image, normal);
            }
        }
    }
}

}  // namespace
