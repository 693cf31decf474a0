// Grayscale to 1-bit: the worked thresholds of the methods on small images,
// the packing (bits past the width, the last row), the adaptive walk, the
// refused calls and the threshold-only export.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "colour/threshold_1bit.h"
#include "colour/threshold_rows.h"
#include "core/simd.h"
#include "support/test_support.h"
#include "px6.h"
#include "px6/px6_errors.h"

namespace {

std::vector<uint8_t> HalfAndHalf(uint8_t a, uint8_t b, uint32_t n) {
    std::vector<uint8_t> img(n);
    for (uint32_t i = 0; i < n; ++i) img[i] = i < n / 2 ? a : b;
    return img;
}

uint8_t ThresholdOf(const std::vector<uint8_t>& img, uint32_t width, uint32_t method, uint32_t threshold) {
    uint8_t t = 99;
    OperationStatus st;
    const auto height = static_cast<uint32_t>(img.size() / width);
    EXPECT_TRUE(px::ThresholdGrayscaleTo1Bit(img.data(), nullptr, width, height, width, 0, method, threshold, 0, true,
                                             &t, st))
        << "method " << method;
    return t;
}

TEST(GrayTo1Bit, WorkedThresholds) {
    std::vector<uint8_t> ramp(256);
    for (int i = 0; i < 256; ++i) ramp[i] = static_cast<uint8_t>(i);
    std::vector<uint8_t> from40(64);
    for (int i = 0; i < 64; ++i) from40[i] = static_cast<uint8_t>(40 + (i % 2) * 160);
    struct Case {
        const char* what;
        std::vector<uint8_t> img;
        uint32_t width, method, threshold;
        uint8_t t;
    } const cases[] = {
        {"fixed 127", ramp, 16, 0, 127, 128},
        {"fixed 254 caps", ramp, 16, 0, 254, 255},
        {"fixed 255 caps", ramp, 16, 0, 255, 255},
        {"fixed -1 gives 0", ramp, 16, 0, 0xFFFFFFFFu, 0},
        {"mean of 0/255", HalfAndHalf(0, 255, 64), 8, 2, 0, 128},
        {"otsu first best", HalfAndHalf(50, 200, 64), 8, 4, 0, 51},
        {"percentile 50%", ramp, 16, 6, 5000, 128},
        {"intermeans 50/200", HalfAndHalf(50, 200, 64), 8, 3, 0, 126},
        {"entropy balance from 40", from40, 8, 12, 0, 41},
        {"valley: lowest count in [50, 200) is 51", HalfAndHalf(50, 200, 64), 8, 1, 0, 52},
    };
    for (const Case& c : cases) EXPECT_EQ(ThresholdOf(c.img, c.width, c.method, c.threshold), c.t) << c.what;
    // Otsu's class product stays exact on a large image.
    EXPECT_EQ(ThresholdOf(HalfAndHalf(50, 200, 1000 * 1000), 1000, 4, 0), 51);
}

TEST(GrayTo1Bit, EveryMethodSplitsTwoLevels) {
    // Two well separated levels: the clustering and cross-entropy methods
    // put the split between them (t in (50, 200]). Methods 7 and 13 find no
    // level inside an empty gap (t 0 and 1) and method 5 works on counts, so
    // they are pinned separately.
    const auto img = HalfAndHalf(50, 200, 256);
    EXPECT_EQ(ThresholdOf(img, 16, 7, 0), 0);
    EXPECT_EQ(ThresholdOf(img, 16, 13, 0), 1);
    for (uint32_t method : {1u, 2u, 3u, 4u, 9u, 10u, 11u, 12u}) {
        const uint8_t t = ThresholdOf(img, 16, method, 0);
        EXPECT_GT(t, 50) << "method " << method;
        EXPECT_LE(t, 200) << "method " << method;
    }
}

TEST(GrayTo1Bit, PacksRowsAndIgnoresBitsPastWidth) {
    const uint8_t src[2 * 10] = {127, 128, 0, 255, 200, 1, 128, 127, 255, 255,
                                 255, 255, 255, 255, 255, 255, 255, 255, 255, 0};
    uint8_t dst[2 * 3];
    std::fill(dst, dst + 6, 0xEE);
    OperationStatus st;
    ASSERT_TRUE(px::ThresholdGrayscaleTo1Bit(src, dst, 10, 2, 10, 3, 0, 127, 0, false, nullptr, st));
    EXPECT_EQ(dst[0], 0x5A);  // 0101 1010
    EXPECT_EQ(dst[1], 0xC0);
    EXPECT_EQ(dst[2], 0xEE) << "stride padding untouched";
    EXPECT_EQ(dst[3], 0xFF);
    EXPECT_EQ(dst[4], 0x80);
}

TEST(GrayTo1Bit, AdaptiveWalk) {
    struct Case {
        uint32_t width, height;
    } const cases[] = {{16, 5}, {5, 3}};  // width 5: no running mean, all ones
    for (const Case& c : cases) {
        std::vector<uint8_t> src(c.width * c.height, 200);
        const uint32_t stride = (c.width + 7) / 8;
        std::vector<uint8_t> dst(stride * c.height, 0);
        OperationStatus st;
        ASSERT_TRUE(px::ThresholdGrayscaleTo1Bit(src.data(), dst.data(), c.width, c.height, c.width, stride, 8, 1000,
                                                 0, false, nullptr, st));
        const uint8_t last = static_cast<uint8_t>(0xFF00u >> (c.width % 8 ? c.width % 8 : 8));
        for (uint32_t y = 0; y < c.height; ++y) {
            for (uint32_t b = 0; b + 1 < stride; ++b) EXPECT_EQ(dst[y * stride + b], 0xFF);
            EXPECT_EQ(dst[y * stride + stride - 1], last) << "row " << y;
        }
    }
}

TEST(GrayTo1Bit, RefusedCallsWriteNothing) {
    const uint8_t src[4] = {1, 2, 3, 4};
    uint8_t dst[4] = {0xEE, 0xEE, 0xEE, 0xEE};
    struct Case {
        const char* what;
        const uint8_t* src;
        uint8_t* dst;
        uint32_t width, method;
        bool only;
    } const cases[] = {
        {"method 14", src, dst, 4, 14, false}, {"NULL source", nullptr, dst, 4, 0, false},
        {"NULL destination", src, nullptr, 4, 0, false}, {"empty", src, dst, 0, 0, false},
        {"adaptive threshold only", src, dst, 4, 8, true},
    };
    for (const Case& c : cases) {
        OperationStatus st;
        uint8_t t = 7;
        EXPECT_FALSE(px::ThresholdGrayscaleTo1Bit(c.src, c.dst, c.width, 1, 4, 1, c.method, 0, 0, c.only, &t, st))
            << c.what;
        EXPECT_EQ(st.error, PX_ERR_BADARG) << c.what;
        EXPECT_EQ(t, 0) << c.what;
        EXPECT_EQ(dst[0], 0xEE) << c.what;
    }
}

// The step of the conversion (1 at or above the level): the SSE2 kernel and
// its twin against the rule for every width 0-129, unaligned rows and
// levels at both ends.
TEST(GrayTo1Bit, StepKernelMatchesTwin) {
    for (uint32_t w = 0; w <= 129; ++w) {
        std::vector<uint8_t> src(w + 1);
        for (uint32_t i = 0; i < src.size(); ++i) src[i] = static_cast<uint8_t>(i * 37 + w);
        for (uint32_t level : {0u, 1u, 127u, 128u, 200u, 254u, 255u}) {
            std::vector<uint8_t> want(w + 2, 0xEE), a(w + 2, 0xEE), b(w + 2, 0xEE);
            for (uint32_t x = 0; x < w; ++x) want[1 + x] = src[1 + x] >= level ? 1 : 0;
            px::StepRow8Scalar(src.data() + 1, a.data() + 1, w, static_cast<uint8_t>(level));
            px::StepRow8Sse2(src.data() + 1, b.data() + 1, w, static_cast<uint8_t>(level));
            ASSERT_EQ(a, want) << "scalar, width " << w << " level " << level;
            ASSERT_EQ(b, want) << "sse2, width " << w << " level " << level;
        }
    }
}

// Called from the export, the histogram step reports its one channel and the
// table step every row; a cancel in the table step ends the conversion with
// nothing packed.
TEST(GrayTo1BitExports, ProgressOfHistogramAndTableSteps) {
    px6_Initialize(nullptr);
    const uint32_t w = 9, h = 3;
    std::vector<uint8_t> src(w * h);
    for (uint32_t i = 0; i < src.size(); ++i) src[i] = static_cast<uint8_t>(i * 29);
    {
        pxtest::ScopedProgressLog progress;
        std::vector<uint8_t> dst(2 * h, 0xEE);
        ASSERT_TRUE(px6_GrayscaleTo1Bit(src.data(), w, h, w, dst.data(), 2, 4, 0, 0));
        EXPECT_EQ(progress.log.calls, (std::vector<std::pair<uint32_t, uint32_t>>{{0, 1}, {0, 3}, {1, 3}, {2, 3}}));
    }
    for (bool scalar : {false, true}) {
        px::ScopedCpuFeaturesOff off(scalar ? kCpuSse2 : 0);
        pxtest::ScopedProgressLog progress(2);  // the table step's second row cancels
        std::vector<uint8_t> dst(2 * h, 0xEE);
        EXPECT_FALSE(px6_GrayscaleTo1Bit(src.data(), w, h, w, dst.data(), 2, 4, 0, 0));
        EXPECT_EQ(px6_GetLastError(), static_cast<DWORD>(PX_ERR_CANCELLED));
        EXPECT_EQ(dst, std::vector<uint8_t>(2 * h, 0xEE));
    }
}

TEST(GrayTo1BitExports, ThresholdOnlyAndConvert) {
    px6_Initialize(nullptr);
    const uint8_t src[8] = {0, 50, 99, 100, 101, 150, 200, 255};
    EXPECT_EQ(px6_GetGrayscaleTo1BitThreshold(src, 8, 1, 8, 0, 99, 0), 100u);
    EXPECT_EQ(px6_GetGrayscaleTo1BitThreshold(src, 8, 1, 8, 8, 1000, 0), 0u);
    EXPECT_EQ(px6_GetLastError(), static_cast<DWORD>(PX_ERR_BADARG));
    uint8_t dst = 0;
    ASSERT_TRUE(px6_GrayscaleTo1Bit(src, 8, 1, 8, &dst, 1, 0, 99, 0));
    EXPECT_EQ(dst, 0x1F);
}

}  // namespace
