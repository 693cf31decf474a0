// The Gaussian blur: its kernel and box widths, the three paths against
// the numpy ports (exact) and against scipy and OpenCV (within the
// approximation's error), the path choice and its edges, in-place runs,
// channel masks and progress.
#include "filters/gaussian_blur.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "api/api_test_support.h"
#include "core/thread_state.h"
#include "filters/box_approx_blur.h"
#include "filters/blur_reference.h"
#include "filters/deriche_blur.h"
#include "px6/px6_errors.h"
#include "support/test_support.h"

namespace {

using blurtest::MakeImage;
using blurtest::Near;
using blurtest::Reference;

using UnitProgressLog = pxtest::ScopedProgressLogWith<SetProgressCallback>;

template <typename T>
bool RunBlur(const std::vector<T>& src, std::vector<T>& dst, uint32_t w, uint32_t h, uint32_t ch, double sx,
             double sy, uint32_t flags, uint32_t* error = nullptr) {
    CPXGaussianBlur blur;
    const bool ok = blur.Blur(src.data(), w, h, ch, w * ch, dst.data(), w * ch, sx, sy, flags);
    if (error) *error = blur.error;
    return ok;
}

TEST(GaussianKernel, TapsAndWeights) {
    PXArray<float> k;
    MakeGaussianKernel(0.0, k);
    ASSERT_EQ(k.Count(), 1u);
    EXPECT_EQ(k[0], 1.0f);
    MakeGaussianKernel(-3.0, k);
    ASSERT_EQ(k.Count(), 1u);

    MakeGaussianKernel(2.0, k);  // 2 * ceil(5) + 1
    ASSERT_EQ(k.Count(), 11u);
    double sum = 0;
    for (uint32_t i = 0; i < k.Count(); ++i) sum += k[i];
    EXPECT_NEAR(sum, 1.0, 1e-6);
    for (uint32_t i = 0; i < 5; ++i) {
        EXPECT_EQ(k[i], k[10 - i]);
        EXPECT_LT(k[i], k[i + 1]);
    }
    MakeGaussianKernel(1.3, k);  // 2 * ceil(3.25) + 1
    EXPECT_EQ(k.Count(), 9u);

    MakeGaussianKernel(1e12, k);  // far too many taps: no storage, data NULL
    EXPECT_EQ(k.Data(), nullptr);
}

TEST(GaussianBoxSizes, WidthRule) {
    const struct {
        double sigma;
        double w0, w1, w2;
    } cases[] = {{0, 1, 1, 1}, {1, 1, 1, 3}, {2, 3, 3, 5}, {10, 19, 19, 21}, {3, 5, 5, 7}};
    for (const auto& c : cases) {
        PXArray<double> w;
        ASSERT_TRUE(ComputeGaussBoxSizes(c.sigma, 3, w));
        ASSERT_EQ(w.Count(), 3u);
        EXPECT_EQ(w[0], c.w0) << c.sigma;
        EXPECT_EQ(w[1], c.w1) << c.sigma;
        EXPECT_EQ(w[2], c.w2) << c.sigma;
    }
}

// Exact agreement with the ports, every path and sample type.
template <typename T>
void CheckAgainstPort(const std::string& op, uint32_t w, uint32_t h, uint32_t ch, double sx, double sy,
                      uint32_t flags, uint32_t seed) {
    const auto src = MakeImage<T>(w, h, ch, seed);
    std::vector<T> dst = src;
    ASSERT_TRUE(RunBlur(src, dst, w, h, ch, sx, sy, flags));
    std::ostringstream json;
    json.precision(17);
    json << "\"op\": \"" << op << "\", \"sigmaX\": " << sx << ", \"sigmaY\": " << sy << ", \"sigma\": " << sx
         << ", \"flags\": " << flags << ", \"mask\": " << (flags & 0xFF);
    const auto ref = Reference(json.str(), src, w, h, ch);
    EXPECT_TRUE(Near(dst, ref, 0)) << op << " " << blurtest::TypeName<T>() << " " << w << "x" << h << "x" << ch
                                   << " sigma " << sx << "/" << sy << " flags " << std::hex << flags;
}

TEST(GaussianBlurPort, EveryPathExact) {
    if (!blurtest::HavePython(false)) GTEST_SKIP() << "needs /usr/bin/python3 with numpy";
    // Kernel path: forced, narrow images, truncation, masks.
    CheckAgainstPort<unsigned char>("kernel", 23, 17, 3, 1.7, 0, 0x100 | 0x5, 1);
    CheckAgainstPort<unsigned short>("kernel", 3, 40, 2, 2.5, 9, 0x3, 2);
    CheckAgainstPort<float>("kernel", 19, 11, 1, 3.0, 0, 0x100 | 0x800 | 1, 3);
    CheckAgainstPort<double>("kernel", 12, 2, 1, 6.0, 0, 1, 4);  // kernel longer than the image
    // Recursive path: sigmas above half the image, an axis without blur.
    CheckAgainstPort<unsigned char>("deriche", 16, 12, 3, 9.0, 2.5, 0x7, 5);
    CheckAgainstPort<unsigned short>("deriche", 9, 14, 2, 1.5, 7.5, 0x2, 6);
    CheckAgainstPort<float>("deriche", 8, 8, 1, 5.0, 0.0, 0x1, 7);
    CheckAgainstPort<double>("deriche", 6, 10, 1, -1.0, 40.0, 0x1, 8);
    CheckAgainstPort<unsigned char>("deriche", 4, 4, 1, 30.0, 30.0, 0x1, 9);
    // Box path: ordinary sigmas, zero sigma on one axis, masks, 1 channel.
    CheckAgainstPort<unsigned char>("box", 41, 29, 3, 3.0, 1.0, 0x5, 10);
    CheckAgainstPort<unsigned short>("box", 30, 33, 2, 0.0, 7.2, 0x3, 11);
    CheckAgainstPort<float>("box", 25, 21, 1, 10.0, 2.0, 0x0, 12);
    CheckAgainstPort<double>("box", 17, 20, 4, 2.0, 4.5, 0xA, 13);
    CheckAgainstPort<unsigned char>("box", 33, 27, 3, 2.5, 4.0, 0x7, 18);  // every channel: lanes together
    CheckAgainstPort<float>("box", 21, 23, 2, 3.5, 0.0, 0x3, 19);
    // The path choice, including sigma exactly half an even side.
    CheckAgainstPort<unsigned char>("gaussian", 30, 30, 1, 15.0, 15.0, 1, 14);
    CheckAgainstPort<unsigned char>("gaussian", 31, 31, 1, 15.0, 15.0, 1, 15);
    CheckAgainstPort<unsigned char>("gaussian", 30, 30, 2, 20.0, 3.0, 3, 16);
    CheckAgainstPort<unsigned short>("gaussian", 30, 30, 1, 14.0, 14.0, 1, 17);
}

// The vertical box pass works 8-bit sums out in float for radii below 500
// and 16-bit sums in double: the same samples must give the same means at
// every radius, also past the switch and beyond the column's length.
TEST(GaussianBoxPass, EightBitMeansEqualSixteenBitOnes) {
    const uint32_t w = 48, h = 1300;
    const auto bytes = MakeImage<unsigned char>(w, h, 1, 31);
    std::vector<unsigned short> words(bytes.begin(), bytes.end());
    for (uint32_t r : {1u, 2u, 37u, 240u, 499u, 500u, 777u, 1500u}) {
        std::vector<unsigned char> out8(bytes.size());
        std::vector<unsigned short> out16(bytes.size());
        ASSERT_TRUE(BoxBlurVertical(bytes.data(), w, 1, out8.data(), w, 1, w, h, r));
        ASSERT_TRUE(BoxBlurVertical(words.data(), w, 1, out16.data(), w, 1, w, h, r));
        ASSERT_EQ(std::vector<unsigned short>(out8.begin(), out8.end()), out16) << "radius " << r;
        BoxBlurHorizontal(bytes.data(), w, 1, out8.data(), w, 1, w, h, r);
        BoxBlurHorizontal(words.data(), w, 1, out16.data(), w, 1, w, h, r);
        ASSERT_EQ(std::vector<unsigned short>(out8.begin(), out8.end()), out16) << "radius " << r;
    }
}

// Which path a call takes, seen through the paths' own marks: the kernel
// path makes whole numbers of a float image and refuses dst == src; the box
// path keeps fractions; the recursive path truncates its row results.
TEST(GaussianBlurPath, ChoiceTable) {
    const struct {
        uint32_t w, h;
        double sx, sy;
        uint32_t flags;
        float expect;  // the value a constant 0.4 image comes out with
    } cases[] = {
        {30, 30, 14, 14, 1, 0.4f},           // box
        {31, 31, 15, 15, 1, 0.4f},           // box (odd side)
        {30, 30, 15, 15, 1, 0.0f},           // half an even side: recursive, no longer refused
        {30, 30, 20, 1, 1, 0.0f},            // recursive
        {30, 30, 2, 2, 0x100 | 1, 0.0f},     // forced kernel
        {3, 30, 2, 2, 1, 0.0f},              // narrow: kernel
    };
    for (const auto& c : cases) {
        std::vector<float> src(c.w * c.h, 0.4f), dst(c.w * c.h, 7.0f);
        uint32_t error = 99;
        ASSERT_TRUE(RunBlur(src, dst, c.w, c.h, 1, c.sx, c.sy, c.flags, &error)) << c.w << " " << c.sx;
        EXPECT_EQ(error, 0u);
        for (float v : dst) ASSERT_NEAR(v, c.expect, 1e-6) << c.w << "x" << c.h << " sigma " << c.sx;
    }
}

TEST(GaussianBlurPath, InPlaceAndErrors) {
    const uint32_t w = 40, h = 30;
    const auto src = MakeImage<unsigned char>(w, h, 3, 21);
    for (double sigma : {2.0, 25.0}) {  // box, then recursive
        std::vector<unsigned char> apart = src, inPlace = src;
        ASSERT_TRUE(RunBlur(src, apart, w, h, 3, sigma, sigma, 7));
        CPXGaussianBlur blur;
        ASSERT_TRUE(blur.Blur(inPlace.data(), w, h, 3, w * 3, inPlace.data(), w * 3, sigma, sigma, 7));
        EXPECT_EQ(inPlace, apart) << sigma;
        std::vector<unsigned char> truncating = src;
        ASSERT_TRUE(RunBlur(src, truncating, w, h, 3, sigma, sigma, 0x800 | 7));
        EXPECT_EQ(truncating, apart) << "0x800 reaches only the kernel path";
    }
    // The kernel path refuses dst == src and writes nothing.
    std::vector<unsigned char> same = src;
    CPXGaussianBlur blur;
    EXPECT_FALSE(blur.Blur(same.data(), w, h, 3, w * 3, same.data(), w * 3, 2.0, 2.0, 0x107));
    EXPECT_EQ(blur.error, PX_ERR_BADARG);
    EXPECT_EQ(same, src);
    const struct {
        uint32_t w, h;
        double sx, sy;
        uint32_t flags;
        bool nullSrc;
        uint32_t error;
    } failures[] = {
        {0, 10, 1, 1, 1, false, PX_ERR_OUTOFMEMORY},  // kernel path, nothing to blur
        {10, 10, 1, 1, 1, true, PX_ERR_BADARG},        // box path, NULL source
        {10, 10, 9, 9, 1, true, PX_ERR_BADARG},        // recursive path, NULL source
        {10, 10, NAN, 1, 1, false, PX_ERR_BADARG},     // not a number: the box path refuses it
    };
    for (const auto& f : failures) {
        std::vector<unsigned char> s(100, 5), d(100, 9);
        uint32_t error = 0;
        CPXGaussianBlur b;
        EXPECT_FALSE(b.Blur(f.nullSrc ? nullptr : s.data(), f.w, f.h, 1, 10, d.data(), 10, f.sx, f.sy, f.flags));
        EXPECT_EQ(b.error, f.error) << f.w << " " << f.sx;
        (void)error;
        EXPECT_EQ(d, std::vector<unsigned char>(100, 9));
    }
}

TEST(GaussianBlurPath, ConstantsMasksAndGain) {
    // A constant image stays constant on the box and kernel paths; the
    // recursive path's gain lifts 10000 by two.
    const struct {
        double sigma;
        uint32_t flags;
        unsigned short expect;
    } cases[] = {{3, 1, 10000}, {2, 0x101, 10000}, {40, 1, 10002}};
    for (const auto& c : cases) {
        std::vector<unsigned short> src(50 * 40, 10000), dst(50 * 40, 0);
        ASSERT_TRUE(RunBlur(src, dst, 50, 40, 1, c.sigma, c.sigma, c.flags));
        for (auto v : dst) ASSERT_EQ(v, c.expect) << c.sigma;
    }
    // Unselected channels keep the destination's values on every path; a
    // one-channel image is blurred by the box path whatever its mask.
    const auto src = MakeImage<unsigned char>(20, 20, 2, 5);
    for (double sigma : {2.0, 15.0}) {
        for (uint32_t flags : {0x1u, 0x101u}) {
            std::vector<unsigned char> dst(src.size(), 77);
            ASSERT_TRUE(RunBlur(src, dst, 20, 20, 2, sigma, sigma, flags));
            for (size_t i = 1; i < dst.size(); i += 2) ASSERT_EQ(dst[i], 77) << sigma << " " << flags;
        }
    }
    const auto one = MakeImage<unsigned char>(20, 20, 1, 6);
    std::vector<unsigned char> boxed(one.size(), 0), none(one.size(), 0);
    ASSERT_TRUE(RunBlur(one, boxed, 20, 20, 1, 2.0, 2.0, 0));
    EXPECT_NE(boxed, none);
    const auto three = MakeImage<unsigned char>(20, 20, 3, 7);
    std::vector<unsigned char> kept(three.size(), 3);
    ASSERT_TRUE(RunBlur(three, kept, 20, 20, 3, 2.0, 2.0, 0));
    EXPECT_EQ(kept, std::vector<unsigned char>(three.size(), 3));
}

// Loose agreement with the true Gaussian: the box approximation and the
// recursive filter stay within a few levels of scipy and OpenCV.
TEST(GaussianBlurPeers, ScipyAndOpenCv) {
    if (!blurtest::HavePython(true)) GTEST_SKIP() << "needs /usr/bin/python3 with numpy, scipy and cv2";
    const uint32_t w = 64, h = 48;
    // A smooth picture: gradients and a disc, with a little noise.
    std::vector<unsigned char> src(w * h);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
            src[y * w + x] = static_cast<unsigned char>(
                x * 2 + y + ((x - 30) * (x - 30) + (y - 20) * (y - 20) < 150 ? 60 : 0) + (x * 7 + y * 13) % 9);
    const struct {
        double sx, sy;
        double tolerance;
    } cases[] = {{2.0, 2.0, 3}, {4.0, 1.5, 3}, {30.0, 30.0, 4}, {40.0, 3.0, 4}};
    for (const auto& c : cases) {
        std::vector<unsigned char> dst(src.size());
        ASSERT_TRUE(RunBlur(src, dst, w, h, 1, c.sx, c.sy, 1));
        std::ostringstream json;
        json << "\"sigmaX\": " << c.sx << ", \"sigmaY\": " << c.sy;
        for (const char* peer : {"scipy_gaussian", "cv2_gaussian"}) {
            const auto ref =
                Reference<unsigned char, double>("\"op\": \"" + std::string(peer) + "\", " + json.str(), src, w, h, 1);
            EXPECT_TRUE(Near(dst, ref, c.tolerance)) << peer << " sigma " << c.sx << "/" << c.sy;
        }
    }
    // The box path in doubles equals three uniform filters per axis.
    const auto reals = MakeImage<double>(37, 31, 1, 3);
    for (double sigma : {1.0, 2.0, 5.5}) {
        std::vector<double> dst(reals.size());
        ASSERT_TRUE(RunBlur(reals, dst, 37, 31, 1, sigma, sigma * 0.7, 1));
        std::ostringstream json;
        json << "\"op\": \"scipy_box\", \"sigmaX\": " << sigma << ", \"sigmaY\": " << sigma * 0.7;
        EXPECT_TRUE(Near(dst, Reference<double, double>(json.str(), reals, 37, 31, 1), 1e-9)) << sigma;
    }
}

TEST(GaussianBlurProgress, ReportsAndCancel) {
    const uint32_t w = 8, h = 6, ch = 3;
    const auto src = MakeImage<unsigned char>(w, h, ch, 9);
    {  // recursive path inside an operation: 0, 1 per column, 2, 3 per column ...
        pxtest::ScopedNesting depth;
        UnitProgressLog progress;
        std::vector<unsigned char> dst(src.size());
        ASSERT_TRUE(RunBlur(src, dst, w, h, ch, 10, 10, 7));
        std::vector<std::pair<uint32_t, uint32_t>> expect;
        for (uint32_t c = 0; c < ch; ++c) {
            expect.emplace_back(2 * c, 6);
            for (uint32_t x = 0; x < w; ++x) expect.emplace_back(2 * c + 1, 6);
        }
        EXPECT_EQ(progress.log.calls, expect);
    }
    {  // kernel path: two reports per channel, also for an unselected one
        pxtest::ScopedNesting depth;
        UnitProgressLog progress;
        std::vector<unsigned char> dst(src.size());
        ASSERT_TRUE(RunBlur(src, dst, w, h, ch, 1, 1, 0x100 | 5));
        const std::vector<std::pair<uint32_t, uint32_t>> expect = {{0, 6}, {1, 6}, {3, 6}, {4, 6}, {5, 6}};
        EXPECT_EQ(progress.log.calls, expect);
    }
    {  // no report outside an operation, none from the box path
        UnitProgressLog progress;
        std::vector<unsigned char> dst(src.size());
        ASSERT_TRUE(RunBlur(src, dst, w, h, ch, 10, 10, 7));
        pxtest::ScopedNesting depth;
        ASSERT_TRUE(RunBlur(src, dst, w, h, ch, 1, 1, 7));
        EXPECT_TRUE(progress.log.calls.empty());
    }
    for (uint32_t flags : {0x107u, 0x7u}) {  // cancel: 14, the first channel's rows stay written
        pxtest::ScopedNesting depth;
        UnitProgressLog progress(1);
        std::vector<unsigned char> dst(src.size(), 0);
        uint32_t error = 0;
        EXPECT_FALSE(RunBlur(src, dst, w, h, ch, flags & 0x100 ? 1 : 10, 10, flags, &error));
        EXPECT_EQ(error, PX_ERR_CANCELLED);
        EXPECT_EQ(dst[1], 0) << "channel 1 not reached";
    }
}

}  // namespace
