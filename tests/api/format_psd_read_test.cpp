// The PSD reader through the exports: the fixtures of tests/data/psd against
// ImageMagick and PIL, the palette, DIB, thumbnail and resource-copy
// exports, and malformed files made byte by byte.
#include "format_psd_test_util.h"

#include <cstdlib>

#include "api_test_support.h"

using namespace psdtest;

namespace {

struct OracleCase {
    const char* file;
    bool pil;       // ImageMagick cannot read it (indexed) or mattes it (alpha): PIL is the oracle
    int tolerance;  // CMYK: ImageMagick rounds C x K / 255 where the reader truncates
};

class PsdOracle : public ::testing::TestWithParam<OracleCase> {};

// Every mode, depth and compression read at 24 bits equals the oracle's
// R, G, B of the composite; 32 bits gives the same layout.
TEST_P(PsdOracle, CompositeMatchesOracle) {
    const OracleCase c = GetParam();
    const std::string path = DataPath(c.file);
    Bytes want;
    if (c.pil) {
        // A missing tool skips only the fixtures that need it, because each one is a test of its
        // own.
        if (!HavePil()) GTEST_SKIP() << "python3-pil is not installed";
        // Asking for RGB makes PIL resolve the palette and drop the alpha channel, leaving three
        // bytes per pixel like the reader's output.
        want = PilPixels(PilRead(path, "RGB"));
    } else {
        BMPTEST_NEED_TOOL(kConvert);
        want = MagickRgb(path);
    }
    // Without this check, an oracle that failed would show up as a size mismatch and be blamed on
    // the reader.
    ASSERT_FALSE(want.empty()) << "the oracle did not read " << c.file;
    const Bytes file = ReadFileBytes(path);
    const ReadResult r = ReadPsdBytes(file, 24);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.error, PX_ERR_OK);
    // All the fixtures are 13 x 7. The odd width exposes row mistakes: 39 bytes of RGB are not a
    // multiple of four, and 13 bitmap pixels leave three unused bits in the second byte.
    EXPECT_EQ(r.width, 13u);
    EXPECT_EQ(r.height, 7u);
    ASSERT_EQ(r.pixels.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i)
        ASSERT_NEAR(r.pixels[i], want[i], c.tolerance) << c.file << " byte " << i;
    const ReadResult r32 = ReadPsdBytes(file, 32);
    EXPECT_EQ(r32.pixels, r.pixels) << "32 bits follow the file's layout";
}

INSTANTIATE_TEST_SUITE_P(Fixtures, PsdOracle,
                         ::testing::Values(OracleCase{"rgb_raw.psd", false, 0}, OracleCase{"rgb_rle.psd", false, 0},
                                           OracleCase{"rgba.psd", true, 0}, OracleCase{"gray.psd", false, 0},
                                           OracleCase{"indexed.psd", true, 0}, OracleCase{"bitmap.psd", false, 0},
                                           OracleCase{"bitmap_raw.psd", false, 0}, OracleCase{"cmyk.psd", false, 1},
                                           OracleCase{"rgb16.psd", false, 0}, OracleCase{"gray16.psd", false, 1},
                                           OracleCase{"cmyk16.psd", false, 2}));

// 16-bit samples come back in native order with as many samples as the mode
// defines; 8-bit output keeps the most significant byte; CMYK converts with
// C x K / 65535 or keeps its four stored channels with flag 4.
TEST(PsdRead, SixteenBitSamples) {
    BMPTEST_NEED_TOOL(kConvert);
    struct Case {
        const char* file;
        DWORD bits, flags;
        // Samples expected per pixel. Asking for 64 bits does not add a fourth one by itself; only
        // the CMYK flag does.
        uint32_t samples;
    };
    for (const Case& c : {Case{"rgb16.psd", 48, 0, 3}, Case{"rgb16.psd", 64, 0, 3}, Case{"gray16.psd", 48, 0, 1},
                          Case{"cmyk16.psd", 64, 0, 3}, Case{"cmyk16.psd", 64, PX6_PSD_KEEP_CMYK, 4}}) {
        SCOPED_TRACE(std::string(c.file) + " " + std::to_string(c.bits) + " flags " + std::to_string(c.flags));
        const Bytes file = ReadFileBytes(DataPath(c.file));
        const ReadResult r = ReadPsdBytes(file, c.bits, c.flags);
        ASSERT_TRUE(r.ok) << r.error;
        ASSERT_EQ(r.pixels.size(), 13u * 7 * c.samples * 2);
        const std::vector<uint16_t> got = Native16(r.pixels);
        if (c.samples == 3) {
            // ImageMagick's 16-bit output is big-endian and is turned into numbers here, so the
            // comparison does not depend on the machine's byte order.
            const std::vector<uint16_t> want = Be16(MagickRgb(DataPath(c.file), 16));
            ASSERT_EQ(want.size(), got.size());
            for (size_t i = 0; i < want.size(); ++i) ASSERT_NEAR(got[i], want[i], 2) << i;
        } else if (c.samples == 1) {
            const std::vector<uint16_t> want = Be16(MagickRgb(DataPath(c.file), 16));
            // ImageMagick repeats each gray value for R, G and B, so the reader's sample i is
            // compared with its sample 3 * i.
            ASSERT_EQ(want.size(), 3 * got.size());
            for (size_t i = 0; i < got.size(); ++i) ASSERT_EQ(got[i], want[3 * i]) << i;
        } else {
            // The stored channels: the raw planes of the file, interleaved.
            const size_t n = 13 * 7, dataAt = file.size() - 4 * n * 2;
            // The image data ends the file, so the four planes of 91 two-byte samples are found by
            // counting 728 bytes back from the end, without parsing the sections before them.
            for (size_t p = 0; p < 4; ++p)
                for (size_t i = 0; i < n; ++i) {
                    const size_t at = dataAt + 2 * (p * n + i);
                    // The file stores the high byte first. The values must match as stored,
                    // without any inversion of the ink channels.
                    ASSERT_EQ(got[4 * i + p], (file[at] << 8) | file[at + 1]) << p << " " << i;
                }
        }
        // Kept CMYK needs 32 bits for its four channels; the other cases are read as three bytes
        // per pixel.
        const ReadResult r8 = ReadPsdBytes(file, c.samples == 4 ? 32 : 24, c.flags);
        ASSERT_TRUE(r8.ok);
        // Gray is left out because it has one sample per pixel at 16 bits but three at 24, so the
        // sizes differ.
        if (c.samples != 1) {
            ASSERT_EQ(r8.pixels.size(), got.size());
            if (c.flags) {
                for (size_t i = 0; i < got.size(); ++i) ASSERT_EQ(r8.pixels[i], got[i] >> 8) << i;
            }
        }
    }
}

// Indexed and gray files at 8 bits give indices and their palette (the
// colour table's reds first), the same palette px6_GetPSDPalette gives;
// bitmap files give 0 white and 1 black.
TEST(PsdRead, EightBitIndicesAndPalette) {
    for (const char* name : {"indexed.psd", "gray.psd", "bitmap.psd"}) {
        SCOPED_TRACE(name);
        const Bytes file = ReadFileBytes(DataPath(name));
        RGBQUAD palette[256];
        const ReadResult r = ReadPsdBytes(file, 8, 0, palette);
        ASSERT_TRUE(r.ok) << r.error;
        ASSERT_EQ(r.pixels.size(), 13u * 7);
        const ReadResult rgb = ReadPsdBytes(file, 24);
        // Looking each index up in the returned palette must give the 24-bit read of the same
        // file. This ties the two outputs together without an outside tool.
        for (size_t i = 0; i < r.pixels.size(); ++i) {
            const RGBQUAD& c = palette[r.pixels[i]];
            ASSERT_EQ(rgb.pixels[3 * i], c.rgbRed);
            ASSERT_EQ(rgb.pixels[3 * i + 1], c.rgbGreen);
            ASSERT_EQ(rgb.pixels[3 * i + 2], c.rgbBlue);
        }
        if (std::string(name) == "bitmap.psd") {
            // Each pixel of a bitmap file takes a whole byte here, not a bit.
            for (BYTE v : r.pixels) ASSERT_LE(v, 1);
            EXPECT_EQ(palette[0].rgbRed, 255);
            EXPECT_EQ(palette[0].rgbReserved, 255);
            EXPECT_EQ(palette[1].rgbRed, 0);
            continue;
        }
        Source src(file);
        RGBQUAD queried[256];
        DWORD count = 0;
        ASSERT_TRUE(px6_GetPSDPalette(src.io, &count, queried, 0));
        EXPECT_EQ(count, 256u);
        // Compares all 1024 bytes, so the reserved byte of each entry has to agree as well.
        EXPECT_EQ(std::memcmp(queried, palette, sizeof queried), 0);
    }
    // Colour files have no palette; 16-bit files are refused by the query.
    for (auto c : {std::pair<const char*, DWORD>{"rgb_raw.psd", PX_ERR_BITDEPTH}, {"gray16.psd", PX_ERR_PSDDEPTH}}) {
        const Bytes bytes = ReadFileBytes(DataPath(c.first));
        Source src(bytes);
        RGBQUAD pal[256];
        // Starts at a value other than 0, so the check below proves that the failing call resets
        // it.
        DWORD count = 7;
        EXPECT_FALSE(px6_GetPSDPalette(src.io, &count, pal, 0));
        EXPECT_EQ(px6_GetLastError(), c.second) << c.first;
        EXPECT_EQ(count, 0u);
    }
}

TEST(PsdRead, DimsAndResolution) {
    const Bytes file = ReadFileBytes(DataPath("res300.psd"));
    Source src(file);
    DWORD w = 0, h = 0, depth = 0, mode = 0;
    // The unit starts at 9 to show that the query writes it.
    ResolutionInfo res{0, 0, 9};
    ASSERT_TRUE(px6_GetPSDDims(src.io, &w, &h, &depth, &mode, &res, 0));
    EXPECT_EQ(w, 13u);
    EXPECT_EQ(h, 7u);
    EXPECT_EQ(depth, 8u);
    EXPECT_EQ(mode, PX6_PSD_RGB);
    EXPECT_EQ(res.x, 300);
    EXPECT_EQ(res.y, 300);
    EXPECT_EQ(res.unit, 1u);
    EXPECT_FALSE(px6_GetPSDDims(src.io, nullptr, &h, &depth, &mode, nullptr, 0));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    EXPECT_FALSE(px6_GetPSDDims(nullptr, &w, &h, &depth, &mode, nullptr, 0));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);

    // Only the resources damaged: TRUE with the parser's code recorded.
    PsdLayout s;
    // A resource with the id 0x03ED, which is 1005, an empty name and a stated size of 99, with no
    // data behind it.
    s.resources = {'8', 'B', 'I', 'M', 3, 0xED, 0, 0, 0, 0, 0, 99};
    const Bytes badFile = MakePsd(s);
    Source bad(badFile);
    // TRUE does not mean that no error was recorded: the dimensions are usable, and a caller who
    // needs the resolution must look at the last error too.
    EXPECT_TRUE(px6_GetPSDDims(bad.io, &w, &h, &depth, &mode, &res, 0));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_PSDRESOURCESHORT);
}

// The DIB form: 24 bits for RGB, 8 bits with the palette for indexed files,
// rows bottom-up and padded; whatever the bits asked for.
TEST(PsdRead, PackedDib) {
    struct Case {
        const char* file;
        WORD bits;
    };
    for (const Case& c : {Case{"rgb_rle.psd", 24}, Case{"indexed.psd", 8}, Case{"cmyk.psd", 24}}) {
        SCOPED_TRACE(c.file);
        const Bytes file = ReadFileBytes(DataPath(c.file));
        // A depth of 0 is a bad argument without the DIB flag; with it, the file's mode decides
        // the depth.
        const ReadResult dib = ReadPsdBytes(file, 0, PX6_FORMAT_DIB);
        ASSERT_TRUE(dib.ok) << dib.error;
        BITMAPINFOHEADER bih;
        std::memcpy(&bih, dib.pixels.data(), sizeof bih);
        EXPECT_EQ(bih.biSize, 40u);
        EXPECT_EQ(bih.biWidth, 13);
        EXPECT_EQ(bih.biHeight, 7);
        ASSERT_EQ(bih.biBitCount, c.bits);
        const ReadResult rgb = ReadPsdBytes(file, 24);
        // Only the 8-bit form has a colour table, and it has all 256 entries; at 24 bits the
        // pixels follow the header directly.
        const size_t colours = c.bits == 8 ? 256 : 0;
        const uint8_t* table = dib.pixels.data() + 40;
        const uint8_t* bits = table + 4 * colours;
        // Rows are rounded up to a multiple of four bytes: 39 becomes 40 at 24 bits, and 13
        // becomes 16 at 8 bits.
        const size_t stride = (13 * c.bits / 8 + 3) / 4 * 4;
        for (size_t y = 0; y < 7; ++y)
            for (size_t x = 0; x < 13; ++x) {
                // The DIB is bottom-up, so row y of the image is stored as row 6 - y.
                const uint8_t* px = bits + (6 - y) * stride + x * (c.bits / 8);
                // Palette entries and 24-bit pixels both start with B, G, R, so one set of
                // comparisons serves both depths.
                const uint8_t* bgr = c.bits == 8 ? table + 4 * px[0] : px;
                const uint8_t* want = &rgb.pixels[3 * (y * 13 + x)];
                ASSERT_EQ(bgr[2], want[0]);
                ASSERT_EQ(bgr[1], want[1]);
                ASSERT_EQ(bgr[0], want[2]);
            }
    }
}

// The thumbnail resource decodes as a JPEG of the stated size; a file
// without one gives 72.
TEST(PsdRead, Thumbnail) {
    const Bytes file = ReadFileBytes(DataPath("thumb.psd"));
    Source src(file);
    PXPsdThumbnail t{};
    const Bytes jpeg = TakeBlock(px6_GetPSDThumbnail(src.io, &t, 0));
    ASSERT_FALSE(jpeg.empty()) << px6_GetLastError();
    // The record tells which resource the picture came from: 1 for this fixture, 0 for resource
    // 1033 in the cases below.
    EXPECT_EQ(t.sourceResource, 1u);
    EXPECT_EQ(t.width, 13u);
    EXPECT_EQ(t.height, 7u);
    // The size covers the JPEG stream alone; the resource's own header is not part of the block.
    EXPECT_EQ(t.compressedSize, jpeg.size());
    ASSERT_GE(jpeg.size(), 4u);
    // FF D8 is the marker that opens every JPEG stream.
    EXPECT_EQ(jpeg[0], 0xFF);
    EXPECT_EQ(jpeg[1], 0xD8);
    if (bmptest::HaveTool("/usr/bin/djpeg")) {
        const std::string tmp = std::string(::testing::TempDir()) + "/px6_psd_thumb.jpg";
        WriteFileBytes(tmp, jpeg);
        const Bytes ppm = Capture("/usr/bin/djpeg -pnm '" + tmp + "'");
        std::remove(tmp.c_str());
        // Guards the fixed-length read of the header text below, which takes the first eight
        // bytes.
        ASSERT_GT(ppm.size(), 8u);
        EXPECT_EQ(std::string(ppm.begin(), ppm.begin() + 8), "P6\n13 7\n");
    }

    // Missing, empty, or shorter than its header plus the stated size: 72.
    Bytes header28(28, 0);
    // Byte 23 is the low byte of a big-endian 32-bit field at offset 20.
    header28[23] = 200;  // compressed size 200, but no data follows
    Bytes withData = header28;
    // Exactly the header plus the 200 bytes it states. The filler is no JPEG, yet the call
    // succeeds, so the data is handed over without being decoded.
    withData.resize(28 + 200, 0xAB);
    struct Case {
        Bytes resources;
        DWORD error;
    };
    // The first four fail alike: no resources at all, only another resource, an empty thumbnail,
    // and a header without its data. The last shows that the older resource 1033 is accepted when
    // 1036 is absent.
    for (const Case& c : {Case{{}, PX_ERR_PSDRESOURCE}, Case{Resource(1005, Bytes(16, 0)), PX_ERR_PSDRESOURCE},
                          Case{Resource(1036, {}), PX_ERR_PSDRESOURCE}, Case{Resource(1036, header28), PX_ERR_PSDRESOURCE},
                          Case{Resource(1033, withData), PX_ERR_OK}}) {
        PsdLayout s;
        s.resources = c.resources;
        const Bytes badFile = MakePsd(s);
        Source bad(badFile);
        PXPsdThumbnail rec{};
        const Bytes got = TakeBlock(px6_GetPSDThumbnail(bad.io, &rec, 0));
        EXPECT_EQ(px6_GetLastError(), c.error);
        EXPECT_EQ(got.empty(), c.error != 0);
        if (!c.error) {
            EXPECT_EQ(rec.sourceResource, 0u);
        }
    }
}

// The copy holds the new resource section and the same image; ImageMagick
// still reads it.
TEST(PsdRead, CopyWithNewResources) {
    const Bytes file = ReadFileBytes(DataPath("rgb_rle.psd"));
    // Two identical halves, horizontal and vertical. Each starts with a 16.16 fixed-point number,
    // here 0, 150 and a zero fraction for 150.0, followed by the unit 1.
    Bytes res = {0, 150, 0, 0, 0, 1, 0, 1, 0, 150, 0, 0, 0, 1, 0, 1};
    const Bytes block = Resource(1005, res);
    // The block is set apart from the copy and must be in place before it. It is cleared again
    // after the copy so that later writes in this process do not pick it up.
    ASSERT_TRUE(px6_SetPSDOutputResourceBlock(block.data(), static_cast<DWORD>(block.size())));
    Source src(file);
    HPXIO dest = px6_OpenDynamicMemoryDest(FALSE);
    ASSERT_NE(dest, nullptr);
    ASSERT_TRUE(px6_CopyPSDWithNewResources(src.io, dest, 0)) << px6_GetLastError();
    DWORD size = 0;
    ASSERT_TRUE(px6_GetSize(dest, &size));
    Bytes copy(size);
    // Writing left the position at the end, so the data can be read back only after this seek.
    px6_Seek(dest, 0, 0);
    ASSERT_EQ(px6_Read(dest, copy.data(), size), size);
    px6_CloseDest(dest);
    px6_SetPSDOutputResourceBlock(nullptr, 0);

    Source back(copy);
    DWORD w, h, depth, mode;
    ResolutionInfo ri{};
    ASSERT_TRUE(px6_GetPSDDims(back.io, &w, &h, &depth, &mode, &ri, 0));
    EXPECT_EQ(ri.x, 150);
    EXPECT_EQ(ri.unit, 1u);
    // Changing the resources moves the image data within the file but must not alter a pixel.
    EXPECT_EQ(ReadPsdBytes(copy, 24).pixels, ReadPsdBytes(file, 24).pixels);
    if (bmptest::HaveTool(kConvert)) {
        const std::string tmp = std::string(::testing::TempDir()) + "/px6_psd_copy.psd";
        WriteFileBytes(tmp, copy);
        EXPECT_EQ(MagickRgb(tmp), MagickRgb(DataPath("rgb_rle.psd")));
        if (bmptest::HaveTool("/usr/bin/exiftool")) {
            // With -s given three times exiftool prints the bare value, so the whole output can be
            // compared with "150" and a newline.
            const Bytes v = Capture("/usr/bin/exiftool -s -s -s -XResolution '" + tmp + "'");
            EXPECT_EQ(std::string(v.begin(), v.end()), "150\n");
        }
        std::remove(tmp.c_str());
    }

    HPXIO closed = px6_OpenDynamicMemoryDest(FALSE);
    px6_CloseDest(closed);
    EXPECT_FALSE(px6_CopyPSDWithNewResources(src.io, nullptr, 0));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    Bytes notPsd = file;
    notPsd[0] = 'X';
    Source other(notPsd);
    HPXIO d2 = px6_OpenDynamicMemoryDest(FALSE);
    EXPECT_FALSE(px6_CopyPSDWithNewResources(other.io, d2, 0));
    // A damaged signature gives the same code here as it does in the reader.
    EXPECT_EQ(px6_GetLastError(), PX_ERR_PSDMODE);
    px6_CloseDest(d2);
}

// Files made byte by byte: the colour-mode data of gray and indexed files
// is read up to its table and the rest skipped; PackBits rows are cut at the
// width; damaged files fail with their codes (under ASan: without leaks).
TEST(PsdRead, MalformedAndEdgeFiles) {
    // 2 x 2 RGB, raw: planes R, G, B.
    PsdLayout rgb;
    rgb.data = {1, 2, 3, 4, 11, 12, 13, 14, 21, 22, 23, 24};
    // The planes are interleaved: pixel 0 takes the first byte of each plane, 1, 11 and 21.
    const Bytes want = {1, 11, 21, 2, 12, 22, 3, 13, 23, 4, 14, 24};
    EXPECT_EQ(ReadPsdBytes(MakePsd(rgb), 24).pixels, want);

    // PackBits: each row one run of 5 (longer than the width) and a literal.
    PsdLayout rle = rgb;
    rle.compression = 1;
    rle.data.clear();
    // The table comes first, with a 16-bit byte count for every row of every plane: 3 planes of 2
    // rows make six counts of 2.
    for (int i = 0; i < 6; ++i) Put16(rle.data, 2);
    // 0xFC is -4 as a signed byte, and PackBits then repeats the next byte 1 + 4 = 5 times. Only
    // two pixels fit in the row, so the other three must be dropped and not spill into the next
    // row.
    for (int i = 0; i < 6; ++i) rle.data.insert(rle.data.end(), {uint8_t(0xFC), uint8_t(10 * i)});
    const ReadResult r = ReadPsdBytes(MakePsd(rle), 24);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.error, PX_ERR_OK);
    EXPECT_EQ(r.pixels[0], 0);
    // Byte 7 is the green of the pixel at the start of the second row. That is row 3 in file
    // order, filled with 3 * 10 = 30.
    EXPECT_EQ(r.pixels[7], 30);

    // A gray file with a 1000-byte colour table: the table fills the
    // palette and the reader keeps its place.
    PsdLayout gray;
    gray.channels = 1;
    gray.mode = 1;
    // The table needs 768 bytes: 256 reds, then the greens, then the blues. The 232 left over must
    // be skipped, or they would be read as the sections that follow.
    gray.modeData.assign(1000, 0);
    for (int i = 0; i < 256; ++i) gray.modeData[i] = uint8_t(255 - i);
    gray.data = {0, 1, 2, 3};
    RGBQUAD pal[256];
    const ReadResult g = ReadPsdBytes(MakePsd(gray), 8, 0, pal);
    ASSERT_TRUE(g.ok) << g.error;
    EXPECT_EQ(g.pixels, (Bytes{0, 1, 2, 3}));
    // The red table runs downwards from 255, so entry 1 is 254. Green is 0 because its part of the
    // table was left at zero.
    EXPECT_EQ(pal[1].rgbRed, 254);
    EXPECT_EQ(pal[1].rgbGreen, 0);

    struct Case {
        const char* what;
        Bytes file;
        DWORD bits;
        DWORD error;
        // Whether a block is expected. Damage found before the pixels gives none, while data that
        // ends early gives an error and a block together.
        bool block;
    };
    std::vector<Case> cases;
    // Each case starts from a fresh copy of the valid 2 x 2 file and changes only what it names,
    // so the code can be traced to that one change.
    auto with = [&](const char* what, auto change, DWORD bits, DWORD error, bool block) {
        PsdLayout s = rgb;
        change(s);
        cases.push_back({what, MakePsd(s), bits, error, block});
    };
    with("depth 4", [](PsdLayout& s) { s.depth = 4; }, 24, PX_ERR_PSDDEPTH, false);
    with("Lab mode", [](PsdLayout& s) { s.mode = 9; }, 24, PX_ERR_PSDDEPTH, false);
    with("RGB with 2 channels", [](PsdLayout& s) { s.channels = 2; }, 24, PX_ERR_PSDMODE, false);
    with("CMYK with 3 channels", [](PsdLayout& s) { s.mode = 4; }, 24, PX_ERR_PSDMODE, false);
    with("zero width", [](PsdLayout& s) { s.width = 0; }, 24, PX_ERR_PSDMODE, false);
    // The byte count of this image does not even fit in 64 bits.
    with("huge size", [](PsdLayout& s) { s.width = s.height = 0xFFFFFFFFu; }, 24, PX_ERR_PSDMODE, false);
    // 0x80000 * 0x80000 is 2 to the 38th, which would wrap to 0 in 32-bit arithmetic and look like
    // a tiny image.
    with("huge 8-bit size", [](PsdLayout& s) { s.width = s.height = 0x80000u; s.channels = 1; s.mode = 1; }, 8, PX_ERR_PSDMODE,
         false);
    with("compression 3", [](PsdLayout& s) { s.compression = 3; }, 24, PX_ERR_READ, false);
    with("compressed 16-bit", [](PsdLayout& s) { s.compression = 1; s.depth = 16; }, 48, PX_ERR_PSDMODE, false);
    // Nothing is changed here: the file is valid, but an RGB image has no palette to index at 8
    // bits.
    with("RGB at 8 bits", [](PsdLayout&) {}, 8, PX_ERR_PSDDEPTH, false);
    // Seven of the twelve bytes remain, the whole red plane and three greens.
    with("short raw data", [](PsdLayout& s) { s.data.resize(7); }, 24, PX_ERR_READ, true);
    // The indexed file has only ten bytes of colour data instead of 768, and the read still
    // succeeds.
    with("huge colour-mode data", [](PsdLayout& s) { s.mode = 2; s.channels = 1; s.modeData.resize(10); }, 8, PX_ERR_OK,
         true);
    // The row table alone would take 3 * 65536 * 2 = 393216 bytes, and four are there.
    with("row table past the end", [](PsdLayout& s) { s.compression = 1; s.height = 0x10000; s.data.resize(4); }, 24,
         3, false);
    // Each row claims 32767 bytes, but only two follow the table.
    with("row count past the data", [](PsdLayout& s) {
        s.compression = 1;
        s.data.clear();
        for (int i = 0; i < 6; ++i) Put16(s.data, 0x7FFF);
        s.data.insert(s.data.end(), {1, 5});
    }, 24, PX_ERR_READ, true);
    // The count byte 5 announces six literal bytes, while the row holds just one after it.
    with("truncated literal run", [](PsdLayout& s) {
        s.compression = 1;
        s.data.clear();
        for (int i = 0; i < 6; ++i) Put16(s.data, 2);
        for (int i = 0; i < 6; ++i) s.data.insert(s.data.end(), {5, 1});
    }, 24, PX_ERR_READ, true);
    Bytes badSig = MakePsd(rgb);
    badSig[1] = 'X';
    cases.push_back({"signature", badSig, 24, PX_ERR_PSDMODE, false});
    Bytes badVersion = MakePsd(rgb);
    // The version is a big-endian 16-bit number at offset 4, so byte 5 turns it from 1 into 2.
    badVersion[5] = 2;
    cases.push_back({"version 2", badVersion, 24, PX_ERR_PSDMODE, false});
    Bytes modeLength = MakePsd(rgb);
    // The fixed header is 26 bytes long, and byte 26 is the high byte of the colour-mode length
    // that follows. The length becomes about two billion.
    modeLength[26] = 0x7F;
    cases.push_back({"colour-mode length past the end", modeLength, 24, PX_ERR_READ, false});
    const Bytes good = MakePsd(rgb);
    // The cuts fall inside the signature, inside the fixed header, inside the colour-mode length
    // and further on among the section lengths.
    for (size_t cut : {size_t(3), size_t(20), size_t(28), size_t(36)})
        cases.push_back({"truncated header", Bytes(good.begin(), good.begin() + long(cut)), 24, PX_ERR_READ, false});

    for (const Case& c : cases) {
        const ReadResult got = ReadPsdBytes(c.file, c.bits);
        EXPECT_EQ(got.error, c.error) << c.what;
        EXPECT_EQ(got.ok, c.block) << c.what;
    }
}

TEST(PsdRead, ArgumentsAndProgress) {
    const Bytes file = ReadFileBytes(DataPath("rgb_raw.psd"));
    for (DWORD bits : {0u, 1u, 16u, 40u}) {
        const ReadResult r = ReadPsdBytes(file, bits);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.error, PX_ERR_BADARG) << bits;
    }
    {
        Source src(file);
        DWORD w, h;
        // At 8 bits the palette pointer is required. This RGB file could not be read at 8 bits
        // anyway, but the missing pointer is reported first, as a bad argument and not as
        // PX_ERR_PSDDEPTH.
        EXPECT_EQ(px6_ReadPSD(src.io, &w, &h, 8, nullptr, 0), nullptr);
        EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
        EXPECT_EQ(px6_ReadPSD(src.io, nullptr, &h, 24, nullptr, 0), nullptr);
        EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    }
    DWORD w, h;
    EXPECT_EQ(px6_ReadPSD(nullptr, &w, &h, 24, nullptr, 0), nullptr);
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    HPXIO never = px6_OpenDynamicMemoryDest(FALSE);
    px6_CloseDest(never);
    // The address of a local variable was never given out as a handle. Such a value has its own
    // code, unlike a null handle, which is a bad argument.
    HPXIO dead = reinterpret_cast<HPXIO>(&w);
    EXPECT_EQ(px6_ReadPSD(dead, &w, &h, 24, nullptr, 0), nullptr);
    EXPECT_EQ(px6_GetLastError(), PX_ERR_INVALIDIO);

    // One report per row of each plane read; a 0 from the callback stops
    // the read with 14 and hands back the rows read so far.
    {
        pxtest::ScopedProgressLog progress;
        ASSERT_TRUE(ReadPsdBytes(file, 24).ok);
        // Three planes of seven rows make 21 reports, and the last one carries the total in both
        // numbers.
        ASSERT_EQ(progress.log.calls.size(), 21u);
        EXPECT_EQ(progress.log.calls.back(), std::make_pair(21u, 21u));
    }
    {
        // The first log is gone by now because its block has closed. This one answers 0 to its
        // reports.
        pxtest::ScopedProgressLog cancel(0);
        const ReadResult r = ReadPsdBytes(file, 24);
        // A cancelled read still returns a block, so a caller has to check the last error to tell
        // it from a complete one.
        EXPECT_TRUE(r.ok);
        EXPECT_EQ(r.error, PX_ERR_CANCELLED);
    }
}

}  // namespace
