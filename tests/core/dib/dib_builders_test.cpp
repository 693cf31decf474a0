/*
 * Checks the functions that build packed DIBs: a 40-byte header, a colour table for 1, 4 and 8
 * bits, then rows padded to four bytes. Source rows are read top first and stored bottom first,
 * with red and blue swapped for 24 and 32 bits, unless flags to RGBToDIB say otherwise. A builder
 * that takes a destination writes into that block, or allocates one when it is null, and the test
 * frees either. Failures return null and set st.error, so a status is cleared before it is used
 * again. GetDIBSize and DIBToColormapped serve as cross-checks.
 */
#include "core/dib/dib_builders.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "core/dib/dib_layout.h"
#include "core/dib/dib_reader.h"
#include "core/dib/dib_test_util.h"

namespace {

using dibtest::Quad;

// The handle is used as the address of its block without GlobalLock, which holds for fixed memory
// but not for movable memory.
const BITMAPINFOHEADER& HeaderOf(HGLOBAL dib) { return *static_cast<const BITMAPINFOHEADER*>(dib); }
const uint8_t* BytesOf(HGLOBAL dib) { return static_cast<const uint8_t*>(dib); }

// Checks each field of the header. Size, planes, compression and resolution are the same for these
// builders; the rest comes from the caller. A positive biHeight tells readers that the bottom row
// is stored first, so height is passed as a positive number.
void ExpectHeader(HGLOBAL dib, int32_t width, int32_t height, uint16_t bits, uint32_t sizeImage, uint32_t clrUsed,
                  uint32_t clrImportant) {
    const BITMAPINFOHEADER& h = HeaderOf(dib);
    EXPECT_EQ(h.biSize, 40u);
    EXPECT_EQ(h.biWidth, width);
    EXPECT_EQ(h.biHeight, height);
    EXPECT_EQ(h.biPlanes, 1);
    EXPECT_EQ(h.biBitCount, bits);
    EXPECT_EQ(h.biCompression, static_cast<DWORD>(BI_RGB));
    EXPECT_EQ(h.biSizeImage, sizeImage);
    EXPECT_EQ(h.biXPelsPerMeter, 0);
    EXPECT_EQ(h.biYPelsPerMeter, 0);
    EXPECT_EQ(h.biClrUsed, clrUsed);
    EXPECT_EQ(h.biClrImportant, clrImportant);
}

TEST(RGBToDIB, BottomRowFirstAsBlueGreenRed) {
    const uint8_t rows[] = {255, 0, 0, /* top: red */ 0, 0, 255 /* bottom: blue */};
    OperationStatus st;
    HGLOBAL dib = RGBToDIB(st, rows, 1, 2, 3, nullptr, 0);
    ASSERT_NE(dib, nullptr);
    // Each 3-byte row is padded to 4, so two rows make 8 bytes; with no colour table the block is
    // 40 + 8 = 48.
    ExpectHeader(dib, 1, 2, 24, 8, 0, 0);
    EXPECT_EQ(GlobalSize(dib), 48u);
    const uint8_t expect[] = {255, 0, 0, 0, /* blue stored b, g, r + pad */ 0, 0, 255, 0};
    EXPECT_EQ(std::vector<uint8_t>(BytesOf(dib) + 40, BytesOf(dib) + 48), std::vector<uint8_t>(expect, expect + 8));
    GlobalFree(dib);
}

TEST(RGBToDIB, FlagsKeepOrderAndBytes) {
    const uint8_t rows[] = {1, 2, 3, 4, 5, 6, 0, 0, /* stride 8 */ 7, 8, 9, 10, 11, 12, 0, 0};
    // first is what lies at offset 40. With no flags the last source row, 7 to 12, comes first and
    // each pixel is reversed to 9 8 7. The Bgr flag stops the reversal and the BottomUp flag keeps
    // the row order, so with both the bytes go over as they are.
    struct Case {
        uint32_t flags;
        uint8_t first[6];
    } cases[] = {
        {0, {9, 8, 7, 12, 11, 10}},
        {kRgbToDibSourceBgr, {7, 8, 9, 10, 11, 12}},
        {kRgbToDibSourceBottomUp, {3, 2, 1, 6, 5, 4}},
        {kRgbToDibSourceBgr | kRgbToDibSourceBottomUp, {1, 2, 3, 4, 5, 6}},
    };
    for (const Case& c : cases) {
        OperationStatus st;
        HGLOBAL dib = RGBToDIB(st, rows, 2, 2, 8, nullptr, c.flags);
        ASSERT_NE(dib, nullptr);
        EXPECT_EQ(std::vector<uint8_t>(BytesOf(dib) + 40, BytesOf(dib) + 46), std::vector<uint8_t>(c.first, c.first + 6))
            << c.flags;
        // 2 pixels take 6 bytes, so 46 and 47 pad the row to 8.
        EXPECT_EQ(BytesOf(dib)[46], 0);
        EXPECT_EQ(BytesOf(dib)[47], 0);
        GlobalFree(dib);
    }
}

TEST(RGBAToDIB, SwapsRedBlueAndKeepsAlpha) {
    const uint8_t rows[] = {10, 20, 30, 40, /* top */ 50, 60, 70, 80 /* bottom */};
    OperationStatus st;
    HGLOBAL dib = RGBAToDIB(st, rows, 1, 2, 4, nullptr);
    ASSERT_NE(dib, nullptr);
    ExpectHeader(dib, 1, 2, 32, 8, 0, 0);
    // Pixel 50 60 70 80 is stored as 70 60 50 80, with alpha still fourth. Four bytes per pixel
    // need no row padding.
    const uint8_t expect[] = {70, 60, 50, 80, 30, 20, 10, 40};
    EXPECT_EQ(std::vector<uint8_t>(BytesOf(dib) + 40, BytesOf(dib) + 48), std::vector<uint8_t>(expect, expect + 8));
    GlobalFree(dib);
}

TEST(RGB16ToDIB, RowsReversedAndPaddingZero) {
    // 3 pixels per row, source stride 8 with junk after the pixels.
    const uint16_t rows[] = {0x1111, 0x2222, 0x3333, 0xDEAD, 0x4444, 0x5555, 0x6666, 0xBEEF};
    OperationStatus st;
    HGLOBAL dib = RGB16ToDIB(st, rows, 3, 2, 8, nullptr);
    ASSERT_NE(dib, nullptr);
    ExpectHeader(dib, 3, 2, 16, 16, 0, 0);
    // A stored row is 3 words plus one of padding, so w[4] starts the second stored row, which is
    // the source's top one.
    const auto* w = reinterpret_cast<const uint16_t*>(BytesOf(dib) + 40);
    EXPECT_EQ(w[0], 0x4444);
    EXPECT_EQ(w[2], 0x6666);
    EXPECT_EQ(w[3], 0);  // padding, not the source's junk
    EXPECT_EQ(w[4], 0x1111);
    EXPECT_EQ(w[7], 0);
    GlobalFree(dib);
}

TEST(RGB16ToDIB, ReadsOnlyTheLastRowsPixels) {
    // A source whose stride has room for 4 pixels but whose block ends after
    // the third pixel of its last row (an exact heap block, for the sanitizer).
    const uint32_t w = 3, h = 3, stride = 8;
    // 4 * 2 + 3 = 11 words: the last row has no padding word, so copying a whole stride for it
    // would read past the block.
    const size_t words = (stride / 2) * (h - 1) + w;
    std::unique_ptr<uint16_t[]> rows(new uint16_t[words]);
    for (size_t i = 0; i < words; ++i) rows[i] = static_cast<uint16_t>(0x100 + i);
    OperationStatus st;
    HGLOBAL dib = RGB16ToDIB(st, rows.get(), w, h, stride, nullptr);
    ASSERT_NE(dib, nullptr) << st.error;
    const auto* out = reinterpret_cast<const uint16_t*>(BytesOf(dib) + 40);
    for (uint32_t y = 0; y < h; ++y) {
        // Source row y is stored as row h - 1 - y, four words each, so row 0 begins at word 8.
        const uint16_t* stored = out + (h - 1 - y) * 4;
        for (uint32_t x = 0; x < w; ++x) EXPECT_EQ(stored[x], rows[y * 4 + x]) << y << "," << x;
        EXPECT_EQ(stored[3], 0) << "padding of row " << y;
    }
    GlobalFree(dib);
}

TEST(IndexedToDIB, PacksEveryDepth) {
    // 5 x 2 indices.
    const uint8_t idx[] = {1, 0, 1, 1, 0, /* top */ 0, 1, 0, 0, 1 /* bottom */};
    const RGBQUAD pal[] = {Quad(0, 0, 0), Quad(255, 255, 255)};
    // The leftmost pixel goes into the highest bits. The bottom row 0 1 0 0 1 becomes 01001000, or
    // 0x48, at 1 bit, and 01 00 10 at 4 bits, where the unused half byte is zero. At 8 bits the 5
    // bytes are padded to 8.
    struct Case {
        uint32_t bits;
        uint32_t rowBytes;
        std::vector<uint8_t> bottomRow;
    } cases[] = {
        {1, 4, {0x48, 0, 0, 0}},
        {4, 4, {0x01, 0x00, 0x10, 0}},
        {8, 8, {0, 1, 0, 0, 1, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        OperationStatus st;
        HGLOBAL dib = IndexedToDIB(st, idx, 5, 2, 5, 2, c.bits, pal, nullptr);
        ASSERT_NE(dib, nullptr) << c.bits;
        ExpectHeader(dib, 5, 2, static_cast<uint16_t>(c.bits), c.rowBytes * 2, 2, 2);
        EXPECT_EQ(GlobalSize(dib), 40 + 8 + 2 * c.rowBytes);
        EXPECT_EQ(BytesOf(dib)[40 + 4], 255);  // entry 1's blue
        // The rows start at 48, after the header and two 4-byte table entries.
        const uint8_t* bottom = BytesOf(dib) + 48;
        EXPECT_EQ(std::vector<uint8_t>(bottom, bottom + c.rowBytes), c.bottomRow) << c.bits;
        GlobalFree(dib);
    }
}

TEST(IndexedToDIB, WritesIntoTheCallersBlock) {
    const uint8_t idx[] = {3, 2, 1, 0};
    std::vector<RGBQUAD> pal(256, Quad(9, 9, 9));
    OperationStatus st;
    const uint32_t size = GetDIBSize(st, 4, 1, 8, 256);
    HGLOBAL dest = GlobalAlloc(GMEM_FIXED, size);
    std::memset(dest, 0xCC, size);  // not zero: the builder must clear what it does not write
    HGLOBAL dib = IndexedToDIB(st, idx, 4, 1, 4, 256, 8, pal.data(), dest);
    EXPECT_EQ(dib, dest);
    ExpectHeader(dib, 4, 1, 8, 4, 256, 256);
    // The table takes 256 * 4 = 1024 bytes, so the single row lies at 1064 to 1067.
    EXPECT_EQ(BytesOf(dib)[40 + 1024], 3);
    EXPECT_EQ(BytesOf(dib)[40 + 1027], 0);
    GlobalFree(dest);
}

TEST(IndexedToDIB, Errors) {
    const uint8_t idx[16] = {};
    const RGBQUAD pal[16] = {};
    // In the last two rows the source stride is as large as it can be, so that the size of the
    // result is what fails. 0x7FFFFFF0 squared does not fit 32 bits and is a bad argument;
    // 0x40000000 * 2 is 2 GiB, which fits but is refused by the allocation.
    struct Case {
        const uint8_t* indices;
        uint32_t width, height, srcRowBytes, colours, bits;
        const RGBQUAD* palette;
        uint32_t error;
    } cases[] = {
        {nullptr, 4, 4, 4, 2, 8, pal, PX_ERR_BADARG},
        {idx, 4, 4, 4, 2, 2, pal, PX_ERR_BADARG},
        {idx, 4, 4, 4, 2, 16, pal, PX_ERR_BADARG},
        {idx, 4, 4, 4, 2, 8, nullptr, PX_ERR_BADARG},
        {idx, 4, 4, 4, 0, 8, nullptr, PX_ERR_BADARG},  // no table: readers would assume 256 entries
        {idx, 4, 4, 4, 257, 8, pal, PX_ERR_BADARG},    // more entries than a table holds
        {idx, 4, 4, 3, 2, 8, pal, PX_ERR_BADARG},      // source rows narrower than the pixels
        {idx, 0, 4, 4, 2, 8, pal, PX_ERR_BADARG},
        {idx, 0x7FFFFFF0u, 0x7FFFFFF0u, 0xFFFFFFFFu, 2, 8, pal, PX_ERR_BADARG},  // size does not fit
        {idx, 0x40000000u, 2, 0xFFFFFFFFu, 2, 8, pal, PX_ERR_OUTOFMEMORY},     // fits, cannot be had
    };
    for (const Case& c : cases) {
        OperationStatus st;
        // idx holds just 16 bytes, so a builder that copied before its checks would read past it
        // in the cases with huge sizes.
        EXPECT_EQ(IndexedToDIB(st, c.indices, c.width, c.height, c.srcRowBytes, c.colours, c.bits, c.palette, nullptr),
                  nullptr);
        EXPECT_EQ(st.error, c.error) << c.width << " " << c.bits << " " << c.colours;
    }
}

TEST(IndexedToDIB, BuildsTheTableGetDIBSizeReserves) {
    // One table rule for the size and the builder, every depth and count:
    // a 1-bit DIB keeps two entries whatever the colour count.
    std::vector<RGBQUAD> pal(256);
    // Red equals the entry number, so the last entry of the table can be recognised below.
    for (uint32_t i = 0; i < 256; ++i) pal[i] = Quad(static_cast<uint8_t>(i), 1, 2);
    const uint8_t idx[8 * 2] = {0, 1, 1, 0, 1, 0, 0, 1, 1, 1, 0, 0, 1, 0, 1, 0};
    for (uint32_t bits : {1u, 4u, 8u}) {
        for (uint32_t colours : {1u, 2u, 16u, 28u, 256u}) {
            OperationStatus st;
            HGLOBAL dib = IndexedToDIB(st, idx, 8, 2, 8, colours, bits, pal.data(), nullptr);
            ASSERT_NE(dib, nullptr) << bits << " bits, " << colours << " colours: " << st.error;
            EXPECT_EQ(GlobalSize(dib), GetDIBSize(st, 8, 2, bits, colours)) << bits << " bits, " << colours;
            const uint32_t entries = bits == 1 ? 2 : colours;
            EXPECT_EQ(HeaderOf(dib).biClrUsed, entries) << bits << " bits, " << colours;
            const auto* table = reinterpret_cast<const RGBQUAD*>(BytesOf(dib) + 40);
            // With one colour at 1 bit the table still has a second entry, which must be zero.
            // Otherwise the last entry carries its own number, such as 27 for 28 colours at 4
            // bits.
            EXPECT_EQ(table[entries - 1].rgbRed, colours < entries ? 0 : entries - 1) << bits << " bits, " << colours;
            // The rows read back through the table the header describes.
            uint8_t back[16];
            uint32_t count = 0;
            RGBQUAD outPal[256];
            // Indices must come back unchanged even for one colour, where index 1 has no entry
            // from the caller.
            ASSERT_TRUE(DIBToColormapped(st, dib, 8, &count, outPal, back, GlobalSize(dib))) << st.error;
            EXPECT_EQ(std::vector<uint8_t>(back, back + 16), std::vector<uint8_t>(idx, idx + 16));
            GlobalFree(dib);
        }
    }
}

TEST(IndexedToDIB, OneBitWithManyColoursFitsTheSizedBlock) {
    // 8 x 1 pixels, 28 colours: GetDIBSize gives 40 + 8 + 4; the builder
    // once wrote all 28 entries into it.
    std::vector<RGBQUAD> pal(28, Quad(7, 7, 7));
    const uint8_t idx[8] = {1, 0, 1, 0, 1, 1, 1, 1};
    OperationStatus st;
    const uint32_t size = GetDIBSize(st, 8, 1, 1, 28);
    ASSERT_EQ(size, 52u);
    HGLOBAL dest = GlobalAlloc(GMEM_FIXED, size);
    EXPECT_EQ(IndexedToDIB(st, idx, 8, 1, 8, 28, 1, pal.data(), dest), dest) << st.error;
    ExpectHeader(dest, 8, 1, 1, 4, 2, 2);
    // Pixels 1 0 1 0 1 1 1 1 read as bits are 0xAF, stored right after the two-entry table.
    EXPECT_EQ(BytesOf(dest)[48], 0xAF);
    GlobalFree(dest);
}

TEST(Builders, CallersBlockTooShortIsRefusedUntouched) {
    const uint8_t src[64] = {1, 2, 3, 4, 5, 6, 7, 8};
    const RGBQUAD pal[2] = {Quad(0, 0, 0), Quad(255, 255, 255)};
    const uint16_t* src16 = reinterpret_cast<const uint16_t*>(src);
    // needed adds up header, table and two rows. A row of 3 pixels takes 4 bytes at 1 bit, 8 at 16
    // bits, and 12 at both 24 and 32 bits.
    struct Case {
        const char* what;
        uint32_t needed;  // GetDIBSize of the 3 x 2 image
        std::function<HGLOBAL(OperationStatus&, HGLOBAL)> build;
    } cases[] = {
        {"IndexedToDIB", 40 + 8 + 8, [&](OperationStatus& st, HGLOBAL d) { return IndexedToDIB(st, src, 3, 2, 3, 2, 1, pal, d); }},
        {"OneBitToDIB", 40 + 8 + 8, [&](OperationStatus& st, HGLOBAL d) { return OneBitToDIB(st, src, 3, 2, 1, pal, d); }},
        {"RGB16ToDIB", 40 + 16, [&](OperationStatus& st, HGLOBAL d) { return RGB16ToDIB(st, src16, 3, 2, 6, d); }},
        {"RGBAToDIB", 40 + 24, [&](OperationStatus& st, HGLOBAL d) { return RGBAToDIB(st, src, 3, 2, 12, d); }},
        {"RGBToDIB", 40 + 24, [&](OperationStatus& st, HGLOBAL d) { return RGBToDIB(st, src, 3, 2, 9, d, 0); }},
    };
    for (const Case& c : cases) {
        // One byte short, and filled with a marker so that the comparison below shows a write made
        // before the refusal.
        HGLOBAL shortBlock = GlobalAlloc(GMEM_FIXED, c.needed - 1);
        std::memset(shortBlock, 0xCC, c.needed - 1);
        OperationStatus st;
        EXPECT_EQ(c.build(st, shortBlock), nullptr) << c.what;
        EXPECT_EQ(st.error, PX_ERR_BADARG) << c.what;
        EXPECT_EQ(std::vector<uint8_t>(BytesOf(shortBlock), BytesOf(shortBlock) + c.needed - 1),
                  std::vector<uint8_t>(c.needed - 1, 0xCC))
            << c.what;
        GlobalFree(shortBlock);
        // The exact size is enough.
        HGLOBAL exact = GlobalAlloc(GMEM_FIXED, c.needed);
        // The refusal left its code in st; it is cleared so that the message below speaks of this
        // call.
        st = {};
        EXPECT_EQ(c.build(st, exact), exact) << c.what << " " << st.error;
        GlobalFree(exact);
    }
}

TEST(IndexedToDIB, TableMayBeLongerThanTheDepthAddresses) {
    // A 4-bit DIB may carry a 256-entry table; its rows follow the whole table.
    const uint8_t idx[2] = {1, 15};
    std::vector<RGBQUAD> pal(256, RGBQUAD{1, 2, 3, 0});
    OperationStatus st;
    HGLOBAL dib = IndexedToDIB(st, idx, 2, 1, 2, 256, 4, pal.data(), nullptr);
    ASSERT_NE(dib, nullptr) << st.error;
    const auto* h = static_cast<const BITMAPINFOHEADER*>(dib);
    EXPECT_EQ(h->biClrUsed, 256u);
    EXPECT_EQ(GlobalSize(dib), 40u + 1024u + 4u);
    // The row follows 256 entries, at 1064, with pixels 1 and 15 as the high and low half of its
    // first byte.
    EXPECT_EQ(static_cast<const uint8_t*>(dib)[40 + 1024], 0x1F);
    GlobalFree(dib);
}

TEST(OneBitToDIB, CopiesRowsBottomFirst) {
    const uint8_t rows[] = {0xFF, 0x80, /* top */ 0x01, 0x7F /* bottom */};
    const RGBQUAD pal[] = {Quad(1, 2, 3), Quad(4, 5, 6)};
    OperationStatus st;
    HGLOBAL dib = OneBitToDIB(st, rows, 9, 2, 2, pal, nullptr);
    ASSERT_NE(dib, nullptr);
    // 9 pixels need 2 bytes, padded to 4, so two rows take 8. The count of important colours is 0
    // here, where IndexedToDIB stores the number of entries.
    ExpectHeader(dib, 9, 2, 1, 8, 2, 0);
    EXPECT_EQ(GlobalSize(dib), 56u);
    EXPECT_EQ(BytesOf(dib)[40], 3);
    // Entry 1 starts at 44 as blue 6, green 5, red 4, so its red is at 46.
    EXPECT_EQ(BytesOf(dib)[46], 4);
    const uint8_t expect[] = {0x01, 0x7F, 0, 0, 0xFF, 0x80, 0, 0};
    EXPECT_EQ(std::vector<uint8_t>(BytesOf(dib) + 48, BytesOf(dib) + 56), std::vector<uint8_t>(expect, expect + 8));
    GlobalFree(dib);

    st = {};
    EXPECT_EQ(OneBitToDIB(st, rows, 9, 2, 1, pal, nullptr), nullptr);  // 2 bytes per row needed
    EXPECT_EQ(st.error, PX_ERR_BADARG);
    st = {};
    EXPECT_EQ(OneBitToDIB(st, rows, 8, 2, 1, nullptr, nullptr), nullptr);
    EXPECT_EQ(st.error, PX_ERR_BADARG);
}

TEST(CreateBlankDIB, HeadersAndTables) {
    const RGBQUAD pal[4] = {Quad(10, 20, 30), Quad(40, 50, 60), Quad(1, 1, 1), Quad(2, 2, 2)};
    // size is worked out for 5 x 3 pixels: a row takes 4, 4, 8, 16 and 20 bytes at 1, 4, 8, 24 and
    // 32 bits. The refused cases are an 8-bit DIB without a palette, a palette of one colour, more
    // colours than 1 bit can address, and the depths 16 and 33.
    struct Case {
        uint32_t bits;
        const RGBQUAD* palette;
        uint32_t colours;
        uint32_t size, clrUsed, error;
    } cases[] = {
        {1, pal, 2, 40 + 8 + 4 * 3, 2, 0},
        {4, pal, 4, 40 + 16 + 4 * 3, 4, 0},
        {8, pal, 4, 40 + 16 + 8 * 3, 4, 0},
        {24, nullptr, 0, 40 + 16 * 3, 0, 0},
        {32, nullptr, 7, 40 + 20 * 3, 0, 0},  // no table, so no colour count
        {8, nullptr, 4, 0, 0, PX_ERR_BADARG},
        {8, pal, 1, 0, 0, PX_ERR_BADARG},
        {1, pal, 4, 0, 0, PX_ERR_BADARG},
        {16, nullptr, 0, 0, 0, PX_ERR_BADARG},
        {33, nullptr, 0, 0, 0, PX_ERR_BADARG},
    };
    for (const Case& c : cases) {
        OperationStatus st;
        HGLOBAL dib = CreateBlankDIB(st, 5, 3, c.bits, c.palette, c.colours);
        EXPECT_EQ(st.error, c.error) << c.bits;
        if (c.error) {
            EXPECT_EQ(dib, nullptr);
            continue;
        }
        ASSERT_NE(dib, nullptr);
        EXPECT_EQ(GlobalSize(dib), c.size) << c.bits;
        uint32_t rb = 0;
        px::DibRowBytes(5, c.bits, &rb);
        ExpectHeader(dib, 5, 3, static_cast<uint16_t>(c.bits), rb * 3, c.clrUsed, 0);
        if (c.palette) {
            EXPECT_EQ(std::memcmp(BytesOf(dib) + 40, c.palette, 4 * c.colours), 0);
        }
        // From the end of the table on, the block is pixels, and blank means zero. The start is
        // taken from clrUsed, not colours, because the 32-bit case passes 7 colours and gets no
        // table.
        for (size_t i = 40 + 4 * c.clrUsed; i < c.size; ++i) ASSERT_EQ(BytesOf(dib)[i], 0) << i;
        GlobalFree(dib);
    }
}

TEST(Builders, ImpossibleSizesFailCleanly) {
    // Four bytes of source are enough because each call below must fail before it reads a row.
    const uint8_t px[4] = {};
    OperationStatus st;
    EXPECT_EQ(RGBToDIB(st, px, 0x7FFFFFFF, 0x7FFFFFFF, 0xFFFFFFFFu, nullptr, 0), nullptr);
    EXPECT_EQ(st.error, PX_ERR_BADARG);
    st = {};
    // 0x10000000 * 4 * 8 is 2^33 bytes, beyond 32 bits, hence the bad argument. The next call
    // needs 0x08000000 * 4 * 4 = 2^31, which can be expressed, so there it is the allocation that
    // fails.
    EXPECT_EQ(RGBAToDIB(st, px, 0x10000000u, 8, 0xFFFFFFFFu, nullptr), nullptr);  // 8 GiB
    EXPECT_EQ(st.error, PX_ERR_BADARG);
    st = {};
    EXPECT_EQ(RGBAToDIB(st, px, 0x08000000u, 4, 0xFFFFFFFFu, nullptr), nullptr);  // 2 GiB: too large to have
    EXPECT_EQ(st.error, PX_ERR_OUTOFMEMORY);
    st = {};
    // Two 16-bit pixels need 4 bytes per row, so a stride of 2 is refused.
    EXPECT_EQ(RGB16ToDIB(st, reinterpret_cast<const uint16_t*>(px), 2, 1, 2, nullptr), nullptr);
    EXPECT_EQ(st.error, PX_ERR_BADARG);
    st = {};
    EXPECT_EQ(CreateBlankDIB(st, 0x7FFFFFFF, 0x7FFFFFFF, 24, nullptr, 0), nullptr);
    EXPECT_EQ(st.error, PX_ERR_BADARG);
}

}  // namespace
