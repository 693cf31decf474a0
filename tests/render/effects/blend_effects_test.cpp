// The contrast mask and the gauze against their services run one after the
// other, the byte blend tables against their integer formulas, and the
// argument and overlay failures.
#include "render/effects/blend_effects.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <vector>

#include "colour/grayscale.h"
#include "compose/overlay_engine.h"
#include "core/img_buf.h"
#include "filters/gaussian_blur.h"
#include "filters/img_filter.h"
#include "px6/px6_errors.h"
#include "render/effects/effects_test_support.h"

namespace {

using pxtest::ByteImage;
using pxtest::ErrorOf;

// Gives one byte per pixel in rows of exactly width bytes, whatever the stride of the image, so
// callers index it as y * width + x. A failed conversion is recorded with EXPECT and the plane is
// still returned.
std::vector<uint8_t> Grey(const ByteImage& img) {
    std::vector<uint8_t> g(static_cast<size_t>(img.width) * img.height);
    OperationStatus st;
    EXPECT_TRUE(px::ImageToGrayScaleSingle<uint8_t>(img.bytes.data(), img.width, img.height, img.bpp, img.stride,
                                                    g.data(), img.width, 0, st));
    return g;
}

std::vector<uint8_t> BlurPlane(const std::vector<uint8_t>& g, uint32_t w, uint32_t h, double sigma) {
    std::vector<uint8_t> b(g.size());
    CPXGaussianBlur blur;
    EXPECT_TRUE(blur.Blur<uint8_t>(g.data(), w, h, 1, w, b.data(), w, sigma, sigma, 1));
    return b;
}

TEST(BlendEffects, ByteTablesMatchTheIntegerFormulas) {
    const uint8_t* soft = px::SoftLightTable();
    const uint8_t* over = px::OverlayTable();
    for (int a = 0; a < 256; ++a)
        for (int b = 0; b < 256; ++b) {
            // p is the multiply blend and s the screen blend; soft light slides from p to s as b
            // grows. Each division truncates: a = 0, b = 200 gives p = 0, s = 200 and 200 * 200 /
            // 255 = 156, the value expected of SoftLightByte below.
            const int p = a * b / 255;
            const int s = 255 - (255 - a) * (255 - b) / 255;
            const int wantSoft = p + (s - p) * b / 255;
            // The second operand picks the branch, so swapping the operands can change the result.
            // With a = 0, b = 127 gives 0 and b = 128 gives 255 - 255 * 127 / 128 = 2.
            const int wantOver = b < 128 ? a * b / 128 : 255 - (255 - a) * (255 - b) / 128;
            ASSERT_EQ(soft[a * 256 + b], wantSoft) << a << ", " << b;
            ASSERT_EQ(over[a * 256 + b], wantOver) << a << ", " << b;
        }
    EXPECT_EQ(px::SoftLightByte(255, 255), 255);
    EXPECT_EQ(px::SoftLightByte(0, 200), 156);
    for (uint32_t a = 0; a < 256; ++a) {
        EXPECT_EQ(px::OverlayByte(a, 0), 0);
        EXPECT_EQ(px::OverlayByte(a, 255), 255);
    }
}

TEST(BlendEffects, ContrastMaskEqualsGreyBlurAndBlend) {
    for (uint32_t bpp : {3u, 4u})
        for (uint32_t mode : {0u, 1u, 2u}) {
            SCOPED_TRACE(testing::Message() << "bpp " << bpp << " mode " << mode);
            const ByteImage src = pxtest::NoiseImage(29, 17, bpp, 3, 3);
            const std::vector<uint8_t> b = BlurPlane(Grey(src), src.width, src.height, 2.5);
            ByteImage want = src;
            for (uint32_t y = 0; y < src.height; ++y)
                for (uint32_t x = 0; x < src.width; ++x) {
                    uint8_t* p = want.At(x, y);
                    // A bright neighbourhood gives a dark mask: a blurred level of 200 becomes 55.
                    // The mask is the first operand and the pixel the second, an order that
                    // matters for both blends.
                    const uint32_t a = 255u - b[y * src.width + x];
                    // Stopping at three bytes keeps a fourth byte as the source has it, and the
                    // mode test in the condition leaves want equal to src for mode 2.
                    for (int c = 0; c < 3 && mode < 2; ++c)
                        p[c] = mode == 0 ? px::SoftLightByte(a, p[c]) : px::OverlayByte(a, p[c]);
                }
            ByteImage img = src;
            ASSERT_EQ(ErrorOf(px::ContrastMaskImage, img.bytes.data(), img.width, img.height, bpp, img.stride, mode,
                              2.5),
                      0u);
            EXPECT_EQ(img.bytes, want.bytes);
        }
}

TEST(BlendEffects, ContrastMaskRefusesBadArguments) {
    ByteImage img = pxtest::NoiseImage(8, 8, 3);
    EXPECT_EQ(ErrorOf(px::ContrastMaskImage, static_cast<uint8_t*>(nullptr), 8u, 8u, 3u, 24u, 0u, 1.0),
              PX_ERR_BADARG);
    // Pixels of 1 or 2 bytes fit the stride of 24, so a short row cannot be the cause of their
    // refusal; 5 bytes would need 40 a row.
    for (uint32_t bpp : {1u, 2u, 5u})
        EXPECT_EQ(ErrorOf(px::ContrastMaskImage, img.bytes.data(), 8u, 8u, bpp, 24u, 0u, 1.0), PX_ERR_BADARG);
}

TEST(BlendEffects, GauzeCurveZeroesLevelsUpTo128) {
    for (double strength : {0.0, 0.1, 0.2}) {
        uint8_t curve[256];
        px::GauzeCurve(strength, curve);
        for (int i = 0; i <= 128; ++i) ASSERT_EQ(curve[i], 0) << i;
        if (strength == 0.0) {
            EXPECT_EQ(curve[255], 249);
        }
        if (strength == 0.2) {
            EXPECT_EQ(curve[255], 243);
        }
    }
}

// The gauze made step by step from the same services.
ByteImage GauzeBySteps(const ByteImage& src, double softness, double detail, double opacity, uint32_t mode) {
    ByteImage dst(src.width, src.height, src.bpp, 2);
    // The three arguments are fractions of fixed maxima: 0.1, 0.7 and 0.8 become sigma 3, strength
    // 0.14 and alpha 0.4. They are not clamped here, so callers pass values from 0 to 1.
    const double sigma = 30.0 * softness, strength = 0.2 * detail, alpha = 0.5 * opacity;
    CPXGaussianBlur blur;
    // The blur is the bottom layer, so it must be in dst before an overlay is drawn; mode 5 takes
    // neither branch below and keeps just this blur.
    EXPECT_TRUE(blur.Blur<uint8_t>(src.bytes.data(), src.width, src.height, src.bpp, src.stride, dst.bytes.data(),
                                   dst.stride, sigma, sigma, 7));
    CPXImgOverlay overlay;
    if (mode <= 1) {
        std::vector<uint8_t> g = Grey(src), s(g.size());
        // The curve has to come before the sharpening, since sharpening levels that are already
        // cut to 0 gives other edges than cutting sharpened ones.
        if (mode == 1) {
            uint8_t curve[256];
            px::GauzeCurve(strength, curve);
            for (uint8_t& v : g) v = curve[v];
        }
        CPXImgFilterT<uint8_t> filter;
        EXPECT_TRUE(filter.Sharpen(g.data(), src.width, src.height, s.data(), 1, src.width, src.width, 3, strength, 1));
        RGBQUAD palette[256];
        // The overlay looks colours up by index, so entry i holds grey i and the sharpened plane
        // acts as its own colour.
        for (int i = 0; i < 256; ++i) palette[i] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
        EXPECT_TRUE(overlay.Overlay8BitOnImage(dst.bytes.data(), dst.width, dst.height, dst.stride, dst.bpp, s.data(),
                                               src.width, src.height, src.width, palette, 0, 0, alpha, 0, 0));
    } else if (mode <= 4) {
        // Modes 2, 3 and 4 lay the untouched source over its blur with overlay modes 0, 5 and 6.
        const uint32_t modes[3] = {0, 5, 6};
        auto bottom = px::MakeView<unsigned char>(dst.bytes.data(), dst.width, dst.height, dst.bpp, dst.stride);
        const auto top = px::MakeConstView<unsigned char>(src.bytes.data(), src.width, src.height, src.bpp, src.stride);
        EXPECT_TRUE(overlay.OverlayImage8Bit(bottom, top, 0, 0, alpha, 0.0, modes[mode - 2], 0));
    }
    // Runs last because the blur and the overlay work on the four-byte pixels of dst; copying from
    // the source guarantees its fourth byte in the result.
    if (src.bpp == 4)
        for (uint32_t y = 0; y < src.height; ++y)
            for (uint32_t x = 0; x < src.width; ++x) dst.At(x, y)[3] = src.At(x, y)[3];
    return dst;
}

TEST(BlendEffects, GauzeEqualsBlurThenEachModesOverlay) {
    for (uint32_t bpp : {3u, 4u})
        for (uint32_t mode = 0; mode <= 5; ++mode) {
            SCOPED_TRACE(testing::Message() << "bpp " << bpp << " mode " << mode);
            const ByteImage src = pxtest::NoiseImage(23, 19, bpp, 5, 1);
            const ByteImage want = GauzeBySteps(src, 0.1, 0.7, 0.8, mode);
            ByteImage dst(src.width, src.height, bpp, 2);
            ASSERT_EQ(ErrorOf(px::GauzyImage, src.bytes.data(), src.width, src.height, bpp, src.stride,
                              dst.bytes.data(), dst.stride, 0.1, 0.7, 0.8, mode),
                      0u);
            EXPECT_EQ(dst.Packed(), want.Packed());
        }
}

TEST(BlendEffects, GauzeClampsItsArgumentsToTheUnitRange) {
    const ByteImage src = pxtest::NoiseImage(16, 12, 3, 9);
    // The values 7, -3 and 2 clamp to 1, 0 and 1, so the reference runs with sigma 30, strength 0
    // and alpha 0.5. In mode 1 the strength feeds both the curve and the sharpening, so an
    // unclamped detail would show.
    const ByteImage want = GauzeBySteps(src, 1.0, 0.0, 1.0, 1);
    ByteImage dst(src.width, src.height, 3, 2);
    ASSERT_EQ(ErrorOf(px::GauzyImage, src.bytes.data(), src.width, src.height, 3u, src.stride, dst.bytes.data(),
                      dst.stride, 7.0, -3.0, 2.0, 1u),
              0u);
    EXPECT_EQ(dst.Packed(), want.Packed());
}

TEST(BlendEffects, GauzeFailures) {
    const ByteImage src = pxtest::NoiseImage(8, 8, 3);
    ByteImage dst(8, 8, 3);
    EXPECT_EQ(ErrorOf(px::GauzyImage, static_cast<const uint8_t*>(nullptr), 8u, 8u, 3u, 24u, dst.bytes.data(), 24u,
                      0.5, 0.5, 0.5, 0u),
              PX_ERR_BADARG);
    EXPECT_EQ(ErrorOf(px::GauzyImage, src.bytes.data(), 8u, 8u, 3u, 24u, static_cast<uint8_t*>(nullptr), 24u, 0.5,
                      0.5, 0.5, 0u),
              PX_ERR_BADARG);
    // One-byte pixels blur and turn grey, but the palette overlay of modes 0
    // and 1 refuses them: the effect fails with the overlay's code.
    const ByteImage grey = pxtest::NoiseImage(8, 8, 1);
    ByteImage out(8, 8, 1);
    for (uint32_t mode : {0u, 1u})
        EXPECT_EQ(ErrorOf(px::GauzyImage, grey.bytes.data(), 8u, 8u, 1u, 8u, out.bytes.data(), 8u, 0.5, 0.5, 0.5, mode),
                  PX_ERR_BADARG)
            << mode;
}

}  // namespace

namespace {

using pxtest::ByteImage;
using pxtest::ErrorOf;

TEST(BlendEffectsSteps, WatercolourEqualsGreyBlurAndDarkenOrLighten) {
    for (uint32_t flags : {0u, 2u}) {
        SCOPED_TRACE(flags);
        const ByteImage src = pxtest::NoiseImage(21, 13, 3, 4, 2);
        const std::vector<uint8_t> b = BlurPlane(Grey(src), src.width, src.height, 30.0 * 0.15);
        ByteImage want(src.width, src.height, 3, 1);
        for (uint32_t y = 0; y < src.height; ++y)
            for (uint32_t x = 0; x < src.width; ++x)
                for (int c = 0; c < 3; ++c) {
                    const uint8_t s = src.At(x, y)[c], t = b[y * src.width + x];
                    // The one grey level is compared with each colour byte on its own. A pixel of
                    // 100, 180, 220 over a blur of 150 turns into 100, 150, 150 when darkened and
                    // 150, 180, 220 when lightened.
                    want.At(x, y)[c] = (flags & 2) ? std::max(s, t) : std::min(s, t);
                }
        ByteImage dst(src.width, src.height, 3, 1);
        ASSERT_EQ(ErrorOf(px::WatercolorTintRGB, src.bytes.data(), src.width, src.height, src.stride,
                          dst.bytes.data(), dst.stride, 0.15, flags),
                  0u);
        EXPECT_EQ(dst.Packed(), want.Packed());
    }
}

// Two blends in sequence make the reference: the filtered negative goes onto one copy of the
// source, and that result goes onto a second copy.
TEST(BlendEffectsSteps, EnhanceDetailsEqualsBilateralVividLightAndOverlay) {
    const ByteImage src = pxtest::NoiseImage(17, 11, 3, 6, 3);
    const uint32_t w = src.width, h = src.height;
    ByteImage inv(w, h, 3), q(w, h, 3), p(w, h, 3), want(w, h, 3);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t i = 0; i < w * 3; ++i) {
            inv.Row(y)[i] = static_cast<uint8_t>(255 - src.Row(y)[i]);
            // p and want both start as the source because each is the bottom layer that its
            // overlay overwrites. Copying row by row lets the strides differ.
            p.Row(y)[i] = want.Row(y)[i] = src.Row(y)[i];
        }
    CPXImgFilterT<uint8_t> filter;
    ASSERT_TRUE(filter.BilateralFilter(inv.bytes.data(), w, h, 3, inv.stride, q.bytes.data(), q.stride, 5, 0, 20.0,
                                       0x107));
    auto pView = px::MakeView<unsigned char>(p.bytes.data(), w, h, 3, p.stride);
    auto wantView = px::MakeView<unsigned char>(want.bytes.data(), w, h, 3, want.stride);
    CPXImgOverlay a, b;
    ASSERT_TRUE(a.OverlayImage8Bit(pView, px::MakeConstView<unsigned char>(q.bytes.data(), w, h, 3, q.stride), 0, 0,
                                   1.0, 0.0, 31, 0));
    // Reads p after the first overlay has written through pView, so the two calls cannot change
    // places.
    ASSERT_TRUE(b.OverlayImage8Bit(wantView, px::MakeConstView<unsigned char>(p.bytes.data(), w, h, 3, p.stride), 0,
                                   0, 1.0, 0.0, 24, 0));
    ByteImage dst(w, h, 3, 4);
    ASSERT_EQ(ErrorOf(px::EnhanceDetails, src.bytes.data(), w, h, 3u, src.stride, dst.bytes.data(), dst.stride, 5,
                      20.0),
              0u);
    EXPECT_EQ(dst.Packed(), want.Packed());
}

}  // namespace
