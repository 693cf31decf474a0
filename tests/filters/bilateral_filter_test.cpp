// The bilateral filter against the numpy port (every kind, both forms),
// loosely against OpenCV, its edge cases, and pooled runs against the
// calling thread (also with the rows-above and rows-below bits).
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "api/api_test_support.h"
#include "core/thread_state.h"
#include "core/worker_pool.h"
#include "filters/blur_reference.h"
#include "filters/img_filter.h"
#include "px6.h"
#include "px6/px6_errors.h"
#include "support/test_support.h"

namespace {

using blurtest::MakeImage;
// Or-ed into the flags to keep the work on the calling thread. The pool tests compare runs with
// and without it.
constexpr uint32_t kNoPool = 0x100000u;

// Runs the filter on tight rows, so both strides are w * ch samples. Each call makes its own
// filter object, so an error from an earlier call can't show up in this one. dst must already have
// its full size.
template <typename T>
bool Bilateral(const std::vector<T>& src, std::vector<T>& dst, uint32_t w, uint32_t h, uint32_t ch, int32_t window,
               int32_t kind, double s, uint32_t flags, uint32_t* error = nullptr) {
    CPXImgFilterT<T> filter;
    const bool ok = filter.BilateralFilter(src.data(), w, h, ch, w * ch, dst.data(), w * ch, window, kind, s, flags);
    if (error) *error = filter.error;
    return ok;
}

// Smooth ramps with a step and a little noise: structure for the range
// weight to keep.
template <typename T>
std::vector<T> Picture(uint32_t w, uint32_t h, uint32_t ch, double scale) {
    std::vector<T> v(static_cast<size_t>(w) * h * ch);
    // The pattern depends on the position alone, so it is the same in every run. With w = 23 the
    // step of 90 starts at column 12, the first x above 11, and the last term adds 0 to 10 as the
    // noise.
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
            for (uint32_t c = 0; c < ch; ++c)
                v[(static_cast<size_t>(y) * w + x) * ch + c] = static_cast<T>(
                    scale * (x * 3 + y * 2 + c * 10 + (x > w / 2 ? 90 : 0) + (x * 7 + y * 13 + c) % 11));
    return v;
}

// Compares one run on the calling thread with the port's result, sample for sample and with no
// tolerance.
template <typename T>
void CheckPort(const std::vector<T>& src, uint32_t w, uint32_t h, uint32_t ch, int32_t window, int32_t kind,
               double s, uint32_t flags) {
    // Starting from the source gives the channels outside the mask a known value, as the filter
    // leaves those samples of dst alone.
    std::vector<T> dst = src;
    // 99 is no success value, so the check for 0 proves that the error was really read back.
    uint32_t error = 99;
    ASSERT_TRUE(Bilateral(src, dst, w, h, ch, window, kind, s, flags | kNoPool, &error));
    EXPECT_EQ(error, 0u);
    std::ostringstream json;
    // 17 significant digits carry a double through the text unchanged, so the port works with
    // exactly the same s.
    json.precision(17);
    json << "\"op\": \"bilateral\", \"window\": " << window << ", \"kind\": " << kind << ", \"s\": " << s
         << ", \"flags\": " << flags;
    EXPECT_TRUE(blurtest::Near(dst, blurtest::Reference(json.str(), src, w, h, ch), 0))
        << json.str() << " " << blurtest::TypeName<T>();
}

TEST(BilateralFilterPort, EveryKindBothForms) {
    if (!blurtest::HavePython(false)) GTEST_SKIP() << "needs /usr/bin/python3 with numpy";
    const auto p8 = Picture<unsigned char>(23, 17, 3, 1.0);
    const auto n8 = MakeImage<unsigned char>(19, 15, 2, 3);
    const auto p16 = Picture<unsigned short>(18, 14, 1, 150.0);
    // 0x100 chooses between the two forms, and the low bits are the channel mask: 0x5 is channels
    // 0 and 2, and 0x2 is channel 1 alone.
    for (uint32_t form : {0u, 0x100u}) {
        CheckPort(p8, 23, 17, 3, 5, 0, 12.0, form | 0x5);
        CheckPort(p8, 23, 17, 3, 4, 1, 30.0, form | 0x7);  // 4 acts as 5
        CheckPort(n8, 19, 15, 2, 7, 2, 90.0, form | 0x3);
        CheckPort(n8, 19, 15, 2, 3, 3, 2.5, form | 0x2);
        CheckPort(p16, 18, 14, 1, 9, 0, 900.0, form | 0x1);
        CheckPort(p16, 18, 14, 1, 5, 1, 4000.0, form | 0x1);
    }
}

TEST(BilateralFilterPeers, LooselyLikeOpenCv) {
    if (!blurtest::HavePython(true)) GTEST_SKIP() << "needs /usr/bin/python3 with numpy, scipy and cv2";
    // OpenCV has no twentyfold centre weight; with a wide Gaussian and a
    // 9 x 9 window the two stay within a few levels on smooth structure.
    const uint32_t w = 40, h = 30;
    const auto src = Picture<unsigned char>(w, h, 1, 1.0);
    std::vector<unsigned char> dst(src.size());
    ASSERT_TRUE(Bilateral(src, dst, w, h, 1, 9, 0, 15.0, 1));
    const auto cv = blurtest::Reference("\"op\": \"cv2_bilateral\", \"window\": 9, \"s\": 15.0", src, w, h, 1);
    EXPECT_TRUE(blurtest::Near(dst, cv, 6));
}

TEST(BilateralFilterEdges, ConstantsCopiesAndErrors) {
    const uint32_t w = 16, h = 12;
    for (uint32_t form : {0u, 0x100u}) {
        const std::vector<unsigned char> flat(w * h * 2, 77);
        std::vector<unsigned char> out(flat.size(), 0);
        ASSERT_TRUE(Bilateral(flat, out, w, h, 2, 5, 0, 3.0, form | 3 | kNoPool));
        EXPECT_EQ(out, flat);
        // Kind 3 with s = 0.5 keeps only the centre: a copy.
        const auto noise = MakeImage<unsigned char>(w, h, 2, 4);
        // `out` still holds the flat 77s from the call before, so equality with the noise means
        // that the samples were really written.
        ASSERT_TRUE(Bilateral(noise, out, w, h, 2, 7, 3, 0.5, form | 3 | kNoPool));
        EXPECT_EQ(out, noise);
        // A step of 200 stays sharp with kind 0 and s = 2.
        std::vector<unsigned char> step(w * h), sharp(w * h);
        // With w = 16, columns 0 to 7 are 20 and columns 8 to 15 are 220. The difference is a
        // hundred times the s of 2 used below, so pixels across the step must add nothing that
        // survives rounding.
        for (uint32_t i = 0; i < w * h; ++i) step[i] = (i % w) < w / 2 ? 20 : 220;
        ASSERT_TRUE(Bilateral(step, sharp, w, h, 1, 5, 0, 2.0, form | 1 | kNoPool));
        EXPECT_EQ(sharp, step);
    }
    const std::vector<unsigned char> src(w * h, 5);
    std::vector<unsigned char> dst(w * h, 9);
    // Each row breaks one rule. Window 13 is one more than the height of 12. The last row looks as
    // if it fits, but an even window acts as the next odd one, and 5 is too large for a 4 x 4
    // image.
    const struct {
        uint32_t w, h, ch;
        int32_t window;
        double s;
    } bad[] = {{w, h, 1, 0, 1.0},  {w, h, 1, 3, 0.0},  {w, h, 0, 3, 1.0}, {w, h, 9, 3, 1.0},
               {w, h, 1, 13, 1.0}, {w, 0, 1, 3, 1.0},  {w, h, 1, -3, 1.0}, {4, 4, 1, 4, 1.0}};
    for (const auto& b : bad) {
        uint32_t error = 0;
        CPXImgFilterT<unsigned char> filter;
        EXPECT_FALSE(filter.BilateralFilter(src.data(), b.w, b.h, b.ch, w, dst.data(), w, b.window, 0, b.s, 1));
        EXPECT_EQ(filter.error, PX_ERR_BADARG) << b.w << "x" << b.h << "x" << b.ch << " window " << b.window;
        (void)error;
    }
    // All the refused calls shared this buffer, so one check at the end covers them all.
    EXPECT_EQ(dst, std::vector<unsigned char>(w * h, 9));
}

TEST(BilateralFilterEdges, ProgressInsideAnOperation) {
    const uint32_t w = 10, h = 6;
    const auto src = MakeImage<unsigned char>(w, h, 3, 5);
    std::vector<unsigned char> dst(src.size());
    pxtest::ScopedNesting depth;
    pxtest::ScopedProgressLogWith<SetProgressCallback> progress;
    ASSERT_TRUE(Bilateral(src, dst, w, h, 3, 3, 0, 10.0, 0x100 | 0x5 | kNoPool));
    // The 0x100 form reports once per selected channel, with the channel's index and the full
    // channel count. Mask 0x5 skips channel 1, so the reports jump from 0 to 2 and the total stays
    // 3.
    const std::vector<std::pair<uint32_t, uint32_t>> perChannel = {{0, 3}, {2, 3}};
    EXPECT_EQ(progress.log.calls, perChannel);
    progress.log.calls.clear();
    ASSERT_TRUE(Bilateral(src, dst, w, h, 3, 3, 0, 10.0, 0x1 | kNoPool));
    // The other form reports once per row instead, whatever the mask, and counts rows from 0: the
    // last of the 6 calls is (5, 6).
    ASSERT_EQ(progress.log.calls.size(), h);
    EXPECT_EQ(progress.log.calls.back(), std::make_pair(h - 1, h));
    // Once the callback asks to stop, the filter must return false with the cancel error.
    progress.log.cancelAfter = 1;
    uint32_t error = 0;
    EXPECT_FALSE(Bilateral(src, dst, w, h, 3, 3, 0, 10.0, 0x1 | kNoPool, &error));
    EXPECT_EQ(error, PX_ERR_CANCELLED);
}

class BilateralFilterPool : public ::testing::Test {
protected:
    static void SetUpTestSuite() { px6_Initialize(nullptr); }
    // Without a ready pool, the runs that leave out kNoPool might not reach the pooled path, and
    // comparing them would prove little.
    void SetUp() override { ASSERT_TRUE(GetWorkerPool().IsReady()); }
};

TEST_F(BilateralFilterPool, JobsPerChannelMatchTheCallingThread) {
    // `extra` is the radius of the 7 x 7 window used below (7 / 2 = 3), so the filter never needs
    // more rows outside the image than the buffer holds.
    const uint32_t w = 21, h = 15, ch = 3, extra = 3;
    // The image lies inside a taller buffer, so that the rows-above and
    // rows-below bits have rows to read.
    const auto whole = MakeImage<unsigned char>(w, h + 2 * extra, ch, 6);
    // Skips the three upper rows, 3 * 21 * 3 = 189 samples. The buffer has 21 rows, of which the
    // filter is told about the middle 15.
    const unsigned char* src = whole.data() + static_cast<size_t>(extra) * w * ch;
    for (uint32_t flags : {0x7u, 0x5u, 0x100u | 0x6u, 0x400000u | 0x7u, 0x800000u | 0x400000u | 0x3u,
                           0x100u | 0x400000u | 0x7u}) {
        // Both outputs start with the same fill, so channels outside the mask compare equal only
        // if neither path touches them or both write the same values.
        std::vector<unsigned char> pooled(w * h * ch, 1), single(w * h * ch, 1);
        CPXImgFilterT<unsigned char> a, b;
        ASSERT_TRUE(a.BilateralFilter(src, w, h, ch, w * ch, pooled.data(), w * ch, 7, 0, 20.0, flags)) << a.error;
        ASSERT_TRUE(b.BilateralFilter(src, w, h, ch, w * ch, single.data(), w * ch, 7, 0, 20.0, flags | kNoPool));
        EXPECT_EQ(pooled, single) << std::hex << flags;
    }
    // The rows beyond the image change the full form's edge rows.
    std::vector<unsigned char> cut(w * h * ch), reaching(w * h * ch);
    CPXImgFilterT<unsigned char> a, b;
    ASSERT_TRUE(a.BilateralFilter(src, w, h, ch, w * ch, cut.data(), w * ch, 7, 0, 60.0, 0x7));
    ASSERT_TRUE(b.BilateralFilter(src, w, h, ch, w * ch, reaching.data(), w * ch, 7, 0, 60.0, 0x400000 | 0x7));
    EXPECT_NE(cut, reaching);
    // 0x400000 opens the rows above only. Row 2 reaches up to row -1 and may change, but row 3 is
    // the first whose window stays inside the image, so from there on both results must agree.
    EXPECT_TRUE(std::equal(cut.begin() + 3 * w * ch, cut.end(), reaching.begin() + 3 * w * ch));
    // A mask without channels succeeds and writes nothing, on both paths.
    for (uint32_t flags : {0u, kNoPool, 0x100u, 0x100u | kNoPool}) {
        std::vector<unsigned char> untouched(w * h * ch, 42);
        CPXImgFilterT<unsigned char> f;
        EXPECT_TRUE(f.BilateralFilter(src, w, h, ch, w * ch, untouched.data(), w * ch, 5, 0, 9.0, flags));
        EXPECT_EQ(f.error, 0u);
        EXPECT_EQ(untouched, std::vector<unsigned char>(w * h * ch, 42));
    }
}

}  // namespace
