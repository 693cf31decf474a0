// The motion, radial and zoom blurs against the numpy port, their edge
// cases and mended faults, and banded runs against the calling thread.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "api/api_test_support.h"
#include "core/worker_pool.h"
#include "filters/blur_reference.h"
#include "filters/img_filter.h"
#include "px6.h"
#include "px6/px6_errors.h"
#include "support/test_support.h"

namespace {

using blurtest::MakeImage;

constexpr uint32_t kNoPool = 0x100000u;

// One record serves all three blurs, so a and b change meaning with kind. The linear blur does not
// use the centre, and the zoom does not use b.
struct MotionCase {
    uint32_t kind;  // kMotionBlur*
    double a, b;    // motion: angle, sigma; radial: angle, quality; zoom: amount
    int32_t cx, cy;
    uint32_t flags;
};

// Runs one case on tightly packed images, with a row step of w * ch for both sample types. The
// error code is copied out whether or not the blur succeeds. A kind other than linear or radial is
// run as a zoom.
template <typename T>
bool RunBlur(const MotionCase& c, const std::vector<T>& src, std::vector<T>& dst, uint32_t w, uint32_t h, uint32_t ch,
         uint32_t extraFlags, uint32_t* error = nullptr) {
    const auto in = px::MakeConstView(src.data(), w, h, ch, w * ch);
    auto out = px::MakeView(dst.data(), w, h, ch, w * ch);
    CPXImgMotionBlurT<T> blur;
    bool ok = false;
    const uint32_t flags = c.flags | extraFlags;
    switch (c.kind) {
        case kMotionBlurLinear: ok = blur.MotionBlur(in, out, c.a, c.b, flags); break;
        case kMotionBlurRadial: ok = blur.RadialBlur(in, out, c.a, c.b, c.cx, c.cy, flags); break;
        default: ok = blur.ZoomBlur(in, out, c.a, c.cx, c.cy, flags); break;
    }
    if (error) *error = blur.error;
    return ok;
}

std::string Json(const MotionCase& c) {
    std::ostringstream j;
    // 17 significant digits bring a double back exactly when it is read again. With fewer, the
    // port could compute with a slightly different angle and the comparison with tolerance 0 could
    // fail.
    j.precision(17);
    // Indexed by kind, so the order must follow the values of the kMotionBlur constants.
    const char* ops[] = {"motion", "radial", "zoom"};
    j << "\"op\": \"" << ops[c.kind] << "\", \"flags\": " << c.flags << ", \"cx\": " << c.cx << ", \"cy\": " << c.cy;
    if (c.kind == kMotionBlurLinear) j << ", \"angle\": " << c.a << ", \"sigma\": " << c.b;
    if (c.kind == kMotionBlurRadial) j << ", \"angle\": " << c.a << ", \"quality\": " << c.b;
    if (c.kind == kMotionBlurZoom) j << ", \"amount\": " << c.a;
    return j.str();
}

template <typename T>
void CheckPort(const MotionCase& c, uint32_t w, uint32_t h, uint32_t ch, uint32_t seed) {
    const auto src = MakeImage<T>(w, h, ch, seed);
    // Starts as a copy of the source, because channels that the flags leave out keep what the
    // destination held, and the reference is given the source only.
    std::vector<T> dst = src;
    // A value that is not a result, so the check for 0 below also proves that the code was set.
    uint32_t error = 99;
    ASSERT_TRUE(RunBlur(c, src, dst, w, h, ch, kNoPool, &error)) << Json(c);
    EXPECT_EQ(error, 0u);
    EXPECT_TRUE(blurtest::Near(dst, blurtest::Reference(Json(c), src, w, h, ch), 0))
        << Json(c) << " " << blurtest::TypeName<T>();
}

TEST(MotionBlurPort, ThreeKindsExact) {
    if (!blurtest::HavePython(false)) GTEST_SKIP() << "needs /usr/bin/python3 with numpy";
    const double pi = std::acos(-1.0);
    // The low flag bits select channels: 0x5 takes channels 0 and 2 and leaves channel 1 alone.
    CheckPort<unsigned char>({kMotionBlurLinear, 0.6, 2.0, 0, 0, 0x5}, 31, 22, 3, 1);
    CheckPort<unsigned short>({kMotionBlurLinear, pi / 2, 1.5, 0, 0, 0x1}, 17, 25, 1, 2);
    CheckPort<unsigned char>({kMotionBlurLinear, -2.3, 3.0, 0, 0, 0x1000 | 0x3}, 26, 20, 2, 3);
    CheckPort<unsigned char>({kMotionBlurLinear, 0.0, 0.8, 0, 0, 0x1}, 12, 9, 1, 4);
    CheckPort<unsigned char>({kMotionBlurRadial, 0.4, 0.5, 10, 8, 0}, 24, 18, 2, 5);
    // The centre (-5, 40) lies outside the 20x16 image, which is allowed; the zoom with centre
    // (30, -4) does the same below.
    CheckPort<unsigned char>({kMotionBlurRadial, 1.0, 1.0, -5, 40, 0x1000}, 20, 16, 1, 6);
    CheckPort<unsigned short>({kMotionBlurRadial, -0.7, 0.3, 6, 6, 0}, 16, 14, 3, 7);
    CheckPort<unsigned char>({kMotionBlurZoom, 0.3, 0, 12, 9, 0x3}, 24, 18, 3, 8);
    CheckPort<unsigned short>({kMotionBlurZoom, -0.2, 0, 4, 15, 0x1}, 22, 17, 1, 9);
    CheckPort<unsigned char>({kMotionBlurZoom, 0.5, 0, 30, -4, 0x1000 | 0x1}, 20, 15, 1, 10);
    CheckPort<unsigned char>({kMotionBlurZoom, 0.25, 0, 8, 8, 0x800 | 0x1}, 18, 14, 1, 11);  // kernel made
}

TEST(MotionBlurEdges, CopiesMasksAndMendedFaults) {
    const uint32_t w = 14, h = 11, ch = 3;
    const auto src = MakeImage<unsigned char>(w, h, ch, 12);
    const MotionCase copies[] = {
        {kMotionBlurLinear, 0.7, 0.0, 0, 0, 0x7},   // one-tap kernel
        {kMotionBlurRadial, 0.0, 1.0, 5, 5, 0},     // zero arc: both samples on the pixel
        {kMotionBlurZoom, 0.0, 0, 5, 5, 0x7},       // zero amount
    };
    for (const auto& c : copies) {
        // Zeros instead of a copy of the source, so the blur has to write each sample itself to
        // pass.
        std::vector<unsigned char> dst(src.size(), 0);
        ASSERT_TRUE(RunBlur(c, src, dst, w, h, ch, kNoPool)) << Json(c);
        EXPECT_EQ(dst, src) << Json(c);
    }
    // Unselected channels keep the destination (motion, zoom); the radial
    // blur has no mask.
    for (uint32_t kind : {0u, 2u}) {
        // Mask 0x2 selects channel 1 only. In interleaved pixels of 3 channels those are the
        // indexes with i % 3 == 1, which the loop passes over; all others must still be 201.
        std::vector<unsigned char> dst(src.size(), 201);
        ASSERT_TRUE(RunBlur({kind, 0.5, 2.0, 3, 3, 0x2}, src, dst, w, h, ch, kNoPool));
        for (size_t i = 0; i < dst.size(); ++i) {
            if (i % 3 == 1) continue;
            ASSERT_EQ(dst[i], 201) << kind << " " << i;
        }
    }
    // Radial: the centre pixel and pixels without samples keep their
    // source values (every sample is written); a 1 x 1 image about its
    // own pixel is copied, not filled with not-a-number results.
    {
        std::vector<unsigned char> dst(src.size(), 0);
        ASSERT_TRUE(RunBlur({kMotionBlurRadial, 2.0, 1.0, 4, 6, 0}, src, dst, w, h, ch, kNoPool));
        // The centre is column 4, row 6, so its samples start at (6 * 14 + 4) * 3 = 264.
        for (uint32_t c = 0; c < ch; ++c) EXPECT_EQ(dst[(6 * w + 4) * ch + c], src[(6 * w + 4) * ch + c]);
        const std::vector<unsigned char> one{9, 80, 200};
        std::vector<unsigned char> out(3, 0);
        const auto in = px::MakeConstView(one.data(), 1, 1, 3, 3);
        auto o = px::MakeView(out.data(), 1, 1, 3, 3);
        CPXImgMotionBlurT<unsigned char> blur;
        ASSERT_TRUE(blur.RadialBlur(in, o, 1.0, 1.0, 0, 0, kNoPool));
        EXPECT_EQ(out, one);
        // A quality that is not a number must still end in success; the output of this call is not
        // compared.
        ASSERT_TRUE(blur.RadialBlur(in, o, 1.0, NAN, 0, 0, kNoPool));
    }
    // The same buffer as source and destination, and NULL data.
    for (uint32_t kind : {0u, 1u, 2u}) {
        std::vector<unsigned char> same = src;
        uint32_t error = 0;
        // Both views point to the same memory. A blur reads neighbours that it would already have
        // overwritten, so this is refused with the buffer unchanged.
        const auto in = px::MakeConstView<unsigned char>(same.data(), w, h, ch, w * ch);
        auto out = px::MakeView(same.data(), w, h, ch, w * ch);
        CPXImgMotionBlurT<unsigned char> blur;
        EXPECT_FALSE(blur.Apply(in, out, 0.5, 2.0, 0.5, 3, 3, kind, 7));
        EXPECT_EQ(blur.error, PX_ERR_BADARG) << kind;
        EXPECT_EQ(same, src);
        auto none = px::MakeView<unsigned char>(nullptr, w, h, ch, w * ch);
        // A second object, so the code read below cannot be left over from the refusal above.
        // Missing data is reported with a different code than a shared buffer.
        CPXImgMotionBlurT<unsigned char> blur2;
        EXPECT_FALSE(blur2.Apply(in, none, 0.5, 2.0, 0.5, 3, 3, kind, 7));
        EXPECT_EQ(blur2.error, PX_ERR_UNSUPPORTED) << kind;
        (void)error;
    }
}

// The library is initialised once for the suite, while the worker count is set to 4 before and
// after each test, because the test changes it and later tests in the same process would see that.
class MotionBlurPool : public ::testing::Test {
protected:
    static void SetUpTestSuite() { px6_Initialize(nullptr); }
    void SetUp() override {
        ASSERT_TRUE(GetWorkerPool().IsReady());
        px6_SetWorkerThreadCount(4);
    }
    void TearDown() override { px6_SetWorkerThreadCount(4); }
};

TEST_F(MotionBlurPool, BandsGiveTheSameBytesAsTheCallingThread) {
    const uint32_t w = 37, h = 64, ch = 3;
    const auto src = MakeImage<unsigned char>(w, h, ch, 13);
    const auto src16 = MakeImage<unsigned short>(w, h, ch, 14);
    const MotionCase cases[] = {
        {kMotionBlurLinear, 1.1, 3.0, 0, 0, 0x7},
        {kMotionBlurRadial, 0.5, 0.7, 18, 30, 0},
        {kMotionBlurZoom, 0.4, 0, 10, 50, 0x5},
    };
    // 64 rows split evenly into 2 parts but not into 7, where 7 * 9 = 63 leaves one row over.
    for (uint32_t jobs : {2u, 7u}) {
        px6_SetWorkerThreadCount(jobs);
        for (const auto& c : cases) {
            // Both start with the same fill: under mask 0x5 the zoom leaves channel 1 unwritten,
            // and those samples must still compare equal.
            std::vector<unsigned char> pooled(src.size(), 1), single(src.size(), 1);
            ASSERT_TRUE(RunBlur(c, src, pooled, w, h, ch, 0));
            ASSERT_TRUE(RunBlur(c, src, single, w, h, ch, kNoPool));
            EXPECT_EQ(pooled, single) << Json(c) << " jobs " << jobs;
            std::vector<unsigned short> p16(src16.size(), 1), s16(src16.size(), 1);
            ASSERT_TRUE(RunBlur(c, src16, p16, w, h, ch, 0));
            ASSERT_TRUE(RunBlur(c, src16, s16, w, h, ch, kNoPool));
            EXPECT_EQ(p16, s16) << Json(c) << " jobs " << jobs;
        }
    }
}

}  // namespace
