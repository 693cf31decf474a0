// The whole-image readers through the exports: depths, palettes, samples,
// orientation, pages, dimensions, DIBs, progress and damaged strips.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <tiffio.h>

#include "px6.h"
#include "support/test_support.h"
#include "tiff_test_files.h"

namespace {

using pxtest::BlockBytes;
using pxtest::TiffLayout;

// Everything one whole-image read hands back, copied out so that a test can look at it after the
// block and the source are gone. The palette starts zeroed, so an entry that reads 0 afterwards
// was either set to 0 or never written.
struct ReadResult {
    std::vector<uint8_t> bytes;
    DWORD width = 0, height = 0, error = 0;
    RGBQUAD palette[256] = {};
    bool gotBlock = false;
};

// Runs one read from opening the source to closing it. The block is copied into bytes and then
// freed here, so callers own nothing, and gotBlock keeps the difference between a null block and a
// block that came with an error.
ReadResult Read(const std::string& path, DWORD depth, DWORD flags, DWORD page = 0) {
    ReadResult r;
    HPXIO src = px6_OpenFileSource(path.c_str());
    HGLOBAL block = px6_ReadTIFF(src, &r.width, &r.height, depth, r.palette, page, flags);
    // The error code is fetched straight after the read, before the calls that free and close, so
    // that none of them can replace it.
    r.error = px6_GetLastError();
    r.gotBlock = block != nullptr;
    r.bytes = BlockBytes(block);
    if (block) GlobalFree(block);
    px6_CloseSource(src);
    return r;
}

// Builds n bytes that count up from start by step. The cast wraps modulo 256, so long runs repeat
// after 255; Iota(12, 10) gives 10 to 21.
std::vector<uint8_t> Iota(size_t n, uint8_t start = 0, uint8_t step = 1) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(start + i * step);
    return v;
}

class TiffReaderTest : public ::testing::Test {
protected:
    // Uses EXPECT_TRUE because the fatal ASSERT macros need a function that returns void, and this
    // one returns the path. Calls with the same name share one path, so a test that needs several
    // files at once passes different names.
    std::string Write(const TiffLayout& s, const std::vector<uint8_t>& samples, const char* name = "t.tif") {
        const std::string path = dir_.File(name);
        EXPECT_TRUE(pxtest::WriteTiff(path, s, samples));
        return path;
    }
    pxtest::TempDir dir_;
};

// Whatever the file's photometric says, a 1-bit read must return bits where 0 is white and 1 is
// black. Files that store it the other way round have their bits flipped, and the palette stays
// the same.
TEST_F(TiffReaderTest, OneBitIsAlwaysZeroWhite) {
    TiffLayout s;
    s.width = 8;
    s.height = 2;
    s.bps = 1;
    const std::vector<uint8_t> bits = {0xF0, 0x0F};
    struct Case {
        const char* name;
        // An int rather than the tag's own 16-bit type, so that -1 can stand for a file without a
        // photometric tag.
        int photometric;
        uint16_t compression;
        bool inverted;
    };
    // The last two cases pin the guess made without a tag: uncompressed data is taken as
    // black-is-zero and flipped, CCITT data as white-is-zero and passed through.
    const Case cases[] = {
        {"min-is-black", PHOTOMETRIC_MINISBLACK, COMPRESSION_NONE, true},
        {"min-is-white", PHOTOMETRIC_MINISWHITE, COMPRESSION_NONE, false},
        {"no photometric, uncompressed", -1, COMPRESSION_NONE, true},
        {"no photometric, CCITT", -1, COMPRESSION_CCITTFAX4, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        s.photometric = c.photometric;
        s.compression = c.compression;
        ReadResult r = Read(Write(s, bits), 1, 0);
        ASSERT_EQ(r.error, 0u);
        // Eight pixels fill one byte and rows are not padded unless a flag asks for it, so two
        // rows make two bytes.
        ASSERT_EQ(r.bytes.size(), 2u);
        EXPECT_EQ(r.bytes[0], c.inverted ? 0x0F : 0xF0);
        EXPECT_EQ(r.bytes[1], c.inverted ? 0xF0 : 0x0F);
        EXPECT_EQ(r.palette[0].rgbRed, 255);
        EXPECT_EQ(r.palette[1].rgbRed, 0);
    }
}

// An 8-bit read returns palette indexes or gray levels together with a palette that gives them
// their colour. Samples below 8 bits keep their raw values and the palette spreads them over 0 to
// 255; 16-bit gray is scaled down to 8 bits instead.
TEST_F(TiffReaderTest, EightBitPalettesAndLevels) {
    struct Case {
        const char* name;
        TiffLayout layout;
        std::vector<uint8_t> samples;
        std::vector<uint8_t> pixels;   // expected first pixels
        RGBQUAD entry1;                // expected palette entry 1
        RGBQUAD entryLast;             // expected entry (1 << min(bps, 8)) - 1
    };
    std::vector<Case> cases;
    {
        // RGBQUAD lists blue, green, red, so {30, 20, 10, 0} means red 10, green 20, blue 30.
        // Since no map value here exceeds 255, the map counts as byte-sized and its values come
        // back unscaled.
        Case c{"palette with byte-sized map", {}, {0, 1, 2, 3}, {0, 1, 2, 3}, {30, 20, 10, 0}, {0, 0, 0, 0}};
        c.layout.width = 4;
        c.layout.height = 1;
        c.layout.photometric = PHOTOMETRIC_PALETTE;
        c.layout.colormap.assign(768, 0);
        // The map holds 256 reds, then 256 greens, then 256 blues, so the parts of entry 1 sit at
        // 1, 257 and 513.
        c.layout.colormap[1] = 10, c.layout.colormap[256 + 1] = 20, c.layout.colormap[512 + 1] = 30;
        cases.push_back(c);
    }
    {
        Case c{"palette with 16-bit map", {}, {0, 1}, {0, 1}, {127, 255, 0, 0}, {0, 0, 0, 0}};
        c.layout.width = 2;
        c.layout.height = 1;
        c.layout.photometric = PHOTOMETRIC_PALETTE;
        c.layout.colormap.assign(768, 0);
        // Values above 255 make this a 16-bit map, which is brought down to bytes: 65535 becomes
        // 255 and 32767 becomes 127.
        c.layout.colormap[1] = 0, c.layout.colormap[256 + 1] = 65535, c.layout.colormap[512 + 1] = 32767;
        cases.push_back(c);
    }
    {
        // 16-bit gray: v * 255 / 65535 with a 256-step ramp.
        Case c{"gray16", {}, {0x00, 0x00, 0xFF, 0xFF, 0x34, 0x12, 0x80, 0x80}, {0, 255, 0x1234 * 255 / 65535, 0x8080 * 255 / 65535},
               {1, 1, 1, 0}, {255, 255, 255, 0}};
        // Samples are given as bytes, low byte first: 0x34, 0x12 is 0x1234, or 4660, and 4660 *
        // 255 / 65535 truncates to 18. 0x8080 gives exactly 128.
        c.layout.width = 4;
        c.layout.height = 1;
        c.layout.bps = 16;
        cases.push_back(c);
    }
    {
        // 4-bit gray: the raw values, with a palette over their range.
        Case c{"gray4", {}, {0x0F, 0x79}, {0, 15, 7, 9}, {17, 17, 17, 0}, {255, 255, 255, 0}};
        // Sixteen levels are 255 / 15 = 17 apart, so entry 1 is 17 and entry 15 is 255. The bytes
        // 0x0F and 0x79 hold the pixels 0, 15, 7 and 9, high half first.
        c.layout.width = 4;
        c.layout.height = 1;
        c.layout.bps = 4;
        cases.push_back(c);
    }
    {
        // 3 bits: values cross byte boundaries.
        Case c{"gray3", {}, {0x05, 0x39, 0x77}, {0, 1, 2, 3, 4, 5, 6, 7}, {36, 36, 36, 0}, {255, 255, 255, 0}};
        // The three bytes read as 000 001 010 011 100 101 110 111, with the third and sixth values
        // split between two bytes. The palette step is 255 / 7, so entry 1 truncates to 36.
        c.layout.width = 8;
        c.layout.height = 1;
        c.layout.bps = 3;
        cases.push_back(c);
    }
    {
        Case c{"gray2 white-is-zero", {}, {0x1B}, {0, 1, 2, 3}, {170, 170, 170, 0}, {0, 0, 0, 0}};
        // 0x1B is 00 01 10 11. The indexes stay as stored and the palette runs downwards instead:
        // entry 0 is 255, entry 1 is 255 - 85 = 170 and entry 3 is 0.
        c.layout.width = 4;
        c.layout.height = 1;
        c.layout.bps = 2;
        c.layout.photometric = PHOTOMETRIC_MINISWHITE;
        cases.push_back(c);
    }
    {
        // Gray with alpha: the first sample of each pixel.
        Case c{"gray+alpha", {}, {5, 200, 6, 201, 7, 202}, {5, 6, 7}, {1, 1, 1, 0}, {255, 255, 255, 0}};
        c.layout.width = 3;
        c.layout.height = 1;
        c.layout.spp = 2;
        c.layout.extraSamples = {EXTRASAMPLE_UNASSALPHA};
        cases.push_back(c);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReadResult r = Read(Write(c.layout, c.samples), 8, 0);
        ASSERT_EQ(r.error, 0u);
        ASSERT_EQ(r.width, c.layout.width);
        for (size_t i = 0; i < c.pixels.size(); ++i) EXPECT_EQ(r.bytes[i], c.pixels[i]) << i;
        // The highest index the pixels can hold: 15 for 4 bits, 255 for 8 bits and also for 16,
        // because those samples are scaled to a byte.
        const uint32_t last = (1u << std::min<uint32_t>(c.layout.bps, 8)) - 1;
        EXPECT_EQ(r.palette[1].rgbRed, c.entry1.rgbRed);
        EXPECT_EQ(r.palette[1].rgbGreen, c.entry1.rgbGreen);
        EXPECT_EQ(r.palette[1].rgbBlue, c.entry1.rgbBlue);
        EXPECT_EQ(r.palette[last].rgbRed, c.entryLast.rgbRed);
        // With last at 255 there is no next entry, and reading palette[256] would run past the
        // array.
        if (last < 255) {
            EXPECT_EQ(r.palette[last + 1].rgbRed, 0) << "entries past the index range stay 0";
        }
    }
}

// The same 16-bit samples must scale to the same bytes whichever way the file is cut up. With 20 x
// 18 pixels, 16-pixel tiles are only partly used at the right and bottom edges, and strips of 5
// rows leave a last strip of 3.
TEST_F(TiffReaderTest, SixteenBitGrayScaledAlikeInStripsAndTiles) {
    TiffLayout s;
    s.width = 20;
    s.height = 18;
    s.bps = 16;
    std::vector<uint8_t> samples(20 * 18 * 2);
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<uint8_t>(i * 37 + 11);
    std::vector<uint8_t> expect(20 * 18);
    // Scaling truncates and is not the same as taking the high byte. The first sample is 11 | 48
    // << 8 = 12299, which gives 47, while its high byte is 48.
    for (size_t i = 0; i < expect.size(); ++i)
        expect[i] = static_cast<uint8_t>((samples[2 * i] | samples[2 * i + 1] << 8) * 255u / 65535u);
    // A tile size of 0 writes strips, 16 writes 16 x 16 tiles.
    for (uint32_t tile : {0u, 16u}) {
        SCOPED_TRACE(tile);
        s.tile = tile;
        s.rowsPerStrip = 5;
        ReadResult r = Read(Write(s, samples), 8, 0);
        ASSERT_EQ(r.error, 0u);
        EXPECT_EQ(r.bytes, expect);
        EXPECT_EQ(r.palette[200].rgbGreen, 200);
    }
}

// An 8-bit read fails with a depth error, rather than converting, when the pixels have no 8-bit
// form. A 16-bit palette index cannot be scaled as gray can, because it is a position in a map and
// not a level.
TEST_F(TiffReaderTest, EightBitRefusesWhatDoesNotFit) {
    TiffLayout s;
    s.width = 2;
    s.height = 1;
    s.bps = 16;
    s.photometric = PHOTOMETRIC_PALETTE;
    // Three colours for each of the 65536 indexes that 16 bits can name.
    s.colormap.assign(3 * 65536, 100);
    ReadResult r = Read(Write(s, std::vector<uint8_t>(4, 1)), 8, 0);
    EXPECT_FALSE(r.gotBlock);
    EXPECT_EQ(r.error, PX_ERR_BITDEPTH);
    // Starts again from the default layout, so that neither the map nor the 16-bit depth leaks
    // into the RGB half.
    s = TiffLayout();
    s.spp = 3;
    s.photometric = PHOTOMETRIC_RGB;
    r = Read(Write(s, std::vector<uint8_t>(48, 1)), 8, 0);
    EXPECT_EQ(r.error, PX_ERR_BITDEPTH);
    r = Read(Write(s, std::vector<uint8_t>(48, 1)), 1, 0);
    EXPECT_EQ(r.error, PX_ERR_BITDEPTH);
}

// Depth 48 returns three 16-bit samples per pixel and depth 96 three 32-bit floats. Files with
// interleaved samples and files with separate planes must give the same block.
TEST_F(TiffReaderTest, DeepSamplesContiguousOrPlanar) {
    // 2 x 1 pixels of 16-bit RGB: (1, 2, 3) and (4, 5, 6).
    const std::vector<uint16_t> rgb = {1, 2, 3, 4, 5, 6};
    std::vector<uint8_t> contig(12), planar(12);
    std::memcpy(contig.data(), rgb.data(), 12);
    // Separate planes hold all reds (1, 4), then all greens (2, 5), then all blues (3, 6).
    const uint16_t planes[6] = {1, 4, 2, 5, 3, 6};
    std::memcpy(planar.data(), planes, 12);
    TiffLayout s;
    s.width = 2;
    s.height = 1;
    s.bps = 16;
    s.spp = 3;
    s.photometric = PHOTOMETRIC_RGB;
    for (uint16_t planarConfig : {1, 2}) {
        SCOPED_TRACE(planarConfig);
        s.planar = planarConfig;
        const std::string path = Write(s, planarConfig == 1 ? contig : planar);
        ReadResult r = Read(path, 48, 0);
        ASSERT_EQ(r.error, 0u);
        ASSERT_EQ(r.bytes.size(), 12u);
        EXPECT_EQ(0, std::memcmp(r.bytes.data(), rgb.data(), 12));
        r = Read(path, 48, PX6_TIFF_BGR);
        const uint16_t bgr[6] = {3, 2, 1, 6, 5, 4};
        EXPECT_EQ(0, std::memcmp(r.bytes.data(), bgr, 12));
        // The file has three samples per pixel, so a request for four times 16 bits is refused.
        EXPECT_EQ(Read(path, 64, 0).error, PX_ERR_BITDEPTH);
    }
    // 32-bit floats come back as B, G, R, also from planes.
    const float frgb[6] = {0.25f, 0.5f, 0.75f, 1.5f, -2.0f, 3.0f};
    const float fplanes[6] = {0.25f, 1.5f, 0.5f, -2.0f, 0.75f, 3.0f};
    // Width, height, sample count and photometric carry over from the 16-bit half. Unlike there,
    // the order is blue first although no flag asks for it.
    s.bps = 32;
    s.sampleFormat = SAMPLEFORMAT_IEEEFP;
    for (uint16_t planarConfig : {1, 2}) {
        SCOPED_TRACE(planarConfig);
        s.planar = planarConfig;
        std::vector<uint8_t> bytes(24);
        std::memcpy(bytes.data(), planarConfig == 1 ? frgb : fplanes, 24);
        ReadResult r = Read(Write(s, bytes), 96, 0);
        ASSERT_EQ(r.error, 0u);
        ASSERT_EQ(r.bytes.size(), 24u);
        float got[6];
        std::memcpy(got, r.bytes.data(), 24);
        const float want[6] = {0.75f, 0.5f, 0.25f, 3.0f, -2.0f, 1.5f};
        // Exact comparison works because the floats are only moved, not computed. The values 1.5,
        // -2 and 3 also show that nothing is clamped to 0..1.
        for (int i = 0; i < 6; ++i) EXPECT_EQ(got[i], want[i]) << i;
    }
}

// Where stored pixel (x, y) of a w x h image shows for each Orientation.
void DisplayPos(uint32_t o, uint32_t x, uint32_t y, uint32_t w, uint32_t h, uint32_t* dx, uint32_t* dy) {
    // Orientations 5 to 8 swap the axes, so dx then runs below h and dy below w. With w = 5, h = 3
    // and orientation 6, stored (0, 0) shows at (2, 0) and stored (4, 0) at (2, 4). Orientation 1
    // falls to the default.
    switch (o) {
        case 2: *dx = w - 1 - x, *dy = y; break;
        case 3: *dx = w - 1 - x, *dy = h - 1 - y; break;
        case 4: *dx = x, *dy = h - 1 - y; break;
        case 5: *dx = y, *dy = x; break;
        case 6: *dx = h - 1 - y, *dy = x; break;
        case 7: *dx = h - 1 - y, *dy = w - 1 - x; break;
        case 8: *dx = y, *dy = w - 1 - x; break;
        default: *dx = x, *dy = y; break;
    }
}

// For each orientation the test writes a gray, an RGB and a 1-bit file, then walks the stored
// pixels and looks each one up where DisplayPos puts it. The sides differ, so a mix-up of width
// and height cannot go unnoticed.
TEST_F(TiffReaderTest, AllEightOrientationsAtEveryDepth) {
    const uint32_t w = 5, h = 3;
    for (uint16_t o = 1; o <= 8; ++o) {
        SCOPED_TRACE(o);
        const bool swap = o >= 5;
        const uint32_t dw = swap ? h : w, dh = swap ? w : h;
        // 8-bit gray: value = index of the stored pixel.
        TiffLayout s;
        s.width = w;
        s.height = h;
        s.orientation = o;
        const std::string gray = Write(s, Iota(w * h), "gray.tif");
        ReadResult r = Read(gray, 8, 0);
        ASSERT_EQ(r.error, 0u);
        ASSERT_EQ(r.width, dw);
        ASSERT_EQ(r.height, dh);
        // 24-bit RGB through the RGBA reading.
        s.spp = 3;
        s.photometric = PHOTOMETRIC_RGB;
        const std::string rgb = Write(s, Iota(w * h * 3, 0, 1), "rgb.tif");
        ReadResult c = Read(rgb, 24, 0);
        ASSERT_EQ(c.error, 0u);
        ASSERT_EQ(c.width, dw);
        // 1-bit: only stored pixel (1, 0) is black.
        s.spp = 1;
        s.bps = 1;
        s.photometric = PHOTOMETRIC_MINISWHITE;
        std::vector<uint8_t> bits(h, 0);
        // 0x40 is 0100 0000: the bit for x = 1 in the first row. In a white-is-zero file a set bit
        // is black.
        bits[0] = 0x40;
        ReadResult b = Read(Write(s, bits, "bits.tif"), 1, 0);
        ASSERT_EQ(b.error, 0u);
        ASSERT_EQ(b.width, dw);
        const uint32_t bitRow = (dw + 7) / 8;
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x) {
                uint32_t dx, dy;
                DisplayPos(o, x, y, w, h, &dx, &dy);
                const uint32_t index = y * w + x;
                // Under orientation 3, for example, stored pixel 0 shows at (4, 2), so byte 2 * 5
                // + 4 = 14 must be 0.
                EXPECT_EQ(r.bytes[dy * dw + dx], index) << x << "," << y;
                EXPECT_EQ(c.bytes[(dy * dw + dx) * 3], static_cast<uint8_t>(index * 3)) << x << "," << y;
                // Pixels are packed from the highest bit down, so dx = 1 is reached by shifting
                // right 6.
                const bool black = (b.bytes[dy * bitRow + dx / 8] >> (7 - dx % 8)) & 1;
                EXPECT_EQ(black, x == 1 && y == 0) << x << "," << y;
            }
        // Flag bit 0 keeps the stored order.
        ReadResult kept = Read(gray, 8, PX6_TIFF_IGNORE_ORIENTATION);
        EXPECT_EQ(kept.width, w);
        EXPECT_EQ(kept.bytes, Iota(w * h));
    }
}

TEST_F(TiffReaderTest, OrientationOfImagesDecodedThroughLibtiff) {
    // CIE L*a*b* goes through libtiff's RGBA interface; the orientation step
    // must still see the stored rows.
    const uint32_t w = 4, h = 3;
    TiffLayout s;
    s.width = w;
    s.height = h;
    s.spp = 3;
    s.photometric = PHOTOMETRIC_CIELAB;
    std::vector<uint8_t> lab(w * h * 3);
    // With a* and b* left at 0 each pixel is neutral. The largest L is 11 * 20 = 220, so the
    // twelve levels fit a byte and stay distinct.
    for (uint32_t i = 0; i < w * h; ++i) lab[i * 3] = static_cast<uint8_t>(i * 20);  // L only: grays
    s.orientation = 1;
    // The file with orientation 1 is the reference for the others. The test therefore checks only
    // where pixels land and does not depend on how Lab is converted to RGB.
    const ReadResult stored = Read(Write(s, lab, "lab1.tif"), 32, 0);
    ASSERT_EQ(stored.error, 0u);
    for (uint16_t o = 2; o <= 8; ++o) {
        SCOPED_TRACE(o);
        s.orientation = o;
        const ReadResult r = Read(Write(s, lab, "lab.tif"), 32, 0);
        ASSERT_EQ(r.error, 0u);
        const uint32_t dw = o >= 5 ? h : w;
        ASSERT_EQ(r.width, dw);
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x) {
                uint32_t dx, dy;
                DisplayPos(o, x, y, w, h, &dx, &dy);
                // Comparing the first byte of each pixel is enough, since the pixels are gray.
                EXPECT_EQ(r.bytes[(dy * dw + dx) * 4], stored.bytes[(y * w + x) * 4]) << x << "," << y;
            }
    }
}

TEST_F(TiffReaderTest, TrueColorAlphaOrderAndDib) {
    TiffLayout s;
    s.width = 2;
    s.height = 2;
    s.spp = 3;
    s.photometric = PHOTOMETRIC_RGB;
    s.resUnit = RESUNIT_INCH;
    s.xres = 72;
    s.yres = 300;
    const std::string path = Write(s, Iota(12, 10));
    ReadResult r = Read(path, 32, 0);
    ASSERT_EQ(r.error, 0u);
    // A file without alpha reads as opaque: each fourth byte is filled with 255.
    EXPECT_EQ(r.bytes, (std::vector<uint8_t>{10, 11, 12, 255, 13, 14, 15, 255, 16, 17, 18, 255, 19, 20, 21, 255}));
    r = Read(path, 32, PX6_TIFF_BGR);
    EXPECT_EQ(r.bytes[0], 12);
    EXPECT_EQ(r.bytes[2], 10);
    r = Read(path, 24, PX6_TIFF_PAD_ROWS);
    // A 24-bit row of two pixels is 6 bytes, padded here to 8, so the second row starts at byte 8.
    ASSERT_EQ(r.bytes.size(), 16u);
    EXPECT_EQ(r.bytes[8], 16);
    // A DIB follows the file: 24 bits, bottom-up B, G, R, rows padded, the
    // resolution in pixels per metre.
    r = Read(path, 0, PX6_TIFF_DIB);
    ASSERT_EQ(r.error, 0u);
    ASSERT_EQ(r.bytes.size(), 40u + 16u);
    BITMAPINFOHEADER h;
    std::memcpy(&h, r.bytes.data(), 40);
    EXPECT_EQ(h.biBitCount, 24);
    EXPECT_EQ(h.biHeight, 2);
    EXPECT_EQ(h.biSizeImage, 16u);
    // The results are whole pixels per centimetre times 100: 72 / 2.54 = 28.3 gives 2800 and 300 /
    // 2.54 = 118.1 gives 11800.
    EXPECT_EQ(h.biXPelsPerMeter, 2800);
    EXPECT_EQ(h.biYPelsPerMeter, 11800);
    EXPECT_EQ(r.bytes[40], 18);  // bottom row first, blue first
    EXPECT_EQ(r.bytes[42], 16);
}

// With the DIB flag the depth argument is 0 and the file decides. Gray of 16 bits becomes an 8-bit
// DIB with a full colour table; RGB and RGBA have no table.
TEST_F(TiffReaderTest, DibDepthFollowsTheFile) {
    struct Case {
        const char* name;
        uint16_t bps, spp;
        int photometric;
        uint16_t expectBits;
        uint32_t expectColours;
    };
    const Case cases[] = {
        {"bilevel", 1, 1, PHOTOMETRIC_MINISWHITE, 1, 2},
        {"gray8", 8, 1, PHOTOMETRIC_MINISBLACK, 8, 256},
        {"gray16", 16, 1, PHOTOMETRIC_MINISBLACK, 8, 256},
        {"rgb", 8, 3, PHOTOMETRIC_RGB, 24, 0},
        {"rgba", 8, 4, PHOTOMETRIC_RGB, 32, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TiffLayout s;
        s.width = 3;
        s.height = 2;
        s.bps = c.bps;
        s.spp = c.spp;
        s.photometric = c.photometric;
        if (c.spp == 4) s.extraSamples = {EXTRASAMPLE_ASSOCALPHA};
        // 64 bytes cover the largest case, which needs 3 * 2 * 4 = 24.
        ReadResult r = Read(Write(s, std::vector<uint8_t>(64, 0x55)), 0, PX6_TIFF_DIB);
        ASSERT_EQ(r.error, 0u);
        BITMAPINFOHEADER h;
        std::memcpy(&h, r.bytes.data(), 40);
        EXPECT_EQ(h.biBitCount, c.expectBits);
        EXPECT_EQ(h.biClrUsed, c.expectColours);
        // The block is the 40-byte header, 4 bytes for each table colour and the pixels, with
        // nothing between or after them. For bilevel that is 40 + 8 + biSizeImage.
        EXPECT_EQ(r.bytes.size(), 40 + c.expectColours * 4 + h.biSizeImage);
        if (c.expectBits <= 8) {
            // Asking for padded rows together with a DIB is an argument error for the depths that
            // have a colour table.
            const ReadResult padded = Read(Write(s, std::vector<uint8_t>(64, 0x55)), 0, PX6_TIFF_DIB | PX6_TIFF_PAD_ROWS);
            EXPECT_EQ(padded.error, PX_ERR_BADARG);
        }
    }
}

TEST_F(TiffReaderTest, PagesDimsAndResolution) {
    std::vector<TiffLayout> layouts(3);
    std::vector<std::vector<uint8_t>> samples;
    for (uint32_t i = 0; i < 3; ++i) {
        // Widths 2, 3 and 4 and sample values 1, 2 and 3 tell the pages apart, so a read of the
        // wrong page shows up.
        layouts[i].width = 2 + i;
        layouts[i].height = 1;
        layouts[i].spp = i == 1 ? 3 : 1;
        layouts[i].photometric = i == 1 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK;
        layouts[i].resUnit = RESUNIT_INCH;
        layouts[i].xres = 72.6f;
        layouts[i].yres = 96.9f;
        samples.push_back(std::vector<uint8_t>(12, static_cast<uint8_t>(i + 1)));
    }
    const std::string path = dir_.File("pages.tif");
    ASSERT_TRUE(pxtest::WriteTiffPages(path, layouts, samples));
    HPXIO src = px6_OpenFileSource(path.c_str());
    EXPECT_EQ(px6_GetTIFFPageCount(src), 3u);
    DWORD w, h, bpp;
    ResolutionInfo res;
    ASSERT_TRUE(px6_GetTIFFDims(src, 1, &w, &h, &bpp, &res, 0));
    EXPECT_EQ(w, 3u);
    EXPECT_EQ(bpp, 24u);
    // Resolutions are cut to whole numbers, not rounded: 72.6 becomes 72 and 96.9 becomes 96.
    EXPECT_EQ(res.x, 72.0);
    EXPECT_EQ(res.y, 96.0);
    EXPECT_EQ(res.unit, 2u);
    // Pages count from 0, so 3 is one past the end of a three-page file.
    EXPECT_FALSE(px6_GetTIFFDims(src, 3, &w, &h, &bpp, nullptr, 0));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);

    HPXTIFFREADER reader = px6_CreateTIFFReader_TR(src, 0, 0);
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(px6_GetTIFFPageCount_TR(reader), 3u);
    RGBQUAD pal[256];
    for (DWORD page = 0; page < 3; ++page) {
        SCOPED_TRACE(page);
        ASSERT_TRUE(px6_SetTIFFPage_TR(reader, page));
        // One reader serves all three pages. The refused read of page 1 must leave it able to go
        // on to page 2.
        HGLOBAL block = px6_ReadTIFF_TR(reader, &w, &h, 8, 0, pal, 0);
        if (page == 1) {
            EXPECT_EQ(block, nullptr);  // RGB is no 8-bit image
            EXPECT_EQ(px6_GetLastError(), PX_ERR_BITDEPTH);
            continue;
        }
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(w, 2 + page);
        EXPECT_EQ(static_cast<uint8_t*>(GlobalLock(block))[0], page + 1);
        GlobalFree(block);
    }
    EXPECT_FALSE(px6_SetTIFFPage_TR(reader, 3));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    // Depth 96 is refused here as a bad argument, not with the depth error that the RGB page gave
    // above.
    EXPECT_EQ(px6_ReadTIFF_TR(reader, &w, &h, 96, 0, pal, 0), nullptr);
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    EXPECT_TRUE(px6_DestroyTIFFReader_TR(reader, 0));
    EXPECT_FALSE(px6_DestroyTIFFReader_TR(reader, 0));  // no longer a reader
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    // The source stays open and usable.
    EXPECT_EQ(px6_GetTIFFPageCount(src), 3u);
    px6_CloseSource(src);
}

TEST_F(TiffReaderTest, ProgressAndCancel) {
    TiffLayout s;
    s.width = 4;
    s.height = 12;
    s.rowsPerStrip = 3;
    const std::string gray = Write(s, Iota(48), "g.tif");
    s.spp = 3;
    s.photometric = PHOTOMETRIC_RGB;
    const std::string rgb = Write(s, Iota(144), "c.tif");
    for (const auto& [path, depth] : {std::pair<std::string, DWORD>{gray, 8}, {rgb, 32}}) {
        SCOPED_TRACE(depth);
        pxtest::ProgressLog log;
        px6_SetCallback(pxtest::LogProgress, reinterpret_cast<UINT_PTR>(&log));
        ReadResult r = Read(path, depth, 0);
        EXPECT_EQ(r.error, 0u);
        // Twelve rows in strips of 3 make four strips, with one call for each.
        ASSERT_EQ(log.calls.size(), 4u);
        // The second call reports 3 of 12 rows, so the row count runs one strip behind the number
        // of calls.
        EXPECT_EQ(log.calls[1], std::make_pair(3u, 12u));
        // Assigning a new value keeps the log at the same address, so the pointer given to
        // px6_SetCallback stays valid for the second read.
        log = pxtest::ProgressLog();
        log.cancelAfter = 1;
        r = Read(path, depth, 0);
        EXPECT_FALSE(r.gotBlock);
        EXPECT_EQ(r.error, PX_ERR_CANCELLED);
        // The first call is let through and the second cancels; no further call may follow it.
        EXPECT_EQ(log.calls.size(), 2u);
        // The callback holds the address of log, which ends with this loop pass, so it has to be
        // removed first.
        px6_SetCallback(nullptr, 0);
    }
}

// Overwrites bytes of the file from offset on.
void Damage(const std::string& path, long offset, size_t n) {
    // Mode r+b changes bytes in place, while a write mode would empty the file. The ASSERT below
    // leaves only this function, and the calling test goes on.
    FILE* f = std::fopen(path.c_str(), "r+b");
    ASSERT_NE(f, nullptr);
    std::fseek(f, offset, SEEK_SET);
    for (size_t i = 0; i < n; ++i) std::fputc(0xFF, f);
    std::fclose(f);
}

// The four strips hold two rows each, and only the third, with bytes 64 to 95 of the image, is
// damaged. The 8-bit read returns a block and sets an error, so a block alone does not prove
// success. The 24-bit read of the same file returns none.
TEST_F(TiffReaderTest, DamagedStripKeepsTheOthersButFails) {
    TiffLayout s;
    s.width = 16;
    s.height = 8;
    s.rowsPerStrip = 2;
    s.compression = COMPRESSION_LZW;
    const std::string path = Write(s, std::vector<uint8_t>(128, 9));
    // The third strip: find its offset with libtiff.
    TIFF* tif = TIFFOpen(path.c_str(), "r");
    ASSERT_NE(tif, nullptr);
    uint64_t* offsets = nullptr;
    ASSERT_TRUE(TIFFGetField(tif, TIFFTAG_STRIPOFFSETS, &offsets));
    // The array belongs to the TIFF handle, so the offset is copied out before TIFFClose. The file
    // is closed before Damage writes to it.
    const long third = static_cast<long>(offsets[2]);
    TIFFClose(tif);
    Damage(path, third, 6);
    ReadResult r = Read(path, 8, 0);
    EXPECT_TRUE(r.gotBlock);
    EXPECT_EQ(r.error, PX_ERR_TIFFLIB);
    ASSERT_EQ(r.bytes.size(), 128u);
    // Bytes 0 and 127 lie in the first and last strips, on either side of the damage.
    EXPECT_EQ(r.bytes[0], 9);
    EXPECT_EQ(r.bytes[127], 9);
    r = Read(path, 24, 0);
    EXPECT_FALSE(r.gotBlock);
    EXPECT_EQ(r.error, PX_ERR_TIFFLIB);
    // libtiff's reason is in the error list.
    HGLOBAL list = nullptr;
    DWORD size = 0;
    px6_GetErrorList(&list, &size, 0);
    ASSERT_NE(list, nullptr);
    EXPECT_NE(std::string(static_cast<char*>(GlobalLock(list))).find("LibTiff Error: "), std::string::npos);
    GlobalFree(list);
}

}  // namespace
