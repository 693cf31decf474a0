/*
 * Checks GetImageBorder, which finds the inclusive rectangle around the pixels that differ from a
 * border colour. Apart from the argument errors, the cases paint a small bitmap, run it through
 * one helper with a fresh status, and compare success, error code and edges. With flags 0, palette
 * and true-colour images take the border colour from their corner pixels, and kBorderColourGiven
 * takes it from the argument instead. One-bit images use the argument even with flags 0. The
 * rectangle is checked after some failures too, because a failed call can still have written part
 * or all of it.
 */
#include "core/border.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/thread_state.h"
#include "support/test_support.h"

namespace {

struct Image {
    uint32_t width, height, bpp, rowBytes;
    std::vector<uint8_t> bytes;

    // Rows are padded to a multiple of 4 bytes: 10 pixels of 24 bits need 30 bytes and get 32. The
    // padding stays 0 whatever the fill, since only real pixels are painted.
    Image(uint32_t w, uint32_t h, uint32_t bits, uint32_t fill = 0)
        : width(w), height(h), bpp(bits), rowBytes(((w * bits + 7) / 8 + 3) & ~3u), bytes(rowBytes * h, 0) {
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x) Set(x, y, fill);
    }
    // One-bit pixels run from the high bit down, so x = 9 is bit 0x40 of byte 1. Wider pixels are
    // stored low byte first, so byte 0 of a pixel is v & 0xFF. No bounds check: x and y must lie
    // inside the image.
    void Set(uint32_t x, uint32_t y, uint32_t v) {
        uint8_t* row = bytes.data() + static_cast<size_t>(y) * rowBytes;
        if (bpp == 1) {
            const uint8_t bit = static_cast<uint8_t>(0x80 >> (x & 7));
            row[x / 8] = static_cast<uint8_t>(v ? (row[x / 8] | bit) : (row[x / 8] & ~bit));
        } else {
            for (uint32_t i = 0; i < bpp / 8; ++i) row[x * (bpp / 8) + i] = static_cast<uint8_t>(v >> (8 * i));
        }
    }
};

struct Result {
    BOOL ok;
    uint32_t error;
    RECT rect;
};

Result Border(const Image& img, uint32_t colour, uint32_t flags, uint32_t tolerance = 0, const RGBQUAD* pal = nullptr) {
    Result r{};
    // No edge of a found rectangle is -1, so a field still holding it after the call was not
    // written.
    r.rect = RECT{-1, -1, -1, -1};
    OperationStatus st;
    r.ok = GetImageBorder(st, img.bytes.data(), img.width, img.height, img.bpp, img.rowBytes, pal, tolerance, colour,
                          &r.rect, flags);
    r.error = st.error;
    return r;
}

void ExpectRect(const RECT& r, LONG left, LONG top, LONG right, LONG bottom) {
    EXPECT_EQ(r.left, left);
    EXPECT_EQ(r.top, top);
    EXPECT_EQ(r.right, right);
    EXPECT_EQ(r.bottom, bottom);
}

const uint32_t kWhite = 0xFFFFFF;

TEST(GetImageBorder, SinglePixelFromCorners) {
    Image img(10, 8, 24, kWhite);
    img.Set(5, 3, 0);
    Result r = Border(img, 0, 0);
    ASSERT_TRUE(r.ok);
    ExpectRect(r.rect, 5, 3, 5, 3);  // inclusive: the one content pixel
}

TEST(GetImageBorder, ContentInTheLastRowAndColumnIsFound) {
    for (uint32_t bpp : {8u, 24u, 32u}) {
        Image img(6, 5, bpp, bpp == 8 ? 1 : kWhite);
        img.Set(2, 1, bpp == 8 ? 0 : 0x000000);
        // Content sits at two opposite corners of the expected rectangle, so the right edge 4
        // comes from the bottom content row alone. A column scan that stopped one row early would
        // give 2.
        img.Set(4, 3, bpp == 8 ? 2 : 0x0000FF);  // on the last content row: its column must count
        std::vector<RGBQUAD> pal(256, RGBQUAD{0, 0, 0, 0});
        pal[1] = RGBQUAD{255, 255, 255, 0};
        pal[2] = RGBQUAD{0, 0, 255, 0};
        Result r = Border(img, 0, 0, 0, pal.data());
        ASSERT_TRUE(r.ok) << bpp;
        ExpectRect(r.rect, 2, 1, 4, 3);
    }
    // Content reaching the image's last column and row.
    Image img(6, 5, 24, kWhite);
    img.Set(1, 1, 0);
    img.Set(5, 4, 0);
    img.Set(5, 0, kWhite);
    Result r = Border(img, 0, 0);
    // The corners: c00, c10 white, c11 black: c00 matches two of three.
    ASSERT_TRUE(r.ok);
    ExpectRect(r.rect, 1, 1, 5, 4);
}

TEST(GetImageBorder, NoBorderGivesTheWholeImage) {
    Image img(7, 4, 24, 0x102030);
    for (uint32_t y = 0; y < 4; ++y) img.Set(0, y, kWhite);  // content all over the left column
    // The white column already fixes left, top and bottom; this pixel is what carries the right
    // edge out to column 6.
    img.Set(6, 3, 0);
    Result r = Border(img, 0x102030, kBorderColourGiven);
    ASSERT_TRUE(r.ok);
    ExpectRect(r.rect, 0, 0, 6, 3);
}

TEST(GetImageBorder, CornerRules) {
    // white, white, black, black (top-left, top-right, bottom-left, bottom-right): no agreement.
    Image img(4, 4, 24, kWhite);
    img.Set(0, 3, 0);
    img.Set(3, 3, 0);
    Result r = Border(img, 0, 0);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, PX_ERR_NOBORDER);
    // The call fails, yet the rectangle is filled in with the whole image.
    ExpectRect(r.rect, 0, 0, 3, 3);
    // black, white, white, white: c10 decides, white is the border.
    Image img2(5, 5, 24, kWhite);
    img2.Set(0, 0, 0);
    r = Border(img2, 0, 0);
    ASSERT_TRUE(r.ok);
    // White wins, so the odd corner is itself the only content.
    ExpectRect(r.rect, 0, 0, 0, 0);
}

TEST(GetImageBorder, ToleranceAndGivenColour) {
    Image img(5, 5, 24, 0x646464);  // (100, 100, 100)
    img.Set(0, 0, 0x646465);        // byte 0 is 101
    img.Set(2, 2, 0);
    Result r = Border(img, 0x646464, kBorderColourGiven, 3);
    ASSERT_TRUE(r.ok);
    // Byte 0 of the corner is off by 1, within the tolerance of 3, so it counts as border and only
    // the black pixel remains.
    ExpectRect(r.rect, 2, 2, 2, 2);
    r = Border(img, 0x646464, kBorderColourGiven, 0);
    ASSERT_TRUE(r.ok);
    // With tolerance 0 the same corner is content, which pulls left and top out to 0.
    ExpectRect(r.rect, 0, 0, 2, 2);
    // Byte 3 of the colour argument counts only in the equality test: with a
    // tolerance the colours still match, without one nothing is border.
    r = Border(img, 0xFF646464, kBorderColourGiven, 3);
    ExpectRect(r.rect, 2, 2, 2, 2);
    r = Border(img, 0xFF646464, kBorderColourGiven, 0);
    // No pixel equals the colour, so everything is content and the result is the whole image.
    ExpectRect(r.rect, 0, 0, 4, 4);
    // Bytes 0 and 2 exchanged with flag 2.
    Image bgr(4, 4, 32, 0x0000FF);
    bgr.Set(1, 2, 0);
    // The pixels hold FF 00 00 in bytes 0 to 2. The argument 0xFF0000 has its FF in byte 2, so it
    // matches only after the exchange; the call without the flag further down finds no border at
    // all.
    r = Border(bgr, 0xFF0000, kBorderColourGiven | kBorderColourSwap);
    ASSERT_TRUE(r.ok);
    ExpectRect(r.rect, 1, 2, 1, 2);
    r = Border(bgr, 0xFF0000, kBorderColourGiven);
    ExpectRect(r.rect, 0, 0, 3, 3);
}

TEST(GetImageBorder, PaletteImages) {
    std::vector<RGBQUAD> pal(256, RGBQUAD{0, 0, 0, 0});
    pal[255] = RGBQUAD{9, 9, 9, 0};
    pal[7] = RGBQUAD{9, 9, 9, 0};  // same colour as 255
    Image img(6, 4, 8, 7);
    img.Set(3, 1, 1);
    // Index 300 means 255, whose colour is that of index 7.
    Result r = Border(img, 300, kBorderColourGiven, 0, pal.data());
    ASSERT_TRUE(r.ok);
    ExpectRect(r.rect, 3, 1, 3, 1);
    // An 8-bit image cannot be resolved without a palette, so a null one is an argument error.
    r = Border(img, 0, 0, 0, nullptr);
    EXPECT_EQ(r.error, PX_ERR_BADARG);

    // A palette of 16 entries: only the entries the pixels use are read.
    std::vector<RGBQUAD> shortPal(16, RGBQUAD{200, 200, 200, 0});
    shortPal[3] = RGBQUAD{1, 2, 3, 0};
    Image small(5, 5, 8, 0);
    small.Set(1, 3, 3);
    r = Border(small, 0, 0, 0, shortPal.data());
    ASSERT_TRUE(r.ok);
    ExpectRect(r.rect, 1, 3, 1, 3);
}

TEST(GetImageBorder, OneBitImages) {
    Image img(12, 5, 1, 0);
    Result r = Border(img, 0, 0);
    ASSERT_TRUE(r.ok);
    // An image with no content still succeeds; the rectangle collapses onto the last pixel, (width
    // - 1, height - 1).
    ExpectRect(r.rect, 11, 4, 11, 4);  // all border
    img.Set(9, 2, 1);
    img.Set(10, 4, 1);
    r = Border(img, 5, 0);  // any colour but 1 means bit 0
    ASSERT_TRUE(r.ok);
    ExpectRect(r.rect, 9, 2, 10, 4);
    Image ones(9, 3, 1, 1);
    ones.Set(0, 1, 0);
    // Here bit 1 is the border, so the zero padding after column 8 would look like content if it
    // were scanned. The right edge of 0 shows that it is not.
    r = Border(ones, 1, 0);
    ExpectRect(r.rect, 0, 1, 0, 1);
}

TEST(GetImageBorder, Errors) {
    Image img(4, 4, 24, 0);
    RECT rect;
    // Each entry spoils one argument of an otherwise valid 4 x 4 call. Four 24-bit pixels need 12
    // bytes, so a row size of 11 is refused; depths 16 and 4 are not supported.
    struct Case {
        const uint8_t* buf;
        uint32_t width, height, bpp, rowBytes;
        RECT* rect;
    } cases[] = {
        {nullptr, 4, 4, 24, 12, &rect}, {img.bytes.data(), 4, 4, 24, 12, nullptr}, {img.bytes.data(), 4, 4, 16, 12, &rect},
        {img.bytes.data(), 4, 4, 4, 12, &rect}, {img.bytes.data(), 0, 4, 24, 12, &rect},
        {img.bytes.data(), 4, 4, 24, 11, &rect},  // rows narrower than the pixels
    };
    for (const Case& c : cases) {
        OperationStatus st;
        EXPECT_FALSE(GetImageBorder(st, c.buf, c.width, c.height, c.bpp, c.rowBytes, nullptr, 0, 0, c.rect, 0));
        EXPECT_EQ(st.error, PX_ERR_BADARG) << c.bpp << " " << c.width << " " << c.rowBytes;
    }
}

TEST(GetImageBorder, ProgressAndCancel) {
    Image img(6, 6, 24, kWhite);
    img.Set(2, 3, 0);
    pxtest::ProgressLog log;
    // The callback gets the address of a local log, so it has to be unregistered before the test
    // returns. The checks are EXPECT_ because a failing ASSERT_ would leave early and skip that.
    SetProgressCallback(pxtest::LogProgress, reinterpret_cast<UINT_PTR>(&log));
    pxtest::ScopedNesting asTheExport;
    Result r = Border(img, 0, 0);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(log.calls, (std::vector<std::pair<uint32_t, uint32_t>>{{0, 4}, {1, 4}, {2, 4}, {3, 4}}));
    // Clears the log in place, so the address already registered stays valid.
    log = {};
    log.cancelAfter = 1;  // the second report cancels
    r = Border(img, 0, 0);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, PX_ERR_CANCELLED);
    // Top and bottom are already known when the cancel takes effect, and they stay in the
    // rectangle although the call fails.
    EXPECT_EQ(r.rect.top, 3);
    EXPECT_EQ(r.rect.bottom, 3);
    EXPECT_EQ(r.rect.left, -1);  // not reached
    SetProgressCallback(nullptr, 0);
}

}  // namespace
