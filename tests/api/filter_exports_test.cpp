// Black-box tests of the filter exports through the public header and the
// shared library: sample types and their strides, recorded errors, and
// which exports report progress on a direct call.
#include <gtest/gtest.h>

#include <px6.h>

#include "api_test_support.h"

#include <cfloat>
#include <cstdint>
#include <vector>

namespace {

using pxtest::ScopedProgressLog;

// Runs the filter, convolution, threshold and statistics exports on images of a few pixels, so
// that expected results can be worked out by hand. The sample type travels in the flags and
// decides how the untyped buffers are read, with strides counted in samples. Failure tests read
// the last error directly after each call, and progress tests record callbacks only while a scoped
// log object is alive.
constexpr DWORD kU16 = PX6_FILTER_SAMPLE_U16, kF64 = PX6_FILTER_SAMPLE_DOUBLE, kF32 = PX6_FILTER_SAMPLE_FLOAT;

TEST(FilterExport, EverySampleTypeWithItsStride) {
    // A 3 x 2 image, one channel, one padding sample per row that stays.
    std::vector<unsigned char> s8{1, 9, 3, 0, 4, 5, 6, 0}, d8(8, 0xEE);
    ASSERT_TRUE(px6_Filter(s8.data(), 3, 2, 1, 4, d8.data(), 4, 3, PX6_FILTER_MAXIMUM, 0, 1));
    // Each 3 x 3 window, cut off at the borders, reaches the 9 in the middle column, so all six
    // pixels become 9. The fourth sample of each row is padding and keeps 0xEE.
    EXPECT_EQ(d8, (std::vector<unsigned char>{9, 9, 9, 0xEE, 9, 9, 9, 0xEE}));
    EXPECT_EQ(px6_GetLastError(), 0u);

    std::vector<unsigned short> s16{1000, 60000, 3, 7, 4, 5, 6, 7}, d16(8, 1);
    ASSERT_TRUE(px6_Filter(s16.data(), 3, 2, 1, 4, d16.data(), 4, 3, PX6_FILTER_MINIMUM, 0, kU16 | 1));
    // The left column's window covers 1000, 60000, 4 and 5, giving 4; the other two columns also
    // reach the 3.
    EXPECT_EQ(d16, (std::vector<unsigned short>{4, 3, 3, 1, 4, 3, 3, 1}));

    std::vector<double> sd{-1.5, -2.5, -0.5, 0, -4, -5, -6, 0}, dd(8, 1.0);
    ASSERT_TRUE(px6_Filter(sd.data(), 3, 2, 1, 4, dd.data(), 4, 3, PX6_FILTER_MAXIMUM, 0, kF64 | 1));
    EXPECT_EQ(dd, (std::vector<double>{DBL_MIN, DBL_MIN, DBL_MIN, 1, DBL_MIN, DBL_MIN, DBL_MIN, 1}));

    std::vector<float> sf{2.5f, 3.5f, 0.5f, 0, 4, 5, 6, 0}, df(8, 1.0f);
    ASSERT_TRUE(px6_Filter(sf.data(), 3, 2, 1, 4, df.data(), 4, 1, PX6_FILTER_MEAN, 0, kF32 | 1));
    EXPECT_EQ(df, (std::vector<float>{2, 3, 0, 1, 4, 5, 6, 1}));  // a 1 x 1 mean truncates reals
}

TEST(FilterExport, BlurAndSharpenTakeRealFlagsAsBytes) {
    // Flags 0x400 or 0x600 run the 8-bit bodies over the bytes, strides in bytes.
    std::vector<unsigned char> src{10, 20, 30, 40, 50, 60}, byFlags0(6), byF64(6), byF32(6);
    ASSERT_TRUE(px6_BlurImage(src.data(), 3, 2, 1, 3, byFlags0.data(), 3, 3, 1.0, 1));
    // The image is six bytes in all. Read as doubles, it would need 48, so this call relies on the
    // flag being ignored.
    ASSERT_TRUE(px6_BlurImage(src.data(), 3, 2, 1, 3, byF64.data(), 3, 3, 1.0, kF64 | 1));
    ASSERT_TRUE(px6_BlurImage(src.data(), 3, 2, 1, 3, byF32.data(), 3, 3, 1.0, kF32 | 1));
    EXPECT_EQ(byF64, byFlags0);
    EXPECT_EQ(byF32, byFlags0);
    ASSERT_TRUE(px6_SharpenImage(src.data(), 3, 2, 1, 3, byFlags0.data(), 3, 3, 0.02, 1));
    ASSERT_TRUE(px6_SharpenImage(src.data(), 3, 2, 1, 3, byF64.data(), 3, 3, 0.02, kF64 | 1));
    EXPECT_EQ(byF64, byFlags0);
    // 16-bit samples under 0x200: a flat image stays flat.
    std::vector<unsigned short> flat(6, 40000), out(6, 0);
    // The window of 5 is larger than the 3 x 2 image, so borders are involved at each pixel.
    ASSERT_TRUE(px6_SharpenImage(flat.data(), 3, 2, 1, 3, out.data(), 3, 5, 4.0, kU16 | 1));
    EXPECT_EQ(out, flat);
    ASSERT_TRUE(px6_BlurImage(flat.data(), 3, 2, 1, 3, out.data(), 3, 5, 0.5, kU16 | 1));
    EXPECT_EQ(out, flat);
}

TEST(FilterExport, FailuresAreRecorded) {
    std::vector<unsigned char> src(12, 5), dst(12, 0);
    // Only the centre weight is set, so a successful convolution copies the source, which the last
    // check uses.
    const double kernel[9] = {0, 0, 0, 0, 1, 0, 0, 0, 0};
    // The export runs while the arguments are evaluated, so the code read inside belongs to that
    // very call.
    auto check = [&](BOOL result, const char* what) {
        EXPECT_FALSE(result) << what;
        EXPECT_EQ(px6_GetLastError(), static_cast<DWORD>(PX_ERR_BADARG)) << what;
    };
    check(px6_Filter(src.data(), 4, 3, 1, 4, dst.data(), 4, 3, 7, 0, 1), "unknown kind");
    check(px6_Filter(src.data(), 4, 3, 1, 4, dst.data(), 4, -3, 0, 0, 1), "negative window");
    check(px6_Filter(src.data(), 4, 3, 1, 4, dst.data(), 4, 3, PX6_FILTER_POWER_MEAN, 0, 1), "power order 0");
    // Width, height and stride fit nine channels, leaving the channel count as the only thing to
    // refuse.
    check(px6_Filter(src.data(), 1, 1, 9, 9, dst.data(), 9, 3, 0, 0, 1), "nine channels");
    check(px6_Convolve(src.data(), 4, 3, 1, 4, dst.data(), 4, 0, 1.0, nullptr, 3, 3, 1), "NULL kernel");
    check(px6_Convolve(nullptr, 4, 3, 1, 4, dst.data(), 4, 0, 1.0, kernel, 3, 3, 1), "NULL source");
    check(px6_Convolve(src.data(), 4, 3, 1, 4, dst.data(), 4, 0, 1.0, kernel, -3, 3, 1), "negative kernel");
    check(px6_Convolve(dst.data(), 4, 3, 1, 4, dst.data(), 4, 0, 1.0, kernel, 3, 3, 1), "same buffer");
    check(px6_BlurImage(src.data(), 4, 3, 1, 4, nullptr, 4, 3, 0.5, 1), "blur NULL destination");
    check(px6_SharpenImage(src.data(), 4, 3, 1, 4, dst.data(), 4, -1, 0.5, 1), "sharpen negative window");
    // None of the refused calls may have written to the destination before failing.
    EXPECT_EQ(dst, std::vector<unsigned char>(12, 0));
    // A success clears the code.
    ASSERT_TRUE(px6_Convolve(src.data(), 4, 3, 1, 4, dst.data(), 4, 0, 1.0, kernel, 3, 3, 1));
    EXPECT_EQ(px6_GetLastError(), 0u);
    EXPECT_EQ(dst, src);
}

TEST(FilterExport, OnlyTheConvolutionReportsOnADirectCall) {
    std::vector<unsigned char> src(4 * 3, 5), dst(4 * 3, 0);
    const double kernel[1] = {1.0};
    {
        ScopedProgressLog progress;
        // Kinds 0 to 6 are accepted and 7 is the unknown one above. The order argument is 1
        // because the power mean refuses 0.
        for (DWORD kind = 0; kind < 7; ++kind)
            ASSERT_TRUE(px6_Filter(src.data(), 4, 3, 1, 4, dst.data(), 4, 3, kind, 1, 1));
        ASSERT_TRUE(px6_BlurImage(src.data(), 4, 3, 1, 4, dst.data(), 4, 3, 0.5, 1));
        ASSERT_TRUE(px6_SharpenImage(src.data(), 4, 3, 1, 4, dst.data(), 4, 3, 0.5, 1));
        EXPECT_TRUE(progress.log.calls.empty());
        ASSERT_TRUE(px6_Convolve(src.data(), 4, 3, 1, 4, dst.data(), 4, 0, 1.0, kernel, 1, 1, 1));
        // One report per row, each with the zero-based row and the total of 3.
        EXPECT_EQ(progress.log.calls, (std::vector<std::pair<uint32_t, uint32_t>>{{0, 3}, {1, 3}, {2, 3}}));
    }
    {
        ScopedProgressLog progress(0);
        // Cleared because the earlier convolution filled it with 5; otherwise untouched rows could
        // not be recognised.
        std::fill(dst.begin(), dst.end(), 0);
        EXPECT_FALSE(px6_Convolve(src.data(), 4, 3, 1, 4, dst.data(), 4, 0, 1.0, kernel, 1, 1, 1));
        EXPECT_EQ(px6_GetLastError(), static_cast<DWORD>(PX_ERR_CANCELLED));
        // Cancelling doesn't roll back: the first row is already written when the call stops, and
        // the other two stay zero.
        EXPECT_EQ(dst, (std::vector<unsigned char>{5, 5, 5, 5, 0, 0, 0, 0, 0, 0, 0, 0}));
    }
}

}  // namespace

namespace {

TEST(ThresholdAndStatsExports, SampleTypesThroughTheFlags) {
    px6_Initialize(nullptr);
    uint8_t px[4] = {99, 100, 199, 200};
    ASSERT_TRUE(px6_ThresholdFilter(px, 4, 1, 1, 4, 100, 200, 0x1));
    // With limits 100 and 200, the byte 99 drops to 0 and 200 rises to 255, while the doubles
    // below are pulled to the limits themselves.
    EXPECT_EQ(px[0], 0);
    EXPECT_EQ(px[3], 255);
    double d[2] = {99.5, 200.5};
    ASSERT_TRUE(px6_ThresholdFilter(d, 2, 1, 1, 2, 100, 200, 0x401));
    EXPECT_EQ(d[0], 100.0);
    EXPECT_EQ(d[1], 200.0);
    const float f[4] = {0.5f, 0.5f, 0.5f, 0.5f};
    // The deviation starts at -1 so that the expected 0 can only come from the call.
    double mean = 0, dev = -1;
    ASSERT_TRUE(px6_FindImageMean(f, 2, 2, 1, 2, &mean, 0x601));
    EXPECT_DOUBLE_EQ(mean, 0.5);
    ASSERT_TRUE(px6_FindImageStandardDeviation(f, 2, 2, 1, 2, &dev, nullptr, 0x601));
    EXPECT_DOUBLE_EQ(dev, 0.0);
    // The mean output may be null, as the call above shows, but the deviation output is required.
    EXPECT_FALSE(px6_FindImageStandardDeviation(f, 2, 2, 1, 2, nullptr, &mean, 0x601));
    EXPECT_EQ(px6_GetLastError(), static_cast<DWORD>(PX_ERR_BADARG));
}

}  // namespace
