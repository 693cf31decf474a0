// The BMP writer through the exports: header bytes, every depth read back by
// ImageMagick and netpbm, RLE8 byte streams, packed DIBs, the line writer
// and failures.
#include <cstdlib>

#include "api_test_support.h"
#include "format_bmp_test_util.h"

using namespace bmptest;

namespace {

using Dest = pxtest::MemoryDest;

std::string TempPath(const char* name) {
    return std::string(::testing::TempDir()) + "/px6_bmp_" + std::to_string(getpid()) + "_" + name;
}

// A top-down RGB picture of w x h.
Bytes Picture(DWORD w, DWORD h) {
    Bytes p(3 * w * h);
    for (DWORD y = 0; y < h; ++y)
        for (DWORD x = 0; x < w; ++x) {
            uint8_t* q = &p[3 * (y * w + x)];
            q[0] = static_cast<uint8_t>(x * 29 + y * 3);
            q[1] = static_cast<uint8_t>(y * 41);
            q[2] = static_cast<uint8_t>(255 - x * 7);
        }
    return p;
}

struct DepthCase {
    DWORD bits;
    DWORD colours;
};

class BmpWriteDepth : public ::testing::TestWithParam<DepthCase> {};

// Each depth written from a picture is read back by ImageMagick (and netpbm
// where it reads the depth) as the pixels written.
TEST_P(BmpWriteDepth, ReadBackByTheTools) {
    BMPTEST_NEED_TOOL(kConvert);
    const DepthCase c = GetParam();
    const DWORD w = 9, h = 4;
    RGBQUAD pal[256] = {};
    for (DWORD i = 0; i < c.colours; ++i) pal[i] = RGBQUAD{static_cast<BYTE>(i * 13), static_cast<BYTE>(255 - i * 9),
                                                             static_cast<BYTE>(i * 61), 0};
    const DWORD rowBytes = (w * c.bits + 7) / 8;
    Bytes pixels(rowBytes * h, 0);
    Bytes want;  // RGBA of the picture
    for (DWORD y = 0; y < h; ++y)
        for (DWORD x = 0; x < w; ++x) {
            uint8_t* row = &pixels[y * rowBytes];
            const uint32_t v = x * 7 + y * 3;
            uint8_t r = 0, g = 0, b = 0, a = 255;
            if (c.bits <= 8) {
                const uint32_t i = v % c.colours;
                if (c.bits == 1) row[x / 8] |= static_cast<uint8_t>(i << (7 - x % 8));
                if (c.bits == 4) row[x / 2] |= static_cast<uint8_t>(i << ((x % 2) ? 0 : 4));
                if (c.bits == 8) row[x] = static_cast<uint8_t>(i);
                r = pal[i].rgbRed, g = pal[i].rgbGreen, b = pal[i].rgbBlue;
            } else if (c.bits == 16) {
                const uint32_t r5 = v % 32, g5 = (v * 3) % 32, b5 = (31 - v % 32);
                const uint32_t word = (r5 << 10) | (g5 << 5) | b5;
                row[2 * x] = static_cast<uint8_t>(word);
                row[2 * x + 1] = static_cast<uint8_t>(word >> 8);
                r = static_cast<uint8_t>((r5 << 3) | (r5 >> 2));
                g = static_cast<uint8_t>((g5 << 3) | (g5 >> 2));
                b = static_cast<uint8_t>((b5 << 3) | (b5 >> 2));
            } else {
                const DWORD bpp = c.bits / 8;
                r = static_cast<uint8_t>(v * 5), g = static_cast<uint8_t>(v * 11), b = static_cast<uint8_t>(200 - v);
                row[bpp * x] = r, row[bpp * x + 1] = g, row[bpp * x + 2] = b;
                if (bpp == 4) row[bpp * x + 3] = 255;
            }
            want.insert(want.end(), {r, g, b, a});
        }
    const std::string path = TempPath(("depth" + std::to_string(c.bits) + ".bmp").c_str());
    HPXIO dest = px6_OpenFileDest(path.c_str(), FALSE);
    ASSERT_NE(dest, nullptr);
    const DWORD size = px6_WriteBMP(dest, pixels.data(), w, h, c.bits, rowBytes, c.colours, pal, nullptr, 0);
    EXPECT_EQ(px6_GetLastError(), 0u);
    px6_CloseDest(dest);
    const DWORD fileRow = (w * c.bits + 31) / 32 * 4;
    EXPECT_EQ(size, 54 + 4 * (c.bits <= 8 ? c.colours : 0) + fileRow * h);
    const Bytes got = MagickRgba(path);
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        if (i % 4 == 3) continue;  // ImageMagick may take the fourth byte of 32-bit files as alpha
        ASSERT_NEAR(got[i], want[i], c.bits == 16 ? 1 : 0) << c.bits << " byte " << i;
    }
    if (HaveTool(kBmptopnm) && c.bits != 16) {
        const Bytes pnm = NetpbmRgb(path);
        ASSERT_EQ(pnm.size(), want.size() / 4 * 3);
        for (size_t p = 0; p < pnm.size() / 3; ++p)
            for (int k = 0; k < 3; ++k) ASSERT_EQ(pnm[3 * p + k], want[4 * p + k]) << c.bits << " pixel " << p;
    }
    // Our reader agrees too.
    const ReadResult back = ReadBmpBytes(ReadFileBytes(path), 32);
    ASSERT_TRUE(back.ok);
    for (size_t i = 0; i < want.size(); ++i) {
        if (i % 4 != 3 || c.bits != 32) {
            ASSERT_NEAR(back.pixels[i], want[i], c.bits == 16 ? 8 : 0) << i;
        }
    }
    std::remove(path.c_str());
}

INSTANTIATE_TEST_SUITE_P(Depths, BmpWriteDepth,
                         ::testing::Values(DepthCase{1, 2}, DepthCase{4, 16}, DepthCase{4, 5}, DepthCase{8, 256},
                                           DepthCase{8, 16}, DepthCase{16, 0}, DepthCase{24, 0}, DepthCase{32, 0}),
                         [](const auto& info) {
                             return "bits" + std::to_string(info.param.bits) + "_" +
                                    std::to_string(info.param.colours);
                         });

// The header fields: a 3-pixel 24-bit image has 12-byte rows, bfOffBits 54,
// bfSize 54 + 12 h; a 16-entry palette gives bfOffBits 118 and biClrUsed 16;
// the resolution is written truncated.
TEST(BmpWrite, HeaderFields) {
    const Bytes pic = Picture(3, 2);
    Dest d;
    ResolutionInfo res = {2834.9, 100.2, 2};
    ASSERT_EQ(px6_WriteBMP(d.io, pic.data(), 3, 2, 24, 9, 0, nullptr, &res, 0), 54u + 24u);
    const Bytes f = d.Data();
    EXPECT_EQ(f[0], 'B');
    EXPECT_EQ(GetU32(f, 2), 78u);
    EXPECT_EQ(GetU32(f, 10), 54u);
    EXPECT_EQ(GetU32(f, 14), 40u);
    EXPECT_EQ(GetU32(f, 18), 3u);
    EXPECT_EQ(GetU32(f, 22), 2u);
    EXPECT_EQ(GetU32(f, 34), 24u);
    EXPECT_EQ(GetU32(f, 38), 2834u);
    EXPECT_EQ(GetU32(f, 42), 100u);
    // Bottom row first, blue first, 3 zero bytes of padding.
    EXPECT_EQ(f[54], pic[9 + 2]);
    EXPECT_EQ(f[56], pic[9]);
    EXPECT_EQ(f[63] | f[64] | f[65], 0);

    RGBQUAD pal[16] = {};
    Bytes idx(4 * 2, 3);
    Dest d8;
    ASSERT_NE(px6_WriteBMP(d8.io, idx.data(), 4, 2, 8, 4, 16, pal, nullptr, 0), 0u);
    const Bytes g = d8.Data();
    EXPECT_EQ(GetU32(g, 10), 118u);
    EXPECT_EQ(GetU32(g, 46), 16u);
    EXPECT_EQ(GetU32(g, 50), 16u);
}

// Flag 4: the first caller row is the bottom row (written first); flag 8:
// 32-bit pixels are written as given, else bytes 0 and 2 are exchanged.
TEST(BmpWrite, RowOrderAndByteOrderFlags) {
    const Bytes px = {1, 2, 3, 4, 5, 6, 7, 8};  // 1 x 2, 32 bits
    Dest a, b;
    ASSERT_NE(px6_WriteBMP(a.io, px.data(), 1, 2, 32, 4, 0, nullptr, nullptr, 0), 0u);
    ASSERT_NE(px6_WriteBMP(b.io, px.data(), 1, 2, 32, 4, 0, nullptr, nullptr, PX6_FORMAT_BOTTOM_UP | PX6_FORMAT_DIB_ROWS),
              0u);
    const Bytes fa = a.Data(), fb = b.Data();
    EXPECT_EQ(Bytes(fa.begin() + 54, fa.end()), (Bytes{7, 6, 5, 8, 3, 2, 1, 4}));
    EXPECT_EQ(Bytes(fb.begin() + 54, fb.end()), (Bytes{1, 2, 3, 4, 5, 6, 7, 8}));
    // Round-trip through the reader at 32 bits.
    const ReadResult r = ReadBmpBytes(fa, 32);
    EXPECT_EQ(r.pixels, px);
    // Row bytes rounded up with bit 31, and larger than the pixels: only the
    // pixels of each row reach the file.
    const Bytes rows = {9, 9, 9, 0xEE, 8, 8, 8, 0xEE};
    Dest c;
    RGBQUAD pal[256] = {};
    ASSERT_NE(px6_WriteBMP(c.io, rows.data(), 3, 2, 8, 3, 2, pal, nullptr, PX6_BMP_ROUND_ROWS), 0u);
    const Bytes fc = c.Data();
    EXPECT_EQ(Bytes(fc.begin() + 62, fc.end()), (Bytes{8, 8, 8, 0, 9, 9, 9, 0}));
}

Bytes WriteRle(const Bytes& pixels, DWORD w, DWORD h, DWORD flags = 0) {
    RGBQUAD pal[256] = {};
    for (int i = 0; i < 256; ++i) pal[i] = RGBQUAD{static_cast<BYTE>(i), static_cast<BYTE>(255 - i), static_cast<BYTE>(i * 3), 0};
    Dest d;
    const DWORD size = px6_WriteBMP(d.io, pixels.data(), w, h, 8, w, 256, pal, nullptr, PX6_BMP_RLE8 | flags);
    EXPECT_NE(size, 0u) << px6_GetLastError();
    Bytes f = d.Data();
    EXPECT_EQ(size, f.size());
    return f;
}

// The RLE8 streams: ten equal samples are 10, v, 0, 0; 1 2 3 4 is an odd
// absolute run padded, then 1, 4; an odd width encodes its padding sample as
// 0; the headers are patched with the data size.
TEST(BmpWrite, Rle8Streams) {
    const size_t data = 54 + 1024;
    Bytes f = WriteRle(Bytes(10, 7), 10, 1);
    EXPECT_EQ(Bytes(f.begin() + data, f.end()), (Bytes{10, 7, 0, 0, 0, 1}));
    EXPECT_EQ(GetU32(f, 2), f.size());
    EXPECT_EQ(GetU32(f, 34), 6u);
    EXPECT_EQ(GetU32(f, 30), 1u);
    f = WriteRle(Bytes{1, 2, 3, 4}, 4, 1);
    EXPECT_EQ(Bytes(f.begin() + data, f.end()), (Bytes{0, 3, 1, 2, 3, 0, 1, 4, 0, 0, 0, 1}));
    f = WriteRle(Bytes{5, 5, 5}, 3, 1);
    EXPECT_EQ(Bytes(f.begin() + data, f.end()), (Bytes{3, 5, 1, 0, 0, 0, 0, 1}));
    // Two rows, bottom row first unless flag 4.
    f = WriteRle(Bytes{1, 1, 2, 2}, 2, 2);
    EXPECT_EQ(Bytes(f.begin() + data, f.end()), (Bytes{2, 2, 0, 0, 2, 1, 0, 0, 0, 1}));
    f = WriteRle(Bytes{1, 1, 2, 2}, 2, 2, PX6_FORMAT_BOTTOM_UP);
    EXPECT_EQ(Bytes(f.begin() + data, f.end()), (Bytes{2, 1, 0, 0, 2, 2, 0, 0, 0, 1}));
}

// RLE8 files of mixed content are read back by ImageMagick and our reader
// as the indices written.
TEST(BmpWrite, Rle8ReadBack) {
    const DWORD w = 301, h = 7;  // longer than one absolute run, odd width
    Bytes idx(w * h);
    for (DWORD y = 0; y < h; ++y)
        for (DWORD x = 0; x < w; ++x) idx[y * w + x] = static_cast<uint8_t>(y == 2 ? 9 : (x / (y + 1)) * 7 % 256);
    const Bytes f = WriteRle(idx, w, h);
    RGBQUAD pal[256];
    const ReadResult r = ReadBmpBytes(f, 8, 0, pal);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.error, 0u);
    EXPECT_EQ(r.pixels, idx);
    if (!HaveTool(kConvert)) GTEST_SKIP() << kConvert << " is not installed";
    const std::string path = TempPath("rle8.bmp");
    WriteFileBytes(path, f);
    const Bytes got = MagickRgba(path);
    std::remove(path.c_str());
    ASSERT_EQ(got.size(), 4 * idx.size());
    for (size_t i = 0; i < idx.size(); ++i) {
        ASSERT_EQ(got[4 * i], pal[idx[i]].rgbRed) << i;
        ASSERT_EQ(got[4 * i + 1], pal[idx[i]].rgbGreen) << i;
        ASSERT_EQ(got[4 * i + 2], pal[idx[i]].rgbBlue) << i;
    }
}

// A packed DIB read from a file and written back gives the file again.
TEST(BmpWrite, DibPassthrough) {
    for (const char* name : {"im_8.bmp", "im_24.bmp", "bf565.bmp", "im_1.bmp"}) {
        const Bytes file = ReadFileBytes(DataPath(name));
        const ReadResult dib = ReadBmpBytes(file, 0, PX6_FORMAT_DIB);
        ASSERT_TRUE(dib.ok);
        Dest d;
        const DWORD size = px6_WriteBMP(d.io, dib.pixels.data(), 0, 0, 0, 0, 0, nullptr, nullptr, PX6_FORMAT_DIB);
        EXPECT_EQ(size, file.size()) << name;
        const Bytes out = d.Data();
        EXPECT_EQ(Bytes(out.begin(), out.begin() + 6), Bytes(file.begin(), file.begin() + 6)) << name;
        EXPECT_EQ(Bytes(out.begin() + 10, out.end()), Bytes(file.begin() + 10, file.end())) << name;
    }
    Dest d;
    EXPECT_EQ(px6_WriteBMP(d.io, nullptr, 0, 0, 0, 0, 0, nullptr, nullptr, PX6_FORMAT_DIB), 0u);
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
}

// The line writer: rows in the order given (the first is the bottom row);
// a row after the last is 24; Destroy does not check the count.
TEST(BmpWrite, LineWriter) {
    const Bytes pic = Picture(5, 3);
    Dest whole, lines;
    ASSERT_NE(px6_WriteBMP(whole.io, pic.data(), 5, 3, 24, 15, 0, nullptr, nullptr, PX6_FORMAT_BOTTOM_UP), 0u);
    HPXBMPWRITELINES wl = px6_InitWriteBMPLines(lines.io, 5, 3, 24, 0, nullptr, nullptr, 0);
    ASSERT_NE(wl, nullptr);
    for (int y = 0; y < 3; ++y) ASSERT_TRUE(px6_WriteNextBMPLine(wl, pic.data() + 15 * y));
    EXPECT_FALSE(px6_WriteNextBMPLine(wl, pic.data()));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_LINECOUNT);
    EXPECT_FALSE(px6_WriteNextBMPLine(wl, nullptr));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    EXPECT_FALSE(px6_ReadNextBMPLine(reinterpret_cast<HPXBMPREADLINES>(wl), Bytes(15).data(), nullptr));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    EXPECT_TRUE(px6_DestroyWriteBMPLines(wl));
    EXPECT_FALSE(px6_WriteNextBMPLine(wl, pic.data()));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    EXPECT_EQ(lines.Data(), whole.Data());

    Dest early;
    HPXBMPWRITELINES e = px6_InitWriteBMPLines(early.io, 5, 3, 12, 0, nullptr, nullptr, 0);
    EXPECT_EQ(e, nullptr);
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    e = px6_InitWriteBMPLines(early.io, 5, 3, 8, 4, nullptr, nullptr, 0);
    EXPECT_EQ(e, nullptr);
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    e = px6_InitWriteBMPLines(early.io, 5, 3, 1, 2, reinterpret_cast<const RGBQUAD*>(pic.data()), nullptr, 0);
    ASSERT_NE(e, nullptr);
    ASSERT_TRUE(px6_WriteNextBMPLine(e, pic.data()));
    EXPECT_TRUE(px6_DestroyWriteBMPLines(e));
}

INT PX6_CALL CancelSecond(DWORD done, DWORD, UINT_PTR) { return done == 0 ? 1 : 0; }

// Failures: a destination too small for the headers is 1, for the rows 4, a
// cancel 14; each whole-image write then returns 0. Bad arguments are 5.
TEST(BmpWrite, Failures) {
    const Bytes pic = Picture(8, 8);
    uint8_t small[60];
    HPXIO d = px6_OpenMemoryDest(small, 20, FALSE);
    EXPECT_EQ(px6_WriteBMP(d, pic.data(), 8, 8, 24, 24, 0, nullptr, nullptr, 0), 0u);
    EXPECT_EQ(px6_GetLastError(), PX_ERR_OUTOFMEMORY);
    px6_CloseDest(d);
    d = px6_OpenMemoryDest(small, 60, FALSE);
    EXPECT_EQ(px6_WriteBMP(d, pic.data(), 8, 8, 24, 24, 0, nullptr, nullptr, 0), 0u);
    EXPECT_EQ(px6_GetLastError(), PX_ERR_WRITE);
    px6_CloseDest(d);
    // The colour table write is checked as well.
    RGBQUAD pal[256] = {};
    d = px6_OpenMemoryDest(small, 60, FALSE);
    EXPECT_EQ(px6_WriteBMP(d, pic.data(), 8, 8, 8, 8, 256, pal, nullptr, 0), 0u);
    EXPECT_EQ(px6_GetLastError(), PX_ERR_WRITE);
    px6_CloseDest(d);
    d = px6_OpenMemoryDest(small, 60, FALSE);
    EXPECT_EQ(px6_WriteBMP(d, pic.data(), 8, 8, 8, 8, 0, pal, nullptr, PX6_BMP_RLE8), 0u);
    EXPECT_EQ(px6_GetLastError(), PX_ERR_WRITE);
    px6_CloseDest(d);

    Dest ok;
    px6_SetCallback(CancelSecond, 0);
    EXPECT_EQ(px6_WriteBMP(ok.io, pic.data(), 8, 8, 24, 24, 0, nullptr, nullptr, 0), 0u);
    EXPECT_EQ(px6_GetLastError(), PX_ERR_CANCELLED);
    px6_SetCallback(nullptr, 0);

    struct Arg {
        const char* name;
        const uint8_t* pixels;
        DWORD w, h, bits, rowBytes, colours;
        const RGBQUAD* palette;
        DWORD flags;
    };
    const Arg args[] = {
        {"depth 2", pic.data(), 8, 8, 2, 2, 4, pal, 0},
        {"no palette", pic.data(), 8, 8, 8, 8, 4, nullptr, 0},
        {"no pixels", nullptr, 8, 8, 24, 24, 0, nullptr, 0},
        {"rle without palette", pic.data(), 8, 8, 8, 8, 0, nullptr, PX6_BMP_RLE8},
        {"rle without pixels", nullptr, 8, 8, 8, 8, 0, pal, PX6_BMP_RLE8},
        {"rows too short", pic.data(), 8, 8, 24, 23, 0, nullptr, 0},
        {"too many colours", pic.data(), 8, 8, 8, 8, 257, pal, 0},
        {"too high", pic.data(), 8, 0x80000000u, 24, 24, 0, nullptr, 0},
        {"too large", pic.data(), 0x40000000u, 0x40000000u, 24, 0xC0000000u, 0, nullptr, 0},
    };
    for (const Arg& a : args) {
        Dest dd;
        EXPECT_EQ(px6_WriteBMP(dd.io, a.pixels, a.w, a.h, a.bits, a.rowBytes, a.colours, a.palette, nullptr, a.flags),
                  0u)
            << a.name;
        EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG) << a.name;
    }
    EXPECT_EQ(px6_WriteBMP(nullptr, pic.data(), 8, 8, 24, 24, 0, nullptr, nullptr, 0), 0u);
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
}

}  // namespace
