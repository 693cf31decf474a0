// Black-box tests of the DIB, colour-matcher and border exports through the
// public header and the shared library.
#include <gtest/gtest.h>

#include <px6.h>

#include <cstring>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// The tests build bitmaps in global memory blocks, either by hand or through the library's
// builders, read them back through the query and reader exports, and compare the bytes. Colours
// are given as red, green, blue and stored as B, G, R, both in palettes and in 24-bit pixels.
// Blocks made by either route are freed by the test that asked for them. The later tests cover the
// colour matcher, whose handle has its own destroy call, and the border search, which works on
// plain pixel rows.
RGBQUAD Quad(BYTE r, BYTE g, BYTE b) { return RGBQUAD{b, g, r, 0}; }

// A packed DIB in a global block: header, table, pixel bytes.
HGLOBAL MakeDib(LONG width, LONG height, WORD bits, DWORD compression, const std::vector<RGBQUAD>& table,
                const Bytes& pixels, const std::vector<DWORD>& masks = {}) {
    // The parts lie in the order header, masks, table, pixels. The 5 x 3 image with 16 table
    // entries in the Queries test takes 40 + 0 + 64 + 24 = 128 bytes.
    const size_t size = 40 + 4 * masks.size() + 4 * table.size() + pixels.size();
    // GPTR gives fixed, zero-filled memory: the handle can be used directly as a pointer, and
    // header fields not set below are 0.
    HGLOBAL block = GlobalAlloc(GPTR, size);
    auto* h = static_cast<BITMAPINFOHEADER*>(block);
    h->biSize = 40;
    h->biWidth = width;
    h->biHeight = height;
    h->biPlanes = 1;
    h->biBitCount = bits;
    h->biCompression = compression;
    h->biSizeImage = static_cast<DWORD>(pixels.size());
    h->biClrUsed = static_cast<DWORD>(table.size());
    uint8_t* p = static_cast<uint8_t*>(block) + 40;
    if (!masks.empty()) std::memcpy(p, masks.data(), 4 * masks.size());
    p += 4 * masks.size();
    if (!table.empty()) std::memcpy(p, table.data(), 4 * table.size());
    p += 4 * table.size();
    if (!pixels.empty()) std::memcpy(p, pixels.data(), pixels.size());
    return block;
}

// A size is header plus table plus rows padded to 4 bytes. For 10 x 10 at 8 bits that is 40 + 1024
// + 12 x 10 = 1184; at 24 bits a row of 30 bytes is padded to 32, giving 40 + 320 = 360. Sizes too
// large for the result are refused with 0 instead of wrapping.
TEST(DibExports, Sizes) {
    EXPECT_EQ(px6_GetPXDIBSize(10, 10, 8, 256), 1184u);
    EXPECT_EQ(px6_GetLastError(), 0u);
    EXPECT_EQ(px6_GetPXDIBSize(10, 10, 1, 2), 88u);
    EXPECT_EQ(px6_GetPXDIBSize(10, 10, 24, 0), 360u);
    EXPECT_EQ(px6_GetPXDIBSize(10, 10, 16, 0), 0u);
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    EXPECT_EQ(px6_GetPXDIBSize(0x7FFFFFFF, 0x7FFFFFFF, 32, 0), 0u);
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    EXPECT_EQ(px6_GetDIBRowStride(7, 24), 24u);
    EXPECT_EQ(px6_GetDIBRowStride(9, 1), 4u);
    EXPECT_EQ(px6_GetLastError(), 0u);
    EXPECT_EQ(px6_GetDIBRowStride(0xFFFFFFFFu, 32), 0u);
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
}

TEST(DibExports, RGBToDIBStoresTheBottomRowFirst) {
    const BYTE rows[] = {255, 0, 0, 0, 0, 255};  // top red, bottom blue
    HGLOBAL dib = px6_RGBToDIB(rows, 1, 2, 3, nullptr, 0);
    ASSERT_NE(dib, nullptr);
    EXPECT_EQ(px6_GetLastError(), 0u);
    const BYTE* p = static_cast<const BYTE*>(dib) + 40;
    // The bottom row comes first, as blue in B, G, R order, with one byte of padding to bring 3
    // bytes up to 4.
    EXPECT_EQ(Bytes(p, p + 4), (Bytes{255, 0, 0, 0}));
    EXPECT_EQ(Bytes(p + 4, p + 8), (Bytes{0, 0, 255, 0}));
    BYTE back[6];
    ASSERT_TRUE(px6_DIBToRGB(dib, back));
    EXPECT_EQ(Bytes(back, back + 6), Bytes(rows, rows + 6));
    GlobalFree(dib);
}

TEST(DibExports, BuildersIntoACallersBlockAndErrors) {
    const BYTE idx[] = {0, 1, 1, 0, 1, 0};
    const RGBQUAD pal[2] = {Quad(0, 0, 0), Quad(255, 255, 255)};
    const DWORD size = px6_GetPXDIBSize(3, 2, 4, 2);
    HGLOBAL dest = GlobalAlloc(GPTR, size);
    // When the caller supplies a block, the same handle comes back and no second block has to be
    // freed.
    EXPECT_EQ(px6_8BitToDIB(idx, 3, 2, 3, 2, 4, pal, dest, 0), dest);
    DWORD bits = 0;
    EXPECT_TRUE(px6_DIBBitCount(dest, &bits));
    EXPECT_EQ(bits, 4u);
    BYTE out[6];
    RGBQUAD outPal[256];
    DWORD count = 0;
    ASSERT_TRUE(px6_DIBToColormapped(dest, 8, &count, outPal, out));
    EXPECT_EQ(Bytes(out, out + 6), Bytes(idx, idx + 6));
    EXPECT_EQ(count, 2u);
    GlobalFree(dest);

    const BYTE one[2] = {0xFF, 0x80};
    // Nine 1-bit pixels need 2 bytes, so a stride of 1 is refused and the same call with 2
    // succeeds. The block is then 40 + 8 + 4 = 52 bytes.
    EXPECT_EQ(px6_1BitToDIB(one, 9, 1, 1, pal, nullptr, 0), nullptr);
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    HGLOBAL d1 = px6_1BitToDIB(one, 9, 1, 2, pal, nullptr, 0);
    ASSERT_NE(d1, nullptr);
    EXPECT_EQ(GlobalSize(d1), 52u);
    GlobalFree(d1);

    // The words hold 5 bits a channel with blue lowest: 0x7FFF is white and 0x001F pure blue. The
    // full value 31 comes back as 255.
    const WORD words[2] = {0x7FFF, 0x001F};
    HGLOBAL d16 = px6_RGB16ToDIB(words, 2, 1, 4, nullptr, 0);
    ASSERT_NE(d16, nullptr);
    BYTE rgb[6];
    ASSERT_TRUE(px6_DIBToRGB(d16, rgb));
    EXPECT_EQ(Bytes(rgb, rgb + 6), (Bytes{255, 255, 255, 0, 0, 255}));
    GlobalFree(d16);

    const BYTE rgba[4] = {1, 2, 3, 4};
    HGLOBAL d32 = px6_RGBAToDIB(rgba, 1, 1, 4, nullptr, 0);
    ASSERT_NE(d32, nullptr);
    BYTE back[4];
    // The alpha argument 200 does not replace the stored value 4. In the Readers test a 24-bit
    // image has no alpha of its own, and there the argument is what gets written.
    ASSERT_TRUE(px6_DIBToRGBA(d32, 200, back));
    EXPECT_EQ(Bytes(back, back + 4), (Bytes{1, 2, 3, 4}));
    GlobalFree(d32);
    EXPECT_EQ(px6_RGBAToDIB(nullptr, 1, 1, 4, nullptr, 0), nullptr);
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
}

TEST(DibExports, Queries) {
    // The negative height marks a top-down image and is reported with its sign. A row of 5 bytes
    // is padded to 8, so three rows take 24 bytes.
    HGLOBAL dib = MakeDib(5, -3, 8, BI_RGB, std::vector<RGBQUAD>(16), Bytes(24));
    INT w = 0, h = 0;
    DWORD bits = 0, count = 0;
    EXPECT_TRUE(px6_DIBWidth(dib, &w));
    EXPECT_TRUE(px6_DIBHeight(dib, &h));
    EXPECT_TRUE(px6_DIBBitCount(dib, &bits));
    EXPECT_EQ(w, 5);
    EXPECT_EQ(h, -3);
    EXPECT_EQ(bits, 8u);
    EXPECT_EQ(px6_DIBPixelStart(dib), static_cast<BYTE*>(dib) + 40 + 64);
    // A successful palette query leaves the last error alone.
    px6_SetLastError(PX_ERR_WRITE, "test");
    EXPECT_EQ(reinterpret_cast<BYTE*>(px6_GetDIBPalette(dib, &count)), static_cast<BYTE*>(dib) + 40);
    EXPECT_EQ(count, 16u);
    EXPECT_EQ(px6_GetLastError(), PX_ERR_WRITE);

    static_cast<BITMAPINFOHEADER*>(dib)->biSize = 12;
    // The value 7 is planted so that the 0 afterwards proves the failed query cleared its output.
    w = 7;
    EXPECT_FALSE(px6_DIBWidth(dib, &w));
    EXPECT_EQ(w, 0);
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    EXPECT_EQ(px6_DIBPixelStart(dib), nullptr);
    EXPECT_EQ(px6_GetDIBPalette(dib, &count), nullptr);
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    EXPECT_FALSE(px6_DIBHeight(nullptr, &h));
    EXPECT_FALSE(px6_DIBBitCount(dib, nullptr));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    GlobalFree(dib);

    HGLOBAL d24 = MakeDib(1, 1, 24, BI_RGB, {}, Bytes(4));
    // A valid header without a palette gives PX_ERR_BITDEPTH, so a caller can tell it from the
    // damaged header above, which gives PX_ERR_BADARG.
    EXPECT_EQ(px6_GetDIBPalette(d24, &count), nullptr);
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BITDEPTH);
    GlobalFree(d24);
}

TEST(DibExports, Readers) {
    // 2 x 2 bottom-up 24 bits: output row 0 is the second stored row.
    HGLOBAL d = MakeDib(2, 2, 24, BI_RGB, {}, {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0});
    BYTE rgb[12];
    ASSERT_TRUE(px6_DIBToRGB(d, rgb));
    EXPECT_EQ(Bytes(rgb, rgb + 3), (Bytes{9, 8, 7}));
    BYTE rgba[16];
    ASSERT_TRUE(px6_DIBToRGBA(d, 77, rgba));
    EXPECT_EQ(rgba[3], 77);
    GlobalFree(d);

    // The first two bytes form the little-endian word 0xF800, the full red of the 5-6-5 masks.
    // Here 31 becomes 248, that is 31 x 8, and not the 255 seen for the 5-bit words without masks.
    HGLOBAL bf = MakeDib(1, 1, 16, BI_BITFIELDS, {}, {0x00, 0xF8, 0, 0}, {0xF800, 0x07E0, 0x001F});
    ASSERT_TRUE(px6_DIBToRGB(bf, rgb));
    EXPECT_EQ(Bytes(rgb, rgb + 3), (Bytes{248, 0, 0}));
    GlobalFree(bf);

    BITMAPINFOHEADER header{};
    header.biSize = 40;
    header.biWidth = 2;
    header.biHeight = 1;
    header.biPlanes = 1;
    header.biBitCount = 8;
    const RGBQUAD pal[256] = {Quad(1, 2, 3), Quad(4, 5, 6)};
    const BYTE bits[4] = {1, 0, 0, 0};
    ASSERT_TRUE(px6_DIBPartsToRGB(bits, &header, pal, rgb));
    EXPECT_EQ(Bytes(rgb, rgb + 6), (Bytes{4, 5, 6, 1, 2, 3}));
    EXPECT_FALSE(px6_DIBPartsToRGB(nullptr, &header, pal, rgb));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    // The pointers and sizes are unchanged and valid, so the compression value alone causes this
    // refusal, which has its own error code.
    header.biCompression = BI_PNG;
    EXPECT_FALSE(px6_DIBPartsToRGB(bits, &header, pal, rgb));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_DIBCOMPRESSION);
}

TEST(DibExports, Colormapped) {
    RGBQUAD outPal[256];
    DWORD count = 0;
    // RLE8 of height 2: a run of 3 pixels of value 5, then the end code.
    HGLOBAL rle = MakeDib(4, 2, 8, BI_RLE8, std::vector<RGBQUAD>(8), {3, 5, 0, 1});
    BYTE out[8];
    ASSERT_TRUE(px6_DIBToColormapped(rle, 8, &count, outPal, out));
    // The run starts in the bottom row, which is the second output row. Pixels the stream never
    // reaches are 0.
    EXPECT_EQ(Bytes(out, out + 8), (Bytes{0, 0, 0, 0, 5, 5, 5, 0}));
    EXPECT_EQ(count, 8u);
    GlobalFree(rle);

    // The high half of each byte is the left pixel, so 0x12, 0x30 unpacks to 1, 2, 3. Reading the
    // same 4-bit image as 1-bit is refused.
    HGLOBAL d4 = MakeDib(3, 1, 4, BI_RGB, std::vector<RGBQUAD>(16), {0x12, 0x30, 0, 0});
    ASSERT_TRUE(px6_DIBToColormapped(d4, 8, &count, outPal, out));
    EXPECT_EQ(Bytes(out, out + 3), (Bytes{1, 2, 3}));
    EXPECT_FALSE(px6_DIBToColormapped(d4, 1, &count, outPal, out));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BITDEPTH);
    GlobalFree(d4);
}

TEST(ColorMatchExports, CreateFindDestroy) {
    const RGBQUAD pal[3] = {Quad(0, 0, 0), Quad(255, 255, 255), Quad(0, 0, 0)};
    HGLOBAL m = px6_CreateColorMatcher(pal, 3);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(GlobalSize(m), sizeof(void*));  // the handle cell holds a pointer
    // Entries 0 and 2 are both black, and the lower index is returned.
    EXPECT_EQ(px6_FindClosestColor(m, 0, 0, 0), 0u);
    EXPECT_EQ(px6_FindClosestColor(m, 200, 200, 200), 1u);
    EXPECT_EQ(px6_GetLastError(), 0u);
    EXPECT_TRUE(px6_DestroyColorMatcher(m));
    EXPECT_EQ(px6_FindClosestColor(nullptr, 1, 2, 3), 0xFFFFFFFFu);
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    EXPECT_FALSE(px6_DestroyColorMatcher(nullptr));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);

    // A null palette still gives a usable matcher, and the search for red answers 0, not the
    // failure value 0xFFFFFFFF.
    HGLOBAL empty = px6_CreateColorMatcher(nullptr, 16);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(px6_FindClosestColor(empty, 255, 0, 0), 0u);
    EXPECT_TRUE(px6_DestroyColorMatcher(empty));
}

TEST(ColorMatchExports, ColorCompare) {
    EXPECT_TRUE(px6_ColorCompare(0x123456, 0x123456, 0));
    EXPECT_FALSE(px6_ColorCompare(0x000001, 0x000000, 0));
    EXPECT_TRUE(px6_ColorCompare(0x000001, 0x000000, 1));
    // The top byte counts at tolerance 0, so 0x01000000 differs from 0, while a tolerance of 1
    // accepts the pair.
    EXPECT_FALSE(px6_ColorCompare(0x01000000, 0, 0));
    EXPECT_TRUE(px6_ColorCompare(0x01000000, 0, 1));
    EXPECT_EQ(px6_GetLastError(), 0u);
}

TEST(BorderExports, GetBorder) {
    const int w = 10, h = 8;
    Bytes img(w * 3 * h, 255);
    // The single black pixel is at row 3, column 5, byte 3 x 30 + 15 = 105. Left equals right and
    // top equals bottom in the result, so the rectangle's edges are inclusive.
    BYTE* p = &img[3 * w * 3 + 3 * 5];
    p[0] = p[1] = p[2] = 0;
    RECT r{};
    ASSERT_TRUE(px6_GetBorder(img.data(), w, h, 24, w * 3, nullptr, 0, 0, &r, 0));
    EXPECT_EQ(r.top, 3);
    EXPECT_EQ(r.left, 5);
    EXPECT_EQ(r.right, 5);
    EXPECT_EQ(r.bottom, 3);
    EXPECT_EQ(px6_GetLastError(), 0u);

    // Corners white, white, black, black: no border colour.
    for (int x = 0; x < w; ++x) std::memset(&img[3 * (w * (h - 1) + x)], 0, 3);
    EXPECT_FALSE(px6_GetBorder(img.data(), w, h, 24, w * 3, nullptr, 0, 0, &r, 0));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_NOBORDER);
    // On this failure the rectangle is still filled in, with the whole image up to w - 1 and h -
    // 1.
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.right, w - 1);
    EXPECT_EQ(r.bottom, h - 1);

    EXPECT_FALSE(px6_GetBorder(img.data(), w, h, 16, w * 3, nullptr, 0, 0, &r, 0));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    // The 8-bit image is refused with the null palette that the 24-bit and 1-bit calls are
    // allowed.
    EXPECT_FALSE(px6_GetBorder(img.data(), w, h, 8, w, nullptr, 0, 0, &r, 0));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    EXPECT_FALSE(px6_GetBorder(img.data(), -1, h, 24, w * 3, nullptr, 0, 0, &r, 0));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);

    const Bytes zeros(4 * 5, 0);  // 1 bit, 20 x 5, all 0
    ASSERT_TRUE(px6_GetBorder(zeros.data(), 20, 5, 1, 4, nullptr, 0, 0, &r, 0));
    // No pixel differs from the border, so top and left end at the last row and column, 5 - 1 and
    // 20 - 1.
    EXPECT_EQ(r.top, 4);
    EXPECT_EQ(r.left, 19);
}

}  // namespace
