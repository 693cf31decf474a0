// Equalisation, matching to a target histogram and stretch: the worked
// cases, channel selection and ranges, wide sums, the faults of the
// matching (j = 0, empty image, empty target), percentage sums, the
// midpoint map and the array failures.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "colour/histogram.h"
#include "colour/histogram_tone.h"
#include "colour/lut.h"
#include "core/scratch_alloc.h"
#include "px6/px6_errors.h"
#include "support/test_support.h"

namespace {

TEST(HistogramEqualize, WorkedCasesAndRanges) {
    struct Case {
        uint32_t samples, low, high;
        // All samples sit at level 100, so the cumulative count there is the whole sample count
        // and the result depends on how the scale factor rounds. Multiplying before dividing would
        // give 255 for 25 samples as well and fail the second case.
        uint8_t expected;
    };
    const Case cases[] = {
        {15, 0, 255, 255},   // 15 * (255 / 15) is 255
        {25, 0, 255, 254},   // 25 * (255 / 25) is just below 255
        {15, 0, 99, 100},    // nothing counted, nothing changed
        {15, 200, 50, 255},  // a reversed range is swapped
    };
    for (const Case& k : cases) {
        std::vector<uint8_t> img(k.samples, 100);
        CPXImgHistogramT<uint8_t> h;
        ASSERT_TRUE(h.EqualizeHistogram(img.data(), k.samples, 1, k.samples, 1, k.low, k.high, 1));
        EXPECT_EQ(img[0], k.expected) << k.samples << " [" << k.low << ", " << k.high << "]";
    }
}

TEST(HistogramEqualize, SelectsChannelsAndSixteenBitTables) {
    std::vector<uint8_t> img(4 * 10);
    // The levels run from 20 to 59 without repeats, so each of the four channels holds ten
    // distinct levels.
    for (size_t i = 0; i < img.size(); ++i) img[i] = static_cast<uint8_t>(20 + i);
    const auto before = img;
    CPXImgHistogramT<uint8_t> h;
    // Mask 0x5 has bits 0 and 2 set, one bit for each channel to change.
    ASSERT_TRUE(h.EqualizeHistogram(img.data(), 10, 1, 40, 4, 0, 255, 0x5));
    for (size_t i = 0; i < img.size(); ++i) {
        const bool selected = i % 4 == 0 || i % 4 == 2;
        // Selected samples are sure to change: the k-th level of channel 0 is 16 + 4k and goes to
        // about 25.5k, for example 20 to 25. Channel 2 starts two levels higher, 22 to 25, and
        // does not meet its new values either.
        EXPECT_EQ(img[i] != before[i], selected) << i;
    }
    // 16-bit: levels 1000 and 1001, half each: 1000 goes to 32767, 1001 to 65535.
    std::vector<uint16_t> w = {1000, 7, 1001, 7};
    CPXImgHistogramT<uint16_t> h16;
    ASSERT_TRUE(h16.EqualizeHistogram(w.data(), 2, 1, 4, 2, 0, 65535, 0x1));
    EXPECT_EQ(w, (std::vector<uint16_t>{32767, 7, 65535, 7}));
}

TEST(HistogramEqualize, BrightnessOfManyPixelsReachesTheTop) {
    // More than 8.4 million pixels: cum * 255 needs more than 31 bits.
    const uint32_t w = 4096, h = 2100;
    std::vector<uint8_t> img(size_t{w} * h * 3);
    // The index is divided by 3 first, so the three samples of a pixel are equal. Gray pixels of
    // 100 and 101 alternate, half the image each, and the lower half maps to 127.5, truncated to
    // 127.
    for (size_t i = 0; i < img.size(); ++i) img[i] = static_cast<uint8_t>(100 + (i / 3) % 2);
    OperationStatus st;
    ASSERT_TRUE(px::EqualizeBrightnessHistogram(img.data(), w, h, w * 3, 3, 0, 255, st));
    EXPECT_EQ(img[3], 255) << "the top level";
    EXPECT_EQ(img[0], 127) << "the lower half";
    EXPECT_EQ(pxtest::ErrorOf(px::EqualizeBrightnessHistogram, img.data(), 1u, 1u, 3u, 2u, 0u, 255u),
              PX_ERR_BADARG);
    EXPECT_EQ(pxtest::ErrorOf(px::EqualizeBrightnessHistogram, nullptr, 1u, 1u, 3u, 3u, 0u, 255u), PX_ERR_BADARG);
}

TEST(HistogramEqualize, RefusalsAndArrayFailures) {
    uint8_t img[9] = {};
    CPXImgHistogramT<uint8_t> h;
    EXPECT_FALSE(h.EqualizeHistogram(nullptr, 1, 1, 1, 1, 0, 255, 1));
    EXPECT_EQ(h.error, PX_ERR_BADARG);
    EXPECT_FALSE(h.EqualizeHistogram(img, 1, 1, 9, 9, 0, 255, 1));
    EXPECT_EQ(h.error, PX_ERR_BADARG) << "more than 8 channels";
    // The countdown makes the nth array request fail, so the two passes reach the two failure
    // exits in turn.
    for (int nth = 1; nth <= 2; ++nth) {  // the histogram, the table
        px::gScratchAllocFailCountdown = nth;
        EXPECT_FALSE(h.EqualizeHistogram(img, 3, 1, 9, 3, 0, 255, 7));
        // Reset at once, so that a later allocation does not run into the hook.
        px::gScratchAllocFailCountdown = 0;
        EXPECT_EQ(h.error, PX_ERR_OUTOFMEMORY) << nth;
    }
}

TEST(HistogramMatching, OwnHistogramIsIdentityAndTopMassSplitsAtHalf) {
    std::mt19937 rng(8);
    std::vector<uint8_t> img(300);
    // The levels stay within 60 to 149, which leaves unused levels at both ends of the histogram.
    for (auto& v : img) v = static_cast<uint8_t>(rng() % 90 + 60);
    std::vector<uint32_t> own(256, 0);
    for (uint8_t v : img) ++own[v];
    std::vector<uint8_t> out = img;
    CPXImgHistogramT<uint8_t> h;
    // With its own counts as target, the cumulative shares of image and target agree at all used
    // levels, so each level finds itself.
    ASSERT_TRUE(h.SpecifyHistogram(out.data(), 300, 1, 300, 1, own.data(), 1));
    EXPECT_EQ(out, img);

    // Half the pixels at 10 (P = 0.5 there), a third at 20, the rest at 30.
    std::vector<uint8_t> three(6);
    three = {10, 10, 10, 20, 20, 30};
    std::vector<uint32_t> top(256, 0);
    // A single count is enough, because shares are compared and not counts. The cumulative target
    // share is 0 up to level 254 and 1 at 255, so a source share goes to whichever of the two is
    // nearer.
    top[255] = 1;
    uint8_t low[2] = {10, 40};  // P(10) = 0.5 -> 255 as well
    ASSERT_TRUE(h.SpecifyHistogram(three.data(), 6, 1, 6, 1, top.data(), 1));
    // The shares are 3/6, 5/6 and 1. The first is equally far from 0 and 1, and the tie goes to
    // the upper level.
    EXPECT_EQ(three, (std::vector<uint8_t>{255, 255, 255, 255, 255, 255}));
    std::vector<uint8_t> skew = {5, 50, 50, 50, 50};  // P(5) = 0.2 < 0.5 -> 254
    ASSERT_TRUE(h.SpecifyHistogram(skew.data(), 5, 1, 5, 1, top.data(), 1));
    EXPECT_EQ(skew, (std::vector<uint8_t>{254, 255, 255, 255, 255}));
    ASSERT_TRUE(h.SpecifyHistogram(low, 2, 1, 2, 1, top.data(), 1));
    EXPECT_EQ(low[0], 255);
}

TEST(HistogramMatching, TargetAtLevelZeroNeverLooksBelowIt) {
    // Q[0] = 1 covers every share at once, so the search stays at j = 0.
    std::vector<uint32_t> bottom(256, 0);
    bottom[0] = 5;
    // The shares are 0.25, 0.5, 0.75 and 1. Choosing the nearer of levels j and j - 1 would need
    // an entry before the table when j is 0, so that case must end without the comparison.
    std::vector<uint8_t> img = {0, 17, 200, 255};
    CPXImgHistogramT<uint8_t> h;
    ASSERT_TRUE(h.SpecifyHistogram(img.data(), 4, 1, 4, 1, bottom.data(), 1));
    EXPECT_EQ(img, (std::vector<uint8_t>(4, 0)));
}

TEST(HistogramMatching, RefusesEmptyInputsAndReportsArrayFailures) {
    std::vector<uint32_t> target(256, 1), none(256, 0);
    uint8_t img[4] = {1, 2, 3, 4};
    struct Case {
        uint8_t* pixels;
        uint32_t width, height;
        const uint32_t* target;
    };
    // Besides null pointers, these are the inputs with a total of zero, in the image or in the
    // target, for which no cumulative share can be formed.
    const Case cases[] = {
        {nullptr, 4, 1, target.data()}, {img, 4, 1, nullptr}, {img, 0, 1, target.data()},
        {img, 4, 0, target.data()},     {img, 4, 1, none.data()},
    };
    CPXImgHistogramT<uint8_t> h;
    for (const Case& k : cases) {
        EXPECT_FALSE(h.SpecifyHistogram(k.pixels, k.width, k.height, 4, 1, k.target, 1));
        EXPECT_EQ(h.error, PX_ERR_BADARG);
    }
    // The histogram, four distributions, the table and the table list.
    for (int nth = 1; nth <= 7; ++nth) {
        px::gScratchAllocFailCountdown = nth;
        EXPECT_FALSE(h.SpecifyHistogram(img, 4, 1, 4, 1, target.data(), 1));
        px::gScratchAllocFailCountdown = 0;
        EXPECT_EQ(h.error, PX_ERR_OUTOFMEMORY) << nth;
    }
    // None of the failed calls may have changed a pixel.
    EXPECT_EQ(img[0], 1);
}

// ---- stretch ---------------------------------------------------------------

std::vector<uint8_t> StretchTable(const std::vector<uint32_t>& counts, uint32_t total, double lo, double hi) {
    std::vector<uint8_t> t(256);
    CPXImgHistogramT<uint8_t> h;
    EXPECT_TRUE(h.BuildStretchLut(total, lo, hi, counts.data(), t.data()));
    return t;
}

TEST(HistogramStretch, WorkedTables) {
    std::vector<uint32_t> span(256, 0);
    // Levels 50 to 200 occur once each, 151 in all.
    for (int i = 50; i <= 200; ++i) span[i] = 1;
    const auto t = StretchTable(span, 151, 0, 0);
    // A low cut of 0 percent leaves the low end at level 0, not at the first used level 50. The
    // high end is 200, so 50 * (255 / 200) = 63.75 is truncated to 63.
    EXPECT_EQ(t[50], 63);
    EXPECT_EQ(t[200], 254) << "200 * (255 / 200) is just below 255";
    EXPECT_EQ(t[255], 255);
    // Cutting all of the bright end raises the whole table to 255; cutting all of the dark end, as
    // in the next check, drops it to 0. The table builder accepts 100 + 40 here, and the
    // percentage sum is refused by the image functions instead.
    EXPECT_EQ(StretchTable(span, 151, 0, 100), std::vector<uint8_t>(256, 255));
    EXPECT_EQ(StretchTable(span, 151, 100, 40), std::vector<uint8_t>(256, 0));
    // A constant channel becomes 0: its level is the low end; at the top
    // level no high end is found, low = high and the whole table is 0.
    std::vector<uint32_t> constant(256, 0);
    constant[77] = 10;
    EXPECT_EQ(StretchTable(constant, 10, 20, 5)[77], 0);
    EXPECT_EQ(StretchTable(constant, 10, 20, 5)[78], 255);
    constant[77] = 0;
    constant[255] = 10;
    EXPECT_EQ(StretchTable(constant, 10, 20, 5), std::vector<uint8_t>(256, 0));
}

TEST(HistogramStretch, MidpointMap) {
    std::vector<uint8_t> id(256);
    for (int i = 0; i < 256; ++i) id[i] = static_cast<uint8_t>(i);
    CPXImgHistogramT<uint8_t> h;
    auto t = id;
    // 64 + 0x300 is 832, whose low 8 bits are 64. Level 64 then maps to 127.5, truncated to 127,
    // while both ends stay in place.
    h.RemapLutMidpoint(t.data(), 64 + 0x300);  // only the low 8 bits count
    EXPECT_EQ(t[0], 0);
    EXPECT_EQ(t[64], 127);
    EXPECT_EQ(t[255], 255);
    // The remap changes the table in place, so the next case starts again from the identity.
    t = id;
    h.RemapLutMidpoint(t.data(), 0);
    EXPECT_EQ(t[0], 127) << "midLevel 0 maps black to the middle";
    EXPECT_EQ(t[255], 255);
    std::vector<uint16_t> w(65536);
    for (uint32_t i = 0; i < 65536; ++i) w[i] = static_cast<uint16_t>(i);
    CPXImgHistogramT<uint16_t> h16;
    h16.RemapLutMidpoint(w.data(), 300);
    EXPECT_EQ(w[300], 32767) << "a 16-bit midLevel keeps its 16 bits";
    // 44 is what remains of 300 in 8 bits. If midLevel were cut to a byte, entry 44 would hold
    // 32767 instead of 4805.
    EXPECT_EQ(w[44], 4805);  // trunc(44 * 32767.5 / 300)
}

TEST(HistogramStretch, PercentageSumsAboveAHundredAreRefusedEverywhere) {
    std::vector<uint8_t> img(12, 90);
    img[0] = 10;
    CPXImgHistogramT<uint8_t> h;
    EXPECT_FALSE(h.StretchHistogram(img.data(), 4, 1, 3, 12, 60, 50, 7, 0));
    EXPECT_EQ(h.error, PX_ERR_BADARG);
    using Body = bool (*)(uint8_t*, uint32_t, uint32_t, uint32_t, uint32_t, double, double, uint32_t, uint32_t,
                          OperationStatus&);
    // The three functions share one signature, so a single loop holds them to the same argument
    // rules.
    for (Body body : {Body(px::StretchMeanBrightness), Body(px::StretchLightness), Body(px::StretchSaturation)}) {
        EXPECT_EQ(pxtest::ErrorOf(body, img.data(), 4u, 1u, 3u, 12u, 60.0, 50.0, 0u, 0u), PX_ERR_BADARG);
        // This call succeeds and may rewrite img; the checks after it look at error codes and do
        // not depend on the pixel values.
        EXPECT_EQ(pxtest::ErrorOf(body, img.data(), 4u, 1u, 3u, 12u, 150.0, -50.0, 0u, 0u), PX_ERR_OK)
            << "clamped first: 100 + 0";
        EXPECT_EQ(pxtest::ErrorOf(body, img.data(), 4u, 1u, 2u, 12u, 0.0, 0.0, 0u, 0u), PX_ERR_BADARG);
        EXPECT_EQ(pxtest::ErrorOf(body, nullptr, 4u, 1u, 3u, 12u, 0.0, 0.0, 0u, 0u), PX_ERR_BADARG);
        // An image of width 0 is accepted here as nothing to do, whereas SpecifyHistogram refuses
        // it.
        EXPECT_EQ(pxtest::ErrorOf(body, img.data(), 0u, 1u, 3u, 12u, 0.0, 0.0, 0u, 0u), PX_ERR_OK);
    }
    EXPECT_FALSE(h.StretchHistogram(img.data(), 1, 1, 9, 12, 0, 0, 1, 0));
    EXPECT_EQ(h.error, PX_ERR_BADARG) << "more than 8 channels";
    for (int nth = 1; nth <= 2; ++nth) {
        px::gScratchAllocFailCountdown = nth;
        EXPECT_FALSE(h.StretchHistogram(img.data(), 4, 1, 3, 12, 0, 0, 7, 0));
        px::gScratchAllocFailCountdown = 0;
        EXPECT_EQ(h.error, PX_ERR_OUTOFMEMORY) << nth;
    }
}

TEST(HistogramStretch, RgbStretchesOfTheirMeasure) {
    std::mt19937 rng(6);
    const uint32_t w = 64;
    std::vector<uint8_t> img(w * 4);
    // The levels run from 40 to 199, so the ends 0 and 255 are free and a stretch has room to move
    // the colours.
    for (auto& v : img) v = static_cast<uint8_t>(rng() % 160 + 40);
    // Lightness: the table of the (max + min) / 2 histogram on the HSL lightness.
    {
        std::vector<uint32_t> counts(256, 0);
        for (uint32_t x = 0; x < w; ++x) {
            const uint8_t* p = &img[x * 4];
            // The fourth sample is left out of the measure, although it is random too.
            ++counts[(std::max({p[0], p[1], p[2]}) + std::min({p[0], p[1], p[2]})) >> 1];
        }
        auto table = StretchTable(counts, w, 2, 3);
        // The order matters: the midpoint map is applied to the output of the finished stretch
        // table, so 100 is a level after the stretch.
        CPXImgHistogramT<uint8_t>().RemapLutMidpoint(table.data(), 100);
        auto expected = img;
        OperationStatus st;
        ASSERT_TRUE(px::ApplyLightnessLut(expected.data(), w, 1, 4, w * 4, table.data(), st));
        auto out = img;
        // 0x100 together with the last number 100 asks for the same midpoint map as in the
        // expected table; the saturation calls below pass 0 for both and get the plain stretch.
        ASSERT_TRUE(px::StretchLightness(out.data(), w, 1, 4, w * 4, 2, 3, 0x100, 100, st));
        EXPECT_EQ(out, expected);
    }
    // Saturation: a stretch that is the identity (levels 0 and 255 both
    // present) leaves every colour as it was; a gray image stays gray.
    {
        auto out = img;
        out[0] = out[1] = out[2] = 128;  // saturation 0
        // Maximum 255 and minimum 0 give full saturation. It pins the high end at 255, so with
        // cuts of 0 percent the table maps each level to itself.
        out[4] = 255, out[5] = 0, out[6] = 9;  // saturation 255
        const auto before = out;
        OperationStatus st;
        ASSERT_TRUE(px::StretchSaturation(out.data(), w, 1, 4, w * 4, 0, 0, 0, 0, st));
        EXPECT_EQ(out, before);
        std::vector<uint8_t> gray(w * 3);
        for (uint32_t x = 0; x < w * 3; ++x) gray[x] = static_cast<uint8_t>(x / 3);
        const auto grayBefore = gray;
        // The cuts are 10 percent here, yet nothing may change: all pixels have saturation 0, and
        // a stretch leaves that level at 0.
        ASSERT_TRUE(px::StretchSaturation(gray.data(), w, 1, 3, w * 3, 10, 10, 0, 0, st));
        EXPECT_EQ(gray, grayBefore);
    }
    // The helpers take pointers to the samples, so they are compared with the standard functions
    // on the values of the first pixel.
    EXPECT_EQ(px::MaxOf3(&img[0], &img[1], &img[2]), std::max({img[0], img[1], img[2]}));
    EXPECT_EQ(px::MinOf3(&img[0], &img[1], &img[2]), std::min({img[0], img[1], img[2]}));
}

}  // namespace
