// The line exports through the public header: results, recorded errors and
// the anti-aliased flag.
#include <gtest/gtest.h>
#include <px6.h>

#include <vector>

namespace {

// Draws short lines into small buffers and checks the bytes at the ends, inside and beside them,
// then the refusals. The 1-bit line starts at x = -10, so it also shows clipping at the left edge;
// its last pixel, x = 10, is included, which makes the second byte 0xE0.
TEST(DrawLinesExports, OneBitLineAndErrors) {
    std::vector<BYTE> img(4 * 8, 0);
    const POINT a{-10, 5}, b{10, 5};
    ASSERT_TRUE(px6_DrawLineOn1Bit(img.data(), 32, 8, 4, 1, &a, &b, 0));
    EXPECT_EQ(px6_GetLastError(), 0u);
    EXPECT_EQ(img[20], 0xFF);  // pixels 0..10 of row 5
    EXPECT_EQ(img[21], 0xE0);
    EXPECT_EQ(img[22], 0);
    EXPECT_FALSE(px6_DrawLineOn1Bit(img.data(), 32, 8, 4, 1, nullptr, &b, 0));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    EXPECT_FALSE(px6_DrawLineOn1Bit(nullptr, 32, 8, 4, 1, &a, &b, 0));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
}

TEST(DrawLinesExports, ImageLinesPlainAndAntialiased) {
    const DWORD w = 9, h = 6, stride = w * 3;
    std::vector<BYTE> img(stride * h, 0);
    const POINT a{2, 3}, b{6, 3};
    ASSERT_TRUE(px6_DrawLineOnImage(img.data(), w, h, 3, stride, 0x00112233, &a, &b, 1));
    EXPECT_EQ(img[3 * stride + 2 * 3], 0x11);  // flag 0x1: B, G, R
    EXPECT_EQ(img[3 * stride + 2 * 3 + 2], 0x33);
    std::fill(img.begin(), img.end(), 0);
    // Flag 2 blends by coverage, so the buffer must be cleared first: an inner pixel gets the full
    // 0xC8 = 200 and an end pixel half of it.
    ASSERT_TRUE(px6_DrawLineOnImage(img.data(), w, h, 3, stride, 0x00C8C8C8, &a, &b, 2));
    EXPECT_EQ(img[3 * stride + 2 * 3], 100);  // end pixel at weight 0.5
    EXPECT_EQ(img[3 * stride + 4 * 3], 200);
    EXPECT_EQ(img[4 * stride + 4 * 3], 0);
    // One and two byte pixels are refused with the anti-aliased flag, and the buffer of 9s must
    // come back unchanged.
    for (DWORD bpp : {1u, 2u}) {
        std::vector<BYTE> tiny(64, 9);
        EXPECT_FALSE(px6_DrawLineOnImage(tiny.data(), 4, 4, bpp, 16, 0xFF, &a, &b, 2));
        EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
        EXPECT_EQ(tiny, std::vector<BYTE>(64, 9));
    }
    EXPECT_FALSE(px6_DrawLineOnImage(img.data(), w, h, 5, stride, 0xFF, &a, &b, 0));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    // An empty image is a success with nothing to draw, not a bad argument.
    EXPECT_TRUE(px6_DrawLineOnImage(img.data(), 0, 0, 3, stride, 0xFF, &a, &b, 0));
}

}  // namespace
