// Brightness, contrast and gamma: the worked tables, the alpha rule of each
// export's bit 0, the brightness appliers chosen by the flags, the argument
// tests and the spline's array failures.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "colour/lut.h"
#include "colour/tone_curves.h"
#include "core/scratch_alloc.h"
#include "px6/px6_errors.h"
#include "support/test_support.h"

namespace {

// The builder gets only a pointer, so the table must already have its 256 entries.
std::vector<uint8_t> LinearTable(double b, double c, uint32_t mode) {
    std::vector<uint8_t> t(256);
    px::BuildLinearToneTable(b, c, mode, t.data());
    return t;
}

// The table that changes nothing, used as the expected result for neutral arguments.
std::vector<uint8_t> Identity() {
    std::vector<uint8_t> t(256);
    for (int i = 0; i < 256; ++i) t[i] = static_cast<uint8_t>(i);
    return t;
}

// Pins single entries that can be worked out by hand; whole tables over a grid of arguments are
// compared elsewhere with an independent port.
TEST(ToneCurves, WorkedTables) {
    EXPECT_EQ(LinearTable(0, 0, 1), Identity());
    const auto half = LinearTable(0, 0.5, 1);
    // The first segment starts at x = 63.5 but is sampled from entry 63.
    for (int i = 0; i <= 63; ++i) EXPECT_EQ(half[i], 0) << i;
    // Entries 64 and 191 are the first and last of the rising part, so with the flat runs on
    // either side they fix where the ramp starts and ends.
    EXPECT_EQ(half[64], 1);
    EXPECT_EQ(half[191], 254);
    for (int i = 192; i < 256; ++i) EXPECT_EQ(half[i], 255) << i;
    EXPECT_EQ(LinearTable(1, 0.3, 2), std::vector<uint8_t>(256, 255)) << "brightness 1 adds 255";
    EXPECT_EQ(LinearTable(0.2, -0.4, 2), LinearTable(0.2, -0.4, 17)) << "any other mode has five points";
    // Mode 3 has a curve of its own and must not fall into the shared case of modes 2 and 17.
    EXPECT_NE(LinearTable(0.2, -0.4, 3), LinearTable(0.2, -0.4, 2));

    std::vector<uint8_t> g(256);
    // A gamma of 0 is accepted and, like 1, changes nothing.
    for (double gamma : {0.0, 1.0}) {
        px::BuildGammaTable(gamma, g.data());
        EXPECT_EQ(g, Identity()) << gamma;
    }
    px::BuildGammaTable(2.0, g.data());
    // The square root of 64 / 256 is 1/2, and half of 256 is 128.
    EXPECT_EQ(g[64], 128);
    EXPECT_EQ(g[255], 255);
    // The exponent 1 / gamma is almost 0 here, so level 1 is raised to the very top while level 0
    // has to stay 0.
    px::BuildGammaTable(1e308, g.data());
    EXPECT_EQ(g[0], 0);
    EXPECT_EQ(g[1], 255) << "256 is held at 255";
}

// Checks the shape of the curve, not its exact entries: it never falls, starts at 0, passes near
// the middle and is steeper there than the identity.
TEST(ToneCurves, SmoothCurveIsMonotoneAndCentred) {
    std::vector<uint8_t> t(256);
    ASSERT_TRUE(px::BuildSplineToneTable(0, 0.5, 0.5, t.data()));
    for (int i = 1; i < 256; ++i) EXPECT_GE(t[i], t[i - 1]) << i;
    EXPECT_EQ(t[0], 0);
    // The middle of 0 to 255 is 127.5, which no entry hits, so one level of slack is allowed.
    EXPECT_NEAR(t[128], 128, 1);
    EXPECT_LT(t[64], 64) << "contrast darkens the shadows";
    EXPECT_GT(t[192], 192) << "and brightens the highlights";
}

// With bit 0 set, brightness leaves alpha alone and gamma changes it; with the bit clear it is the
// other way round.
TEST(ToneCurves, BitZeroHasOppositeSensesForTheTwoExports) {
    struct Case {
        bool gamma;
        uint32_t flags;
        bool alphaChanged;
    };
    for (const Case& k : {Case{false, 0, true}, Case{false, 1, false}, Case{true, 0, false}, Case{true, 1, true}}) {
        // Two pixels of four channels, both with alpha 64. That level is moved by both curves
        // (gamma 2 takes it to 128), so an alpha that was processed shows.
        uint8_t px[8] = {10, 60, 120, 64, 200, 30, 90, 64};
        OperationStatus st;
        const bool ok = k.gamma ? px::ApplyGamma(px, 2, 1, 4, 8, 2.0, k.flags, st)
                                : px::AdjustBrightnessContrastLinear(px, 2, 1, 0.25, 0, 4, 8, 1, k.flags, st);
        ASSERT_TRUE(ok);
        // Proves that the curve ran at all; without this an untouched alpha would mean nothing.
        EXPECT_NE(px[0], 10);
        EXPECT_EQ(px[3] != 64, k.alphaChanged) << (k.gamma ? "gamma" : "brightness") << " flags " << k.flags;
    }
}

// Each expected image is made by building the table separately and handing it straight to one
// applier, so a match shows which applier the flags picked.
TEST(ToneCurves, FlagsChooseTheBrightnessAppliers) {
    std::mt19937 rng(4);
    std::vector<uint8_t> img(3 * 40);
    for (auto& v : img) v = static_cast<uint8_t>(rng());
    // Mode 0 means the spline function with knee 0.5, other modes the linear one. Each call works
    // on its own copy of img, so the runs can be compared in any order.
    auto run = [&](uint32_t mode, uint32_t flags) {
        std::vector<uint8_t> out = img;
        OperationStatus st;
        EXPECT_TRUE(mode == 0 ? px::AdjustBrightnessContrastSpline(out.data(), 40, 1, 0.1, 0.4, 0.5, 3, 120, flags, st)
                              : px::AdjustBrightnessContrastLinear(out.data(), 40, 1, 0.1, 0.4, 3, 120, mode, flags, st));
        return out;
    };
    auto with = [&](auto applier, const std::vector<uint8_t>& table) {
        std::vector<uint8_t> out = img;
        OperationStatus st;
        EXPECT_TRUE(applier(out.data(), table.data(), st));
        return out;
    };
    auto lightness = [](uint8_t* p, const uint8_t* t, OperationStatus& st) {
        return px::ApplyLightnessLut(p, 40, 1, 3, 120, t, st);
    };
    auto mean = [](uint8_t* p, const uint8_t* t, OperationStatus& st) {
        return px::ApplyMeanBrightnessLut(p, 40, 1, 3, 120, t, st);
    };
    // Both tables must use the brightness and contrast written in run, and the linear one mode 2,
    // or the comparisons below fail for the wrong reason.
    const auto linear = LinearTable(0.1, 0.4, 2);
    std::vector<uint8_t> smooth(256);
    ASSERT_TRUE(px::BuildSplineToneTable(0.1, 0.4, 0.5, smooth.data()));
    EXPECT_EQ(run(2, 0x100), with(mean, linear));
    EXPECT_EQ(run(2, 0x200), with(lightness, linear));
    EXPECT_EQ(run(2, 0x300), with(mean, linear)) << "0x100 wins";
    // The same bit picks the lightness applier in mode 0 and the mean applier in the linear modes.
    EXPECT_EQ(run(0, 0x100), with(lightness, smooth));
    EXPECT_EQ(run(0, 0x200), run(0, 0)) << "0x200 means nothing in mode 0";
}

TEST(ToneCurves, ArgumentTests) {
    uint8_t px[16] = {};
    const double nan = std::nan("");
    EXPECT_EQ(pxtest::ErrorOf(px::AdjustBrightnessContrastLinear, nullptr, 1u, 1u, 0.1, 0.1, 3u, 3u, 1u, 0u),
              PX_ERR_BADARG);
    // A stride of 16 is wide enough for one pixel of either count, so the channel count is the
    // only thing left to refuse.
    for (uint32_t channels : {0u, 5u}) {
        EXPECT_EQ(pxtest::ErrorOf(px::AdjustBrightnessContrastLinear, px, 1u, 1u, 0.1, 0.1, channels, 16u, 1u, 0u),
                  PX_ERR_BADARG);
        EXPECT_EQ(pxtest::ErrorOf(px::AdjustBrightnessContrastSpline, px, 1u, 1u, 0.1, 0.1, 0.5, channels, 16u, 0u),
                  PX_ERR_BADARG);
        EXPECT_EQ(pxtest::ErrorOf(px::ApplyGamma, px, 1u, 1u, channels, 16u, 2.0, 0u), PX_ERR_BADARG) << channels;
    }
    EXPECT_EQ(pxtest::ErrorOf(px::ApplyGamma, px, 1u, 1u, 3u, 3u, -0.5, 0u), PX_ERR_BADARG);
    // NaN compares false with everything, so a plain test for gamma below 0 would let it through.
    EXPECT_EQ(pxtest::ErrorOf(px::ApplyGamma, px, 1u, 1u, 3u, 3u, nan, 0u), PX_ERR_BADARG);
    EXPECT_EQ(pxtest::ErrorOf(px::AdjustBrightnessContrastLinear, px, 1u, 1u, nan, 0.1, 3u, 3u, 1u, 0u),
              PX_ERR_BADARG);
    EXPECT_EQ(pxtest::ErrorOf(px::AdjustBrightnessContrastSpline, px, 1u, 1u, 0.2, 0.1, nan, 3u, 3u, 0u),
              PX_ERR_BADARG);
    // Five pixels of three channels need 15 bytes, one more than the stride of 14.
    EXPECT_EQ(pxtest::ErrorOf(px::AdjustBrightnessContrastLinear, px, 5u, 1u, 0.1, 0.1, 3u, 14u, 1u, 0u),
              PX_ERR_BADARG)
        << "a stride shorter than the row";
    // Mode 0 with nothing to do reads neither the knee nor the pixels.
    EXPECT_EQ(pxtest::ErrorOf(px::AdjustBrightnessContrastSpline, px, 1000u, 1000u, 0.0, 0.0, nan, 3u, 3u, 0u),
              PX_ERR_OK);
    // A failed gamma leaves the image alone.
    uint8_t img[3] = {1, 2, 3};
    EXPECT_EQ(pxtest::ErrorOf(px::ApplyGamma, img, 1u, 1u, 3u, 3u, -1.0, 0u), PX_ERR_BADARG);
    EXPECT_EQ(img[2], 3);
}

TEST(ToneCurves, SplineArrayFailuresAreOutOfMemory) {
    // The control points, the curve points, the segments and the knots.
    for (int nth = 1; nth <= 4; ++nth) {
        uint8_t px[3] = {10, 100, 200};
        // Makes the nth scratch allocation from here on fail, so it is set right before the call
        // under test.
        px::gScratchAllocFailCountdown = nth;
        const uint32_t code = pxtest::ErrorOf(px::AdjustBrightnessContrastSpline, px, 1u, 1u, 0.1, 0.3, 0.5, 3u, 3u, 0u);
        // Zero switches the failures off again. The result is kept in code so that this happens
        // before any check, and later tests are not hit.
        px::gScratchAllocFailCountdown = 0;
        EXPECT_EQ(code, PX_ERR_OUTOFMEMORY) << nth;
        EXPECT_EQ(px[0], 10) << "nothing is changed";
    }
}

}  // namespace
