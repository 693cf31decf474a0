/*
 * Tests functions that work on raw byte buffers: row copies, bitwise runs, crops, flips and a bit
 * shift of one row. Except for the bit shift, calls go through pxtest::ErrorOf, whose result is
 * compared with 0 for success or with a PX_ERR code. Expected bytes come from a small reference
 * computed in the test or from ImageMagick, and many destinations are filled beforehand so that a
 * stray write shows. A ScopedProgress has to be alive before the call it is meant to observe.
 */
#include "core/buffer/byte_buffer_ops.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "px6/px6_errors.h"
#include "tests/core/buffer/buffer_test_util.h"
#include "tests/core/buffer/pnm_oracle.h"

namespace {

using pxtest::Pattern;
using Calls = std::vector<std::pair<uint32_t, uint32_t>>;

// Bit x of a 1-bit row (most significant bit first).
bool Bit(const uint8_t* row, uint32_t x) { return (row[x / 8] >> (7 - x % 8)) & 1; }

// ---- row copy ----

TEST(CopyBufferTest, CopiesTheShorterRowLength) {
    // Source rows have 10 bytes and destination rows 6, and each side advances by its own length:
    // row 2 goes from offset 20 to offset 12. The destination holds exactly 18 bytes, so copying
    // whole source rows would run past its end.
    const std::vector<uint8_t> src = Pattern(10 * 3);
    std::vector<uint8_t> dst(6 * 3, 0);
    ASSERT_EQ(pxtest::ErrorOf(CopyBuffer, src.data(), 10, 3, 6, dst.data()), 0u);
    for (uint32_t y = 0; y < 3; ++y) EXPECT_EQ(0, std::memcmp(&dst[y * 6], &src[y * 10], 6));

    std::vector<uint8_t> wide(12 * 2, 0xAA);
    ASSERT_EQ(pxtest::ErrorOf(CopyBuffer, src.data(), 5, 2, 12, wide.data()), 0u);
    EXPECT_EQ(0, std::memcmp(&wide[12], &src[5], 5));
    EXPECT_EQ(wide[5], 0xAA);  // beyond the source row length nothing is written

    EXPECT_EQ(pxtest::ErrorOf(CopyBuffer, nullptr, 5, 2, 5, wide.data()), PX_ERR_BADARG);
    EXPECT_EQ(pxtest::ErrorOf(CopyBuffer, src.data(), 5, 2, 5, nullptr), PX_ERR_BADARG);
}

// ---- bitwise runs ----

TEST(BitwiseRuns, EveryByteOfEveryLengthAndOffset) {
    // Lengths around the word size and unaligned starting points.
    for (uint32_t n : {0u, 1u, 3u, 4u, 7u, 8u, 9u, 15u, 16u, 17u, 33u}) {
        for (uint32_t offset : {0u, 1u, 3u}) {
            // The 8 extra bytes absorb the largest offset, 3, and still leave a byte after the run
            // to check. Different seeds keep a and b from being equal, which would make AND and OR
            // indistinguishable.
            const std::vector<uint8_t> a = Pattern(n + 8, n), b = Pattern(n + 8, n + 100);
            std::vector<uint8_t> d(n + 8, 0x5C);
            const uint8_t* pa = a.data() + offset;
            const uint8_t* pb = b.data() + offset;
            uint8_t* pd = d.data() + offset;
            struct {
                bool (*op)(const uint8_t*, const uint8_t*, uint8_t*, uint32_t, OperationStatus&);
                uint8_t (*ref)(uint8_t, uint8_t);
            } ops[] = {
                {IntersectBuffers, [](uint8_t x, uint8_t y) { return uint8_t(x & y); }},
                {UnionBuffers, [](uint8_t x, uint8_t y) { return uint8_t(x | y); }},
                {XORBuffers, [](uint8_t x, uint8_t y) { return uint8_t(x ^ y); }},
            };
            for (const auto& o : ops) {
                // With n 0 the comparison loop is empty and pd[n] is the first byte, so an empty
                // run is shown to write nothing. No refill is needed between operations, as each
                // overwrites all n bytes.
                ASSERT_EQ(pxtest::ErrorOf(o.op, pa, pb, pd, n), 0u);
                for (uint32_t i = 0; i < n; ++i) ASSERT_EQ(pd[i], o.ref(pa[i], pb[i])) << n << "/" << offset;
                EXPECT_EQ(pd[n], 0x5C) << "byte after the run untouched";
            }
            ASSERT_EQ(pxtest::ErrorOf(CopyInvertedBuffer, pa, pd, n), 0u);
            for (uint32_t i = 0; i < n; ++i) ASSERT_EQ(pd[i], uint8_t(~pa[i]));
            std::vector<uint8_t> inv = a;
            ASSERT_EQ(pxtest::ErrorOf(InvertBuffer, inv.data() + offset, n), 0u);
            for (uint32_t i = 0; i < n; ++i) ASSERT_EQ(inv[offset + i], uint8_t(~a[offset + i]));
            EXPECT_EQ(inv[offset + n], a[offset + n]);
        }
    }
}

// The destination may be one of the sources or both. Seven bytes stay below an 8-byte word, and
// nine make one word plus a single byte.
TEST(BitwiseRuns, InPlaceAndErrors) {
    std::vector<uint8_t> a = Pattern(7);
    ASSERT_EQ(pxtest::ErrorOf(XORBuffers, a.data(), a.data(), a.data(), 7), 0u);  // a XOR a clears all seven bytes
    for (uint8_t v : a) EXPECT_EQ(v, 0);

    std::vector<uint8_t> x = Pattern(9, 1), y = Pattern(9, 2);
    const std::vector<uint8_t> x0 = x;
    ASSERT_EQ(pxtest::ErrorOf(UnionBuffers, x.data(), y.data(), x.data(), 9), 0u);  // dst = a
    for (int i = 0; i < 9; ++i) EXPECT_EQ(x[i], uint8_t(x0[i] | y[i]));

    uint8_t buf[4] = {1, 2, 3, 4};
    EXPECT_EQ(pxtest::ErrorOf(InvertBuffer, nullptr, 4), PX_ERR_BADARG);
    EXPECT_EQ(pxtest::ErrorOf(InvertBuffer, buf, 0), 0u);
    EXPECT_EQ(buf[0], 1);
    EXPECT_EQ(pxtest::ErrorOf(IntersectBuffers, buf, nullptr, buf, 4), PX_ERR_BADARG);
    EXPECT_EQ(pxtest::ErrorOf(UnionBuffers, nullptr, buf, buf, 4), PX_ERR_BADARG);
    EXPECT_EQ(pxtest::ErrorOf(XORBuffers, buf, buf, nullptr, 4), PX_ERR_BADARG);
    EXPECT_EQ(pxtest::ErrorOf(CopyInvertedBuffer, nullptr, buf, 4), PX_ERR_BADARG);
}

// ---- crops ----

// Reference 1-bit crop: the rectangle's bits moved to bit 0 of each row.
void ExpectCropBits(const std::vector<uint8_t>& src, uint32_t srcRowBytes, const std::vector<uint8_t>& dst,
                    uint32_t dstRowBytes, uint32_t left, uint32_t top, uint32_t cw, uint32_t ch) {
    // Crop pixel x is compared with source pixel left + x; for left 3, crop pixel 5 is source bit
    // 8, the top bit of the second byte. A failing ASSERT leaves only this helper, and the calling
    // test goes on.
    for (uint32_t y = 0; y < ch; ++y)
        for (uint32_t x = 0; x < cw; ++x)
            ASSERT_EQ(Bit(&dst[y * dstRowBytes], x), Bit(&src[(top + y) * srcRowBytes], left + x))
                << "left " << left << " width " << cw << " pixel " << x << "," << y;
}

TEST(Crop1BitTest, EveryOffsetAndWidthKeepsBitsAfterTheCrop) {
    const uint32_t iw = 37, ih = 6, srcRowBytes = 5;
    const std::vector<uint8_t> src = Pattern(srcRowBytes * ih, 9);
    for (uint32_t left = 1; left < iw; ++left) {
        // Byte-aligned offsets are left out because such a crop copies whole bytes, including bits
        // after the last pixel, and the check below that those bits stay unchanged would fail.
        if (left % 8 == 0) continue;
        for (uint32_t cw = 1; left + cw <= iw; ++cw) {
            // One byte more than the crop needs: a width of 9 takes (9 + 7) / 8 = 2 bytes and gets
            // 3, so a whole spare byte is checked besides the unused bits of the last one.
            const uint32_t dstRowBytes = (cw + 7) / 8 + 1;
            std::vector<uint8_t> dst(dstRowBytes * 3, 0xA5);
            ASSERT_EQ(
                pxtest::ErrorOf(Crop1Bit, src.data(), dst.data(), iw, ih, left, 2, cw, 3, srcRowBytes, dstRowBytes),
                0u);
            ExpectCropBits(src, srcRowBytes, dst, dstRowBytes, left, 2, cw, 3);
            for (uint32_t y = 0; y < 3; ++y)
                for (uint32_t x = cw; x < dstRowBytes * 8; ++x)
                    ASSERT_EQ(Bit(&dst[y * dstRowBytes], x), ((0xA5 >> (7 - x % 8)) & 1) != 0)
                        << "bit after the crop changed: left " << left << " width " << cw;
        }
    }
}

TEST(Crop1BitTest, ByteAlignedCropCopiesWholeBytes) {
    // left 8, width 12: two whole bytes per row, the padding bits after
    // pixel 11 coming from the source.
    const uint32_t iw = 32, ih = 4, rowBytes = 4;
    // Row 1 starts at byte 4 and 8 pixels skip one byte more, so the output rows begin at source
    // bytes 5 and 9.
    const std::vector<uint8_t> src = Pattern(rowBytes * ih, 3);
    std::vector<uint8_t> dst(2 * 2, 0);
    ASSERT_EQ(pxtest::ErrorOf(Crop1Bit, src.data(), dst.data(), iw, ih, 8, 1, 12, 2, rowBytes, 2), 0u);
    EXPECT_EQ(dst[0], src[rowBytes + 1]);
    EXPECT_EQ(dst[1], src[rowBytes + 2]);
    EXPECT_EQ(dst[2], src[2 * rowBytes + 1]);
    EXPECT_EQ(dst[3], src[2 * rowBytes + 2]);
}

// Pixels 3 to 14 are taken: eight fill the first output byte, four the upper half of the second.
// Running with 0x00 and then 0x0F in that byte shows that its lower half is neither set nor
// cleared.
TEST(Crop1BitTest, LeftThreeKeepsLastFourBitsOfSecondByte) {
    const uint32_t iw = 32, ih = 1;
    const std::vector<uint8_t> src = {0xFF, 0xFF, 0xFF, 0xFF};
    std::vector<uint8_t> dst = {0x00, 0x00};
    ASSERT_EQ(pxtest::ErrorOf(Crop1Bit, src.data(), dst.data(), iw, ih, 3, 0, 12, 1, 4, 2), 0u);
    EXPECT_EQ(dst[0], 0xFF);
    EXPECT_EQ(dst[1], 0xF0);  // bits 12-15 kept as 0
    dst = {0x00, 0x0F};
    ASSERT_EQ(pxtest::ErrorOf(Crop1Bit, src.data(), dst.data(), iw, ih, 3, 0, 12, 1, 4, 2), 0u);
    EXPECT_EQ(dst[1], 0xFF);  // ... and as 1
}

TEST(Crop1BitTest, ArgumentChecks) {
    const uint32_t iw = 20, ih = 5, srcRowBytes = 3;
    std::vector<uint8_t> src = Pattern(srcRowBytes * ih), dst(32, 0x77);
    // The first case touches the limits exactly: 3 + 17 = 20 and 1 + 4 = 5. A start at the image's
    // width or height is refused even for an empty crop, although 20 + 0 does not exceed 20. In
    // the huge case 3 + 0xFFFFFFFE wraps to 1 in 32 bits, so a test of the plain sum would accept
    // it.
    struct Case {
        const char* what;
        const uint8_t* s;
        uint8_t* d;
        uint32_t left, top, cw, ch, srb, drb;
        uint32_t error;
    } cases[] = {
        {"fits", src.data(), dst.data(), 3, 1, 17, 4, 3, 3, 0},
        {"height 0 writes nothing", src.data(), dst.data(), 3, 1, 5, 0, 3, 1, 0},
        {"src = dst", src.data(), src.data(), 0, 0, 1, 1, 3, 3, PX_ERR_BADARG},
        {"src NULL", nullptr, dst.data(), 0, 0, 1, 1, 3, 3, PX_ERR_BADARG},
        {"left at width", src.data(), dst.data(), 20, 0, 0, 1, 3, 3, PX_ERR_BADARG},
        {"top at height", src.data(), dst.data(), 0, 5, 1, 0, 3, 3, PX_ERR_BADARG},
        {"one past the right edge", src.data(), dst.data(), 3, 0, 18, 1, 3, 3, PX_ERR_BADARG},
        {"one past the bottom", src.data(), dst.data(), 0, 1, 1, 5, 3, 3, PX_ERR_BADARG},
        {"huge width wraps", src.data(), dst.data(), 3, 0, 0xFFFFFFFEu, 1, 3, 3, PX_ERR_BADARG},
        {"source rows short", src.data(), dst.data(), 0, 0, 4, 1, 2, 3, PX_ERR_BADARG},
        {"destination rows short", src.data(), dst.data(), 3, 0, 17, 1, 3, 2, PX_ERR_BADARG},
    };
    for (const Case& t : cases) {
        // Taken anew for each case, because the accepted first crop changes dst.
        std::vector<uint8_t> before = dst;
        EXPECT_EQ(pxtest::ErrorOf(Crop1Bit, t.s, t.d, iw, ih, t.left, t.top, t.cw, t.ch, t.srb, t.drb), t.error)
            << t.what;
        if (t.ch == 0 || t.error) {
            EXPECT_EQ(dst, before) << t.what;
        }
    }
}

// Progress counts rows of the source image, not of the crop: two rows are cropped out of four, yet
// the log runs from 0 to 3 with a total of 4.
TEST(Crop1BitTest, UnalignedCropReportsEverySourceRowAndCancels) {
    const uint32_t iw = 16, ih = 4;
    const std::vector<uint8_t> src = Pattern(2 * ih);
    std::vector<uint8_t> dst(4, 0);
    {
        pxtest::ScopedProgress progress;
        ASSERT_EQ(pxtest::ErrorOf(Crop1Bit, src.data(), dst.data(), iw, ih, 1, 1, 8, 2, 2, 2), 0u);
        EXPECT_EQ(progress.log.calls, (Calls{{0, 4}, {1, 4}, {2, 4}, {3, 4}}));
    }
    {
        pxtest::ScopedProgress progress;
        ASSERT_EQ(pxtest::ErrorOf(Crop1Bit, src.data(), dst.data(), iw, ih, 8, 1, 8, 2, 2, 2), 0u);
        EXPECT_TRUE(progress.log.calls.empty()) << "whole-byte crops report nothing";
    }
    {
        pxtest::ScopedProgress progress(1);
        EXPECT_EQ(pxtest::ErrorOf(Crop1Bit, src.data(), dst.data(), iw, ih, 1, 0, 8, 4, 2, 2), PX_ERR_CANCELLED);
    }
}

TEST(CropImageTest, CopiesTheRectangleAndChecksEdges) {
    // Pixels of 3 bytes use 18 of the 20 bytes in a source row. The crop starts at pixel 2, byte
    // 6, and its 3 pixels take 9 bytes, which leaves the tenth byte of a destination row
    // unwritten.
    const uint32_t iw = 6, ih = 4, bpp = 3, srcRowBytes = 20;
    const std::vector<uint8_t> src = Pattern(srcRowBytes * ih);
    std::vector<uint8_t> dst(10 * 2, 0);
    {
        pxtest::ScopedProgress progress;
        ASSERT_EQ(pxtest::ErrorOf(CropImage, src.data(), dst.data(), iw, ih, bpp, 2, 1, 3, 2, srcRowBytes, 10), 0u);
        EXPECT_EQ(progress.log.calls, (Calls{{0, 4}, {1, 4}, {2, 4}, {3, 4}}));
    }
    for (uint32_t y = 0; y < 2; ++y) EXPECT_EQ(0, std::memcmp(&dst[y * 10], &src[(1 + y) * srcRowBytes + 6], 9));
    EXPECT_EQ(dst[9], 0);

    // Here 2 + 5 is 7 for a width of 6, while 15 bytes per destination row are just enough. Next,
    // 17 bytes cannot hold a source row of 18, nor 10 bytes a crop row of 12.
    EXPECT_EQ(pxtest::ErrorOf(CropImage, src.data(), dst.data(), iw, ih, bpp, 2, 1, 5, 2, srcRowBytes, 15),
              PX_ERR_BADARG)
        << "one pixel past the right edge";
    EXPECT_EQ(pxtest::ErrorOf(CropImage, src.data(), dst.data(), iw, ih, bpp, 0, 0, 3, 2, 17, 10), PX_ERR_BADARG)
        << "source rows shorter than the image";
    EXPECT_EQ(pxtest::ErrorOf(CropImage, src.data(), dst.data(), iw, ih, bpp, 0, 0, 4, 2, srcRowBytes, 10),
              PX_ERR_BADARG)
        << "destination rows shorter than the crop";
    pxtest::ScopedProgress cancel(0);
    EXPECT_EQ(pxtest::ErrorOf(CropImage, src.data(), dst.data(), iw, ih, bpp, 0, 0, 1, 1, srcRowBytes, 10),
              PX_ERR_CANCELLED);
}

// ---- vertical flip ----

TEST(VerticalFlipTest, ExchangesRowsAndReportsEveryPair) {
    const uint32_t rowBytes = 7, h = 5;
    std::vector<uint8_t> buf = Pattern(rowBytes * h);
    const std::vector<uint8_t> before = buf;
    pxtest::ScopedProgress progress;
    ASSERT_EQ(pxtest::ErrorOf(VerticalFlipImage, buf.data(), rowBytes, h), 0u);
    // Row y receives old row 4 - y, and the middle row 2 stays in place. The log advances by two,
    // 0, 2 and 4 of 5, because an exchange settles two rows.
    for (uint32_t y = 0; y < h; ++y) EXPECT_EQ(0, std::memcmp(&buf[y * rowBytes], &before[(h - 1 - y) * rowBytes], rowBytes));
    EXPECT_EQ(progress.log.calls, (Calls{{0, 5}, {2, 5}, {4, 5}}));
}

TEST(VerticalFlipTest, EdgeCasesAndErrors) {
    std::vector<uint8_t> row = Pattern(9);
    const std::vector<uint8_t> before = row;
    EXPECT_EQ(pxtest::ErrorOf(VerticalFlipImage, row.data(), 9, 1), 0u);
    EXPECT_EQ(row, before);
    EXPECT_EQ(pxtest::ErrorOf(VerticalFlipImage, nullptr, 9, 1), PX_ERR_BADARG);
    EXPECT_EQ(pxtest::ErrorOf(VerticalFlipImage, row.data(), 0, 1), PX_ERR_OUTOFMEMORY);
    {
        // Cancelling does not roll back: old row 3 is already in row 0 when the flip stops, so a
        // cancelled image is partly flipped.
        pxtest::ScopedProgress progress(0);
        std::vector<uint8_t> buf = Pattern(4 * 4);
        const std::vector<uint8_t> b0 = buf;
        EXPECT_EQ(pxtest::ErrorOf(VerticalFlipImage, buf.data(), 4, 4), PX_ERR_CANCELLED);
        EXPECT_EQ(0, std::memcmp(&buf[0], &b0[12], 4));  // the first exchange stays done
        EXPECT_EQ(0, std::memcmp(&buf[4], &b0[4], 4));
    }
}

TEST(VerticalFlipTest, MatchesImageMagickFlip) {
    if (!pxtest::HaveImageMagick()) GTEST_SKIP() << "ImageMagick not installed";
    const uint32_t w = 11, h = 8;
    const std::vector<uint8_t> image = Pattern(w * h * 3, 5);
    std::vector<uint8_t> expected;
    ASSERT_TRUE(pxtest::ImageMagickTransform("-flip", w, h, 3, image, &expected));
    std::vector<uint8_t> ours = image;
    ASSERT_EQ(pxtest::ErrorOf(VerticalFlipImage, ours.data(), w * 3, h), 0u);
    EXPECT_EQ(ours, expected);
}

// ---- 1-bit mirror ----

TEST(FlipHorizontal1BitTest, WidthTenMovesBitsZeroAndOneToEightAndNine) {
    // Pixel x moves to 9 - x, so the set pixels 0 and 1 land on 9 and 8, the top bits of the
    // second byte.
    std::vector<uint8_t> row = {0xC0, 0x00, 0x77};  // third byte lies beyond the row's used bytes
    ASSERT_EQ(pxtest::ErrorOf(FlipHorizontal1Bit, row.data(), 10, 1, 3), 0u);
    EXPECT_EQ(row[0], 0x00);
    EXPECT_EQ(row[1], 0xC0);  // bits 8 and 9 set, the six padding bits 0
    EXPECT_EQ(row[2], 0x77);
}

TEST(FlipHorizontal1BitTest, EveryWidthMirrorsAndMatchesImageMagick) {
    for (uint32_t w = 1; w <= 40; ++w) {
        const uint32_t rowBytes = (w + 7) / 8 + 1, h = 3;
        std::vector<uint8_t> buf = Pattern(rowBytes * h, w);
        const std::vector<uint8_t> before = buf;
        ASSERT_EQ(pxtest::ErrorOf(FlipHorizontal1Bit, buf.data(), w, h, rowBytes), 0u);
        for (uint32_t y = 0; y < h; ++y) {
            for (uint32_t x = 0; x < w; ++x)
                ASSERT_EQ(Bit(&buf[y * rowBytes], x), Bit(&before[y * rowBytes], w - 1 - x)) << w;
            // The pattern fills the padding as well, so the mirror has to clear it; for width 10
            // these are bits 10 to 15.
            for (uint32_t x = w; x < ((w + 7) / 8) * 8; ++x) ASSERT_FALSE(Bit(&buf[y * rowBytes], x)) << "padding";
            EXPECT_EQ(buf[y * rowBytes + rowBytes - 1], before[y * rowBytes + rowBytes - 1]);
        }
    }
    // A plain return instead of GTEST_SKIP keeps the test reported as passed for the 40 widths
    // already checked.
    if (!pxtest::HaveImageMagick()) return;
    // ImageMagick on the same image unpacked to gray bytes.
    const uint32_t w = 21, h = 4, rowBytes = 3;
    std::vector<uint8_t> bits = Pattern(rowBytes * h, 77);
    std::vector<uint8_t> gray(w * h);
    // The bits are expanded before the mirror runs, since it works in place and would destroy the
    // input meant for ImageMagick.
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) gray[y * w + x] = Bit(&bits[y * rowBytes], x) ? 255 : 0;
    std::vector<uint8_t> expected;
    ASSERT_TRUE(pxtest::ImageMagickTransform("-flop", w, h, 1, gray, &expected));
    ASSERT_EQ(pxtest::ErrorOf(FlipHorizontal1Bit, bits.data(), w, h, rowBytes), 0u);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) EXPECT_EQ(Bit(&bits[y * rowBytes], x) ? 255 : 0, expected[y * w + x]);
}

TEST(FlipHorizontal1BitTest, ErrorsAndNoProgress) {
    // Width 0 succeeds even with a null pointer, while the next call, with 8 pixels, is refused
    // for it. In the third call 17 pixels need 3 bytes and the row has 2.
    EXPECT_EQ(pxtest::ErrorOf(FlipHorizontal1Bit, nullptr, 0, 5, 1), 0u) << "an empty image succeeds at once";
    EXPECT_EQ(pxtest::ErrorOf(FlipHorizontal1Bit, nullptr, 8, 1, 1), PX_ERR_BADARG);
    std::vector<uint8_t> buf = Pattern(8);
    EXPECT_EQ(pxtest::ErrorOf(FlipHorizontal1Bit, buf.data(), 17, 2, 2), PX_ERR_BADARG)
        << "rows shorter than the pixels";
    pxtest::ScopedProgress progress;
    EXPECT_EQ(pxtest::ErrorOf(FlipHorizontal1Bit, buf.data(), 12, 4, 2), 0u);
    EXPECT_TRUE(progress.log.calls.empty());
}

TEST(ShiftRowBitsLeftTest, ShiftsAsOneBitString) {
    for (uint32_t k = 1; k <= 7; ++k) {
        std::vector<uint8_t> row = {0x81, 0x42, 0xFF};
        // The bytes are joined into one 24-bit number as the reference. For k 1, 0x8142FF becomes
        // 0x0285FE: the top bit drops out, each byte takes over the top bit of the next, and a 0
        // enters at the right.
        const uint32_t before = (0x81u << 16) | (0x42u << 8) | 0xFFu;
        ShiftRowBitsLeft(row.data(), 3, k);
        const uint32_t expected = (before << k) & 0xFFFFFFu;
        EXPECT_EQ(row[0], (expected >> 16) & 0xFF) << k;
        EXPECT_EQ(row[1], (expected >> 8) & 0xFF) << k;
        EXPECT_EQ(row[2], expected & 0xFF) << k;
    }
}

}  // namespace
