// The BMP reader through the exports, against ImageMagick and netpbm on the
// fixtures of tests/data/bmp, and on malformed files.
#include "format_bmp_test_util.h"

using namespace bmptest;

namespace {

struct OracleCase {
    const char* file;
    // 16-bit fields: 5-6-5 through masks is read with each field's top bit on
    // bit 7 and 5-5-5 as v * 255 / 31 truncated; the oracle scales and rounds.
    int tolerance;
    bool fileAlpha;  // the file's fourth byte is alpha (the oracle ignores it)
};

class BmpOracle : public ::testing::TestWithParam<OracleCase> {};

// Every depth and compression at 32 bits equals ImageMagick's pixels; 24
// bits are the same without alpha; flag 8 pads the rows and keeps B, G, R
// for 24- and 32-bit files only.
TEST_P(BmpOracle, ReadsLikeImageMagickInEveryMode) {
    BMPTEST_NEED_TOOL(kConvert);
    const OracleCase c = GetParam();
    const std::string path = DataPath(c.file);
    const Bytes file = ReadFileBytes(path);
    ASSERT_FALSE(file.empty());
    const Bytes want = MagickRgba(path);
    ASSERT_FALSE(want.empty()) << "ImageMagick did not read " << c.file;

    const ReadResult r32 = ReadBmpBytes(file, 32);
    ASSERT_TRUE(r32.ok) << r32.error;
    EXPECT_EQ(r32.error, 0u);
    ASSERT_EQ(r32.pixels.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        if (i % 4 == 3) {
            if (!c.fileAlpha) {
                EXPECT_EQ(r32.pixels[i], 255) << i;
            }
            continue;
        }
        ASSERT_NEAR(r32.pixels[i], want[i], c.tolerance) << c.file << " byte " << i;
    }

    const ReadResult r24 = ReadBmpBytes(file, 24);
    ASSERT_TRUE(r24.ok);
    ASSERT_EQ(r24.pixels.size(), r32.pixels.size() / 4 * 3);
    for (size_t p = 0; p < r24.pixels.size() / 3; ++p)
        for (int k = 0; k < 3; ++k) ASSERT_EQ(r24.pixels[3 * p + k], r32.pixels[4 * p + k]);

    DWORD dimsW = 0;
    LONG w = 0, h = 0;
    {
        Source src(file);
        ASSERT_TRUE(px6_GetBMPDims(src.io, &w, &h, &dimsW, nullptr, 0));
    }
    const ReadResult padded = ReadBmpBytes(file, 24, PX6_FORMAT_DIB_ROWS);
    ASSERT_TRUE(padded.ok);
    const size_t rowBytes = (3 * r24.width + 3) / 4 * 4;
    ASSERT_EQ(padded.pixels.size(), rowBytes * r24.height);
    const bool bgr = dimsW >= 24;
    for (DWORD y = 0; y < r24.height; ++y)
        for (DWORD x = 0; x < r24.width; ++x)
            for (int k = 0; k < 3; ++k)
                ASSERT_EQ(padded.pixels[y * rowBytes + 3 * x + (bgr ? 2 - k : k)],
                          r24.pixels[3 * (y * r24.width + x) + k]);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, BmpOracle,
                         ::testing::Values(OracleCase{"im_1.bmp", 0, false}, OracleCase{"im_4.bmp", 0, false},
                                           OracleCase{"im_8.bmp", 0, false}, OracleCase{"im_rle8.bmp", 0, false},
                                           OracleCase{"im_24.bmp", 0, false}, OracleCase{"im_os2_24.bmp", 0, false},
                                           OracleCase{"os2_8.bmp", 0, false}, OracleCase{"topdown24.bmp", 0, false},
                                           OracleCase{"gap8.bmp", 0, false}, OracleCase{"rle8_delta.bmp", 0, false},
                                           OracleCase{"argb32.bmp", 0, true}, OracleCase{"bf32.bmp", 0, true},
                                           OracleCase{"bf565.bmp", 7, false}, OracleCase{"rgb555.bmp", 1, false}),
                         [](const auto& info) {
                             std::string n = info.param.file;
                             return n.substr(0, n.find('.'));
                         });

// netpbm agrees on the files it reads (it refuses run-length data with
// moves, which ImageMagick's RLE8 files hold).
TEST(BmpRead, AgreesWithNetpbm) {
    BMPTEST_NEED_TOOL(kBmptopnm);
    for (const char* name : {"im_1.bmp", "im_4.bmp", "im_8.bmp", "im_24.bmp", "im_os2_24.bmp",
                             "os2_8.bmp", "topdown24.bmp", "argb32.bmp"}) {
        const Bytes want = NetpbmRgb(DataPath(name));
        ASSERT_FALSE(want.empty()) << name;
        const ReadResult r = ReadBmpBytes(ReadFileBytes(DataPath(name)), 24);
        ASSERT_TRUE(r.ok) << name;
        EXPECT_EQ(r.pixels, want) << name;
    }
}

// Palette files at 8 bits: indices whose colours are the 24-bit pixels;
// entries the file lacks are copies of entry 0; a 1-bit file gives indices
// 0 and 1 and reads at 1 bit as its packed rows.
TEST(BmpRead, PaletteImagesAtOneAndEightBits) {
    for (const char* name : {"im_1.bmp", "im_4.bmp", "im_8.bmp", "im_rle8.bmp", "gap8.bmp", "os2_8.bmp"}) {
        const Bytes file = ReadFileBytes(DataPath(name));
        RGBQUAD pal[256];
        std::memset(pal, 0x5A, sizeof pal);
        const ReadResult r8 = ReadBmpBytes(file, 8, 0, pal);
        ASSERT_TRUE(r8.ok) << name;
        const ReadResult r24 = ReadBmpBytes(file, 24);
        ASSERT_EQ(r8.pixels.size() * 3, r24.pixels.size()) << name;
        for (size_t i = 0; i < r8.pixels.size(); ++i) {
            const RGBQUAD q = pal[r8.pixels[i]];
            ASSERT_EQ(q.rgbRed, r24.pixels[3 * i]) << name << " " << i;
            ASSERT_EQ(q.rgbGreen, r24.pixels[3 * i + 1]);
            ASSERT_EQ(q.rgbBlue, r24.pixels[3 * i + 2]);
        }
        if (std::string(name) == "gap8.bmp") {
            for (int i = 16; i < 256; ++i) EXPECT_EQ(std::memcmp(&pal[i], &pal[0], 4), 0) << i;
        }
    }
    const Bytes mono = ReadFileBytes(DataPath("im_1.bmp"));
    RGBQUAD pal[256];
    const ReadResult r8 = ReadBmpBytes(mono, 8, 0, pal);
    for (uint8_t v : r8.pixels) EXPECT_LE(v, 1);
    const ReadResult r1 = ReadBmpBytes(mono, 1, 0, pal);
    ASSERT_TRUE(r1.ok);
    ASSERT_EQ(r1.pixels.size(), 5u);  // 7 pixels: one byte a row, 5 rows
    for (size_t y = 0; y < 5; ++y)
        for (size_t x = 0; x < 7; ++x)
            ASSERT_EQ((r1.pixels[y] >> (7 - x)) & 1, r8.pixels[y * 7 + x]);
    // A 4-bit file cannot be delivered at 1 bit.
    const ReadResult r41 = ReadBmpBytes(ReadFileBytes(DataPath("im_4.bmp")), 1, 0, pal);
    EXPECT_FALSE(r41.ok);
    EXPECT_EQ(r41.error, PX_ERR_BITDEPTH);
}

// Run-length data decoded to the indices the streams describe: moves leave
// index 0 (at 24 bits entry 0's colour), an RLE4 absolute run of 5 takes 3
// data bytes and a pad byte.
TEST(BmpRead, RunLengthStreams) {
    RGBQUAD pal[256];
    const ReadResult r8 = ReadBmpBytes(ReadFileBytes(DataPath("rle8_delta.bmp")), 8, 0, pal);
    ASSERT_TRUE(r8.ok);
    EXPECT_EQ(r8.error, 0u);
    const Bytes want8 = {7, 7, 7, 7, 7, 7, 7, 7,  //
                         0, 0, 6, 6, 6, 6, 0, 0,  // after the move
                         0, 0, 0, 0, 0, 0, 0, 0,  // skipped by the move
                         1, 1, 1, 2, 3, 4, 5, 5};
    EXPECT_EQ(r8.pixels, want8);
    const ReadResult r24 = ReadBmpBytes(ReadFileBytes(DataPath("rle8_delta.bmp")), 24);
    ASSERT_TRUE(r24.ok);
    const uint8_t* skipped = r24.pixels.data() + 3 * 8 * 2;
    EXPECT_EQ(skipped[0], pal[0].rgbRed);
    EXPECT_EQ(skipped[1], pal[0].rgbGreen);
    EXPECT_EQ(skipped[2], pal[0].rgbBlue);

    const ReadResult r4 = ReadBmpBytes(ReadFileBytes(DataPath("rle4.bmp")), 8, 0, pal);
    ASSERT_TRUE(r4.ok);
    const Bytes want4 = {0, 10, 11, 0, 0, 0, 0, 0, 0,  //
                         8, 9, 8, 9, 8, 9, 8, 9, 8,   //
                         1, 2, 3, 4, 5, 6, 7, 6, 7};
    EXPECT_EQ(r4.pixels, want4);
}

// Layout quirks: a top-down file reads like its bottom-up twin and reports a
// negative height; bfOffBits = bytes read - 40 continues after the table; a
// 32-bit bit-field file is read through its masks; 5-6-5 white reads 248,
// 252, 248; a 24-bit file read at 32 bits gets alpha 255, a 32-bit file
// keeps its fourth byte.
TEST(BmpRead, LayoutVariants) {
    const ReadResult up = ReadBmpBytes(ReadFileBytes(DataPath("im_24.bmp")), 24);
    const ReadResult down = ReadBmpBytes(ReadFileBytes(DataPath("topdown24.bmp")), 24);
    ASSERT_TRUE(up.ok && down.ok);
    EXPECT_EQ(down.pixels, up.pixels);
    EXPECT_EQ(down.height, 5u);
    {
        const Bytes file = ReadFileBytes(DataPath("topdown24.bmp"));
        Source src(file);
        LONG w = 0, h = 0;
        DWORD bits = 0;
        ResolutionInfo res = {0, 0, 9};
        ASSERT_TRUE(px6_GetBMPDims(src.io, &w, &h, &bits, &res, 0));
        EXPECT_EQ(w, 7);
        EXPECT_EQ(h, -5);
        EXPECT_EQ(bits, 24u);
        EXPECT_EQ(res.x, 2835.0);
        EXPECT_EQ(res.y, 3780.0);
        EXPECT_EQ(res.unit, 2u);
    }
    const ReadResult off = ReadBmpBytes(ReadFileBytes(DataPath("off_minus40.bmp")), 24);
    ASSERT_TRUE(off.ok);
    EXPECT_EQ(off.pixels, up.pixels);

    const ReadResult bf = ReadBmpBytes(ReadFileBytes(DataPath("bf32.bmp")), 32);
    ASSERT_TRUE(bf.ok);
    for (size_t p = 0; p < 35; ++p) {
        ASSERT_EQ(bf.pixels[4 * p], up.pixels[3 * p]) << p;
        ASSERT_EQ(bf.pixels[4 * p + 1], up.pixels[3 * p + 1]);
        ASSERT_EQ(bf.pixels[4 * p + 2], up.pixels[3 * p + 2]);
        ASSERT_EQ(bf.pixels[4 * p + 3], 0x7F);
    }

    const Bytes masks = {0x00, 0xF8, 0, 0, 0xE0, 0x07, 0, 0, 0x1F, 0, 0, 0};
    const ReadResult white = ReadBmpBytes(MakeBmp(1, 1, 16, 3, masks, {0xFF, 0xFF, 0, 0}), 24);
    ASSERT_TRUE(white.ok);
    EXPECT_EQ(white.pixels, (Bytes{248, 252, 248}));

    const ReadResult a24 = ReadBmpBytes(ReadFileBytes(DataPath("im_24.bmp")), 32);
    for (size_t p = 0; p < 35; ++p) ASSERT_EQ(a24.pixels[4 * p + 3], 255);
    const Bytes argb = ReadFileBytes(DataPath("argb32.bmp"));
    const ReadResult a32 = ReadBmpBytes(argb, 32);
    // Stored bottom-up: output row y is file row 4 - y; alpha = (x * 40 + y) % 256 of the picture's row y.
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x) ASSERT_EQ(a32.pixels[4 * (y * 7 + x) + 3], (x * 40 + y) % 256);
}

// The file's own DIB: header, table and rows as stored (the file minus its
// 14-byte header); a core header becomes a 40-byte one; a gap before the
// rows is skipped.
TEST(BmpRead, PackedDib) {
    for (const char* name : {"im_8.bmp", "im_24.bmp", "im_rle8.bmp", "bf565.bmp"}) {
        const Bytes file = ReadFileBytes(DataPath(name));
        const ReadResult r = ReadBmpBytes(file, 0, PX6_FORMAT_DIB);
        ASSERT_TRUE(r.ok) << name;
        ASSERT_GE(r.pixels.size(), file.size() - 14);
        EXPECT_TRUE(std::equal(file.begin() + 14, file.end(), r.pixels.begin())) << name;
    }
    const Bytes gap = ReadFileBytes(DataPath("gap8.bmp"));
    const ReadResult g = ReadBmpBytes(gap, 0, PX6_FORMAT_DIB);
    ASSERT_TRUE(g.ok);
    // Header and table, then the rows that follow the 10-byte gap.
    EXPECT_TRUE(std::equal(gap.begin() + 14, gap.begin() + 54 + 64, g.pixels.begin()));
    EXPECT_TRUE(std::equal(gap.begin() + 54 + 64 + 10, gap.end(), g.pixels.begin() + 40 + 64));

    const Bytes os2 = ReadFileBytes(DataPath("os2_8.bmp"));
    const ReadResult c = ReadBmpBytes(os2, 0, PX6_FORMAT_DIB);
    ASSERT_TRUE(c.ok);
    EXPECT_EQ(GetU32(c.pixels, 0), 40u);
    EXPECT_EQ(GetU32(c.pixels, 4), 7u);
    EXPECT_EQ(GetU32(c.pixels, 8), 5u);
    EXPECT_EQ(GetU32(c.pixels, 20), 40u);   // 5 rows of 8 bytes
    EXPECT_EQ(GetU32(c.pixels, 32), 256u);  // colours used
    EXPECT_EQ(c.pixels[40 + 2], os2[26 + 2]);  // red of entry 0
    EXPECT_EQ(c.pixels[40 + 3], 0);
    EXPECT_TRUE(std::equal(os2.end() - 40, os2.end(), c.pixels.begin() + 40 + 1024));
}

// The line reader delivers the file rows in file order, as the whole reader
// reads them; after the last row it fails with 24 and Destroy still works.
TEST(BmpRead, LineReader) {
    for (const char* name : {"im_24.bmp", "im_8.bmp", "bf565.bmp", "os2_8.bmp", "topdown24.bmp"}) {
        const Bytes file = ReadFileBytes(DataPath(name));
        const ReadResult whole = ReadBmpBytes(file, 24);
        LONG dimsW, dimsH;
        DWORD bits;
        {
            Source s(file);
            ASSERT_TRUE(px6_GetBMPDims(s.io, &dimsW, &dimsH, &bits, nullptr, 0));
        }
        Source src(file);
        DWORD w = 0, h = 0;
        HPXBMPREADLINES lines = px6_InitReadBMPLines(src.io, &w, &h, nullptr);
        ASSERT_NE(lines, nullptr) << name << " " << px6_GetLastError();
        ASSERT_EQ(w, whole.width);
        ASSERT_EQ(h, whole.height);
        Bytes row(3 * w);
        for (DWORD i = 0; i < h; ++i) {
            DWORD left = 99;
            ASSERT_TRUE(px6_ReadNextBMPLine(lines, row.data(), &left)) << name << " " << i;
            EXPECT_EQ(left, h - 1 - i);
            const DWORD outRow = dimsH < 0 ? i : h - 1 - i;
            ASSERT_TRUE(std::equal(row.begin(), row.end(), whole.pixels.begin() + 3 * w * outRow)) << name << i;
        }
        EXPECT_FALSE(px6_ReadNextBMPLine(lines, row.data(), nullptr));
        EXPECT_EQ(px6_GetLastError(), PX_ERR_LINECOUNT);
        EXPECT_TRUE(px6_DestroyReadBMPLines(lines));
    }
    // Indices with a palette; a palette on a true-colour file is refused.
    const Bytes p8 = ReadFileBytes(DataPath("im_4.bmp"));
    RGBQUAD pal[256];
    const ReadResult idx = ReadBmpBytes(p8, 8, 0, pal);
    Source src(p8);
    DWORD w, h;
    RGBQUAD linePal[256];
    HPXBMPREADLINES lines = px6_InitReadBMPLines(src.io, &w, &h, linePal);
    ASSERT_NE(lines, nullptr);
    Bytes row(w);
    ASSERT_TRUE(px6_ReadNextBMPLine(lines, row.data(), nullptr));
    EXPECT_TRUE(std::equal(row.begin(), row.end(), idx.pixels.begin() + w * (h - 1)));
    EXPECT_EQ(std::memcmp(linePal, pal, 16 * 4), 0);
    EXPECT_TRUE(px6_DestroyReadBMPLines(lines));

    const Bytes t24 = ReadFileBytes(DataPath("im_24.bmp"));
    Source s24(t24);
    EXPECT_EQ(px6_InitReadBMPLines(s24.io, &w, &h, linePal), nullptr);
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BITDEPTH);
}

// Stale, foreign and NULL line handles are refused with 5, never followed.
TEST(BmpRead, LineHandlesAreChecked) {
    const Bytes file = ReadFileBytes(DataPath("im_24.bmp"));
    Source src(file);
    DWORD w, h;
    HPXBMPREADLINES lines = px6_InitReadBMPLines(src.io, &w, &h, nullptr);
    ASSERT_NE(lines, nullptr);
    Bytes row(3 * w);
    EXPECT_FALSE(px6_ReadNextBMPLine(lines, nullptr, nullptr));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    EXPECT_FALSE(px6_DestroyWriteBMPLines(reinterpret_cast<HPXBMPWRITELINES>(lines)));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    EXPECT_TRUE(px6_DestroyReadBMPLines(lines));
    EXPECT_FALSE(px6_ReadNextBMPLine(lines, row.data(), nullptr));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    EXPECT_FALSE(px6_DestroyReadBMPLines(lines));
    EXPECT_FALSE(px6_DestroyReadBMPLines(nullptr));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    int local = 0;
    EXPECT_FALSE(px6_ReadNextBMPLine(reinterpret_cast<HPXBMPREADLINES>(&local), row.data(), nullptr));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
}

// A short last row: accepted (missing bytes 0) by the true-colour reader,
// error 3 in the line reader and in the 8-bit reader, which returns the
// rows before it.
TEST(BmpRead, ShortLastRow) {
    Bytes file = ReadFileBytes(DataPath("im_24.bmp"));
    file.resize(file.size() - 10);  // the last stored row (top) loses 10 of its 24 bytes
    const ReadResult r = ReadBmpBytes(file, 24);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.error, 0u);
    // 14 bytes of the top row came: pixels 0 to 3 and blue and green of pixel 4.
    EXPECT_EQ(r.pixels[12], 0);
    EXPECT_NE(r.pixels[13] | r.pixels[14], 0);
    for (int i = 15; i < 21; ++i) EXPECT_EQ(r.pixels[i], 0) << i;
    Source src(file);
    DWORD w, h;
    HPXBMPREADLINES lines = px6_InitReadBMPLines(src.io, &w, &h, nullptr);
    Bytes row(3 * w);
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(px6_ReadNextBMPLine(lines, row.data(), nullptr));
    EXPECT_FALSE(px6_ReadNextBMPLine(lines, row.data(), nullptr));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_READ);
    px6_DestroyReadBMPLines(lines);

    Bytes p8 = ReadFileBytes(DataPath("im_8.bmp"));
    const ReadResult full = ReadBmpBytes(p8, 8);
    p8.resize(p8.size() - 3);
    const ReadResult part = ReadBmpBytes(p8, 8);
    ASSERT_TRUE(part.ok);
    EXPECT_EQ(part.error, PX_ERR_READ);
    const size_t rowBytes = full.width;
    EXPECT_TRUE(std::equal(part.pixels.begin() + rowBytes, part.pixels.end(), full.pixels.begin() + rowBytes));
    for (size_t i = 0; i < rowBytes; ++i) EXPECT_EQ(part.pixels[i], 0);
}

struct BadCase {
    const char* name;
    Bytes file;
    DWORD bits;
    DWORD flags;
    DWORD error;
};

Bytes Rows24(int w, int h) { return Bytes(static_cast<size_t>((3 * w + 3) / 4 * 4) * h, 0x11); }

// Malformed files fail with their codes (run under ASan, they touch nothing
// outside their blocks and leak nothing).
TEST(BmpRead, MalformedFiles) {
    const Bytes good = ReadFileBytes(DataPath("im_24.bmp"));
    Bytes notBm = good;
    notBm[0] = 'X';
    Bytes v5 = ReadFileBytes(DataPath("im_v5_565.bmp"));
    Bytes offPast = good;
    PutU32(offPast, 10, 0x7FFF0000);
    Bytes rle8 = ReadFileBytes(DataPath("im_rle8.bmp"));
    Bytes rleShort(rle8.begin(), rle8.begin() + static_cast<long>(rle8.size()) - 40);
    const Bytes pal2 = {0, 0, 0, 0, 255, 255, 255, 0};
    // Wild runs: counts and moves far past the row and the image.
    const Bytes wild = MakeBmp(4, 2, 8, 1, pal2, {255, 1, 0, 2, 255, 255, 0, 8, 1, 2, 3, 4, 5, 6, 7, 8, 0, 2, 0, 255,
                                                  255, 1, 0, 1}, 2);
    const std::vector<BadCase> cases = {
        {"one byte", {'B'}, 24, 0, PX_ERR_READ},
        {"truncated file header", Bytes(good.begin(), good.begin() + 10), 24, 0, PX_ERR_READ},
        {"truncated info header", Bytes(good.begin(), good.begin() + 30), 24, 0, PX_ERR_READ},
        {"not BM", notBm, 24, 0, PX_ERR_BMPHEADER},
        {"124-byte header", v5, 24, 0, PX_ERR_BMPHEADER},
        {"zero width true colour", MakeBmp(0, 5, 24, 0, {}, Rows24(1, 5)), 24, 0, PX_ERR_BMPHEADER},
        {"negative width palette", MakeBmp(-3, 2, 8, 0, pal2, Bytes(8, 0), 2), 8, 0, PX_ERR_BMPHEADER},
        {"zero width palette", MakeBmp(0, 2, 8, 0, pal2, Bytes(8, 0), 2), 8, 0, PX_ERR_BMPHEADER},
        {"huge", MakeBmp(0x7FFFFFFF, 0x7FFFFFFF, 32, 0, {}, Rows24(1, 1)), 32, 0, PX_ERR_BMPHEADER},
        {"huge dib", MakeBmp(0x7FFFFFFF, 0x7FFFFFFF, 32, 0, {}, Rows24(1, 1)), 0, PX6_FORMAT_DIB, PX_ERR_BMPHEADER},
        {"min height", MakeBmp(4, INT32_MIN, 8, 0, pal2, Bytes(8, 0), 2), 8, 0, PX_ERR_BMPHEADER},
        {"bit count 7", MakeBmp(4, 1, 7, 0, {}, Bytes(4, 0)), 24, 0, PX_ERR_BMPHEADER},
        {"jpeg compression", MakeBmp(4, 1, 24, 4, {}, Bytes(12, 0)), 24, 0, PX_ERR_BMPHEADER},
        {"offset past the end", offPast, 24, 0, PX_ERR_READ},
        {"offset past the end dib", offPast, 0, PX6_FORMAT_DIB, PX_ERR_BMPHEADER},
        {"short rle", rleShort, 24, 0, PX_ERR_READ},
        {"dib shorter than its headers", Bytes(good.begin(), good.begin() + 54 - 1), 0, PX6_FORMAT_DIB, PX_ERR_READ},
        {"dib table past the end", MakeBmp(4, 1, 8, 0, {}, {}, 0xFFFFFFFF), 0, PX6_FORMAT_DIB, PX_ERR_READ},
    };
    for (const BadCase& c : cases) {
        RGBQUAD pal[256];
        const ReadResult r = ReadBmpBytes(c.file, c.bits, c.flags, pal);
        EXPECT_EQ(r.error, c.error) << c.name;
        if (c.error != PX_ERR_READ) {
            EXPECT_FALSE(r.ok) << c.name;
        }
    }
    // Wild runs decode without leaving the block.
    const ReadResult w = ReadBmpBytes(wild, 32);
    ASSERT_TRUE(w.ok);
    EXPECT_EQ(w.error, 0u);
    EXPECT_EQ(w.pixels.size(), 32u);
}

// Argument and source checks of the exports.
TEST(BmpRead, ArgumentChecks) {
    const Bytes file = ReadFileBytes(DataPath("im_8.bmp"));
    DWORD w, h, bits, count;
    LONG lw, lh;
    RGBQUAD pal[256];
    EXPECT_EQ(px6_ReadBMP(nullptr, &w, &h, 24, nullptr, 0), nullptr);
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    HPXIO closed = px6_OpenDynamicMemoryDest(FALSE);
    EXPECT_FALSE(px6_GetBMPDims(reinterpret_cast<HPXIO>(pal), &lw, &lh, &bits, nullptr, 0));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_INVALIDIO);
    px6_CloseDest(closed);
    Source src(file);
    for (DWORD depth : {0u, 4u, 16u, 48u}) {
        EXPECT_EQ(px6_ReadBMP(src.io, &w, &h, depth, pal, 0), nullptr);
        EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG) << depth;
    }
    EXPECT_EQ(px6_ReadBMP(src.io, &w, &h, 8, nullptr, 0), nullptr);
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    // The palette query: the table of a palette file, 28 for others.
    ASSERT_TRUE(px6_Seek(src.io, 0, 0));
    ASSERT_TRUE(px6_GetBMPPalette(src.io, &count, pal, 0));
    EXPECT_EQ(count, 256u);
    const Bytes t24 = ReadFileBytes(DataPath("im_24.bmp"));
    Source s24(t24);
    count = 7;
    EXPECT_FALSE(px6_GetBMPPalette(s24.io, &count, pal, 0));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BITDEPTH);
    EXPECT_EQ(count, 0u);
}

// The dimension query leaves the source after the header: reading without
// seeking back fails, with px6_Seek(source, 0, 0) it succeeds.
TEST(BmpRead, DimsThenReadNeedsASeek) {
    const Bytes file = ReadFileBytes(DataPath("im_24.bmp"));
    Source src(file);
    LONG w, h;
    DWORD bits, ow, oh;
    ASSERT_TRUE(px6_GetBMPDims(src.io, &w, &h, &bits, nullptr, 0));
    EXPECT_EQ(px6_ReadBMP(src.io, &ow, &oh, 24, nullptr, 0), nullptr);
    ASSERT_TRUE(px6_Seek(src.io, 0, 0));
    HGLOBAL block = px6_ReadBMP(src.io, &ow, &oh, 24, nullptr, 0);
    ASSERT_NE(block, nullptr);
    GlobalFree(block);
}

INT PX6_CALL CancelAtOnce(DWORD, DWORD, UINT_PTR calls) {
    ++*reinterpret_cast<int*>(calls);
    return 0;
}

void* PX6_CALL TestAlloc(DWORD size, UINT_PTR user) {
    ++*reinterpret_cast<int*>(user);
    return std::calloc(1, size);
}
BOOL PX6_CALL TestFree(void* block, UINT_PTR) {
    std::free(block);
    return TRUE;
}

// A cancel on the first row gives 14 and the block with nothing read; with
// allocation callbacks the callback's pointer is the result.
TEST(BmpRead, CancelAndAllocCallbacks) {
    const Bytes file = ReadFileBytes(DataPath("im_rle8.bmp"));
    int calls = 0;
    px6_SetCallback(CancelAtOnce, reinterpret_cast<UINT_PTR>(&calls));
    for (DWORD bits : {8u, 24u}) {
        const ReadResult r = ReadBmpBytes(file, bits);
        EXPECT_EQ(r.error, PX_ERR_CANCELLED) << bits;
        EXPECT_TRUE(r.ok);
    }
    const ReadResult t = ReadBmpBytes(ReadFileBytes(DataPath("im_24.bmp")), 24);
    EXPECT_EQ(t.error, PX_ERR_CANCELLED);
    px6_SetCallback(nullptr, 0);
    EXPECT_GE(calls, 3);

    int allocs = 0;
    px6_SetFileReadAllocCallbacks(TestAlloc, nullptr, TestFree, reinterpret_cast<UINT_PTR>(&allocs));
    const Bytes file24 = ReadFileBytes(DataPath("im_24.bmp"));
    Source src(file24);
    DWORD w, h;
    void* p = px6_ReadBMP(src.io, &w, &h, 24, nullptr, 0);
    px6_SetFileReadAllocCallbacks(nullptr, nullptr, nullptr, 0);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(allocs, 1);
    const ReadResult g = ReadBmpBytes(ReadFileBytes(DataPath("im_24.bmp")), 24);
    EXPECT_EQ(std::memcmp(p, g.pixels.data(), g.pixels.size()), 0);
    std::free(p);
}

}  // namespace
