// The WBMP reader and writer through the exports: header integers, the
// three output layouts, truncated and malformed files, the writer's bits
// and netpbm's reading and writing of the same files.
#include "raster_test_util.h"

using namespace rastertest;

namespace {

// Only BothWays runs these programs, from fixed paths; the other tests compare with bytes worked
// out by hand and need no tool.
constexpr const char* kWbmptopbm = "/usr/bin/wbmptopbm";
constexpr const char* kPbmtowbmp = "/usr/bin/pbmtowbmp";

// width and height are compared only where ok is TRUE, so the zeros in the failing rows are
// fillers. error is compared in both cases: a successful call must leave the code at 0.
struct HeaderCase {
    Bytes file;
    BOOL ok;
    DWORD width, height, error;
};

TEST(WbmpRead, HeaderIntegers) {
    // A header integer holds seven bits in each byte, high bits first, and a set top bit means
    // another byte follows: 0x81 0x48 is 1 * 128 + 72 = 200. A first byte of 0x8F brings 4 bits to
    // the 28 that follow, 0x90 brings 5. The later rows put a nonzero value in either of the two
    // leading bytes, or end the file inside an integer or before one.
    const HeaderCase cases[] = {
        {{0, 0, 0x81, 0x48, 10}, TRUE, 200, 10, 0},
        {{0, 0, 100, 1}, TRUE, 100, 1, 0},
        {{0, 0, 0x8F, 0xFF, 0xFF, 0xFF, 0x7F, 1}, TRUE, 0xFFFFFFFF, 1, 0},  // exactly 32 bits
        {{0, 0, 0x90, 0x80, 0x80, 0x80, 0x00, 1}, FALSE, 0, 0, PX_ERR_NOTWBMP},  // 33 bits
        {{0, 1, 4, 4}, FALSE, 0, 0, PX_ERR_NOTWBMP},
        {{1, 0, 4, 4}, FALSE, 0, 0, PX_ERR_NOTWBMP},
        {{0, 0, 0x81}, FALSE, 0, 0, PX_ERR_NOTWBMP},
        {{0}, FALSE, 0, 0, PX_ERR_NOTWBMP},
    };
    for (const HeaderCase& c : cases) {
        Source src(c.file);
        DWORD w = 0, h = 0;
        EXPECT_EQ(px6_GetWBMPDims(src.io, &w, &h, 0), c.ok);
        EXPECT_EQ(px6_GetLastError(), c.error);
        if (c.ok) {
            EXPECT_EQ(w, c.width);
            EXPECT_EQ(h, c.height);
        }
    }
    // The file is one that reads well above, so the refusal comes from the null output pointer
    // alone.
    Source src(cases[0].file);
    DWORD w = 0;
    EXPECT_FALSE(px6_GetWBMPDims(src.io, &w, nullptr, 0));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    EXPECT_FALSE(px6_GetWBMPDims(nullptr, &w, &w, 0));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
}

// A 9 x 2 image: rows 1000 0000 1 and 0111 1111 0.
const Bytes kNineByTwo = {0, 0, 9, 2, 0x80, 0x80, 0x7F, 0x00};

TEST(WbmpRead, Layouts) {
    // The 77 in entry 2 is a marker that shows whether a read writes past the two entries it
    // fills.
    RGBQUAD pal[256] = {};
    pal[2].rgbRed = 77;
    DWORD w = 0, h = 0;
    {
        Source src(kNineByTwo);
        Bytes px = TakeBlock(px6_ReadWBMP(src.io, &w, &h, pal, 8, 0));
        ASSERT_EQ(px6_GetLastError(), 0u);
        EXPECT_EQ(w, 9u);
        EXPECT_EQ(h, 2u);
        // At 8 bits each pixel takes one byte of 0 or 1 and rows are not padded: 9 * 2 = 18 bytes.
        // The seven spare bits that end each file row are dropped.
        EXPECT_EQ(px, Bytes({1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 1, 1, 1, 1, 1, 1, 0}));
        EXPECT_EQ(pal[0].rgbRed + pal[0].rgbGreen + pal[0].rgbBlue + pal[0].rgbReserved, 0);
        // The AND of the four bytes is 255 only if each of them is 255.
        EXPECT_EQ(pal[1].rgbRed & pal[1].rgbGreen & pal[1].rgbBlue & pal[1].rgbReserved, 255);
        EXPECT_EQ(pal[2].rgbRed, 77);  // only the two entries are written
    }
    {
        Source src(kNineByTwo);
        EXPECT_EQ(TakeBlock(px6_ReadWBMP(src.io, &w, &h, pal, 1, 0)), Bytes({0x80, 0x80, 0x7F, 0x00}));
    }
    {
        Source src(kNineByTwo);
        // The two packed bytes of a row are padded to four, but the rows stay top-down; only the
        // full DIB below turns them over.
        EXPECT_EQ(TakeBlock(px6_ReadWBMP(src.io, &w, &h, pal, 1, PX6_FORMAT_DIB_ROWS)),
                  Bytes({0x80, 0x80, 0, 0, 0x7F, 0x00, 0, 0}));
    }
    {
        Source src(kNineByTwo);
        // A DIB carries its own two-entry colour table, so a null palette is accepted here, and it
        // is 1-bit although 8 is asked for.
        Bytes dib = TakeBlock(px6_ReadWBMP(src.io, &w, &h, nullptr, 8, PX6_FORMAT_DIB));
        ASSERT_EQ(dib.size(), 40u + 8u + 8u);
        BITMAPINFOHEADER bih;
        std::memcpy(&bih, dib.data(), sizeof bih);
        EXPECT_EQ(bih.biSize, 40u);
        EXPECT_EQ(bih.biWidth, 9);
        EXPECT_EQ(bih.biHeight, 2);
        EXPECT_EQ(bih.biBitCount, 1);
        EXPECT_EQ(bih.biSizeImage, 8u);
        EXPECT_EQ(bih.biClrUsed, 2u);
        EXPECT_EQ(Bytes(dib.begin() + 40, dib.begin() + 48), Bytes({0, 0, 0, 0, 255, 255, 255, 255}));
        // Bottom-up: the file's second row first.
        EXPECT_EQ(Bytes(dib.begin() + 48, dib.end()), Bytes({0x7F, 0x00, 0, 0, 0x80, 0x80, 0, 0}));
    }
}

TEST(WbmpRead, Failures) {
    RGBQUAD pal[256];
    DWORD w = 0, h = 0;
    // block tells whether pixels come back in spite of the error, which happens only when the
    // rows, not the header or arguments, fail.
    struct Case {
        Bytes file;
        RGBQUAD* palette;
        DWORD flags, error;
        bool block;
    } cases[] = {
        {kNineByTwo, nullptr, 0, PX_ERR_BADARG, false},
        {kNineByTwo, pal, PX6_FORMAT_DIB | PX6_FORMAT_DIB_ROWS, PX_ERR_BADARG, false},
        {{0, 0, 0, 5}, pal, 0, PX_ERR_NOTWBMP, false},                                   // zero width
        {{0, 0, 0x8F, 0xFF, 0xFF, 0xFF, 0x7F, 0x8F, 0xFF, 0xFF, 0xFF, 0x7F}, pal, 0, PX_ERR_NOTWBMP, false},  // huge
        {{0, 0, 0x8F, 0xFF, 0xFF, 0xFF, 0x7F, 0x8F, 0xFF, 0xFF, 0xFF, 0x7F}, pal, PX6_FORMAT_DIB, PX_ERR_NOTWBMP,
         false},
        {{0, 0, 9, 2, 0x80, 0x80, 0x7F}, pal, 0, PX_ERR_READ, true},  // the last row is short
    };
    for (const Case& c : cases) {
        Source src(c.file);
        Bytes px = TakeBlock(px6_ReadWBMP(src.io, &w, &h, c.palette, 8, c.flags));
        // The code is taken while src is still open, since closing a source clears it.
        EXPECT_EQ(px6_GetLastError(), c.error);
        EXPECT_EQ(!px.empty(), c.block);
    }
    // The short file keeps its first row and reports its size.
    Source src(cases[5].file);
    // Index 5 above must stay the short-row case. px[8] is the ninth pixel, the top bit of the
    // first row's second byte.
    Bytes px = TakeBlock(px6_ReadWBMP(src.io, &w, &h, pal, 8, 0));
    EXPECT_EQ(w, 9u);
    EXPECT_EQ(h, 2u);
    EXPECT_EQ(px[0], 1);
    EXPECT_EQ(px[8], 1);
}

TEST(WbmpRead, CancelKeepsTheRowsRead) {
    RGBQUAD pal[256];
    DWORD w = 0, h = 0;
    Source src(kNineByTwo);
    // With 0 the first progress call cancels, after one row has been read. The block still has its
    // full 18 bytes.
    pxtest::ScopedProgressLog progress(0);
    Bytes px = TakeBlock(px6_ReadWBMP(src.io, &w, &h, pal, 8, 0));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_CANCELLED);
    ASSERT_EQ(px.size(), 18u);
    EXPECT_EQ(px[0], 1);
    // Pixel 1 of the second row is 1 in the file, so a 0 here proves the row was skipped; px[9]
    // would be 0 either way.
    EXPECT_EQ(px[10], 0);  // the second row was not read
    EXPECT_EQ(progress.log.calls.size(), 1u);
}

TEST(WbmpWrite, HeaderAndBits) {
    // Any nonzero byte writes a 1 bit: 0, 7, 255 become 011, which fills the byte from the top as
    // 0x60.
    const Bytes pixels = {0, 7, 255};
    Dest d;
    const DWORD size = px6_WriteWBMP(d.io, pixels.data(), 3, 1, 3, 0);
    EXPECT_EQ(px6_GetLastError(), 0u);
    EXPECT_EQ(d.Data(), Bytes({0, 0, 3, 1, 0x60}));
    EXPECT_EQ(size, 5u);

    // The same 400 bytes are written as 200 x 2 and as 100 x 4, so the second mark, at index 399,
    // ends the last caller row in both.
    Bytes wide(200 * 2, 0);
    wide[0] = 1;          // top row, first pixel
    wide[200 + 199] = 1;  // bottom row, last pixel
    Dest top, bottom;
    px6_WriteWBMP(top.io, wide.data(), 200, 2, 200, 0);
    px6_WriteWBMP(bottom.io, wide.data(), 100, 4, 100, PX6_FORMAT_BOTTOM_UP);
    Bytes t = top.Data();
    ASSERT_EQ(t.size(), 2u + 3u + 2u * 25u);
    EXPECT_EQ(Bytes(t.begin(), t.begin() + 5), Bytes({0, 0, 0x81, 0x48, 2}));
    EXPECT_EQ(t[5], 0x80);
    EXPECT_EQ(t.back(), 0x01);
    Bytes b = bottom.Data();
    ASSERT_EQ(b.size(), 4u + 4u * 13u);
    EXPECT_EQ(Bytes(b.begin(), b.begin() + 4), Bytes({0, 0, 100, 4}));
    EXPECT_EQ(b[4 + 3 * 13], 0x80);   // the first caller row is the bottom row
    // That row comes first in the file; pixel 99 lies in byte 12 at bit 3 from the top, 0x80 >> 3
    // = 0x10.
    EXPECT_EQ(b[4 + 12], 0x10);       // caller row 3, pixel 99
}

TEST(WbmpWrite, Failures) {
    const Bytes pixels(16, 1);
    Dest d;
    EXPECT_EQ(px6_WriteWBMP(d.io, nullptr, 4, 4, 4, 0), 0u);
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    EXPECT_EQ(px6_WriteWBMP(nullptr, pixels.data(), 4, 4, 4, 0), 0u);
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    // The file needs 4 header bytes and 4 one-byte rows, so five bytes run out after the first
    // row.
    uint8_t small[5];
    HPXIO m = px6_OpenMemoryDest(small, sizeof small, FALSE);
    EXPECT_EQ(px6_WriteWBMP(m, pixels.data(), 4, 4, 4, 0), 0u);
    EXPECT_EQ(px6_GetLastError(), PX_ERR_WRITE);
    px6_CloseDest(m);
    Dest c;
    // Set up last so that the writes above run without it. A cancelled write returns 0, whereas a
    // cancelled read keeps its block.
    pxtest::ScopedProgressLog progress(1);
    EXPECT_EQ(px6_WriteWBMP(c.io, pixels.data(), 4, 4, 4, 0), 0u);
    EXPECT_EQ(px6_GetLastError(), PX_ERR_CANCELLED);
}

// Our files decode in netpbm to the pixels written, and netpbm's files read
// back as the bitmap it was given (a PBM 1 is black, a WBMP 1 white).
TEST(WbmpTools, BothWays) {
    RASTERTEST_NEED_TOOL(kWbmptopbm);
    RASTERTEST_NEED_TOOL(kPbmtowbmp);
    // A width of 37 leaves three padding bits in each row's fifth byte, so both directions also
    // cover partly used bytes.
    const DWORD w = 37, h = 5;
    Bytes pixels(w * h);
    for (DWORD i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>((i * 7 + i / 5) % 3 == 0 ? 255 : 0);
    Dest d;
    ASSERT_NE(px6_WriteWBMP(d.io, pixels.data(), w, h, w, 0), 0u);
    const std::string wbmp = TempPath("a.wbmp");
    bmptest::WriteFileBytes(wbmp, d.Data());
    int pw = 0, ph = 0;
    Bytes raster = PnmRaster(Capture(std::string(kWbmptopbm) + " '" + wbmp + "' 2>/dev/null"), &pw, &ph);
    ASSERT_EQ(pw, 37);
    ASSERT_EQ(ph, 5);
    const DWORD pbmRow = (w + 7) / 8;
    ASSERT_EQ(raster.size(), pbmRow * h);
    // Pixel x is bit 7 - x % 8 of byte x / 8: x = 10 is byte 1, shifted right by 5.
    for (DWORD y = 0; y < h; ++y)
        for (DWORD x = 0; x < w; ++x)
            EXPECT_EQ((raster[y * pbmRow + x / 8] >> (7 - x % 8)) & 1, pixels[y * w + x] ? 0 : 1) << x << "," << y;

    const std::string pbm = TempPath("b.pbm");
    // Each conversion inverts the bits once, so after both the original pixels are again the
    // expected values, with 255 read back as 1.
    bmptest::WriteFileBytes(pbm, Capture(std::string(kWbmptopbm) + " '" + wbmp + "' 2>/dev/null"));
    Bytes back = Capture(std::string(kPbmtowbmp) + " '" + pbm + "' 2>/dev/null");
    Source src(back);
    RGBQUAD pal[256];
    DWORD rw = 0, rh = 0;
    Bytes px = TakeBlock(px6_ReadWBMP(src.io, &rw, &rh, pal, 8, 0));
    EXPECT_EQ(px6_GetLastError(), 0u);
    ASSERT_EQ(px.size(), pixels.size());
    for (size_t i = 0; i < px.size(); ++i) EXPECT_EQ(px[i], pixels[i] ? 1 : 0) << i;
    std::remove(wbmp.c_str());
    std::remove(pbm.c_str());
}

}  // namespace
