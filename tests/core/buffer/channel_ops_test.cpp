/*
 * Tests the channel operations of CPXImgUtilT, whose members return false on failure and leave the
 * reason in util.error, together with the row kernels in px that do such work with and without
 * SIMD. Strides are counted in samples, and destinations are often filled with a marker so that
 * skipped channels and row padding can be checked. The SIMD tests produce the same output twice,
 * the second time with CPU feature bits switched off or with the scalar kernel, and compare the
 * buffers. The feature flags are shared library state, so a switch-off object has to stay confined
 * to the block of the scalar call.
 */
#include "core/buffer/channel_ops.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cstring>
#include <vector>

#include "core/buffer/row_kernels.h"
#include "core/simd.h"
#include "px6/px6_errors.h"
#include "tests/core/buffer/buffer_test_util.h"
#include "tests/core/buffer/pnm_oracle.h"

namespace {

using pxtest::Pattern;

// ---- horizontal flip ----

template <typename T>
class HorizontalFlipTyped : public ::testing::Test {};
using SampleTypes = ::testing::Types<unsigned char, unsigned short, float, double>;
// Instantiates the typed test below once per sample type, covering samples of 1, 2, 4 and 8 bytes.
TYPED_TEST_SUITE(HorizontalFlipTyped, SampleTypes);

TYPED_TEST(HorizontalFlipTyped, MirrorsPixelsKeepsChannelOrderAndPadding) {
    using T = TypeParam;
    const uint32_t w = 5, h = 3, c = 3, stride = 17;  // two padding samples per row
    // TypedPattern builds each sample from two bytes, a value from 0 to 65535. Float and double
    // hold these exactly, so comparing with EXPECT_EQ needs no tolerance; unsigned char keeps the
    // low byte.
    std::vector<T> buf = pxtest::TypedPattern<T>(stride * h);
    const std::vector<T> before = buf;
    CPXImgUtilT<T> util;
    ASSERT_TRUE(util.HorizontalFlipImage(buf.data(), w, h, c, stride));
    EXPECT_EQ(util.error, 0u);
    for (uint32_t y = 0; y < h; ++y) {
        // Whole pixels trade places while the samples inside a pixel keep their order: sample 1 of
        // pixel 0 comes from 4 * 3 + 1 = 13. Samples 15 and 16 of each row are padding and stay.
        for (uint32_t x = 0; x < w; ++x)
            for (uint32_t k = 0; k < c; ++k)
                EXPECT_EQ(buf[y * stride + x * c + k], before[y * stride + (w - 1 - x) * c + k]);
        for (uint32_t k = w * c; k < stride; ++k) EXPECT_EQ(buf[y * stride + k], before[y * stride + k]);
    }
}

// A single pixel is its own mirror image. With four channels this would catch a flip that reverses
// samples instead of pixels.
TEST(HorizontalFlip, WidthOneLeavesImageUnchanged) {
    std::vector<uint8_t> buf = Pattern(4 * 3);
    const std::vector<uint8_t> before = buf;
    CPXImgUtilT<uint8_t> util;
    ASSERT_TRUE(util.HorizontalFlipImage(buf.data(), 1, 3, 4, 4));
    EXPECT_EQ(buf, before);
}

TEST(HorizontalFlip, RefusesBadArguments) {
    std::vector<uint8_t> buf = Pattern(64);
    const std::vector<uint8_t> before = buf;
    // Stride 0 is reported as out of memory even where it is also shorter than 4 * 3 samples, so
    // that test takes precedence over the short-stride one. In the last case 0x80000000 * 2 wraps
    // to 0 in 32 bits, which would look smaller than the stride of 4 if the product were not
    // checked for overflow.
    struct Case {
        uint8_t* buf;
        uint32_t width, height, channels, stride;
        uint32_t error;
    } cases[] = {
        {nullptr, 4, 2, 1, 4, PX_ERR_BADARG},
        {buf.data(), 4, 2, 3, 11, PX_ERR_BADARG},       // stride below width * channels
        // Stride 0: no scratch row of 0 samples, whatever the width.
        {buf.data(), 1, 2, 1, 0, PX_ERR_OUTOFMEMORY},
        {buf.data(), 0, 2, 1, 0, PX_ERR_OUTOFMEMORY},
        {buf.data(), 4, 2, 3, 0, PX_ERR_OUTOFMEMORY},
        {buf.data(), 0x80000000u, 1, 2, 4, PX_ERR_BADARG},  // width * channels overflows 32 bits
    };
    // A new object per case keeps an error left by an earlier case from satisfying the check.
    for (const Case& t : cases) {
        CPXImgUtilT<uint8_t> util;
        EXPECT_FALSE(util.HorizontalFlipImage(t.buf, t.width, t.height, t.channels, t.stride));
        EXPECT_EQ(util.error, t.error) << t.width << "x" << t.height << " c" << t.channels << " s" << t.stride;
    }
    EXPECT_EQ(buf, before);
}

TEST(HorizontalFlip, ReportsEveryRowAndStopsOnCancel) {
    const uint32_t w = 4, h = 5;
    {
        pxtest::ScopedProgress progress;
        std::vector<uint8_t> buf = Pattern(w * h);
        CPXImgUtilT<uint8_t> util;
        ASSERT_TRUE(util.HorizontalFlipImage(buf.data(), w, h, 1, w));
        const std::vector<std::pair<uint32_t, uint32_t>> expected = {{0, 5}, {1, 5}, {2, 5}, {3, 5}, {4, 5}};
        EXPECT_EQ(progress.log.calls, expected);
    }
    {
        // The row being reported is already mirrored when the cancel takes effect: rows 0 and 1
        // are done, rows 2 to 4 are not. A cancelled image is therefore left half processed.
        pxtest::ScopedProgress progress(1);  // the second report cancels
        std::vector<uint8_t> buf = Pattern(w * h);
        const std::vector<uint8_t> before = buf;
        CPXImgUtilT<uint8_t> util;
        EXPECT_FALSE(util.HorizontalFlipImage(buf.data(), w, h, 1, w));
        EXPECT_EQ(util.error, PX_ERR_CANCELLED);
        EXPECT_EQ(buf[0], before[3]);                                           // row 0 mirrored
        EXPECT_EQ(buf[w], before[w + 3]);                                       // row 1 mirrored
        EXPECT_TRUE(std::equal(buf.begin() + 2 * w, buf.end(), before.begin() + 2 * w));  // rest untouched
    }
    {
        pxtest::ScopedProgress progress;
        pxtest::ScopedNesting nested;  // inside another operation nothing is reported
        std::vector<uint8_t> buf = Pattern(w * h);
        CPXImgUtilT<uint8_t> util;
        ASSERT_TRUE(util.HorizontalFlipImage(buf.data(), w, h, 1, w));
        EXPECT_TRUE(progress.log.calls.empty());
    }
}

TEST(HorizontalFlip, MatchesImageMagickFlop) {
    if (!pxtest::HaveImageMagick()) GTEST_SKIP() << "ImageMagick not installed";
    for (uint32_t channels : {1u, 3u}) {
        const uint32_t w = 13, h = 7;
        const std::vector<uint8_t> image = Pattern(w * h * channels, channels);
        std::vector<uint8_t> expected;
        ASSERT_TRUE(pxtest::ImageMagickTransform("-flop", w, h, channels, image, &expected));
        std::vector<uint8_t> ours = image;
        CPXImgUtilT<uint8_t> util;
        ASSERT_TRUE(util.HorizontalFlipImage(ours.data(), w, h, channels, w * channels));
        EXPECT_EQ(ours, expected) << channels << " channels";
    }
}

// ---- planes ----

TEST(ChannelPlanes, CombineSkipsNullPlanesAndSplitInverts) {
    // Both strides exceed what the pixels need, 4 for 3 plane samples and 10 for 9 interleaved
    // ones, so mixing them up would misplace row 1: its pixel 2 is read from p0[6] and stored at
    // dst[16].
    const uint32_t w = 3, h = 2, planeStride = 4, dstStride = 10;
    std::vector<uint16_t> p0 = pxtest::TypedPattern<uint16_t>(planeStride * h, 1);
    std::vector<uint16_t> p2 = pxtest::TypedPattern<uint16_t>(planeStride * h, 2);
    const uint16_t* planes[3] = {p0.data(), nullptr, p2.data()};
    std::vector<uint16_t> dst(dstStride * h, 0x5A5A);
    CPXImgUtilT<uint16_t> util;
    ASSERT_TRUE(util.CombineImageChannels(planes, w, h, 3, planeStride, dst.data(), dstStride));
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            EXPECT_EQ(dst[y * dstStride + 3 * x + 0], p0[y * planeStride + x]);
            EXPECT_EQ(dst[y * dstStride + 3 * x + 1], 0x5A5A);
            EXPECT_EQ(dst[y * dstStride + 3 * x + 2], p2[y * planeStride + x]);
        }

    // Splitting what was just combined must give the planes back. Only the first 3 samples of each
    // row are compared, because the plane padding never went through dst.
    std::vector<uint16_t> back0(planeStride * h, 0), back2(planeStride * h, 0);
    uint16_t* outPlanes[3] = {back0.data(), nullptr, back2.data()};
    ASSERT_TRUE(util.SplitImage(dst.data(), w, h, 3, dstStride, outPlanes, planeStride));
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            EXPECT_EQ(back0[y * planeStride + x], p0[y * planeStride + x]);
            EXPECT_EQ(back2[y * planeStride + x], p2[y * planeStride + x]);
        }
}

TEST(ChannelPlanes, CopyAndSetOneChannel) {
    const uint32_t w = 4, h = 2, c = 3;
    std::vector<double> img(w * h * c);
    // Each sample gets its own value, so a copy from the wrong channel cannot pass by chance:
    // plane[1] has to be img[5], which is 5.5.
    for (size_t i = 0; i < img.size(); ++i) img[i] = static_cast<double>(i) + 0.5;
    std::vector<double> plane(w * h, -1);
    CPXImgUtilT<double> util;
    ASSERT_TRUE(util.CopyImageChannel(img.data(), w, h, c, w * c, plane.data(), w, 2));
    for (uint32_t i = 0; i < w * h; ++i) EXPECT_EQ(plane[i], img[i * c + 2]);

    // The image holds only positive values, so negating the plane makes each written sample differ
    // from what it replaces. The channels on both sides of channel 1 must keep their old values.
    for (double& v : plane) v = -v;
    const std::vector<double> before = img;
    ASSERT_TRUE(util.SetImageChannel(plane.data(), w, h, w, img.data(), c, w * c, 1));
    for (uint32_t i = 0; i < w * h; ++i) {
        EXPECT_EQ(img[i * c + 0], before[i * c + 0]);
        EXPECT_EQ(img[i * c + 1], plane[i]);
        EXPECT_EQ(img[i * c + 2], before[i * c + 2]);
    }
}

TEST(ChannelPlanes, ArgumentErrors) {
    std::vector<float> img(64), plane(64);
    // The second entry is null on purpose: null planes are skipped, not refused, so it does not
    // explain the errors expected below.
    float* planes[2] = {plane.data(), nullptr};
    const float* cplanes[2] = {plane.data(), nullptr};
    // The generic lambdas capture nothing and convert to this function pointer type, which lets
    // one table cover four members. The short strides miss by one: 2 pixels of 2 channels need 4
    // samples and get 3, and 2 pixels of 3 channels need 6 and get 5. A channel index equal to the
    // channel count is the first invalid one. Unlike in the flip, a stride of 0 counts as a bad
    // argument here.
    struct Case {
        const char* what;
        bool (*run)(CPXImgUtilT<float>&, float*, float*, float**, const float**);
    } cases[] = {
        {"combine n 0", [](auto& u, auto*, auto* d, auto**, auto** cp) { return u.CombineImageChannels(cp, 2, 2, 0, 2, d, 4); }},
        {"combine planes NULL", [](auto& u, auto*, auto* d, auto**, auto**) { return u.CombineImageChannels(nullptr, 2, 2, 2, 2, d, 4); }},
        {"combine dst stride", [](auto& u, auto*, auto* d, auto**, auto** cp) { return u.CombineImageChannels(cp, 2, 2, 2, 2, d, 3); }},
        {"combine plane stride", [](auto& u, auto*, auto* d, auto**, auto** cp) { return u.CombineImageChannels(cp, 2, 2, 2, 1, d, 4); }},
        {"split src NULL", [](auto& u, auto*, auto*, auto** p, auto**) { return u.SplitImage(nullptr, 2, 2, 2, 4, p, 2); }},
        {"split src stride", [](auto& u, auto* s, auto*, auto** p, auto**) { return u.SplitImage(s, 2, 2, 2, 3, p, 2); }},
        {"copy index = channels", [](auto& u, auto* s, auto* d, auto**, auto**) { return u.CopyImageChannel(s, 2, 2, 3, 6, d, 2, 3); }},
        {"copy channels 0", [](auto& u, auto* s, auto* d, auto**, auto**) { return u.CopyImageChannel(s, 2, 2, 0, 6, d, 2, 0); }},
        {"copy plane stride", [](auto& u, auto* s, auto* d, auto**, auto**) { return u.CopyImageChannel(s, 2, 2, 3, 6, d, 1, 0); }},
        {"set index = channels", [](auto& u, auto* s, auto* d, auto**, auto**) { return u.SetImageChannel(s, 2, 2, 2, d, 3, 6, 3); }},
        {"set dst stride 0", [](auto& u, auto* s, auto* d, auto**, auto**) { return u.SetImageChannel(s, 2, 2, 2, d, 3, 0, 0); }},
        {"set dst stride short", [](auto& u, auto* s, auto* d, auto**, auto**) { return u.SetImageChannel(s, 2, 2, 2, d, 3, 5, 0); }},
    };
    for (const Case& t : cases) {
        CPXImgUtilT<float> util;
        EXPECT_FALSE(t.run(util, img.data(), plane.data(), planes, cplanes)) << t.what;
        EXPECT_EQ(util.error, PX_ERR_BADARG) << t.what;
    }
}

// ---- shuffle and reorder ----

TEST(ChannelShuffle, MapSwapsAndKeeps) {
    const uint8_t src[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    uint8_t dst[8] = {90, 91, 92, 93, 94, 95, 96, 97};
    // Entry k names the source channel for destination channel k, and 255 leaves that channel
    // alone. Pixel 1, 2, 3, 4 thus becomes 3, 2, 1 and keeps the old 93.
    const uint8_t map[4] = {2, 1, 0, 255};
    CPXImgUtilT<uint8_t> util;
    ASSERT_TRUE(util.ShuffleImageChannels(src, 2, 1, 4, 8, dst, 8, map));
    const uint8_t expected[8] = {3, 2, 1, 93, 7, 6, 5, 97};
    EXPECT_EQ(0, std::memcmp(dst, expected, 8));
}

TEST(ChannelShuffle, RefusesMapValuesOutsideTheChannels) {
    const uint8_t src[6] = {1, 2, 3, 4, 5, 6};
    for (uint8_t bad : {3, 4, 254}) {
        uint8_t dst[6] = {};
        // The bad entry comes second, after a valid one. Since dst must stay all zero, the whole
        // map has to be checked before the first sample is stored; otherwise dst[0] would already
        // be 1.
        const uint8_t map[3] = {0, bad, 2};
        CPXImgUtilT<uint8_t> util;
        EXPECT_FALSE(util.ShuffleImageChannels(src, 2, 1, 3, 6, dst, 6, map)) << int(bad);
        EXPECT_EQ(util.error, PX_ERR_BADARG);
        for (uint8_t v : dst) EXPECT_EQ(v, 0) << "nothing written";
    }
}

TEST(ChannelReorder, InPlaceExchangesAndWithDestinationKeepsTail) {
    uint16_t rgb[6] = {10, 20, 30, 40, 50, 60};
    const uint8_t order[3] = {2, 1, 0};
    CPXImgUtilT<uint16_t> util;
    // A null destination means in place, and its stride of 0 is then accepted. Each pixel has to
    // be read completely before it is written, or 30 would replace 10 before 10 reaches the third
    // position.
    ASSERT_TRUE(util.ReorderChannels(rgb, 2, 1, 3, 6, nullptr, 0, order, 3));
    const uint16_t bgr[6] = {30, 20, 10, 60, 50, 40};
    EXPECT_EQ(0, std::memcmp(rgb, bgr, sizeof rgb));

    uint8_t src[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    uint8_t dst[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    // Two order entries for four channels: each pixel gets channel 3 and then channel 0, so 1, 2,
    // 3, 4 gives 4, 1. Output pixels remain four samples apart, and their last two samples are not
    // written.
    const uint8_t two[2] = {3, 0};
    CPXImgUtilT<uint8_t> u8;
    ASSERT_TRUE(u8.ReorderChannels(src, 2, 1, 4, 8, dst, 8, two, 2));
    const uint8_t expected[8] = {4, 1, 0, 0, 8, 5, 0, 0};
    EXPECT_EQ(0, std::memcmp(dst, expected, 8));
}

TEST(ChannelReorder, RefusesOrdersOutsideTheChannels) {
    uint8_t buf[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    uint8_t before[12];
    std::memcpy(before, buf, sizeof buf);
    const uint8_t withThree[3] = {0, 1, 3};
    // The first three entries are valid, so with count 3 only the short stride of 5 can cause the
    // refusal. With count 4 the list is longer than the three channels.
    const uint8_t four[4] = {0, 1, 2, 0};
    struct Case {
        const char* what;
        const uint8_t* order;
        uint32_t count, srcStride;
    } cases[] = {
        {"order names channel 3", withThree, 3, 6},
        {"count above channels", four, 4, 6},
        {"count 0", four, 0, 6},
        {"order NULL", nullptr, 3, 6},
        {"stride short", four, 3, 5},
    };
    for (const Case& t : cases) {
        CPXImgUtilT<uint8_t> util;
        EXPECT_FALSE(util.ReorderChannels(buf, 2, 2, 3, t.srcStride, nullptr, 0, t.order, t.count)) << t.what;
        EXPECT_EQ(util.error, PX_ERR_BADARG) << t.what;
    }
    EXPECT_EQ(0, std::memcmp(buf, before, sizeof buf));
}

// ---- RGB + A ----

TEST(RgbPlusAlpha, ConstantAlphaIsTruncatedToTheSampleWidth) {
    // With no alpha plane the constant is used. 0x1FF is 511: an 8-bit sample keeps the low byte,
    // 255, and a 16-bit sample holds the full value.
    const uint8_t rgb8[3] = {1, 2, 3};
    uint8_t rgba8[4] = {};
    CPXImgUtilT<uint8_t> u8;
    ASSERT_TRUE(u8.CombineRGBAndAToRGBA(rgb8, 1, 1, 3, nullptr, 0, rgba8, 4, 0x1FF));
    EXPECT_EQ(rgba8[3], 255);
    EXPECT_EQ(rgba8[2], 3);

    const uint16_t rgb16[3] = {100, 200, 300};
    uint16_t rgba16[4] = {};
    CPXImgUtilT<uint16_t> u16;
    ASSERT_TRUE(u16.CombineRGBAndAToRGBA(rgb16, 1, 1, 3, nullptr, 0, rgba16, 4, 0x1FF));
    EXPECT_EQ(rgba16[3], 511);
    EXPECT_EQ(rgba16[0], 100);
}

TEST(RgbPlusAlpha, CombineWithPlaneThenSplitRoundTrips) {
    const uint32_t w = 5, h = 3;
    const std::vector<uint16_t> rgb = pxtest::TypedPattern<uint16_t>(w * 3 * h, 3);
    const std::vector<uint16_t> alpha = pxtest::TypedPattern<uint16_t>(w * h, 4);
    std::vector<uint16_t> rgba(w * 4 * h);
    CPXImgUtilT<uint16_t> util;
    // The constant 0 has no effect when a plane is given; the split below returns the plane's own
    // values.
    ASSERT_TRUE(util.CombineRGBAndAToRGBA(rgb.data(), w, h, w * 3, alpha.data(), w, rgba.data(), w * 4, 0));
    std::vector<uint16_t> rgb2(rgb.size()), alpha2(alpha.size());
    ASSERT_TRUE(util.SplitRGBAToRGBPlusA(rgba.data(), w, h, w * 4, rgb2.data(), w * 3, alpha2.data(), w));
    EXPECT_EQ(rgb2, rgb);
    EXPECT_EQ(alpha2, alpha);

    // A split with neither output is refused. The combine that follows fails because a row of 5
    // RGBA pixels needs 20 samples and the stride is 19.
    CPXImgUtilT<uint16_t> bad;
    EXPECT_FALSE(bad.SplitRGBAToRGBPlusA(rgba.data(), w, h, w * 4, nullptr, 0, nullptr, 0));
    EXPECT_EQ(bad.error, PX_ERR_BADARG);
    CPXImgUtilT<uint16_t> shortStride;
    EXPECT_FALSE(shortStride.CombineRGBAndAToRGBA(rgb.data(), w, h, w * 3, alpha.data(), w, rgba.data(), w * 4 - 1, 0));
    EXPECT_EQ(shortStride.error, PX_ERR_BADARG);
}

// The SSSE3 split and its scalar twin give the same bytes for every width
// and for odd strides, through the member (feature bit on and off) and by
// calling the kernels directly.
TEST(RgbPlusAlpha, SimdSplitEqualsScalar) {
    // The kernels are also called directly, without a feature check of their own in this test, so
    // the machine must support them before the loop starts.
    if (!pxtest::MachineHasSse41()) GTEST_SKIP() << "no SSE4.1";
    for (uint32_t w = 0; w <= 129; ++w) {
        // The odd extras move row starts to changing alignments and leave gaps between rows. The
        // gaps start as 0xEE in both sets of buffers, and comparing whole vectors includes them.
        const uint32_t h = 3, srcStride = 4 * w + 7, rgbStride = 3 * w + 5, alphaStride = w + 3;
        const std::vector<uint8_t> src = Pattern(static_cast<size_t>(srcStride) * h, w);
        std::vector<uint8_t> rgbSimd(rgbStride * h, 0xEE), alphaSimd(alphaStride * h, 0xEE);
        std::vector<uint8_t> rgbScalar = rgbSimd, alphaScalar = alphaSimd;
        {
            CPXImgUtilT<uint8_t> util;
            ASSERT_TRUE(util.SplitRGBAToRGBPlusA(src.data(), w, h, srcStride, rgbSimd.data(), rgbStride,
                                                 alphaSimd.data(), alphaStride));
        }
        {
            pxtest::ScopedCpuFeaturesOff off;
            CPXImgUtilT<uint8_t> util;
            ASSERT_TRUE(util.SplitRGBAToRGBPlusA(src.data(), w, h, srcStride, rgbScalar.data(), rgbStride,
                                                 alphaScalar.data(), alphaStride));
        }
        EXPECT_EQ(rgbSimd, rgbScalar) << "width " << w;
        EXPECT_EQ(alphaSimd, alphaScalar) << "width " << w;

        // One output only, kernels called directly.
        std::vector<uint8_t> a1(w + 1, 0x11), a2(w + 1, 0x11), c1(3 * w + 1, 0x22), c2(3 * w + 1, 0x22);
        // Each array has one byte more than the row needs, and the comparison includes it, so a
        // vector store running past the row would show as a difference.
        px::SplitRGBARowSsse3(src.data(), nullptr, a1.data(), w);
        px::SplitRGBARowScalar(src.data(), nullptr, a2.data(), w);
        px::SplitRGBARowSsse3(src.data(), c1.data(), nullptr, w);
        px::SplitRGBARowScalar(src.data(), c2.data(), nullptr, w);
        EXPECT_EQ(a1, a2) << "width " << w;
        EXPECT_EQ(c1, c2) << "width " << w;
    }
}

// Splitting RGBA bytes into four planes: SSSE3 kernel and scalar twin.
TEST(ChannelPlanes, SimdSplitIntoPlanesEqualsScalar) {
    if (!pxtest::MachineHasSse41()) GTEST_SKIP() << "no SSE4.1";
    for (uint32_t w = 0; w <= 129; ++w) {
        const uint32_t h = 2, srcStride = 4 * w + 5, planeStride = w + 3;
        const std::vector<uint8_t> src = Pattern(static_cast<size_t>(srcStride) * h, w + 11);
        std::vector<std::vector<uint8_t>> on(4, std::vector<uint8_t>(planeStride * h, 0xEE)), off = on;
        uint8_t* onPlanes[4] = {on[0].data(), on[1].data(), nullptr, on[3].data()};
        uint8_t* offPlanes[4] = {off[0].data(), off[1].data(), nullptr, off[3].data()};
        CPXImgUtilT<uint8_t> a;
        ASSERT_TRUE(a.SplitImage(src.data(), w, h, 4, srcStride, onPlanes, planeStride));
        {
            pxtest::ScopedCpuFeaturesOff offSimd;
            CPXImgUtilT<uint8_t> b;
            ASSERT_TRUE(b.SplitImage(src.data(), w, h, 4, srcStride, offPlanes, planeStride));
        }
        ASSERT_EQ(on, off) << "width " << w;
        // Checks against the source itself, because two paths with the same mistake would still
        // equal each other.
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x) ASSERT_EQ(on[3][y * planeStride + x], src[y * srcStride + 4 * x + 3]);
        EXPECT_EQ(on[2][0], 0xEE) << "a NULL plane is skipped";
    }
}

TEST(ChannelPlanes, StreamingSplitKernelEqualsScalar) {
    if (!pxtest::MachineHasSse41()) GTEST_SKIP() << "no SSE4.1";
    for (uint32_t w = 0; w <= 129; ++w) {
        const std::vector<uint8_t> src = Pattern(4 * static_cast<size_t>(w), w + 3);
        for (uint32_t at : {0u, 1u, 7u, 15u}) {
            // Each plane gets its own block of w + 48 bytes. Aligning takes up to 15 bytes and the
            // offset up to 15 more, so the row and the byte after it still fit.
            std::vector<uint8_t> on(4 * (w + 48), 0xEE), off = on;
            auto aligned = [&](std::vector<uint8_t>& v, uint32_t c) {
                uint8_t* base = v.data() + c * (w + 48);
                // Rounds up to a multiple of 16 and then adds the offset: an address ending in 8
                // moves by 8, while an aligned one moves by 16 % 16 = 0. Offset 0 thus gives an
                // aligned destination and the others force an unaligned start.
                return base + (16 - reinterpret_cast<uintptr_t>(base) % 16) % 16 + at;
            };
            uint8_t* a[4] = {aligned(on, 0), nullptr, aligned(on, 2), aligned(on, 3)};
            uint8_t* b[4] = {aligned(off, 0), nullptr, aligned(off, 2), aligned(off, 3)};
            px::SplitRGBAToPlanesRowSsse3Streaming(src.data(), a, w);
            // Streaming stores are weakly ordered; the fence puts them before any store that
            // follows.
            px::StreamingStoreFence();
            px::SplitRGBAToPlanesRowScalar(src.data(), b, w);
            // The two vectors need not share their address modulo 16 (malloc
            // may align to 8 only), so compare each plane where it was put.
            for (int c : {0, 2, 3}) {
                ASSERT_TRUE(std::equal(a[c], a[c] + w, b[c])) << "width " << w << " at " << at << " plane " << c;
                EXPECT_EQ(a[c][w], 0xEE) << "nothing written past the row";
                // Reads the byte before the row only if it belongs to this plane's block. When the
                // block is already aligned and the offset is 0, plane 0 would otherwise read
                // before the start of the vector.
                if (a[c] > on.data() + c * (w + 48)) {
                    EXPECT_EQ(a[c][-1], 0xEE) << "nothing written before the row";
                }
            }
            // The rows may sit at different positions in the two vectors, so the vectors cannot be
            // compared directly. Equal counts of the marker still show that equally many bytes
            // changed; markers occurring in the pattern count the same on both sides.
            EXPECT_EQ(std::count(on.begin(), on.end(), 0xEE), std::count(off.begin(), off.end(), 0xEE));
        }
    }
}

TEST(ChannelPlanes, LargeSplitIntoPlanesEqualsScalar) {
    if (!pxtest::MachineHasSse41()) GTEST_SKIP() << "no SSE4.1";
    const uint32_t w = 1029, planeStride = 1040;
    // Rounding down and adding one row puts the source just above kStreamingStoreBytes, at 4 *
    // 1029 = 4116 bytes per row. The width leaves 5 pixels after the last group of 16, and the
    // plane stride, 65 * 16, keeps each row aligned once the first is.
    const uint32_t h = static_cast<uint32_t>(px::kStreamingStoreBytes / (4 * w)) + 1;
    const std::vector<uint8_t> src = Pattern(static_cast<size_t>(4) * w * h, 1);
    std::vector<uint8_t> on(static_cast<size_t>(planeStride) * h * 4 + 16, 0xEE), off = on;
    auto planesOf = [&](std::vector<uint8_t>& v, uint8_t** p) {
        uint8_t* base = v.data() + (16 - reinterpret_cast<uintptr_t>(v.data()) % 16) % 16;
        for (uint32_t c = 0; c < 4; ++c) p[c] = base + static_cast<size_t>(c) * planeStride * h;
    };
    uint8_t* a[4];
    uint8_t* b[4];
    planesOf(on, a);
    planesOf(off, b);
    CPXImgUtilT<uint8_t> u1;
    ASSERT_TRUE(u1.SplitImage(src.data(), w, h, 4, 4 * w, a, planeStride));
    {
        pxtest::ScopedCpuFeaturesOff offSimd;
        CPXImgUtilT<uint8_t> u2;
        ASSERT_TRUE(u2.SplitImage(src.data(), w, h, 4, 4 * w, b, planeStride));
    }
    EXPECT_TRUE(on == off);
}

TEST(RgbPlusAlpha, CheckedKernelEntry) {
    const uint8_t src[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    uint8_t alpha[2];
    // Expected on any machine, so the missing outputs have to be noticed before the missing SIMD
    // support. With the feature off, this entry returns an error instead of falling back to the
    // scalar code.
    EXPECT_EQ(pxtest::ErrorOf(SplitRGBARowSSE, src, nullptr, nullptr, 2), PX_ERR_BADARG);
    {
        pxtest::ScopedCpuFeaturesOff off;
        EXPECT_EQ(pxtest::ErrorOf(SplitRGBARowSSE, src, nullptr, alpha, 2), PX_ERR_NOSIMD);
    }
    if (pxtest::MachineHasSse41()) {
        EXPECT_EQ(pxtest::ErrorOf(SplitRGBARowSSE, src, nullptr, alpha, 2), 0u);
        EXPECT_EQ(alpha[0], 4);
        EXPECT_EQ(alpha[1], 8);
    }
}

TEST(SimdPath, KindsFollowTheLiveFeatureFlags) {
    const CpuFeatureFlags saved = GetLibrarySettings().features;
    // The global flags are changed by hand, without a scope object, so the last line has to put
    // them back. EXPECT lets the test run on to that line after a failure, where ASSERT would
    // return and leave later tests with the wrong flags. Kinds 0 to 3 need SSE4.1, kind 4 is
    // satisfied by SSE2 alone, and 5 is unknown.
    GetLibrarySettings().features.word1 = kCpuSse2 | kCpuSse41;
    for (uint32_t kind = 0; kind <= 4; ++kind) EXPECT_TRUE(IsSimdPathAvailable(kind)) << kind;
    EXPECT_FALSE(IsSimdPathAvailable(5));
    GetLibrarySettings().features.word1 = kCpuSse2;
    for (uint32_t kind = 0; kind <= 3; ++kind) EXPECT_FALSE(IsSimdPathAvailable(kind)) << kind;
    EXPECT_TRUE(IsSimdPathAvailable(4));
    GetLibrarySettings().features.word1 = 0;
    EXPECT_FALSE(IsSimdPathAvailable(4));
    GetLibrarySettings().features = saved;
}

}  // namespace

namespace {

// The in-place reversal of 4-byte pixels: the kernels and their twin against
// a reversed copy, every length 0-129, groups of 0 to 4 rows, unaligned rows,
// the bytes between and after the rows untouched; and the whole flip with
// AVX2, then SSE2 too, switched off.
TEST(HorizontalFlipInPlace, KernelAndTwinReverseEveryLength) {
    using GroupFn = void (*)(uint8_t*, size_t, uint32_t, uint32_t);
    const struct {
        const char* name;
        GroupFn fn;
        bool available;
    } paths[] = {
        {"scalar", px::ReversePixels32RowsInPlaceScalar, true},
        {"sse2", px::ReversePixels32RowsInPlaceSse2, true},
        {"avx2", px::ReversePixels32RowsInPlaceAvx2, px::SimdAvailable(px::SimdKind::kAvx2)},
    };
    for (uint32_t n = 0; n <= 129; ++n) {
        // For n 1 the stride is 7 and rows begin at offsets 1, 8, 15 and 22, which are 1, 0, 3 and
        // 2 modulo 4.
        const size_t stride = 4 * size_t{n} + 3;  // rows start at every alignment
        for (uint32_t rows = 0; rows <= px::kReverseRowGroup; ++rows) {
            std::vector<uint8_t> image(1 + stride * px::kReverseRowGroup + 5);
            for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>(i * 7 + n);
            // Starting from a copy means that the leading byte, the 3 bytes between rows, the rows
            // beyond the requested count and the tail are all expected unchanged.
            std::vector<uint8_t> expected = image;
            for (uint32_t y = 0; y < rows; ++y)
                for (uint32_t p = 0; p < n; ++p)
                    for (int b = 0; b < 4; ++b)
                        expected[1 + y * stride + 4 * p + b] = image[1 + y * stride + 4 * (n - 1 - p) + b];
            for (const auto& path : paths) {
                if (!path.available) continue;
                auto got = image;
                path.fn(got.data() + 1, stride, rows, n);
                ASSERT_EQ(got, expected) << path.name << " n " << n << " rows " << rows;
            }
        }
        if (n > 0) {
            std::vector<uint8_t> row(4 * size_t{n} + 2, 0);
            for (size_t i = 0; i < row.size(); ++i) row[i] = static_cast<uint8_t>(i * 5);
            auto once = row, grouped = row;
            px::ReversePixels32InPlaceScalar(once.data() + 1, n);
            // With a single row the stride is never needed to reach another one, so 0 is passed.
            // The result must equal that of the one-row function, including the guard byte on each
            // side.
            px::ReversePixels32RowsInPlaceScalar(grouped.data() + 1, 0, 1, n);
            ASSERT_EQ(once, grouped) << "n " << n;
        }
    }
    // Heights that leave a partial group, each path through the whole flip.
    for (uint32_t height : {1u, 3u, 5u, 6u, 7u, 9u}) {
        // Each row has 37 * 4 = 148 pixel bytes and one padding byte, the 149 used below. A height
        // of 5 makes one group of 4 rows and a remainder of 1.
        std::vector<uint8_t> image(size_t{37 * 4 + 1} * height);
        for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>(i * 13);
        auto avx2 = image, sse2 = image, scalar = image;
        CPXImgUtilT<unsigned char> a, b, c;
        ASSERT_TRUE(a.HorizontalFlipImage(avx2.data(), 37, height, 4, 37 * 4 + 1));
        {
            // Clears AVX2 alone and leaves SSE2 usable; the next block clears both. The first
            // call, outside these blocks, takes whatever path the machine offers.
            px::ScopedCpuFeaturesOff noAvx2(kCpuAvx2);
            ASSERT_TRUE(b.HorizontalFlipImage(sse2.data(), 37, height, 4, 37 * 4 + 1));
        }
        {
            px::ScopedCpuFeaturesOff noSimd(kCpuSse2 | kCpuAvx2);
            ASSERT_TRUE(c.HorizontalFlipImage(scalar.data(), 37, height, 4, 37 * 4 + 1));
        }
        // The scalar result is checked against the original image first, which makes it a sound
        // reference for the two whole-buffer comparisons that follow.
        for (uint32_t y = 0; y < height; ++y)
            for (uint32_t x = 0; x < 37; ++x)
                for (uint32_t k = 0; k < 4; ++k)
                    ASSERT_EQ(scalar[y * 149 + x * 4 + k], image[y * 149 + (36 - x) * 4 + k]) << height;
        EXPECT_EQ(avx2, scalar) << height;
        EXPECT_EQ(sse2, scalar) << height;
    }
}

}  // namespace

namespace {

// The AVX2 split against its scalar twin: every length 0-129, unaligned
// source and planes, a NULL plane skipped.
TEST(SplitRgbaAvx2, EqualsTheScalarTwinForEveryLength) {
    if (!px::SimdAvailable(px::SimdKind::kAvx2)) GTEST_SKIP() << "no AVX2";
    // -1 matches no plane index, so that round writes all four planes; the other round passes null
    // for plane 2.
    for (int nullPlane : {-1, 2}) {
        for (uint32_t n = 0; n <= 129; ++n) {
            // Reading starts at byte 3, so the last pixel ends exactly at the end of the vector.
            std::vector<uint8_t> src(4 * n + 3);
            for (size_t i = 0; i < src.size(); ++i) src[i] = static_cast<uint8_t>(i * 29 + n);
            // One marker byte lies before and one after each row of n bytes, and both take part in
            // the comparison, as does the whole buffer of a skipped plane.
            std::vector<std::vector<uint8_t>> a(4, std::vector<uint8_t>(n + 2, 0xEE)), b = a;
            uint8_t* pa[4];
            uint8_t* pb[4];
            for (int c = 0; c < 4; ++c) {
                pa[c] = c == nullPlane ? nullptr : a[c].data() + 1;
                pb[c] = c == nullPlane ? nullptr : b[c].data() + 1;
            }
            px::SplitRGBAToPlanesRowScalar(src.data() + 3, pa, n);
            px::SplitRGBAToPlanesRowAvx2(src.data() + 3, pb, n);
            ASSERT_EQ(a, b) << "n " << n << " null plane " << nullPlane;
        }
    }
}

}  // namespace
