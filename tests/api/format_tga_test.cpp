// The TGA reader and writer through the exports: files of every type made
// by ImageMagick and netpbm read as ImageMagick reads them, byte-level
// files for the cases the tools do not make (15/16-bit pixels, packets
// across rows, top-down rows, maps with alpha, out-of-range indices), the
// writer's header, extension area and footer, and failures.
#include "raster_test_util.h"
#include "support/test_platform.h"

using namespace rastertest;

namespace {

constexpr const char* kConvert = "/usr/bin/convert";
constexpr const char* kPpmtotga = "/usr/bin/ppmtotga";
constexpr const char* kTgatoppm = "/usr/bin/tgatoppm";

// netpbm's reading of a TGA file as R, G, B, A (alpha 255 where the file
// has none). ImageMagick 6 does not follow the descriptor's row order, so
// netpbm is the reading oracle; ImageMagick still checks the written files,
// which are top-down.
Bytes NetpbmRgba(const std::string& path, bool alpha) {
    const std::string alphaPath = path + ".alpha.pgm";
    const Bytes rgb = PnmRaster(Capture(std::string(kTgatoppm) + (alpha ? " --alphaout='" + alphaPath + "'" : "") +
                                        " '" + path + "' 2>/dev/null"));
    Bytes a;
    if (alpha) {
        a = PnmRaster(bmptest::ReadFileBytes(alphaPath));
        std::remove(alphaPath.c_str());
    }
    Bytes out;
    for (size_t i = 0; i < rgb.size() / 3; ++i) {
        out.insert(out.end(), rgb.begin() + 3 * i, rgb.begin() + 3 * i + 3);
        out.push_back(i < a.size() ? a[i] : 255);
    }
    return out;
}

// The code the last ReadTga call recorded (closing its source clears it).
DWORD gReadError = 0;

Bytes ReadTga(const Bytes& file, DWORD bits, DWORD flags = 0, RGBQUAD* palette = nullptr, DWORD* w = nullptr,
              DWORD* h = nullptr) {
    Source src(file);
    RGBQUAD scratch[256];
    DWORD width = 0, height = 0;
    Bytes out = TakeBlock(px6_ReadTGA(src.io, &width, &height, bits, palette ? palette : scratch, flags));
    gReadError = px6_GetLastError();
    if (w) *w = width;
    if (h) *h = height;
    return out;
}

// An 18-byte header followed by the given bytes.
Bytes MakeTga(uint8_t type, uint16_t width, uint16_t height, uint8_t depth, uint8_t descriptor, const Bytes& body,
              uint8_t mapType = 0, uint16_t mapFirst = 0, uint16_t mapLength = 0, uint8_t mapBits = 0) {
    Bytes b(18, 0);
    b[1] = mapType;
    b[2] = type;
    bmptest::PutU16(b, 3, mapFirst);
    bmptest::PutU16(b, 5, mapLength);
    b[7] = mapBits;
    bmptest::PutU16(b, 12, width);
    bmptest::PutU16(b, 14, height);
    b[16] = depth;
    b[17] = descriptor;
    b.resize(18 + body.size());
    std::copy(body.begin(), body.end(), b.begin() + 18);
    return b;
}

struct ToolCase {
    const char* name;
    const char* make;  // shell command; IN is the picture, OUT the TGA made
    uint8_t type;
};

// Each file is read at 32 bits and compared with netpbm's R, G, B, A; the
// 24-bit, B, G, R and 8-bit readings must agree with it.
TEST(TgaTools, ReadAsNetpbmReads) {
    RASTERTEST_NEED_TOOL(kConvert);
    RASTERTEST_NEED_TOOL(kPpmtotga);
    RASTERTEST_NEED_TOOL(kTgatoppm);
    const std::string in = TempPath("pic.ppm"), gray = TempPath("pic.pgm"), out = TempPath("pic.tga");
    ASSERT_TRUE(bmptest::Capture(std::string(kConvert) + " -size 13x7 gradient:red-blue -fx 'p+0.1*sin(i)' -depth 8 '" +
                                 in + "' && echo ok").size() > 0);
    ASSERT_TRUE(bmptest::Capture(std::string(kConvert) + " -size 13x7 gradient:white-black -depth 8 '" + gray +
                                 "' && echo ok").size() > 0);
    const ToolCase cases[] = {
        {"IM type 2", "/usr/bin/convert -compress None IN OUT", 2},
        {"IM type 10", "/usr/bin/convert -compress RLE IN OUT", 10},
        {"IM type 1", "/usr/bin/convert -compress None -type Palette IN OUT", 1},
        {"IM type 9", "/usr/bin/convert -compress RLE -type Palette IN OUT", 9},
        {"IM type 3", "/usr/bin/convert -compress None GRAY OUT", 3},
        {"IM type 11", "/usr/bin/convert -compress RLE GRAY OUT", 11},
        {"IM 32-bit", "/usr/bin/convert -compress None IN -alpha set -channel A -fx 'i/13' OUT", 2},
        {"IM 32-bit RLE", "/usr/bin/convert -compress RLE IN -alpha set -channel A -fx 'j/7' OUT", 10},
        {"ppmtotga rgb", "/usr/bin/ppmtotga -norle -rgb IN > OUT", 2},
        {"ppmtotga rle", "/usr/bin/ppmtotga -rgb IN > OUT", 10},
        {"ppmtotga cmap", "/usr/bin/ppmtotga -cmap IN > OUT", 9},
        {"ppmtotga mono", "/usr/bin/ppmtotga -mono GRAY > OUT", 11},
    };
    for (const ToolCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string cmd = c.make;
        cmd.replace(cmd.find("OUT"), 3, "'" + out + "'");
        if (cmd.find("IN") != std::string::npos) cmd.replace(cmd.find("IN"), 2, "'" + in + "'");
        if (cmd.find("GRAY") != std::string::npos) cmd.replace(cmd.find("GRAY"), 4, "'" + gray + "'");
        ASSERT_FALSE(bmptest::Capture("(" + cmd + ") 2>/dev/null && echo ok").empty());
        const Bytes file = bmptest::ReadFileBytes(out);
        ASSERT_GT(file.size(), 18u);
        EXPECT_EQ(file[2], c.type);
        const Bytes magick = NetpbmRgba(out, file[16] == 32);
        DWORD w = 0, h = 0;
        const Bytes rgba = ReadTga(file, 32, 0, nullptr, &w, &h);
        EXPECT_EQ(gReadError, 0u);
        EXPECT_EQ(w, 13u);
        EXPECT_EQ(h, 7u);
        EXPECT_EQ(rgba, magick);
        const Bytes rgb = ReadTga(file, 24);
        const Bytes bgrPadded = ReadTga(file, 24, PX6_FORMAT_DIB_ROWS);
        ASSERT_EQ(rgb.size(), 13u * 7u * 3u);
        ASSERT_EQ(bgrPadded.size(), 40u * 7u);
        for (size_t i = 0, n = 13u * 7u; i < n; ++i) {
            const size_t y = i / 13, x = i % 13;
            for (int k = 0; k < 3; ++k) {
                EXPECT_EQ(rgb[3 * i + k], magick[4 * i + k]);
                EXPECT_EQ(bgrPadded[y * 40 + 3 * x + k], magick[4 * i + 2 - k]);
            }
        }
        if (file[16] <= 8 && c.type != 11) {
            RGBQUAD pal[256];
            const Bytes idx = ReadTga(file, 8, 0, pal);
            ASSERT_EQ(idx.size(), 13u * 7u);
            for (size_t i = 0; i < idx.size(); ++i) {
                EXPECT_EQ(pal[idx[i]].rgbRed, magick[4 * i]);
                EXPECT_EQ(pal[idx[i]].rgbBlue, magick[4 * i + 2]);
            }
        }
    }
    std::remove(in.c_str());
    std::remove(gray.c_str());
    std::remove(out.c_str());
}

TEST(TgaRead, PixelFormatsAndRuns) {
    // 16-bit pixels 0x7FFF and 0x001F (blue), stored bottom-up: the file's
    // first row is the picture's last.
    const Bytes sixteen = MakeTga(2, 1, 2, 16, 0, {0xFF, 0x7F, 0x1F, 0x00});
    EXPECT_EQ(ReadTga(sixteen, 24), Bytes({0, 0, 248, 248, 248, 248}));
    EXPECT_EQ(ReadTga(MakeTga(2, 1, 1, 15, 0, {0x00, 0x7C}), 32), Bytes({248, 0, 0, 255}));

    // A repeat packet 0x85 (6 pixels) runs across the end of a 4-pixel row;
    // then a literal packet of 2. Top-down rows.
    const Bytes runs = MakeTga(10, 4, 2, 24, 0x20, {0x85, 1, 2, 3, 0x01, 4, 5, 6, 7, 8, 9});
    EXPECT_EQ(ReadTga(runs, 24), Bytes({3, 2, 1, 3, 2, 1, 3, 2, 1, 3, 2, 1, 3, 2, 1, 3, 2, 1, 6, 5, 4, 9, 8, 7}));
    EXPECT_EQ(gReadError, 0u);
    // Its bottom-up twin reads into the same block.
    const Bytes twin = MakeTga(10, 4, 2, 24, 0, {0x81, 1, 2, 3, 0x01, 4, 5, 6, 7, 8, 9, 0x83, 1, 2, 3});
    EXPECT_EQ(ReadTga(twin, 24), ReadTga(runs, 24));

    // 32-bit pixels keep their alpha; a DIB is bottom-up B, G, R, A.
    const Bytes alpha = MakeTga(2, 1, 2, 32, 0x08, {10, 20, 30, 40, 50, 60, 70, 80});
    EXPECT_EQ(ReadTga(alpha, 32), Bytes({70, 60, 50, 80, 30, 20, 10, 40}));
    const Bytes dib = ReadTga(alpha, 0, PX6_FORMAT_DIB);
    ASSERT_EQ(dib.size(), 48u);
    EXPECT_EQ(dib[14], 32);
    EXPECT_EQ(Bytes(dib.begin() + 40, dib.end()), Bytes({10, 20, 30, 40, 50, 60, 70, 80}));
}

TEST(TgaRead, ColourMaps) {
    // Map of two 32-bit entries starting at 1; pixels 1, 2, 0 and 200.
    const Bytes map32 = {1, 2, 3, 4, 5, 6, 7, 8};
    Bytes body = map32;
    body.insert(body.end(), {1, 2, 0, 200});
    const Bytes file = MakeTga(1, 4, 1, 8, 0, body, 1, 1, 2, 32);
    EXPECT_EQ(ReadTga(file, 32), Bytes({3, 2, 1, 4, 7, 6, 5, 8, 0, 0, 0, 0, 0, 0, 0, 0}));
    // 24-bit entries give alpha 255.
    Bytes body24 = {1, 2, 3, 4, 5, 6, 1, 0};
    EXPECT_EQ(ReadTga(MakeTga(1, 2, 1, 8, 0, body24, 1, 0, 2, 24), 32), Bytes({6, 5, 4, 255, 3, 2, 1, 255}));
    // 16-bit indices past the map give entry 0, never memory past it.
    Bytes body16 = {10, 20, 30, 40, 50, 60, 0x01, 0x00, 0xFF, 0xFF, 0x00, 0x01};
    EXPECT_EQ(ReadTga(MakeTga(1, 3, 1, 16, 0, body16, 1, 0, 2, 24), 24), Bytes({60, 50, 40, 30, 20, 10, 30, 20, 10}));

    // The palette query: entries past the map are copies of entry 0 and the
    // count is what the map filled. A map of 300 entries fills 256.
    Source src(file);
    RGBQUAD pal[256];
    DWORD count = 0;
    ASSERT_TRUE(px6_GetTGAPalette(src.io, &count, pal, 0));
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(pal[1].rgbBlue, 1);
    EXPECT_EQ(pal[2].rgbReserved, 8);
    EXPECT_EQ(pal[5].rgbBlue, pal[0].rgbBlue);
    Bytes bigMap(300 * 3, 9);
    const Bytes bigFile = MakeTga(1, 1, 1, 8, 0, bigMap, 1, 0, 300, 24);
    Source big(bigFile);
    ASSERT_TRUE(px6_GetTGAPalette(big.io, &count, pal, 0)) << px6_GetLastError();
    EXPECT_EQ(count, 256u);
    const Bytes trueFile = MakeTga(2, 1, 1, 24, 0, {1, 2, 3});
    Source truecolour(trueFile);
    EXPECT_FALSE(px6_GetTGAPalette(truecolour.io, &count, pal, 0));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BITDEPTH);

    // 8-bit reading: indices as stored with the map as palette; a gray file
    // gets the gray ramp; a DIB carries the palette as its colour table.
    RGBQUAD out[256];
    EXPECT_EQ(ReadTga(file, 8, 0, out), Bytes({1, 2, 0, 200}));
    EXPECT_EQ(out[2].rgbRed, 7);
    EXPECT_EQ(out[200].rgbRed, 0);
    EXPECT_EQ(ReadTga(MakeTga(3, 2, 1, 8, 0, {7, 9}), 8, PX6_FORMAT_DIB_ROWS, out), Bytes({7, 9, 0, 0}));
    EXPECT_EQ(out[9].rgbGreen, 9);
    const Bytes dib = ReadTga(file, 0, PX6_FORMAT_DIB);
    ASSERT_EQ(dib.size(), 40u + 1024u + 4u);
    EXPECT_EQ(dib[14], 8);
    EXPECT_EQ(dib[40 + 4 * 2 + 2], 7);
}

TEST(TgaRead, FooterAndExtension) {
    const Bytes pixels = MakeTga(3, 2, 1, 8, 0, {5, 6});
    // No footer, and a file shorter than a footer: complete, no error.
    EXPECT_EQ(ReadTga(pixels, 24), Bytes({5, 5, 5, 6, 6, 6}));
    EXPECT_EQ(gReadError, 0u);
    Bytes tiny = MakeTga(3, 1, 1, 8, 0, {5});
    ASSERT_LT(tiny.size(), 26u);
    ReadTga(tiny, 24);
    EXPECT_EQ(gReadError, 0u);
    // A footer pointing past the data: the image is returned with 3.
    Bytes bad = pixels;
    Bytes footer(26, 0);
    bmptest::PutU32(footer, 0, 5000);
    std::memcpy(footer.data() + 8, "TRUEVISION-XFILE.", 18);
    bad.insert(bad.end(), footer.begin(), footer.end());
    EXPECT_EQ(ReadTga(bad, 24), Bytes({5, 5, 5, 6, 6, 6}));
    EXPECT_EQ(gReadError, PX_ERR_READ);
}

TEST(TgaRead, Failures) {
    struct Case {
        const char* name;
        Bytes file;
        DWORD bits, flags, error;
        bool block;
    };
    const Bytes ok = MakeTga(2, 2, 2, 24, 0, Bytes(12, 1));
    RGBQUAD pal[256];
    const Case cases[] = {
        {"10 bytes", Bytes(10, 0), 24, 0, PX_ERR_READ, false},
        {"type 4", MakeTga(4, 1, 1, 24, 0, {1, 2, 3}), 24, 0, PX_ERR_BADTGA, false},
        {"depth 33", MakeTga(2, 1, 1, 33, 0, {1, 2, 3}), 24, 0, PX_ERR_BADTGA, false},
        {"zero width", MakeTga(2, 0, 1, 24, 0, {}), 24, 0, PX_ERR_BADTGA, false},
        {"bits 16", ok, 16, 0, PX_ERR_BADARG, false},
        {"DIB and DIB rows", ok, 24, PX6_FORMAT_DIB | PX6_FORMAT_DIB_ROWS, PX_ERR_BADARG, false},
        {"24-bit at 8", ok, 8, 0, PX_ERR_BITDEPTH, false},
        {"mapped without map", MakeTga(1, 1, 1, 8, 0, {0}), 8, 0, PX_ERR_BADTGA, false},
        {"bad map entry size", MakeTga(1, 1, 1, 8, 0, {0, 0, 0}, 1, 0, 1, 12), 24, 0, PX_ERR_BADTGA, false},
        {"short map", MakeTga(1, 1, 1, 8, 0, {0, 0}, 1, 0, 1, 24), 24, 0, PX_ERR_READ, false},
        {"short rows", MakeTga(2, 2, 2, 24, 0, Bytes(7, 1)), 24, 0, PX_ERR_READ, true},
        {"endless run", MakeTga(10, 2, 2, 24, 0, {0x81, 1, 2, 3}), 24, 0, PX_ERR_READ, true},
        {"huge", MakeTga(2, 0xFFFF, 0xFFFF, 32, 0, {}), 32, 0, PX_ERR_BADTGA, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes px = ReadTga(c.file, c.bits, c.flags, pal);
        EXPECT_EQ(gReadError, c.error);
        EXPECT_EQ(!px.empty(), c.block);
    }
    // The whole image with its short rows: the first row read is in place.
    const Bytes part = ReadTga(MakeTga(2, 2, 2, 24, 0x20, Bytes(7, 1)), 24);
    ASSERT_EQ(part.size(), 12u);
    EXPECT_EQ(part[5], 1);
    EXPECT_EQ(part[6], 0);

    const Bytes fiveBytes(5, 0);
    Source none(fiveBytes);
    DWORD w, h, b;
    EXPECT_FALSE(px6_GetTGADims(none.io, &w, &h, &b, 0));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_READ);
    const Bytes deepFile = MakeTga(2, 1, 1, 40, 0, {});
    Source depth(deepFile);
    EXPECT_FALSE(px6_GetTGADims(depth.io, &w, &h, &b, 0));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADTGA);
    Source good(ok);
    EXPECT_TRUE(px6_GetTGADims(good.io, &w, &h, &b, 0));
    EXPECT_EQ(w * 100 + h * 10 + b, 2u * 100 + 2u * 10 + 24u);
}

const SYSTEMTIME kPinned = {2024, 2, 0, 29, 13, 45, 59, 0};

TEST(TgaWrite, HeaderExtensionAndFooter) {
    PXTEST_NEEDS_STANDIN("the local time is pinned through the stand-in's hook");
    Win32CompatSetLocalTimeOverride(&kPinned);
    const Bytes rgba = {1, 2, 3, 4, 5, 6, 7, 8};
    Dest d;
    const DWORD size = px6_WriteTGA(d.io, rgba.data(), 2, 1, 32, 8, nullptr, 0, 0);
    Win32CompatSetLocalTimeOverride(nullptr);
    EXPECT_EQ(px6_GetLastError(), 0u);
    const Bytes f = d.Data();
    ASSERT_EQ(f.size(), 18u + 8u + 495u + 26u);
    EXPECT_EQ(size, f.size());
    EXPECT_EQ(Bytes(f.begin(), f.begin() + 18),
              Bytes({0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 1, 0, 32, 0x20}));
    EXPECT_EQ(Bytes(f.begin() + 18, f.begin() + 26), Bytes({3, 2, 1, 4, 7, 6, 5, 8}));
    const size_t e = 26;
    EXPECT_EQ(f[e] | (f[e + 1] << 8), 495);
    const int stamp[6] = {2, 29, 2024, 13, 45, 59};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(f[e + 367 + 2 * i] | (f[e + 368 + 2 * i] << 8), stamp[i]);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&f[e + 426])), "PX 6.0.1.10");
    EXPECT_EQ(Bytes(f.begin() + e + 467, f.begin() + e + 470), Bytes({4, 0, 0}));
    EXPECT_EQ(Bytes(f.begin() + e + 474, f.begin() + e + 478), Bytes({1, 0, 1, 0}));
    EXPECT_EQ(f[e + 494], 3);
    const size_t footer = e + 495;
    EXPECT_EQ(bmptest::GetU32(f, footer), 26u);  // the size after the pixel rows
    EXPECT_EQ(bmptest::GetU32(f, footer + 4), 0u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&f[footer + 8])), "TRUEVISION-XFILE.");

    // 24-bit: attributes type 0; 8-bit: map type 1, 256 B, G, R entries.
    Dest d24, d8;
    px6_WriteTGA(d24.io, rgba.data(), 2, 1, 24, 6, nullptr, 0, 0);
    EXPECT_EQ(d24.Data()[18 + 6 + 494], 0);
    RGBQUAD pal[256] = {};
    pal[1] = RGBQUAD{10, 20, 30, 0};
    px6_WriteTGA(d8.io, rgba.data(), 2, 1, 8, 2, pal, 0, 0);
    const Bytes f8 = d8.Data();
    ASSERT_EQ(f8.size(), 18u + 768u + 2u + 495u + 26u);
    EXPECT_EQ(Bytes(f8.begin(), f8.begin() + 8), Bytes({0, 1, 1, 0, 0, 0, 1, 24}));
    EXPECT_EQ(f8[17], 0x28);
    EXPECT_EQ(Bytes(f8.begin() + 21, f8.begin() + 24), Bytes({10, 20, 30}));
    EXPECT_EQ(Bytes(f8.begin() + 18 + 768, f8.begin() + 18 + 770), Bytes({1, 2}));
}

// Written files read back by ImageMagick and by our reader to the pixels
// written, for each depth and the row-order and byte-order flags.
TEST(TgaWrite, RoundTrips) {
    const DWORD w = 5, h = 3;
    Bytes rgba(w * h * 4);
    for (size_t i = 0; i < rgba.size(); ++i) rgba[i] = static_cast<uint8_t>(i * 37 + 11);
    Bytes rgb(w * h * 3);
    for (size_t i = 0; i < w * h; ++i) std::memcpy(&rgb[3 * i], &rgba[4 * i], 3);
    const bool tools = HaveTool(kConvert);
    struct Case {
        DWORD bits, flags;
    } cases[] = {{24, 0}, {32, 0}, {24, PX6_FORMAT_BOTTOM_UP}, {32, PX6_FORMAT_DIB_ROWS}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits * 100 + c.flags);
        const Bytes& src = c.bits == 32 ? rgba : rgb;
        const DWORD bpp = c.bits / 8;
        Dest d;
        ASSERT_NE(px6_WriteTGA(d.io, src.data(), w, h, c.bits, w * bpp, nullptr, 0, c.flags), 0u);
        const Bytes file = d.Data();
        Bytes expect = src;
        if (c.flags & PX6_FORMAT_BOTTOM_UP)
            for (DWORD y = 0; y < h; ++y) std::memcpy(&expect[y * w * bpp], &src[(h - 1 - y) * w * bpp], w * bpp);
        if (c.flags & PX6_FORMAT_DIB_ROWS)
            for (DWORD i = 0; i < w * h; ++i) std::swap(expect[bpp * i], expect[bpp * i + 2]);
        EXPECT_EQ(ReadTga(file, c.bits), expect);
        if (!tools) continue;
        const std::string path = TempPath("w.tga");
        bmptest::WriteFileBytes(path, file);
        const Bytes magick = bmptest::MagickRgba(path);
        ASSERT_EQ(magick.size(), w * h * 4);
        for (DWORD i = 0; i < w * h; ++i)
            for (DWORD k = 0; k < bpp; ++k) EXPECT_EQ(magick[4 * i + k], expect[bpp * i + k]) << i;
        std::remove(path.c_str());
    }
    if (!tools) GTEST_SKIP() << kConvert << " is not installed; read back by px6 only";
}

TEST(TgaWrite, LineWriterAndFailures) {
    const Bytes row = {1, 2, 3, 4, 5, 6};
    Dest whole, lines;
    px6_WriteTGA(whole.io, row.data(), 2, 1, 24, 6, nullptr, 0, 0);
    Win32CompatSetLocalTimeOverride(&kPinned);
    Dest pinned;
    px6_WriteTGA(pinned.io, row.data(), 2, 1, 24, 6, nullptr, 0, 0);
    HPXTGAWRITELINES hl = px6_InitWriteTGALines(lines.io, 2, 1, 24, nullptr, 0);
    ASSERT_NE(hl, nullptr);
    EXPECT_FALSE(px6_WriteNextTGALine(hl, nullptr));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_OUTOFMEMORY);
    EXPECT_TRUE(px6_WriteNextTGALine(hl, row.data()));
    EXPECT_FALSE(px6_WriteNextTGALine(hl, row.data()));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_LINECOUNT);
    EXPECT_TRUE(px6_DestroyWriteTGALines(hl));
    Win32CompatSetLocalTimeOverride(nullptr);
    // The same file, up to the time stamp where the clock is not pinned.
    Bytes a = lines.Data(), b = pinned.Data();
    ASSERT_EQ(a.size(), b.size());
    std::fill(a.begin() + 24 + 367, a.begin() + 24 + 379, 0);
    std::fill(b.begin() + 24 + 367, b.begin() + 24 + 379, 0);
    EXPECT_EQ(a, b);
    EXPECT_FALSE(px6_WriteNextTGALine(nullptr, row.data()));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_OUTOFMEMORY);
    EXPECT_FALSE(px6_DestroyWriteTGALines(nullptr));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);

    struct Case {
        const char* name;
        DWORD w, h, bits;
        const RGBQUAD* pal;
        DWORD error;
    };
    RGBQUAD pal[256] = {};
    const Case cases[] = {
        {"zero width", 0, 1, 24, nullptr, PX_ERR_BADARG},
        {"16 bits", 2, 1, 16, nullptr, PX_ERR_BADARG},
        {"8 bits without palette", 2, 1, 8, nullptr, PX_ERR_BADARG},
        {"width past 16 bits", 70000, 1, 8, pal, PX_ERR_BADARG},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Dest d;
        EXPECT_EQ(px6_WriteTGA(d.io, row.data(), c.w, c.h, c.bits, 6, c.pal, 0, 0), 0u);
        EXPECT_EQ(px6_GetLastError(), c.error);
    }
    // A destination that fills up, and a cancel: 0 with the code, and no
    // extension area or footer after a failure.
    uint8_t small[30];
    HPXIO m = px6_OpenMemoryDest(small, sizeof small, FALSE);
    EXPECT_EQ(px6_WriteTGA(m, row.data(), 2, 1, 24, 6, nullptr, 0, 0), 0u);
    EXPECT_EQ(px6_GetLastError(), PX_ERR_WRITE);
    px6_CloseDest(m);
    Dest c;
    {
        pxtest::ScopedProgressLog progress(0);
        EXPECT_EQ(px6_WriteTGA(c.io, row.data(), 1, 2, 24, 3, nullptr, 0, 0), 0u);
        EXPECT_EQ(px6_GetLastError(), PX_ERR_CANCELLED);
    }
    EXPECT_EQ(c.Data().size(), 18u + 3u);
}

}  // namespace
