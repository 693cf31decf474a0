// px6_ReadPNG in every layout against ImageMagick's decode of the same
// file, over every colour type and bit depth, interlaced and not, with and
// without transparency and a background chunk. The files are written by
// our writer so that each colour type and depth is exactly the one asked for.
#include <cmath>

#include "tests/codecs/png/png_test_env.h"

namespace {

using namespace pngtest;

// colorType is PNG's own number: 0 gray, 2 RGB, 3 palette, 4 gray with alpha, 6 RGB with alpha.
// The label is also the suffix of the test's name, so it must be unique and made of letters,
// digits and underscores.
struct FileKind {
    const char* label;
    uint32_t colorType;
    uint32_t depth;
    bool interlace;
    bool transparency;  // palette alpha, or a tRNS colour
    bool background;    // a bKGD chunk (palette and alpha types)
};

// GoogleTest finds this by argument lookup and prints the label in failures; without it the struct
// would be shown as raw bytes.
void PrintTo(const FileKind& k, std::ostream* os) { *os << k.label; }

// Neither side is a multiple of 8: rows below 8 bits end inside a byte (13 * 4 = 52 bits), 24-bit
// rows need padding to reach four bytes, and interlaced files have incomplete 8 by 8 blocks.
constexpr uint32_t kW = 13;
constexpr uint32_t kH = 7;

// A linear congruential generator that relies on unsigned wrapping at 32 bits. The lowest bits of
// such a sequence repeat quickly, so 8 are dropped and 24 returned. The state is the caller's, so
// a given seed gives the same values in each run.
uint32_t Lcg(uint32_t& s) {
    s = s * 1103515245u + 12345u;
    return (s >> 8) & 0xFFFFFF;
}

// Source of one file: samples in PNG's layout and, for palette files, the palette.
struct Source {
    FileKind kind;
    std::vector<uint8_t> pixels;
    std::vector<uint32_t> samples;  // one per channel and pixel, unpacked
    std::vector<RGBQUAD> palette;
    std::vector<uint8_t> file;
    uint16_t trnsGray = 0;
    uint16_t trnsRgb[3] = {};
};

// Fills samples and pixels side by side, one value at a time: samples is what the tests compare
// with, pixels what the writer takes. Transparency colour and background aren't in the writer's
// arguments but are set beforehand, so they are put in place just before the write and cleared
// after it.
Source MakeSource(const FileKind& k) {
    Source s;
    s.kind = k;
    // Kinds that differ only in transparency or background share a seed and so their pixels, as
    // rgb16 and rgb16_trns do.
    uint32_t seed = k.colorType * 131 + k.depth * 7 + (k.interlace ? 3 : 0);
    const uint32_t ch = Channels(k.colorType);
    const uint32_t maxv = (k.depth == 16) ? 65535 : (1u << k.depth) - 1;
    WriteArgs a;
    a.width = kW;
    a.height = kH;
    a.bitDepth = k.depth;
    a.colorType = k.colorType;
    a.flags = PX6_PNG_WRITE_NO_TIME | (k.interlace ? PX6_PNG_WRITE_INTERLACE : 0);
    if (k.colorType == PX6_PNG_PALETTE) {
        // 200 entries at 8 bits, otherwise 2, 4 or 16. The 56 left out let
        // EightBitIndicesAndPalette see how the reader fills the rest.
        const uint32_t n = std::min(1u << k.depth, 256u) - (k.depth == 8 ? 56 : 0);  // not every entry
        for (uint32_t i = 0; i < n; ++i) {
            const uint32_t v = Lcg(seed);
            // RGBQUAD starts with blue, so the low byte of v is blue. Entry 0 is transparent and
            // entry 1 half so; the palette alpha flag below asks the writer to store this.
            s.palette.push_back(RGBQUAD{uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16),
                                        uint8_t(i == 0 ? 0 : i == 1 ? 128 : 255)});
        }
        a.palette = s.palette;
        if (k.transparency) a.flags |= PX6_PNG_WRITE_PALETTE_ALPHA;
    }
    const uint32_t rowBytes = PackedRowBytes(a);
    // Must start as zeros, since samples below 8 bits are ORed into their byte.
    s.pixels.assign(size_t(rowBytes) * kH, 0);
    for (uint32_t y = 0; y < kH; ++y) {
        for (uint32_t x = 0; x < kW; ++x) {
            for (uint32_t c = 0; c < ch; ++c) {
                uint32_t v = Lcg(seed) % (maxv + 1);
                if (k.colorType == PX6_PNG_PALETTE) v %= uint32_t(s.palette.size());
                // Alpha of the alpha types: mostly 0 or opaque, some between.
                if ((k.colorType & 4) && c == ch - 1) v = (x % 3 == 0) ? 0 : (x % 3 == 1) ? maxv : v;
                s.samples.push_back(v);
                // Samples are packed from the high bits down. For 4-bit gray, x = 3 gives bit 12:
                // byte 1, shift 8 - 4 - 4 = 0, the low half of the byte.
                const size_t bit = (size_t(x) * ch + c) * k.depth;
                uint8_t* row = s.pixels.data() + size_t(y) * rowBytes;
                if (k.depth == 16) {
                    // The writer takes 16-bit samples low byte first; the tests put the reader's
                    // output together the same way.
                    row[bit / 8] = uint8_t(v);
                    row[bit / 8 + 1] = uint8_t(v >> 8);
                } else if (k.depth == 8) {
                    row[bit / 8] = uint8_t(v);
                } else {
                    row[bit / 8] |= uint8_t(v << (8 - k.depth - bit % 8));
                }
            }
        }
    }
    // The tRNS colour is the first pixel's colour, so that it occurs.
    px6_PNGSetTransparencyIndex(FALSE, 0, 0, 0, 0, 0);
    if (k.transparency && k.colorType == PX6_PNG_GRAY) {
        s.trnsGray = uint16_t(s.samples[0]);
        px6_PNGSetTransparencyIndex(TRUE, 0, 0, 0, 0, s.trnsGray);
    } else if (k.transparency && k.colorType == PX6_PNG_RGB) {
        for (int c = 0; c < 3; ++c) s.trnsRgb[c] = uint16_t(s.samples[c]);
        px6_PNGSetTransparencyIndex(TRUE, 0, s.trnsRgb[0], s.trnsRgb[1], s.trnsRgb[2], 0);
    }
    // bKGD: index 2 for palettes, a mid colour for the alpha types.
    const uint16_t bg = k.depth == 16 ? 0x8000 : 0x80;
    // Green gets half the value of red and blue, so a blend that takes green from the wrong
    // channel shows. Background16 repeats these numbers and has to change with them.
    if (k.background)
        px6_PNGSetDefBackground(2, bg, uint16_t(bg / 2), bg, bg);
    else
        px6_PNGSetDefBackground(0, 0, 0, 0, 0);
    DWORD err = 0;
    s.file = WritePngBytes(a, s.pixels, &err);
    EXPECT_EQ(err, 0u);
    // Reading uses the thread's background as well, so values left here would affect the decodes
    // as well as the next file written.
    px6_PNGSetTransparencyIndex(FALSE, 0, 0, 0, 0, 0);
    px6_PNGSetDefBackground(0, 0, 0, 0, 0);
    return s;
}

// Each test has two views of its file: src_ holds what was written, magick_ what ImageMagick reads
// from it. The test reads src_.file in one layout and compares, or checks the error code where the
// layout doesn't suit the kind.
class PngReadLayouts : public ::testing::TestWithParam<FileKind> {
protected:
    void SetUp() override {
        PNGTEST_REQUIRE_TOOL(kConvert);
        src_ = MakeSource(GetParam());
        ASSERT_FALSE(src_.file.empty());
        path_ = dir_.File("in.png");
        SaveFile(path_, src_.file);
        magick_ = MagickRgba16(path_);
        // M indexes without a check and relies on this size. A fatal failure in SetUp keeps the
        // test body from running.
        ASSERT_EQ(magick_.size(), size_t(kW) * kH * 4);
    }

    uint16_t M(uint32_t x, uint32_t y, uint32_t c) const { return magick_[(size_t(y) * kW + x) * 4 + c]; }
    // An 8-bit sample is widened by 257, so the high byte gives it back: 0x80 becomes 0x8080 and
    // then 0x80. Real 16-bit samples are cut, not rounded.
    uint8_t M8(uint32_t x, uint32_t y, uint32_t c) const { return uint8_t(M(x, y, c) >> 8); }
    bool Is16() const { return GetParam().depth == 16; }
    bool HasAlpha() const { return GetParam().colorType & 4; }
    bool IsGray() const { return GetParam().colorType == 0 || GetParam().colorType == 4; }

    // The colour transparency is blended onto: the file's bKGD, or black.
    uint16_t Background16(uint32_t c) const {
        const FileKind& k = GetParam();
        if (k.colorType == PX6_PNG_PALETTE) {
            // A palette file's background is an entry: the bKGD index, or
            // the thread's background index (0).
            const RGBQUAD& e = src_.palette[k.background ? 2 : 0];
            const uint8_t v = c == 0 ? e.rgbRed : c == 1 ? e.rgbGreen : e.rgbBlue;
            return uint16_t(v * 257);
        }
        if (!k.background || !HasAlpha()) return 0;
        const uint16_t bg = Is16() ? 0x8000 : 0x80 * 257;
        if (IsGray()) return bg;
        return c == 1 ? uint16_t(Is16() ? 0x4000 : 0x40 * 257) : bg;
    }

    // A pixel whose gray is the tRNS gray.
    bool TransparentGray(uint32_t i) const {
        // Gray files have one sample per pixel, so i indexes both. All pixels of that gray are
        // transparent, not just the first one, which the colour was taken from.
        return GetParam().colorType == PX6_PNG_GRAY && GetParam().transparency && src_.samples[i] == src_.trnsGray;
    }

    // The value the layouts without alpha give a gray or palette pixel:
    // its sample (the high byte of 16-bit samples); a transparent gray
    // pixel takes the thread's background gray, 0.
    uint32_t Level(uint32_t i, bool keep16 = false) const {
        // i counts pixels, so this works just for files with one sample per pixel. A sample of
        // 0xABCD gives 0xAB, or 0xABCD with keep16.
        if (TransparentGray(i)) return 0;
        return (GetParam().depth == 16 && !keep16) ? src_.samples[i] >> 8 : src_.samples[i];
    }

    // Composite of ImageMagick's colour over the background, in 16 or 8 bits.
    double Composite(uint32_t x, uint32_t y, uint32_t c, bool sixteen) const {
        // The result isn't rounded: 200 at alpha 128 over black is 200 * 128 / 255 = 100.4.
        // Callers therefore allow a difference of about one step.
        const double a = M(x, y, 3) / 65535.0;
        const double v = M(x, y, c) * a + Background16(c) * (1 - a);
        return sixteen ? v : v / 257.0;
    }

    pxtest::TempDir dir_;
    std::string path_;
    Source src_;
    std::vector<uint16_t> magick_;
};

TEST_P(PngReadLayouts, Rgba32MatchesMagick) {
    ReadResult r = ReadPng(src_.file, 32, 0, kW * kH * 4);
    ASSERT_EQ(r.error, 0u);
    ASSERT_EQ(r.width, kW);
    ASSERT_EQ(r.height, kH);
    // Colours of transparent pixels must come through unblended, so the comparison is exact.
    for (uint32_t y = 0; y < kH; ++y)
        for (uint32_t x = 0; x < kW; ++x)
            for (uint32_t c = 0; c < 4; ++c)
                ASSERT_EQ(r.bytes[(y * kW + x) * 4 + c], M8(x, y, c)) << x << "," << y << " c" << c;
    // Blue first, rows already a multiple of four bytes.
    ReadResult b = ReadPng(src_.file, 32, PX6_PNG_READ_BGR_ALIGN4, kW * kH * 4);
    ASSERT_EQ(b.error, 0u);
    for (uint32_t i = 0; i < kW * kH; ++i) {
        EXPECT_EQ(b.bytes[i * 4], r.bytes[i * 4 + 2]);
        EXPECT_EQ(b.bytes[i * 4 + 2], r.bytes[i * 4]);
    }
}

TEST_P(PngReadLayouts, Rgba64KeepsSixteenBits) {
    ReadResult r = ReadPng(src_.file, 64, 0, kW * kH * 8);
    // Lower depths aren't widened to fit this layout; the read fails and hands out no block.
    if (!Is16()) {
        EXPECT_EQ(r.error, PX_ERR_UNSUPPORTED);
        EXPECT_FALSE(r.gotBlock);
        return;
    }
    ASSERT_EQ(r.error, 0u);
    for (uint32_t y = 0; y < kH; ++y)
        for (uint32_t x = 0; x < kW; ++x)
            for (uint32_t c = 0; c < 4; ++c) {
                const size_t i = (size_t(y) * kW + x) * 8 + c * 2;
                ASSERT_EQ(uint16_t(r.bytes[i] | r.bytes[i + 1] << 8), M(x, y, c)) << x << "," << y << " c" << c;
            }
}

TEST_P(PngReadLayouts, Rgb24BlendsOntoTheBackground) {
    ReadResult r = ReadPng(src_.file, 24, 0, kW * kH * 3);
    ASSERT_EQ(r.error, 0u);
    // An integer next to an exact value can be off by up to one, whichever way the reader rounds;
    // the extra 0.01 is for floating point error.
    for (uint32_t y = 0; y < kH; ++y)
        for (uint32_t x = 0; x < kW; ++x)
            for (uint32_t c = 0; c < 3; ++c)
                ASSERT_NEAR(r.bytes[(y * kW + x) * 3 + c], Composite(x, y, c, false), 1.01)
                    << x << "," << y << " c" << c;
    // Blue first and rows padded to four bytes: 13 * 3 = 39 -> 40.
    ReadResult b = ReadPng(src_.file, 24, PX6_PNG_READ_BGR_ALIGN4, 40 * kH);
    ASSERT_EQ(b.error, 0u);
    for (uint32_t y = 0; y < kH; ++y)
        for (uint32_t x = 0; x < kW; ++x) {
            EXPECT_EQ(b.bytes[y * 40 + x * 3], r.bytes[(y * kW + x) * 3 + 2]);
            EXPECT_EQ(b.bytes[y * 40 + x * 3 + 2], r.bytes[(y * kW + x) * 3]);
        }
}

TEST_P(PngReadLayouts, Rgb48BlendsInSixteenBits) {
    ReadResult r = ReadPng(src_.file, 48, 0, kW * kH * 6);
    const uint32_t ct = GetParam().colorType;
    // Tested before the general refusal because 16-bit gray with alpha has its own code. What
    // remains after both is 16-bit RGB, with or without alpha.
    if (ct == PX6_PNG_GRAY_ALPHA) {
        EXPECT_EQ(r.error, Is16() ? PX_ERR_BITDEPTH : PX_ERR_UNSUPPORTED);
        return;
    }
    if (!Is16() || ct == PX6_PNG_GRAY) {
        EXPECT_EQ(r.error, PX_ERR_UNSUPPORTED);
        EXPECT_FALSE(r.gotBlock);
        return;
    }
    ASSERT_EQ(r.error, 0u);
    for (uint32_t y = 0; y < kH; ++y)
        for (uint32_t x = 0; x < kW; ++x)
            for (uint32_t c = 0; c < 3; ++c) {
                const size_t i = (size_t(y) * kW + x) * 6 + c * 2;
                // One step in 65535 is tight enough to tell a 16-bit blend from an 8-bit one
                // widened afterwards, where steps are 257 apart.
                ASSERT_NEAR(r.bytes[i] | r.bytes[i + 1] << 8, Composite(x, y, c, true), 1.01)
                    << x << "," << y << " c" << c;
            }
}

TEST_P(PngReadLayouts, GrayAlpha16) {
    ReadResult r = ReadPng(src_.file, 16, 0, kW * kH * 2);
    // Gray goes out as a level of 0 to 255 whatever the depth, so a 1-bit sample of 1 is 255; a
    // tRNS gray shows as alpha 0.
    if (!IsGray()) {
        EXPECT_EQ(r.error, PX_ERR_BITDEPTH);
        EXPECT_FALSE(r.gotBlock);
        return;
    }
    ASSERT_EQ(r.error, 0u);
    for (uint32_t y = 0; y < kH; ++y)
        for (uint32_t x = 0; x < kW; ++x) {
            ASSERT_EQ(r.bytes[(y * kW + x) * 2], M8(x, y, 0)) << x << "," << y;
            ASSERT_EQ(r.bytes[(y * kW + x) * 2 + 1], M8(x, y, 3)) << x << "," << y;
        }
}

TEST_P(PngReadLayouts, Gray16Samples) {
    ReadResult r = ReadPng(src_.file, 16, PX6_PNG_READ_GRAY16, kW * kH * 2);
    const FileKind& k = GetParam();
    if (k.colorType == PX6_PNG_GRAY && k.depth == 16) {
        ASSERT_EQ(r.error, 0u);
        for (uint32_t i = 0; i < kW * kH; ++i)
            ASSERT_EQ(uint16_t(r.bytes[i * 2] | r.bytes[i * 2 + 1] << 8), Level(i, true));
        return;
    }
    // Three kinds give PX_ERR_BITDEPTH: gray1, pal1 and gray_alpha16_bkgd. The others give
    // PX_ERR_UNSUPPORTED.
    const bool refused = k.depth == 1 || (k.colorType == PX6_PNG_GRAY_ALPHA && k.depth == 16);
    EXPECT_EQ(r.error, refused ? PX_ERR_BITDEPTH : PX_ERR_UNSUPPORTED);
    EXPECT_FALSE(r.gotBlock);
}

TEST_P(PngReadLayouts, EightBitIndicesAndPalette) {
    const FileKind& k = GetParam();
    RGBQUAD palette[256];
    // 0xEE marks entries the reader didn't write; the check for alpha 255 below would catch them.
    std::memset(palette, 0xEE, sizeof palette);
    ReadResult r = ReadPng(src_.file, 8, 0, kW * kH, palette);
    if (k.colorType != PX6_PNG_PALETTE && k.colorType != PX6_PNG_GRAY) {
        EXPECT_EQ(r.error, PX_ERR_BITDEPTH);
        return;
    }
    ASSERT_EQ(r.error, 0u);
    for (uint32_t y = 0; y < kH; ++y)
        for (uint32_t x = 0; x < kW; ++x) {
            const uint32_t i = y * kW + x;
            // The bytes are the raw samples, not widened levels: 15 of 4-bit gray stays 15 and the
            // palette turns it into 255.
            ASSERT_EQ(r.bytes[i], Level(i)) << x << "," << y;
            if (TransparentGray(i)) continue;
            // The palette maps the value to ImageMagick's colour and alpha.
            const RGBQUAD& e = palette[r.bytes[i]];
            EXPECT_EQ(e.rgbRed, M8(x, y, 0));
            EXPECT_EQ(e.rgbGreen, M8(x, y, 1));
            EXPECT_EQ(e.rgbBlue, M8(x, y, 2));
            if (k.colorType == PX6_PNG_PALETTE) {
                EXPECT_EQ(e.rgbReserved, M8(x, y, 3));
            }
        }
    // Entries past the file's own are copies of entry 0, opaque.
    const size_t own = k.colorType == PX6_PNG_PALETTE ? src_.palette.size() : std::min(1u << k.depth, 256u);
    // pal8_trns_bkgd has 200 entries, so 56 are checked here; its entry 0 is transparent, yet the
    // copies must be opaque. For 8-bit and 16-bit gray the loop doesn't run.
    for (size_t i = own; i < 256; ++i) {
        EXPECT_EQ(palette[i].rgbRed, palette[0].rgbRed);
        EXPECT_EQ(palette[i].rgbReserved, 255);
    }
    // Without a palette block the layout cannot be given.
    EXPECT_EQ(ReadPng(src_.file, 8, 0, 0).error, PX_ERR_BITDEPTH);
}

TEST_P(PngReadLayouts, OneBitRows) {
    const FileKind& k = GetParam();
    // (13 + 7) / 8 = 2 bytes: whole bytes without padding to four, unlike the DIB rows.
    const uint32_t rowBytes = (kW + 7) / 8;
    ReadResult r = ReadPng(src_.file, 1, 0, rowBytes * kH);
    if (k.colorType != PX6_PNG_PALETTE && k.colorType != PX6_PNG_GRAY) {
        EXPECT_EQ(r.error, PX_ERR_BITDEPTH);
        return;
    }
    if (k.depth != 1) {
        EXPECT_EQ(r.error, PX_ERR_UNSUPPORTED);
        EXPECT_FALSE(r.gotBlock);
        return;
    }
    ASSERT_EQ(r.error, 0u);
    // The leftmost pixel is the highest bit: x = 9 is byte 1, bit 6.
    for (uint32_t y = 0; y < kH; ++y)
        for (uint32_t x = 0; x < kW; ++x)
            ASSERT_EQ((r.bytes[y * rowBytes + x / 8] >> (7 - x % 8)) & 1, src_.samples[y * kW + x]);
}

TEST_P(PngReadLayouts, PackedDib) {
    const FileKind& k = GetParam();
    uint32_t bits, entries;
    // 2-bit palettes have no DIB layout of their own here and take 4 bits with 16 entries, while
    // gray of any depth but 1 takes 8 bits and a full table.
    if (k.depth == 1) {
        bits = 1;
        entries = 2;
    } else if (k.colorType == PX6_PNG_PALETTE) {
        bits = k.depth == 8 ? 8 : 4;
        entries = k.depth == 8 ? 256 : 16;
    } else if (k.colorType == PX6_PNG_GRAY) {
        bits = 8;
        entries = 256;
    } else {
        bits = HasAlpha() ? 32 : 24;
        entries = 0;
    }
    // Rows are padded to 32 bits: 13 pixels take 4, 8, 16, 40 or 52 bytes at 1, 4, 8, 24 or 32
    // bits.
    const uint32_t rowBytes = ((kW * bits + 31) / 32) * 4;
    const size_t size = 40 + entries * 4 + size_t(rowBytes) * kH;
    ReadResult r = ReadPng(src_.file, 0, PX6_PNG_READ_DIB, size);
    ASSERT_EQ(r.error, 0u);
    BITMAPINFOHEADER h;
    std::memcpy(&h, r.bytes.data(), sizeof h);
    EXPECT_EQ(h.biSize, 40u);
    EXPECT_EQ(h.biWidth, LONG(kW));
    EXPECT_EQ(h.biHeight, LONG(kH));
    EXPECT_EQ(h.biBitCount, bits);
    EXPECT_EQ(h.biClrUsed, entries);
    EXPECT_EQ(h.biSizeImage, rowBytes * kH);
    const RGBQUAD* pal = reinterpret_cast<const RGBQUAD*>(r.bytes.data() + 40);
    const uint8_t* rows = r.bytes.data() + 40 + entries * 4;
    for (uint32_t y = 0; y < kH; ++y) {
        const uint8_t* row = rows + size_t(kH - 1 - y) * rowBytes;  // bottom-up
        for (uint32_t x = 0; x < kW; ++x) {
            uint8_t b, g, red, a = 255;
            if (bits <= 8) {
                const uint32_t v = bits == 8 ? row[x] : bits == 4 ? (row[x / 2] >> (x % 2 ? 0 : 4)) & 15
                                                                   : (row[x / 8] >> (7 - x % 8)) & 1;
                const uint32_t i = y * kW + x;
                ASSERT_EQ(v, Level(i)) << x << "," << y;
                // The reader put 0 in place of this sample, so its palette colour need not be
                // ImageMagick's.
                if (TransparentGray(i)) continue;
                b = pal[v].rgbBlue, g = pal[v].rgbGreen, red = pal[v].rgbRed;
            } else {
                const uint8_t* p = row + x * (bits / 8);
                b = p[0];
                g = p[1];
                red = p[2];
                if (bits == 32) a = p[3];
            }
            // 24-bit is the layout that loses alpha by blending, so it is compared with a
            // tolerance; palette colours and 32-bit pixels are taken as they are.
            if (bits == 24) {
                ASSERT_NEAR(red, Composite(x, y, 0, false), 1.01) << x << "," << y;
                ASSERT_NEAR(b, Composite(x, y, 2, false), 1.01) << x << "," << y;
            } else {
                ASSERT_EQ(red, M8(x, y, 0)) << x << "," << y;
                ASSERT_EQ(g, M8(x, y, 1)) << x << "," << y;
                ASSERT_EQ(b, M8(x, y, 2)) << x << "," << y;
                if (bits == 32) {
                    ASSERT_EQ(a, M8(x, y, 3)) << x << "," << y;
                }
            }
        }
    }
}

// Each colour type appears at each depth PNG allows for it. After the label come type, depth,
// interlace, transparency and background.
const FileKind kKinds[] = {
    {"gray1", 0, 1, false, false, false},        {"gray2", 0, 2, false, false, false},
    {"gray4_adam7", 0, 4, true, false, false},   {"gray8_trns", 0, 8, false, true, false},
    {"gray16_trns", 0, 16, false, true, false},  {"gray16_adam7", 0, 16, true, false, false},
    {"rgb8", 2, 8, false, false, false},         {"rgb8_trns_adam7", 2, 8, true, true, false},
    {"rgb16", 2, 16, false, false, false},       {"rgb16_trns", 2, 16, false, true, false},
    {"pal1", 3, 1, false, false, false},         {"pal2_trns", 3, 2, false, true, false},
    {"pal4_adam7", 3, 4, true, false, false},    {"pal8_trns_bkgd", 3, 8, false, true, true},
    {"gray_alpha8", 4, 8, false, false, false},  {"gray_alpha16_bkgd", 4, 16, false, false, true},
    {"rgba8_bkgd", 6, 8, false, false, true},    {"rgba8_adam7", 6, 8, true, false, false},
    {"rgba16", 6, 16, false, false, false},      {"rgba16_bkgd_adam7", 6, 16, true, false, true},
};

INSTANTIATE_TEST_SUITE_P(AllKinds, PngReadLayouts, ::testing::ValuesIn(kKinds),
                         [](const ::testing::TestParamInfo<FileKind>& i) { return std::string(i.param.label); });

}  // namespace

namespace {

using namespace pngtest;

// Files of another encoder (tests/data/png, made by make_fixtures.sh with
// ImageMagick) read as RGBA and as a DIB against ImageMagick's decode.
class PngForeignFiles : public ::testing::TestWithParam<const char*> {};

TEST_P(PngForeignFiles, RgbaAndDibMatchMagick) {
    PNGTEST_REQUIRE_TOOL(kConvert);
    const std::string path = std::string(PX6_TEST_DATA_DIR) + "/png/" + GetParam();
    const std::vector<uint8_t> file = LoadFile(path);
    ASSERT_FALSE(file.empty()) << path;
    const std::vector<uint16_t> m = MagickRgba16(path);
    // This read is for the dimensions, which the real read needs for its size.
    ReadResult head = ReadPng(file, 32, 0, 0);
    ASSERT_EQ(head.error, 0u);
    const uint32_t w = head.width, h = head.height;
    ASSERT_EQ(m.size(), size_t(w) * h * 4);
    ReadResult r = ReadPng(file, 32, 0, size_t(w) * h * 4);
    ASSERT_EQ(r.error, 0u);
    for (size_t i = 0; i < m.size(); ++i) ASSERT_EQ(r.bytes[i], m[i] >> 8) << GetParam() << " sample " << i;

    // The DIB: bottom-up rows of blue, green, red (alpha); indexed DIBs
    // through their palette.
    ReadResult d = ReadPng(file, 0, PX6_PNG_READ_DIB, 40);
    ASSERT_EQ(d.error, 0u);
    BITMAPINFOHEADER hd;
    std::memcpy(&hd, d.bytes.data(), sizeof hd);
    // The DIB is read twice for the same reason: the sizes of its colour table and image are known
    // only from the 40 header bytes.
    const size_t size = 40 + hd.biClrUsed * 4 + hd.biSizeImage;
    d = ReadPng(file, 0, PX6_PNG_READ_DIB, size);
    const RGBQUAD* pal = reinterpret_cast<const RGBQUAD*>(d.bytes.data() + 40);
    const uint8_t* rows = d.bytes.data() + 40 + hd.biClrUsed * 4;
    const uint32_t rowBytes = hd.biSizeImage / h;
    const bool hasAlpha = hd.biBitCount == 32;
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            const uint8_t* row = rows + size_t(h - 1 - y) * rowBytes;
            uint8_t bgr[3];
            if (hd.biBitCount <= 8) {
                const uint32_t bits = hd.biBitCount;
                // One formula for 1, 4 and 8 bits: at 4 bits, x = 3 gives byte 1, shift 0 and mask
                // 15.
                const uint32_t v = (row[x * bits / 8] >> (8 - bits - (x * bits) % 8)) & ((1u << bits) - 1);
                bgr[0] = pal[v].rgbBlue;
                bgr[1] = pal[v].rgbGreen;
                bgr[2] = pal[v].rgbRed;
            } else {
                std::memcpy(bgr, row + x * (hd.biBitCount / 8), 3);
            }
            const uint16_t* p = &m[(size_t(y) * w + x) * 4];
            // Without an alpha channel transparency is blended away: only
            // opaque pixels are compared.
            if (!hasAlpha && (p[3] >> 8) != 255) continue;
            ASSERT_EQ(bgr[2], p[0] >> 8) << GetParam() << " " << x << "," << y;
            ASSERT_EQ(bgr[1], p[1] >> 8) << GetParam() << " " << x << "," << y;
            ASSERT_EQ(bgr[0], p[2] >> 8) << GetParam() << " " << x << "," << y;
        }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, PngForeignFiles,
                         ::testing::Values("gray1.png", "gray16.png", "gray_alpha.png", "palette_trns.png",
                                           "rgb_adam7.png", "rgb_gama_bkgd.png", "rgba16.png"),
                         [](const ::testing::TestParamInfo<const char*>& i) {
                             // Test names may hold letters, digits and underscores, so the
                             // extension goes: gray1.png becomes gray1.
                             std::string n = i.param;
                             return n.substr(0, n.find('.'));
                         });

}  // namespace
