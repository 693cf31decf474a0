// Histograms: channel lists with NULL entries, the luma bin and sample
// order, 16-bit extent, double histograms in every mode and the open cases,
// 1-bit counts with bits past the width, cancellation.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "colour/histogram.h"
#include "core/thread_state.h"
#include "px6.h"
#include "px6/px6_errors.h"
#include "support/test_support.h"

namespace {

TEST(Histogram, ChannelListSkipsNullEntriesAndCountsEverySample) {
    // The stride is 13 * 3 + 2 = 41. The two padding bytes hold random values too, so counting
    // them would upset the totals.
    const uint32_t w = 13, h = 7, stride = w * 3 + 2;
    std::mt19937 rng(1);
    std::vector<uint8_t> img(static_cast<size_t>(stride) * h);
    for (auto& v : img) v = static_cast<uint8_t>(rng());
    // The fill of 9 shows that the call clears the arrays before counting instead of adding to
    // what they hold.
    std::vector<uint32_t> c0(256, 9), c2(256, 9);
    // A null entry means that channel 1 is not wanted; channel 2 must still land in the third
    // entry and not move up.
    uint32_t* list[3] = {c0.data(), nullptr, c2.data()};
    CPXImgHistogramT<uint8_t> hist;
    ASSERT_TRUE(hist.GetChannelHistograms(img.data(), w, h, 3, stride, list));
    EXPECT_EQ(hist.error, 0u);
    std::vector<uint32_t> e0(256), e2(256);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            ++e0[img[y * stride + x * 3]];
            ++e2[img[y * stride + x * 3 + 2]];
        }
    EXPECT_EQ(c0, e0);
    EXPECT_EQ(c2, e2);
}

// 8-bit images are counted in one walk over the rows (its own loops for 1, 3
// and 4 channels): it equals the channel-by-channel count for every channel
// count and width, and a cancel after channel c leaves the later channels
// zero, with the progress of the channels as before.
TEST(Histogram, OneWalkEqualsChannelByChannelAndCancelKeepsLaterChannelsZero) {
    std::mt19937 rng(113);
    for (uint32_t channels = 1; channels <= 5; ++channels) {
        // The widths lie around small group sizes and include one longer odd row, so loops that
        // take several pixels at a time also meet leftovers.
        for (uint32_t w : {1u, 3u, 4u, 7u, 33u}) {
            const uint32_t h = 3, stride = w * channels + 1;
            std::vector<uint8_t> img(static_cast<size_t>(stride) * h);
            // About one sample in seven is forced to 200, which makes equal neighbours common;
            // counts that are lost when the same bin is hit in quick succession would show.
            for (auto& v : img) v = static_cast<uint8_t>(rng() % 7 == 0 ? 200 : rng());
            std::vector<std::vector<uint32_t>> all(channels, std::vector<uint32_t>(256, 5)), one = all;
            // The list holds pointers into the vectors of all, which therefore must not be resized
            // while the list is in use.
            std::vector<uint32_t*> list;
            for (auto& c : all) list.push_back(c.data());
            CPXImgHistogramT<uint8_t> hist;
            ASSERT_TRUE(hist.GetChannelHistograms(img.data(), w, h, channels, stride, list.data()));
            for (uint32_t c = 0; c < channels; ++c) {
                ASSERT_TRUE(hist.GetChannelHistogram(img.data(), w, h, channels, stride, c, one[c].data()));
                EXPECT_EQ(all[c], one[c]) << "channels " << channels << " width " << w << " channel " << c;
            }
        }
    }
    px6_Initialize(nullptr);
    // 40 pixels with all samples 9, so a channel that was counted fully has 40 in bin 9.
    std::vector<uint8_t> img(10 * 4 * 3, 9);
    std::vector<uint32_t> c0(256, 5), c1(256, 5), c2(256, 5);
    uint32_t* list[3] = {c0.data(), c1.data(), c2.data()};
    pxtest::ScopedProgressLog progress(1);  // the second report cancels
    CPXImgHistogramT<uint8_t> hist;
    EXPECT_FALSE(hist.GetChannelHistograms(img.data(), 10, 4, 3, 30, list));
    EXPECT_EQ(hist.error, static_cast<uint32_t>(PX_ERR_CANCELLED));
    // The report {1, 3} cancels, yet channel 1 keeps its full count below. A cancel therefore
    // takes effect after the channel it reports, and the first number is that channel's index.
    EXPECT_EQ(progress.log.calls, (std::vector<std::pair<uint32_t, uint32_t>>{{0, 3}, {1, 3}}));
    EXPECT_EQ(c0[9], 40u);
    EXPECT_EQ(c1[9], 40u);
    // The array started at 5, so zeros here mean that it was cleared and not merely left alone.
    EXPECT_EQ(c2, std::vector<uint32_t>(256, 0));
}

TEST(Histogram, SixteenBitLastEntryAndBadArguments) {
    // Two pixels of two samples: channel 0 is 65535 twice, channel 1 is 0 and 7.
    const uint16_t px[4] = {65535, 0, 65535, 7};
    // 16-bit samples index up to 65535, so a count array needs 65536 entries.
    std::vector<uint32_t> c(65536, 5);
    uint32_t* list[2] = {c.data(), nullptr};
    CPXImgHistogramT<uint16_t> hist;
    ASSERT_TRUE(hist.GetChannelHistograms(px, 2, 1, 2, 4, list));
    EXPECT_EQ(c[65535], 2u);
    // Entry 0 would be 5 if the array were not cleared, and 1 if the 0 of channel 1 were counted
    // here.
    EXPECT_EQ(c[0], 0u);
    EXPECT_FALSE(hist.GetChannelHistograms(nullptr, 2, 1, 2, 4, list));
    EXPECT_EQ(hist.error, PX_ERR_BADARG);
    // A null list is an error, unlike a null entry inside the list.
    EXPECT_FALSE(hist.GetChannelHistograms(px, 2, 1, 2, 4, nullptr));
    EXPECT_FALSE(hist.GetChannelHistogram(px, 2, 1, 2, 4, 2, c.data())) << "channel past the pixel";
    EXPECT_EQ(hist.error, PX_ERR_BADARG);
}

TEST(Histogram, BrightnessBinAndSampleOrder) {
    // 306 * 100 + 601 * 150 + 117 * 200 = 144150, and 144150 >> 10 is 140. The fourth sample 1
    // must not enter the sum.
    const uint8_t rgb[8] = {100, 150, 200, 1, 100, 150, 200, 1};
    const uint8_t bgr[6] = {200, 150, 100, 200, 150, 100};
    std::vector<uint32_t> c(256);
    CPXImgHistogramT<uint8_t> hist;
    ASSERT_TRUE(hist.GetBrightnessHistogramT(rgb, 2, 1, 0, 8, 2, c.data()));
    EXPECT_EQ(c[140], 2u);
    ASSERT_TRUE(hist.GetBrightnessHistogramT(bgr, 2, 1, 0, 6, 1, c.data()));
    EXPECT_EQ(c[140], 2u);
    // Read as red first, the pixel is (200, 150, 100) with a luma near 159, so bin 140 stays
    // empty. It held 2 after the call above, which also proves the clearing.
    ASSERT_TRUE(hist.GetBrightnessHistogramT(bgr, 2, 1, 0, 6, 0, c.data()));
    EXPECT_EQ(c[140], 0u);
    EXPECT_FALSE(hist.GetBrightnessHistogramT(rgb, 2, 1, 0, 8, 0, nullptr));
    EXPECT_EQ(hist.error, PX_ERR_BADARG);
}

TEST(Histogram, DoubleModes) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* what;
        std::vector<double> samples;
        // Modes 0 and 2 find the range by scanning, while 1 and 3 take lo and hi as given. With a
        // given range, mode 1 counts outside samples in the end bins and mode 3 skips them.
        uint32_t mode;
        double lo, hi;
        // The range is spread over bins - 1 steps: 0.5 in 0 to 1 gives 0.5 * 9 = 4.5, hence bin 4,
        // and the maximum lands in bin 9 rather than one past the end. A range of zero width puts
        // all samples in bin 0.
        std::vector<uint32_t> expect;  // 10 bins
    } const cases[] = {
        {"scan", {0, 1, 0.5}, 0, 0, 0, {1, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
        {"given, skip outside", {0.1, 0.9, 0.2, 0.8}, 3, 0.2, 0.8, {1, 0, 0, 0, 0, 0, 0, 0, 0, 1}},
        {"given, clamp", {0.1, 0.9, 0.5}, 1, 0.2, 0.8, {1, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
        {"zero range", {3, 3, 3}, 0, 0, 0, {3, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"NaN not counted", {0, nan, 1}, 2, 0, 0, {1, 0, 0, 0, 0, 0, 0, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        std::vector<uint32_t> bins(10, 7);
        uint32_t* list[1] = {bins.data()};
        // The call writes the scanned range through these pointers, so it gets copies and not the
        // constant case.
        double lo = c.lo, hi = c.hi;
        OperationStatus st;
        const auto n = static_cast<uint32_t>(c.samples.size());
        ASSERT_TRUE(px::GetChannelHistogramsDouble(st, c.samples.data(), n, 1, 1, n, list, &lo, &hi, 10, c.mode))
            << c.what;
        EXPECT_EQ(bins, c.expect) << c.what;
        if (c.mode == 0) {
            EXPECT_EQ(lo, *std::min_element(c.samples.begin(), c.samples.end())) << c.what;
        }
    }
    // The scan reports the untouched range of a channel without counts.
    const double px2[4] = {0, 5, 1, 6};
    std::vector<uint32_t> b(4);
    uint32_t* list[2] = {b.data(), nullptr};
    double lo[2], hi[2];
    OperationStatus st;
    ASSERT_TRUE(px::GetChannelHistogramsDouble(st, px2, 2, 1, 2, 4, list, lo, hi, 4, 0));
    EXPECT_EQ(lo[0], 0.0);
    EXPECT_EQ(hi[0], 1.0);
    // Channel 1 has no count array, so its range keeps the reversed starting values of the scan,
    // minimum above maximum.
    EXPECT_EQ(lo[1], 1e101);
    EXPECT_EQ(hi[1], -1e101);
    // Open cases refused: bins 0, a given minimum above its maximum.
    double l = 1, h = 0;
    OperationStatus s1, s2;
    EXPECT_FALSE(px::GetChannelHistogramsDouble(s1, px2, 2, 1, 2, 4, list, &l, &h, 0, 0));
    EXPECT_EQ(s1.error, PX_ERR_BADARG);
    // Only channel 0 has its minimum above its maximum; channel 1 has an equal pair. Mode 1 is
    // needed because a scan would replace the given range.
    double l2[2] = {1, 0}, h2[2] = {0, 0};
    EXPECT_FALSE(px::GetChannelHistogramsDouble(s2, px2, 2, 1, 2, 4, list, l2, h2, 4, 1));
    EXPECT_EQ(s2.error, PX_ERR_BADARG);
}

TEST(Histogram, OneBitCountsIgnoreBitsPastWidth) {
    struct Case {
        std::vector<uint8_t> row;
        uint32_t width;
        // The leftmost pixel is the top bit: at width 10, 0xC0 supplies two ones and the low six
        // bits are padding. At width 41, five bytes 0xAA give 20 ones and 20 zeros, and the top
        // bit of 0x80 adds the last one.
        uint32_t zeros, ones;
    } const cases[] = {
        {{0xFF, 0xC0}, 10, 0, 10},
        {{0xFF, 0xFF}, 10, 0, 10},
        {{0x00, 0x3F}, 10, 10, 0},
        {{0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0x80}, 41, 20, 21},
    };
    for (const Case& c : cases) {
        // Starting from 99 shows that the counts are set and not added to.
        uint32_t counts[2] = {99, 99};
        OperationStatus st;
        const auto stride = static_cast<uint32_t>(c.row.size());
        ASSERT_TRUE(px::CountOneBitPixels(st, c.row.data(), c.width, 1, stride, counts));
        EXPECT_EQ(counts[0], c.zeros);
        EXPECT_EQ(counts[1], c.ones);
    }
    uint32_t counts[2];
    OperationStatus st;
    const uint8_t b = 0;
    // Nine pixels need two bytes, but the row has one, so the call has to refuse before it reads
    // past b.
    EXPECT_FALSE(px::CountOneBitPixels(st, &b, 9, 1, 1, counts)) << "stride short of the row";
    EXPECT_EQ(st.error, PX_ERR_BADARG);
}

}  // namespace
