// Threshold filter (integer table, bounds past the table, double clamp,
// argument tests) and the per-channel mean and deviation against worked
// values and a direct two-pass reference.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "core/simd.h"
#include "filters/channel_sums.h"
#include "filters/image_stats.h"
#include "filters/threshold_filter.h"
#include "px6.h"
#include "px6/px6_errors.h"

namespace {

// Runs threshold filters, channel means and deviations, and 8-bit channel sums on buffers with
// known results. The threshold calls rewrite samples in place, so expected values are kept apart
// from the working buffer. The statistics calls read the image and write one output entry per
// selected channel. Outcomes come back both as the return value and in an OperationStatus, which
// is a fresh object wherever its error is checked. The last test compares the SSE2 path with
// scalar code and switches the CPU feature off for one scope.
TEST(ThresholdFilter, IntegerBands) {
    struct Case {
        // A sample below low becomes 0; otherwise one at or above high becomes the type's maximum;
        // the rest stay. This matters when high is below low: with 128 and 0, sample 127 is above
        // high yet becomes 0, because the low bound wins.
        uint32_t low, high;
        uint8_t in[4], out[4];
    } const cases[] = {
        {100, 200, {99, 100, 199, 200}, {0, 100, 199, 255}},
        {128, 0, {0, 127, 128, 255}, {0, 0, 255, 255}},
        {0, 256, {0, 1, 254, 255}, {0, 1, 254, 255}},
        // Bounds past the table are clamped to its size: nothing writes past it.
        {300, 70000, {0, 1, 254, 255}, {0, 0, 0, 0}},
        {5, 0xFFFFFFFFu, {4, 5, 254, 255}, {0, 5, 254, 255}},
    };
    for (const Case& c : cases) {
        uint8_t px[4] = {c.in[0], c.in[1], c.in[2], c.in[3]};
        OperationStatus st;
        ASSERT_TRUE(px::ThresholdFilter<uint8_t>(px, 4, 1, 1, 4, c.low, c.high, 0xFF, st));
        for (int i = 0; i < 4; ++i) EXPECT_EQ(px[i], c.out[i]) << c.low << ".." << c.high << " at " << i;
    }
    uint16_t w[2] = {999, 1000};
    OperationStatus st;
    ASSERT_TRUE(px::ThresholdFilter<uint16_t>(w, 1, 1, 2, 2, 1000, 2000, 0x2, st)) << "only channel 1";
    EXPECT_EQ(w[0], 999);
    EXPECT_EQ(w[1], 1000);
    // Equal bounds leave no middle band: 999 goes to 0 and 1000 to 65535. The call relies on both
    // samples having come through the one before unchanged.
    ASSERT_TRUE(px::ThresholdFilter<uint16_t>(w, 1, 1, 2, 2, 1000, 1000, 0x3, st));
    EXPECT_EQ(w[0], 0);
    EXPECT_EQ(w[1], 65535);
}

TEST(ThresholdFilter, DoubleClampAndArgumentTests) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    double d[4] = {99.5, 200.0, 200.5, nan};
    OperationStatus st;
    // The double version clamps to the bounds instead of writing 0 or a maximum: 99.5 becomes 100
    // and 200.5 becomes 200. A NaN compares false with both bounds and stays.
    ASSERT_TRUE(px::ThresholdFilterDouble(d, 4, 1, 1, 4, 100, 200, 1, st));
    EXPECT_EQ(d[0], 100.0);
    EXPECT_EQ(d[1], 200.0);
    EXPECT_EQ(d[2], 200.0);
    EXPECT_TRUE(std::isnan(d[3]));
    struct Bad {
        uint32_t w, h, channels;
    } const bad[] = {{0, 1, 1}, {1, 0, 1}, {1, 1, 0}, {1, 1, 9}};
    for (const Bad& b : bad) {
        OperationStatus s1, s2;
        EXPECT_FALSE(px::ThresholdFilterDouble(d, b.w, b.h, b.channels, 16, 0, 1, 1, s1));
        EXPECT_EQ(s1.error, PX_ERR_BADARG);
        uint8_t px[16] = {};
        EXPECT_FALSE(px::ThresholdFilter<uint8_t>(px, b.w, b.h, b.channels, 16, 0, 1, 1, s2));
        EXPECT_EQ(s2.error, PX_ERR_BADARG);
    }
}

TEST(ImageStats, WorkedValues) {
    // The deviation divides by the number of samples: 0, 2, 0, 2 has squared differences of 4 in
    // all, and 4 / 4 = 1. Dividing by one less would give about 1.155.
    struct Case {
        const char* what;
        std::vector<double> samples;
        double mean, deviation;
    } const cases[] = {
        {"flat", {7, 7, 7, 7}, 7.0, 0.0},
        {"half 0 half 2", {0, 2, 0, 2}, 1.0, 1.0},
        {"constant 0.5", {0.5, 0.5, 0.5, 0.5}, 0.5, 0.0},
        {"1.5 and 2.5", {1.5, 2.5, 1.5, 2.5}, 2.0, 0.5},
    };
    for (const Case& c : cases) {
        double m = -1, d = -1, m2 = -1;
        OperationStatus st;
        ASSERT_TRUE(px::FindMean<double>(c.samples.data(), 2, 2, 1, 2, &m, 1, st)) << c.what;
        ASSERT_TRUE(px::ComputeChannelStdDev<double>(c.samples.data(), 2, 2, 1, 2, &d, &m2, 1, st)) << c.what;
        EXPECT_DOUBLE_EQ(m, c.mean) << c.what;
        EXPECT_DOUBLE_EQ(m2, c.mean) << c.what;
        EXPECT_DOUBLE_EQ(d, c.deviation) << c.what;
        std::vector<float> f(c.samples.begin(), c.samples.end());
        // A null mean output is accepted here; the deviation output is required, as the next test
        // shows.
        ASSERT_TRUE(px::ComputeChannelStdDev<float>(f.data(), 2, 2, 1, 2, &d, nullptr, 1, st)) << c.what;
        EXPECT_DOUBLE_EQ(d, c.deviation) << c.what;
    }
}

TEST(ImageStats, MatchesTwoPassReferenceAndWritesOnlySelected) {
    const uint32_t w = 31, h = 17, ch = 3, stride = w * ch + 5;
    std::mt19937 rng(9);
    // The 5 padding samples at the end of each row are random too, so a body that read them would
    // miss the reference values.
    std::vector<uint16_t> img(static_cast<size_t>(stride) * h);
    for (auto& v : img) v = static_cast<uint16_t>(rng());
    // Unsigned samples can't have a mean or deviation of -1, so entry 1 still holding it shows
    // that channel 1 was not written.
    double means[3] = {-1, -1, -1}, devs[3] = {-1, -1, -1};
    OperationStatus st;
    ASSERT_TRUE(px::ComputeChannelStdDev<uint16_t>(img.data(), w, h, ch, stride, devs, means, 0x5, st));
    EXPECT_EQ(means[1], -1);
    EXPECT_EQ(devs[1], -1);
    for (uint32_t c : {0u, 2u}) {
        double s = 0, q = 0;
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x) s += img[y * stride + x * ch + c];
        const double m = s / (w * h);
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x) q += std::pow(img[y * stride + x * ch + c] - m, 2);
        EXPECT_NEAR(means[c], m, 1e-9);
        EXPECT_NEAR(devs[c], std::sqrt(q / (w * h)), 1e-9);
    }
    OperationStatus a, b;
    EXPECT_FALSE(px::ComputeChannelStdDev<uint16_t>(img.data(), w, h, ch, stride, nullptr, means, 1, a));
    EXPECT_EQ(a.error, PX_ERR_BADARG);
    EXPECT_FALSE(px::FindMean<uint16_t>(img.data(), w, h, ch, stride, nullptr, 1, b));
    EXPECT_EQ(b.error, PX_ERR_BADARG);
}

// The SSE2 channel sums of 8-bit rows give the exact sums of the scalar
// twin for 1 to 8 channels, widths around the block sizes, unaligned rows
// and rows long enough to empty the 16-bit lanes several times; the
// deviation body with SSE2 off gives the same results.
TEST(ImageStats, ChannelSumsKernelMatchesTwin) {
    std::mt19937 rng(5108);
    for (uint32_t channels = 1; channels <= 8; ++channels) {
        for (uint32_t w : {0u, 1u, 15u, 16u, 17u, 47u, 48u, 49u, 129u, 5000u}) {
            // The extra byte lets the row start at data() + 1, off the alignment of the
            // allocation.
            std::vector<uint8_t> row(1 + static_cast<size_t>(w) * channels);
            // About one byte in five is forced to 255, the value that fills a 16-bit lane fastest:
            // 257 such bytes reach 65535.
            for (auto& v : row) v = rng() % 5 == 0 ? 255 : static_cast<uint8_t>(rng());
            uint64_t s1[8], q1[8], s2[8], q2[8];
            for (int c = 0; c < 8; ++c) s1[c] = s2[c] = q1[c] = q2[c] = 3;  // added to, not overwritten
            px::ChannelSums8Scalar(row.data() + 1, w, channels, s1, q1);
            px::ChannelSums8Sse2(row.data() + 1, w, channels, s2, q2);
            // The loop covers eight entries whatever the channel count: those at or beyond
            // channels must still hold 3, so a kernel that writes too far is caught.
            for (uint32_t c = 0; c < 8; ++c) {
                uint64_t s = 3, q = 3;
                for (uint32_t x = 0; c < channels && x < w; ++x) {
                    const uint64_t v = row[1 + static_cast<size_t>(x) * channels + c];
                    s += v;
                    q += v * v;
                }
                ASSERT_EQ(s1[c], s) << "scalar, channels " << channels << " width " << w << " channel " << c;
                ASSERT_EQ(q1[c], q) << "scalar, channels " << channels << " width " << w << " channel " << c;
                ASSERT_EQ(s2[c], s) << "sse2, channels " << channels << " width " << w << " channel " << c;
                ASSERT_EQ(q2[c], q) << "sse2, channels " << channels << " width " << w << " channel " << c;
            }
        }
    }
    const uint32_t w = 301, h = 7, ch = 3;
    std::vector<uint8_t> img(static_cast<size_t>(w) * h * ch);
    for (auto& v : img) v = static_cast<uint8_t>(rng());
    double d1[3], m1[3], d2[3], m2[3];
    OperationStatus a, b;
    ASSERT_TRUE(px::ComputeChannelStdDev<uint8_t>(img.data(), w, h, ch, w * ch, d1, m1, 7, a));
    {
        px::ScopedCpuFeaturesOff noSse2(kCpuSse2);
        ASSERT_TRUE(px::ComputeChannelStdDev<uint8_t>(img.data(), w, h, ch, w * ch, d2, m2, 7, b));
    }
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(d1[c], d2[c]);
        EXPECT_EQ(m1[c], m2[c]);
    }
    // 2^25 samples half 0, half 255: N * sum x^2 passes 2^64, and the
    // deviation is still exactly 127.5.
    std::vector<uint8_t> big(size_t{1} << 25, 0);
    // Half of the 2^25 samples at 255 gives a square sum of 2^24 * 65025; times N that is about
    // 2^65. The mean is 127.5 and the variance 32512.5 - 16256.25 = 16256.25, which is 127.5
    // squared.
    std::fill(big.begin() + static_cast<ptrdiff_t>(big.size() / 2), big.end(), 255);
    double d = 0, m = 0;
    OperationStatus st;
    ASSERT_TRUE(px::ComputeChannelStdDev<uint8_t>(big.data(), 8192, 4096, 1, 8192, &d, &m, 1, st));
    EXPECT_EQ(m, 127.5);
    EXPECT_EQ(d, 127.5);
}

}  // namespace
