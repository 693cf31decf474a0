// Smooth text through the public exports: the box method's coverage levels,
// the alpha rules of RGBA images, the colour exchange, the measured method
// and the checked render sizes.
#include <gtest/gtest.h>

#include <set>

#include "api/text_test_support.h"

namespace {

using pxtest::TextFont;
using pxtest::TextImage;

// Draws smooth text with the box method (flags without 0x80) and the measured method (0x80) and
// checks properties that hold whatever the glyphs look like: the set of coverage levels, which
// bytes may change, where the ink lies and which calls are refused. Three of the tests run the
// same checks through both methods; the other two cover what is particular to one. Exact
// comparisons are made only between two draws that must agree, or with a copy taken before the
// call.
const RECT kBox{4, 3, 150, 40};
const char kText[] = "Smooth 42";
constexpr DWORD kMeasured = 0x80;

// Reads byte 0 only, which is enough for white text on black, where the three colour bytes are
// equal. The background adds the level 0.
std::set<uint8_t> Levels(TextImage& img) {
    std::set<uint8_t> levels;
    for (uint32_t y = 0; y < img.height; ++y)
        for (uint32_t x = 0; x < img.width; ++x) levels.insert(img.At(x, y)[0]);
    return levels;
}

TEST(SmoothText, BoxMethodCoverageLevels) {
    const LOGFONTA f = TextFont();
    {
        // Factor 1: hard edges, 0 or trunc(255 x transparency).
        pxtest::ScopedTransparency t(0.6);
        TextImage img(160, 48, 3, 0);
        ASSERT_TRUE(px6_DrawSmoothTextOnRGB2(img.Data(), 160, 48, img.stride, kText, &f, 1, &kBox, 0, 0, 0xFFFFFF));
        EXPECT_EQ(Levels(img), (std::set<uint8_t>{0, 153}));
    }
    // Factor 4: the average of 16 render samples, at most 17 levels.
    TextImage img(160, 48, 3, 0);
    // Each pixel averages 4 x 4 render samples, of which 0 to 16 can be text, hence the limit of
    // 17 levels. More than 4 levels shows that averaging takes place, and 255 that a fully covered
    // pixel reaches the full colour.
    ASSERT_TRUE(px6_DrawSmoothTextOnRGB2(img.Data(), 160, 48, img.stride, kText, &f, 4, &kBox, 0, 0, 0xFFFFFF));
    const std::set<uint8_t> levels = Levels(img);
    EXPECT_LE(levels.size(), 17u);
    EXPECT_GT(levels.size(), 4u);
    EXPECT_TRUE(levels.count(255));
    // Flags bit 0x40 changes nothing in the box method.
    TextImage same(160, 48, 3, 0);
    ASSERT_TRUE(px6_DrawSmoothTextOnRGB2(same.Data(), 160, 48, same.stride, kText, &f, 4, &kBox, 0, 0x40, 0xFFFFFF));
    EXPECT_EQ(same.bytes, img.bytes);
    // The face-name form makes the same font (PROOF_QUALITY).
    LOGFONTA proof = TextFont(16);
    // TextFont leaves the quality at 0, so it has to be set for the two fonts to be equal.
    proof.lfQuality = PROOF_QUALITY;
    proof.lfPitchAndFamily = 0x30;
    TextImage a(160, 48, 3, 0), b(160, 48, 3, 0);
    ASSERT_TRUE(px6_DrawSmoothTextOnRGB2(a.Data(), 160, 48, a.stride, kText, &proof, 3, &kBox, 0, 0, 0xFFFFFF));
    ASSERT_TRUE(px6_DrawSmoothTextOnRGB(b.Data(), 160, 48, b.stride, kText, "DejaVu Sans", 16, 3, &kBox, 0, 0, 0xFFFFFF));
    EXPECT_EQ(a.bytes, b.bytes);
}

TEST(SmoothText, RgbaAlphaRules) {
    const LOGFONTA f = TextFont();
    for (DWORD method : {DWORD{0}, kMeasured}) {
        SCOPED_TRACE(method);
        TextImage keep(160, 48, 4), blend(160, 48, 4);
        // The same seed gives both images the same start, so they can be compared with each other
        // and with the one copy.
        keep.Randomise(5);
        blend.Randomise(5);
        TextImage before = keep;
        // 0x20 keeps the alpha of the image; the second draw differs only in lacking it, so any
        // difference between the results is due to that flag.
        ASSERT_TRUE(px6_DrawSmoothTextOnRGBA2(keep.Data(), 160, 48, keep.stride, kText, &f, 3, &kBox, 0,
                                              method | 0x20, 0xFF00FF00));
        ASSERT_TRUE(px6_DrawSmoothTextOnRGBA2(blend.Data(), 160, 48, blend.stride, kText, &f, 3, &kBox, 0, method,
                                              0xFF00FF00));
        int changed = 0, towardTop = 0;
        for (uint32_t y = 0; y < 48; ++y)
            for (uint32_t x = 0; x < 160; ++x) {
                ASSERT_EQ(keep.At(x, y)[3], before.At(x, y)[3]) << "alpha kept exactly";
                // Same colour bytes either way; alpha moves toward 0xFF by coverage.
                for (int k = 0; k < 3; ++k) ASSERT_EQ(keep.At(x, y)[k], blend.At(x, y)[k]);
                // Green is the byte to watch because the colour sets it to 0xFF. A pixel whose
                // green was 255 already is not counted, which does no harm as only a minimum is
                // required.
                if (keep.At(x, y)[1] != before.At(x, y)[1]) {
                    ++changed;
                    // The target alpha is 0xFF, the largest value, so blending may raise the old
                    // alpha or leave it but not lower it.
                    towardTop += blend.At(x, y)[3] >= before.At(x, y)[3];
                }
            }
        EXPECT_GT(changed, 20);
        EXPECT_EQ(towardTop, changed);
    }
}

TEST(SmoothText, ColourExchangeInBothMethods) {
    const LOGFONTA f = TextFont(-20);
    for (DWORD method : {DWORD{0}, kMeasured}) {
        for (DWORD swap : {0u, 1u}) {
            TextImage img(160, 48, 3, 0);
            ASSERT_TRUE(px6_DrawSmoothTextOnRGB2(img.Data(), 160, 48, img.stride, kText, &f, 2, &kBox, 0,
                                                 method | swap, 0x000000FF));
            int full = 0;
            for (uint32_t y = 0; y < 48; ++y)
                for (uint32_t x = 0; x < 160; ++x) {
                    const uint8_t* p = img.At(x, y);
                    // Only the lowest byte of the colour is set. It lands in byte 0, or in byte 2
                    // with flag 1, and the other two bytes must stay 0 even on partly covered
                    // edges.
                    const uint8_t lit = swap ? p[2] : p[0], dark = swap ? p[0] : p[2];
                    EXPECT_EQ(dark, 0);
                    EXPECT_EQ(p[1], 0);
                    full += lit == 255;
                }
            EXPECT_GT(full, 10) << method << " " << swap;
        }
    }
}

TEST(SmoothText, MeasuredMethodPlacesAGreyMask) {
    const LOGFONTA f = TextFont(-18);
    TextImage img(160, 48, 3, 0);
    const RECT box{10, 5, 150, 45};
    ASSERT_TRUE(px6_DrawSmoothTextOnRGB2(img.Data(), 160, 48, img.stride, kText, &f, 3, &box, DT_SINGLELINE,
                                         kMeasured, 0xFFFFFF));
    // 1000 lies beyond the image width of 160, so the first ink pixel replaces it in the minimum.
    int ink = 0, left = 1000, right = -1;
    for (uint32_t y = 0; y < 48; ++y)
        for (uint32_t x = 0; x < 160; ++x)
            if (img.At(x, y)[0]) {
                ++ink;
                left = std::min<int>(left, x);
                right = std::max<int>(right, x);
                EXPECT_TRUE(x >= 10 && x < 150 && y >= 5 && y < 45) << "clipped to the rectangle";
            }
    EXPECT_GT(ink, 50);
    // Centred, the ink moves right.
    TextImage centred(160, 48, 3, 0);
    ASSERT_TRUE(px6_DrawSmoothTextOnRGB2(centred.Data(), 160, 48, centred.stride, kText, &f, 3, &box,
                                         DT_SINGLELINE | DT_CENTER, kMeasured, 0xFFFFFF));
    int cleft = 1000;
    for (uint32_t y = 0; y < 48; ++y)
        for (uint32_t x = 0; x < 160; ++x)
            if (centred.At(x, y)[0]) cleft = std::min<int>(cleft, x);
    // Centring moves the ink by about half the free width, so the text must leave more than some
    // 20 of the box's 140 pixels free. A longer kText or a larger font can break this.
    EXPECT_GT(cleft, left + 10);
    // Bottom-up rows give the same picture upside down.
    TextImage up(160, 48, 3, 0);
    ASSERT_TRUE(px6_DrawSmoothTextOnRGB2(up.Data(), 160, 48, up.stride, kText, &f, 3, &box, DT_SINGLELINE,
                                         kMeasured | 0x2, 0xFFFFFF));
    EXPECT_EQ(up.Flipped(), img.bytes);
}

TEST(SmoothText, FactorZeroAndOversizedRenders) {
    const LOGFONTA f = TextFont();
    // One image serves every call of this test, as none of them may change it.
    TextImage img(160, 48, 3);
    img.Randomise(9);
    const std::vector<uint8_t> before = img.bytes;
    for (DWORD method : {DWORD{0}, kMeasured}) {
        EXPECT_TRUE(px6_DrawSmoothTextOnRGB2(img.Data(), 160, 48, img.stride, kText, &f, 0, &kBox, 0, method, 0xFF));
        EXPECT_EQ(img.bytes, before);
        // Rectangle x factor past what a render can hold: 5, nothing drawn.
        EXPECT_FALSE(px6_DrawSmoothTextOnRGB2(img.Data(), 160, 48, img.stride, kText, &f, 0x40000000u, &kBox, 0,
                                              method, 0xFF));
        EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
        // 100000 x 30000 is 3,000,000,000, which fits an unsigned 32-bit value but exceeds the
        // signed maximum of 2,147,483,647, so this tests a different limit from the call above.
        const RECT wide{0, 0, 100000, 40};
        EXPECT_FALSE(px6_DrawSmoothTextOnRGB2(img.Data(), 160, 48, img.stride, kText, &f, 30000, &wide, 0, method,
                                              0xFF));
        EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
        EXPECT_EQ(img.bytes, before);
    }
    // A rectangle given backwards is refused by the box method too.
    const RECT backwards{100, 0, 10, 40};
    EXPECT_FALSE(px6_DrawSmoothTextOnRGB2(img.Data(), 160, 48, img.stride, kText, &f, 2, &backwards, 0, 0, 0xFF));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
}

}  // namespace
