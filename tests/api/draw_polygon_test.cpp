// The scanline, polygon-fill and thick-line exports through the public
// header: blocks freed with GlobalFree, recorded errors, progress of the
// 1-bit fill, the 16-bit fill and the anti-aliased thick line.
#include <gtest/gtest.h>
#include <px6.h>

#include <vector>

#include "api/api_test_support.h"

namespace {

// Runs the polygon and thick-line exports over simple shapes whose covered pixels can be counted
// by hand. Most tests share this square, stored as four x, y pairs with corners at 0 and 4. Its
// fill covers rows 0 to 3 but columns 0 to 4, since the bottom edge is left out and the right end
// is included. Blocks handed out by the scanline export belong to the caller and go back through
// GlobalFree.
const double kSquare[] = {0, 0, 4, 0, 4, 4, 0, 4};

TEST(DrawPolygonExports, ScanlineArrays) {
    INT* rows = nullptr;
    double *lefts = nullptr, *rights = nullptr;
    DWORD count = 0;
    ASSERT_TRUE(px6_GetPolygonScanlineArray(kSquare, 4, &rows, &lefts, &rights, &count, 0));
    EXPECT_EQ(px6_GetLastError(), 0u);
    ASSERT_EQ(count, 4u);
    for (DWORD i = 0; i < count; ++i) {
        EXPECT_EQ(rows[i], static_cast<INT>(i));
        EXPECT_EQ(lefts[i], 0.0);
        EXPECT_EQ(rights[i], 4.0);
    }
    EXPECT_EQ(GlobalFree(rows), nullptr);
    EXPECT_EQ(GlobalFree(lefts), nullptr);
    EXPECT_EQ(GlobalFree(rights), nullptr);
    // No spans: success with three empty blocks.
    const double flat[] = {0, 3.6, 5, 4.4, 2, 4};
    // The three y values all round to row 4, and no span results. The blocks are still allocated
    // and must be freed even though count is 0.
    ASSERT_TRUE(px6_GetPolygonScanlineArray(flat, 3, &rows, &lefts, &rights, &count, 0));
    EXPECT_EQ(count, 0u);
    ASSERT_TRUE(rows && lefts && rights);
    EXPECT_EQ(GlobalFree(rows), nullptr);
    EXPECT_EQ(GlobalFree(lefts), nullptr);
    EXPECT_EQ(GlobalFree(rights), nullptr);
    // Failures hand out nothing.
    EXPECT_FALSE(px6_GetPolygonScanlineArray(kSquare, -3, &rows, &lefts, &rights, &count, 0));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    // The three pointers still held the freed blocks before the failed call, so this shows that
    // the export itself clears them.
    EXPECT_TRUE(!rows && !lefts && !rights && count == 0);
    EXPECT_FALSE(px6_GetPolygonScanlineArray(nullptr, 4, &rows, &lefts, &rights, &count, 0));
    EXPECT_FALSE(px6_GetPolygonScanlineArray(kSquare, 4, &rows, nullptr, &rights, &count, 0));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    EXPECT_TRUE(!rows && !rights);
}

TEST(DrawPolygonExports, OneBitFillReportsAndCancels) {
    std::vector<BYTE> img(8 * 4, 0);
    {
        pxtest::ScopedProgressLog progress;
        ASSERT_TRUE(px6_PolygonFill1Bit(img.data(), 8, 8, 1, kSquare, 4, 1, 0));
        EXPECT_EQ(progress.log.calls.size(), 4u);  // one report per span
    }
    // 0xF8 is pixels 0 to 4, top bit first: the span from 0.0 to 4.0 includes its right end. Byte
    // 4 is row 4, which stays empty.
    EXPECT_EQ(img[0], 0xF8);
    EXPECT_EQ(img[3], 0xF8);
    EXPECT_EQ(img[4], 0);
    std::fill(img.begin(), img.end(), 0);
    // The first report cancels. Row 0 is painted before that report, so it stays, while row 1 is
    // never reached.
    pxtest::ScopedProgressLog cancel(0);
    EXPECT_FALSE(px6_PolygonFill1Bit(img.data(), 8, 8, 1, kSquare, 4, 1, 0));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_CANCELLED);
    EXPECT_EQ(img[0], 0xF8);
    EXPECT_EQ(img[1], 0);
}

TEST(DrawPolygonExports, ColourSixteenBitAndErrors) {
    std::vector<BYTE> rgb(8 * 8 * 3, 0);
    ASSERT_TRUE(px6_PolygonFillImage(rgb.data(), 8, 8, 3, 24, kSquare, 4, nullptr, 0, 0, 0, 0x00332211, 1.0, nullptr,
                                     0, 2));
    // With flag 2 the pixel is stored B, G, R, so the high colour byte 0x33 comes first. Pixel 5
    // below is the first one past the square.
    EXPECT_EQ(rgb[0], 0x33);
    EXPECT_EQ(rgb[2], 0x11);
    EXPECT_EQ(rgb[5 * 3], 0);
    const BYTE pattern[12] = {};
    EXPECT_FALSE(px6_PolygonFillImage(rgb.data(), 8, 8, 3, 24, kSquare, 4, pattern, 2, 2, 6, 0, 0.5, nullptr, 0, 1));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);

    std::vector<WORD> deep(8 * 8 * 4, 0);
    const WORD colour[4] = {100, 200, 300, 400};
    // The stride of 32 is 8 pixels of 4 words, so it is counted in words and not in bytes.
    ASSERT_TRUE(px6_PolygonFillImage_16(deep.data(), 8, 8, 4, 32, kSquare, 4, colour, 1.5, 1));
    EXPECT_EQ(deep[0], 100);  // opacity held to 1
    EXPECT_EQ(deep[3], 400);
    EXPECT_FALSE(px6_PolygonFillImage_16(deep.data(), 8, 8, 2, 16, kSquare, 4, colour, 1.0, 0));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
}

TEST(DrawPolygonExports, ThickLine) {
    const DWORD w = 70, h = 40, stride = w * 3;
    std::vector<BYTE> img(stride * h, 0);
    const double p1[2] = {10, 20}, p2[2] = {60, 20};
    // The arrowhead at p1 is 10 long and 12 wide. At x = 19 it reaches 9 / 10 * 6 = 5.4 from the
    // axis and so covers row 25, while the shaft reaches only 2.
    ASSERT_TRUE(px6_DrawThickLineOnImage(img.data(), w, h, 3, stride, 0x00FFFFFF, nullptr, 0, 1.0, p1, p2, 4.0, 1, 0,
                                         10, 12, 0));
    EXPECT_EQ(px6_GetLastError(), 0u);
    EXPECT_EQ(img[20 * stride + 11 * 3], 0xFF);  // inside the arrowhead
    EXPECT_EQ(img[25 * stride + 19 * 3], 0xFF);  // a barb
    EXPECT_EQ(img[25 * stride + 40 * 3], 0);     // beside the shaft
    EXPECT_EQ(img[20 * stride + 61 * 3], 0);
    // Anti-aliased: the same line gives partial coverage along its edges.
    std::vector<BYTE> aa(stride * h, 0);
    const double q1[2] = {10.5, 20.25}, q2[2] = {60.5, 31.75};
    ASSERT_TRUE(
        px6_DrawThickLineOnImage(aa.data(), w, h, 3, stride, 0x00FFFFFF, nullptr, 0, 1.0, q1, q2, 4.0, 0, 0, 0, 0, 4));
    // This counts bytes, not pixels, so one grey edge pixel adds three.
    size_t partial = 0;
    for (BYTE v : aa) partial += v > 0 && v < 255;
    EXPECT_GT(partial, 30u);
    EXPECT_FALSE(px6_DrawThickLineOnImage(img.data(), w, h, 3, stride, 0, nullptr, 0, 1.0, nullptr, p2, 4.0, 1, 0, 10,
                                          12, 0));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
}

}  // namespace
