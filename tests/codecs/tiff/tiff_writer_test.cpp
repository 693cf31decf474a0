// TIFF writing checked by libtiff's own reading of the files: the tags of
// every depth, the common tags, strips and tiles, the row options, line by
// line writing, writer objects and multi-page files.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/test_support.h"
#include "tiff_write_support.h"

namespace {

using pxtest::StoredRows;
using pxtest::TagU16;
using pxtest::TagU32;
using pxtest::WriteTiffFile;

// A patterned image of the given row size; every byte differs from its
// neighbours so that swapped or shifted samples show.
std::vector<uint8_t> Pattern(size_t rowBytes, uint32_t height, uint32_t seed = 1) {
    std::vector<uint8_t> p(rowBytes * height);
    // The value wraps modulo 256. With 12 byte rows and seed 1 the bytes begin 11, 48, and the
    // second row begins with 444 + 11 + 5 = 460, stored as 204.
    for (size_t i = 0; i < p.size(); ++i) p[i] = static_cast<uint8_t>(i * 37 + seed * 11 + (i / rowBytes) * 5);
    return p;
}

// Rounds up to whole bytes: 37 pixels take (37 + 7) / 8 = 5 bytes at 1 bit and 155 / 8 = 19 bytes
// at 4 bits. The width is widened first so that the product is not formed in 32 bits.
size_t RowBytesOf(uint32_t width, uint32_t bitsPerPixel) { return (static_cast<size_t>(width) * bitsPerPixel + 7) / 8; }

// A ramp in which index and gray level are equal, so an expected color map entry can be worked out
// from its index alone.
std::vector<RGBQUAD> GrayPalette() {
    std::vector<RGBQUAD> pal(256);
    for (int i = 0; i < 256; ++i) pal[i] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
    return pal;
}

// The output settings are set by calls of their own and stay in force for later writes, so the
// fixture puts them back to one known state around each test. A test that changes a setting needs
// no cleanup for those listed in SetUp; a newly used setting has to be added there.
class TiffWrite : public ::testing::Test {
protected:
    void SetUp() override {
        px6_SetTIFFOutputStripSize(-1);
        px6_SetTIFFOutputTileSize(0, 0);
        px6_SetTIFFOrientation(1);
        px6_SetTIFFSoftwareString(nullptr);
        px6_SetTIFFJPGQuality(75);
        for (DWORD tag : {700u, 32932u, 33723u, 34377u}) px6_SetTIFFBinaryTag(tag, nullptr, 0, 0);
    }
    // The same reset runs afterwards, so that settings do not leak into other tests of the
    // process.
    void TearDown() override { SetUp(); }
    std::string File(const char* name) { return dir_.File(name); }
    pxtest::TempDir dir_;
};

// One write and the tags expected from it. compressionAsked is what the caller passes and
// compression is what the file must carry; they differ where the request does not suit the depth,
// as with 7 at 1 bit, which is stored as 1.
struct DepthCase {
    DWORD depth, flags, compressionAsked;
    uint32_t spp, bps, photometric, compression;
    bool colorMap;
    int extraSample;  // -1 none
    int inkSet;       // -1 none
};

TEST_F(TiffWrite, TagsAndPixelsOfEveryDepth) {
    // Flags change the tags at an unchanged depth. With 0x20 a 1-bit page has photometric 1
    // instead of 0, with 0x2 an 8-bit page loses its color map and becomes photometric 1, and with
    // 0x10 the four-sample depths become photometric 5 with an ink set in place of the extra
    // sample.
    const DepthCase cases[] = {
        {1, 0, 0, 1, 1, 0, 1, false, -1, -1},
        {1, 0x20, 4, 1, 1, 1, 4, false, -1, -1},
        {1, 0, 7, 1, 1, 0, 1, false, -1, -1},
        {4, 0, 0, 1, 4, 3, 1, true, -1, -1},
        {8, 0, 5, 1, 8, 3, 5, true, -1, -1},
        {8, 0x2, 2, 1, 8, 1, 1, false, -1, -1},
        {16, 0, 3, 1, 16, 1, 1, false, -1, -1},
        {24, 0, 32771, 3, 8, 2, 1, false, -1, -1},
        {24, 0, 3, 3, 8, 2, 1, false, -1, -1},
        {24, 0, 8, 3, 8, 2, 8, false, -1, -1},
        {32, 0, 1, 4, 8, 2, 1, false, 1, -1},
        {32, 0x10, 32946, 4, 8, 5, 32946, false, -1, 1},
        {48, 0, 7, 3, 16, 2, 1, false, -1, -1},
        {64, 0x10, 5, 4, 16, 5, 5, false, -1, 1},
        {64, 0, 1, 4, 16, 2, 1, false, 1, -1},
    };
    std::vector<RGBQUAD> pal = GrayPalette();
    for (const DepthCase& c : cases) {
        SCOPED_TRACE("depth " + std::to_string(c.depth) + " flags " + std::to_string(c.flags) + " compression " +
                     std::to_string(c.compressionAsked));
        // An odd width leaves the last byte of the 1-bit and 4-bit rows partly filled, which the
        // masking further down relies on.
        const uint32_t w = 37, h = 9;
        const bool sixteen = c.depth == 16 || c.depth == 48 || c.depth == 64;
        const size_t rowBytes = RowBytesOf(w, c.depth);
        std::vector<uint8_t> px = Pattern(rowBytes, h);
        const std::string path = File("depth.tif");
        // For 16-bit samples the stride counts samples, not bytes: a 48-bit row of 37 pixels is
        // 222 bytes and has stride 111.
        const DWORD stride = sixteen ? static_cast<DWORD>(rowBytes / 2) : static_cast<DWORD>(rowBytes);
        // The palette is passed at every depth, so the color map check also proves that it is
        // ignored where it has no meaning.
        const DWORD size = WriteTiffFile(path, px.data(), w, h, c.depth, stride, pal.data(), c.compressionAsked,
                                         nullptr, c.flags);
        ASSERT_EQ(px6_GetLastError(), 0u);
        ASSERT_GT(size, 0u);

        TIFF* tif = TIFFOpen(path.c_str(), "r");
        ASSERT_NE(tif, nullptr);
        EXPECT_EQ(TagU32(tif, TIFFTAG_IMAGEWIDTH), w);
        EXPECT_EQ(TagU32(tif, TIFFTAG_IMAGELENGTH), h);
        EXPECT_EQ(TagU16(tif, TIFFTAG_SAMPLESPERPIXEL), c.spp);
        EXPECT_EQ(TagU16(tif, TIFFTAG_BITSPERSAMPLE), c.bps);
        EXPECT_EQ(TagU16(tif, TIFFTAG_PHOTOMETRIC), c.photometric);
        EXPECT_EQ(TagU16(tif, TIFFTAG_COMPRESSION), c.compression);
        EXPECT_EQ(TagU16(tif, TIFFTAG_PLANARCONFIG), 1u);
        uint16_t *r = nullptr, *g = nullptr, *b = nullptr;
        // The color map comes back as three arrays through three pointers. They belong to the TIFF
        // handle and end with TIFFClose.
        EXPECT_EQ(TIFFGetField(tif, TIFFTAG_COLORMAP, &r, &g, &b) != 0, c.colorMap);
        uint16_t extraCount = 0;
        uint16_t* extra = nullptr;
        // The count is tested as well, so a tag that is reported with no entries counts as absent.
        const bool hasExtra = TIFFGetField(tif, TIFFTAG_EXTRASAMPLES, &extraCount, &extra) && extraCount > 0;
        EXPECT_EQ(hasExtra, c.extraSample >= 0);
        // A failed EXPECT does not stop the test, so this guard keeps a null or unexpected array
        // from being read.
        if (hasExtra && c.extraSample >= 0) {
            EXPECT_EQ(extra[0], c.extraSample);
        }
        bool inkPresent = false;
        // Presence is checked apart from the value, because TagU16 returns 0 for an absent tag.
        const uint32_t ink = TagU16(tif, TIFFTAG_INKSET, &inkPresent);
        EXPECT_EQ(inkPresent, c.inkSet >= 0);
        if (c.inkSet >= 0) {
            EXPECT_EQ(ink, static_cast<uint32_t>(c.inkSet));
        }
        TIFFClose(tif);

        // The stored rows are the caller's rows, byte for byte (16-bit
        // samples in host order, as libtiff hands them back).
        std::vector<uint8_t> rows = StoredRows(path);
        // This has to be an ASSERT, since the masking below indexes both buffers with the same
        // offsets.
        ASSERT_EQ(rows.size(), px.size());
        if (c.depth < 8) {
            // The bits past the last pixel of a row are padding.
            const uint8_t keep = static_cast<uint8_t>(0xFF << (8 - (w * c.depth) % 8));
            for (uint32_t y = 0; y < h; ++y) {
                rows[rowBytes * y + rowBytes - 1] &= keep;
                px[rowBytes * y + rowBytes - 1] &= keep;
            }
        }
        EXPECT_TRUE(rows == px);
    }
}

TEST_F(TiffWrite, ColorMapSoftwareResolutionAndOrientation) {
    std::vector<RGBQUAD> pal = GrayPalette();
    pal[0] = RGBQUAD{0, 128, 255, 0};  // blue 0, green 128, red 255
    std::vector<uint8_t> px(8 * 2, 0);
    // The fractions are there on purpose: rounding would give 301 where cutting gives 300.
    ResolutionInfo res{300.9, 150.2, 2};
    ASSERT_GT(WriteTiffFile(File("a.tif"), px.data(), 8, 2, 8, 8, pal.data(), 1, &res, 0), 0u);
    TIFF* tif = TIFFOpen(File("a.tif").c_str(), "r");
    ASSERT_NE(tif, nullptr);
    uint16_t *r = nullptr, *g = nullptr, *b = nullptr;
    ASSERT_TRUE(TIFFGetField(tif, TIFFTAG_COLORMAP, &r, &g, &b));
    // Palette bytes widen to 16 bits by a factor of 257, which maps 255 to 65535 and 128 to 32896.
    // The three different channels of entry 0 also show that red and blue are not exchanged on the
    // way from RGBQUAD.
    EXPECT_EQ(r[0], 65535);
    EXPECT_EQ(g[0], 32896);
    EXPECT_EQ(b[0], 0);
    EXPECT_EQ(r[17], 17 * 257);
    // libtiff hands rational tags back as float, so these variables must not be double.
    float xr = 0, yr = 0;
    TIFFGetField(tif, TIFFTAG_XRESOLUTION, &xr);
    TIFFGetField(tif, TIFFTAG_YRESOLUTION, &yr);
    EXPECT_EQ(xr, 300.0f) << "cut toward zero";
    EXPECT_EQ(yr, 150.0f);
    EXPECT_EQ(TagU16(tif, TIFFTAG_RESOLUTIONUNIT), 2u);
    char* software = nullptr;
    ASSERT_TRUE(TIFFGetField(tif, TIFFTAG_SOFTWARE, &software));
    // The version text is asked from the linked libtiff, so the expectation follows the library in
    // use. The string is compared before TIFFClose because the handle owns it.
    EXPECT_EQ(std::string(software), "Pixmora (PX 6.0.1.10), using " + std::string(TIFFGetVersion()));
    EXPECT_EQ(TagU16(tif, TIFFTAG_ORIENTATION), 1u);
    TIFFClose(tif);

    // Without a resolution record: 1 by 1, no unit. A set text and
    // orientation go into every later page.
    px6_SetTIFFSoftwareString("our text");
    px6_SetTIFFOrientation(4);
    ASSERT_GT(WriteTiffFile(File("b.tif"), px.data(), 8, 2, 8, 8, pal.data(), 1, nullptr, 0), 0u);
    tif = TIFFOpen(File("b.tif").c_str(), "r");
    ASSERT_NE(tif, nullptr);
    // xr still holds 300 from the first file, so a tag that was not written would fail the check
    // instead of passing by chance.
    TIFFGetField(tif, TIFFTAG_XRESOLUTION, &xr);
    EXPECT_EQ(xr, 1.0f);
    EXPECT_EQ(TagU16(tif, TIFFTAG_RESOLUTIONUNIT), 1u);
    ASSERT_TRUE(TIFFGetField(tif, TIFFTAG_SOFTWARE, &software));
    EXPECT_STREQ(software, "our text");
    EXPECT_EQ(TagU16(tif, TIFFTAG_ORIENTATION), 4u);
    TIFFClose(tif);
}

TEST_F(TiffWrite, StripAndTileSizes) {
    std::vector<uint8_t> px = Pattern(300, 70);
    // A strip setting of 0 gives one row per strip, 5 gives 5, and -1 leaves the choice to
    // libtiff. With compression 7 the setting of 7 is overridden and the strip covers all 70 rows.
    struct Case {
        int32_t strip;
        DWORD compression;
        uint32_t expectRows;  // 0: libtiff's default
    } cases[] = {{0, 1, 1}, {5, 1, 5}, {-1, 1, 0}, {7, 7, 70}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.strip);
        px6_SetTIFFOutputStripSize(c.strip);
        ASSERT_GT(WriteTiffFile(File("s.tif"), px.data(), 100, 70, 24, 300, nullptr, c.compression, nullptr, 0), 0u);
        EXPECT_EQ(px6_GetLastError(), 0u);
        TIFF* tif = TIFFOpen(File("s.tif").c_str(), "r");
        ASSERT_NE(tif, nullptr);
        uint32_t expect = c.expectRows;
        // The default depends on the row size, so libtiff is asked about this very file instead of
        // repeating its number here.
        if (!expect) expect = TIFFDefaultStripSize(tif, 0);
        EXPECT_EQ(TagU32(tif, TIFFTAG_ROWSPERSTRIP), expect);
        TIFFClose(tif);
    }
    // The width of 100 is raised to 112, the next multiple of 16 that TIFF requires of a tile
    // side, and the height of 0 asks for the default. Flag 0x80 selects tiles, so the strip
    // setting left by the loop plays no part.
    px6_SetTIFFOutputTileSize(100, 0);
    ASSERT_GT(WriteTiffFile(File("t.tif"), px.data(), 100, 70, 24, 300, nullptr, 1, nullptr, 0x80), 0u);
    TIFF* tif = TIFFOpen(File("t.tif").c_str(), "r");
    ASSERT_NE(tif, nullptr);
    EXPECT_TRUE(TIFFIsTiled(tif));
    EXPECT_EQ(TagU32(tif, TIFFTAG_TILEWIDTH), 112u);
    EXPECT_EQ(TagU32(tif, TIFFTAG_TILELENGTH), 256u) << "libtiff's default height";
    TIFFClose(tif);
    // One tile covers the whole page and more. StoredRows cuts it back to 300 bytes by 70 rows, so
    // the filling around the page does not enter the comparison.
    EXPECT_TRUE(StoredRows(File("t.tif")) == px);
}

TEST_F(TiffWrite, PredictorOnlyWithDifferencingCompressions) {
    std::vector<RGBQUAD> pal = GrayPalette();
    // Flag 0x40 asks for the predictor in each case. It is expected only where the compression is
    // 5, 8 or 32946 and the samples have at least 8 bits; elsewhere the page must still be written
    // without an error.
    struct Case {
        DWORD depth;
        DWORD compression;
        bool predictor;
    } cases[] = {{24, 5, true}, {24, 8, true}, {24, 32946, true}, {24, 1, false}, {24, 32773, false},
                 {16, 5, true}, {8, 8, true},  {4, 5, false},     {1, 5, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.depth) + " bits, compression " + std::to_string(c.compression));
        // Sixteen pixels fill whole bytes at each depth used, for example 2 bytes at 1 bit, so the
        // rows can be compared without masking.
        const size_t rowBytes = RowBytesOf(16, c.depth);
        std::vector<uint8_t> px = Pattern(rowBytes, 4);
        const DWORD stride = static_cast<DWORD>(c.depth == 16 ? rowBytes / 2 : rowBytes);
        // A 4-bit page is written, without the predictor libtiff lacks for it.
        ASSERT_GT(WriteTiffFile(File("p.tif"), px.data(), 16, 4, c.depth, stride, pal.data(), c.compression, nullptr,
                                0x40),
                  0u);
        EXPECT_EQ(px6_GetLastError(), 0u);
        TIFF* tif = TIFFOpen(File("p.tif").c_str(), "r");
        ASSERT_NE(tif, nullptr);
        bool present = false;
        const uint32_t v = TagU16(tif, TIFFTAG_PREDICTOR, &present);
        // Presence alone is not enough: libtiff's LZW and Deflate codecs answer with a predictor
        // of 1 when none was set. Only the value 2 means horizontal differencing.
        EXPECT_EQ(present && v == 2, c.predictor);
        TIFFClose(tif);
        // libtiff undoes the differencing when it decodes, so the rows must equal the source with
        // or without the predictor.
        EXPECT_TRUE(StoredRows(File("p.tif")) == px);
    }
}

// Bottom-up and B, G, R sources, in strips and in tiles; the caller's
// buffer is never changed.
TEST_F(TiffWrite, BottomUpAndSwappedSourcesInStripsAndTiles) {
    // Flag 4 marks a bottom-up source, 8 a source with its first and third samples exchanged, and
    // 0x80 asks for tiles. The combinations put each conversion through both the strip and the
    // tile path.
    struct Case {
        DWORD depth;
        DWORD flags;
    } cases[] = {{24, 4}, {24, 8}, {32, 0xC}, {24, 0x84}, {32, 0x88}, {8, 0x84}, {1, 0x84}, {64, 8}, {48, 0x88}};
    // A 40 by 35 page in 16 pixel tiles needs 3 by 3 of them. The last column holds 8 pixels and
    // the last row 3 lines, so partial tiles are converted too.
    px6_SetTIFFOutputTileSize(16, 16);
    std::vector<RGBQUAD> pal = GrayPalette();
    for (const Case& c : cases) {
        SCOPED_TRACE("depth " + std::to_string(c.depth) + " flags " + std::to_string(c.flags));
        const uint32_t w = 40, h = 35;
        const bool sixteen = c.depth >= 48;
        const size_t rowBytes = RowBytesOf(w, c.depth);
        const std::vector<uint8_t> px = Pattern(rowBytes, h, 3);
        // The writer gets the copy, and px stays as the reference for both the unchanged-buffer
        // check and the expected rows.
        std::vector<uint8_t> copy = px;
        const DWORD stride = sixteen ? static_cast<DWORD>(rowBytes / 2) : static_cast<DWORD>(rowBytes);
        ASSERT_GT(WriteTiffFile(File("o.tif"), copy.data(), w, h, c.depth, stride, pal.data(), 1, nullptr, c.flags),
                  0u);
        EXPECT_EQ(px6_GetLastError(), 0u);
        EXPECT_TRUE(copy == px) << "the caller's buffer is unchanged";

        // The expectation is built from the untouched source by separate plain code. Flipping
        // moves whole rows and swapping stays inside a pixel, so the order of the two steps does
        // not matter.
        std::vector<uint8_t> expect = px;
        if (c.flags & 4)
            for (uint32_t y = 0; y < h; ++y)
                std::memcpy(&expect[rowBytes * y], &px[rowBytes * (h - 1 - y)], rowBytes);
        if (c.flags & 8) {
            const size_t sample = sixteen ? 2 : 1;
            const size_t pixel = c.depth / 8;
            for (size_t y = 0; y < h; ++y)
                for (size_t x = 0; x < w; ++x) {
                    uint8_t* p = &expect[rowBytes * y + pixel * x];
                    // Whole samples change places: bytes 0 and 2 at 8 bits per sample, bytes 0-1
                    // and 4-5 at 16. A fourth sample, as in the 32-bit and 64-bit cases, stays
                    // where it is.
                    for (size_t k = 0; k < sample; ++k) std::swap(p[k], p[2 * sample + k]);
                }
        }
        EXPECT_TRUE(StoredRows(File("o.tif")) == expect);
    }
}

// Each side of 100 pixels needs four tiles of 32, the last one covering only 4 pixels, which makes
// 4 by 4 tiles.
TEST_F(TiffWrite, TiledOneBitImageHasSixteenTiles) {
    px6_SetTIFFOutputTileSize(32, 32);
    const std::vector<uint8_t> px = Pattern(13, 100);
    ASSERT_GT(WriteTiffFile(File("t1.tif"), px.data(), 100, 100, 1, 13, nullptr, 4, nullptr, 0x80), 0u);
    ASSERT_EQ(px6_GetLastError(), 0u);
    TIFF* tif = TIFFOpen(File("t1.tif").c_str(), "r");
    ASSERT_NE(tif, nullptr);
    EXPECT_EQ(TIFFNumberOfTiles(tif), 16u);
    TIFFClose(tif);
    // A row is 12.5 bytes. The last tile column starts at byte 12, and StoredRows takes one byte
    // from it, the one that holds the last 4 pixels.
    std::vector<uint8_t> rows = StoredRows(File("t1.tif"));
    ASSERT_EQ(rows.size(), px.size());
    for (uint32_t y = 0; y < 100; ++y) {
        // The first 12 bytes are 96 whole pixels and are compared outright. In byte 12 only the
        // high four bits are pixels, so the low four are masked off on both sides.
        EXPECT_EQ(std::memcmp(&rows[13 * y], &px[13 * y], 12), 0) << "row " << y;
        EXPECT_EQ(rows[13 * y + 12] & 0xF0, px[13 * y + 12] & 0xF0) << "last four pixels of row " << y;
    }
}

TEST_F(TiffWrite, FailedWritesReturnZeroWithTheirCode) {
    // Ten 24-bit pixels make exactly 30 bytes, so each call below differs from a valid one in a
    // single argument: the stride, the depth, the width or the destination.
    std::vector<uint8_t> px = Pattern(30, 4);
    // A stride shorter than a row is refused before libtiff reads past it.
    EXPECT_EQ(WriteTiffFile(File("f.tif"), px.data(), 10, 4, 24, 29, nullptr, 1, nullptr, 0), 0u);
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    EXPECT_EQ(WriteTiffFile(File("f.tif"), px.data(), 10, 4, 12, 30, nullptr, 1, nullptr, 0), 0u);
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    EXPECT_EQ(WriteTiffFile(File("f.tif"), px.data(), 0, 4, 24, 30, nullptr, 1, nullptr, 0), 0u);
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    // The export is called directly because WriteTiffFile returns before the write when it has no
    // destination, and would never pass a null one on.
    EXPECT_EQ(px6_WriteTIFF(nullptr, px.data(), 10, 4, 24, 30, nullptr, 1, nullptr, 0), 0u);
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);

    // A cancelled write closes the file but returns 0 with 14.
    pxtest::ProgressLog log;
    log.cancelAfter = 1;
    // The log is a local whose address the library keeps until the callback is replaced.
    px6_SetCallback(pxtest::LogProgress, reinterpret_cast<UINT_PTR>(&log));
    EXPECT_EQ(WriteTiffFile(File("c.tif"), px.data(), 10, 4, 24, 30, nullptr, 1, nullptr, 0), 0u);
    EXPECT_EQ(px6_GetLastError(), PX_ERR_CANCELLED);
    // The callback has to be removed before log goes out of scope, and the fixture does not do it.
    // Only EXPECT checks stand in between, so a failure cannot skip this line.
    px6_SetCallback(nullptr, 0);
    ASSERT_GE(log.calls.size(), 2u);
    // The pairs are rows done and rows in all for the 4 row page. The cancellation comes with the
    // second report, after one row.
    EXPECT_EQ(log.calls[0], std::make_pair(0u, 4u));
    EXPECT_EQ(log.calls[1], std::make_pair(1u, 4u));
}

TEST_F(TiffWrite, LineByLine) {
    const std::string path = File("l.tif");
    HPXIO dest = px6_OpenFileDest(path.c_str(), FALSE);
    ASSERT_NE(dest, nullptr);
    // A refused start returns no writer, and the destination stays the caller's to close.
    EXPECT_EQ(px6_InitWriteTIFFLines(dest, 0, 3, 24, nullptr, 1, nullptr, 0), nullptr);
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG) << "no writer without a page";
    EXPECT_EQ(px6_InitWriteTIFFLines(dest, 4, 3, 12, nullptr, 1, nullptr, 0), nullptr);
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    px6_CloseDest(dest);

    dest = px6_OpenFileDest(path.c_str(), FALSE);
    HPXTIFFWRITER w = px6_InitWriteTIFFLines(dest, 4, 3, 24, nullptr, 5, nullptr, 0);
    ASSERT_NE(w, nullptr);
    const std::vector<uint8_t> px = Pattern(12, 3);
    // Rows are handed over one at a time from the top, 12 bytes each for four 24-bit pixels.
    for (int y = 0; y < 3; ++y) EXPECT_TRUE(px6_WriteNextTIFFLine(w, &px[12 * y]));
    // The writer counts rows against the height given at the start, so a fourth row is refused
    // with a code of its own.
    EXPECT_FALSE(px6_WriteNextTIFFLine(w, &px[0]));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_LINECOUNT);
    // The page is already full here, yet the null row reports a bad argument: the pointer is
    // checked before the count.
    EXPECT_FALSE(px6_WriteNextTIFFLine(w, nullptr));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    // The writer goes before its destination, and the refused calls above do not make its closing
    // fail.
    EXPECT_TRUE(px6_DestroyWriteTIFFLines(w));
    EXPECT_FALSE(px6_DestroyWriteTIFFLines(w)) << "a destroyed writer is refused";
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    px6_CloseDest(dest);
    // Neither refused row left a trace in the file.
    EXPECT_TRUE(StoredRows(path) == px);
}

// Follows one writer through two pages: create once, then initialize and write for each page, with
// px6_WriteDirectory_TW closing the first page before the second is set up. Both pages go into one
// file, and they differ in size, depth and compression.
TEST_F(TiffWrite, WriterObjectPages) {
    const std::string path = File("w.tif");
    HPXIO dest = px6_OpenFileDest(path.c_str(), FALSE);
    HPXTIFFWRITER w = px6_CreateTIFFWriter_TW(dest, 0);
    ASSERT_NE(w, nullptr);
    // Both refusals, no width and then a depth of 2, must leave the writer able to take a valid
    // page.
    EXPECT_FALSE(px6_InitializeTIFFWriter_TW(w, 0, 5, 24, nullptr, 1, nullptr, 0));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    EXPECT_FALSE(px6_InitializeTIFFWriter_TW(w, 5, 5, 2, nullptr, 1, nullptr, 0));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);

    const std::vector<uint8_t> rgb = Pattern(15, 5);
    ASSERT_TRUE(px6_InitializeTIFFWriter_TW(w, 5, 5, 24, nullptr, 1, nullptr, 0)) << "usable after a refusal";
    EXPECT_GT(px6_WriteTIFF_TW(w, rgb.data(), 15, 0), 0u);
    EXPECT_EQ(px6_GetLastError(), 0u);
    EXPECT_TRUE(px6_WriteDirectory_TW(w, 0));

    const std::vector<uint8_t> deep = Pattern(6, 3, 9);  // 3 x 3 at 16 bits
    ASSERT_TRUE(px6_InitializeTIFFWriter_TW(w, 3, 3, 16, nullptr, 8, nullptr, 0));
    EXPECT_GT(px6_WriteTIFF_TW(w, deep.data(), 3, 0), 0u) << "16 bits: the stride counts samples";
    // The second page has no px6_WriteDirectory_TW call, yet it is read back below as page 1, so
    // destroying the writer also finishes the open page.
    EXPECT_TRUE(px6_DestroyTIFFWriter_TW(w, 0));
    px6_CloseDest(dest);

    EXPECT_FALSE(px6_DestroyTIFFWriter_TW(nullptr, 0));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    // The pages are read only after the destination is closed, each by its own index, so a page
    // written over the other would show.
    EXPECT_TRUE(StoredRows(path, 0) == rgb);
    EXPECT_TRUE(StoredRows(path, 1) == deep);
}

// The pages that NextPage hands out. The vectors are parallel, so one index must be valid in all
// of them, and next is the cursor. It has to be set back to 0 before the same pages are written
// again.
struct Pages {
    std::vector<std::vector<uint8_t>> pixels;
    std::vector<DWORD> widths, heights, depths;
    std::vector<RGBQUAD> palette = GrayPalette();
    size_t next = 0;
};

// Supplies one page per call and returns FALSE when the pages are used up, which ends the file.
// The pointers it gives out lead into the Pages object behind user, which must therefore outlive
// the write and keep its vectors unchanged meanwhile.
BOOL PX6_CALL NextPage(void** pixels, DWORD* width, DWORD* height, RGBQUAD** palette, DWORD* bitsPerPixel,
                       DWORD* compression, ResolutionInfo* resolution, UINT_PTR user) {
    Pages* p = reinterpret_cast<Pages*>(user);
    if (p->next >= p->pixels.size()) return FALSE;
    // The cursor moves on at once, so a page is handed out a single time even if the writer then
    // refuses it.
    const size_t i = p->next++;
    *pixels = p->pixels[i].empty() ? nullptr : p->pixels[i].data();
    *width = p->widths[i];
    *height = p->heights[i];
    *bitsPerPixel = p->depths[i];
    *palette = p->palette.data();
    *compression = 5;
    // The resolution carries the page index, so page 3 reads back as 75 and a mix-up of the
    // per-page records would show.
    resolution->x = 72 + static_cast<double>(i);
    resolution->y = 72;
    resolution->unit = 2;
    return TRUE;
}

TEST_F(TiffWrite, MultiPageAndAppend) {
    Pages pages;
    const DWORD depths[] = {1, 8, 24, 32};
    for (DWORD d : depths) {
        // The depth doubles as the seed, so the pages differ in content as well as in size.
        pages.pixels.push_back(Pattern(RowBytesOf(9, d), 6, d));
        pages.widths.push_back(9);
        pages.heights.push_back(6);
        pages.depths.push_back(d);
    }
    const std::string path = File("m.tif");
    HPXIO dest = px6_OpenFileDest(path.c_str(), FALSE);
    const DWORD size = px6_WriteTiffMultiViaCB(dest, NextPage, reinterpret_cast<UINT_PTR>(&pages), 0);
    EXPECT_EQ(px6_GetLastError(), 0u);
    // The size returned by the write has to agree with what closing the destination reports.
    EXPECT_EQ(px6_CloseDest(dest), size);
    for (uint16_t i = 0; i < 4; ++i) {
        std::vector<uint8_t> rows = StoredRows(path, i);
        if (depths[i] == 1) {
            ASSERT_EQ(rows.size(), pages.pixels[i].size());
            // Nine 1-bit pixels take 2 bytes a row. The first byte is all pixels and is compared;
            // the second holds one pixel and 7 bits of padding and is left out.
            for (int y = 0; y < 6; ++y) EXPECT_EQ(rows[2 * y], pages.pixels[i][2 * y]);
        } else {
            EXPECT_TRUE(rows == pages.pixels[i]) << "page " << i;
        }
    }
    TIFF* tif = TIFFOpen(path.c_str(), "r");
    ASSERT_NE(tif, nullptr);
    EXPECT_EQ(TIFFNumberOfDirectories(tif), 4);
    TIFFSetDirectory(tif, 3);
    float xr = 0;
    TIFFGetField(tif, TIFFTAG_XRESOLUTION, &xr);
    EXPECT_EQ(xr, 75.0f);
    TIFFClose(tif);

    // Appending needs a destination opened for update.
    Pages more;
    more.pixels.push_back(Pattern(27, 4));
    more.widths = {9};
    more.heights = {4};
    more.depths = {24};
    dest = px6_OpenFileDest(path.c_str(), FALSE);
    EXPECT_EQ(px6_WriteTiffMultiViaCB(dest, NextPage, reinterpret_cast<UINT_PTR>(&more), 1), 0u);
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    px6_CloseDest(dest);
    // That refusal truncated the file (it was opened for writing): write
    // the four pages again, then append.
    pages.next = 0;
    dest = px6_OpenFileDest(path.c_str(), FALSE);
    px6_WriteTiffMultiViaCB(dest, NextPage, reinterpret_cast<UINT_PTR>(&pages), 0);
    px6_CloseDest(dest);
    dest = px6_OpenFileDest(path.c_str(), TRUE);
    // Rewound so that the page is available whether or not the refused call had already asked for
    // it.
    more.next = 0;
    EXPECT_GT(px6_WriteTiffMultiViaCB(dest, NextPage, reinterpret_cast<UINT_PTR>(&more), 1), 0u);
    EXPECT_EQ(px6_GetLastError(), 0u);
    px6_CloseDest(dest);
    tif = TIFFOpen(path.c_str(), "r");
    ASSERT_NE(tif, nullptr);
    EXPECT_EQ(TIFFNumberOfDirectories(tif), 5);
    TIFFClose(tif);
    // The appended page comes last, at index 4, and page 2 is read again to show that appending
    // left an earlier page intact.
    EXPECT_TRUE(StoredRows(path, 4) == more.pixels[0]);
    EXPECT_TRUE(StoredRows(path, 2) == pages.pixels[2]);
}

TEST_F(TiffWrite, MultiPageStopsAtABadPageAndAtOnceWithNone) {
    Pages pages;
    pages.pixels = {Pattern(27, 4), Pattern(36, 4)};
    pages.widths = {9, 9};
    pages.heights = {4, 4};
    pages.depths = {24, 16};  // 16 bits is not a page depth here
    const std::string path = File("bad.tif");
    HPXIO dest = px6_OpenFileDest(path.c_str(), FALSE);
    // The result is not zero although the second page fails, since the first one was written. A
    // caller has to look at the error code to learn that the file is incomplete.
    EXPECT_GT(px6_WriteTiffMultiViaCB(dest, NextPage, reinterpret_cast<UINT_PTR>(&pages), 0), 0u);
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    px6_CloseDest(dest);
    EXPECT_TRUE(StoredRows(path, 0) == pages.pixels[0]) << "the page before the bad one is complete";

    // With no pages the callback returns FALSE on its first call. That is not an error, and the
    // returned size still has to match what closing reports.
    Pages none;
    dest = px6_OpenFileDest(path.c_str(), FALSE);
    const DWORD size = px6_WriteTiffMultiViaCB(dest, NextPage, reinterpret_cast<UINT_PTR>(&none), 0);
    EXPECT_EQ(px6_GetLastError(), 0u);
    EXPECT_EQ(px6_CloseDest(dest), size);
    EXPECT_EQ(px6_WriteTiffMultiViaCB(nullptr, NextPage, 0, 0), 0u);
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
}

}  // namespace
