// The generic reader: every format and depth in every mode against
// ImageMagick's reading and the format's own reader, the format found from
// the data before the name, the allocation callbacks, and its refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "raster_test_util.h"

using namespace rastertest;

namespace {

constexpr DWORD kW = 13, kH = 7;

struct Read {
    Bytes pixels;
    DWORD width = 0, height = 0, error = 0;
};

Read ReadImage(HPXIO io, DWORD mode, DWORD flags = 0) {
    Read r;
    HGLOBAL block = px6_ReadImage(io, &r.width, &r.height, mode, flags);
    r.error = px6_GetLastError();
    r.pixels = TakeBlock(block);
    return r;
}

Read ReadImageFile(const std::string& path, DWORD mode, DWORD flags = 0) {
    HPXIO io = px6_OpenFileSource(path.c_str());
    Read r = ReadImage(io, mode, flags);
    px6_CloseSource(io);
    return r;
}

// RGB of RGBA.
Bytes DropAlpha(const Bytes& rgba) {
    Bytes rgb;
    for (size_t i = 0; i + 3 < rgba.size(); i += 4) rgb.insert(rgb.end(), rgba.begin() + i, rgba.begin() + i + 3);
    return rgb;
}

struct FormatCase {
    const char* name;
    const char* file;     // file name, its extension chooses ImageMagick's coder
    const char* make;     // ImageMagick options and the file (OUT; appended when absent)
    WORD dibBits;         // the depth of the DIB read (mode 2)
    bool ownBits;         // a 1-bit file, read at 1 bit in mode 3
    bool alphaFromFile;   // mode 1 carries the file's alpha (PNG only here)
};

// A 13 x 7 picture of 91 colours (so that palette files hold it exactly)
// with an alpha ramp for the files that keep alpha.
class ReadImageFormats : public ::testing::Test {
protected:
    void SetUp() override {
        if (!HaveTool(bmptest::kConvert)) GTEST_SKIP() << bmptest::kConvert << " is not installed";
        picture_ = TempPath("generic_pic.png");
        ASSERT_FALSE(Capture(std::string(bmptest::kConvert) + " -size 13x7 gradient:orange-navy -fx 'p+0.07*sin(3*i+j)' " +
                             "-alpha set -channel A -fx '0.3+i/20' +channel -depth 8 '" + picture_ + "' && echo ok")
                         .empty());
    }
    void TearDown() override { std::remove(picture_.c_str()); }

    std::string Make(const FormatCase& c) {
        const std::string out = TempPath(std::string("generic_") + c.file);
        std::string options = c.make;
        const size_t at = options.find("OUT");
        if (at == std::string::npos) options += " OUT";
        options.replace(options.find("OUT"), 3, "'" + out + "'");
        const std::string cmd = std::string(bmptest::kConvert) + " '" + picture_ + "' " + options;
        EXPECT_FALSE(Capture("(" + cmd + ") 2>/dev/null && echo ok").empty()) << cmd;
        return out;
    }

    std::string picture_;
};

TEST_F(ReadImageFormats, EveryModeAgreesWithImageMagickAndTheFormatsReader) {
    const FormatCase cases[] = {
        {"BMP 24", "a.bmp", "-alpha off -type TrueColor bmp3:OUT", 24, false, false},
        {"BMP 8", "b.bmp", "-alpha off -type Palette bmp3:OUT", 8, false, false},
        {"BMP 1", "c.bmp", "-alpha off -monochrome bmp3:OUT", 1, true, false},
        {"PNG 24", "a.png", "-alpha off png24:OUT", 24, false, false},
        {"PNG 32", "b.png", "png32:OUT", 32, false, true},
        {"PNG 8", "c.png", "-alpha off png8:OUT", 8, false, false},
        {"PNG 1", "d.png", "-alpha off -monochrome -define png:color-type=3 png:OUT", 1, true, false},
        {"TIFF 24", "a.tif", "-alpha off -compress none", 24, false, false},
        {"TIFF 1", "b.tif", "-alpha off -monochrome -depth 1 -compress none", 1, true, false},
        {"GIF", "a.gif", "-alpha off", 8, false, false},
        {"PCX", "a.pcx", "-alpha off", 24, false, false},
        {"PSD", "a.psd", "-alpha off", 24, false, false},
        {"WBMP", "a.wbmp", "-alpha off -monochrome", 1, false, false},
#ifndef _WIN32
        {"PPM", "a.ppm", "-alpha off", 24, false, false},
        {"PGM", "a.pgm", "-alpha off -colorspace gray", 8, false, false},
        {"PBM", "a.pbm", "-alpha off -monochrome", 1, true, false},
#endif
    };
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Make(c);
        // The first image (a PSD file also holds its layer).
        const Bytes magick = bmptest::MagickRgba(path + "[0]");
        ASSERT_EQ(magick.size(), size_t{kW} * kH * 4);

        const Read rgb = ReadImageFile(path, 0);
        ASSERT_EQ(rgb.error, 0u);
        EXPECT_EQ(rgb.width, kW);
        EXPECT_EQ(rgb.height, kH);
        if (c.alphaFromFile) {
            // The 24-bit reading is the format's own (PNG: composed on its
            // background).
            HPXIO io = px6_OpenFileSource(path.c_str());
            DWORD w = 0, h = 0;
            EXPECT_EQ(rgb.pixels, TakeBlock(px6_ReadPNG(io, &w, &h, 24, nullptr, 0)));
            px6_CloseSource(io);
        } else {
            EXPECT_EQ(rgb.pixels, DropAlpha(magick));
        }

        const Read rgba = ReadImageFile(path, 1);
        ASSERT_EQ(rgba.error, 0u);
        Bytes expected = magick;
        if (!c.alphaFromFile)
            for (size_t i = 3; i < expected.size(); i += 4) expected[i] = 255;
        EXPECT_EQ(rgba.pixels, expected);

        const Read dib = ReadImageFile(path, 2);
        ASSERT_EQ(dib.error, 0u);
        ASSERT_GE(dib.pixels.size(), sizeof(BITMAPINFOHEADER));
        BITMAPINFOHEADER header;
        std::memcpy(&header, dib.pixels.data(), sizeof header);
        EXPECT_EQ(header.biWidth, static_cast<LONG>(kW));
        EXPECT_EQ(header.biHeight < 0 ? -header.biHeight : header.biHeight, static_cast<LONG>(kH));
        EXPECT_EQ(header.biBitCount, c.dibBits);
        EXPECT_EQ(dib.width, kW);
        EXPECT_EQ(dib.height, kH);

        const Read bits = ReadImageFile(path, 3);
        ASSERT_EQ(bits.error, 0u);
        ASSERT_EQ(bits.pixels.size(), size_t{(kW + 7) / 8} * kH);
        if (c.ownBits) {
            // The file's own bits: those of the reading at 1 bit with
            // ImageMagick's black as 0 or 1, as the file has it.
            uint32_t agree = 0;
            for (uint32_t y = 0; y < kH; ++y)
                for (uint32_t x = 0; x < kW; ++x) {
                    const bool set = bits.pixels[y * 2 + x / 8] & (0x80 >> (x % 8));
                    agree += set == (magick[(y * kW + x) * 4] != 0);
                }
            EXPECT_TRUE(agree == 0 || agree == kW * kH) << agree;
        }
        std::remove(path.c_str());
    }
}

TEST_F(ReadImageFormats, JpegIsItsOwnReadersPixels) {
    const std::string path = Make({"JPEG", "a.jpg", "-alpha off -quality 90", 24, false, false});
    HPXIO io = px6_OpenFileSource(path.c_str());
    DWORD w = 0, h = 0;
    const Bytes own = TakeBlock(px6_ReadJPG(io, &w, &h, 24, 0x40));
    const Read rgb = ReadImage(io, 0);
    const Read rgba = ReadImage(io, 1);
    px6_CloseSource(io);
    ASSERT_EQ(rgb.error, 0u);
    EXPECT_EQ(rgb.pixels, own);
    Bytes withAlpha;
    for (size_t i = 0; i + 2 < own.size(); i += 3) withAlpha.insert(withAlpha.end(), {own[i], own[i + 1], own[i + 2], 255});
    EXPECT_EQ(rgba.pixels, withAlpha);
    std::remove(path.c_str());
}

TEST_F(ReadImageFormats, DataBeforeNameAndNameWhereTheDataSaysNothing) {
    // A BMP named .jpg reads as BMP.
    const std::string bmp = Make({"BMP", "x.jpg", "-alpha off bmp3:OUT", 24, false, false});
    const Bytes magick = bmptest::MagickRgba(bmp);
    const Read asBmp = ReadImageFile(bmp, 0);
    EXPECT_EQ(asBmp.error, 0u);
    EXPECT_EQ(asBmp.pixels, DropAlpha(magick));
    // A TGA (no signature, no footer) is found by its extension, in capitals
    // too; held in memory, with no name to go by, it is not recognised.
    const std::string tga = Make({"TGA", "y.tga", "-alpha off -compress none", 24, false, false});
    const std::string upper = TempPath("generic_Y.TGA");
    std::rename(tga.c_str(), upper.c_str());
    const Read byName = ReadImageFile(upper, 0);
    EXPECT_EQ(byName.error, 0u);
    EXPECT_EQ(byName.width, kW);
    const Bytes file = bmptest::ReadFileBytes(upper);
    pxtest::MemorySource memory(file);
    const Read inMemory = ReadImage(memory.io, 0);
    EXPECT_EQ(inMemory.error, PX_ERR_CANTOPEN);
    EXPECT_TRUE(inMemory.pixels.empty());
    // A BMP in memory is found from its data.
    const Bytes bmpBytes = bmptest::ReadFileBytes(bmp);
    pxtest::MemorySource bmpMemory(bmpBytes);
    EXPECT_EQ(ReadImage(bmpMemory.io, 0).pixels, asBmp.pixels);
    std::remove(bmp.c_str());
    std::remove(upper.c_str());
}

// ---- without tools ----

int allocations = 0;
void* PX6_CALL CountingAlloc(DWORD size, UINT_PTR) {
    ++allocations;
    return std::calloc(1, size);
}
BOOL PX6_CALL CountingFree(void* block, UINT_PTR) {
    std::free(block);
    return TRUE;
}

TEST(ReadImage, AllocationCallbacksAreSetAsideAndPutBack) {
    const Bytes file = bmptest::ReadFileBytes(bmptest::DataPath("im_24.bmp"));
    const Bytes junk(64, 0x5A);
    px6_SetFileReadAllocCallbacks(CountingAlloc, nullptr, CountingFree, 0);
    allocations = 0;
    for (const Bytes* data : {&file, &junk}) {
        pxtest::MemorySource src(*data);
        DWORD w = 0, h = 0;
        HGLOBAL block = px6_ReadImage(src.io, &w, &h, 0, 0);
        EXPECT_EQ(block != nullptr, data == &file);
        EXPECT_EQ(allocations, 0);
        if (block) {
            EXPECT_EQ(GlobalFree(block), nullptr);  // a global block
        }
        // The caller's callbacks are in force again.
        pxtest::MemorySource again(file);
        void* own = px6_ReadBMP(again.io, &w, &h, 24, nullptr, 0);
        EXPECT_EQ(allocations, 1);
        std::free(own);
        allocations = 0;
    }
    px6_SetFileReadAllocCallbacks(nullptr, nullptr, nullptr, 0);
}

TEST(ReadImage, OneBitModeKeepsOneBitFilesAndThresholdsOthers) {
    // A 1-bit BMP: its bits as they are.
    const Bytes one = bmptest::ReadFileBytes(bmptest::DataPath("im_1.bmp"));
    pxtest::MemorySource src1(one);
    RGBQUAD palette[256] = {};
    DWORD w = 0, h = 0;
    const Bytes own = TakeBlock(px6_ReadBMP(src1.io, &w, &h, 1, palette, 0));
    const Read bits = ReadImage(src1.io, 3);
    ASSERT_EQ(bits.error, 0u);
    EXPECT_EQ(bits.pixels, own);
    // A 24-bit BMP of two colours: Otsu's level falls between them.
    const DWORD sw = 10, sh = 3;
    Bytes pixels(size_t{sw} * sh * 3);
    for (DWORD i = 0; i < sw * sh; ++i) {
        const uint8_t v = (i % 3 == 0) ? 200 : 40;
        pixels[3 * i] = pixels[3 * i + 1] = pixels[3 * i + 2] = v;
    }
    pxtest::MemoryDest dest;
    ASSERT_NE(px6_WriteBMP(dest.io, pixels.data(), sw, sh, 24, sw * 3, 0, nullptr, nullptr, 0), 0u);
    const Bytes bmp = dest.Data();
    pxtest::MemorySource src24(bmp);
    const Read otsu = ReadImage(src24.io, 3);
    ASSERT_EQ(otsu.error, 0u);
    ASSERT_EQ(otsu.pixels.size(), size_t{2} * sh);
    for (DWORD y = 0; y < sh; ++y)
        for (DWORD x = 0; x < sw; ++x)
            EXPECT_EQ((otsu.pixels[y * 2 + x / 8] >> (7 - x % 8)) & 1, ((y * sw + x) % 3 == 0) ? 1 : 0) << x << "," << y;
}

TEST(ReadImage, GifTransparentIndexHasAlphaZero) {
    const std::string path = std::string(PX6_TEST_DATA_DIR) + "/gif/transparent.gif";
    HPXIO io = px6_OpenFileSource(path.c_str());
    ASSERT_NE(io, nullptr);
    DWORD w = 0, h = 0;
    LONG transparent = -1;
    RGBQUAD palette[256];
    const Bytes indices = TakeBlock(px6_ReadGIF(io, &w, &h, &transparent, palette, 0));
    ASSERT_GE(transparent, 0);
    const Read rgba = ReadImage(io, 1);
    px6_CloseSource(io);
    ASSERT_EQ(rgba.error, 0u);
    ASSERT_EQ(rgba.pixels.size(), indices.size() * 4);
    for (size_t i = 0; i < indices.size(); ++i) {
        EXPECT_EQ(rgba.pixels[4 * i + 3], indices[i] == transparent ? 0 : 255) << i;
        EXPECT_EQ(rgba.pixels[4 * i], palette[indices[i]].rgbRed) << i;
    }
}

TEST(ReadImage, RefusedSourcesAndFiles) {
    DWORD w = 9, h = 9;
    EXPECT_EQ(px6_ReadImage(nullptr, &w, &h, 0, 0), nullptr);
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    EXPECT_EQ(w, 0u);
    int notASource = 0;
    EXPECT_EQ(px6_ReadImage(reinterpret_cast<HPXIO>(&notASource), &w, &h, 0, 0), nullptr);
    EXPECT_EQ(px6_GetLastError(), PX_ERR_INVALIDIO);
    EXPECT_EQ(px6_ReadImageToHBITMAP(nullptr, 0, 0, 0), nullptr);
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);

    // A password-protected QOR file.
    const Bytes pixels(4 * 2 * 3, 77);
    pxtest::MemoryDest dest;
    ASSERT_NE(px6_WriteQOR(dest.io, pixels.data(), 4, 2, 24, 12, 0, 0, 0, nullptr, "secret", nullptr, nullptr, 0, 0),
              0u);
    const Bytes qor = dest.Data();
    pxtest::MemorySource protectedQor(qor);
    for (DWORD mode : {0u, 1u, 2u, 3u}) EXPECT_EQ(ReadImage(protectedQor.io, mode).error, PX_ERR_QORDATA) << mode;

    // A placeable metafile held in memory: metafiles are read from files
    // only, in every mode.
    Bytes wmf(22 + 18, 0);
    const uint8_t key[4] = {0xD7, 0xCD, 0xC6, 0x9A};
    std::copy(key, key + 4, wmf.begin());
    wmf[22] = 1, wmf[24] = 9, wmf[26] = 0x00, wmf[27] = 0x03;
    pxtest::MemorySource metafile(wmf);
    for (DWORD mode : {0u, 1u, 2u, 3u}) EXPECT_EQ(ReadImage(metafile.io, mode).error, PX_ERR_BADARG) << mode;
}

TEST(ReadImage, BitmapHandleAndMetafileDefaults) {
    const Bytes file = bmptest::ReadFileBytes(bmptest::DataPath("im_24.bmp"));
    pxtest::MemorySource src(file);
    HBITMAP bitmap = px6_ReadImageToHBITMAP(src.io, 0, 0, 0);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(px6_GetLastError(), 0u);
    BITMAP info = {};
    ASSERT_EQ(GetObjectA(bitmap, sizeof info, &info), static_cast<int>(sizeof info));
    DWORD w = 0, h = 0;
    const Read rgb = ReadImage(src.io, 0);
    EXPECT_EQ(static_cast<DWORD>(info.bmWidth), rgb.width);
    EXPECT_EQ(static_cast<DWORD>(info.bmHeight), rgb.height);
    DeleteObject(bitmap);
    (void)w, (void)h;
    px6_SetDefaultMetafileInfo(0x00FF00, 50, 60);
    EXPECT_EQ(px6_GetLastError(), 0u);
    px6_SetDefaultMetafileInfo(0, 100, 100);
}

}  // namespace

namespace {

TEST(ReadImage, MetafilesAndPhotoCdReachTheirReaders) {
    // A WMF file: 24-bit rows of the metafile reader at the thread's default
    // size and background, which px6_SetDefaultMetafileInfo sets.
    const std::string wmf = std::string(PX6_TEST_DATA_DIR) + "/metafile/shapes.wmf";
    DWORD w = 0, h = 0;
    px6_SetDefaultMetafileInfo(0x00FFFFFF, 40, 30);
    const Bytes own = TakeBlock(px6_ReadMetafile(wmf.c_str(), &w, &h, 40, 30, 0x00FFFFFF, PX6_METAFILE_SIZE));
    ASSERT_FALSE(own.empty()) << px6_GetLastError();
    const Read rgb = ReadImageFile(wmf, 0);
    EXPECT_EQ(rgb.error, 0u);
    EXPECT_EQ(rgb.width, w);
    EXPECT_EQ(rgb.height, h);
    EXPECT_EQ(rgb.pixels, own);
    const Read dib = ReadImageFile(wmf, 2);
    EXPECT_EQ(dib.error, 0u);
    EXPECT_EQ(dib.width, w);
    const Read rgba = ReadImageFile(wmf, 1);
    ASSERT_EQ(rgba.pixels.size(), own.size() / 3 * 4);
    for (size_t i = 0; i < own.size() / 3; ++i) {
        EXPECT_EQ(rgba.pixels[4 * i + 1], own[3 * i + 1]) << i;
        EXPECT_EQ(rgba.pixels[4 * i + 3], 255) << i;
    }
    px6_SetDefaultMetafileInfo(0, 100, 100);

    // A Photo CD pack (the head of one, from the fuzz corpus, whose first two
    // bytes steer the harness) goes to the Photo CD reader at resolution 3,
    // with its code.
    Bytes pack = bmptest::ReadFileBytes(std::string(PX6_TEST_DATA_DIR) + "/../../fuzz/corpus/pcd/pack_head.bin");
    ASSERT_GT(pack.size(), 2050u);
    pack.erase(pack.begin(), pack.begin() + 2);
    pxtest::MemorySource src(pack);
    const Bytes ownPcd = TakeBlock(px6_ReadPCD(src.io, &w, &h, 3, 0));
    const DWORD ownCode = px6_GetLastError();
    const Read pcd = ReadImage(src.io, 0);
    EXPECT_EQ(pcd.error, ownCode);
    EXPECT_EQ(pcd.pixels, ownPcd);
}

}  // namespace
