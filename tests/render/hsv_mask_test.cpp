// HSV colour-match masks: the hue distance, the floods against scipy's
// labelling of the taken pixels, the grading modes and the errors.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "px6/px6_errors.h"
#include "render/flood_reference_batch.h"
#include "render/hsv_mask.h"
#include "support/test_support.h"

namespace {

using pxtest::ErrorOf;

// Checks the HSV mask function in its two families of modes: floods that grow from a seed pixel,
// and modes that grade or select the whole image without one. Blobs makes repeatable test images,
// and MaskOf runs one successful call on a buffer with a known fill, so that bytes left unwritten
// show up. The flood test first queues its images with the batch runner, runs the script once, and
// then compares each region with the library's mask. The remaining tests use rows of a few pixels
// whose masks can be worked out by hand.
TEST(HsvMask, HueDistanceWrapsAtHalfACircle) {
    // The raw difference of 350 and 10 is 340, and the short way round is 360 - 340 = 20. Swapped
    // pairs check that the order of arguments does not matter, and 180 is the largest possible
    // distance.
    const struct {
        double a, b, d;
    } cases[] = {{350, 10, 20}, {10, 350, 20}, {0, 180, 180}, {90, 300, 150}, {300, 90, 150}, {45, 45, 0}};
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(px::HueDistance(c.a, c.b), c.d) << c.a << " " << c.b;
}

// hsv values in blobs of a few colours with small jitter, some NaNs.
std::vector<double> Blobs(uint32_t w, uint32_t h, uint32_t seed, bool withNan) {
    // A fixed seed gives the same image on every run, so a failing case can be repeated.
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> jitter(-2.0, 2.0);
    std::vector<double> v(static_cast<size_t>(w) * h * 3);
    // 355 and 5 are only 10 apart across the wrap, so a hue tolerance of 15 can join their blobs,
    // while 120 and 200 stay separate.
    const double hues[4] = {355.0, 5.0, 120.0, 200.0};
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            double* p = &v[(static_cast<size_t>(y) * w + x) * 3];
            // Cells are 4 pixels wide and 3 high; the random bit moves a pixel on to the next hue,
            // which makes the blob edges ragged.
            const uint32_t k = (x / 4 + y / 3 + rng() % 2) % 4;
            // Adding 360 before fmod keeps the hue in 0 to 360 even if jitter took it below zero.
            p[0] = std::fmod(hues[k] + jitter(rng) + 360.0, 360.0);
            p[1] = 0.5 + jitter(rng) / 20;
            p[2] = 0.6 + jitter(rng) / 20;
            // About one in seven pixels of the fourth hue gets three identical components, 0.25 or
            // 0.75. These exact values give cases with zero tolerance something to match, which
            // jittered values would hardly do.
            if (k == 3 && (rng() % 7 == 0)) p[0] = p[1] = p[2] = std::floor(p[0]) == 200 ? 0.25 : 0.75;
            // Spoils just one component, so a pixel must be rejected whichever of the three is
            // NaN.
            if (withNan && rng() % 29 == 0) p[rng() % 3] = std::nan("");
        }
    return v;
}

// The image stride passed on is counted in doubles, three per pixel. A maskStride of 0 stands for
// rows without padding; a larger one also returns the padding bytes, so a test can check them.
std::vector<uint8_t> MaskOf(const std::vector<double>& hsv, uint32_t w, uint32_t h, uint32_t x, uint32_t y, double hue,
                         double sat, double val, uint32_t mode, double th, double ts, double tv, uint32_t flags = 0,
                         uint32_t maskStride = 0) {
    if (!maskStride) maskStride = w;
    // 0x5A is neither 0, 1 nor 255, so an unwritten byte cannot look like a flood result.
    std::vector<uint8_t> mask(static_cast<size_t>(maskStride) * h, 0x5A);
    OperationStatus st;
    EXPECT_TRUE(px::GetHSVColorMatchMask(hsv.data(), w, h, w * 3, mask.data(), maskStride, x, y, hue, sat, val, mode,
                                         th, ts, tv, flags, st))
        << st.error;
    return mask;
}

TEST(HsvMaskReference, FloodsMatchTheLabelledComponent) {
    if (!pxtest::HaveFloodReference()) GTEST_SKIP() << "python3 with numpy and scipy is needed";
    struct Case {
        uint32_t sx, sy, mode;
        double th, ts, tv, h, s, v;
        bool nan;
    };
    // The mode 1 cases pass 0 for the reference colour, because that mode compares with the seed
    // pixel. The last case has a reference of 0.75 in each component and no tolerance, so only
    // exact copies of it count as near.
    const Case cases[] = {
        {5, 5, 1, 15, 0.2, 0.2, 0, 0, 0, false},   {20, 11, 1, 30, 1, 1, 0, 0, 0, true},
        {2, 2, 0, 20, 0.3, 0.3, 120, 0.5, 0.6, false}, {30, 20, 0, 10, 0.1, 0.1, 0, 0.5, 0.6, true},
        {8, 3, 1, 0, 0, 0, 0, 0, 0, false},        {8, 3, 7, 0, 0, 0, 0.75, 0.75, 0.75, false},
    };
    const uint32_t w = 37, h = 29;
    pxtest::FloodReferenceBatch batch;
    std::vector<std::vector<double>> images;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        images.push_back(Blobs(w, h, static_cast<uint32_t>(i), c.nan));
        auto n = [](double v) { return std::to_string(v); };
        // Mode 7 is sent to the script as mode 0: the two are expected to mark the same region.
        // Jobs are added in case order, so the batch index equals i.
        batch.Add("hsv " + std::to_string(w) + " " + std::to_string(h) + " " + std::to_string(c.sx) + " " +
                      std::to_string(c.sy) + " " + std::to_string(c.mode == 7 ? 0 : c.mode) + " " + n(c.th) + " " +
                      n(c.ts) + " " + n(c.tv) + " " + n(c.h) + " " + n(c.s) + " " + n(c.v),
                  images.back(), static_cast<size_t>(w) * h);
    }
    ASSERT_TRUE(batch.Run());
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        for (uint32_t flags : {0u, 2u}) {
            const auto got = MaskOf(images[i], w, h, c.sx, c.sy, c.h, c.s, c.v, c.mode, c.th, c.ts, c.tv, flags);
            auto want = batch.Result(i);
            // The script's regions hold 0 or 1, while flags 2 makes the library mark with 255, so
            // the expected mask is rescaled to suit.
            for (auto& m : want) m = m ? (flags ? 255 : 1) : 0;
            EXPECT_EQ(got, want) << "case " << i << " flags " << flags;
        }
    }
}

TEST(HsvMask, FloodEdgeCases) {
    const uint32_t w = 6, h = 1;
    // Saturation and value are the same throughout, so the hues 10, 12, 200, 11, 10, 10 alone
    // decide.
    std::vector<double> row = {10, 0.5, 0.5, 12, 0.5, 0.5, 200, 0.5, 0.5, 11, 0.5, 0.5, 10, 0.5, 0.5, 10, 0.5, 0.5};
    // Mode 0 where the seed itself is near the reference marks nothing.
    EXPECT_EQ(MaskOf(row, w, h, 0, 0, 10, 0.5, 0.5, 0, 5, 0.1, 0.1), std::vector<uint8_t>(6, 0));
    // Mode 0 from the seed through pixels not near hue 200 (stops at it).
    EXPECT_EQ(MaskOf(row, w, h, 0, 0, 200, 0.5, 0.5, 0, 5, 0.1, 0.1), (std::vector<uint8_t>{1, 1, 0, 0, 0, 0}));
    // Mode 1 with every tolerance 0: exact equality with the seed.
    EXPECT_EQ(MaskOf(row, w, h, 4, 0, 0, 0, 0, 1, 0, 0, 0, 2), (std::vector<uint8_t>{0, 0, 0, 0, 255, 255}));
    // Wider mask rows: the padding is cleared and stays 0.
    const auto wide = MaskOf(row, w, h, 5, 0, 0, 0, 0, 1, 3, 0, 0, 0, 9);
    EXPECT_EQ(wide, (std::vector<uint8_t>{0, 0, 0, 1, 1, 1, 0, 0, 0}));
}

TEST(HsvMask, WholeImageModesWriteEveryByte) {
    // Hues 0, 90, 180, 270 at saturation 0.2 and values 0.125 to 0.875.
    std::vector<double> hsv;
    for (int i = 0; i < 4; ++i) hsv.insert(hsv.end(), {90.0 * i, 0.2, 0.125 + 0.25 * i});
    // The seed (99, 99) lies outside the 4 by 1 image and is not used. Pixels 1 and 3 are 90 away
    // in hue, on the limit, but fail on value: 0.25 and 0.75 exceed 0.2.
    const auto select = MaskOf(hsv, 4, 1, 99, 99, 0, 0.2, 0.125, 2, 90, 0, 0.2);
    EXPECT_EQ(select, (std::vector<uint8_t>{255, 0, 0, 0}));
    // Tolerances that admit everything grade by hue distance only.
    const auto byHue = MaskOf(hsv, 4, 1, 0, 0, 0, 0, 0, 3, 180, 1, 255);
    // The grade is 255 * (1 - distance / 360): distances 0, 90, 180 and 90 give 255, 191.25, 127.5
    // and 191.25, truncated. Even the opposite hue keeps half the range.
    EXPECT_EQ(byHue, (std::vector<uint8_t>{255, 191, 127, 191}));
    const auto bySat = MaskOf(hsv, 4, 1, 0, 0, 0, 0.5, 0, 4, 180, 1, 255);
    EXPECT_EQ(bySat, (std::vector<uint8_t>{178, 178, 178, 178}));  // trunc(0.7 * 255)
    // Flags 1 grades values on a scale of 0 to 1. Against 1.0 the first pixel differs by 0.875,
    // which leaves 0.125 * 255 = 31.875, stored as 31. Without the flag, as in the next call, the
    // scale runs to 255.
    const auto byValueUnit = MaskOf(hsv, 4, 1, 0, 0, 0, 0, 1.0, 5, 180, 1, 255, 1);
    EXPECT_EQ(byValueUnit, (std::vector<uint8_t>{31, 95, 159, 223}));
    const auto byValue = MaskOf(hsv, 4, 1, 0, 0, 0, 0, 250.0, 5, 180, 1, 255);
    EXPECT_EQ(byValue, (std::vector<uint8_t>{5, 5, 5, 5}));  // trunc(255 - dV), dV 249.125 to 249.875
    // Outside the tolerances: 0; NaN never near.
    std::vector<double> nan = {std::nan(""), 0.2, 0.1, 0, 0.2, 0.1};
    EXPECT_EQ(MaskOf(nan, 2, 1, 0, 0, 0, 0.2, 0.1, 3, 180, 1, 255), (std::vector<uint8_t>{0, 255}));
    // Tolerances beyond the full range keep the grades within a byte.
    std::vector<double> beyond = {0, 3.0, 0};
    // The difference of 3 would grade as (1 - 3) * 255 = -510, which has to end at 0 and not wrap
    // round in a byte.
    EXPECT_EQ(MaskOf(beyond, 1, 1, 0, 0, 0, 0, 0, 4, 180, 10, 255), (std::vector<uint8_t>{0}));
}

TEST(HsvMask, Errors) {
    std::vector<double> hsv(4 * 4 * 3, 0.0);
    std::vector<uint8_t> mask(16, 7);
    const double* none = nullptr;
    EXPECT_EQ(ErrorOf(px::GetHSVColorMatchMask, none, 4u, 4u, 12u, mask.data(), 4u, 0u, 0u, 0.0, 0.0, 0.0, 1u, 1.0,
                      1.0, 1.0, 0u),
              PX_ERR_BADARG);
    // Column 4 is one past the last column of a 4 pixel row, the smallest seed x that must be
    // refused.
    EXPECT_EQ(ErrorOf(px::GetHSVColorMatchMask, static_cast<const double*>(hsv.data()), 4u, 4u, 12u, mask.data(), 4u,
                      4u, 0u, 0.0, 0.0, 0.0, 1u, 1.0, 1.0, 1.0, 0u),
              PX_ERR_BADARG);
    EXPECT_EQ(ErrorOf(px::GetHSVColorMatchMask, static_cast<const double*>(hsv.data()), 4u, 4u, 12u, mask.data(), 4u,
                      0u, 9u, 0.0, 0.0, 0.0, 6u, 1.0, 1.0, 1.0, 0u),
              PX_ERR_BADARG);
    EXPECT_EQ(mask, std::vector<uint8_t>(16, 7)) << "a refused seed touches nothing";
    // The whole-image modes do not use the seed.
    EXPECT_EQ(ErrorOf(px::GetHSVColorMatchMask, static_cast<const double*>(hsv.data()), 4u, 4u, 12u, mask.data(), 4u,
                      99u, 99u, 0.0, 0.0, 0.0, 2u, 1.0, 1.0, 1.0, 0u),
              0u);
    // The image and the reference are all zero, so each pixel matches. The change from 7 to 255
    // shows the whole mask was written.
    EXPECT_EQ(mask, std::vector<uint8_t>(16, 255));
}

}  // namespace
