// Channel shift against a per-pixel reference; sub-pixel shift worked
// examples, both directions, the edge option, and the destination checks.
#include "core/buffer/channel_shift.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "core/thread_state.h"
#include "px6/px6_errors.h"
#include "support/test_support.h"

namespace {

// Checks shifting of selected channels by whole pixels and shifting of an image by a fraction of a
// pixel. Expected bytes for the larger whole-pixel cases come from the function below: a channel
// whose mask bit is set is read from (x - dx, y - dy), or takes the fill outside the image, and
// the others are copied in place. Bytes past the pixels of a row keep the background, so writes
// into padding show up as mismatches. The fractional tests compare small images with results
// worked out by hand.
std::vector<uint8_t> ReferenceShift(const std::vector<uint8_t>& src, uint32_t w, uint32_t h, uint32_t bpp,
                                    size_t srcRow, size_t dstRow, int32_t dx, int32_t dy, uint8_t fill,
                                    uint32_t mask, uint8_t background) {
    std::vector<uint8_t> dst(dstRow * h, background);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
            for (uint32_t c = 0; c < bpp; ++c) {
                uint8_t v = src[y * srcRow + x * bpp + c];
                if ((mask >> c) & 1) {
                    // The subtraction is done in 64 bits because dx may be INT32_MIN: x - dx is
                    // then x + 2147483648, which a 32-bit int cannot hold.
                    const int64_t sx = int64_t{x} - dx, sy = int64_t{y} - dy;
                    v = (sx >= 0 && sx < w && sy >= 0 && sy < h) ? src[sy * srcRow + sx * bpp + c] : fill;
                }
                dst[y * dstRow + x * bpp + c] = v;
            }
    return dst;
}

TEST(ShiftChannels, RedMovesTwoPixelsRight) {
    // One row of three RGB pixels.
    const std::vector<uint8_t> src = {10, 11, 12, 20, 21, 22, 30, 31, 32};
    std::vector<uint8_t> dst(9, 0xEE);
    // Mask 1 selects channel 0 alone. Pixels 0 and 1 would read x = -2 and -1 and get the fill 0,
    // while pixel 2 reads pixel 0 and gets 10.
    ASSERT_EQ(pxtest::ErrorOf(ShiftImageChannels, src.data(), 3, 1, 3, 9, dst.data(), 9, 2, 0, 0, 1), 0u);
    EXPECT_EQ(dst, (std::vector<uint8_t>{0, 11, 12, 0, 21, 22, 10, 31, 32}));
}

TEST(ShiftChannels, MatchesTheReference) {
    const uint32_t w = 9, h = 7;
    struct Case {
        uint32_t bpp;
        int32_t dx, dy;
        // Bit c stands for byte c of a pixel: 0xA5 moves bytes 0, 2, 5 and 7 of eight. Bits past
        // bpp have no effect, as with 0xFF on four bytes. A shift of 100 exceeds the 9 x 7 image,
        // so the selected channels become fill throughout.
        uint32_t mask;
    } cases[] = {{3, 2, 0, 1},   {3, -3, 1, 6},  {4, 0, -2, 0xF}, {1, 1, 1, 1},        {8, -1, -1, 0xA5},
                 {2, 100, 0, 3}, {2, 0, -100, 1}, {4, INT32_MIN, INT32_MAX, 0xFF}, {5, 4, 3, 0x10}};
    for (const Case& c : cases) {
        // The strides differ from each other and from the pixel bytes, so a row step taken from
        // the wrong one moves the output. The spare destination byte of each row must stay 0xEE.
        const size_t srcRow = w * c.bpp + 3, dstRow = w * c.bpp + 1;
        std::vector<uint8_t> src(srcRow * h);
        for (size_t i = 0; i < src.size(); ++i) src[i] = static_cast<uint8_t>(i * 13 + 1);
        const auto expected = ReferenceShift(src, w, h, c.bpp, srcRow, dstRow, c.dx, c.dy, 0x77, c.mask, 0xEE);
        std::vector<uint8_t> dst(dstRow * h, 0xEE);
        ASSERT_EQ(pxtest::ErrorOf(ShiftImageChannels, src.data(), w, h, c.bpp, static_cast<uint32_t>(srcRow),
                                  dst.data(), static_cast<uint32_t>(dstRow), c.dx, c.dy, 0x77, c.mask),
                  0u);
        EXPECT_EQ(dst, expected) << "bpp " << c.bpp << " shift " << c.dx << "," << c.dy << " mask " << c.mask;
    }
}

TEST(ShiftChannels, NoShiftCopiesTheBlock) {
    std::vector<uint8_t> src(4 * 3), dst(4 * 3, 0);
    for (size_t i = 0; i < src.size(); ++i) src[i] = static_cast<uint8_t>(i + 1);
    ASSERT_EQ(pxtest::ErrorOf(ShiftImageChannels, src.data(), 2, 3, 2, 4, dst.data(), 4, 0, 0, 0, 1), 0u);
    EXPECT_EQ(dst, src);
    // With no shift, source and destination strides of 4 and 5 are refused, although 5 bytes would
    // hold the pixels. Three such rows span 15 bytes and dst has 12, so the refusal has to come
    // before any write.
    EXPECT_EQ(pxtest::ErrorOf(ShiftImageChannels, src.data(), 2, 3, 2, 4, dst.data(), 5, 0, 0, 0, 1), PX_ERR_BADARG);
}

TEST(ShiftChannels, ArgumentFaults) {
    uint8_t a[64] = {}, b[64] = {};
    EXPECT_EQ(pxtest::ErrorOf(ShiftImageChannels, nullptr, 2, 2, 3, 6, b, 6, 1, 0, 0, 1), PX_ERR_BADARG);
    EXPECT_EQ(pxtest::ErrorOf(ShiftImageChannels, a, 2, 2, 3, 6, nullptr, 6, 1, 0, 0, 1), PX_ERR_BADARG);
    EXPECT_EQ(pxtest::ErrorOf(ShiftImageChannels, a, 2, 2, 9, 18, b, 18, 1, 0, 0, 1), PX_ERR_BADARG);
    EXPECT_EQ(pxtest::ErrorOf(ShiftImageChannels, a, 2, 2, 0, 6, b, 6, 1, 0, 0, 1), PX_ERR_BADARG);
    EXPECT_EQ(pxtest::ErrorOf(ShiftImageChannels, a, 2, 2, 3, 5, b, 6, 1, 0, 0, 1),
              PX_ERR_BADARG);  // source rows short
    EXPECT_EQ(pxtest::ErrorOf(ShiftImageChannels, a, 2, 2, 3, 6, b, 5, 1, 0, 0, 1),
              PX_ERR_BADARG);                                                             // destination rows short
    EXPECT_EQ(pxtest::ErrorOf(ShiftImageChannels, a, 2, 0, 3, 6, b, 6, 1, 0, 0, 1), 0u);  // no rows
}

class ShiftProgress : public ::testing::Test {
protected:
    void SetUp() override { SetProgressCallback(pxtest::LogProgress, reinterpret_cast<UINT_PTR>(&log)); }
    // The callback was given the address of log, and log dies with the fixture, so the callback
    // must be removed first.
    void TearDown() override { SetProgressCallback(nullptr, 0); }
    pxtest::ProgressLog log;
};

TEST_F(ShiftProgress, RowsAreReportedAndCancelStops) {
    std::vector<uint8_t> src(3 * 4, 5), dst(3 * 4, 0);
    ASSERT_EQ(pxtest::ErrorOf(ShiftImageChannels, src.data(), 3, 4, 1, 3, dst.data(), 3, 1, 0, 9, 1), 0u);
    EXPECT_EQ(log.calls, (std::vector<std::pair<uint32_t, uint32_t>>{{0, 4}, {1, 4}, {2, 4}, {3, 4}}));
    log.calls.clear();
    log.cancelAfter = 1;
    std::fill(dst.begin(), dst.end(), 0);
    EXPECT_EQ(pxtest::ErrorOf(ShiftImageChannels, src.data(), 3, 4, 1, 3, dst.data(), 3, 1, 0, 9, 1), PX_ERR_CANCELLED);
    // Rows 0 and 1 are complete, with the fill 9 in the column the shift opened, and rows 2 and 3
    // keep their zeros: a cancel does not undo finished rows.
    EXPECT_EQ(dst, (std::vector<uint8_t>{9, 5, 5, 9, 5, 5, 0, 0, 0, 0, 0, 0}));
}

TEST_F(ShiftProgress, SubPixelShiftReportsNothing) {
    const uint8_t src[2] = {100, 200};
    uint8_t dst[3] = {};
    ASSERT_EQ(pxtest::ErrorOf(ShiftImageSubPixel, src, 2, 1, 1, 2, dst, 3, 0.25, 0, 0), 0u);
    EXPECT_TRUE(log.calls.empty());
}

TEST(SubPixelShift, WorkedExamples) {
    struct Case {
        // For a positive shift s, output i is (1 - s) * src[i] + s * src[i - 1]: 0.25 gives 75,
        // then 150 + 25 = 175, then 0.25 * 200 = 50. A negative shift starts the output one pixel
        // further left, so -0.25 gives 25, then 75 + 50 = 125, then 150.
        double shift;
        // With the outer edge flag the missing neighbour is the edge pixel itself instead of the
        // fill, so the ends stay 100 and 200.
        uint32_t flags;
        std::vector<uint8_t> expected;
    } cases[] = {
        {0.25, 0, {75, 175, 50}},
        {-0.25, 0, {25, 125, 150}},
        {1.0, 0, {0, 100, 200}},
        {-1.0, 0, {100, 200, 0}},
        {0.25, px::kSubPixelEdgeOuter, {100, 175, 200}},
    };
    const uint8_t src[2] = {100, 200};
    for (const Case& c : cases) {
        std::vector<uint8_t> dst(3, 0xEE);
        ASSERT_EQ(pxtest::ErrorOf(ShiftImageSubPixel, src, 2, 1, 1, 2, dst.data(), 3, c.shift, 0, c.flags), 0u);
        EXPECT_EQ(dst, c.expected) << c.shift << " flags " << c.flags;
    }
}

TEST(SubPixelShift, HorizontalWithFillPerChannel) {
    // Two RG pixels; fill 0x4020 gives R fill 0x20, G fill 0x40.
    const uint8_t src[4] = {100, 10, 200, 20};
    // Three RG pixels take six bytes, and the two after them must survive. R is 50 + 16 = 66, 150
    // and 100 + 16 = 116; G is 5 + 32 = 37, 15 and 10 + 32 = 42.
    std::vector<uint8_t> dst(6 + 2, 0xEE);
    ASSERT_EQ(pxtest::ErrorOf(ShiftImageSubPixel, src, 2, 1, 2, 4, dst.data(), 8, 0.5, 0x4020, 0), 0u);
    EXPECT_EQ(dst, (std::vector<uint8_t>{66, 37, 150, 15, 116, 42, 0xEE, 0xEE}));
}

TEST(SubPixelShift, VerticalAddsARow) {
    // A 2 x 2 image shifted down by 0.25: three rows.
    const uint8_t src[4] = {100, 40, 200, 80};
    std::vector<uint8_t> dst(3 * 2, 0xEE);
    ASSERT_EQ(pxtest::ErrorOf(ShiftImageSubPixel, src, 2, 2, 1, 2, dst.data(), 2, 0.25, 0, px::kSubPixelVertical), 0u);
    EXPECT_EQ(dst, (std::vector<uint8_t>{75, 30, 175, 70, 50, 20}));
    ASSERT_EQ(pxtest::ErrorOf(ShiftImageSubPixel, src, 2, 2, 1, 2, dst.data(), 2, 0.25, 0,
                              px::kSubPixelVertical | px::kSubPixelEdgeOuter),
              0u);
    EXPECT_EQ(dst, (std::vector<uint8_t>{100, 40, 175, 70, 200, 80}));
}

TEST(SubPixelShift, ZeroShiftCopiesRows) {
    const uint8_t src[6] = {1, 2, 3, 4, 5, 6};
    std::vector<uint8_t> dst(8, 0);
    // Unlike ShiftImageChannels, a zero shift here accepts strides that differ, so the rows have
    // to be placed separately.
    ASSERT_EQ(pxtest::ErrorOf(ShiftImageSubPixel, src, 3, 2, 1, 3, dst.data(), 4, 0.0, 0, 0), 0u);
    EXPECT_EQ(dst, (std::vector<uint8_t>{1, 2, 3, 0, 4, 5, 6, 0}));
}

TEST(SubPixelShift, ZeroShiftTouchesOnlyTheLastRowsPixels) {
    // Source blocks end right after the last pixel (exact heap blocks, for
    // the sanitizer); the destination's tail after the last row's pixels
    // must keep its bytes.
    const uint32_t w = 3, h = 3;
    const struct {
        uint32_t srcRow, dstRow;
    } strides[] = {{8, 4}, {4, 8}, {8, 8}, {5, 7}};
    for (const auto& c : strides) {
        // The last row has no padding behind it: a stride of 8 gives 8 * 2 + 3 = 19 bytes, so
        // copying 3 * 8 bytes in one go would read 5 past the end.
        const size_t srcBytes = size_t{c.srcRow} * (h - 1) + w;
        std::unique_ptr<uint8_t[]> src(new uint8_t[srcBytes]);
        for (size_t i = 0; i < srcBytes; ++i) src[i] = static_cast<uint8_t>(i + 1);
        std::vector<uint8_t> dst(size_t{c.dstRow} * h, 0xEE);
        ASSERT_EQ(pxtest::ErrorOf(ShiftImageSubPixel, src.get(), w, h, 1, c.srcRow, dst.data(), c.dstRow, 0.0, 0, 0), 0u);
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x)
                EXPECT_EQ(dst[y * c.dstRow + x], src[y * c.srcRow + x]) << c.srcRow << "/" << c.dstRow;
        for (size_t i = size_t{c.dstRow} * (h - 1) + w; i < dst.size(); ++i)
            EXPECT_EQ(dst[i], 0xEE) << c.srcRow << "/" << c.dstRow << " byte " << i;
    }
}

TEST(SubPixelShift, ArgumentFaults) {
    uint8_t a[32] = {}, b[32] = {};
    struct Case {
        const char* what;
        const uint8_t* src;
        uint8_t* dst;
        uint32_t bpp, srcRow, dstRow;
        double shift;
        uint32_t flags;
    } cases[] = {
        {"NULL source", nullptr, b, 1, 4, 5, 0.5, 0},
        {"NULL destination", a, nullptr, 1, 4, 5, 0.5, 0},
        {"shift 1.5", a, b, 1, 4, 5, 1.5, 0},
        {"shift -1.01", a, b, 1, 4, 5, -1.01, 0},
        {"shift not a number", a, b, 1, 4, 5, std::numeric_limits<double>::quiet_NaN(), 0},
        {"5 bytes per pixel", a, b, 5, 20, 25, 0.5, 0},
        {"0 bytes per pixel", a, b, 0, 4, 5, 0.5, 0},
        {"source rows short", a, b, 1, 3, 5, 0.5, 0},
        {"no room for the extra column", a, b, 1, 4, 4, 0.5, 0},
        {"vertical rows short", a, b, 2, 8, 7, 0.5, px::kSubPixelVertical},
    };
    // Each case is a 4 x 2 image. A horizontal shift needs (4 + 1) * bpp bytes per destination
    // row, hence 5 at one byte per pixel. For NaN both shift < -1 and shift > 1 are false, so
    // those two tests alone would accept it.
    for (const Case& c : cases)
        EXPECT_EQ(
            pxtest::ErrorOf(ShiftImageSubPixel, c.src, 4, 2, c.bpp, c.srcRow, c.dst, c.dstRow, c.shift, 0, c.flags),
            PX_ERR_BADARG)
            << c.what;
    // The 4-byte rows that are too short for a horizontal shift pass for a vertical one, whose
    // extra pixels form a third row: 12 bytes of the 32.
    EXPECT_EQ(pxtest::ErrorOf(ShiftImageSubPixel, a, 4, 2, 1, 4, b, 4, 0.5, 0, px::kSubPixelVertical), 0u);
}

}  // namespace
