// The filter frame and the bodies' own rules: worked values, the window
// size rule, channel masks, argument tests, in-place filtering, 64-bit
// window sums, progress and cancellation, and every scratch allocation
// failing.
#include "filters/img_filter.h"

#include <gtest/gtest.h>

#include "support/test_platform.h"

#include <cfloat>
#include <climits>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "core/scratch_alloc.h"
#include "core/thread_state.h"
#include "px6.h"
#include "support/test_support.h"

namespace {

using pxtest::ProgressLog;
using pxtest::ScopedNesting;
using pxtest::ScopedProgressLog;

// Runs one filter through a fresh object on tightly packed views, whose stride is w * ch. Passing
// the same vector as source and destination filters in place.
template <typename T>
bool RunFilter(std::vector<T>& src, std::vector<T>& dst, uint32_t w, uint32_t h, uint32_t ch, int k, uint32_t kind,
               uint32_t flags, uint32_t* error = nullptr, int order = 1) {
    CPXImgFilterT<T> f;
    auto s = px::MakeConstView<T>(src.data(), w, h, ch, w * ch);
    auto d = px::MakeView(dst.data(), w, h, ch, w * ch);
    const bool ok = f.Filter(s, d, k, order, kind, flags);
    // The error is copied out here because the filter object ends with this call.
    if (error) *error = f.error;
    return ok;
}

TEST(FilterWorkedValues, MeanTruncatesBlurMixesSharpenScales) {
    // A 3 x 3 box summing to 908 around a centre of 50.
    std::vector<unsigned char> src = {107, 107, 107, 107, 50, 107, 107, 107, 109};
    // The tests on this image look at index 4 alone: its window covers the nine samples once each,
    // so no edge rule enters the sums.
    std::vector<unsigned char> dst(9, 0);
    ASSERT_TRUE(RunFilter(src, dst, 3, 3, 1, 3, kFilterMean, 1));
    EXPECT_EQ(dst[4], 100);  // (908 / 3) / 3, not the rounded 101

    CPXImgFilterT<unsigned char> f;
    ASSERT_TRUE(f.Blur(src.data(), 3, 3, dst.data(), 1, 3, 3, 3, 0.5, 1));
    EXPECT_EQ(dst[4], 75);  // trunc(0.5 * 100 + 0.5 * 50)

    // Sharpen: v - s * (sum - 9 v) = 50 - 0.01 * (908 - 450) = 45.42.
    ASSERT_TRUE(f.Sharpen(src.data(), 3, 3, dst.data(), 1, 3, 3, 3, 0.01, 1));
    EXPECT_EQ(dst[4], 45);
    // Results past the range are clamped: 50 + 0.5 * 458 and 50 - 1 * 458.
    ASSERT_TRUE(f.Sharpen(src.data(), 3, 3, dst.data(), 1, 3, 3, 3, -0.5, 1));
    // 50 + 229 = 279 is above the 8-bit limit of 255.
    EXPECT_EQ(dst[4], 255);
    ASSERT_TRUE(f.Sharpen(src.data(), 3, 3, dst.data(), 1, 3, 3, 3, 1.0, 1));
    // 50 - 458 = -408 is below 0.
    EXPECT_EQ(dst[4], 0);
}

TEST(FilterWorkedValues, RealSamplesKeepTheirFloorsAndTruncations) {
    const uint32_t w = 4, h = 3;
    // The destination starts at 9 so that the zeros expected below can only come from the filter.
    std::vector<float> src(w * h, 0.4f), dst(w * h, 9.0f);
    ASSERT_TRUE(RunFilter(src, dst, w, h, 1, 3, kFilterMean, 1));
    EXPECT_EQ(dst, std::vector<float>(w * h, 0.0f));  // every column sum truncates to 0

    // FLT_MIN is the smallest positive normal float, not the most negative one, so the maximum of
    // an all-zero image comes out just above zero.
    std::vector<float> zeros(w * h, 0.0f);
    ASSERT_TRUE(RunFilter(zeros, dst, w, h, 1, 3, kFilterMax, 1));
    EXPECT_EQ(dst, std::vector<float>(w * h, FLT_MIN));
    // The same floor applies to doubles: -5 is replaced by DBL_MIN. The 5 x 5 window is also
    // larger than the 4 x 3 image.
    std::vector<double> negatives(w * h, -5.0), ddst(w * h, 0.0);
    ASSERT_TRUE(RunFilter(negatives, ddst, w, h, 1, 5, kFilterMax, 1));
    EXPECT_EQ(ddst, std::vector<double>(w * h, DBL_MIN));

    // An edge kernel on a flat image sums to 0, which clamps to the floor.
    const double edge[9] = {-1, -1, -1, -1, 8, -1, -1, -1, -1};
    // The eight neighbours give -56 and the centre 8 * 7 = 56.
    std::vector<float> flat(w * h, 7.0f);
    CPXImgFilterT<float> ff;
    ASSERT_TRUE(ff.Convolve(flat.data(), dst.data(), w, h, 1, w, w, 3, 3, edge, 1.0, 0, 1));
    EXPECT_EQ(dst, std::vector<float>(w * h, FLT_MIN));
    // For 8-bit samples the floor is 0, so the same kernel leaves plain zeros.
    std::vector<unsigned char> flat8(w * h, 7), dst8(w * h, 1);
    CPXImgFilterT<unsigned char> f8;
    ASSERT_TRUE(f8.Convolve(flat8.data(), dst8.data(), w, h, 1, w, w, 3, 3, edge, 1.0, 0, 1));
    EXPECT_EQ(dst8, std::vector<unsigned char>(w * h, 0));
}

// Steps that truncate real values to integers saturate at the integer's
// limits instead of leaving the range.
TEST(FilterWorkedValues, RealToIntegerStepsSaturate) {
    // 3e9 does not fit a 32-bit int, and converting such a value unchecked is undefined in C++, so
    // the limit has to be applied before the conversion.
    std::vector<float> big(9, 3e9f), out(9, 0.0f);
    ASSERT_TRUE(RunFilter(big, out, 3, 3, 1, 3, kFilterMidpoint, 1));
    // A float cannot hold 2147483647; the literal rounds to 2147483648, as the saturated integer
    // does when it is stored as a sample.
    EXPECT_EQ(out[4], 2147483647.0f);
    ASSERT_TRUE(RunFilter(big, out, 3, 3, 1, 3, kFilterHarmonicMean, 1));
    EXPECT_EQ(out[4], 2147483647.0f);
    std::vector<double> huge(9, 1e300), dout(9, 0.0);
    ASSERT_TRUE(RunFilter(huge, dout, 3, 3, 1, 3, kFilterMean, 1));
    EXPECT_EQ(dout[4], static_cast<double>((INT64_MAX / 3) / 3));  // every sum stops at the 64-bit limit
    std::vector<double> low(9, -1e300);
    ASSERT_TRUE(RunFilter(low, dout, 3, 3, 1, 3, kFilterMean, 1));
    // The negative side stops at INT64_MIN, and both divisions truncate towards zero.
    EXPECT_EQ(dout[4], static_cast<double>((INT64_MIN / 3) / 3));
}

TEST(FilterWorkedValues, ConvolutionClampsAndTruncates) {
    // A 1 x 1 kernel of weight 1 makes the weighted sum the sample itself, 10, so the factor and
    // the mode alone decide the result. In mode 0 the first two cases scale it to 255.9 and -3.7.
    const double one = 1.0;
    struct Case {
        uint32_t mode;
        double factor;
        unsigned char want;
    } cases[] = {{0, 255.9 / 10, 255}, {0, -3.7 / 10, 0}, {0, 1.0, 10}, {2, 1.0, 0}, {1, 0.0, 10}, {1, 0.55, 10}};
    // In mode 1 the sample comes back as 10 with factor 0 as well as 0.55, while mode 2 with
    // factor 1 gives 0. The start value 99 is not an expected result, so an unwritten sample
    // fails.
    for (const Case& c : cases) {
        std::vector<unsigned char> src(6, 10), dst(6, 99);
        CPXImgFilterT<unsigned char> f;
        ASSERT_TRUE(f.Convolve(src.data(), dst.data(), 3, 2, 1, 3, 3, 1, 1, &one, c.factor, c.mode, 1));
        EXPECT_EQ(dst, std::vector<unsigned char>(6, c.want)) << "mode " << c.mode << " factor " << c.factor;
    }
}

TEST(FilterWorkedValues, SmallWindowStatistics) {
    struct Case {
        uint32_t kind;
        // The other kinds are given 0 here and still succeed; an order of 0 is refused for the
        // power mean.
        int order;
        std::vector<unsigned char> samples;  // a 3 x 3 image; the centre output is checked
        unsigned char want;
    } cases[] = {
        {kFilterGeometricMean, 0, {9, 9, 9, 9, 0, 9, 9, 9, 9}, 0},  // one zero gives 0
        {kFilterHarmonicMean, 0, {2, 2, 2, 2, 2, 2, 2, 2, 2}, 2},
        {kFilterHarmonicMean, 0, {2, 2, 2, 2, 0, 2, 2, 2, 2}, 0},
        {kFilterPowerMean, -1, {5, 5, 5, 5, 0, 5, 5, 5, 5}, 0},
        {kFilterPowerMean, 1, {10, 10, 10, 10, 18, 10, 10, 10, 10}, 10},  // trunc(98 / 9)
        {kFilterPowerMean, 2, {0, 0, 0, 0, 0, 0, 0, 0, 0}, 0},
        {kFilterMidpoint, 0, {1, 2, 3, 4, 200, 6, 7, 8, 10}, 100},  // (200 + 1) / 2
    };
    // None of the cases expects 77, so a centre that was left unwritten cannot pass. The zero
    // samples check that the reciprocals in the harmonic mean and in the power mean of order -1
    // end in 0 and not in a division by zero.
    for (const Case& c : cases) {
        std::vector<unsigned char> src = c.samples, dst(9, 77);
        ASSERT_TRUE(RunFilter(src, dst, 3, 3, 1, 3, c.kind, 1, nullptr, c.order)) << "kind " << c.kind;
        EXPECT_EQ(dst[4], c.want) << "kind " << c.kind << " order " << c.order;
    }
}

TEST(FilterWindowSize, EvenSizesGrowZeroIsOneOnlyTheMeanAnnouncesIt) {
    PXTEST_NEEDS_STANDIN("reads back the debugger output");
    const uint32_t w = 9, h = 7;
    std::mt19937 rng(5);
    std::vector<unsigned char> src(w * h);
    for (auto& v : src) v = static_cast<unsigned char>(rng());
    // The kinds are numbered from 0 without gaps, which lets the loop reach them all. Order 2 is
    // passed throughout because the power mean needs an order other than 0.
    for (uint32_t kind = 0; kind < kFilterKindCount; ++kind) {
        std::vector<unsigned char> four(w * h), five(w * h), zero(w * h);
        Win32CompatClearDebugOutput();
        ASSERT_TRUE(RunFilter(src, four, w, h, 1, 4, kind, 1, nullptr, 2));
        ASSERT_TRUE(RunFilter(src, five, w, h, 1, 5, kind, 1, nullptr, 2));
        // The output of both runs is collected here. A single line is expected for the mean, so
        // size 4 announces its growth and size 5 says nothing. The copy must be taken before the
        // next clear.
        const std::string afterFour = Win32CompatGetDebugOutput();
        EXPECT_EQ(four, five) << "kind " << kind;
        Win32CompatClearDebugOutput();
        // Size 0 follows the same rule as the even sizes: it grows by one, to 1.
        ASSERT_TRUE(RunFilter(src, zero, w, h, 1, 0, kind, 1, nullptr, 2));
        const std::string afterZero = Win32CompatGetDebugOutput();
        if (kind == kFilterMean) {
            EXPECT_EQ(afterFour, "Zero, or even filter size. Increasing to 5\n");
            EXPECT_EQ(afterZero, "Zero, or even filter size. Increasing to 1\n");
        } else {
            EXPECT_EQ(afterFour, "") << "kind " << kind;
            EXPECT_EQ(afterZero, "") << "kind " << kind;
        }
        EXPECT_EQ(zero, src) << "kind " << kind << ": a 1 x 1 window copies";
    }
    // The blur and sharpen boxes follow the same rule, silently.
    std::vector<unsigned char> two(w * h), three(w * h);
    // One object serves the four calls below, so a call must not depend on what the call before it
    // left behind.
    CPXImgFilterT<unsigned char> f;
    Win32CompatClearDebugOutput();
    ASSERT_TRUE(f.Blur(src.data(), w, h, two.data(), 1, w, w, 2, 0.7, 1));
    ASSERT_TRUE(f.Blur(src.data(), w, h, three.data(), 1, w, w, 3, 0.7, 1));
    EXPECT_EQ(two, three);
    ASSERT_TRUE(f.Sharpen(src.data(), w, h, two.data(), 1, w, w, 2, 0.05, 1));
    ASSERT_TRUE(f.Sharpen(src.data(), w, h, three.data(), 1, w, w, 3, 0.05, 1));
    EXPECT_EQ(two, three);
    EXPECT_STREQ(Win32CompatGetDebugOutput(), "");
}

TEST(FilterWindowSize, OnePixelImageKeepsItsSample) {
    for (uint32_t kind : {kFilterMean, kFilterMidpoint, kFilterMax, kFilterMin}) {
        // The 25 positions of the window all clamp to the one pixel. For the mean a column sums to
        // 615 and the window to 3075, and 3075 / 5 / 5 = 123.
        std::vector<unsigned char> src{123}, dst{0};
        ASSERT_TRUE(RunFilter(src, dst, 1, 1, 1, 5, kind, 1));
        EXPECT_EQ(dst[0], 123) << "kind " << kind;
    }
}

// Window sums that pass 2^31 - 1 (k^2 * sampleMax) are exact, not wrapped.
TEST(FilterWindowSize, LargeWindowsSumIn64Bits) {
    // 201 * 201 * 65535 = 2647679535, which is past the signed 32-bit limit of 2147483647.
    std::vector<unsigned short> src16(5 * 4, 65535), dst16(5 * 4, 0);
    ASSERT_TRUE(RunFilter(src16, dst16, 5, 4, 1, 201, kFilterMean, 1));
    EXPECT_EQ(dst16, src16);
    // 2903 is the smallest odd window whose 8-bit sum can pass that limit: 2903 * 2903 * 255 =
    // 2148989295, whereas 2901 stays below it at 2146029255.
    std::vector<unsigned char> src8(3 * 3, 255), dst8(3 * 3, 0);
    ASSERT_TRUE(RunFilter(src8, dst8, 3, 3, 1, 2903, kFilterMean, 1));
    EXPECT_EQ(dst8, src8);
    CPXImgFilterT<unsigned short> f;
    // The buffer already equals the source after the mean above, so it is cleared to make the blur
    // prove that it writes. Its window sum, 301 * 301 * 65535, is past the unsigned 32-bit limit
    // too.
    std::fill(dst16.begin(), dst16.end(), 0);
    ASSERT_TRUE(f.Blur(src16.data(), 5, 4, dst16.data(), 1, 5, 5, 301, 1.0, 1));
    EXPECT_EQ(dst16, src16);
    ASSERT_TRUE(f.Sharpen(src16.data(), 5, 4, dst16.data(), 1, 5, 5, 301, 3.0, 1));
    EXPECT_EQ(dst16, src16);  // a flat image stays flat
    // An edge of 0 below 65535 rows: the mean of the clamped window is exact.
    std::vector<unsigned short> ramp{0, 65535, 65535, 65535, 65535}, out(5);
    ASSERT_TRUE(RunFilter(ramp, out, 5, 1, 1, 401, kFilterMean, 1));
    // Window of column 0: 201 columns of 0 and 200 of 65535 (the clamped
    // edges), each 401 rows tall: (200 * 65535 * 401 / 401) / 401.
    EXPECT_EQ(out[0], 32685);
}

TEST(FilterArguments, RefusedBeforeAnySampleIsWritten) {
    // Both buffers have room for nine channels, so the sizes named in the nine-channel case
    // describe memory that exists.
    std::vector<unsigned char> src(4 * 3 * 9, 10), dst(4 * 3 * 9, 77);
    struct Case {
        const char* what;
        bool nullSrc, nullDst;
        uint32_t w, h, ch;
        // Negative sizes are tried both odd and even: making an even size odd must not turn a
        // negative one into one that is accepted. The last case is positive but too large, as
        // 200000001 squared times 255 is about 1.02e19, above the signed 64-bit limit of about
        // 9.22e18.
        int k;
        uint32_t kind;
        int order;
        // Mask 1 selects channel 0 alone, yet nine channels are still refused: the test is on the
        // channel count, not on the channels selected.
        uint32_t flags;
    } cases[] = {
        {"NULL source", true, false, 4, 3, 1, 3, kFilterMean, 1, 1},
        {"NULL destination", false, true, 4, 3, 1, 3, kFilterMax, 1, 1},
        {"no channels", false, false, 4, 3, 0, 3, kFilterMin, 1, 1},
        {"nine channels, mask of channel 0", false, false, 4, 3, 9, 3, kFilterMean, 1, 1},
        {"width 0", false, false, 0, 3, 1, 3, kFilterMidpoint, 1, 1},
        {"height 0", false, false, 4, 0, 1, 3, kFilterHarmonicMean, 1, 1},
        {"negative window", false, false, 4, 3, 1, -3, kFilterMean, 1, 1},
        {"negative even window", false, false, 4, 3, 1, -4, kFilterMax, 1, 1},
        {"negative window, geometric", false, false, 4, 3, 1, -1, kFilterGeometricMean, 1, 1},
        {"negative window, power", false, false, 4, 3, 1, -7, kFilterPowerMean, 2, 1},
        {"power mean of order 0", false, false, 4, 3, 1, 3, kFilterPowerMean, 0, 1},
        {"unknown kind", false, false, 4, 3, 1, 3, 7, 1, 1},
        {"window sum past 64 bits", false, false, 4, 3, 1, 200000001, kFilterMean, 1, 1},
    };
    for (const Case& c : cases) {
        uint32_t error = 0;
        // Fresh copies for each case, so a sample written by one case cannot show up in the next.
        std::vector<unsigned char> s = src, d = dst;
        CPXImgFilterT<unsigned char> f;
        auto sv = px::MakeConstView<unsigned char>(c.nullSrc ? nullptr : s.data(), c.w, c.h, c.ch, c.w * c.ch);
        auto dv = px::MakeView<unsigned char>(c.nullDst ? nullptr : d.data(), c.w, c.h, c.ch, c.w * c.ch);
        EXPECT_FALSE(f.Filter(sv, dv, c.k, c.order, c.kind, c.flags)) << c.what;
        error = f.error;
        EXPECT_EQ(error, static_cast<uint32_t>(PX_ERR_BADARG)) << c.what;
        EXPECT_EQ(d, dst) << c.what;
    }
    // Blur and sharpen share the test.
    for (int k : {-1, -2}) {
        CPXImgFilterT<unsigned short> f;
        // These buffers hold a single channel, so the nine-channel call below relies on being
        // refused before it reads or writes.
        std::vector<unsigned short> s(12, 1), d(12, 5);
        EXPECT_FALSE(f.Blur(s.data(), 4, 3, d.data(), 1, 4, 4, k, 0.5, 1));
        EXPECT_EQ(f.error, static_cast<uint32_t>(PX_ERR_BADARG));
        EXPECT_FALSE(f.Sharpen(s.data(), 4, 3, nullptr, 1, 4, 4, 3, 0.5, 1));
        EXPECT_FALSE(f.Sharpen(s.data(), 4, 3, d.data(), 9, 4, 4, 3, 0.5, 1));
        EXPECT_EQ(d, std::vector<unsigned short>(12, 5));
    }
}

TEST(FilterArguments, ConvolutionRefusals) {
    std::vector<double> src(12, 1.0), dst(12, 5.0);
    // This kernel copies its centre sample. A call accepted by mistake would turn the 5s of the
    // destination into 1s, which the comparison after each case would show.
    const double kernel[9] = {0, 0, 0, 0, 1, 0, 0, 0, 0};
    struct Case {
        // Unlike the mean and the maximum, which may run in place, the convolution refuses a
        // source that is also the destination. It also refuses even kernel sizes instead of
        // growing them.
        const char* what;
        const double* s;
        double* d;
        uint32_t ch;
        int kw, kh;
        const double* k;
    } cases[] = {
        {"even width", src.data(), dst.data(), 1, 4, 3, kernel},
        {"even height", src.data(), dst.data(), 1, 3, 2, kernel},
        {"negative odd width", src.data(), dst.data(), 1, -3, 3, kernel},
        {"negative odd height", src.data(), dst.data(), 1, 3, -1, kernel},
        {"nine channels", src.data(), dst.data(), 9, 3, 3, kernel},
        {"source is destination", dst.data(), dst.data(), 1, 3, 3, kernel},
        {"NULL source", nullptr, dst.data(), 1, 3, 3, kernel},
        {"NULL destination", src.data(), nullptr, 1, 3, 3, kernel},
        {"NULL kernel", src.data(), dst.data(), 1, 3, 3, nullptr},
    };
    for (const Case& c : cases) {
        CPXImgFilterT<double> f;
        EXPECT_FALSE(f.Convolve(c.s, c.d, 4, 3, c.ch, 4, 4, c.kw, c.kh, c.k, 1.0, 0, 1)) << c.what;
        EXPECT_EQ(f.error, static_cast<uint32_t>(PX_ERR_BADARG)) << c.what;
        EXPECT_EQ(dst, std::vector<double>(12, 5.0)) << c.what;
    }
    // An empty image is no error.
    CPXImgFilterT<double> f;
    // The width of 0 here and the channel count of 0 in the next call succeed without writing,
    // whereas Filter answers both with PX_ERR_BADARG.
    EXPECT_TRUE(f.Convolve(src.data(), dst.data(), 0, 3, 1, 4, 4, 3, 3, kernel, 1.0, 0, 1));
    EXPECT_TRUE(f.Convolve(src.data(), dst.data(), 4, 3, 0, 4, 4, 3, 3, kernel, 1.0, 0, 1));
    EXPECT_EQ(dst, std::vector<double>(12, 5.0));
}

// Every body, run on a 3-channel image with padded rows; the channels not
// selected and the padding keep the destination's samples.
struct Body {
    const char* name;
    // One common signature lets the mask and allocation tests drive all the bodies in the same
    // loop. The error is read from the filter object that the caller passes in.
    std::function<bool(CPXImgFilterT<unsigned char>&, const unsigned char*, unsigned char*, uint32_t w,
                       uint32_t h, uint32_t ch, uint32_t stride, uint32_t flags)>
        run;
};

// Returns one entry per filter kind, then the convolution, blur and sharpen. The kind is captured
// by value because the functions are called after the loop variable is gone.
std::vector<Body> AllBodies() {
    std::vector<Body> bodies;
    for (uint32_t kind = 0; kind < kFilterKindCount; ++kind)
        bodies.push_back({"filter", [kind](auto& f, auto* s, auto* d, uint32_t w, uint32_t h, uint32_t ch,
                                           uint32_t stride, uint32_t flags) {
                              auto sv = px::MakeConstView(s, w, h, ch, stride);
                              auto dv = px::MakeView(d, w, h, ch, stride);
                              return f.Filter(sv, dv, 3, 2, kind, flags);
                          }});
    bodies.push_back({"convolve", [](auto& f, auto* s, auto* d, uint32_t w, uint32_t h, uint32_t ch, uint32_t stride,
                                     uint32_t flags) {
                          // The weights add up to 16, so with the factor 1 / 16 a flat area keeps
                          // its value.
                          const double k[9] = {1, 2, 1, 2, 4, 2, 1, 2, 1};
                          return f.Convolve(s, d, w, h, ch, stride, stride, 3, 3, k, 1.0 / 16, 0, flags);
                      }});
    bodies.push_back({"blur", [](auto& f, auto* s, auto* d, uint32_t w, uint32_t h, uint32_t ch, uint32_t stride,
                                 uint32_t flags) { return f.Blur(s, w, h, d, ch, stride, stride, 3, 0.6, flags); }});
    bodies.push_back({"sharpen", [](auto& f, auto* s, auto* d, uint32_t w, uint32_t h, uint32_t ch, uint32_t stride,
                                    uint32_t flags) {
                          return f.Sharpen(s, w, h, d, ch, stride, stride, 3, 0.1, flags);
                      }});
    return bodies;
}

TEST(FilterChannelMask, UnselectedChannelsAndPaddingStayMasksAboveTheChannelsIgnored) {
    // Each row holds 21 samples and two of padding, a stride of 23.
    const uint32_t w = 7, h = 6, ch = 3, stride = w * ch + 2;
    std::mt19937 rng(9);
    std::vector<unsigned char> src(stride * h);
    for (auto& v : src) v = static_cast<unsigned char>(rng());
    const std::vector<unsigned char> sentinel(stride * h, 0xA5);
    for (const Body& b : AllBodies()) {
        CPXImgFilterT<unsigned char> f;
        std::vector<unsigned char> all = sentinel, wide = sentinel, none = sentinel, some = sentinel;
        // Mask 0x7 selects the three channels; this result is the reference for the two other
        // masks that write samples.
        ASSERT_TRUE(b.run(f, src.data(), all.data(), w, h, ch, stride, 0x7)) << b.name;
        ASSERT_TRUE(b.run(f, src.data(), wide.data(), w, h, ch, stride, 0xF8 | 0x7)) << b.name;
        EXPECT_EQ(wide, all) << b.name << ": bits above the channel count take no effect";
        // A mask that selects nothing still counts as success.
        ASSERT_TRUE(b.run(f, src.data(), none.data(), w, h, ch, stride, 0)) << b.name;
        EXPECT_EQ(none, sentinel) << b.name << ": mask 0 writes nothing";
        ASSERT_TRUE(b.run(f, src.data(), some.data(), w, h, ch, stride, 0x5)) << b.name;
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t i = 0; i < stride; ++i) {
                const size_t at = static_cast<size_t>(y) * stride + i;
                // Mask 0x5 leaves out channel 1. Index 4 belongs to it, since 4 % 3 = 1, and keeps
                // 0xA5; index 20 is channel 2 and is filtered; 21 and 22 are padding.
                const bool selected = i < w * ch && i % ch != 1;
                EXPECT_EQ(some[at], selected ? all[at] : 0xA5) << b.name << " row " << y << " index " << i;
            }
    }
}

// In place, each window reads the rows above that were already replaced:
// a literal sweep of column values (each computed when its column enters
// the window) over the buffer as it is being written.
std::vector<unsigned char> InPlaceSweep(std::vector<unsigned char> img, uint32_t w, uint32_t h, int k, bool mean) {
    // The image is taken by value, so the caller's source survives. k must be odd: the first fill
    // writes 2 * r + 1 columns, which equals the k slots of the ring for odd sizes alone.
    const int r = k / 2;
    auto at = [&](int x, int y) -> unsigned char& {
        // Coordinates outside the image take the nearest edge sample. The result is a reference,
        // so the same function also stores the output.
        x = std::clamp(x, 0, static_cast<int>(w) - 1);
        y = std::clamp(y, 0, static_cast<int>(h) - 1);
        return img[static_cast<size_t>(y) * w + x];
    };
    // Holds the values of the k columns in the window. They are kept, not recomputed, because row
    // y is overwritten while the window still covers its columns.
    std::vector<int> ring(k);
    for (int y = 0; y < static_cast<int>(h); ++y)
        for (int x = 0; x < static_cast<int>(w); ++x) {
            // Rows above y already hold results when this runs. Row y itself is still original in
            // the column read, because the window's right edge is ahead of the sample last
            // written, or clamped to the last column, which is written at the end.
            auto column = [&](int cx) {
                int v = mean ? 0 : 0;
                for (int dy = -r; dy <= r; ++dy) v = mean ? v + at(cx, y + dy) : std::max(v, int{at(cx, y + dy)});
                return v;
            };
            // The first pixel of a row fills the ring; later ones replace the column that has just
            // left. With k = 3, slot 0 holds column -1 at x = 0 and takes column 2 at x = 1, which
            // leaves columns 0, 1 and 2.
            if (x == 0)
                for (int d = -r; d <= r; ++d) ring[d + r] = column(d);
            else
                ring[(x - 1) % k] = column(x + r);
            int s = 0;
            for (int v : ring) s = mean ? s + v : std::max(s, v);
            // The store comes after the sum, so the window of this pixel does not see its own
            // result. The mean divides twice by k, as the filter does.
            at(x, y) = static_cast<unsigned char>(mean ? (s / k) / k : s);
        }
    return img;
}

TEST(FilterInPlace, WindowsReadTheRowsAlreadyReplaced) {
    const uint32_t w = 11, h = 9;
    std::mt19937 rng(21);
    std::vector<unsigned char> src(w * h);
    for (auto& v : src) v = static_cast<unsigned char>(rng());
    for (int k : {3, 5}) {
        for (uint32_t kind : {kFilterMean, kFilterMax}) {
            std::vector<unsigned char> buf = src, separate(w * h);
            ASSERT_TRUE(RunFilter(buf, buf, w, h, 1, k, kind, 1));
            EXPECT_EQ(buf, InPlaceSweep(src, w, h, k, kind == kFilterMean)) << "kind " << kind << " k " << k;
            ASSERT_TRUE(RunFilter(src, separate, w, h, 1, k, kind, 1));
            // The in-place result has to differ from the one with separate buffers; otherwise the
            // sweep comparison above would not show which rows were read.
            EXPECT_NE(buf, separate) << "kind " << kind << " k " << k;
        }
    }
}

TEST(FilterProgress, DirectCallsAreSilentNestedOnesReportPerChannelOrRow) {
    const uint32_t w = 6, h = 5, ch = 3;
    std::vector<unsigned char> src(w * h * ch, 40), dst(w * h * ch, 0);
    {
        // No operation encloses this call, so the installed callback must stay unused.
        ScopedProgressLog progress;
        ASSERT_TRUE(RunFilter(src, dst, w, h, ch, 3, kFilterMean, 0x7));
        EXPECT_TRUE(progress.log.calls.empty());
    }
    struct Case {
        uint32_t kind;
        // Pairs of the unit just finished and the total. The total is the channel count of the
        // image: mask 0x5 selects two channels but reports 0 of 3 and 2 of 3.
        std::vector<std::pair<uint32_t, uint32_t>> calls;
    } cases[] = {
        {kFilterMean, {{0, 3}, {2, 3}}},  // per selected channel, the index of the one just done
        {kFilterMax, {{0, 3}, {2, 3}}},
        {kFilterGeometricMean, {{0, 3}, {2, 3}}},
        {kFilterHarmonicMean, {{0, 5}, {1, 5}, {2, 5}, {3, 5}, {4, 5}}},  // per row
        {kFilterPowerMean, {{0, 5}, {1, 5}, {2, 5}, {3, 5}, {4, 5}}},
    };
    for (const Case& c : cases) {
        ScopedNesting inside;
        ScopedProgressLog progress;
        ASSERT_TRUE(RunFilter(src, dst, w, h, ch, 3, c.kind, 0x5, nullptr, 2));
        EXPECT_EQ(progress.log.calls, c.calls) << "kind " << c.kind;
    }
    // Mask 0x6 leaves out channel 0, so the first report already carries index 1.
    for (bool sharpen : {false, true}) {
        ScopedNesting inside;
        ScopedProgressLog progress;
        CPXImgFilterT<unsigned char> f;
        const bool ok = sharpen ? f.Sharpen(src.data(), w, h, dst.data(), ch, w * ch, w * ch, 3, 0.1, 0x6)
                                : f.Blur(src.data(), w, h, dst.data(), ch, w * ch, w * ch, 3, 0.1, 0x6);
        ASSERT_TRUE(ok);
        EXPECT_EQ(progress.log.calls, (std::vector<std::pair<uint32_t, uint32_t>>{{1, 3}, {2, 3}}));
    }
    // Deeper nesting reports nothing.
    ScopedNesting twice(2);
    ScopedProgressLog progress;
    ASSERT_TRUE(RunFilter(src, dst, w, h, ch, 3, kFilterMean, 0x7));
    EXPECT_TRUE(progress.log.calls.empty());
}

TEST(FilterProgress, CancelStopsAfterTheUnitReported) {
    const uint32_t w = 6, h = 5, ch = 2;
    std::vector<unsigned char> src(w * h * ch, 40);
    {
        // Channel 0 stays written, channel 1 is never touched.
        ScopedNesting inside;
        // The log cancels when unit 0 is reported, which happens after that channel has been
        // written.
        ScopedProgressLog progress(0);
        std::vector<unsigned char> dst(w * h * ch, 0);
        uint32_t error = 0;
        EXPECT_FALSE(RunFilter(src, dst, w, h, ch, 3, kFilterMin, 0x3, &error));
        EXPECT_EQ(error, static_cast<uint32_t>(PX_ERR_CANCELLED));
        // With two interleaved channels the odd indices are channel 1.
        for (size_t i = 0; i < dst.size(); ++i) EXPECT_EQ(dst[i], i % 2 ? 0 : 40) << i;
    }
    {
        // The row sweep stops after row 1 of 5.
        ScopedNesting inside;
        ScopedProgressLog progress(1);
        std::vector<unsigned char> dst(w * h * ch, 0);
        uint32_t error = 0;
        EXPECT_FALSE(RunFilter(src, dst, w, h, ch, 3, kFilterHarmonicMean, 0x3, &error));
        EXPECT_EQ(error, static_cast<uint32_t>(PX_ERR_CANCELLED));
        // Rows 0 and 1 are complete, which is 2 * 6 * 2 = 24 of the 60 samples. The remaining rows
        // keep their zeros.
        for (size_t i = 0; i < dst.size(); ++i) EXPECT_EQ(dst[i], i < 2 * w * ch ? 40 : 0) << i;
    }
}

TEST(FilterProgress, ConvolutionReportsEveryRowOnADirectCall) {
    const uint32_t w = 4, h = 5;
    std::vector<unsigned short> src(w * h, 300), dst(w * h, 0);
    // The weights are exact in binary and add up to 1, so 75 + 150 + 75 gives back 300 without
    // rounding.
    const double k[3] = {0.25, 0.5, 0.25};
    {
        // The convolution enters a level of its own, so a direct call already runs at depth 1,
        // where progress is reported. The filters above need an enclosing operation for that.
        ScopedProgressLog progress;
        CPXImgFilterT<unsigned short> f;
        ASSERT_TRUE(f.Convolve(src.data(), dst.data(), w, h, 1, w, w, 3, 1, k, 1.0, 0, 1));
        EXPECT_EQ(progress.log.calls,
                  (std::vector<std::pair<uint32_t, uint32_t>>{{0, 5}, {1, 5}, {2, 5}, {3, 5}, {4, 5}}));
        EXPECT_EQ(GetThreadState()->operationDepth, 0u);
    }
    {
        ScopedProgressLog progress(2);
        CPXImgFilterT<unsigned short> f;
        // The run before this one filled the buffer with 300, which would hide the rows that the
        // cancelled run leaves out.
        std::fill(dst.begin(), dst.end(), 0);
        EXPECT_FALSE(f.Convolve(src.data(), dst.data(), w, h, 1, w, w, 3, 1, k, 1.0, 0, 1));
        EXPECT_EQ(f.error, static_cast<uint32_t>(PX_ERR_CANCELLED));
        for (size_t i = 0; i < dst.size(); ++i) EXPECT_EQ(dst[i], i < 3 * w ? 300 : 0) << i;
        // The level must also be given back when the call is cancelled; otherwise later calls on
        // this thread would count as nested.
        EXPECT_EQ(GetThreadState()->operationDepth, 0u);
    }
    {
        // Inside another operation the convolution's own level is 2: silent.
        ScopedNesting inside;
        ScopedProgressLog progress;
        CPXImgFilterT<unsigned short> f;
        ASSERT_TRUE(f.Convolve(src.data(), dst.data(), w, h, 1, w, w, 3, 1, k, 1.0, 0, 1));
        EXPECT_TRUE(progress.log.calls.empty());
    }
}

TEST(FilterScratch, EveryAllocationFailureIsOutOfMemory) {
    const uint32_t w = 7, h = 6, ch = 2, stride = w * ch;
    std::vector<unsigned char> src(stride * h, 9);
    for (const Body& b : AllBodies()) {
        // Fail the n-th scratch allocation until the body runs with none failing.
        for (int n = 1;; ++n) {
            std::vector<unsigned char> dst(stride * h, 0);
            CPXImgFilterT<unsigned char> f;
            px::gScratchAllocFailCountdown = n;
            const bool ok = b.run(f, src.data(), dst.data(), w, h, ch, stride, 0x3);
            // A countdown that has reached 0 means the n-th allocation took place and failed. It
            // has to be read before the reset in the next line, which would otherwise look the
            // same.
            const bool allocationFailed = px::gScratchAllocFailCountdown.load() == 0;
            px::gScratchAllocFailCountdown = 0;
            if (!allocationFailed) {
                EXPECT_TRUE(ok) << b.name;
                break;
            }
            EXPECT_FALSE(ok) << b.name << " allocation " << n;
            EXPECT_EQ(f.error, static_cast<uint32_t>(PX_ERR_OUTOFMEMORY)) << b.name << " allocation " << n;
            // Bounds the loop, so that a body with ten or more failing allocations fails the test
            // and does not keep it running.
            ASSERT_LT(n, 10) << b.name;
        }
    }
}

// The 16-bit geometric mean's table of 65536 powers is scratch too.
TEST(FilterScratch, GeometricTableOf16BitSamples) {
    std::vector<unsigned short> src(4, 100), dst(4, 0);
    CPXImgFilterT<unsigned short> f;
    auto sv = px::MakeConstView<unsigned short>(src.data(), 2, 2, 1, 2);
    auto dv = px::MakeView(dst.data(), 2, 2, 1, 2);
    // A countdown of 1 makes the first allocation of the call fail. The filter is called directly
    // here, not through Filter.
    px::gScratchAllocFailCountdown = 1;
    EXPECT_FALSE(f.GeometricMeanFilter(sv, dv, 3, 1));
    px::gScratchAllocFailCountdown = 0;
    EXPECT_EQ(f.error, static_cast<uint32_t>(PX_ERR_OUTOFMEMORY));
    EXPECT_EQ(dst, std::vector<unsigned short>(4, 0));
}

TEST(FilterObjects, LimitsAndDepth) {
    // The depth is remembered and not assumed to be 0, so the checks below hold whatever level the
    // test is started at.
    const uint32_t depth = GetThreadState()->operationDepth;
    CPXImgFilterT<float> f;
    EXPECT_EQ(f.sampleMax, FLT_MAX);
    // The lower limit of float samples is the small positive FLT_MIN, the same floor that the
    // maximum filter and the convolution show above.
    EXPECT_EQ(f.sampleMin, FLT_MIN);
    EXPECT_EQ(f.error, 0u);
    CPXImgFilterT<unsigned short> g;
    EXPECT_EQ(g.sampleMax, 65535);
    EXPECT_EQ(g.sampleMin, 0);
    EXPECT_EQ(GetThreadState()->operationDepth, depth);
    {
        // With a callback installed, a motion blur object occupies one level from construction to
        // destruction. It is declared after the log, so it gives the level back before the
        // callback is removed.
        ScopedProgressLog progress;
        CPXImgMotionBlurT<unsigned char> m;
        EXPECT_EQ(m.error, 0u);
        EXPECT_EQ(m.callbackSet, 1);
        EXPECT_EQ(GetThreadState()->operationDepth, depth + 1);
    }
    EXPECT_EQ(GetThreadState()->operationDepth, depth);
    // The log is gone by now, so this object finds no callback and leaves the flag at 0.
    CPXImgMotionBlurT<unsigned short> n;
    EXPECT_EQ(n.callbackSet, 0);
}

}  // namespace

namespace {

// With a callback that can be reached the channels are swept one by one
// (progress after each); without, all at once. Both give the same samples,
// also in place.
template <typename T>
void CheckSweepOrders() {
    const uint32_t w = 13, h = 9, ch = 3;
    std::mt19937 rng(77);
    std::vector<T> src(w * h * ch);
    // Values below 250 fit all four sample types exactly, so the real types get whole numbers.
    for (T& v : src) v = static_cast<T>(rng() % 250);
    for (uint32_t kind : {kFilterMean, kFilterMidpoint, kFilterMax, kFilterMin}) {
        // Size 1 copies the samples, and 31 is wider and taller than the 13 x 9 image, so most of
        // its columns and rows are clamped.
        for (int k : {1, 3, 7, 31}) {
            for (bool inPlace : {false, true}) {
                std::vector<T> together = inPlace ? src : std::vector<T>(src.size(), 3);
                // Copied before the first run, so both runs start from the same contents. That
                // also makes the unselected channel 1 equal in the final comparison.
                std::vector<T> oneByOne = together;
                ASSERT_TRUE(RunFilter(inPlace ? together : src, together, w, h, ch, k, kind, 0x5));
                // The first run was a direct call and so had no callback within reach. From here
                // to the end of the iteration the nesting and the log together bring about the
                // sweep channel by channel.
                ScopedNesting inside;
                ScopedProgressLog progress;
                ASSERT_TRUE(RunFilter(inPlace ? oneByOne : src, oneByOne, w, h, ch, k, kind, 0x5));
                // Mask 0x5 selects two channels, so two reports show that the second run did take
                // the other path.
                EXPECT_EQ(progress.log.calls.size(), 2u);
                EXPECT_EQ(oneByOne, together) << "kind " << kind << " k " << k << (inPlace ? " in place" : "");
            }
        }
    }
}

// The integer and the real types are both run, because the two sweep orders must agree for each of
// them.
TEST(FilterProgress, ChannelByChannelEqualsAllAtOnce) {
    CheckSweepOrders<unsigned char>();
    CheckSweepOrders<unsigned short>();
    CheckSweepOrders<float>();
    CheckSweepOrders<double>();
}

}  // namespace
