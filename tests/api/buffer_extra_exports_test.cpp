// Black-box tests of the quarter-turn, fill, numeric-conversion, hull and
// shift exports through the public header and the shared library.
#include <gtest/gtest.h>

#include <px6.h>

#include "api_test_support.h"

#include <climits>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Shared by the tests that look at progress reports. log is a reference into progress, so progress
// must stay declared first: members are initialised in declaration order.
class ExtraExportsProgress : public ::testing::Test {
protected:
    pxtest::ScopedProgressLog progress;
    pxtest::ProgressLog& log = progress.log;
};

// ---- quarter turns ----

TEST(QuarterTurnExports, ThreeByTwoInEveryMode) {
    const BYTE src[6] = {'a', 'b', 'c', 'd', 'e', 'f'};
    // The source rows are abc and def. Mode 0 turns clockwise (da, eb, fc), mode 1 by half a turn
    // (fed, cba) and mode 2 counterclockwise (cf, be, ad). The quarter turns swap width and
    // height, which is why their destination rows are 2 wide and not 3.
    const struct {
        DWORD mode;
        const char* expected;
        DWORD dstStride;
    } cases[] = {{0, "daebfc", 2}, {1, "fedcba", 3}, {2, "cfbead", 2}};
    for (const auto& c : cases) {
        BYTE dst[6] = {};
        ASSERT_TRUE(px6_QuickRotateImage(src, 3, 2, 3, dst, c.dstStride, c.mode, 1, 0));
        EXPECT_EQ(std::string(reinterpret_cast<char*>(dst), 6), c.expected);
        EXPECT_EQ(px6_GetLastError(), 0u);
    }
}

TEST(QuarterTurnExports, SampleTypesFromTheFlags) {
    const WORD words[6] = {1, 2, 3, 4, 5, 6};
    WORD w[6] = {};
    // The same 3 x 2 picture with numbers for letters. Strides still count samples, so a row of
    // three WORDs has stride 3, and 4, 1, 5, 2, 6, 3 matches the daebfc above.
    ASSERT_TRUE(px6_QuickRotateImage(words, 3, 2, 3, w, 2, 0, 1, 0x200));
    EXPECT_EQ(std::vector<WORD>(w, w + 6), (std::vector<WORD>{4, 1, 5, 2, 6, 3}));
    const float floats[6] = {1, 2, 3, 4, 5, 6};
    float f[6] = {};
    // 0x600 selects floats and mode 2 the counterclockwise turn: the right column 3, 6 becomes the
    // first row.
    ASSERT_TRUE(px6_QuickRotateImage(floats, 3, 2, 3, f, 2, 2, 1, 0x600));
    EXPECT_EQ(std::vector<float>(f, f + 6), (std::vector<float>{3, 6, 2, 5, 1, 4}));
    const double doubles[6] = {1, 2, 3, 4, 5, 6};
    double d[6] = {};
    // 0x400 selects doubles. The half turn keeps the 3-wide rows, so the destination stride is 3.
    ASSERT_TRUE(px6_QuickRotateImage(doubles, 3, 2, 3, d, 3, 1, 1, 0x400));
    EXPECT_EQ(std::vector<double>(d, d + 6), (std::vector<double>{6, 5, 4, 3, 2, 1}));
}

TEST(QuarterTurnExports, FaultsAreRecordedAndWriteNothing) {
    const BYTE src[6] = {1, 2, 3, 4, 5, 6};
    // The 9s differ from all source values, so a single byte written by a refused call would show
    // at the end.
    BYTE dst[6] = {9, 9, 9, 9, 9, 9};
    // Modes run from 0 to 2, so 3 is the first invalid one.
    EXPECT_FALSE(px6_QuickRotateImage(src, 3, 2, 3, dst, 2, 3, 1, 0));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    EXPECT_FALSE(px6_QuickRotateImage(src, 3, 2, 2, dst, 2, 0, 1, 0));  // source stride below the row
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    EXPECT_FALSE(px6_QuickRotateImage(src, 3, 2, 3, dst, 1, 0, 1, 0));  // turned rows need 2
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    EXPECT_FALSE(px6_QuickRotateImage(nullptr, 3, 2, 3, dst, 2, 0, 1, 0));
    EXPECT_EQ(std::vector<BYTE>(dst, dst + 6), std::vector<BYTE>(6, 9));
}

TEST(QuarterTurnExports, InPlaceRgbBecomesTwoWideWithSixByteRows) {
    // A B C / D E F, three bytes a pixel.
    std::vector<BYTE> buf = {1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 5, 6, 6, 6};
    // The in-place form takes no strides, so rows are packed. The clockwise turn yields D A / E B
    // / F C, and each row shrinks from 9 bytes to 6 while the total stays 18.
    ASSERT_TRUE(px6_QuickRotateImageInPlace(buf.data(), 3, 2, 0, 3, 0));
    EXPECT_EQ(buf, (std::vector<BYTE>{4, 4, 4, 1, 1, 1, 5, 5, 5, 2, 2, 2, 6, 6, 6, 3, 3, 3}));
    // Works on the result above, so the size is now given as 2 x 3. The half turn reverses the
    // pixel order but keeps the three bytes of each pixel together.
    ASSERT_TRUE(px6_QuickRotateImageInPlace(buf.data(), 2, 3, 1, 3, 0));
    EXPECT_EQ(buf, (std::vector<BYTE>{3, 3, 3, 6, 6, 6, 2, 2, 2, 5, 5, 5, 1, 1, 1, 4, 4, 4}));
    EXPECT_FALSE(px6_QuickRotateImageInPlace(nullptr, 2, 3, 1, 3, 0));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
}

TEST(QuarterTurnExports, OneBitModeComesFromTheLowFlagBits) {
    // 2 x 2: row 0 = 10, row 1 = 01.
    const BYTE src[2] = {0x80, 0x40};
    BYTE dst[2] = {};
    // Both low bits set give mode 3, which is refused here as in the byte version.
    EXPECT_FALSE(px6_QuickRotate1Bit(src, 2, 2, 1, dst, 1, 3));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    ASSERT_TRUE(px6_QuickRotate1Bit(src, 2, 2, 1, dst, 1, 4));  // 4 & 3 = 0: clockwise
    // Clockwise: (0,0) -> row 0, column 1; (1,1) -> row 1, column 0.
    EXPECT_EQ(dst[0], 0x40);
    EXPECT_EQ(dst[1], 0x80);
    // A 1-bit turn needs a separate destination. The cast only makes the call compile, and the
    // refusal keeps the const array from being written.
    EXPECT_FALSE(px6_QuickRotate1Bit(src, 2, 2, 1, const_cast<BYTE*>(src), 1, 0));  // same buffer
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
}

TEST_F(ExtraExportsProgress, QuarterTurnsReportNoProgress) {
    std::vector<BYTE> buf(64 * 48 * 3, 1);
    // Mode 1 keeps the size at 64 x 48, so the next call can give the same width and height.
    ASSERT_TRUE(px6_QuickRotateImageInPlace(buf.data(), 64, 48, 1, 3, 0));
    ASSERT_TRUE(px6_QuickRotateImageInPlace(buf.data(), 64, 48, 0, 3, 0));
    EXPECT_TRUE(log.calls.empty());
}

// ---- fills ----

TEST(FillExports, OneBitRectIsRightExclusive) {
    std::vector<BYTE> buf(2 * 2, 0);
    // Columns 2 to 5 of row 0 only. With the first pixel in the top bit that is 00111100, or 0x3C.
    // Row 1 stays clear because the bottom edge is exclusive too.
    RECT r = {2, 0, 6, 1};
    ASSERT_TRUE(px6_FillSolidRect1Bit(buf.data(), 16, 2, 2, &r, 1));
    EXPECT_EQ(buf, (std::vector<BYTE>{0x3C, 0, 0, 0}));
    ASSERT_TRUE(px6_FillSolidRect1Bit(buf.data(), 16, 2, 2, &r, 0x100));  // low byte 0 clears
    EXPECT_EQ(buf, std::vector<BYTE>(4, 0));
}

TEST(FillExports, ByteRectFillsTheRightColumnButNotTheBottomRow) {
    std::vector<BYTE> buf(10 * 2, 0);
    // The rectangle of the 1-bit test above, but here the right edge is included: columns 2 to 6
    // are five bytes, where the 1-bit fill sets four pixels. The bottom edge is exclusive in both.
    RECT r = {2, 0, 6, 1};
    ASSERT_TRUE(px6_FillSolidRect(buf.data(), 10, 2, 1, 10, &r, 0x77, 0));
    EXPECT_EQ(buf, (std::vector<BYTE>{0, 0, 0x77, 0x77, 0x77, 0x77, 0x77, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    // Two channels are not a pixel format this fill accepts.
    EXPECT_FALSE(px6_FillSolidRect(buf.data(), 10, 2, 2, 10, &r, 0x77, 0));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    EXPECT_FALSE(px6_FillSolidRect(buf.data(), 10, 2, 1, 10, nullptr, 0x77, 0));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
}

TEST(FillExports, ColourByteOrderAndFlags) {
    std::vector<BYTE> buf(3, 0);
    // Left equals right, which still means one column because the right edge is included.
    RECT r = {0, 0, 0, 1};
    // Without the flag the lowest byte of the colour goes first, giving 99 66 33. Flag 1 in the
    // next call reverses this.
    ASSERT_TRUE(px6_FillSolidRect(buf.data(), 1, 1, 3, 3, &r, 0x336699, 0));
    EXPECT_EQ(buf, (std::vector<BYTE>{0x99, 0x66, 0x33}));
    ASSERT_TRUE(px6_FillSolidRect(buf.data(), 1, 1, 3, 3, &r, 0x336699, 1));
    EXPECT_EQ(buf, (std::vector<BYTE>{0x33, 0x66, 0x99}));
}

TEST(FillExports, ReversedAndFarOutRectanglesNeverOverrun) {
    // Clipping must come before the width is computed. For the last case, INT_MIN - INT_MAX + 1
    // wraps to 2 in 32 bits and would look like a valid two-column fill. In the case starting at
    // -5, the part inside the image is columns 0 and 1 of row 0. An empty rectangle is a success
    // that writes nothing, not an error.
    const struct {
        RECT r;
        std::vector<BYTE> expected;  // a 4 x 2 8-bit image, filled with 1
    } cases[] = {
        {{3, 0, 1, 2}, std::vector<BYTE>(8, 0)},   // right < left - 1
        {{2, 0, 1, 2}, std::vector<BYTE>(8, 0)},   // right = left - 1: zero columns
        {{0, 2, 3, 1}, std::vector<BYTE>(8, 0)},   // bottom < top
        {{4, 0, 9, 2}, std::vector<BYTE>(8, 0)},   // starts at the right edge
        {{-5, -5, 1, 1}, {1, 1, 0, 0, 0, 0, 0, 0}},
        {{INT_MIN, INT_MIN, INT_MAX, INT_MAX}, std::vector<BYTE>(8, 1)},
        {{INT_MAX, 0, INT_MIN, 2}, std::vector<BYTE>(8, 0)},
    };
    for (const auto& c : cases) {
        std::vector<BYTE> buf(8, 0);
        RECT r = c.r;
        ASSERT_TRUE(px6_FillSolidRect(buf.data(), 4, 2, 1, 4, &r, 1, 0));
        EXPECT_EQ(buf, c.expected) << r.left << "," << r.top << "," << r.right << "," << r.bottom;
        // 4 x 2 pixels of 3 bytes fill the vector exactly, so a write past the last row or column
        // would leave the allocation.
        std::vector<BYTE> rgb(24, 0);
        ASSERT_TRUE(px6_FillSolidRect(rgb.data(), 4, 2, 3, 12, &r, 0x010101, 0));
        // Mask 7 has bits 0, 1 and 2 set, which selects all three channels.
        ASSERT_TRUE(px6_FillSolidRectSingleChannel(rgb.data(), 4, 2, 3, 12, &r, 1, 7));
        // Reuses the byte buffer as an image with one byte a row; four pixels need only half of
        // that byte.
        ASSERT_TRUE(px6_FillSolidRect1Bit(buf.data(), 4, 2, 1, &r, 0));
    }
}

TEST(FillExports, SingleChannelMask) {
    std::vector<BYTE> buf(2 * 4, 0);
    // Only pixel 1 of the two, since the right edge is included.
    RECT r = {1, 0, 1, 1};
    // 0x5 has bits 0 and 2 set, so channels 0 and 2 are written: bytes 4 and 6. The other two
    // channels keep their value.
    ASSERT_TRUE(px6_FillSolidRectSingleChannel(buf.data(), 2, 1, 4, 8, &r, 0xAB, 0x5));
    EXPECT_EQ(buf, (std::vector<BYTE>{0, 0, 0, 0, 0xAB, 0, 0xAB, 0}));
}

TEST(FillExports, RowSizeBelowTheImageIsRefused) {
    std::vector<BYTE> buf(64, 0);
    RECT r = {0, 0, 1, 1};
    // Three-byte pixels need 4 * 3 = 12 bytes a row, one more than given.
    EXPECT_FALSE(px6_FillSolidRect(buf.data(), 4, 2, 3, 11, &r, 1, 0));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    // 17 pixels need 3 bytes, because a started byte counts in full.
    EXPECT_FALSE(px6_FillSolidRect1Bit(buf.data(), 17, 2, 2, &r, 1));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    EXPECT_EQ(buf, std::vector<BYTE>(64, 0));
}

TEST_F(ExtraExportsProgress, FillsReportRowsAndCancel) {
    std::vector<BYTE> buf(4 * 4, 0);
    // Columns 0 to 3 and rows 0 to 2, so the progress total is the 3 rows being filled and not the
    // 4 of the image.
    RECT r = {0, 0, 3, 3};
    ASSERT_TRUE(px6_FillSolidRect(buf.data(), 4, 4, 1, 4, &r, 5, 0));
    EXPECT_EQ(log.calls, (std::vector<std::pair<uint32_t, uint32_t>>{{0, 3}, {1, 3}, {2, 3}}));
    log.calls.clear();
    log.cancelAfter = 0;
    // Clears the first fill. Otherwise the check that row 1 stayed empty would find the old 5.
    std::fill(buf.begin(), buf.end(), 0);
    EXPECT_FALSE(px6_FillSolidRect(buf.data(), 4, 4, 1, 4, &r, 5, 0));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_CANCELLED);
    // Row 0 is already written when the first report cancels, and row 1 is never reached. A
    // cancelled fill therefore leaves partial output and does not restore the buffer.
    EXPECT_EQ(buf[0], 5);
    EXPECT_EQ(buf[4], 0);
}

// ---- numeric conversion ----

TEST(NumericExports, FloatToByteWithAndWithoutSimd) {
    // 20 and 40 are multiples of neither 16 nor 32, so a vector loop of such a width has samples
    // left over for the scalar code.
    for (DWORD n : {20u, 40u}) {
        std::vector<float> src(n);
        // The three values cover a fraction to be cut (1.7 to 1), a negative to be raised to 0 and
        // a large value to be held at 255. Three does not divide a power-of-two block, so each
        // value meets changing lanes.
        for (DWORD i = 0; i < n; ++i) src[i] = (i % 3 == 0) ? 1.7f : (i % 3 == 1) ? -3.0f : 300.0f;
        std::vector<BYTE> with(n), without(n);
        ASSERT_TRUE(px6_FloatingPointToInteger(src.data(), n, 1, 1, n, with.data(), n, 1.0, 0));
        px6_DisableSIMDSupport(2);
        ASSERT_TRUE(px6_FloatingPointToInteger(src.data(), n, 1, 1, n, without.data(), n, 1.0, 0));
        // Switches everything on again before the next length, or its first conversion would run
        // without the feature too.
        px6_EnableSIMDFunctions(TRUE);
        EXPECT_EQ(with, without);
        for (DWORD i = 0; i < n; ++i) EXPECT_EQ(with[i], (i % 3 == 0) ? 1 : (i % 3 == 1) ? 0 : 255);
    }
}

TEST(NumericExports, FlagsChooseTheTypes) {
    const double big[2] = {70000.0, 2.5};
    WORD words[2] = {};
    // 0x2 makes the source double and 0x4 the integers 16-bit. 70000 is held at 65535, and 2.5
    // becomes 2.
    ASSERT_TRUE(px6_FloatingPointToInteger(big, 2, 1, 1, 2, words, 2, 1.0, 0x2 | 0x4));
    EXPECT_EQ(words[0], 65535);
    EXPECT_EQ(words[1], 2);
    const float f16[1] = {70000.0f};
    ASSERT_TRUE(px6_FloatingPointToInteger(f16, 1, 1, 1, 1, words, 1, 1.0, 0x4));
    EXPECT_EQ(words[0], 65535);

    BYTE bytes[20];
    for (int i = 0; i < 20; ++i) bytes[i] = static_cast<BYTE>(i);
    // Starts at -1, which no scaled byte can give, so an unwritten element would show.
    std::vector<float> floats(20, -1.0f);
    ASSERT_TRUE(px6_IntegerToFloatingPoint(bytes, 20, 1, 1, 20, floats.data(), 20, 2.0, 0));
    for (int i = 0; i < 20; ++i) EXPECT_EQ(floats[i], 2.0f * i);
    const WORD src16[2] = {1000, 65535};
    double d[2] = {};
    // The same two flags in the other direction: WORDs in, doubles out.
    ASSERT_TRUE(px6_IntegerToFloatingPoint(src16, 2, 1, 1, 2, d, 2, 1.0 / 65535.0, 0x2 | 0x4));
    // Exact equality holds because the expected value repeats the multiplication by the scale. A
    // division by 65535 might round differently.
    EXPECT_EQ(d[1], 65535.0 * (1.0 / 65535.0));
    EXPECT_FALSE(px6_IntegerToFloatingPoint(bytes, 20, 1, 1, 19, floats.data(), 20, 1.0, 0));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
}

TEST(NumericExports, NormalizeImage) {
    BYTE b[3] = {100, 150, 200};
    // The data range 100 to 200 is stretched to 0 to 255. The middle value gives 50 * 255 / 100 =
    // 127.5, which is cut to 127.
    ASSERT_TRUE(px6_NormalizeImage(b, 3, 1, 1, 3, 0, 255, 0));
    EXPECT_EQ(std::vector<BYTE>(b, b + 3), (std::vector<BYTE>{0, 127, 255}));
    float f[3] = {-4, -3, -2};
    // The range found in the data may be negative: -4 to -2 maps to 0 to 1, and -3 to 0.5.
    ASSERT_TRUE(px6_NormalizeImage(f, 3, 1, 1, 3, 0, 1, 0x600));
    EXPECT_EQ(std::vector<float>(f, f + 3), (std::vector<float>{0, 0.5f, 1}));
    // An empty target range, with minimum equal to maximum, is refused.
    EXPECT_FALSE(px6_NormalizeImage(b, 3, 1, 1, 3, 2, 2, 0));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
}

TEST_F(ExtraExportsProgress, DoubleArrayOffsetReportsChannels) {
    double buf[2] = {0.5, 2.0};
    const double offset = 1, scale = 2, mn = 0, mx = 5;
    // The offset is added before scaling: (0.5 + 1) * 2 = 3, where scaling first would give 2. The
    // second value, (2 + 1) * 2 = 6, is held at the maximum 5.
    ASSERT_TRUE(px6_DoubleArrayOffset(buf, 2, 1, 1, 2, &offset, &scale, &mn, &mx));
    EXPECT_EQ(buf[0], 3.0);
    EXPECT_EQ(buf[1], 5.0);
    // Two pixels but one report, because progress counts channels here.
    EXPECT_EQ(log.calls, (std::vector<std::pair<uint32_t, uint32_t>>{{0, 1}}));
    EXPECT_FALSE(px6_DoubleArrayOffset(buf, 2, 1, 1, 2, &offset, nullptr, &mn, &mx));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
}

TEST_F(ExtraExportsProgress, NormalizedDifference) {
    const BYTE a[2] = {30, 10}, b[2] = {10, 10};
    BYTE d[2] = {};
    // The quotient is (a - b) / (a + b), mapped from -1..1 to 0..255. 20 / 40 = 0.5 gives 191.25,
    // cut to 191; equal inputs give 0 and so 127.5, cut to 127.
    ASSERT_TRUE(px6_FindNormalizedDifference(a, b, 2, 1, d, -1, 1, 0));
    EXPECT_EQ(d[0], 191);
    EXPECT_EQ(d[1], 127);
    EXPECT_EQ(log.calls, (std::vector<std::pair<uint32_t, uint32_t>>{{0, 1}}));
    // Equal limits leave no range to map from.
    EXPECT_FALSE(px6_FindNormalizedDifference(a, b, 2, 1, d, 0.5, 0.5, 0));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
}

// ---- convex hull ----

TEST(HullExport, SquareWithInnerPoint) {
    const POINT points[5] = {{0, 0}, {4, 0}, {4, 4}, {0, 4}, {2, 2}};
    HGLOBAL block = nullptr;
    DWORD count = 99;
    // Plants an older error, because this export does not clear the last error on success as the
    // rotate exports do.
    px6_SetLastError(PX_ERR_WRITE, "earlier");
    ASSERT_TRUE(px6_GetConvexHull(points, 5, &block, &count));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_WRITE);  // a success records nothing
    ASSERT_EQ(count, 4u);
    ASSERT_NE(block, nullptr);
    // GlobalSize may report more than was asked for, so only a lower bound can be checked.
    EXPECT_GE(GlobalSize(block), 4 * sizeof(POINT));
    // The block is a handle, so it must be locked before it is read. The caller owns it and frees
    // it after unlocking.
    const POINT* hull = static_cast<const POINT*>(GlobalLock(block));
    // The order of the corners is part of the result: the hull starts at (0, 4) and ends at (0,
    // 0), and the inner point (2, 2) is gone.
    EXPECT_EQ(hull[3].x, 0);
    EXPECT_EQ(hull[3].y, 0);
    EXPECT_EQ(hull[0].x, 0);
    EXPECT_EQ(hull[0].y, 4);
    GlobalUnlock(block);
    GlobalFree(block);
}

TEST(HullExport, FaultsAreRecorded) {
    const POINT two[2] = {{0, 0}, {1, 1}};
    HGLOBAL block = nullptr;
    DWORD count = 99;
    // A hull needs at least three points.
    EXPECT_FALSE(px6_GetConvexHull(two, 2, &block, &count));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    EXPECT_FALSE(px6_GetConvexHull(nullptr, 3, &block, &count));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    // Three points on one line pass the argument checks but enclose no area, so they get their own
    // error code, and the count is set to 0 instead of keeping the 99.
    const POINT line[3] = {{0, 0}, {1, 1}, {2, 2}};
    EXPECT_FALSE(px6_GetConvexHull(line, 3, &block, &count));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_NOTCONVEX);
    EXPECT_EQ(count, 0u);
}

// ---- shifts ----

TEST(ShiftExports, ChannelShift) {
    const BYTE src[9] = {10, 11, 12, 20, 21, 22, 30, 31, 32};
    BYTE dst[9] = {};
    // Channel 0 moves right by two pixels and the other two stay. Its 10 arrives in the third
    // pixel, the vacated places become 0, and 20 and 30 fall off the end.
    ASSERT_TRUE(px6_ShiftImageChannels(src, 3, 1, 3, 9, dst, 9, 2, 0, 0, 1));
    EXPECT_EQ(std::vector<BYTE>(dst, dst + 9), (std::vector<BYTE>{0, 11, 12, 0, 21, 22, 10, 31, 32}));
    EXPECT_FALSE(px6_ShiftImageChannels(src, 3, 1, 3, 9, dst, 10, 0, 0, 0, 1));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
}

TEST(ShiftExports, SubPixelShift) {
    const BYTE src[2] = {100, 200};
    BYTE dst[3] = {};
    // The result is one pixel wider than the source. Each sample is split 0.75 to its own place
    // and 0.25 to the next: 75, then 25 + 150 = 175, then 50.
    ASSERT_TRUE(px6_ShiftImageSubPixel(src, 2, 1, 1, 2, dst, 3, 0.25, 0, 0));
    EXPECT_EQ(std::vector<BYTE>(dst, dst + 3), (std::vector<BYTE>{75, 175, 50}));
    // For a negative shift the extra pixel is at the left. The first takes a quarter of 100, the
    // middle 75 + 50 = 125, and the last three quarters of 200.
    ASSERT_TRUE(px6_ShiftImageSubPixel(src, 2, 1, 1, 2, dst, 3, -0.25, 0, 0));
    EXPECT_EQ(std::vector<BYTE>(dst, dst + 3), (std::vector<BYTE>{25, 125, 150}));
    // A shift of more than one whole pixel is refused.
    EXPECT_FALSE(px6_ShiftImageSubPixel(src, 2, 1, 1, 2, dst, 3, 1.5, 0, 0));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    // Both strides fit five channels (2 * 5 and 3 * 5), so it is the channel count that is
    // refused.
    EXPECT_FALSE(px6_ShiftImageSubPixel(src, 2, 1, 5, 10, dst, 15, 0.5, 0, 0));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    EXPECT_FALSE(px6_ShiftImageSubPixel(src, 2, 1, 1, 2, dst, 2, 0.5, 0, 0));  // no room for the third pixel
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
}

}  // namespace
