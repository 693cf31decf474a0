// The PCX reader and writer through the exports: files made by netpbm and
// ImageMagick read as pcxtoppm reads them, the palette rules, the line
// reader, byte-level run-length and header cases, malformed files, and the
// writer's files read back by the tools.
#include "raster_test_util.h"

using namespace rastertest;

namespace {

constexpr const char* kConvert = "/usr/bin/convert";
constexpr const char* kPpmtopcx = "/usr/bin/ppmtopcx";
constexpr const char* kPcxtoppm = "/usr/bin/pcxtoppm";

DWORD gReadError = 0;  // the code of the last ReadPcx (closing its source clears it)

Bytes ReadPcx(const Bytes& file, DWORD bits, DWORD flags = 0, RGBQUAD* palette = nullptr, DWORD* w = nullptr,
              DWORD* h = nullptr) {
    Source src(file);
    RGBQUAD scratch[256];
    DWORD width = 0, height = 0;
    Bytes out = TakeBlock(px6_ReadPCX(src.io, &width, &height, bits, palette ? palette : scratch, flags));
    gReadError = px6_GetLastError();
    if (w) *w = width;
    if (h) *h = height;
    return out;
}

// A 128-byte header; lines given already encoded.
Bytes MakePcx(uint8_t version, uint8_t bitsPerPlane, uint16_t width, uint16_t height, uint8_t planes,
              uint16_t bytesPerLine, const Bytes& data) {
    Bytes b(128, 0);
    b[0] = 10;
    b[1] = version;
    b[2] = 1;
    b[3] = bitsPerPlane;
    bmptest::PutU16(b, 8, width - 1u);
    bmptest::PutU16(b, 10, height - 1u);
    b[65] = planes;
    bmptest::PutU16(b, 66, bytesPerLine);
    b.resize(128 + data.size());
    std::copy(data.begin(), data.end(), b.begin() + 128);
    return b;
}

// Bytes as literal line data: those of 0xC0 and above as runs of one.
Bytes Literal(const Bytes& bytes) {
    Bytes out;
    for (uint8_t v : bytes) {
        if (v >= 0xC0) out.push_back(0xC1);
        out.push_back(v);
    }
    return out;
}

std::string Quoted(const std::string& s) { return "'" + s + "'"; }

TEST(PcxTools, ReadAsPcxtoppmReads) {
    RASTERTEST_NEED_TOOL(kConvert);
    RASTERTEST_NEED_TOOL(kPpmtopcx);
    RASTERTEST_NEED_TOOL(kPcxtoppm);
    const std::string pic = TempPath("pic.ppm"), few = TempPath("few.ppm"), mono = TempPath("mono.pbm");
    const std::string pcx = TempPath("pic.pcx");
    ASSERT_FALSE(Capture(std::string(kConvert) + " -size 13x7 gradient:red-blue -fx 'p+0.1*sin(i)' -depth 8 " +
                         Quoted(pic) + " && " + kConvert + " " + Quoted(pic) + " -colors 12 -depth 8 " + Quoted(few) +
                         " && " + kConvert + " -size 13x7 xc:white -fill black -draw 'rectangle 2,1 8,4' " + Quoted(mono) +
                         " && echo ok")
                     .empty());
    struct Case {
        const char* name;
        std::string make;
        DWORD bits;  // planes x bits per plane of the file made
    } cases[] = {
        {"ppmtopcx 1-bit", std::string(kPpmtopcx) + " " + Quoted(mono), 1},
        {"ppmtopcx 4 planes", std::string(kPpmtopcx) + " " + Quoted(few), 4},
        {"ppmtopcx packed 4-bit", std::string(kPpmtopcx) + " -packed " + Quoted(few), 4},
        {"ppmtopcx 8-bit", std::string(kPpmtopcx) + " -8bit " + Quoted(pic), 8},
        {"ppmtopcx 24-bit", std::string(kPpmtopcx) + " -24bit " + Quoted(pic), 24},
        {"ImageMagick 8-bit", std::string(kConvert) + " " + Quoted(pic) + " -type Palette pcx:-", 8},
        {"ImageMagick 24-bit", std::string(kConvert) + " " + Quoted(pic) + " pcx:-", 24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes file = Capture(c.make + " 2>/dev/null");
        ASSERT_GT(file.size(), 128u);
        bmptest::WriteFileBytes(pcx, file);
        Bytes expect = PnmRaster(Capture(std::string(kPcxtoppm) + " " + Quoted(pcx) + " 2>/dev/null"));
        ASSERT_EQ(expect.size(), 13u * 7u * 3u);
        if (c.bits == 1) {
            // A one-plane 1-bit file reads as index 0 black and 1 white,
            // whatever its header's map says (pcxtoppm uses the map).
            const uint8_t* one = &file[16 + 3];
            for (size_t i = 0; i < expect.size(); i += 3) {
                const bool white = expect[i] == one[0] && expect[i + 1] == one[1] && expect[i + 2] == one[2];
                std::fill(expect.begin() + i, expect.begin() + i + 3, white ? 255 : 0);
            }
        }
        Source dims(file);
        DWORD w = 0, h = 0, bits = 0;
        ASSERT_TRUE(px6_GetPCXDims(dims.io, &w, &h, &bits, nullptr, 0));
        EXPECT_EQ(bits, c.bits);
        EXPECT_EQ(ReadPcx(file, 24), expect);
        EXPECT_EQ(gReadError, 0u);
        if (c.bits <= 8) {
            RGBQUAD pal[256];
            const Bytes idx = ReadPcx(file, 8, 0, pal);
            ASSERT_EQ(idx.size(), 13u * 7u);
            for (size_t i = 0; i < idx.size(); ++i) {
                EXPECT_EQ(pal[idx[i]].rgbRed, expect[3 * i]);
                EXPECT_EQ(pal[idx[i]].rgbGreen, expect[3 * i + 1]);
                EXPECT_EQ(pal[idx[i]].rgbBlue, expect[3 * i + 2]);
            }
        }
        // The line reader gives the same rows.
        Source lines(file);
        HPXPCXREADLINES lr = px6_InitReadPCXLines(lines.io, &w, &h, nullptr);
        ASSERT_NE(lr, nullptr);
        Bytes row(3 * 13);
        for (DWORD y = 0; y < 7; ++y) {
            DWORD index = 99;
            ASSERT_TRUE(px6_ReadNextPCXLine(lr, row.data(), &index));
            EXPECT_EQ(index, y);
            EXPECT_EQ(Bytes(expect.begin() + 39 * y, expect.begin() + 39 * (y + 1)), row);
        }
        EXPECT_FALSE(px6_ReadNextPCXLine(lr, row.data(), nullptr));
        EXPECT_EQ(px6_GetLastError(), PX_ERR_LINECOUNT);
        EXPECT_TRUE(px6_DestroyReadPCXLines(lr));
    }
    for (const std::string& f : {pic, few, mono, pcx}) std::remove(f.c_str());
}

TEST(PcxRead, PlanesPalettesAndDibs) {
    // Four 1-bit planes, 10 pixels: plane p holds bit p of each pixel.
    // Pixel x has the index x (plane bytes: two per plane).
    Bytes planes;
    for (int p = 0; p < 4; ++p) {
        uint32_t bitsRow = 0;
        for (uint32_t x = 0; x < 10; ++x) bitsRow |= ((x >> p) & 1u) << (15 - x);
        planes.push_back(static_cast<uint8_t>(bitsRow >> 8));
        planes.push_back(static_cast<uint8_t>(bitsRow));
    }
    Bytes file = MakePcx(5, 1, 10, 1, 4, 2, Literal(planes));
    for (int i = 0; i < 16; ++i) file[16 + 3 * i] = static_cast<uint8_t>(10 * i);  // red of entry i
    RGBQUAD pal[256];
    EXPECT_EQ(ReadPcx(file, 8, 0, pal), Bytes({0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(pal[9].rgbRed, 90);
    EXPECT_EQ(pal[15].rgbRed, 150);
    EXPECT_EQ(pal[200].rgbRed, pal[0].rgbRed);
    const Bytes dib = ReadPcx(file, 0, PX6_FORMAT_DIB);
    ASSERT_EQ(dib.size(), 40u + 1024u + 12u);
    EXPECT_EQ(dib[14], 8);
    EXPECT_EQ(dib[40 + 4 * 3 + 2], 30);
    EXPECT_EQ(dib[40 + 1024 + 9], 9);

    // One 1-bit plane, 10 pixels wide, read at 24 bits: black and white,
    // every pixel converted.
    const Bytes mono = MakePcx(5, 1, 10, 1, 1, 2, {0xA5, 0xC0 | 1, 0xC0});
    Bytes rgb = ReadPcx(mono, 24);
    ASSERT_EQ(rgb.size(), 30u);
    const int bits[10] = {1, 0, 1, 0, 0, 1, 0, 1, 1, 1};
    for (int x = 0; x < 10; ++x) EXPECT_EQ(rgb[3 * x + 1], bits[x] ? 255 : 0) << x;
    EXPECT_EQ(ReadPcx(mono, 1, 0, pal), Bytes({0xA5, 0xC0}));
    const Bytes monoDib = ReadPcx(mono, 0, PX6_FORMAT_DIB);
    ASSERT_EQ(monoDib.size(), 40u + 8u + 4u);
    EXPECT_EQ(Bytes(monoDib.begin() + 40, monoDib.end()), Bytes({0, 0, 0, 0, 255, 255, 255, 0, 0xA5, 0xC0, 0, 0}));

    // An 8-bit file without a trailer gets the gray ramp; with one, its
    // colours. The query reports 256 entries.
    const Bytes gray = MakePcx(5, 8, 2, 1, 1, 2, Literal({7, 200}));
    EXPECT_EQ(ReadPcx(gray, 24), Bytes({7, 7, 7, 200, 200, 200}));
    Bytes coloured = gray;
    coloured.push_back(12);
    for (int i = 0; i < 256; ++i) coloured.insert(coloured.end(), {static_cast<uint8_t>(i), 1, 2});
    EXPECT_EQ(ReadPcx(coloured, 24), Bytes({7, 1, 2, 200, 1, 2}));
    Source src(coloured);
    DWORD count = 0;
    ASSERT_TRUE(px6_GetPCXPalette(src.io, &count, pal, 0));
    EXPECT_EQ(count, 256u);
    EXPECT_EQ(pal[9].rgbRed, 9);
    EXPECT_EQ(pal[9].rgbBlue, 2);

    // 24 bits with PX6_FORMAT_DIB_ROWS: B, G, R, rows padded.
    const Bytes three = MakePcx(5, 8, 1, 1, 3, 2, {1, 0, 2, 0, 3, 0});
    EXPECT_EQ(ReadPcx(three, 24), Bytes({1, 2, 3}));
    EXPECT_EQ(ReadPcx(three, 24, PX6_FORMAT_DIB_ROWS), Bytes({3, 2, 1, 0}));

    // Dimensions and resolution; every query rewinds first.
    Bytes dpi = gray;
    bmptest::PutU16(dpi, 12, 300);
    bmptest::PutU16(dpi, 14, 72);
    Source d(dpi);
    DWORD w, h, b;
    ResolutionInfo res = {};
    ASSERT_TRUE(px6_GetPCXDims(d.io, &w, &h, &b, &res, 0));
    ASSERT_TRUE(px6_GetPCXDims(d.io, &w, &h, &b, &res, 0));
    EXPECT_EQ(w * 1000 + h * 100 + b, 2000u + 100u + 8u);
    EXPECT_EQ(res.x, 300.0);
    EXPECT_EQ(res.y, 72.0);
    EXPECT_EQ(res.unit, 0u);
}

TEST(PcxRead, RunsAndMalformedFiles) {
    // A run passing the end of a line is cut there; the next line starts
    // with a fresh byte.
    const Bytes cut = MakePcx(5, 8, 2, 2, 1, 2, {0xC3, 9, 4, 5});
    RGBQUAD pal[256];
    EXPECT_EQ(ReadPcx(cut, 8, 0, pal), Bytes({9, 9, 4, 5}));

    struct Case {
        const char* name;
        Bytes file;
        DWORD bits, flags, error;
        bool block;
    } cases[] = {
        {"version 4", MakePcx(4, 8, 2, 1, 1, 2, {1, 2}), 8, 0, PX_ERR_PCXHEADER, false},
        {"manufacturer", [] { Bytes b = MakePcx(5, 8, 2, 1, 1, 2, {1, 2}); b[0] = 11; return b; }(), 8, 0,
         PX_ERR_PCXHEADER, false},
        {"short header", Bytes(100, 10), 8, 0, PX_ERR_PCXHEADER, false},
        {"bytes per line too small", MakePcx(5, 8, 5, 1, 1, 2, {1, 2}), 8, 0, PX_ERR_PCXHEADER, false},
        {"zero planes", MakePcx(5, 8, 2, 1, 0, 2, {1, 2}), 24, 0, PX_ERR_PCXHEADER, false},
        {"two-bit planes", MakePcx(5, 2, 4, 1, 2, 2, {1, 2, 3, 4}), 8, 0, PX_ERR_BITDEPTH, false},
        {"2-bit DIB", MakePcx(5, 2, 4, 1, 1, 2, {1, 2}), 0, PX6_FORMAT_DIB, PX_ERR_BITDEPTH, false},
        {"24-bit at 8", MakePcx(5, 8, 1, 1, 3, 2, {1, 0, 2, 0, 3, 0}), 8, 0, PX_ERR_BITDEPTH, false},
        {"bits 16", MakePcx(5, 8, 2, 1, 1, 2, {1, 2}), 16, 0, PX_ERR_BADARG, false},
        {"DIB and DIB rows", MakePcx(5, 8, 2, 1, 1, 2, {1, 2}), 8, PX6_FORMAT_DIB | PX6_FORMAT_DIB_ROWS,
         PX_ERR_BADARG, false},
        {"data ends early", MakePcx(5, 8, 2, 3, 1, 2, {1, 2, 0xC2}), 8, 0, PX_ERR_READ, true},
        {"huge", MakePcx(5, 8, 0xFFFF, 0xFFFF, 3, 0xFFFF, {}), 24, PX6_FORMAT_DIB_ROWS, PX_ERR_PCXHEADER, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes px = ReadPcx(c.file, c.bits, c.flags, pal);
        EXPECT_EQ(gReadError, c.error);
        EXPECT_EQ(!px.empty(), c.block);
    }
    // The truncated file keeps its first line; the rest stays zero.
    EXPECT_EQ(ReadPcx(cases[10].file, 8, 0, pal), Bytes({1, 2, 0, 0, 0, 0}));
    Bytes missing(16, 0);
    Source none(missing);
    DWORD w, h, b;
    EXPECT_FALSE(px6_GetPCXDims(none.io, &w, &h, &b, nullptr, 0));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_PCXHEADER);
    EXPECT_FALSE(px6_ReadNextPCXLine(nullptr, missing.data(), nullptr));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    EXPECT_FALSE(px6_DestroyReadPCXLines(nullptr));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
}

TEST(PcxWrite, Bytes) {
    // 100 equal bytes: the pairs (0xFF, v) and (0xE5, v); 101 pixels give
    // 102 bytes per line with a zero pad byte, whatever follows the row in
    // the caller's memory.
    RGBQUAD pal[256] = {};
    for (int i = 0; i < 256; ++i) pal[i] = RGBQUAD{static_cast<BYTE>(i), 0, static_cast<BYTE>(255 - i), 0};
    Bytes row(102, 0xC7);
    row[100] = 3;
    Dest d;
    const DWORD size = px6_WritePCX(d.io, row.data(), 101, 1, 8, 102, pal, nullptr, PX6_PCX_GRAY);
    EXPECT_EQ(px6_GetLastError(), 0u);
    const Bytes f = d.Data();
    EXPECT_EQ(size, f.size());
    ASSERT_EQ(f.size(), 128u + 6u + 769u);
    EXPECT_EQ(Bytes(f.begin(), f.begin() + 4), Bytes({10, 5, 1, 8}));
    EXPECT_EQ(f[8] | (f[9] << 8), 100);
    EXPECT_EQ(f[65], 1);
    EXPECT_EQ(f[66] | (f[67] << 8), 102);
    EXPECT_EQ(f[68], 2);
    EXPECT_EQ(Bytes(f.begin() + 128, f.begin() + 134), Bytes({0xFF, 0xC7, 0xE5, 0xC7, 3, 0}));
    EXPECT_EQ(f[134], 12);
    EXPECT_EQ(Bytes(f.begin() + 135 + 3 * 5, f.begin() + 135 + 3 * 6), Bytes({255 - 5, 0, 5}));

    // 24 bits: three planes, no trailer, palette info 1; bytes above 0xBF
    // alone become pairs of count 1.
    const Bytes rgb = {0xC0, 2, 3};
    Dest d24;
    px6_WritePCX(d24.io, rgb.data(), 1, 1, 24, 3, nullptr, nullptr, PX6_PCX_GRAY);
    const Bytes f24 = d24.Data();
    EXPECT_EQ(f24[65], 3);
    EXPECT_EQ(f24[68], 1);
    EXPECT_EQ(Bytes(f24.begin() + 128, f24.end()), Bytes({0xC1, 0xC0, 0, 2, 0, 3, 0}));
    // The line writer makes the same file; a failed trailer is FALSE with 4.
    Dest lines;
    HPXPCXWRITELINES lw = px6_InitWritePCXLines(lines.io, 101, 1, 8, pal, PX6_PCX_GRAY);
    ASSERT_NE(lw, nullptr);
    EXPECT_TRUE(px6_WriteNextPCXLine(lw, row.data()));
    EXPECT_FALSE(px6_WriteNextPCXLine(lw, row.data()));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_LINECOUNT);
    EXPECT_TRUE(px6_DestroyWritePCXLines(lw));
    EXPECT_EQ(lines.Data(), f);
    uint8_t small[140];
    HPXIO m = px6_OpenMemoryDest(small, sizeof small, FALSE);
    lw = px6_InitWritePCXLines(m, 101, 1, 8, pal, 0);
    ASSERT_NE(lw, nullptr);
    EXPECT_TRUE(px6_WriteNextPCXLine(lw, row.data()));
    EXPECT_FALSE(px6_DestroyWritePCXLines(lw));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_WRITE);
    px6_CloseDest(m);
}

TEST(PcxWrite, Failures) {
    const Bytes row(64, 1);
    RGBQUAD pal[256] = {};
    struct Case {
        const char* name;
        const BYTE* pixels;
        DWORD w, h, bits;
        const RGBQUAD* pal;
        DWORD error;
    } cases[] = {
        {"no pixels", nullptr, 2, 2, 24, nullptr, PX_ERR_BADARG},
        {"8 bits without palette", row.data(), 2, 2, 8, nullptr, PX_ERR_BADARG},
        {"4 bits", row.data(), 2, 2, 4, pal, PX_ERR_BADARG},
        {"zero height", row.data(), 2, 0, 24, nullptr, PX_ERR_BADARG},
        {"width past 16 bits", row.data(), 70000, 1, 1, pal, PX_ERR_BADARG},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Dest d;
        EXPECT_EQ(px6_WritePCX(d.io, c.pixels, c.w, c.h, c.bits, 6, c.pal, nullptr, 0), 0u);
        EXPECT_EQ(px6_GetLastError(), c.error);
    }
    Dest d;
    pxtest::ScopedProgressLog progress(1);
    EXPECT_EQ(px6_WritePCX(d.io, row.data(), 2, 4, 24, 6, nullptr, nullptr, 0), 0u);
    EXPECT_EQ(px6_GetLastError(), PX_ERR_CANCELLED);
    EXPECT_EQ(progress.log.calls.size(), 2u);
}

// Written files decode in pcxtoppm and ImageMagick to the pixels written,
// at each depth and with the row-order and byte-order flags; our reader
// reads them back.
TEST(PcxWrite, RoundTrips) {
    const DWORD w = 11, h = 4;
    Bytes rgb(w * h * 3), idx(w * h), mono(2 * h);
    for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<uint8_t>(i * 53 + 7);
    for (size_t i = 0; i < idx.size(); ++i) idx[i] = static_cast<uint8_t>(i * 5 % 256);
    for (size_t i = 0; i < mono.size(); ++i) mono[i] = static_cast<uint8_t>(i % 2 ? 0xA0 : 0x5C);
    RGBQUAD pal[256];
    for (int i = 0; i < 256; ++i)
        pal[i] = RGBQUAD{static_cast<BYTE>(i * 3), static_cast<BYTE>(255 - i), static_cast<BYTE>(i), 0};
    RGBQUAD bw[256] = {};
    bw[1] = RGBQUAD{255, 255, 255, 0};
    struct Case {
        const Bytes* pixels;
        DWORD bits, rowBytes, flags;
        const RGBQUAD* pal;
    } cases[] = {{&rgb, 24, 33, 0, nullptr},
                 {&rgb, 24, 33, PX6_FORMAT_DIB_ROWS, nullptr},
                 {&rgb, 24, 33, PX6_FORMAT_BOTTOM_UP, nullptr},
                 {&idx, 8, 11, 0, pal},
                 {&mono, 1, 2, 0, bw}};
    const bool tools = HaveTool(kPcxtoppm) && HaveTool(kConvert);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits * 100 + c.flags);
        Dest d;
        ASSERT_NE(px6_WritePCX(d.io, c.pixels->data(), w, h, c.bits, c.rowBytes, c.pal, nullptr, c.flags), 0u);
        const Bytes file = d.Data();
        // The expected picture as R, G, B, top-down.
        Bytes expect(w * h * 3);
        for (DWORD y = 0; y < h; ++y) {
            const DWORD sy = (c.flags & PX6_FORMAT_BOTTOM_UP) ? h - 1 - y : y;
            for (DWORD x = 0; x < w; ++x) {
                uint8_t* e = &expect[3 * (y * w + x)];
                const uint8_t* s = c.pixels->data() + sy * c.rowBytes;
                if (c.bits == 24) {
                    const bool bgr = (c.flags & PX6_FORMAT_DIB_ROWS) != 0;
                    e[0] = s[3 * x + (bgr ? 2 : 0)];
                    e[1] = s[3 * x + 1];
                    e[2] = s[3 * x + (bgr ? 0 : 2)];
                } else {
                    const uint32_t v = c.bits == 8 ? s[x] : (s[x / 8] >> (7 - x % 8)) & 1;
                    e[0] = c.pal[v].rgbRed;
                    e[1] = c.pal[v].rgbGreen;
                    e[2] = c.pal[v].rgbBlue;
                }
            }
        }
        EXPECT_EQ(ReadPcx(file, 24), expect);
        if (!tools) continue;
        const std::string path = TempPath("w.pcx");
        bmptest::WriteFileBytes(path, file);
        EXPECT_EQ(PnmRaster(Capture(std::string(kPcxtoppm) + " " + Quoted(path) + " 2>/dev/null")), expect);
        // ImageMagick reads a 1-bit file with the header's map, which the
        // writer leaves zero; it is checked at 8 and 24 bits.
        if (c.bits != 1) {
            EXPECT_EQ(Capture(std::string(kConvert) + " " + Quoted(path) + " -depth 8 rgb:- 2>/dev/null"), expect);
        }
        std::remove(path.c_str());
    }
    if (!tools) GTEST_SKIP() << "pcxtoppm or ImageMagick missing; read back by px6 only";
}

}  // namespace
