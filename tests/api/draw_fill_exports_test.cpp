// Black-box tests of the ellipse, flood-fill, colour-match, gradient and HSV
// mask exports: dispatch, recorded errors and progress on a direct call.
#include <gtest/gtest.h>

#include <px6.h>

#include "api_test_support.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

using pxtest::ScopedProgressLog;

// Calls the exports directly on small in-memory images and compares single bytes or byte counts
// with values that can be worked out by hand. A successful call is expected to leave the last
// error at 0, a refused one to return false and record a code such as PX_ERR_BADARG. Progress is
// watched through ScopedProgressLog, whose constructor argument picks the report that cancels.
// Several tests reuse a buffer, so later checks depend on what earlier calls drew.
TEST(DrawEllipseExports, DispatchAndErrors) {
    std::vector<BYTE> img(32 * 32 * 3, 0);
    const POINT c = {16, 16};
    // The low byte of the colour is R, so without flags byte 0 of a drawn pixel is 0x33. The pixel
    // checked below is x = 16 + 6 + 1 = 23.
    ASSERT_TRUE(px6_DrawEllipseOnImage(img.data(), 32, 32, 3, 96, 0x00112233, &c, 6, 4, 0, 1.0, nullptr, 0, 0));
    EXPECT_EQ(px6_GetLastError(), 0u);
    EXPECT_EQ(img[(16 * 32 + 23) * 3], 0x33) << "the outline reaches rx + 1 on the centre row";
    EXPECT_EQ(img[(16 * 32 + 16) * 3], 0) << "an outline leaves the inside";
    ASSERT_TRUE(px6_DrawEllipseOnImage(img.data(), 32, 32, 3, 96, 0x00112233, &c, 6, 4, 1, 1.0, nullptr, 0, 1));
    EXPECT_EQ(img[(16 * 32 + 16) * 3], 0x11) << "flag 1 exchanges R and B";
    std::vector<BYTE> aa(32 * 32 * 3, 0);
    ASSERT_TRUE(px6_DrawEllipseOnImage(aa.data(), 32, 32, 3, 96, 0x00FFFFFF, &c, 6, 4, 1, 1.0, nullptr, 0, 8));
    EXPECT_EQ(aa[(16 * 32 + 16) * 3], 255);
    EXPECT_TRUE(std::any_of(aa.begin(), aa.end(), [](BYTE v) { return v > 0 && v < 255; })) << "soft edges";

    const struct {
        BYTE* image;
        const POINT* centre;
        DWORD bpp;
        INT ry;
        DWORD fill, flags;
        DWORD code;
    } errors[] = {
        {nullptr, &c, 3, 4, 0, 0, PX_ERR_BADARG}, {img.data(), nullptr, 3, 4, 1, 0, PX_ERR_BADARG},
        {img.data(), &c, 0, 4, 0, 0, PX_ERR_BADARG}, {img.data(), &c, 5, 4, 1, 0, PX_ERR_BADARG},
        {img.data(), &c, 3, -1, 0, 0, PX_ERR_BADARG}, {img.data(), &c, 3, 0, 1, 0, PX_ERR_BADARG},
        {img.data(), &c, 3, 0, 1, 8, PX_ERR_BADARG},
    };
    // rx stays at a valid 5, so ry decides the last three rows: -1 is refused for an outline, and
    // 0 for a filled ellipse with or without flag 8.
    for (const auto& e : errors) {
        EXPECT_FALSE(px6_DrawEllipseOnImage(e.image, 32, 32, e.bpp, 96, 1, e.centre, 5, e.ry, e.fill, 1.0, nullptr, 0,
                                            e.flags));
        EXPECT_EQ(px6_GetLastError(), e.code) << e.bpp << " " << e.ry << " " << e.fill << " " << e.flags;
    }
}

TEST(DrawEllipseExports, OneBitAndProgress) {
    std::vector<BYTE> bits(4 * 20, 0);
    const POINT c = {10, 10};
    ScopedProgressLog progress;
    // Pixel 0 is the top bit of its byte. The filled centre row runs from 10 - 5 - 1 = 4 to 10 + 5
    // + 1 = 16, giving 0x0F, 0xFF and 0x80.
    ASSERT_TRUE(px6_DrawEllipseOn1Bit(bits.data(), 20, 20, 4, 1, &c, 5, 3, 1, 0));
    EXPECT_EQ(bits[10 * 4 + 1], 0xFF) << "bits 8 to 15 of the centre row";
    EXPECT_EQ(bits[10 * 4 + 0], 0x0F) << "from x = 4";
    EXPECT_EQ(bits[10 * 4 + 2], 0x80) << "to x = 16, one beyond rx";
    ASSERT_EQ(progress.log.calls.size(), 4u) << "one report per row offset of the fill";
    EXPECT_EQ(progress.log.calls.back(), std::make_pair(3u, 4u));
    // Bit value 0 clears pixels, so this outline needs the filled ellipse from above: 0x0F loses x
    // = 4 and becomes 0x07.
    ASSERT_TRUE(px6_DrawEllipseOn1Bit(bits.data(), 20, 20, 4, 0, &c, 5, 3, 0, 0));
    EXPECT_EQ(bits[10 * 4 + 0], 0x07) << "the outline clears x = 4";
    EXPECT_EQ(bits[10 * 4 + 2], 0x00) << "and x = 16";
    EXPECT_EQ(bits[10 * 4 + 1], 0xFF);
    EXPECT_FALSE(px6_DrawEllipseOn1Bit(bits.data(), 20, 20, 4, 1, &c, 5, 0, 1, 0));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    // An argument of 0 cancels at the very first report, so only what was drawn before it can show
    // up in the image.
    ScopedProgressLog cancel(0);
    std::vector<BYTE> img(20 * 20, 0);
    EXPECT_FALSE(px6_DrawEllipseOnImage(img.data(), 20, 20, 1, 20, 9, &c, 5, 3, 1, 1.0, nullptr, 0, 0));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_CANCELLED);
    EXPECT_EQ(img[10 * 20 + 10], 9) << "the centre row, drawn before the cancel, stays";
}

TEST(FloodFillExports, FillsMasksAndErrors) {
    // A 1-byte ring of 255 round the seed.
    const DWORD n = 15;
    std::vector<BYTE> img(n * n, 0);
    // The ring is 9 x 9 and has 32 pixels. It encloses columns and rows 4 to 10, which makes 7 * 7
    // = 49 pixels.
    for (DWORD i = 3; i <= 11; ++i) img[3 * n + i] = img[11 * n + i] = img[i * n + 3] = img[i * n + 11] = 255;
    const POINT seed = {7, 7}, outside = {15, 2}, negative = {-1, 2};
    // The 9s expose a mask byte left unwritten: 49 values of 255 and 225 - 49 = 176 of 0 must
    // account for the whole mask.
    std::vector<BYTE> mask(n * n, 9);
    ASSERT_TRUE(px6_GetColorMatchMaskFromImage(img.data(), n, n, 1, n, mask.data(), n, &seed, 255, 0, 0, 2));
    EXPECT_EQ(px6_GetLastError(), 0u);
    EXPECT_EQ(std::count(mask.begin(), mask.end(), 255), 49);
    EXPECT_EQ(std::count(mask.begin(), mask.end(), 0), static_cast<long>(n * n - 49));
    auto filled = img;
    ASSERT_TRUE(px6_FloodFillImage(filled.data(), n, n, 1, n, &seed, 255, 0, 0, 0));
    // The 49 painted pixels now equal the 32 of the ring, hence 81.
    EXPECT_EQ(std::count(filled.begin(), filled.end(), 255), 81);
    // Mode 1 with flag 2 paints too.
    auto seedFill = img;
    // 77 occurs nowhere in the image, so it cannot be what stops this fill; it covers the seed's
    // value 0 and halts at the ring.
    ASSERT_TRUE(px6_FloodFillImage(seedFill.data(), n, n, 1, n, &seed, 77, 1, 0, 2));
    EXPECT_EQ(std::count(seedFill.begin(), seedFill.end(), 77), 49);

    const auto before = img;
    EXPECT_FALSE(px6_FloodFillImage(img.data(), n, n, 1, n, &seed, 255, 2, 0, 0));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    // x = 15 equals the width, so it is the first column past the image.
    for (const POINT* s : {&outside, &negative, static_cast<const POINT*>(nullptr)}) {
        EXPECT_FALSE(px6_FloodFillImage(img.data(), n, n, 1, n, s, 255, 0, 0, 0));
        EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
        EXPECT_FALSE(px6_GetColorMatchMaskFromImage(img.data(), n, n, 1, n, mask.data(), n, s, 255, 0, 0, 0));
        EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    }
    // img holds one byte per pixel, so the wider formats here have to be refused before pixels are
    // read.
    EXPECT_FALSE(px6_FloodFillImage(img.data(), n, n, 2, 2 * n, &seed, 255, 0, 0, 0));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    EXPECT_FALSE(px6_GetColorMatchMaskFromImage(img.data(), n, n, 3, 3 * n, nullptr, n, &seed, 0, 1, 0, 0));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    EXPECT_EQ(img, before);
}

TEST(GradientExports, FillsAndErrors) {
    const BYTE colours[] = {0, 0, 0, 0, 255, 255, 255, 255};
    const double positions[] = {0, 100};
    std::vector<BYTE> img(120 * 3, 1);
    ScopedProgressLog progress;
    ASSERT_TRUE(px6_GradientFillImageLinear(img.data(), 120, 1, 3, 360, 0, 0, 100, 0, colours, positions, 2, 0, 1.0,
                                            0));
    EXPECT_EQ(px6_GetLastError(), 0u);
    // x = 50 is halfway between the stops, and 127.5 is cut to 127. x = 110 lies past the end and
    // keeps the last stop's 255.
    EXPECT_EQ(img[50 * 3], 127);
    EXPECT_EQ(img[110 * 3 + 2], 255);
    EXPECT_EQ(progress.log.calls.size(), 1u) << "a direct call reports each row";
    ASSERT_TRUE(px6_GradientFillImageRadial(img.data(), 40, 3, 3, 120, 10.0, 0, 0, colours, positions, 2, 7, 2.0, 0));
    // x = 5 is half the radius of 10, yet the result is a quarter of 255 (63.75, cut to 63), not
    // the 127 of a straight ramp.
    EXPECT_EQ(img[5 * 3], 63);
    // The ends are about 1.03 apart but both fall in pixel (4, 4) when cut to whole numbers. The
    // code recorded is PX_ERR_UNSUPPORTED, unlike the bad radius below.
    EXPECT_FALSE(px6_GradientFillImageLinear(img.data(), 120, 1, 3, 360, 4, 4, 4.5, 4.9, colours, positions, 2, 0,
                                             1.0, 0));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_UNSUPPORTED);
    EXPECT_FALSE(px6_GradientFillImageRadial(img.data(), 40, 3, 3, 120, 0.0, 0, 0, colours, positions, 2, 0, 1.0, 0));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    EXPECT_FALSE(px6_GradientFillImageLinear(img.data(), 120, 1, 3, 360, 0, 0, 9, 9, colours, nullptr, 2, 0, 1.0, 0));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
}

TEST(HsvMaskExports, ModesAndSeed) {
    const double hsv[] = {10, 0.5, 0.5, 12, 0.5, 0.5, 200, 0.5, 0.5};
    BYTE mask[3] = {7, 7, 7};
    // Mode 1 compares with the seed pixel, not with the 0, 0, 0 passed: hue 12 is within 5 of the
    // seed's 10, and 200 is not.
    ASSERT_TRUE(px6_GetHSVColorMatchMaskFromImage(hsv, 3, 1, 9, mask, 3, 0, 0, 0, 0, 0, 1, 5, 0.1, 0.1, 2));
    EXPECT_EQ(px6_GetLastError(), 0u);
    EXPECT_EQ(std::vector<BYTE>(mask, mask + 3), (std::vector<BYTE>{255, 255, 0}));
    // Mode 2 uses the colour passed. Tolerances of 0 for the last two components still accept
    // equal values.
    ASSERT_TRUE(px6_GetHSVColorMatchMaskFromImage(hsv, 3, 1, 9, mask, 3, 0, 0, 200, 0.5, 0.5, 2, 1, 0, 0, 0));
    EXPECT_EQ(std::vector<BYTE>(mask, mask + 3), (std::vector<BYTE>{0, 0, 255}));
    EXPECT_FALSE(px6_GetHSVColorMatchMaskFromImage(hsv, 3, 1, 9, mask, 3, 3, 0, 0, 0, 0, 0, 1, 1, 1, 0));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    EXPECT_FALSE(px6_GetHSVColorMatchMaskFromImage(nullptr, 3, 1, 9, mask, 3, 0, 0, 0, 0, 0, 2, 1, 1, 1, 0));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
}

}  // namespace
