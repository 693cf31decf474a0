// The SIMD overlay path: which object serves which call, equality with the
// generic driver where the two must agree, the differences the blend
// objects bring, bottom-up tops, progress, cancel and the pool.
#include "compose/overlay_simd_path.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "compose/overlay_engine.h"
#include "core/settings.h"
#include "core/simd.h"
#include "core/thread_state.h"
#include "core/worker_pool.h"
#include "px6.h"
#include "support/test_support.h"

namespace {

// The SIMD feature bits to switch off when a test needs the generic driver for comparison.
constexpr uint16_t kAllSimd = kCpuSse2 | kCpuSsse3 | kCpuSse41 | kCpuSse42 | kCpuAvx | kCpuAvx2;

// A test image that owns its samples. The views point into this storage, so they are valid only
// while the image lives and its vector is not resized.
template <typename T>
struct Image {
    Image(uint32_t w, uint32_t h, uint32_t c, uint32_t pad, uint32_t seed) : width(w), height(h), channels(c) {
        // The stride counts samples, not bytes, and includes the padding. The padding is filled
        // with random values as well.
        stride = w * c + pad;
        samples.resize(static_cast<size_t>(stride) * h);
        std::mt19937 rng(seed);
        for (T& v : samples) {
            if constexpr (std::is_same_v<T, float>)
                v = static_cast<float>(rng() % 1000) / 500.0f - 0.5f;
            else
                v = static_cast<T>(rng());
        }
    }
    CPXImgBufExtern<T> View() { return px::MakeView(samples.data(), width, height, channels, stride); }
    CPXImgBufExternConst<T> ConstView() const {
        return px::MakeConstView<T>(samples.data(), width, height, channels, stride);
    }
    uint32_t width, height, channels, stride;
    std::vector<T> samples;
};

template <typename T>
std::vector<T> RunOverlay(const Image<T>& bottom, const Image<T>& top, int x, int y, double opacity, uint32_t mode,
                          uint32_t flags, BOOL* ok = nullptr) {
    // The overlay works on a copy, so one bottom image can serve many runs. The returned samples
    // include the row padding, so comparing two runs also catches a write outside the pixels.
    Image<T> out = bottom;
    auto b = out.View();
    auto t = top.ConstView();
    CPXImgOverlay overlay;
    const BOOL r = overlay.OverlayImageTyped(b, t, x, y, opacity, 0.0, mode, flags);
    if (ok) *ok = r;
    return out.samples;
}

TEST(SimdOverlayChoice, ModesOpacitiesAndSampleKinds) {
    struct Case {
        uint32_t mode;
        double opacity;
        uint32_t kind;
        bool serves;
    };
    // For kind 0, mode 0 is served at any of the opacities tried, while 7 and 14 are served at 1.0
    // but not at 0.5. Kind 2 serves mode 5 even at 0.3.
    const Case cases[] = {
        {0, 0.5, 0, true},   {0, 1.0, 0, true},    {0, -1.0, 0, true},  {7, 1.0, 0, true},   {14, 1.0, 0, true},
        {39, 1.0, 0, true},  {7, 0.5, 0, false},   {14, 0.5, 0, false}, {1, 1.0, 0, false},  {9, 1.0, 0, false},
        {40, 1.0, 0, false}, {0, 0.3, 2, true},    {5, 0.3, 2, true},   {39, 1.5, 2, true},  {2, 1.0, 2, false},
        {14, 1.0, 2, false}, {0, 1.0, 1, false},   {7, 1.0, 3, false},
    };
    for (const Case& c : cases) {
        const bool sse = px::HasCpuFeature(kCpuSse2);
        // Kind 2 needs only AVX; the other kinds ask for AVX2. The expectation follows the
        // processor, so the table holds on machines without these features.
        const bool avx = px::HasCpuFeature(c.kind == 2 ? kCpuAvx : kCpuAvx2);
        EXPECT_EQ(UseSseBlend(c.mode, c.opacity, 0, c.kind), c.serves && sse) << c.mode << " " << c.kind;
        EXPECT_EQ(UseAvxBlend(c.mode, c.opacity, 0, c.kind), c.serves && avx) << c.mode << " " << c.kind;
        // With the features off both choices must be refused whatever the table says. The object
        // ends with the iteration, so the next case sees the real processor again.
        px::ScopedCpuFeaturesOff off(kAllSimd);
        EXPECT_FALSE(UseSseBlend(c.mode, c.opacity, 0, c.kind));
        EXPECT_FALSE(UseAvxBlend(c.mode, c.opacity, 0, c.kind));
    }
}

// At opacity 1 the 8-bit operations give the generic bytes, on every level.
TEST(SimdOverlayPath, ByteModesAtFullOpacityEqualTheGenericDriver) {
    // Placed at (-3, 2), the images share 26 columns and 7 rows. That is 78 samples a row, which
    // leaves 14 over after blocks of 16 or 32, so the handling of the row's end is tested too.
    const Image<unsigned char> bottom(37, 9, 3, 5, 1), top(29, 11, 3, 2, 2);
    for (uint32_t mode : {0u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 11u, 14u, 17u, 18u, 19u, 39u}) {
        for (uint32_t flags : {0x100000u, 0x100004u}) {
            std::vector<unsigned char> generic;
            {
                // The inner block limits how long the features stay off; without it the runs below
                // would use the generic driver as well and compare it with itself.
                px::ScopedCpuFeaturesOff off(kAllSimd);
                generic = RunOverlay(bottom, top, -3, 2, 1.0, mode, flags);
            }
            // The first value leaves the best available level in use, and the second removes AVX
            // so that the SSE object takes over.
            for (uint16_t off : {uint16_t(0), uint16_t(kCpuAvx | kCpuAvx2)}) {
                px::ScopedCpuFeaturesOff levelOff(off);
                EXPECT_EQ(RunOverlay(bottom, top, -3, 2, 1.0, mode, flags), generic)
                    << "mode " << mode << " flags " << flags << " off " << off;
            }
        }
    }
}

// Float modes at opacity 1 give the generic results r; below 1 the mixing
// is single precision in the objects, so they agree to rounding.
TEST(SimdOverlayPath, FloatModesFollowTheGenericDriver) {
    // At (2, -1) a row has 19 overlapping pixels, or 76 floats: a multiple of 4 but not of 8.
    const Image<float> bottom(23, 7, 4, 1, 3), top(19, 8, 4, 3, 4);
    for (uint32_t mode : {0u, 5u, 6u, 7u, 8u, 11u, 39u}) {
        for (double opacity : {1.0, 0.4, 1.5}) {
            std::vector<float> generic;
            {
                px::ScopedCpuFeaturesOff off(kAllSimd);
                // The reference for opacity 1.5 is the generic result at 1.0, so the SIMD objects
                // must treat values above 1 as full opacity.
                generic = RunOverlay(bottom, top, 2, -1, std::min(opacity, 1.0), mode, 0x100004u);
            }
            const auto simd = RunOverlay(bottom, top, 2, -1, opacity, mode, 0x100004u);
            for (size_t i = 0; i < simd.size(); ++i)
                ASSERT_NEAR(simd[i], generic[i], 1e-5) << "mode " << mode << " opacity " << opacity << " at " << i;
        }
    }
}

TEST(SimdOverlayPath, BlendBytesRoundingDiffersFromTheGenericCore) {
    const uint32_t noPool = 0x100000u;
    Image<unsigned char> bottom(20, 3, 1, 0, 1), top(20, 3, 1, 0, 2);
    // White over white at one half should stay white. The blend objects give 255, while the
    // generic core arrives at 254.
    std::fill(bottom.samples.begin(), bottom.samples.end(), 255);
    std::fill(top.samples.begin(), top.samples.end(), 255);
    EXPECT_EQ(RunOverlay(bottom, top, 0, 0, 0.5, 0, noPool), std::vector<unsigned char>(60, 255));
    {
        px::ScopedCpuFeaturesOff off(kAllSimd);
        EXPECT_EQ(RunOverlay(bottom, top, 0, 0, 0.5, 0, noPool), std::vector<unsigned char>(60, 254));
    }
    // Outside 0..1: 1.5 copies, -1 leaves the bottom; screen below full
    // opacity takes the generic path on every processor.
    EXPECT_EQ(RunOverlay(bottom, Image<unsigned char>(20, 3, 1, 0, 9), 0, 0, 1.5, 0, noPool),
              Image<unsigned char>(20, 3, 1, 0, 9).samples);
    EXPECT_EQ(RunOverlay(bottom, top, 0, 0, -1.0, 0, noPool), bottom.samples);
    const Image<unsigned char> b2(33, 4, 2, 1, 5), t2(33, 4, 2, 1, 6);
    // This run must come before the features are switched off below, since that lasts to the end
    // of the test.
    const auto simdScreen = RunOverlay(b2, t2, 0, 0, 0.5, 14, noPool);
    px::ScopedCpuFeaturesOff off(kAllSimd);
    EXPECT_EQ(RunOverlay(b2, t2, 0, 0, 0.5, 14, noPool), simdScreen);
}

class SimdOverlayProgress : public ::testing::Test {
protected:
    // The callback keeps a pointer to this fixture's log, so TearDown has to remove it before the
    // fixture is destroyed.
    void SetUp() override { SetProgressCallback(&pxtest::LogProgress, reinterpret_cast<UINT_PTR>(&log)); }
    void TearDown() override { SetProgressCallback(nullptr, 0); }
    pxtest::ProgressLog log;
};

TEST_F(SimdOverlayProgress, OpacityZeroChangesNothingButReportsEveryRow) {
    if (!px::HasCpuFeature(kCpuSse2)) GTEST_SKIP() << "no SSE2";
    const Image<unsigned char> bottom(10, 6, 3, 0, 1), top(10, 6, 3, 0, 2);
    EXPECT_EQ(RunOverlay(bottom, top, 0, 2, 0.0, 0, 0x100000u), bottom.samples);
    ASSERT_EQ(log.calls.size(), 4u);
    // At y = 2 four of the six rows overlap. Progress counts within the overlap, from 0 to 3
    // against 4, and not by image row.
    for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(log.calls[i], std::make_pair(i, 4u));
    log.calls.clear();
    // The top starts at column 10 of a 10-pixel-wide bottom, so there is nothing to blend and no
    // row is reported.
    EXPECT_EQ(RunOverlay(bottom, top, 10, 0, 0.5, 0, 0x100000u), bottom.samples);  // no columns overlap
    EXPECT_TRUE(log.calls.empty());
}

TEST_F(SimdOverlayProgress, CancelAtTheFirstRowLeavesExactlyOneRowChanged) {
    if (!px::HasCpuFeature(kCpuSse2)) GTEST_SKIP() << "no SSE2";
    log.cancelAfter = 0;
    Image<unsigned char> bottom(8, 5, 1, 0, 1), top(8, 5, 1, 0, 2);
    const auto before = bottom.samples;
    auto b = bottom.View();
    auto t = top.ConstView();
    CPXImgOverlay overlay;
    // Called directly rather than through RunOverlay because the error code is needed afterwards.
    EXPECT_FALSE(overlay.OverlayImage8Bit(b, t, 0, 0, 1.0, 0, 7, 0x100000u));
    EXPECT_EQ(overlay.error, PX_ERR_CANCELLED);
    for (size_t i = 0; i < before.size(); ++i) {
        const unsigned sum = before[i] + top.samples[i];
        // Mode 7 is an addition that stops at 255. The images have one channel, 8 columns and no
        // padding, so the first 8 samples are row 0, which is finished before its report cancels
        // the rest.
        EXPECT_EQ(bottom.samples[i], i < 8 ? std::min(sum, 255u) : before[i]) << i;
    }
}

TEST(SimdOverlayRows, RefusesWhatItCannotBlend) {
    Image<unsigned char> bottom(8, 4, 3, 0, 1), top(8, 4, 4, 0, 2);
    auto b = bottom.View();
    auto t = top.ConstView();
    CPXSIMDLogicalBufBlendSSE object;
    CPXImgOverlay overlay;
    const RECT outside{20, 20, 30, 30};
    struct Case {
        CPXSIMDLogicalBufBlend* object;
        uint32_t topChannels;
        uint32_t mode;
        const RECT* band;
    };
    // Each case breaks one condition: no blend object, differing channel counts, a mode the object
    // does not serve, and a band outside the overlap.
    const Case cases[] = {{nullptr, 3, 0, nullptr}, {&object, 4, 0, nullptr}, {&object, 3, 1, nullptr},
                          {&object, 3, 0, &outside}};
    for (const Case& c : cases) {
        t.channels = c.topChannels;
        const auto before = bottom.samples;
        EXPECT_FALSE(overlay.OverlaySimdRows8Bit(&b, &t, 0, 0, c.object, 1.0, c.mode, 0, c.band));
        EXPECT_EQ(overlay.error, PX_ERR_BADARG);
        EXPECT_EQ(bottom.samples, before);
    }
    t.channels = 3;
    // With the channels equal again and the other arguments acceptable, the shared data pointer is
    // the only reason left to refuse.
    t.data = b.data;
    EXPECT_FALSE(overlay.OverlaySimdRows8Bit(&b, &t, 0, 0, &object, 1.0, 0, 0, nullptr));
    EXPECT_EQ(overlay.error, PX_ERR_BADARG);
}

class SimdOverlayPool : public ::testing::Test {
protected:
    static void SetUpTestSuite() { px6_Initialize(nullptr); }
    void SetUp() override {
        ASSERT_TRUE(GetWorkerPool().IsReady());
        px6_SetWorkerThreadCount(4);
    }
    // The test changes the thread count, which would otherwise carry over into the tests that run
    // after it.
    void TearDown() override { px6_SetWorkerThreadCount(4); }
};

TEST_F(SimdOverlayPool, BandsGiveTheSameSamplesAsTheCallingThread) {
    // The byte images overlap in 80 rows and the float images in 64. Neither divides by 7, so the
    // run with 7 jobs cannot have bands of equal height.
    const Image<unsigned char> bottom(50, 90, 4, 3, 11), top(45, 80, 4, 1, 12);
    const Image<float> fb(30, 70, 3, 0, 13), ft(30, 66, 3, 2, 14);
    for (uint32_t jobs : {2u, 4u, 7u}) {
        px6_SetWorkerThreadCount(jobs);
        for (uint32_t flags : {0u, 4u}) {
            for (uint32_t mode : {0u, 7u}) {
                // Mode 7 on bytes is served by the SIMD objects only at full opacity, so a lower
                // value would test the generic driver instead.
                const double opacity = mode == 0 ? 0.6 : 1.0;
                EXPECT_EQ(RunOverlay(bottom, top, -7, 5, opacity, mode, flags),
                          RunOverlay(bottom, top, -7, 5, opacity, mode, flags | 0x100000u))
                    << jobs << " " << mode;
            }
            EXPECT_EQ(RunOverlay(fb, ft, 1, -2, 0.3, 39, flags), RunOverlay(fb, ft, 1, -2, 0.3, 39, flags | 0x100000u));
        }
    }
}

}  // namespace
