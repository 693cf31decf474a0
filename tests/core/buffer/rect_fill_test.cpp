// Rectangle fills against a pixel-by-pixel reference, clipping, the signed
// clip of the exports, progress and cancellation.
#include "core/buffer/rect_fill.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/thread_state.h"
#include "px6/px6_errors.h"
#include "support/test_support.h"

namespace {

// The leftmost pixel is the highest bit of its byte: pixel 9 is in byte 1 and is shifted down by 7
// - 1 = 6.
bool Bit(const std::vector<uint8_t>& buf, size_t rowBytes, uint32_t x, uint32_t y) {
    return (buf[y * rowBytes + x / 8] >> (7 - x % 8)) & 1;
}

TEST(FillBitSpan, SetsExactlyTheSpan) {
    struct Case {
        // The span runs from x1 up to but not including x2. The entries 5..5 and 9..4 are
        // therefore empty and must leave the row alone, and 7..9 crosses a byte border with one
        // bit on each side.
        uint32_t x1, x2;
    } cases[] = {{3, 5}, {0, 16}, {3, 20}, {0, 1}, {7, 9}, {8, 16}, {5, 5}, {9, 4}, {1, 31}};
    for (const Case& c : cases) {
        for (uint32_t value : {1u, 0u}) {
            // The row starts as the opposite of the value written, so both a missed bit and a bit
            // too many are visible.
            std::vector<uint8_t> row(4, value ? 0x00 : 0xFF);
            ASSERT_TRUE(FillBitSpan(row.data(), 4, 0, c.x1, c.x2, value));
            for (uint32_t x = 0; x < 32; ++x) {
                const bool inside = x >= c.x1 && x < c.x2;
                // One comparison covers both values: when setting, a bit is 1 exactly inside the
                // span; when clearing, exactly outside it.
                EXPECT_EQ(Bit(row, 4, x, 0), inside == (value != 0)) << c.x1 << ".." << c.x2 << " bit " << x;
            }
        }
    }
    EXPECT_FALSE(FillBitSpan(nullptr, 4, 0, 0, 8, 1));
}

TEST(FillBitSpan, WorksOnTheGivenRow) {
    std::vector<uint8_t> buf(3 * 2, 0);
    // Row 2 of 2-byte rows starts at byte 4. Pixels 4 to 11 are the low half of that byte and the
    // high half of the next.
    ASSERT_TRUE(FillBitSpan(buf.data(), 2, 2, 4, 12, 1));
    EXPECT_EQ(buf, (std::vector<uint8_t>{0, 0, 0, 0, 0x0F, 0xF0}));
}

// Reference fill of a byte image with pixels of `bpp` bytes.
std::vector<uint8_t> ReferenceFill(std::vector<uint8_t> buf, uint32_t w, uint32_t h, size_t rowBytes, size_t bpp,
                                   uint32_t left, uint32_t top, uint32_t rw, uint32_t rh, const uint8_t* pixel) {
    // The end is computed in 64 bits. For left 5 and width 0xFFFFFFFF it is 4294967300, where 32
    // bits would wrap to 4 and make the rectangle empty instead of clipped.
    for (uint64_t y = top; y < uint64_t{top} + rh && y < h; ++y)
        for (uint64_t x = left; x < uint64_t{left} + rw && x < w; ++x)
            std::memcpy(&buf[y * rowBytes + x * bpp], pixel, bpp);
    return buf;
}

struct RectCase {
    uint32_t left, top, rw, rh;
};
// Chosen for the 13 x 9 image of the first test; the 1-bit test reuses them on 21 x 5, where other
// entries get clipped or fall outside.
const RectCase kRects[] = {
    {0, 0, 13, 9},           // the whole image
    {2, 1, 5, 3},            // inside
    {10, 6, 100, 100},       // clipped right and bottom
    {13, 0, 4, 4},           // starts at the right edge: nothing
    {0, 9, 4, 4},            // starts at the bottom: nothing
    {0, 0, 0, 5},            // empty
    {5, 5, 0xFFFFFFFFu, 0xFFFFFFFFu},  // sizes that would wrap
};

TEST(FillRect, ByteAndColourFillsMatchTheReference) {
    const uint32_t w = 13, h = 9;
    for (uint32_t bpp : {1u, 3u, 4u}) {
        // Three padding bytes per row are part of the comparison, so a fill that runs over the row
        // end is caught.
        const size_t rowBytes = w * bpp + 3;
        std::vector<uint8_t> image(rowBytes * h);
        for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>(i * 37);
        // The first colour has differing bytes. The second is the same in all four bytes. The
        // third is uniform for 1 and 3 bytes per pixel but not for 4, so a shortcut for uniform
        // colours must look at just the bytes in use.
        for (uint32_t colour : {0x00332211u, 0x77777777u, 0x00777777u}) {
            for (uint32_t flags : {0u, 1u}) {
                for (const RectCase& r : kRects) {
                    uint8_t pixel[4] = {static_cast<uint8_t>(colour), static_cast<uint8_t>(colour >> 8),
                                        static_cast<uint8_t>(colour >> 16), static_cast<uint8_t>(colour >> 24)};
                    // Flag bit 0 exchanges the first and third byte of the pixel, which turns 11
                    // 22 33 into 33 22 11.
                    if (flags & 1) std::swap(pixel[0], pixel[2]);
                    const auto expected = ReferenceFill(image, w, h, rowBytes, bpp, r.left, r.top, r.rw, r.rh, pixel);
                    std::vector<uint8_t> buf = image;
                    const uint32_t e =
                        bpp == 1 ? pxtest::ErrorOf(FillRect8Bit, buf.data(), w, h, static_cast<uint32_t>(rowBytes),
                                                   r.left, r.top, r.rw, r.rh, static_cast<uint8_t>(colour))
                                 : pxtest::ErrorOf(FillRectColor, buf.data(), w, h, static_cast<uint32_t>(rowBytes),
                                                   r.left, r.top, r.rw, r.rh, colour, bpp, flags);
                    EXPECT_EQ(e, 0u);
                    // With the flag set, the reference pixel has been swapped and no longer starts
                    // with the low colour byte, so for one byte per pixel only the error code is
                    // checked.
                    if (bpp == 1 && flags) continue;  // the 8-bit fill has no flags
                    // std::hex stays in force for the rest of the message, so the rectangle is
                    // printed in hexadecimal too.
                    EXPECT_EQ(buf, expected) << "bpp " << bpp << " colour " << std::hex << colour << " rect "
                                             << r.left << "," << r.top << " " << r.rw << "x" << r.rh;
                }
            }
        }
    }
}

TEST(FillRect, UniformColourOverPackedImageFillsEverything) {
    std::vector<uint8_t> buf(4 * 3 * 2, 1);
    // The rectangle covers the whole image and 4 * 3 = 12 is the full row size, so the fill is one
    // unbroken run of 24 equal bytes.
    EXPECT_EQ(pxtest::ErrorOf(FillRectColor, buf.data(), 4, 2, 12, 0, 0, 4, 2, 0x00090909u, 3, 0), 0u);
    EXPECT_EQ(buf, std::vector<uint8_t>(24, 9));
}

TEST(FillRect, ColourBytesGoInMemoryOrder) {
    std::vector<uint8_t> buf(6, 0);
    // The lowest colour byte is stored first. The second call runs over the result of the first
    // and differs from it only in the swap flag.
    EXPECT_EQ(pxtest::ErrorOf(FillRectColor, buf.data(), 2, 1, 6, 0, 0, 2, 1, 0x00336699u, 3, 0), 0u);
    EXPECT_EQ(buf, (std::vector<uint8_t>{0x99, 0x66, 0x33, 0x99, 0x66, 0x33}));
    EXPECT_EQ(pxtest::ErrorOf(FillRectColor, buf.data(), 2, 1, 6, 0, 0, 2, 1, 0x00336699u, 3, 1), 0u);
    EXPECT_EQ(buf, (std::vector<uint8_t>{0x33, 0x66, 0x99, 0x33, 0x66, 0x99}));
}

TEST(FillRect, OneBitFillMatchesTheReference) {
    const uint32_t w = 21, h = 5;
    // One byte more than 21 pixels need, so a row has 3 padding bits and a whole spare byte. The
    // loop to 32 below checks that both keep their old value.
    const size_t rowBytes = 4;
    for (const RectCase& r : kRects) {
        // The low byte of 0x100 is 0, so a fill that cut the value down to 8 bits would clear the
        // pixels instead of setting them.
        for (uint32_t value : {1u, 0u, 0x100u}) {  // 0x100 is non-zero: it sets
            std::vector<uint8_t> buf(rowBytes * h, value ? 0x00 : 0xFF);
            const std::vector<uint8_t> before = buf;
            ASSERT_EQ(pxtest::ErrorOf(FillRect1Bit, buf.data(), w, h, rowBytes, r.left, r.top, r.rw, r.rh, value), 0u);
            for (uint32_t y = 0; y < h; ++y)
                for (uint32_t x = 0; x < 32; ++x) {
                    const bool inside = x < w && x >= r.left && uint64_t{x} < uint64_t{r.left} + r.rw &&
                                        y >= r.top && uint64_t{y} < uint64_t{r.top} + r.rh;
                    const bool expected = inside ? value != 0 : Bit(before, rowBytes, x, y);
                    ASSERT_EQ(Bit(buf, rowBytes, x, y), expected) << x << "," << y;
                }
        }
    }
}

TEST(FillRect, SixteenBitFills) {
    const uint32_t w = 7, h = 4;
    const uint16_t colour[4] = {100, 200, 300, 400};
    for (uint32_t channels : {1u, 3u, 4u}) {
        for (uint32_t flags : {0u, 1u}) {
            // Counted in 16-bit samples, not bytes, with one padding sample per row.
            const uint32_t stride = w * channels + 1;
            std::vector<uint16_t> buf(stride * h, 7);
            ASSERT_EQ(pxtest::ErrorOf(FillRect16Bit, buf.data(), w, h, stride, 2, 1, 3, 2, colour, channels, flags),
                      0u);
            uint16_t c[4] = {colour[0], colour[1], colour[2], colour[3]};
            if (flags) std::swap(c[0], c[2]);
            for (uint32_t y = 0; y < h; ++y)
                for (uint32_t x = 0; x < w; ++x)
                    for (uint32_t k = 0; k < channels; ++k) {
                        // Left 2, top 1 and size 3 x 2 cover columns 2 to 4 and rows 1 and 2.
                        const bool inside = x >= 2 && x < 5 && y >= 1 && y < 3;
                        EXPECT_EQ(buf[y * stride + x * channels + k], inside ? c[k] : 7)
                            << channels << " ch at " << x << "," << y << "." << k;
                    }
            EXPECT_EQ(buf[stride - 1], 7);  // padding sample
        }
    }
    std::vector<uint16_t> buf(8);
    EXPECT_EQ(pxtest::ErrorOf(FillRect16Bit, buf.data(), 2, 2, 2, 0, 0, 2, 2, colour, 2, 0), PX_ERR_BADARG);
    // A stride of 2 is enough for two one-channel pixels, so the null colour array is the one
    // fault in this call.
    EXPECT_EQ(pxtest::ErrorOf(FillRect16Bit, buf.data(), 2, 2, 2, 0, 0, 2, 2, nullptr, 1, 0), PX_ERR_BADARG);
}

TEST(FillRect, SingleChannelTouchesOnlyMaskedBytes) {
    const uint32_t w = 5, h = 3, channels = 4;
    std::vector<uint8_t> buf(w * channels * h, 1);
    // Bit n of the mask selects channel n, so 0x5 writes channels 0 and 2. The value written is 9;
    // the channel count comes before the row size in this call.
    ASSERT_EQ(pxtest::ErrorOf(FillRectSingleChannel, buf.data(), w, h, channels, w * channels, 1, 1, 3, 2, 9, 0x5), 0u);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
            for (uint32_t c = 0; c < channels; ++c) {
                // Row 1 plus height 2 ends at the image's last row, so no lower limit needs
                // checking here.
                const bool inside = x >= 1 && x < 4 && y >= 1 && (c == 0 || c == 2);
                EXPECT_EQ(buf[(y * w + x) * channels + c], inside ? 9 : 1);
            }
}

TEST(FillRect, ArgumentFaults) {
    std::vector<uint8_t> buf(64, 0);
    const uint16_t colour[4] = {};
    std::vector<uint16_t> words(64);
    // The calls run while this array is being built, so all of them are finished before the loop,
    // and the check of buf after it covers them together. The short rows miss by one unit: 9 bits
    // in 1 byte, or 4 pixels of 3 samples in a stride of 11.
    struct Case {
        const char* what;
        uint32_t code;
    } cases[] = {
        {"1-bit NULL", pxtest::ErrorOf(FillRect1Bit, nullptr, 8, 1, 1, 0, 0, 1, 1, 1)},
        {"1-bit row below the pixels", pxtest::ErrorOf(FillRect1Bit, buf.data(), 9, 1, 1, 0, 0, 1, 1, 1)},
        {"8-bit NULL", pxtest::ErrorOf(FillRect8Bit, nullptr, 8, 1, 8, 0, 0, 1, 1, 1)},
        {"8-bit row below the pixels", pxtest::ErrorOf(FillRect8Bit, buf.data(), 8, 1, 7, 0, 0, 1, 1, 1)},
        {"colour NULL", pxtest::ErrorOf(FillRectColor, nullptr, 2, 1, 6, 0, 0, 1, 1, 0, 3, 0)},
        {"colour 2 bytes per pixel", pxtest::ErrorOf(FillRectColor, buf.data(), 2, 1, 6, 0, 0, 1, 1, 0, 2, 0)},
        {"colour row below the pixels", pxtest::ErrorOf(FillRectColor, buf.data(), 2, 1, 7, 0, 0, 1, 1, 0, 4, 0)},
        {"16-bit row below the pixels",
         pxtest::ErrorOf(FillRect16Bit, words.data(), 4, 1, 11, 0, 0, 1, 1, colour, 3, 0)},
        {"channel NULL", pxtest::ErrorOf(FillRectSingleChannel, nullptr, 2, 1, 3, 6, 0, 0, 1, 1, 0, 1)},
        {"channel none", pxtest::ErrorOf(FillRectSingleChannel, buf.data(), 2, 1, 0, 6, 0, 0, 1, 1, 0, 1)},
        {"channel row below the pixels",
         pxtest::ErrorOf(FillRectSingleChannel, buf.data(), 2, 1, 3, 5, 0, 0, 1, 1, 0, 1)},
    };
    for (const Case& c : cases) EXPECT_EQ(c.code, PX_ERR_BADARG) << c.what;
    EXPECT_EQ(buf, std::vector<uint8_t>(64, 0));
}

TEST(FillRect, SignedClipOfExportRectangles) {
    struct Case {
        // Right and bottom are edges, not sizes, and are exclusive. 64 bits are needed for the
        // last entry, whose right edge of 2147483648 does not fit a signed 32-bit value.
        int64_t l, t, r, b;
        px::FillRect expected;
    } cases[] = {
        {2, 0, 7, 1, {2, 0, 5, 1}},
        {-3, -2, 4, 3, {0, 0, 4, 3}},
        {5, 5, 3, 9, {0, 0, 0, 0}},                        // reversed columns
        {0, 4, 5, 3, {0, 0, 0, 0}},                        // reversed rows
        {8, 0, 20, 2, {8, 0, 2, 2}},
        {10, 0, 20, 2, {0, 0, 0, 0}},                      // beyond the right edge
        {-2147483648LL, -2147483648LL, 2147483648LL, 2147483647LL, {0, 0, 10, 6}},
    };
    for (const Case& c : cases) {
        // Clipped to a 10 x 6 image. Columns -3 to 4 keep a width of 4, not 7, because the part
        // left of 0 is lost; columns 8 to 20 keep 2.
        const px::FillRect r = px::ClipFillRect(c.l, c.t, c.r, c.b, 10, 6);
        // For an empty result only the emptiness counts. Its position, and which of the two sizes
        // is 0, are left open.
        EXPECT_EQ(r.rectWidth == 0 || r.rectHeight == 0,
                  c.expected.rectWidth == 0 || c.expected.rectHeight == 0);
        if (c.expected.rectWidth && c.expected.rectHeight) {
            EXPECT_EQ(r.left, c.expected.left);
            EXPECT_EQ(r.top, c.expected.top);
            EXPECT_EQ(r.rectWidth, c.expected.rectWidth);
            EXPECT_EQ(r.rectHeight, c.expected.rectHeight);
        }
    }
}

// Progress is reported per row (per channel for the single-channel fill)
// when the fill is called at depth 0, and a 0 from the callback stops it.
class FillProgress : public ::testing::Test {
protected:
    void SetUp() override { SetProgressCallback(pxtest::LogProgress, reinterpret_cast<UINT_PTR>(&log)); }
    // The callback holds the address of the log member, so it must be removed before the fixture
    // is destroyed.
    void TearDown() override { SetProgressCallback(nullptr, 0); }
    pxtest::ProgressLog log;
};

TEST_F(FillProgress, RowsAreReportedAndCancelStops) {
    std::vector<uint8_t> buf(4 * 5, 0);
    ASSERT_EQ(pxtest::ErrorOf(FillRect8Bit, buf.data(), 4, 5, 4, 0, 1, 4, 3, 7), 0u);
    // Rows are counted from the top of the rectangle, not of the image: the fill starts at row 1,
    // yet the first report is 0 of 3.
    EXPECT_EQ(log.calls, (std::vector<std::pair<uint32_t, uint32_t>>{{0, 3}, {1, 3}, {2, 3}}));

    log.calls.clear();
    log.cancelAfter = 1;
    std::fill(buf.begin(), buf.end(), 0);
    EXPECT_EQ(pxtest::ErrorOf(FillRectColor, buf.data(), 2, 5, 8, 0, 0, 2, 5, 0x01020304u, 4, 0), PX_ERR_CANCELLED);
    // The first call lets the fill go on and the second stops it. A row is reported after it has
    // been written, so two rows are filled by then, and they are not rolled back.
    EXPECT_EQ(log.calls.size(), 2u);
    // Rows are 8 bytes long, and 4 is the low byte of the colour, stored first.
    EXPECT_EQ(buf[8], 4);   // second row filled
    EXPECT_EQ(buf[16], 0);  // third row not
}

TEST_F(FillProgress, SingleChannelReportsPerChannel) {
    std::vector<uint8_t> buf(3 * 2 * 2, 0);
    ASSERT_EQ(pxtest::ErrorOf(FillRectSingleChannel, buf.data(), 2, 2, 3, 6, 0, 0, 2, 2, 1, 0x6), 0u);
    // The first number is the channel index and the second the channel count of the image, not of
    // the mask. Channel 0 is not selected by 0x6 and gives no report.
    EXPECT_EQ(log.calls, (std::vector<std::pair<uint32_t, uint32_t>>{{1, 3}, {2, 3}}));
}

TEST_F(FillProgress, NestedFillsStaySilent) {
    {
        // Raises the nesting depth for this block, so the fill counts as a step of a larger
        // operation. It must still succeed, just without calling the callback.
        pxtest::ScopedNesting insideAnotherOperation;
        std::vector<uint8_t> buf(16, 0);
        EXPECT_EQ(pxtest::ErrorOf(FillRect1Bit, buf.data(), 8, 4, 4, 0, 0, 8, 4, 1), 0u);
    }
    EXPECT_TRUE(log.calls.empty());
}

}  // namespace
