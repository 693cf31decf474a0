// Single tiles and strips: positions, organisation, depths, outside parts
// and the errors of the call.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <cstring>
#include <vector>

#include "px6.h"
#include "support/test_support.h"
#include "tiff_test_files.h"

namespace {

using pxtest::BlockBytes;
using pxtest::TiffLayout;

struct Piece {
    std::vector<uint8_t> bytes;
    DWORD width = 0, height = 0, error = 0;
    bool gotBlock = false;
};

class TiffTileStripTest : public ::testing::Test {
protected:
    void Open(const TiffLayout& s, const std::vector<uint8_t>& samples) {
        Close();
        path_ = dir_.File("t.tif");
        ASSERT_TRUE(pxtest::WriteTiff(path_, s, samples));
        src_ = px6_OpenFileSource(path_.c_str());
        reader_ = px6_CreateTIFFReader_TR(src_, 0, 0);
        ASSERT_NE(reader_, nullptr);
    }
    void Close() {
        if (reader_) px6_DestroyTIFFReader_TR(reader_, 0);
        if (src_) px6_CloseSource(src_);
        reader_ = nullptr;
        src_ = nullptr;
    }
    ~TiffTileStripTest() override { Close(); }
    Piece Get(DWORD depth, DWORD xOrStrip, DWORD y, DWORD flags) {
        Piece p;
        RGBQUAD pal[256];
        HGLOBAL block = px6_ReadTIFFTileOrStrip_TR(reader_, &p.width, &p.height, depth, pal, xOrStrip, y, flags);
        p.error = px6_GetLastError();
        p.gotBlock = block != nullptr;
        p.bytes = BlockBytes(block);
        if (block) GlobalFree(block);
        return p;
    }
    pxtest::TempDir dir_;
    std::string path_;
    HPXIO src_ = nullptr;
    HPXTIFFREADER reader_ = nullptr;
};

std::vector<uint8_t> Pattern(size_t n) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(i * 3 + 1);
    return v;
}

TEST_F(TiffTileStripTest, TilePositionsAndOrganisation) {
    TiffLayout s;
    s.width = 40;
    s.height = 20;
    s.tile = 16;
    const std::vector<uint8_t> samples = Pattern(800);
    Open(s, samples);
    // The last tile column and row are clipped: their outside is 0.
    Piece p = Get(8, 32, 16, 0);
    ASSERT_EQ(p.error, 0u);
    EXPECT_EQ(p.width, 16u);
    EXPECT_EQ(p.height, 16u);
    ASSERT_GE(p.bytes.size(), 256u);
    EXPECT_EQ(p.bytes[0], samples[16 * 40 + 32]);
    EXPECT_EQ(p.bytes[7], samples[16 * 40 + 39]);
    EXPECT_EQ(p.bytes[8], 0);
    EXPECT_EQ(p.bytes[4 * 16], 0);
    struct Bad {
        DWORD x, y, flags, error;
    };
    const Bad bad[] = {
        {10, 0, 0, PX_ERR_TIFFTILEPOS},  // off the tile grid
        {0, 8, 0, PX_ERR_TIFFTILEPOS},
        {48, 0, 0, PX_ERR_TIFFTILEPOS},  // outside the image
        {0, 32, 0, PX_ERR_TIFFTILEPOS},
        {0, 0, PX6_TIFF_STRIP, PX_ERR_BADARG},  // a strip of a tiled file
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.x * 1000 + b.y);
        Piece q = Get(8, b.x, b.y, b.flags);
        EXPECT_FALSE(q.gotBlock);
        EXPECT_EQ(q.error, b.error);
    }
    // The RGBA form: the tile's rows with a lower-left origin, clipped parts 0.
    p = Get(32, 32, 16, 0);
    ASSERT_EQ(p.error, 0u);
    ASSERT_EQ(p.bytes.size(), 16u * 16u * 4u);
    // Image rows 16..19 fill raster rows 15..12; row 0 of the raster is outside.
    const uint8_t v = samples[16 * 40 + 32];
    EXPECT_EQ(p.bytes[(15 * 16) * 4], v);
    EXPECT_EQ(p.bytes[(15 * 16) * 4 + 3], 255);
    EXPECT_EQ(p.bytes[0], 0);
    EXPECT_EQ(p.bytes[(15 * 16 + 8) * 4], 0);
}

TEST_F(TiffTileStripTest, StripsAtEveryDepth) {
    TiffLayout s;
    s.width = 5;
    s.height = 7;
    s.rowsPerStrip = 3;
    s.spp = 3;
    s.photometric = PHOTOMETRIC_RGB;
    s.bps = 16;
    std::vector<uint8_t> samples(5 * 7 * 6);
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<uint8_t>(i);
    Open(s, samples);
    // 48 bits: the samples as stored, the last strip's missing rows 0.
    Piece p = Get(48, 2, 0, PX6_TIFF_STRIP);
    ASSERT_EQ(p.error, 0u);
    EXPECT_EQ(p.width, 5u);
    EXPECT_EQ(p.height, 3u);
    ASSERT_EQ(p.bytes.size(), 5u * 3u * 6u);
    EXPECT_EQ(0, std::memcmp(p.bytes.data(), samples.data() + 6 * 30, 30));
    EXPECT_EQ(p.bytes[30], 0);
    // Rows padded to 4 bytes.
    p = Get(48, 0, 0, PX6_TIFF_STRIP | PX6_TIFF_PAD_ROWS);
    EXPECT_EQ(p.bytes.size(), 32u * 3u);
    EXPECT_EQ(Get(48, 3, 0, PX6_TIFF_STRIP).error, PX_ERR_TIFFTILEPOS);
    EXPECT_EQ(Get(16, 0, 0, PX6_TIFF_STRIP).error, PX_ERR_BITDEPTH);
    EXPECT_EQ(Get(48, 0, 0, 0).error, PX_ERR_BADARG);  // a tile of a stripped file
    // A strip number whose first row does not fit in 32 bits is outside too.
    EXPECT_EQ(Get(48, 0x80000000u, 0, PX6_TIFF_STRIP).error, PX_ERR_TIFFTILEPOS);

    // 24 bits through the RGBA reading: rows bottom-up.
    s.bps = 8;
    Open(s, samples);
    p = Get(24, 0, 0, PX6_TIFF_STRIP);
    ASSERT_EQ(p.error, 0u);
    ASSERT_EQ(p.bytes.size(), 45u);
    EXPECT_EQ(0, std::memcmp(p.bytes.data(), samples.data() + 2 * 15, 15));  // stored row 2 first
    // A DIB of the same strip: B, G, R with the stored top row last in memory.
    p = Get(0, 0, 0, PX6_TIFF_STRIP | PX6_TIFF_DIB);
    ASSERT_EQ(p.error, 0u);
    BITMAPINFOHEADER h;
    std::memcpy(&h, p.bytes.data(), 40);
    EXPECT_EQ(h.biBitCount, 24);
    EXPECT_EQ(p.bytes[40], samples[2 * 15 + 2]);
    EXPECT_EQ(p.bytes[40 + 2 * 16], samples[2]);
}

TEST_F(TiffTileStripTest, OneBitStripsAndPlanarRefusals) {
    TiffLayout s;
    s.width = 12;
    s.height = 3;
    s.bps = 1;
    s.rowsPerStrip = 2;
    s.photometric = PHOTOMETRIC_MINISBLACK;
    Open(s, {0xA5, 0x50, 0xFF, 0x00, 0x0F, 0xF0});
    Piece p = Get(1, 1, 0, PX6_TIFF_STRIP);
    ASSERT_EQ(p.error, 0u);
    EXPECT_EQ(p.height, 2u);
    ASSERT_EQ(p.bytes.size(), 4u);
    // Min-is-black is inverted; the row past the image was filled with 1 bits
    // before that, so it is 0.
    EXPECT_EQ(p.bytes[0], 0xF0);
    EXPECT_EQ(p.bytes[1], 0x0F);
    EXPECT_EQ(p.bytes[2], 0x00);
    EXPECT_EQ(p.bytes[3] & 0xF0, 0x00);

    TiffLayout planar;
    planar.width = 4;
    planar.height = 4;
    planar.spp = 3;
    planar.bps = 16;
    planar.photometric = PHOTOMETRIC_RGB;
    planar.planar = PLANARCONFIG_SEPARATE;
    Open(planar, std::vector<uint8_t>(96, 1));
    EXPECT_EQ(Get(0, 0, 0, PX6_TIFF_STRIP | PX6_TIFF_DIB).error, PX_ERR_TIFFPLANAR);
    EXPECT_EQ(Get(48, 0, 0, PX6_TIFF_STRIP).error, PX_ERR_TIFFPLANAR);
}

TEST_F(TiffTileStripTest, DamagedStripIsReturnedWithError) {
    TiffLayout s;
    s.width = 16;
    s.height = 4;
    s.rowsPerStrip = 2;
    s.compression = COMPRESSION_LZW;
    Open(s, std::vector<uint8_t>(64, 9));
    Close();
    TIFF* tif = TIFFOpen(path_.c_str(), "r");
    ASSERT_NE(tif, nullptr);
    uint64_t* offsets = nullptr;
    ASSERT_TRUE(TIFFGetField(tif, TIFFTAG_STRIPOFFSETS, &offsets));
    const long at = static_cast<long>(offsets[1]);
    TIFFClose(tif);
    FILE* f = std::fopen(path_.c_str(), "r+b");
    std::fseek(f, at, SEEK_SET);
    for (int i = 0; i < 6; ++i) std::fputc(0xFF, f);
    std::fclose(f);
    src_ = px6_OpenFileSource(path_.c_str());
    reader_ = px6_CreateTIFFReader_TR(src_, 0, 0);
    ASSERT_NE(reader_, nullptr);
    EXPECT_EQ(Get(8, 0, 0, PX6_TIFF_STRIP).error, 0u);
    Piece p = Get(8, 1, 0, PX6_TIFF_STRIP);
    EXPECT_TRUE(p.gotBlock);
    EXPECT_EQ(p.error, PX_ERR_TIFFLIB);
    EXPECT_GE(p.bytes.size(), 32u);
}

}  // namespace
