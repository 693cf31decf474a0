// The blur-and-blend effect exports through the public header: their own
// progress (and none from the services inside), cancellation, and the
// failures each records.
#include <gtest/gtest.h>

#include <px6.h>

#include "api_test_support.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace {

// Runs the effects on small patterned images and checks return values, recorded errors and the
// exact list of progress reports. Effects that report do so in their own steps, either rows or six
// fixed stages, and work done by services inside them must add nothing to the log. A log built
// with a number n refuses report n + 1, after which the effect has to fail with PX_ERR_CANCELLED.
// Width and height differ, so a count of rows cannot pass for a count of columns.
constexpr DWORD kW = 14, kH = 9;

std::vector<uint8_t> Pixels(DWORD bpp) {
    std::vector<uint8_t> v(kW * kH * bpp);
    // The i / 5 term shifts the sequence every five bytes, so neighbouring pixels and rows differ
    // and blurring has something to change. The result is the same on each run.
    for (size_t i = 0; i < v.size(); ++i) v[i] = static_cast<uint8_t>((i * 37 + (i / 5) * 11) & 0xFF);
    return v;
}

TEST(EffectsBlendApi, ContrastMaskReportsItsRowsOnlyAndStopsWhenCancelled) {
    std::vector<uint8_t> img = Pixels(3);
    {
        pxtest::ScopedProgressLog progress;
        EXPECT_TRUE(px6_ContrastMaskImage(img.data(), kW, kH, 3, kW * 3, 0, 2.0, 0));
        ASSERT_EQ(progress.log.calls.size(), kH);
        // Reports carry the row index from 0 and the total, so the last one is (8, 9) and (9, 9)
        // is never sent.
        for (uint32_t y = 0; y < kH; ++y) EXPECT_EQ(progress.log.calls[y], std::make_pair(y, static_cast<uint32_t>(kH)));
    }
    {
        // The report for row 0 is accepted and the one for row 1 cancels.
        pxtest::ScopedProgressLog progress(1);
        EXPECT_FALSE(px6_ContrastMaskImage(img.data(), kW, kH, 3, kW * 3, 1, 2.0, 0));
        EXPECT_EQ(px6_GetLastError(), PX_ERR_CANCELLED);
    }
    // Mode 2 blurs but blends nothing.
    const std::vector<uint8_t> before = img;
    EXPECT_TRUE(px6_ContrastMaskImage(img.data(), kW, kH, 3, kW * 3, 2, 2.0, 0));
    EXPECT_EQ(img, before);
    EXPECT_FALSE(px6_ContrastMaskImage(img.data(), kW, kH, 2, kW * 3, 0, 2.0, 0));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
}

TEST(EffectsBlendApi, WatercolourReportsSixStepsAndStopsWhenCancelled) {
    const std::vector<uint8_t> src = Pixels(3);
    // Bit 2 selects lighten instead of darken. The six steps must be the same for the four flag
    // combinations.
    for (DWORD flags : {0u, 1u, 2u, 3u}) {
        std::vector<uint8_t> dst(src.size());
        pxtest::ScopedProgressLog progress;
        EXPECT_TRUE(px6_WatercolorTintRGB(src.data(), kW, kH, kW * 3, dst.data(), kW * 3, 0.2, flags)) << flags;
        const std::vector<std::pair<uint32_t, uint32_t>> steps = {{0, 6}, {1, 6}, {2, 6}, {3, 6}, {4, 6}, {5, 6}};
        EXPECT_EQ(progress.log.calls, steps) << flags;
        // Darken never raises a byte; lighten never lowers one.
        for (size_t i = 0; i < src.size(); ++i) {
            // The comparison holds byte by byte with no tolerance, so even a rounding error of 1
            // in the wrong direction fails.
            if (flags & 2)
                ASSERT_GE(dst[i], src[i]) << flags << " at " << i;
            else
                ASSERT_LE(dst[i], src[i]) << flags << " at " << i;
        }
    }
    // 0, 3 and 5 stop at the first, a middle and the last of the six reports. Even a cancel at the
    // last step has to make the call fail.
    for (int cancelAfter : {0, 3, 5}) {
        std::vector<uint8_t> dst(src.size());
        pxtest::ScopedProgressLog progress(cancelAfter);
        EXPECT_FALSE(px6_WatercolorTintRGB(src.data(), kW, kH, kW * 3, dst.data(), kW * 3, 0.2, 0));
        EXPECT_EQ(px6_GetLastError(), PX_ERR_CANCELLED);
        EXPECT_EQ(progress.log.calls.size(), static_cast<size_t>(cancelAfter + 1));
    }
    EXPECT_FALSE(px6_WatercolorTintRGB(nullptr, kW, kH, kW * 3, nullptr, kW * 3, 0.2, 0));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
}

TEST(EffectsBlendApi, EnhanceDetailsRefusesBadArgumentsAndSucceedsOtherwise) {
    const std::vector<uint8_t> src = Pixels(3);
    std::vector<uint8_t> dst(src.size());
    // A window of 0 is too small, and 15 exceeds both the width of 14 and the height of 9. Four
    // channels are refused even with a valid window.
    struct Case {
        DWORD channels;
        int window;
    } bad[] = {{3, 0}, {4, 3}, {3, 15}};
    for (const Case& c : bad) {
        EXPECT_FALSE(px6_EnhanceDetails(src.data(), kW, kH, c.channels, kW * 3, dst.data(), kW * 3, c.window, 10.0, 0))
            << c.channels << " " << c.window;
        EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    }
    // An even window and an amount far above the 10.0 used before are both accepted.
    EXPECT_TRUE(px6_EnhanceDetails(src.data(), kW, kH, 3, kW * 3, dst.data(), kW * 3, 4, 5000.0, 0));
    EXPECT_EQ(px6_GetLastError(), 0u);
}

TEST(EffectsBlendApi, GauzeKeepsTheFourthByteAndFailsWithItsOverlay) {
    const std::vector<uint8_t> src = Pixels(4);
    for (DWORD mode = 0; mode <= 5; ++mode) {
        // Starting from 0 makes the check below prove that the fourth byte is written to the
        // destination, not merely left alone.
        std::vector<uint8_t> dst(src.size(), 0);
        EXPECT_TRUE(px6_GauzyImage(src.data(), kW, kH, 4, kW * 4, dst.data(), kW * 4, 0.3, 0.5, 0.5, mode)) << mode;
        for (size_t i = 3; i < src.size(); i += 4) ASSERT_EQ(dst[i], src[i]) << mode;
    }
    // The palette overlay of mode 0 refuses one-byte pixels.
    const std::vector<uint8_t> grey = Pixels(1);
    std::vector<uint8_t> out(grey.size());
    EXPECT_FALSE(px6_GauzyImage(grey.data(), kW, kH, 1, kW, out.data(), kW, 0.3, 0.5, 0.5, 0));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
}

TEST(EffectsBlendApi, TextureEffectsReportNothingAndRecordTheirFailures) {
    const std::vector<uint8_t> src = Pixels(3), grey = Pixels(1);
    std::vector<uint8_t> dst(src.size()), out(grey.size());
    {
        // One log spans the three effects, so a single report from one of them fails the test.
        pxtest::ScopedProgressLog progress;
        EXPECT_TRUE(px6_CrackleRGB(src.data(), kW, kH, kW * 3, dst.data(), kW * 3, 1, 40, 1));
        EXPECT_TRUE(px6_Fingerprint(grey.data(), kW, kH, kW, out.data(), kW, 10.0, 3, 0));
        // style & 1 alternates the next argument between 0 and 1 while the four known styles are
        // tried.
        for (DWORD style = 0; style <= 3; ++style)
            EXPECT_TRUE(px6_Scribble(src.data(), kW, kH, kW * 3, dst.data(), kW * 3, style, style & 1, 70.0));
        EXPECT_TRUE(progress.log.calls.empty());
    }
    // An unknown morphology is refused, not reported as a silent success.
    EXPECT_FALSE(px6_CrackleRGB(src.data(), kW, kH, kW * 3, dst.data(), kW * 3, 5, 40, 0));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    EXPECT_FALSE(px6_Fingerprint(nullptr, kW, kH, kW, out.data(), kW, 10.0, 3, 0));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    // So is an unknown scribble style, with the destination left alone.
    std::vector<uint8_t> untouched(src.size(), 9);
    EXPECT_FALSE(px6_Scribble(src.data(), kW, kH, kW * 3, untouched.data(), kW * 3, 4, 0, 50.0));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    EXPECT_EQ(untouched, std::vector<uint8_t>(src.size(), 9));
}

TEST(EffectsBlendApi, StippleReportsItsRowsAndStopsWhenCancelled) {
    const std::vector<uint8_t> src = Pixels(3);
    std::vector<uint8_t> dst(src.size());
    for (DWORD flags : {0u, 1u}) {
        {
            pxtest::ScopedProgressLog progress;
            EXPECT_TRUE(px6_Stipple(src.data(), kW, kH, 3, kW * 3, dst.data(), kW * 3, 60, 0, flags));
            ASSERT_EQ(progress.log.calls.size(), kH) << flags;
            for (uint32_t y = 0; y < kH; ++y) EXPECT_EQ(progress.log.calls[y], std::make_pair(y, static_cast<uint32_t>(kH)));
        }
        // This log allows rows 0 and 1 and cancels at row 2. It is made anew for both flags, so
        // the count starts from zero each time.
        pxtest::ScopedProgressLog progress(2);
        EXPECT_FALSE(px6_Stipple(src.data(), kW, kH, 3, kW * 3, dst.data(), kW * 3, 60, 0, flags));
        EXPECT_EQ(px6_GetLastError(), PX_ERR_CANCELLED);
    }
    // Only the 9 differs from the accepted calls above, where that argument is 0.
    EXPECT_FALSE(px6_Stipple(src.data(), kW, kH, 3, kW * 3, dst.data(), kW * 3, 60, 9, 0));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
}

}  // namespace
