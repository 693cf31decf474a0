// Grayscale conversion: the luma truncation against the integer one-channel
// form, the sample order, the fourth sample, weight conversion and
// saturation, the argument test, and the pooled form against one thread.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "colour/gray_rows.h"
#include "colour/grayscale.h"
#include "core/simd.h"
#include "core/thread_state.h"
#include "core/worker_pool.h"
#include "px6.h"
#include "px6/px6_errors.h"

namespace {

// Shares one argument with the sample order in bit 0, so the two can be OR-ed.
// PooledEqualsOneThread runs the same image once with 0 and once with this bit to get the two
// paths.
constexpr uint32_t kNoPool = 0x100000;

TEST(Grayscale, LumaAndOneChannelValues) {
    struct Case {
        uint8_t r, g, b;
        // The two forms disagree by design. The integer weights 306 + 601 + 117 add up to 1024, so
        // a gray of 128 gives 128 * 1024 >> 10 = 128 exactly, while the truncated double sum gives
        // 127.
        uint8_t inPlace, single;
    } const cases[] = {
        {128, 128, 128, 127, 128},  // the double sum lands just under 128
        {255, 255, 255, 255, 255},
        {1, 1, 1, 0, 1},
        {255, 0, 0, 76, 76},
        {0, 0, 255, 29, 29},
    };
    for (const Case& c : cases) {
        // 77 differs from all the expected grays, so a conversion that overwrote the fourth sample
        // would show.
        uint8_t px[4] = {c.r, c.g, c.b, 77};
        uint8_t one = 0;
        OperationStatus st;
        // The one-channel call must come first, because the in-place call below overwrites the
        // pixel that both read.
        ASSERT_TRUE(px::ImageToGrayScaleSingle<uint8_t>(px, 1, 1, 4, 4, &one, 1, kNoPool, st));
        ASSERT_TRUE(px::ImageToGrayScale<uint8_t>(px, 1, 1, 4, 4, 0, st));
        EXPECT_EQ(px[0], c.inPlace) << int(c.r) << "," << int(c.g) << "," << int(c.b);
        EXPECT_EQ(px[1], c.inPlace);
        EXPECT_EQ(px[2], c.inPlace);
        EXPECT_EQ(px[3], 77) << "fourth sample kept";
        EXPECT_EQ(one, c.single);
    }
    // White is the largest 16-bit sum: 65535 * 1024 = 67107840 still fits in 32 bits, and the
    // shift brings it back to 65535 without a clamp.
    const uint16_t white[3] = {65535, 65535, 65535};
    uint16_t g16 = 0;
    OperationStatus st;
    ASSERT_TRUE(px::ImageToGrayScaleSingle<uint16_t>(white, 1, 1, 3, 3, &g16, 1, kNoPool, st));
    EXPECT_EQ(g16, 65535);
}

// The SSSE3 row kernel of the 8-bit one-channel form gives the bytes of its
// scalar twin, and both the integer rule, for every width 0-129, 3 and 4
// channels, both sample orders and unaligned rows; the body with SSSE3
// switched off gives the same image.
TEST(Grayscale, OneChannelKernelMatchesTwin) {
    // The test calls the SSSE3 kernel directly, past any dispatch, so it has to stop here on a
    // processor that lacks those instructions.
    if (!px::SimdAvailable(px::SimdKind::kSsse3)) GTEST_SKIP() << "no SSSE3 on this processor";
    std::mt19937 rng(105);
    for (uint32_t channels : {3u, 4u}) {
        for (bool bgr : {false, true}) {
            for (uint32_t w = 0; w <= 129; ++w) {
                // The extra leading byte shifts the row off its alignment. At width 0 it is the
                // whole buffer, and data() + 1 is then a valid end pointer.
                std::vector<uint8_t> src(1 + size_t{w} * channels);
                for (auto& v : src) v = static_cast<uint8_t>(rng());
                // White gives 255 * 1024 = 261120, which must come back as 255. The guard is
                // needed because at width 0 the buffer has no index 1 to 3.
                if (w) src[1] = src[2] = src[3] = 255;  // the largest sum
                // One 0xEE guard byte stands on either side of the output. The whole vectors are
                // compared, so a write before or past the row fails as well as a wrong gray.
                std::vector<uint8_t> a(w + 2, 0xEE), b(w + 2, 0xEE), want(w + 2, 0xEE);
                for (uint32_t x = 0; x < w; ++x) {
                    const uint8_t* p = &src[1 + size_t{x} * channels];
                    const uint32_t r = bgr ? p[2] : p[0], g = p[1], bl = bgr ? p[0] : p[2];
                    want[1 + x] = static_cast<uint8_t>((306 * r + 601 * g + 117 * bl) >> 10);
                }
                px::GrayRow8Scalar(src.data() + 1, a.data() + 1, w, channels, bgr);
                px::GrayRow8Ssse3(src.data() + 1, b.data() + 1, w, channels, bgr);
                ASSERT_EQ(a, want) << "scalar, channels " << channels << " bgr " << bgr << " width " << w;
                ASSERT_EQ(b, want) << "ssse3, channels " << channels << " bgr " << bgr << " width " << w;
            }
        }
    }
    // 77 is not a multiple of 16, so rows end in a partial block.
    const uint32_t w = 77, h = 5;
    std::vector<uint8_t> img(size_t{w} * 3 * h), on(size_t{w} * h), off(size_t{w} * h);
    for (auto& v : img) v = static_cast<uint8_t>(rng());
    OperationStatus s1, s2;
    ASSERT_TRUE(px::ImageToGrayScaleSingle<uint8_t>(img.data(), w, h, 3, w * 3, on.data(), w, kNoPool, s1));
    {
        // The inner block limits the switched-off feature to this one conversion; the first call
        // above ran with SSSE3 still on.
        px::ScopedCpuFeaturesOff noSsse3(kCpuSsse3);
        ASSERT_TRUE(px::ImageToGrayScaleSingle<uint8_t>(img.data(), w, h, 3, w * 3, off.data(), w, kNoPool, s2));
    }
    EXPECT_EQ(on, off);
}

TEST(Grayscale, BgrOrderSwapsRedAndBlue) {
    const uint8_t bgrRed[3] = {0, 0, 255};
    const uint8_t rgbRed[3] = {255, 0, 0};
    uint8_t a = 0, b = 0;
    OperationStatus st;
    // Bit 0 says that blue comes first. Red 255 gives 306 * 255 >> 10 = 76; read in the wrong
    // order it would count as blue and give 29.
    ASSERT_TRUE(px::ImageToGrayScaleSingle<uint8_t>(bgrRed, 1, 1, 3, 3, &a, 1, kNoPool | 1, st));
    ASSERT_TRUE(px::ImageToGrayScaleSingle<uint8_t>(rgbRed, 1, 1, 3, 3, &b, 1, kNoPool, st));
    EXPECT_EQ(a, b);
    uint8_t inPlace[3] = {0, 0, 255};
    ASSERT_TRUE(px::ImageToGrayScale<uint8_t>(inPlace, 1, 1, 3, 3, 1, st));
    EXPECT_EQ(inPlace[0], px::ComputeLuma<uint8_t>(255, 0, 0));
}

TEST(Grayscale, WeightsTruncateAndSaturate) {
    // 0.3, 0.59, 0.11 become 307, 604, 112: (307*100 + 604*50 + 112*200) >> 10.
    const uint8_t src[3] = {100, 50, 200};
    // The sum is 30700 + 30200 + 22400 = 83300, and 83300 >> 10 is 81.
    uint8_t one = 0;
    OperationStatus st;
    ASSERT_TRUE(px::ImageToGrayScaleSingleWeighted<uint8_t>(src, 1, 1, 3, 3, &one, 1, 0.3, 0.59, 0.11, 0, st));
    EXPECT_EQ(one, (307 * 100 + 604 * 50 + 112 * 200) >> 10);
    // Weights summing above 1 clamp at the maximum, negative sums at 0.
    struct Case {
        double wr, wg, wb;
        // Three weights of 1 reach 180000 and clamp to 65535; weight -1 gives -60000 and clamps to
        // 0. Two weights of 0.5 become 512 + 512 = 1024, so 60000 comes through unchanged.
        uint16_t expect;
    } const cases[] = {{1.0, 1.0, 1.0, 65535}, {-1.0, 0.0, 0.0, 0}, {0.5, 0.5, 0.0, 60000}};
    for (const Case& c : cases) {
        uint16_t px[3] = {60000, 60000, 60000};
        ASSERT_TRUE(px::ImageToGrayScaleWeighted<uint16_t>(px, 1, 1, 3, 3, c.wr, c.wg, c.wb, 0, st));
        EXPECT_EQ(px[0], c.expect);
        EXPECT_EQ(px[2], c.expect);
    }
}

TEST(Grayscale, ArgumentTestWritesNothing) {
    uint8_t img[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    uint8_t dst[2] = {9, 9};
    // One pixel of 5 samples fits the stride of 8, so the refusal comes from the channel count and
    // not from the stride.
    for (uint32_t channels : {2u, 5u}) {
        OperationStatus st;
        EXPECT_FALSE(px::ImageToGrayScale<uint8_t>(img, 1, 1, channels, 8, 0, st));
        EXPECT_EQ(st.error, PX_ERR_BADARG);
        OperationStatus st2;
        EXPECT_FALSE(px::ImageToGrayScaleSingle<uint8_t>(img, 1, 1, channels, 8, dst, 1, kNoPool, st2));
        EXPECT_EQ(st2.error, PX_ERR_BADARG);
    }
    OperationStatus st;
    EXPECT_FALSE(px::ImageToGrayScaleSingle<uint8_t>(img, 1, 1, 3, 3, nullptr, 1, 0, st));
    EXPECT_FALSE(px::ImageToGrayScaleSingleWeighted<uint8_t>(nullptr, 1, 1, 3, 3, dst, 1, 1, 0, 0, 0, st));
    // Two pixels of 4 samples need a stride of 8, but 4 is passed.
    EXPECT_FALSE(px::ImageToGrayScaleWeighted<uint8_t>(img, 2, 1, 4, 4, 1, 0, 0, 0, st)) << "short stride";
    EXPECT_EQ(st.error, PX_ERR_BADARG);
    EXPECT_EQ(img[0], 1);
    EXPECT_EQ(dst[0], 9);
}

class GrayscalePool : public ::testing::Test {
protected:
    // Runs once before the first test of the fixture, so that the worker pool exists when the test
    // asks for it.
    static void SetUpTestSuite() { px6_Initialize(nullptr); }
};

TEST_F(GrayscalePool, PooledEqualsOneThread) {
    // Without a ready pool the comparison below would say nothing about pooled work, so the test
    // stops here.
    ASSERT_TRUE(GetWorkerPool().IsReady());
    px6_SetWorkerThreadCount(4);
    // Strides count samples, not bytes: 37 * 4 + 3 = 151 leaves three padding samples after each
    // source row.
    const uint32_t w = 37, h = 101, stride = w * 4 + 3;
    std::mt19937 rng(5);
    std::vector<uint16_t> src(static_cast<size_t>(stride) * h);
    for (auto& v : src) v = static_cast<uint16_t>(rng());
    // Destination rows are 38 samples apart for 37 pixels. The fills 1 and 2 differ, so output
    // that was not written cannot match by accident in both images.
    std::vector<uint16_t> a(static_cast<size_t>(w + 1) * h, 1), b(a.size(), 2);
    OperationStatus st;
    ASSERT_TRUE(px::ImageToGrayScaleSingle<uint16_t>(src.data(), w, h, 4, stride, a.data(), w + 1, 0, st));
    ASSERT_TRUE(px::ImageToGrayScaleSingle<uint16_t>(src.data(), w, h, 4, stride, b.data(), w + 1, kNoPool, st));
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            const uint16_t* s = &src[static_cast<size_t>(y) * stride + x * 4];
            // The fourth sample takes no part in the sum. Both images are checked against this
            // formula rather than against each other, so an error common to both paths still
            // fails.
            const uint32_t expect = (306u * s[0] + 601u * s[1] + 117u * s[2]) >> 10;
            ASSERT_EQ(a[y * (w + 1) + x], expect);
            ASSERT_EQ(b[y * (w + 1) + x], expect);
        }
    EXPECT_EQ(a[w], 1) << "padding past the row untouched";
}

}  // namespace
