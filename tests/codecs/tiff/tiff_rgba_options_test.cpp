// The options of the RGBA image reading: the kind of an unnamed extra
// sample, CMYK kept, gray and palette with alpha, progress and cancel.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "codecs/tiff/tiff_glue.h"
#include "codecs/tiff/tiff_rgba.h"
#include "px6.h"
#include "support/test_support.h"
#include "tiff_test_files.h"

namespace {

using pxtest::TiffLayout;

// Reads a file through our RGBA reading with the options given; returns the
// result code and the raster.
int ReadRgba(const std::string& path, int32_t alphaMode, uint32_t keepCmyk, std::vector<uint32_t>* raster,
             TiffProgressProc progress = nullptr, uint32_t* cancelCode = nullptr) {
    HPXIO src = px6_OpenFileSource(path.c_str());
    TIFF* tif = OpenTiffOnSource(src, "r");
    if (!tif) {
        px6_CloseSource(src);
        // A value apart from the 1, 0 and -1 that the tests expect from the reading, so a file
        // that fails to open is not taken for a refusal.
        return 99;
    }
    // The options travel with the TIFF handle and not as arguments, so they must be set before the
    // read.
    TiffHandleExtras* extras = GetTiffExtras(tif);
    extras->alphaMode = alphaMode;
    extras->keepCmyk = keepCmyk;
    extras->progressProc = progress;
    uint32_t w = 0, h = 0;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
    // The marker value shows afterwards which pixels the read never wrote. It is filled in anew on
    // each call, so nothing from an earlier read remains.
    raster->assign(static_cast<size_t>(w) * h, 0xDEADBEEF);
    const int r = px::TiffReadRgbaStored(tif, raster->data());
    // The cancel code is picked up while the handle is still open, and the handle is closed before
    // the source it reads from.
    if (cancelCode) *cancelCode = extras->cancelCode;
    TIFFClose(tif);
    px6_CloseSource(src);
    return r;
}

// Red sits in the lowest byte and alpha in the highest: Rgba(10, 20, 30, 40) is 0x281E140A.
uint32_t Rgba(uint32_t r, uint32_t g, uint32_t b, uint32_t a) { return r | g << 8 | b << 16 | a << 24; }

TEST(TiffRgbaOptions, ExtraSampleKindAndGrayOrPaletteAlpha) {
    pxtest::TempDir dir;
    struct Case {
        const char* name;
        uint16_t photometric;
        uint16_t spp;
        uint16_t extra;
        int32_t alphaMode;
        int expectResult;
        uint32_t expectFirst;  // pixel 0 of samples {10, 20, 30, 40}
    };
    // The mode matters where the file leaves the extra sample unspecified. For gray, mode 2 takes
    // it as alpha, while -1 ignores it and gives an opaque pixel. A declared alpha counts even
    // under -1, and so does the fourth sample of RGB. A palette file with an unspecified sample is
    // refused under -1.
    const Case cases[] = {
        {"gray+unspecified, mode 2", PHOTOMETRIC_MINISBLACK, 2, EXTRASAMPLE_UNSPECIFIED, 2, 1, Rgba(10, 10, 10, 20)},
        {"gray+unspecified, mode -1", PHOTOMETRIC_MINISBLACK, 2, EXTRASAMPLE_UNSPECIFIED, -1, 1, Rgba(10, 10, 10, 255)},
        {"gray+associated", PHOTOMETRIC_MINISBLACK, 2, EXTRASAMPLE_ASSOCALPHA, -1, 1, Rgba(10, 10, 10, 20)},
        // White is zero: the gray level is inverted, the alpha is not.
        {"white-is-zero gray+alpha", PHOTOMETRIC_MINISWHITE, 2, EXTRASAMPLE_UNASSALPHA, -1, 1,
         Rgba(245, 245, 245, 20)},
        {"rgb+unspecified is associated", PHOTOMETRIC_RGB, 4, EXTRASAMPLE_UNSPECIFIED, -1, 1, Rgba(10, 20, 30, 40)},
        {"palette+alpha, mode 1", PHOTOMETRIC_PALETTE, 2, EXTRASAMPLE_UNSPECIFIED, 1, 1, Rgba(1, 2, 3, 20)},
        {"palette+alpha, mode -1 refused", PHOTOMETRIC_PALETTE, 2, EXTRASAMPLE_UNSPECIFIED, -1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TiffLayout s;
        s.width = 2;
        s.height = 2;
        s.spp = c.spp;
        s.photometric = c.photometric;
        s.extraSamples = {c.extra};
        if (c.photometric == PHOTOMETRIC_PALETTE) {
            s.colormap.assign(3 * 256, 0);
            s.colormap[10] = 1;        // red of entry 10
            s.colormap[256 + 10] = 2;  // green
            s.colormap[512 + 10] = 3;  // blue
        }
        std::vector<uint8_t> samples(static_cast<size_t>(4) * c.spp, 0);
        const uint8_t first[4] = {10, 20, 30, 40};
        // Only as many values are copied as the pixel has samples: a two-sample case gets 10 and
        // 20, so 10 is the gray or index and 20 the alpha. The other three pixels stay 0.
        std::memcpy(samples.data(), first, c.spp);
        const std::string path = dir.File("x.tif");
        ASSERT_TRUE(pxtest::WriteTiff(path, s, samples));
        std::vector<uint32_t> raster;
        ASSERT_EQ(ReadRgba(path, c.alphaMode, 0, &raster), c.expectResult);
        // A refused read promises nothing about the raster, so it is compared only after success.
        if (c.expectResult == 1) {
            EXPECT_EQ(raster[0], c.expectFirst);
        }
    }
}

TEST(TiffRgbaOptions, CmykKeptAsStoredOrConverted) {
    pxtest::TempDir dir;
    TiffLayout s;
    s.width = 3;
    s.height = 1;
    s.spp = 4;
    s.photometric = PHOTOMETRIC_SEPARATED;
    const std::vector<uint8_t> samples = {0, 0, 0, 0, 255, 0, 0, 0, 50, 100, 150, 200};
    const std::string path = dir.File("cmyk.tif");
    ASSERT_TRUE(pxtest::WriteTiff(path, s, samples));
    std::vector<uint32_t> raster;
    // With keepCmyk set the four inks are packed unchanged, cyan in the lowest byte and black in
    // the highest, where alpha would be.
    ASSERT_EQ(ReadRgba(path, -1, 1, &raster), 1);
    EXPECT_EQ(raster[0], Rgba(0, 0, 0, 0));
    EXPECT_EQ(raster[1], Rgba(255, 0, 0, 0));
    EXPECT_EQ(raster[2], Rgba(50, 100, 150, 200));
    ASSERT_EQ(ReadRgba(path, -1, 0, &raster), 1);
    EXPECT_EQ(raster[0], Rgba(255, 255, 255, 255));
    EXPECT_EQ(raster[1], Rgba(0, 255, 255, 255));
    // Each channel is (255 - black) * (255 - ink) / 255, truncated. For inks 50, 100, 150 and
    // black 200 the factor is 55, which gives 44, 33 and 22, with alpha 255.
    const uint32_t k = 255 - 200;
    EXPECT_EQ(raster[2], Rgba(k * 205 / 255, k * 155 / 255, k * 105 / 255, 255));
}

// Both callbacks count here, so the counter must be set back to 0 before each read that is
// checked.
int gProgressCalls = 0;
// A return value other than 0 asks the reading to stop.
int StopAtOnce(uint32_t, uint32_t, UINT_PTR) {
    ++gProgressCalls;
    return 1;
}
int NeverStop(uint32_t, uint32_t, UINT_PTR) {
    ++gProgressCalls;
    return 0;
}

TEST(TiffRgbaOptions, ProgressPerStripAndCancelAfterTheFirst) {
    pxtest::TempDir dir;
    TiffLayout s;
    s.width = 5;
    s.height = 20;
    s.rowsPerStrip = 2;  // ten strips
    std::vector<uint8_t> samples(100, 77);
    const std::string path = dir.File("strips.tif");
    ASSERT_TRUE(pxtest::WriteTiff(path, s, samples));
    std::vector<uint32_t> raster;
    uint32_t cancel = 0;
    gProgressCalls = 0;
    ASSERT_EQ(ReadRgba(path, -1, 0, &raster, NeverStop, &cancel), 1);
    EXPECT_EQ(gProgressCalls, 10);
    EXPECT_EQ(cancel, 0u);
    gProgressCalls = 0;
    // Cancelling returns -1, which keeps it apart from the 0 of a refused file.
    ASSERT_EQ(ReadRgba(path, -1, 0, &raster, StopAtOnce, &cancel), -1);
    EXPECT_EQ(gProgressCalls, 1);
    EXPECT_EQ(cancel, 14u);
    // The first strip was put, the rest stayed as the raster held them.
    EXPECT_EQ(raster[0], Rgba(77, 77, 77, 255));
    // Rows are 5 pixels wide and strips 2 rows high, so index 10 is the first pixel of the second
    // strip.
    EXPECT_EQ(raster[2 * 5], 0xDEADBEEFu);
}

}  // namespace
