// Header queries, palettes, the line reader, gamma and background set-up,
// progress of the whole-image reader, and malformed files.
#include "core/thread_state.h"
#include "tests/codecs/png/png_test_env.h"

namespace {

using namespace pngtest;

// Each test builds a PNG stream in memory with the library's own writer, reads it back through one
// of the reading exports and compares the returned values and the thread's recorded error with
// what the input must give. Damaged input is made by editing the chunks of a good file.
// Transparency, default background, screen gamma and the progress callback live on the thread and
// outlast a call, so the fixture puts them back before and after each test. Several of them also
// steer the writer, so their values at the time a file is made matter as much as those at the time
// it is read.
class PngReader : public ::testing::Test {
protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }
    static void Reset() {
        px6_PNGSetTransparencyIndex(FALSE, 0, 0, 0, 0, 0);
        px6_PNGSetDefBackground(0, 0, 0, 0, 0);
        px6_PNGSetScreenGamma(2.9);
        px6_SetCallback(nullptr, 0);
    }
};

// Pixels are packed rows without padding, because the stride stays 0 and WritePngBytes then
// computes it. Thread settings such as the default background and the transparent colour end up in
// the file, so a test sets them before calling this.
std::vector<uint8_t> MakeFile(uint32_t colorType, uint32_t depth, uint32_t w, uint32_t h,
                              const std::vector<uint8_t>& pixels, std::vector<RGBQUAD> palette = {},
                              uint32_t flags = 0, double gamma = 0, const ResolutionInfo* res = nullptr) {
    WriteArgs a;
    a.width = w;
    a.height = h;
    a.colorType = colorType;
    a.bitDepth = depth;
    a.palette = std::move(palette);
    a.flags = flags | PX6_PNG_WRITE_NO_TIME;
    a.gamma = gamma;
    a.resolution = res;
    // Starts nonzero, so the check below passes only if a recorded code of 0 was really stored
    // here.
    DWORD err = 1;
    std::vector<uint8_t> f = WritePngBytes(a, pixels, &err);
    EXPECT_EQ(err, 0u);
    return f;
}

// The colour fields start at 0 and the resolution at 9, which differ from the -1 and the real
// resolutions the tests expect; a match therefore proves that the call wrote them.
struct Dims {
    DWORD w = 0, h = 0, depth = 0, colour = 0, interlace = 0;
    INT index = 0, red = 0, green = 0, blue = 0, gray = 0;
    ResolutionInfo res = {9, 9, 9};
    BOOL ok = FALSE;
    DWORD error = 0;
};

Dims GetDims(const std::vector<uint8_t>& file) {
    Dims d;
    HPXIO src = px6_OpenMemorySource(file.data(), DWORD(file.size()));
    d.ok = px6_GetPNGDims(src, &d.w, &d.h, &d.depth, &d.colour, &d.interlace, &d.index, &d.red, &d.green, &d.blue,
                          &d.gray, &d.res, 0);
    // Taken before the source is closed, so that the code belongs to the header query alone.
    d.error = px6_GetLastError();
    px6_CloseSource(src);
    return d;
}

TEST_F(PngReader, DimsReportHeaderTransparencyAndResolution) {
    // 2835 pixels per metre is 72 dpi: 72 / 0.0254 = 2834.6, rounded up. Unit 1 is the metre in
    // pHYs.
    ResolutionInfo res = {2835, 2835, 1};
    // 36 bytes are 3 x 2 pixels of three 16-bit samples: 3 * 2 * 3 * 2.
    Dims d = GetDims(MakeFile(PX6_PNG_RGB, 16, 3, 2, std::vector<uint8_t>(36, 9), {}, PX6_PNG_WRITE_INTERLACE, 0,
                              &res));
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.w, 3u);
    EXPECT_EQ(d.h, 2u);
    EXPECT_EQ(d.depth, 16u);
    EXPECT_EQ(d.colour, PX6_PNG_RGB);
    EXPECT_EQ(d.interlace, 1u);
    EXPECT_EQ(d.res.x, 2835.0);
    EXPECT_EQ(d.res.y, 2835.0);
    EXPECT_EQ(d.res.unit, 1u);
    // Without a transparent colour in the file all five values are -1, which no real sample or
    // index can be.
    for (INT v : {d.index, d.red, d.green, d.blue, d.gray}) EXPECT_EQ(v, -1);

    // Set before the file is made, since the writer stores it; the last argument is the value that
    // comes back as gray. The fixture switches it off again.
    px6_PNGSetTransparencyIndex(TRUE, 0, 0, 0, 0, 7);
    d = GetDims(MakeFile(PX6_PNG_GRAY, 8, 2, 2, {7, 1, 2, 3}));
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.gray, 7);
    EXPECT_EQ(d.interlace, 0u);
    EXPECT_EQ(d.res.unit, 0u);  // the writer's default pHYs: 1 x 1 without unit
    EXPECT_EQ(d.res.x, 1.0);
}

TEST_F(PngReader, DimsArgumentsAndBadSources) {
    const std::vector<uint8_t> file = MakeFile(PX6_PNG_GRAY, 8, 2, 2, {0, 1, 2, 3});
    HPXIO src = px6_OpenMemorySource(file.data(), DWORD(file.size()));
    DWORD w, h, dp, c, il;
    INT r, g, b, gr;
    // The index and the resolution may be NULL.
    EXPECT_TRUE(px6_GetPNGDims(src, &w, &h, &dp, &c, &il, nullptr, &r, &g, &b, &gr, nullptr, 0));
    // The successful query has moved the source's position. Going back to the start leaves the
    // null pointer as the only reason for the next refusal.
    px6_Seek(src, 0, PX6_SEEK_START);
    EXPECT_FALSE(px6_GetPNGDims(src, &w, nullptr, &dp, &c, &il, nullptr, &r, &g, &b, &gr, nullptr, 0));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    EXPECT_FALSE(px6_GetPNGDims(nullptr, &w, &h, &dp, &c, &il, nullptr, &r, &g, &b, &gr, nullptr, 0));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    // A pointer that is not null but does not lead to a source gets its own code,
    // PX_ERR_INVALIDIO, unlike the null handle above.
    int notASource = 0;
    EXPECT_FALSE(px6_GetPNGDims(reinterpret_cast<HPXIO>(&notASource), &w, &h, &dp, &c, &il, nullptr, &r, &g, &b,
                                &gr, nullptr, 0));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_INVALIDIO);
    px6_CloseSource(src);

    // Not a PNG: libpng's message, then the export's own line.
    const std::vector<uint8_t> text = Bytes("this is not an image file at all");
    Dims d = GetDims(text);
    EXPECT_FALSE(d.ok);
    EXPECT_EQ(d.error, PX_ERR_PNGLIB);
    // A failed query gives a width of 0 and still sets the transparency values to -1; gray started
    // at 0, so the -1 below was written by the call.
    EXPECT_EQ(d.w, 0u);
    EXPECT_EQ(d.gray, -1);
    const std::string list = ErrorListText();
    // The list can hold entries of earlier calls on this thread, so the search runs from the end
    // to find the latest ones.
    const size_t lib = list.rfind("Not a PNG file");
    const size_t own = list.rfind("Error 15 in px6_GetPNGDims");
    // Both positions must exist before they are compared, because npos is the largest size_t and
    // would make the order check meaningless.
    ASSERT_NE(lib, std::string::npos) << list;
    ASSERT_NE(own, std::string::npos) << list;
    EXPECT_LT(lib, own);
}

// The count starts at a value that no palette size equals, so a test can tell a count that was
// left alone from one that was written.
struct PaletteQuery {
    DWORD count = 0xABCD;
    RGBQUAD palette[256];
    DWORD error = 0;
};

PaletteQuery QueryPalette(const std::vector<uint8_t>& file) {
    PaletteQuery q;
    // With 0x5A in every byte, an entry the call does not touch differs from the zeros and colours
    // the tests look for.
    std::memset(q.palette, 0x5A, sizeof q.palette);
    HPXIO src = px6_OpenMemorySource(file.data(), DWORD(file.size()));
    // The return value is dropped; the recorded error decides whether the query succeeded.
    px6_GetPNGPalette(src, &q.count, q.palette, 0);
    q.error = px6_GetLastError();
    px6_CloseSource(src);
    return q;
}

// RGBQUAD is laid out blue, green, red, reserved, so RGBQUAD{3, 2, 1, 0} matches the arguments 1,
// 2, 3, 0. The reserved byte carries the alpha.
bool SameColour(const RGBQUAD& e, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    return e.rgbRed == r && e.rgbGreen == g && e.rgbBlue == b && e.rgbReserved == a;
}

TEST_F(PngReader, PaletteQueries) {
    // 2-bit gray: libpng's ramp, the rest copies of entry 0.
    PaletteQuery q = QueryPalette(MakeFile(PX6_PNG_GRAY, 2, 4, 1, {0x1B}));
    ASSERT_EQ(q.error, 0u);
    EXPECT_EQ(q.count, 4u);
    // Two bits give four levels, spread evenly over a byte: 255 / 3 = 85 per step.
    const uint8_t ramp[4] = {0, 85, 170, 255};
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(SameColour(q.palette[i], ramp[i], ramp[i], ramp[i], 255)) << i;
    for (int i = 4; i < 256; ++i) EXPECT_TRUE(SameColour(q.palette[i], 0, 0, 0, 255)) << i;

    // Three entries, the first one fully transparent.
    q = QueryPalette(MakeFile(PX6_PNG_PALETTE, 8, 3, 1, {0, 1, 2},
                              {RGBQUAD{3, 2, 1, 0}, RGBQUAD{6, 5, 4, 255}, RGBQUAD{9, 8, 7, 255}},
                              PX6_PNG_WRITE_PALETTE_ALPHA));
    ASSERT_EQ(q.error, 0u);
    EXPECT_EQ(q.count, 3u);
    EXPECT_TRUE(SameColour(q.palette[0], 1, 2, 3, 0));
    EXPECT_TRUE(SameColour(q.palette[1], 4, 5, 6, 255));
    EXPECT_TRUE(SameColour(q.palette[2], 7, 8, 9, 255));
    // The unused entries repeat the colour of entry 0 but not its alpha: entry 0 has alpha 0, the
    // copies 255.
    for (int i = 3; i < 256; ++i) EXPECT_TRUE(SameColour(q.palette[i], 1, 2, 3, 255)) << i;

    // 16-bit gray: 65536 colours, no table.
    q = QueryPalette(MakeFile(PX6_PNG_GRAY, 16, 1, 1, {1, 2}));
    // The count follows from the bit depth, 2 to the power of 16, while the 256 entries are
    // cleared to zero.
    EXPECT_EQ(q.count, 65536u);
    for (const RGBQUAD& e : q.palette) EXPECT_TRUE(SameColour(e, 0, 0, 0, 0));
    // Missing pointers.
    const std::vector<uint8_t> rgb = MakeFile(PX6_PNG_RGB, 8, 1, 1, {1, 2, 3});
    HPXIO src = px6_OpenMemorySource(rgb.data(), DWORD(rgb.size()));
    DWORD count = 0;
    EXPECT_FALSE(px6_GetPNGPalette(src, &count, nullptr, 0));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    EXPECT_FALSE(px6_GetPNGPalette(src, nullptr, q.palette, 0));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    px6_CloseSource(src);
    // RGB without PLTE: the count is not written.
    q = QueryPalette(MakeFile(PX6_PNG_RGB, 8, 1, 1, {1, 2, 3}));
    EXPECT_EQ(q.error, 0u);
    EXPECT_EQ(q.count, 0xABCDu);
    // The table is cleared even so: the 0x5A filling has gone.
    for (const RGBQUAD& e : q.palette) EXPECT_TRUE(SameColour(e, 0, 0, 0, 0));
}

// Reads every row through the line reader.
struct Lines {
    // ReadLines destroys the reader before it returns, so callers may compare this with null but
    // must not pass it on.
    HPNGREADLINES handle = nullptr;
    DWORD w = 0, h = 0, error = 0;
    std::vector<uint8_t> rows;
};

// The palette pointer picks the row layout as well as receiving the colours: with it rows hold one
// index per pixel, without it three bytes per pixel. The source stays open until the reader has
// been destroyed.
Lines ReadLines(const std::vector<uint8_t>& file, RGBQUAD* palette, uint32_t flags = 0) {
    Lines l;
    HPXIO src = px6_OpenMemorySource(file.data(), DWORD(file.size()));
    l.handle = px6_InitReadPNGLines(src, &l.w, &l.h, palette, flags);
    // Saved now, because the deliberate read past the last row below records PX_ERR_LINECOUNT and
    // would hide the result of the set-up.
    l.error = px6_GetLastError();
    if (l.handle) {
        // A width of 5 takes 5 bytes with a palette and 15 without.
        const size_t rowBytes = size_t(l.w) * (palette ? 1 : 3);
        l.rows.resize(rowBytes * l.h);
        for (DWORD y = 0; y < l.h; ++y) {
            DWORD n = 0;
            EXPECT_TRUE(px6_ReadNextPNGLine(l.handle, &l.rows[y * rowBytes], &n));
            // The reader reports how many rows have been read so far, so the first row, y = 0,
            // gives 1.
            EXPECT_EQ(n, y + 1);
        }
        // Past the last row.
        std::vector<uint8_t> spare(rowBytes);
        DWORD n = 0;
        EXPECT_FALSE(px6_ReadNextPNGLine(l.handle, spare.data(), &n));
        EXPECT_EQ(px6_GetLastError(), PX_ERR_LINECOUNT);
        // The refused call still stores the count of rows read, as n was 0 before it.
        EXPECT_EQ(n, l.h);
        EXPECT_TRUE(px6_DestroyReadPNGLines(l.handle));
    }
    px6_CloseSource(src);
    return l;
}

TEST_F(PngReader, LineReaderRows) {
    // 16-bit RGBA onto the thread's background (black), then onto the
    // file's own bKGD.
    const std::vector<uint8_t> px = {0x00, 0x10, 0x00, 0x20, 0x00, 0x30, 0xFF, 0xFF,   // opaque
                                     0x00, 0x10, 0x00, 0x20, 0x00, 0x30, 0x00, 0x00};  // transparent
    // The writer takes 16-bit samples low byte first: 00 10 is 0x1000, which becomes 0x10 in 8
    // bits. The second pixel has the same colour but alpha 0, so only the background is left of
    // it.
    Lines l = ReadLines(MakeFile(PX6_PNG_RGBA, 16, 2, 1, px), nullptr);
    ASSERT_EQ(l.error, 0u);
    EXPECT_EQ(l.rows, (std::vector<uint8_t>{0x10, 0x20, 0x30, 0, 0, 0}));
    // The writer copies this background into the file's bKGD; 0x4000 comes back as 0x40.
    px6_PNGSetDefBackground(0, 0x4000, 0x5000, 0x6000, 0);
    const std::vector<uint8_t> withBkgd = MakeFile(PX6_PNG_RGBA, 16, 2, 1, px);
    // Back to black before reading, so that 0x40, 0x50, 0x60 can only come from the file.
    px6_PNGSetDefBackground(0, 0, 0, 0, 0);
    l = ReadLines(withBkgd, nullptr);
    EXPECT_EQ(l.rows, (std::vector<uint8_t>{0x10, 0x20, 0x30, 0x40, 0x50, 0x60}));

    // 2-bit gray with a palette block: one byte per pixel, values 0 to 3.
    RGBQUAD palette[256];
    // Five 2-bit pixels need 10 bits and so 2 bytes a row. 0x1B is 00 01 10 11 and the top bits of
    // 0x80 are 10, which gives 0, 1, 2, 3, 2; 0xE4 and 0x40 give 3, 2, 1, 0, 1.
    l = ReadLines(MakeFile(PX6_PNG_GRAY, 2, 5, 2, {0x1B, 0x80, 0xE4, 0x40}), palette);
    ASSERT_EQ(l.error, 0u);
    EXPECT_EQ(l.rows, (std::vector<uint8_t>{0, 1, 2, 3, 2, 3, 2, 1, 0, 1}));
    EXPECT_TRUE(SameColour(palette[2], 170, 170, 170, 255));
}

TEST_F(PngReader, LineReaderRefusals) {
    RGBQUAD palette[256];
    // Each file is refused when the reader is set up, so no row is ever asked for: ReadLines
    // returns a null handle and the width stays 0.
    struct Case {
        const char* label;
        std::vector<uint8_t> file;
        bool withPalette;
        DWORD error;
    } cases[] = {
        {"interlaced", MakeFile(PX6_PNG_GRAY, 8, 2, 2, {1, 2, 3, 4}, {}, PX6_PNG_WRITE_INTERLACE), false,
         PX_ERR_INTERLACED},
        {"palette block for RGB", MakeFile(PX6_PNG_RGB, 8, 1, 1, {1, 2, 3}), true, PX_ERR_BITDEPTH},
        {"not a PNG", Bytes("GIF89a and then some more bytes"), false, PX_ERR_PNGLIB},
    };
    for (const Case& c : cases) {
        Lines l = ReadLines(c.file, c.withPalette ? palette : nullptr);
        EXPECT_EQ(l.handle, nullptr) << c.label;
        EXPECT_EQ(l.error, c.error) << c.label;
        EXPECT_EQ(l.w, 0u) << c.label;
    }
    // An index beyond the palette fails the row that holds it.
    const std::vector<uint8_t> badIndex = ReplaceChunk(
        MakeFile(PX6_PNG_PALETTE, 8, 2, 2, {0, 1, 1, 3},
                 {RGBQUAD{1, 1, 1, 0}, RGBQUAD{2, 2, 2, 0}, RGBQUAD{3, 3, 3, 0}, RGBQUAD{4, 4, 4, 0}}),
        "PLTE", Chunk("PLTE", {1, 1, 1, 2, 2, 2}));
    {
        // The file is written with four palette entries, so that index 3 is valid then, and PLTE
        // is cut to two entries afterwards. Row 0 holds 0 and 1 and still reads; row 1 holds 1 and
        // 3 and fails.
        HPXIO bad = px6_OpenMemorySource(badIndex.data(), DWORD(badIndex.size()));
        DWORD w = 0, h = 0, n = 0;
        HPNGREADLINES handle = px6_InitReadPNGLines(bad, &w, &h, palette, 0);
        ASSERT_NE(handle, nullptr);
        uint8_t row[2];
        EXPECT_TRUE(px6_ReadNextPNGLine(handle, row, &n));
        EXPECT_FALSE(px6_ReadNextPNGLine(handle, row, &n));
        EXPECT_EQ(px6_GetLastError(), PX_ERR_PNGLIB);
        // The failed row is not counted.
        EXPECT_EQ(n, 1u);
        px6_DestroyReadPNGLines(handle);
        px6_CloseSource(bad);
    }
    // NULL pointers.
    const std::vector<uint8_t> file = MakeFile(PX6_PNG_GRAY, 8, 2, 2, {1, 2, 3, 4});
    HPXIO src = px6_OpenMemorySource(file.data(), DWORD(file.size()));
    DWORD w = 0, h = 0;
    // This refusal must leave the source as it was, since the same source starts a reader below
    // without a seek.
    EXPECT_EQ(px6_InitReadPNGLines(src, nullptr, &h, nullptr, 0), nullptr);
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    EXPECT_EQ(px6_InitReadPNGLines(nullptr, &w, &h, nullptr, 0), nullptr);
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    HPNGREADLINES handle = px6_InitReadPNGLines(src, &w, &h, nullptr, 0);
    ASSERT_NE(handle, nullptr);
    // Without a palette a row of 2 pixels takes 2 * 3 bytes.
    uint8_t row[6];
    DWORD n = 7;
    EXPECT_FALSE(px6_ReadNextPNGLine(handle, nullptr, &n));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    EXPECT_FALSE(px6_ReadNextPNGLine(handle, row, nullptr));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    EXPECT_FALSE(px6_ReadNextPNGLine(nullptr, row, &n));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    // The refused calls above used up no row: this is the first one, and its count is 1.
    EXPECT_TRUE(px6_ReadNextPNGLine(handle, row, &n));
    EXPECT_EQ(n, 1u);
    // Destroying after one of two rows is allowed (the rest is skipped).
    px6_DestroyReadPNGLines(handle);
    EXPECT_FALSE(px6_DestroyReadPNGLines(nullptr));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    px6_CloseSource(src);
}

TEST_F(PngReader, GammaCorrection) {
    const std::vector<uint8_t> px = {10, 60, 120, 200};
    // Gray read as 24 bits gives three equal bytes per pixel, so the bytes at 0, 3, 6 and 9 stand
    // for the four pixels of a 12-byte row.
    auto read8 = [](const std::vector<uint8_t>& f, uint32_t flags) {
        ReadResult r = ReadPng(f, 24, flags, 12);
        EXPECT_EQ(r.error, 0u);
        return std::vector<uint8_t>{r.bytes[0], r.bytes[3], r.bytes[6], r.bytes[9]};
    };
    // A gamma of 0 leaves gAMA out; the 1.0 in the next call stores one.
    const std::vector<uint8_t> noChunk = MakeFile(PX6_PNG_GRAY, 8, 4, 1, px);
    const std::vector<uint8_t> withGama = MakeFile(PX6_PNG_GRAY, 8, 4, 1, px, {}, 0, 1.0);
    // sRGB chunk (perceptual) before the image data.
    const std::vector<uint8_t> withSrgb = InsertBefore(withGama, "IDAT", Chunk("sRGB", {0}));
    // Default screen gamma 2.9 against the default file gamma 1 / 2.9: unchanged.
    EXPECT_EQ(read8(noChunk, PX6_PNG_READ_GAMMA), px);
    // A gAMA of 1.0 under a screen gamma of 2.9 brightens.
    const std::vector<uint8_t> corrected = read8(withGama, PX6_PNG_READ_GAMMA);
    // The exponent is 1 / (2.9 * 1.0), about 0.345, so 60 becomes roughly 155. Samples of 0 and
    // 255 would not move, which is why px has neither.
    for (int i = 0; i < 4; ++i) EXPECT_GT(corrected[i], px[i]) << i;
    // The same file without the flag comes back unchanged, so the gAMA chunk alone does not start
    // a correction.
    EXPECT_EQ(read8(withGama, 0), px);
    // sRGB files are never corrected.
    EXPECT_EQ(read8(withSrgb, PX6_PNG_READ_GAMMA), px);
    // A screen gamma of 0 is refused by libpng when correction is asked.
    px6_PNGSetScreenGamma(0);
    // The bad value does no harm until a read asks for correction.
    EXPECT_EQ(read8(noChunk, 0), px);
    ReadResult r = ReadPng(noChunk, 24, PX6_PNG_READ_GAMMA, 12);
    EXPECT_EQ(r.error, PX_ERR_PNGLIB);
    // The refusal comes before any block is handed out, unlike a failure in the rows.
    EXPECT_FALSE(r.gotBlock);
    EXPECT_NE(ErrorListText().find("invalid screen gamma in png_set_gamma"), std::string::npos);
}

TEST_F(PngReader, BackgroundOfTheThreadAndOfTheFile) {
    // RGBA: opaque red, fully transparent green.
    const std::vector<uint8_t> px = {255, 0, 0, 255, 0, 255, 0, 0};
    // (The writer gives alpha images a bKGD of the thread's background; it is taken out.)
    const std::vector<uint8_t> plain = RemoveChunk(MakeFile(PX6_PNG_RGBA, 8, 2, 1, px), "bKGD");
    // White, so that the transparent pixel cannot be mistaken for its own green or for the black
    // default.
    px6_PNGSetDefBackground(0, 255, 255, 255, 0);
    EXPECT_EQ(ReadPng(plain, 24, 0, 6).bytes, (std::vector<uint8_t>{255, 0, 0, 255, 255, 255}));
    // bKGD of a colour image holds three 16-bit values, high byte first: 0, 10 is 10. It wins over
    // the white of the thread.
    const std::vector<uint8_t> ownBkgd = InsertBefore(plain, "IDAT", Chunk("bKGD", {0, 10, 0, 20, 0, 30}));
    EXPECT_EQ(ReadPng(ownBkgd, 24, 0, 6).bytes, (std::vector<uint8_t>{255, 0, 0, 10, 20, 30}));
    DWORD i, r, g, b, gray;
    // The thread remembers the background of the file read last, so this needs no source.
    px6_PNGGetLastBackground(&i, &r, &g, &b, &gray);
    EXPECT_EQ(r, 10u);
    EXPECT_EQ(g, 20u);
    EXPECT_EQ(b, 30u);
    // A gray bKGD of 128 (libpng gives the gray in red, green and blue as
    // well); then a file without: all 0.
    const std::vector<uint8_t> grayFile =
        InsertBefore(MakeFile(PX6_PNG_GRAY, 8, 1, 1, {5}), "IDAT", Chunk("bKGD", {0, 128}));
    // A header query is enough to update the remembered background.
    GetDims(grayFile);
    px6_PNGGetLastBackground(&i, &r, &g, &b, &gray);
    EXPECT_EQ(std::vector<DWORD>({i, r, g, b, gray}), std::vector<DWORD>({0, 128, 128, 128, 128}));
    // The zeros show that the 128 is not kept from the previous file and that the thread's own
    // white, still set here, is not reported in its place.
    GetDims(plain);
    px6_PNGGetLastBackground(&i, &r, &g, &b, &gray);
    EXPECT_EQ(std::vector<DWORD>({i, r, g, b, gray}), std::vector<DWORD>({0, 0, 0, 0, 0}));
    px6_PNGGetLastBackground(nullptr, &r, &g, &b, &gray);
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
}

TEST_F(PngReader, CancelReturnsTheRowsRead) {
    std::vector<uint8_t> px(4 * 20);
    // The samples run from 1 to 80 and are never 0, so a row that was read cannot look like the
    // zeroed rest of the block.
    for (size_t i = 0; i < px.size(); ++i) px[i] = uint8_t(i + 1);
    const std::vector<uint8_t> file = MakeFile(PX6_PNG_GRAY, 8, 4, 20, px);
    pxtest::ProgressLog log;
    log.cancelAfter = 9;  // 0 when called with done = 9
    px6_SetCallback(pxtest::LogProgress, reinterpret_cast<UINT_PTR>(&log));
    // The temporary palette lives until the end of this full expression, which covers the whole
    // read.
    ReadResult r = ReadPng(file, 8, 0, px.size(), std::vector<RGBQUAD>(256).data());
    // The callback's user value points to the local log, so it is removed before an assertion can
    // leave the test.
    px6_SetCallback(nullptr, 0);
    EXPECT_EQ(r.error, PX_ERR_CANCELLED);
    ASSERT_TRUE(r.gotBlock);
    // One call per row, counted from 0: the tenth has done = 9 and is the last, because its answer
    // stops the read.
    EXPECT_EQ(log.calls.size(), 10u);
    EXPECT_EQ(log.calls.back(), std::make_pair(9u, 20u));
    // Row 9 was already stored when its call cancelled the read, so 10 rows of 4 bytes are there
    // and the other 40 bytes are zero.
    EXPECT_TRUE(std::equal(px.begin(), px.begin() + 40, r.bytes.begin()));
    EXPECT_TRUE(std::all_of(r.bytes.begin() + 40, r.bytes.end(), [](uint8_t v) { return v == 0; }));
}

TEST_F(PngReader, ReadArgumentChecks) {
    const std::vector<uint8_t> file = MakeFile(PX6_PNG_RGB, 8, 5, 2, std::vector<uint8_t>(30, 7));
    // 12 is not an output depth the reader offers.
    EXPECT_EQ(ReadPng(file, 12, 0, 0).error, PX_ERR_BADARG);
    // The two flags ask for different layouts and exclude each other.
    EXPECT_EQ(ReadPng(file, 24, PX6_PNG_READ_DIB | PX6_PNG_READ_BGR_ALIGN4, 0).error, PX_ERR_BADARG);
    HPXIO src = px6_OpenMemorySource(file.data(), DWORD(file.size()));
    DWORD w = 0;
    EXPECT_EQ(px6_ReadPNG(src, &w, nullptr, 24, nullptr, 0), nullptr);
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    px6_CloseSource(src);
    DWORD h = 0;
    EXPECT_EQ(px6_ReadPNG(nullptr, &w, &h, 24, nullptr, 0), nullptr);
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
}

TEST_F(PngReader, DibOfTwoBitFilesAndResolution) {
    // 2-bit palette, width 3: 4-bit DIB, rows of 4 bytes, nibbles high first.
    ResolutionInfo res = {3780, 3780, 1};
    // 0x24 is 00 10 01 00, so the three pixels are 0, 2 and 1. 3780 pixels per metre is 96 dpi.
    const std::vector<uint8_t> pal2 =
        MakeFile(PX6_PNG_PALETTE, 2, 3, 1, {0x24},
                 {RGBQUAD{1, 1, 1, 0}, RGBQUAD{2, 2, 2, 0}, RGBQUAD{3, 3, 3, 0}, RGBQUAD{4, 4, 4, 0}}, 0, 0, &res);
    // 40 bytes of header, 16 palette entries of 4 bytes and one row of 4 bytes; the pixels
    // therefore start at 104. Indices 0, 2, 1 become the nibbles of 0x02 and 0x10.
    ReadResult r = ReadPng(pal2, 0, PX6_PNG_READ_DIB, 40 + 64 + 4);
    ASSERT_EQ(r.error, 0u);
    BITMAPINFOHEADER hd;
    std::memcpy(&hd, r.bytes.data(), sizeof hd);
    EXPECT_EQ(hd.biBitCount, 4);
    EXPECT_EQ(hd.biXPelsPerMeter, 3780);
    EXPECT_EQ(hd.biYPelsPerMeter, 3780);
    EXPECT_EQ(r.bytes[104], 0x02);
    EXPECT_EQ(r.bytes[105], 0x10);
    // 2-bit gray: 8-bit DIB, values 0 to 3, gray ramp; pHYs without unit: 0.
    res = {5, 5, 0};
    // An 8-bit DIB carries 256 entries, 1024 bytes, so its pixels start at 40 + 1024 = 1064.
    r = ReadPng(MakeFile(PX6_PNG_GRAY, 2, 4, 1, {0x1B}, {}, 0, 0, &res), 0, PX6_PNG_READ_DIB, 40 + 1024 + 4);
    ASSERT_EQ(r.error, 0u);
    std::memcpy(&hd, r.bytes.data(), sizeof hd);
    EXPECT_EQ(hd.biBitCount, 8);
    // Without a unit, pHYs gives only the pixel's aspect ratio, which cannot be turned into pixels
    // per metre.
    EXPECT_EQ(hd.biXPelsPerMeter, 0);
    const RGBQUAD* pal = reinterpret_cast<const RGBQUAD*>(r.bytes.data() + 40);
    EXPECT_TRUE(SameColour(pal[3], 255, 255, 255, 255));
    EXPECT_TRUE(SameColour(pal[1], 85, 85, 85, 255));
    EXPECT_EQ(std::vector<uint8_t>(r.bytes.begin() + 1064, r.bytes.end()), (std::vector<uint8_t>{0, 1, 2, 3}));
}

TEST_F(PngReader, CallbackAllocatedBlocks) {
    // With the thread's allocation callbacks set, the block is theirs.
    struct Counter {
        // The user value carries the address of the counter, since a static function has no other
        // way to reach the test's local variable.
        static void* WINAPI Alloc(DWORD size, UINT_PTR user) {
            ++*reinterpret_cast<int*>(user);
            return calloc(1, size);
        }
        static void* WINAPI Realloc(void* p, DWORD size, UINT_PTR) { return realloc(p, size); }
        static BOOL WINAPI Free(void* p, UINT_PTR) {
            free(p);
            return TRUE;
        }
    };
    int calls = 0;
    px6_SetFileReadAllocCallbacks(Counter::Alloc, Counter::Realloc, Counter::Free, reinterpret_cast<UINT_PTR>(&calls));
    const std::vector<uint8_t> file = MakeFile(PX6_PNG_RGB, 8, 2, 1, {1, 2, 3, 4, 5, 6});
    HPXIO src = px6_OpenMemorySource(file.data(), DWORD(file.size()));
    DWORD w = 0, h = 0;
    // Called directly and not through ReadPng, which would release the block with GlobalFree; this
    // one comes from calloc and needs free.
    void* block = px6_ReadPNG(src, &w, &h, 24, nullptr, 0);
    // The fixture does not reset these callbacks. They must go before the first assertion, as
    // their user value points to a local variable.
    px6_SetFileReadAllocCallbacks(nullptr, nullptr, nullptr, 0);
    px6_CloseSource(src);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(0, std::memcmp(block, "\1\2\3\4\5\6", 6));
    free(block);
}

TEST_F(PngReader, WarningsAloneLetTheReadSucceed) {
    // An ancillary chunk with a bad CRC is dropped with a warning.
    std::vector<uint8_t> chunk = Chunk("tEXt", Bytes(std::string("Key\0value", 9)));
    // The last byte of a chunk belongs to its CRC, so the data itself stays intact.
    chunk.back() ^= 0x55;
    const std::vector<uint8_t> file = InsertBefore(MakeFile(PX6_PNG_GRAY, 8, 2, 1, {3, 4}), "IDAT", chunk);
    // Emptied so that the loop below sees only entries of this read.
    GetThreadState()->errorList.clear();
    ReadResult r = ReadPng(file, 24, 0, 6);
    EXPECT_EQ(r.error, 0u);
    EXPECT_EQ(r.bytes, (std::vector<uint8_t>{3, 3, 3, 4, 4, 4}));
    // A reference to the thread's own list, so the checks after the second clear see the new
    // entries through it.
    const std::list<ErrorMessage>& list = GetThreadState()->errorList;
    ASSERT_FALSE(list.empty());
    for (const ErrorMessage& m : list) {
        EXPECT_EQ(m.code, PX_ERR_PNGLIB) << m.text;
        EXPECT_EQ(m.level, 2u) << m.text;
    }
    // A libpng error is a level-3 entry followed by the export's own line.
    GetThreadState()->errorList.clear();
    // The first four bytes match the PNG signature and the fifth does not.
    EXPECT_EQ(ReadPng(Bytes("\x89PNG but not really"), 24, 0, 0).error, PX_ERR_PNGLIB);
    ASSERT_GE(list.size(), 2u);
    EXPECT_EQ(list.front().level, 3u);
    EXPECT_EQ(list.front().code, PX_ERR_PNGLIB);
    EXPECT_NE(list.back().text.find("Error 15 in px6_ReadPNG"), std::string::npos);
}

// Malformed files fail with 15 and leak nothing (the sanitizer build checks the leaks).
TEST_F(PngReader, MalformedFiles) {
    std::vector<uint8_t> px(16 * 16 * 3);
    for (size_t i = 0; i < px.size(); ++i) px[i] = uint8_t(i * 31);
    const std::vector<uint8_t> good = MakeFile(PX6_PNG_RGB, 8, 16, 16, px);
    std::vector<uint8_t> badCrc = good;
    // 8 bytes of signature, 8 of length and type and 13 of data put the CRC at offset 29.
    badCrc[8 + 8 + 13] ^= 0xFF;  // IHDR's CRC
    const size_t idat = FindChunk(good, "IDAT");
    // Keeps the length and type of IDAT and 20 bytes of its data. The header chunks are whole, so
    // the failure comes only with the rows.
    std::vector<uint8_t> truncated(good.begin(), good.begin() + std::ptrdiff_t(idat + 8 + 20));
    std::vector<uint8_t> huge = good;
    for (int b = 0; b < 4; ++b) huge[16 + b] = 0xFF;  // width 0xFFFFFFFF
    {
        // Computed again over type and data, 4 + 13 bytes from offset 12, so that the width is
        // what gets refused and not a wrong CRC.
        const uint32_t crc = uint32_t(crc32(0, &huge[12], 17));
        for (int b = 0; b < 4; ++b) huge[29 + b] = uint8_t(crc >> (24 - 8 * b));
    }
    // Within libpng's limits but beyond any block the library hands out.
    std::vector<uint8_t> tooBig = good;
    // Width is at offset 16 and height at 20. A million each way at 3 bytes per pixel is 3 * 10^12
    // bytes.
    for (int at : {16, 20}) {
        const uint32_t v = 1000000;
        for (int b = 0; b < 4; ++b) tooBig[at + b] = uint8_t(v >> (24 - 8 * b));
    }
    {
        const uint32_t crc = uint32_t(crc32(0, &tooBig[12], 17));
        for (int b = 0; b < 4; ++b) tooBig[29 + b] = uint8_t(crc >> (24 - 8 * b));
    }
    ReadResult big = ReadPng(tooBig, 24, 0, 0);
    EXPECT_EQ(big.error, PX_ERR_OUTOFMEMORY);
    EXPECT_FALSE(big.gotBlock);
    // The dimensions can still be queried, because this allocates no pixel block.
    EXPECT_EQ(GetDims(tooBig).w, 1000000u);
    // A palette of 2 entries and an index of 3.
    const std::vector<uint8_t> badIndex = ReplaceChunk(
        MakeFile(PX6_PNG_PALETTE, 8, 4, 1, {0, 1, 3, 1},
                 {RGBQUAD{1, 1, 1, 0}, RGBQUAD{2, 2, 2, 0}, RGBQUAD{3, 3, 3, 0}, RGBQUAD{4, 4, 4, 0}}),
        "PLTE", Chunk("PLTE", {1, 1, 1, 2, 2, 2}));
    // The file is held by pointer, so the loop can pick out a case by comparing addresses.
    struct Case {
        const char* label;
        const std::vector<uint8_t>* file;
        bool headerFails;
    } cases[] = {
        {"bad CRC", &badCrc, true},
        {"truncated IDAT", &truncated, false},
        {"huge dimensions", &huge, true},
        {"bad palette index", &badIndex, false},
    };
    for (const Case& c : cases) {
        for (uint32_t bits : {8u, 24u, 32u}) {
            RGBQUAD palette[256];
            // bits / 2 is the size of four pixels: 12 bytes at 24 bits. That is the whole
            // bad-index image and a lower bound for the larger ones. The read runs even for
            // combinations whose result is not checked.
            ReadResult r = ReadPng(*c.file, bits, 0, bits / 2, palette);
            if (bits == 8 && c.file != &badIndex) continue;  // RGB files have no 8-bit layout
            if (bits != 8 && c.file == &badIndex) {
                // Expanded by libpng, whose palette is black beyond the file's entries.
                EXPECT_EQ(r.error, 0u);
                // Pixel 2 holds the index 3; at 24 bits its first byte is at 3 * 2 = 6.
                EXPECT_EQ(r.bytes[bits / 8 * 2], 0);
                continue;
            }
            EXPECT_EQ(r.error, PX_ERR_PNGLIB) << c.label << " " << bits;
            // Failing rows still hand back the block (the caller tests the
            // recorded error); a failing header gives none.
            EXPECT_EQ(r.gotBlock, !c.headerFails) << c.label << " " << bits;
        }
        // A DIB keeps the indices, so here the bad index is an error too, unlike in the expanded
        // reads above.
        ReadResult dib = ReadPng(*c.file, 0, PX6_PNG_READ_DIB, 0);
        EXPECT_EQ(dib.error, PX_ERR_PNGLIB) << c.label << " DIB";
        Dims d = GetDims(*c.file);
        if (c.headerFails) {
            EXPECT_EQ(d.error, PX_ERR_PNGLIB) << c.label;
        }
    }
}

}  // namespace
