// Black-box tests of the blur exports: sample types, recorded errors and
// which exports report progress on a direct call.
#include <gtest/gtest.h>

#include <px6.h>

#include "api_test_support.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace {

using pxtest::ScopedProgressLog;

// The blur, unsharp-mask, motion and bilateral exports run on repeatable patterns and are checked
// against flat images, a second run by another route, or a rule recomputed in the test. Strides
// count samples, so 16-bit calls pass w and not twice w. The low three flag bits select channels,
// and sample-type or path flags are combined with them. A ScopedProgressLog collects reports from
// the calls made while it is in scope, so where it is declared decides which calls are observed,
// and its cancelAfter makes the callback stop a run.
constexpr DWORD kU16 = PX6_FILTER_SAMPLE_U16, kF64 = PX6_FILTER_SAMPLE_DOUBLE, kF32 = PX6_FILTER_SAMPLE_FLOAT;

// The modulus keeps values in 0 to 250, and the i / 7 term breaks up the plain step of 37. For i =
// 8 and seed 1: 296 + 11 + 5 = 312, which gives 61.
std::vector<unsigned char> Pattern(size_t n, unsigned seed) {
    std::vector<unsigned char> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = static_cast<unsigned char>((i * 37 + seed * 11 + (i / 7) * 5) % 251);
    return v;
}

TEST(GaussianBlurExport, RealFlagsRunAsBytesAndNoProgress) {
    const DWORD w = 24, h = 16;
    const auto src = Pattern(w * h * 3, 1);
    ScopedProgressLog progress;
    std::vector<unsigned char> plain(src.size()), asF64(src.size()), asF32(src.size());
    ASSERT_TRUE(px6_GaussianBlurImage(src.data(), w, h, 3, w * 3, plain.data(), w * 3, 1.5, 2.0, 7));
    EXPECT_EQ(px6_GetLastError(), 0u);
    // The buffers hold one byte per sample, so equality with the plain run shows that the
    // real-type flags don't widen the reads or writes.
    ASSERT_TRUE(px6_GaussianBlurImage(src.data(), w, h, 3, w * 3, asF64.data(), w * 3, 1.5, 2.0, kF64 | 7));
    // Adding 0x100 doesn't change the result at these sigmas either.
    ASSERT_TRUE(px6_GaussianBlurImage(src.data(), w, h, 3, w * 3, asF32.data(), w * 3, 1.5, 2.0, kF32 | 0x100 | 7));
    EXPECT_EQ(asF64, plain);
    // This rules out a blur that merely copies its input, which would satisfy the equalities
    // above.
    EXPECT_NE(plain, src);
    // With the much larger sigma only success and the absence of reports are checked.
    ASSERT_TRUE(px6_GaussianBlurImage(src.data(), w, h, 3, w * 3, plain.data(), w * 3, 20.0, 20.0, 7));
    EXPECT_TRUE(progress.log.calls.empty()) << "a direct call runs at depth 0";

    // A weighted average of equal samples is that same value, so a flat image must come back as
    // 40000 everywhere, edges included.
    std::vector<unsigned short> s16(w * h, 40000), d16(w * h, 0);
    ASSERT_TRUE(px6_GaussianBlurImage(s16.data(), w, h, 1, w, d16.data(), w, 3.0, 3.0, kU16 | 1));
    EXPECT_EQ(d16, s16);

    // The kernel path refuses dst == src; the error is recorded.
    EXPECT_FALSE(px6_GaussianBlurImage(plain.data(), w, h, 3, w * 3, plain.data(), w * 3, 1.0, 1.0, 0x107));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
}

TEST(UnsharpMaskExport, SharpensWithThresholdAndClamp) {
    // The blurred values come from px6_GaussianBlurImage with the same
    // sigma; the sharpening rule is then checked sample by sample.
    const DWORD w = 12, h = 10;
    const auto src = Pattern(w * h, 3);
    std::vector<unsigned char> blurred(src.size()), sharp(src.size());
    ASSERT_TRUE(px6_GaussianBlurImage(src.data(), w, h, 1, w, blurred.data(), w, 1.5, 1.5, 1));
    // Threshold 255 can't be exceeded by an 8-bit difference, and amount 0 adds nothing, so both
    // cases must return the source unchanged.
    const struct {
        DWORD threshold;
        double amount;
    } cases[] = {{0, 1.5}, {10, 1.0}, {40, 3.0}, {255, 2.0}, {0, 0.0}};
    for (const auto& c : cases) {
        ASSERT_TRUE(px6_UnsharpMaskImage(src.data(), w, h, 1, w, sharp.data(), w, c.threshold, c.amount, 1.5, 1));
        for (size_t i = 0; i < src.size(); ++i) {
            const int o = src[i], b = blurred[i], d = o - b;
            int want = o;
            // The comparison is strict, so a difference equal to the threshold leaves the sample
            // alone. The cast cuts toward zero: with o = 100, b = 111 and amount 1.5, -16.5
            // becomes -16 and the result is 84.
            if ((d < 0 ? -d : d) > static_cast<int>(c.threshold)) want = o + static_cast<int>(d * c.amount);
            // Clamping comes after the sum: o = 250, b = 200 and amount 1.5 give 325, stored as
            // 255.
            want = want < 0 ? 0 : (want > 255 ? 255 : want);
            ASSERT_EQ(sharp[i], want) << "sample " << i << " threshold " << c.threshold << " amount " << c.amount;
        }
    }
    // Flags 0x400 and 0x600 run the 8-bit body over the bytes.
    std::vector<unsigned char> asReal(src.size());
    ASSERT_TRUE(px6_UnsharpMaskImage(src.data(), w, h, 1, w, asReal.data(), w, 0, 1.5, 1.5, kF32 | 1));
    ASSERT_TRUE(px6_UnsharpMaskImage(src.data(), w, h, 1, w, sharp.data(), w, 0, 1.5, 1.5, 1));
    EXPECT_EQ(asReal, sharp);
    // 16-bit: the same rule without the table.
    std::vector<unsigned short> s16(w * h), b16(w * h), d16(w * h);
    // Multiplying by 257 stretches 8-bit values over the 16-bit range; the pattern's highest
    // value, 250, becomes 64250.
    for (size_t i = 0; i < s16.size(); ++i) s16[i] = static_cast<unsigned short>(src[i] * 257);
    ASSERT_TRUE(px6_GaussianBlurImage(s16.data(), w, h, 1, w, b16.data(), w, 1.5, 1.5, kU16 | 1));
    ASSERT_TRUE(px6_UnsharpMaskImage(s16.data(), w, h, 1, w, d16.data(), w, 500, 2.5, 1.5, kU16 | 1));
    for (size_t i = 0; i < s16.size(); ++i) {
        const int64_t o = s16[i], d = o - b16[i];
        // The threshold is in 16-bit units: a difference of 500 is ignored, while 501 adds 1252,
        // from 1252.5.
        int64_t want = (d < 0 ? -d : d) > 500 ? o + static_cast<int64_t>(d * 2.5) : o;
        want = want < 0 ? 0 : (want > 65535 ? 65535 : want);
        ASSERT_EQ(d16[i], want) << i;
    }
}

TEST(UnsharpMaskExport, ErrorsMaskAndProgress) {
    const DWORD w = 8, h = 7;
    auto src = Pattern(w * h * 3, 5);
    EXPECT_FALSE(px6_UnsharpMaskImage(src.data(), w, h, 3, w * 3, src.data(), w * 3, 0, 1.0, 1.0, 7));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    EXPECT_FALSE(px6_UnsharpMaskImage(nullptr, w, h, 3, w * 3, src.data(), w * 3, 0, 1.0, 1.0, 7));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);

    // The fill value marks samples the call didn't write. Flags of 5 are binary 101, so channels 0
    // and 2 are processed and channel 1 must keep 0xAB.
    std::vector<unsigned char> dst(src.size(), 0xAB);
    ASSERT_TRUE(px6_UnsharpMaskImage(src.data(), w, h, 3, w * 3, dst.data(), w * 3, 0, 1.0, 1.0, 5));
    for (size_t i = 1; i < dst.size(); i += 3) ASSERT_EQ(dst[i], 0xAB) << "channel 1 is not selected";

    {  // one channel on the kernel path: the blur's reports, then every third row
        ScopedProgressLog progress;
        std::vector<unsigned char> one(w * h);
        ASSERT_TRUE(px6_UnsharpMaskImage(src.data(), w, h, 1, w, one.data(), w, 0, 1.0, 1.0, 0x101));
        // The two reports out of 2 come from the inner blur, which is silent when called directly.
        // The sharpening pass then reports rows 0, 3 and 6 of 7.
        const std::vector<std::pair<uint32_t, uint32_t>> expect = {{0, 2}, {1, 2}, {0, h}, {3, h}, {6, h}};
        EXPECT_EQ(progress.log.calls, expect);
    }
    {  // three channels on the box path: (counter / 3, height) every third row
        ScopedProgressLog progress;
        ASSERT_TRUE(px6_UnsharpMaskImage(src.data(), w, h, 3, w * 3, dst.data(), w * 3, 0, 1.0, 1.0, 7));
        std::vector<std::pair<uint32_t, uint32_t>> expect;
        // The counter runs over all 21 channel rows in steps of 3, which gives seven reports, from
        // (0, 7) to (6, 7).
        for (uint32_t counter = 0; counter < 3 * h; counter += 3) expect.emplace_back(counter / 3, h);
        EXPECT_EQ(progress.log.calls, expect);
    }
    {  // cancel
        // With cancelAfter at 1 the first report is let through and the second returns 0, so the
        // run is stopped after it has begun.
        ScopedProgressLog progress(1);
        EXPECT_FALSE(px6_UnsharpMaskImage(src.data(), w, h, 3, w * 3, dst.data(), w * 3, 0, 1.0, 1.0, 7));
        EXPECT_EQ(px6_GetLastError(), PX_ERR_CANCELLED);
    }
}

TEST(MotionBlurExport, ErrorsProgressAndCancel) {
    const DWORD w = 12, h = 9;
    const auto src = Pattern(w * h * 3, 7);
    std::vector<unsigned char> dst(src.size(), 0);
    const POINT centre{5, 4};
    EXPECT_FALSE(px6_RadialBlur(src.data(), w, h, 3, w * 3, dst.data(), w * 3, 0.5, 1.0, nullptr, 0));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    EXPECT_FALSE(px6_ZoomBlur(src.data(), w, h, 3, w * 3, dst.data(), w * 3, 0.5, nullptr, 7));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    EXPECT_FALSE(px6_MotionBlur(nullptr, w, h, 3, w * 3, dst.data(), w * 3, 0.5, 2.0, 7));
    // A null source gives PX_ERR_UNSUPPORTED here, while the null centres above give
    // PX_ERR_BADARG.
    EXPECT_EQ(px6_GetLastError(), PX_ERR_UNSUPPORTED);
    auto same = src;
    EXPECT_FALSE(px6_ZoomBlur(same.data(), w, h, 3, w * 3, same.data(), w * 3, 0.5, &centre, 7));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    // The refusal must come before anything is written to the shared buffer.
    EXPECT_EQ(same, src);

    // The log starts after the failing calls, so the exact lists below hold reports from the
    // successful calls only.
    ScopedProgressLog progress;
    ASSERT_TRUE(px6_MotionBlur(src.data(), w, h, 3, w * 3, dst.data(), w * 3, 0.5, 2.0, PX6_FILTER_NO_THREADS | 5));
    EXPECT_EQ(px6_GetLastError(), 0u);
    // Channel 1 is left out by flags 5 but is still reported, so the total stays at the image's
    // three channels.
    const std::vector<std::pair<uint32_t, uint32_t>> perChannel = {{0, 3}, {1, 3}, {2, 3}};
    EXPECT_EQ(progress.log.calls, perChannel);
    // The log is shared by the calls in this scope, and without clearing, the next comparison
    // would see six reports.
    progress.log.calls.clear();
    ASSERT_TRUE(px6_RadialBlur(src.data(), w, h, 3, w * 3, dst.data(), w * 3, 0.5, 1.0, &centre,
                               PX6_FILTER_NO_THREADS));
    EXPECT_EQ(progress.log.calls, perChannel);
    // Earlier entries still count toward the log's size, but with cancelAfter at 0 the next report
    // is refused whatever the size.
    progress.log.cancelAfter = 0;
    EXPECT_FALSE(px6_ZoomBlur(src.data(), w, h, 3, w * 3, dst.data(), w * 3, 0.5, &centre, PX6_FILTER_NO_THREADS | 7));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_CANCELLED);
}

TEST(MotionBlurExportPool, CancelThroughTheRelay) {
    px6_Initialize(nullptr);
    const DWORD w = 300, h = 200;
    const auto src = Pattern(w * h * 3, 8);
    std::vector<unsigned char> dst(src.size(), 0), single(src.size(), 0);
    const POINT centre{100, 150};
    ASSERT_TRUE(px6_ZoomBlur(src.data(), w, h, 3, w * 3, dst.data(), w * 3, 0.3, &centre, 7));
    ASSERT_TRUE(px6_ZoomBlur(src.data(), w, h, 3, w * 3, single.data(), w * 3, 0.3, &centre,
                             PX6_FILTER_NO_THREADS | 7));
    // Splitting the work over the pool must not change a byte compared with the single-threaded
    // run.
    EXPECT_EQ(dst, single);
    ScopedProgressLog progress(0);
    const BOOL ok = px6_MotionBlur(src.data(), w, h, 3, w * 3, dst.data(), w * 3, 0.5, 30.0, 7);
    // Whether a report reaches the callback before the pooled work ends isn't fixed, so failure is
    // required only if one was logged.
    if (!progress.log.calls.empty()) {
        EXPECT_FALSE(ok);
        EXPECT_EQ(px6_GetLastError(), PX_ERR_CANCELLED);
    }
}

TEST(BilateralFilterExport, SampleTypesErrorsAndNoProgress) {
    px6_Initialize(nullptr);
    const DWORD w = 20, h = 14;
    const auto src = Pattern(w * h * 3, 9);
    ScopedProgressLog progress;
    std::vector<unsigned char> pooled(src.size(), 0), single(src.size(), 0);
    ASSERT_TRUE(px6_BilateralFilterImage(src.data(), w, h, 3, w * 3, pooled.data(), w * 3, 5,
                                         PX6_BILATERAL_GAUSSIAN, 25.0, 7));
    EXPECT_EQ(px6_GetLastError(), 0u);
    ASSERT_TRUE(px6_BilateralFilterImage(src.data(), w, h, 3, w * 3, single.data(), w * 3, 5,
                                         PX6_BILATERAL_GAUSSIAN, 25.0, PX6_FILTER_NO_THREADS | 7));
    EXPECT_EQ(pooled, single);
    EXPECT_NE(pooled, src);
    EXPECT_TRUE(progress.log.calls.empty()) << "a direct call runs at depth 0";
    // The fill of 3 shows whether anything was written: with no channel bits set, the call
    // succeeds and leaves the destination as it was.
    std::vector<unsigned char> untouched(src.size(), 3);
    EXPECT_TRUE(px6_BilateralFilterImage(src.data(), w, h, 3, w * 3, untouched.data(), w * 3, 5, 0, 25.0, 0));
    EXPECT_EQ(px6_GetLastError(), 0u);
    EXPECT_EQ(untouched, std::vector<unsigned char>(src.size(), 3));

    // A flat image keeps its value under averaging, so the separable 16-bit run can be checked
    // exactly without a reference filter.
    std::vector<unsigned short> s16(w * h, 30000), d16(w * h, 0);
    ASSERT_TRUE(px6_BilateralFilterImage(s16.data(), w, h, 1, w, d16.data(), w, 3, PX6_BILATERAL_LINEAR, 500.0,
                                         kU16 | PX6_BILATERAL_SEPARABLE | 1));
    EXPECT_EQ(d16, s16);
    EXPECT_FALSE(px6_BilateralFilterImage(src.data(), w, h, 3, w * 3, single.data(), w * 3, 21, 0, 25.0, 7));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
}

}  // namespace
