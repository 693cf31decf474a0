/*
 * Runs the DIB readers on small hand-made images and compares their output byte by byte. The
 * readers turn stored pixels into RGB, RGBA or palette indices, with the top row first, no padding
 * to 4 bytes, and blue-green-red turned into red-green-blue. Most images come from MakeDib; the
 * last test instead feeds blocks made by the builders back to the readers. Failures are judged by
 * the code left in OperationStatus, and some tests pass the block size to check that reading stays
 * within it.
 */
#include "core/dib/dib_reader.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/dib/dib_builders.h"
#include "core/dib/dib_test_util.h"

namespace {

using dibtest::MakeDib;
using dibtest::Quad;
using Bytes = std::vector<uint8_t>;

Bytes ToRgb(const dibtest::DibBytes& d, size_t outBytes, uint32_t* error = nullptr, size_t dibBytes = px::kDibSizeUnknown) {
    // The filler makes a byte the reader never wrote show up in the comparison, where a 0 could
    // pass for black.
    Bytes out(outBytes, 0xEE);
    OperationStatus st;
    const BOOL ok = DIBToRGB(st, d.Data(), out.data(), dibBytes);
    // A caller that passes error judges the outcome itself; without it, a failed conversion fails
    // the test here.
    if (error) *error = st.error;
    else EXPECT_TRUE(ok) << st.error;
    return out;
}

TEST(DIBToRGB, BottomUpRowsComeOutTopDown) {
    // 2 x 2, 24 bits: stored rows are bottom (1..6 + pad) then top (7..12 + pad).
    auto d = MakeDib(2, 2, 24, BI_RGB, {}, {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0});
    // The second stored row comes out first, and its first pixel 7, 8, 9 (blue, green, red)
    // becomes 9, 8, 7. The two padding bytes after each row are dropped.
    EXPECT_EQ(ToRgb(d, 12), (Bytes{9, 8, 7, 12, 11, 10, 3, 2, 1, 6, 5, 4}));
}

TEST(DIBToRGB, TopDownRowsKeepTheirOrder) {
    auto d = MakeDib(2, -2, 24, BI_RGB, {}, {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0});
    // Same bytes as in the bottom-up test; only the sign of the height differs, so the stored
    // order is kept.
    EXPECT_EQ(ToRgb(d, 12), (Bytes{3, 2, 1, 6, 5, 4, 9, 8, 7, 12, 11, 10}));
}

TEST(DIBToRGB, EveryDepth) {
    // Black, white, red and blue, so that a wrong index or swapped red and blue changes the
    // result.
    const std::vector<RGBQUAD> pal = {Quad(0, 0, 0), Quad(255, 255, 255), Quad(255, 0, 0), Quad(0, 0, 255)};
    struct Case {
        const char* what;
        dibtest::DibBytes dib;
        // Plain 16-bit pixels are scaled to the full range (31 becomes 255), but masked ones are
        // only shifted up (31 becomes 248, 63 becomes 252). Fields wider than 8 bits keep their
        // top 8: in the 10-10-10 case, green 0x200 becomes 0x80 and blue 1 becomes 0.
        Bytes rgb;  // top row first
    } cases[] = {
        {"1 bit", MakeDib(3, 2, 1, BI_RGB, {pal[0], pal[1]}, {0x20, 0, 0, 0, 0xC0, 0, 0, 0}),
         {255, 255, 255, 255, 255, 255, 0, 0, 0, 0, 0, 0, 0, 0, 0, 255, 255, 255}},
        {"4 bit", MakeDib(3, 1, 4, BI_RGB, pal, {0x23, 0x10, 0, 0}), {255, 0, 0, 0, 0, 255, 255, 255, 255}},
        {"8 bit", MakeDib(2, 1, 8, BI_RGB, pal, {3, 2, 0, 0}), {0, 0, 255, 255, 0, 0}},
        {"16 bit 5-5-5", MakeDib(2, 1, 16, BI_RGB, {}, {0x00, 0x7C, 0x1F, 0x00}), {255, 0, 0, 0, 0, 255}},
        {"16 bit masks", MakeDib(2, 1, 16, BI_BITFIELDS, {}, {0x00, 0xF8, 0xE0, 0x07}, {0xF800, 0x07E0, 0x001F}),
         {248, 0, 0, 0, 252, 0}},
        {"32 bit", MakeDib(1, 1, 32, BI_RGB, {}, {1, 2, 3, 4}), {3, 2, 1}},
        {"32 bit bitfields, default masks", MakeDib(1, 1, 32, BI_BITFIELDS, {}, {1, 2, 3, 4}, {0xFF0000, 0xFF00, 0xFF}),
         {3, 2, 1}},
        {"32 bit bitfields, moved masks", MakeDib(1, 1, 32, BI_BITFIELDS, {}, {4, 1, 2, 3}, {0xFF00, 0xFF0000, 0xFF000000}),
         {1, 2, 3}},
        {"32 bit bitfields, 10-10-10", MakeDib(1, 1, 32, BI_BITFIELDS, {}, {0x01, 0x00, 0xF8, 0x3F},
                                               {0x3FF00000, 0x000FFC00, 0x000003FF}),
         {0xFF, 0x80, 0x00}},
        {"RLE8", MakeDib(2, 1, 8, BI_RLE8, pal, {1, 2, 1, 3, 0, 1}), {255, 0, 0, 0, 0, 255}},
        {"RLE4", MakeDib(3, 1, 4, BI_RLE4, pal, {3, 0x12, 0, 1}), {255, 255, 255, 255, 0, 0, 255, 255, 255}},
    };
    for (Case& c : cases) EXPECT_EQ(ToRgb(c.dib, c.rgb.size()), c.rgb) << c.what;
}

TEST(DIBToRGBA, OwnAlphaFor32BitsConstantOtherwise) {
    Bytes out(8);
    OperationStatus st;
    auto d32 = MakeDib(2, 1, 32, BI_RGB, {}, {1, 2, 3, 4, 5, 6, 7, 8});
    ASSERT_TRUE(DIBToRGBA(st, d32.Data(), 99, out.data()));
    // The fourth byte of each pixel, 4 and 8, is used as alpha and the 99 passed in is ignored.
    EXPECT_EQ(out, (Bytes{3, 2, 1, 4, 7, 6, 5, 8}));
    auto d24 = MakeDib(2, 1, 24, BI_RGB, {}, {1, 2, 3, 4, 5, 6, 0, 0});
    ASSERT_TRUE(DIBToRGBA(st, d24.Data(), 99, out.data()));
    EXPECT_EQ(out, (Bytes{3, 2, 1, 99, 6, 5, 4, 99}));
    auto rle = MakeDib(2, 1, 8, BI_RLE8, {Quad(1, 2, 3)}, {2, 0, 0, 1});
    ASSERT_TRUE(DIBToRGBA(st, rle.Data(), 99, out.data()));
    // A run of two pixels of entry 0, with the constant alpha also applied to run-length data.
    EXPECT_EQ(out, (Bytes{1, 2, 3, 99, 1, 2, 3, 99}));
}

TEST(DIBPartsToRGB, SeparateBitsAndPalette) {
    auto d = MakeDib(2, 1, 8, BI_RGB, {}, {}, {}, 2);
    const RGBQUAD pal[2] = {Quad(5, 6, 7), Quad(8, 9, 10)};
    const uint8_t bits[4] = {1, 0, 0, 0};
    Bytes out(6);
    OperationStatus st;
    ASSERT_TRUE(DIBPartsToRGB(st, bits, d.Header(), pal, out.data()));
    // The first index is 1, so the second palette entry leads. Pixels and palette come from the
    // separate arrays; the block supplies only its header.
    EXPECT_EQ(out, (Bytes{8, 9, 10, 5, 6, 7}));
    Bytes rgba(8);
    ASSERT_TRUE(DIBPartsToRGBA(st, bits, d.Header(), pal, 1, rgba.data()));
    EXPECT_EQ(rgba, (Bytes{8, 9, 10, 1, 5, 6, 7, 1}));
    EXPECT_FALSE(DIBPartsToRGB(st, bits, d.Header(), nullptr, out.data()));  // palette needed
    EXPECT_EQ(st.error, PX_ERR_BADARG);
}

TEST(DIBToRGB, Errors) {
    struct Case {
        const char* what;
        dibtest::DibBytes dib;
        uint32_t error;
    } cases[] = {
        {"header size", MakeDib(1, 1, 24, BI_RGB, {}, Bytes(4)), PX_ERR_BADARG},
        {"2-bit depth", MakeDib(1, 1, 2, BI_RGB, {}, Bytes(4)), PX_ERR_BITDEPTH},
        {"JPEG data", MakeDib(1, 1, 24, BI_JPEG, {}, Bytes(4)), PX_ERR_DIBCOMPRESSION},
        {"RLE8 with 4 bits", MakeDib(1, 1, 4, BI_RLE8, {}, Bytes(4)), PX_ERR_DIBCOMPRESSION},
        {"zero width", MakeDib(0, 1, 24, BI_RGB, {}, Bytes(4)), PX_ERR_BADARG},
        {"huge", MakeDib(0x7FFFFFFF, 0x7FFFFFFF, 24, BI_RGB, {}, Bytes(4)), PX_ERR_BADARG},
    };
    // Set after building, so the header size is the one thing wrong with this otherwise readable
    // image.
    cases[0].dib.Header()->biSize = 124;
    for (Case& c : cases) {
        uint32_t error = 0;
        ToRgb(c.dib, 16, &error);
        EXPECT_EQ(error, c.error) << c.what;
    }
    OperationStatus st;
    uint8_t out[4];
    EXPECT_FALSE(DIBToRGB(st, nullptr, out));
    EXPECT_EQ(st.error, PX_ERR_BADARG);
}

TEST(DIBToRGB, KnownBlockSizeBoundsTheRows) {
    // A row is 6 pixel bytes and 2 of padding. Leaving out 3 bytes cuts into the last stored
    // pixel, while leaving out 2 loses only padding that is never needed.
    auto d = MakeDib(2, 2, 24, BI_RGB, {}, Bytes(16));
    uint32_t error = 0;
    ToRgb(d, 12, &error, d.bytes.size() - 3);  // the last row's pixels do not all fit
    EXPECT_EQ(error, PX_ERR_BADARG);
    ToRgb(d, 12, &error, d.bytes.size() - 2);  // only the last row's padding is missing
    EXPECT_EQ(error, 0u);
    ToRgb(d, 12, &error, 30);  // not even the header
    EXPECT_EQ(error, PX_ERR_BADARG);
}

TEST(DIBToColormapped, DepthsAndOrder) {
    const std::vector<RGBQUAD> pal = {Quad(1, 1, 1), Quad(2, 2, 2), Quad(3, 3, 3)};
    RGBQUAD outPal[256];
    uint32_t count = 0;
    OperationStatus st;
    // 4-bit into 8-bit output: one index per pixel, top-down.
    auto d4 = MakeDib(3, 2, 4, BI_RGB, pal, {0x01, 0x20, 0, 0, 0x22, 0x10, 0, 0});
    Bytes out(6, 0xEE);
    ASSERT_TRUE(DIBToColormapped(st, d4.Data(), 8, &count, outPal, out.data()));
    // Stored rows are 0, 1, 2 (bottom) and 2, 2, 1 (top). The low nibble of each row's second byte
    // is filler and must not appear as a fourth pixel.
    EXPECT_EQ(out, (Bytes{2, 2, 1, 0, 1, 2}));
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(outPal[2].rgbRed, 3);
    // 1-bit into 1-bit output: rows copied ((width + 7) / 8 bytes), top-down.
    auto d1 = MakeDib(9, 2, 1, BI_RGB, {pal[0], pal[1]}, {0xAA, 0x80, 0, 0, 0x55, 0x00, 0, 0});
    Bytes bits(4, 0xEE);
    ASSERT_TRUE(DIBToColormapped(st, d1.Data(), 1, &count, outPal, bits.data()));
    // Nine pixels need 2 bytes a row, so the 2 padding bytes go and the packed bits stay as they
    // are.
    EXPECT_EQ(bits, (Bytes{0x55, 0x00, 0xAA, 0x80}));
    EXPECT_EQ(count, 2u);
    // 1-bit into 8-bit output, top-down DIB stays in order.
    auto d1t = MakeDib(3, -2, 1, BI_RGB, {pal[0], pal[1]}, {0xA0, 0, 0, 0, 0x40, 0, 0, 0});
    // The count is optional: null is accepted here. 0xA0 gives the indices 1, 0, 1 and 0x40 gives
    // 0, 1, 0.
    ASSERT_TRUE(DIBToColormapped(st, d1t.Data(), 8, nullptr, outPal, out.data()));
    EXPECT_EQ(out, (Bytes{1, 0, 1, 0, 1, 0}));
    // 8-bit RLE.
    auto rle = MakeDib(2, 2, 8, BI_RLE8, pal, {2, 1, 0, 0, 1, 2, 0, 1});
    Bytes out4(4, 0xEE);
    ASSERT_TRUE(DIBToColormapped(st, rle.Data(), 8, &count, outPal, out4.data()));
    // The data starts at the bottom line with two pixels of index 1, then sets one pixel of index
    // 2 above. The pixel no code reaches gets index 0, not the filler.
    EXPECT_EQ(out4, (Bytes{2, 0, 1, 1}));
}

TEST(DIBToColormapped, LongColourTableIsSkippedWhole) {
    // biClrUsed 300: 256 entries are copied, the rows start after all 300.
    std::vector<RGBQUAD> pal(300, Quad(7, 7, 7));
    // Marks the last entry that fits in the output palette, so the check below shows that copying
    // goes exactly that far.
    pal[255] = Quad(9, 9, 9);
    auto d = MakeDib(2, 1, 8, BI_RGB, pal, {4, 5, 0, 0});
    RGBQUAD outPal[256];
    uint32_t count = 0;
    Bytes out(2);
    OperationStatus st;
    ASSERT_TRUE(DIBToColormapped(st, d.Data(), 8, &count, outPal, out.data(), d.bytes.size()));
    EXPECT_EQ(count, 256u);
    EXPECT_EQ(outPal[255].rgbRed, 9);
    // Skipping only 256 entries would read the pixels from the table's tail and give 7, 7.
    EXPECT_EQ(out, (Bytes{4, 5}));
}

TEST(DIBToColormapped, Errors) {
    const std::vector<RGBQUAD> pal(16);
    RGBQUAD outPal[256];
    uint8_t out[64];
    struct Case {
        const char* what;
        dibtest::DibBytes dib;
        uint32_t outBits;
        uint32_t error;
    } cases[] = {
        {"4 bits into 1 bit", MakeDib(2, 1, 4, BI_RGB, pal, Bytes(4)), 1, PX_ERR_BITDEPTH},
        {"output depth 4", MakeDib(2, 1, 4, BI_RGB, pal, Bytes(4)), 4, PX_ERR_BITDEPTH},
        {"24 bits", MakeDib(2, 1, 24, BI_RGB, {}, Bytes(8)), 8, PX_ERR_BITDEPTH},
        {"bit fields", MakeDib(2, 1, 8, BI_BITFIELDS, pal, Bytes(4)), 8, PX_ERR_BITDEPTH},
        {"RLE4 with 8 bits", MakeDib(2, 1, 8, BI_RLE4, pal, Bytes(4)), 8, PX_ERR_DIBCOMPRESSION},  // the decoder refuses the pair
        {"zero height", MakeDib(2, 0, 8, BI_RGB, pal, Bytes(4)), 8, PX_ERR_BADARG},
    };
    for (Case& c : cases) {
        OperationStatus st;
        // A null count is accepted by a valid call, as shown above, so it cannot be the reason for
        // these refusals.
        EXPECT_FALSE(DIBToColormapped(st, c.dib.Data(), c.outBits, nullptr, outPal, out));
        EXPECT_EQ(st.error, c.error) << c.what;
    }
    auto d = MakeDib(2, 1, 8, BI_RGB, pal, Bytes(4));
    OperationStatus st;
    EXPECT_FALSE(DIBToColormapped(st, d.Data(), 8, nullptr, nullptr, out));
    EXPECT_EQ(st.error, PX_ERR_BADARG);
    // A table longer than the block is refused when the block size is known.
    auto shortTable = MakeDib(2, 1, 8, BI_RGB, pal, {}, {}, 256);
    // The header claims 256 entries (1024 bytes) but the block holds 16 (64 bytes). The status is
    // cleared first because it still holds the same error code.
    st = {};
    EXPECT_FALSE(DIBToColormapped(st, shortTable.Data(), 8, nullptr, outPal, out, shortTable.bytes.size()));
    EXPECT_EQ(st.error, PX_ERR_BADARG);
}

// Builders and readers agree for every depth they share.
TEST(DibRoundTrip, BuildersThenReaders) {
    // An odd width makes padding matter: 24-bit rows grow from 15 to 16 bytes, and 4-bit rows end
    // in half a byte.
    const uint32_t w = 5, h = 3;
    Bytes rgb(w * h * 3), rgba(w * h * 4);
    // Odd factors give distinct bytes over these short buffers, so a swapped channel, pixel or row
    // cannot go unnoticed.
    for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<uint8_t>(i * 37 + 11);
    for (size_t i = 0; i < rgba.size(); ++i) rgba[i] = static_cast<uint8_t>(i * 53 + 5);
    OperationStatus st;
    // Sized for RGBA and shared by all conversions, so the RGB check compares only the first w * h
    // * 3 bytes.
    Bytes out(w * h * 4);

    HGLOBAL d24 = RGBToDIB(st, rgb.data(), w, h, w * 3, nullptr, 0);
    ASSERT_TRUE(DIBToRGB(st, d24, out.data()));
    EXPECT_EQ(Bytes(out.begin(), out.begin() + rgb.size()), rgb);
    // The block returned by a builder belongs to the caller, and the readers leave it allocated.
    GlobalFree(d24);

    HGLOBAL d32 = RGBAToDIB(st, rgba.data(), w, h, w * 4, nullptr);
    // With 0 as the constant, alpha bytes that match the source can only have come from the
    // pixels.
    ASSERT_TRUE(DIBToRGBA(st, d32, 0, out.data()));
    EXPECT_EQ(out, rgba);
    GlobalFree(d32);

    Bytes idx(w * h);
    // Fifteen pixels get the indices 0 to 14, which fit in 4 bits, so the same input serves both
    // depths.
    for (size_t i = 0; i < idx.size(); ++i) idx[i] = static_cast<uint8_t>(i % 16);
    std::vector<RGBQUAD> pal(16);
    for (uint8_t i = 0; i < 16; ++i) pal[i] = Quad(i, static_cast<uint8_t>(i * 2), static_cast<uint8_t>(i * 3));
    for (uint32_t bits : {4u, 8u}) {
        HGLOBAL d = IndexedToDIB(st, idx.data(), w, h, w, 16, bits, pal.data(), nullptr);
        ASSERT_NE(d, nullptr);
        // One byte per pixel at either depth, because the output depth asked for is 8 even when
        // the DIB stores 4 bits.
        Bytes back(w * h);
        RGBQUAD outPal[256];
        ASSERT_TRUE(DIBToColormapped(st, d, 8, nullptr, outPal, back.data()));
        EXPECT_EQ(back, idx) << bits;
        ASSERT_TRUE(DIBToRGB(st, d, out.data()));
        EXPECT_EQ(out[3 * 7 + 2], 21) << bits;  // pixel 7: index 7, blue 21
        GlobalFree(d);
    }
}

}  // namespace
