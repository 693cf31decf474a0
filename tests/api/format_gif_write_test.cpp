// The GIF writers through the exports: header and block bytes, the LZW
// stream's code sizes, clear codes and sub-blocks, files read back by our
// reader, giftopnm, giflib and ImageMagick and checked by gifsicle, the
// animation writer, and the argument and cancel rules.
#include "api_test_support.h"
#include "format_gif_test_util.h"

using namespace giftest;

namespace {

// A palette whose entry i is (i * 5, 255 - i, i ^ 0x5A).
std::vector<RGBQUAD> TestPalette() {
    std::vector<RGBQUAD> p(256);
    // RGBQUAD holds its bytes as blue, green, red, so red comes last here: entry 1 is red 5, green
    // 254, blue 0x5B. Red wraps past 255, as at entry 52, where 260 becomes 4.
    for (int i = 0; i < 256; ++i)
        p[i] = {static_cast<BYTE>(i ^ 0x5A), static_cast<BYTE>(255 - i), static_cast<BYTE>(i * 5), 0};
    return p;
}

// Indices of w x h below 1 << bits, with runs and noise.
Bytes Indices(uint32_t w, uint32_t h, uint32_t bits, uint32_t rowBytes = 0) {
    if (!rowBytes) rowBytes = w;
    // Bytes between w and rowBytes keep 0xEE, so a writer that took row padding for pixels would
    // produce different indices from those Unpadded returns.
    Bytes p(static_cast<size_t>(rowBytes) * h, 0xEE);
    // The fixed start value makes equal arguments give equal pixels, so a failure repeats on the
    // next run.
    uint32_t seed = 12345;
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            seed = seed * 1103515245u + 12345u;
            // A block of 5 x 3 pixels is noise where its column plus its row divides by 7;
            // elsewhere x / 4 + y gives runs of four equal values. In row 0, pixels 0 to 4 are
            // noise and pixels 8 to 11 are all 2, before the mask. The noise uses the generator's
            // upper half because its low bits repeat after short periods.
            const uint32_t v = (x / 5 + y / 3) % 7 == 0 ? (seed >> 16) : (x / 4 + y);
            p[static_cast<size_t>(y) * rowBytes + x] = static_cast<uint8_t>(v & ((1u << bits) - 1));
        }
    return p;
}

// The destination's bytes come back even when the write fails, so a caller judges success by
// result and error. Both are optional, and background stands last because few tests set it.
Bytes WriteGifBytes(const Bytes& pixels, DWORD w, DWORD h, DWORD rowBytes, LONG transparent, DWORD bits,
                    DWORD flags, DWORD* result = nullptr, DWORD* error = nullptr, DWORD background = 0) {
    Dest d;
    const std::vector<RGBQUAD> pal = TestPalette();
    const DWORD size = px6_WriteGIF(d.io, pixels.data(), w, h, rowBytes, background, transparent, bits, pal.data(),
                                    flags);
    if (result) *result = size;
    if (error) *error = px6_GetLastError();
    return d.Data();
}

// The image's indices as the file holds them, rows top-down.
Bytes Unpadded(const Bytes& pixels, uint32_t w, uint32_t h, uint32_t rowBytes, bool bottomUp) {
    Bytes out;
    for (uint32_t r = 0; r < h; ++r) {
        // With bottomUp set, the first row stored is the picture's lowest: for h = 4, output row 0
        // is taken from stored row 3.
        const uint32_t y = bottomUp ? h - 1 - r : r;
        out.insert(out.end(), pixels.begin() + static_cast<long>(y) * rowBytes,
                   pixels.begin() + static_cast<long>(y) * rowBytes + w);
    }
    return out;
}

// One write to check. rowBytes must be at least w, since Indices and Unpadded step through the
// buffer by it, and a larger value adds padding. A transparent of -1 means no transparent index.
struct RoundTrip {
    DWORD w, h, bits, flags, rowBytes;
    LONG transparent;
};

// Empty fixture that only carries the RoundTrip parameter to the test body.
class GifWriteRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

// Written files decode to the indices written in our reader, giftopnm,
// giflib and ImageMagick, and gifsicle reads them without a warning.
TEST_P(GifWriteRoundTrip, DecodesToTheIndicesWritten) {
    const RoundTrip c = GetParam();
    const Bytes pixels = Indices(c.w, c.h, c.bits, c.rowBytes);
    // The 99 makes sure that the zero checked below was really stored by the call.
    DWORD size = 0, error = 99;
    const Bytes file = WriteGifBytes(pixels, c.w, c.h, c.rowBytes, c.transparent, c.bits, c.flags, &size, &error);
    EXPECT_EQ(error, 0u);
    ASSERT_EQ(size, file.size());
    // The reader returns tightly packed rows from the top down, so the expected indices lose their
    // padding and, for bottom-up input, are put in reverse row order.
    const Bytes want = Unpadded(pixels, c.w, c.h, c.rowBytes, (c.flags & PX6_FORMAT_BOTTOM_UP) != 0);

    const GifImage img = ReadGifBytes(file);
    ASSERT_TRUE(img.ok);
    EXPECT_EQ(img.error, 0u);
    EXPECT_EQ(img.pixels, want);
    EXPECT_EQ(img.transparent, c.transparent);
    const std::vector<RGBQUAD> pal = TestPalette();
    // A file of c.bits bits holds only 1 << c.bits table entries, so later entries are not
    // compared. Red and blue are the two channels that a mistaken RGBQUAD byte order would
    // exchange.
    for (uint32_t i = 0; i < (1u << c.bits); ++i) {
        EXPECT_EQ(img.palette[i].rgbRed, pal[i].rgbRed);
        EXPECT_EQ(img.palette[i].rgbBlue, pal[i].rgbBlue);
    }
    // WalkGif sets ok only when the trailer is the last byte of the file, so stray bytes after it
    // fail here too.
    const WalkedGif walked = WalkGif(file);
    ASSERT_TRUE(walked.ok);
    ASSERT_EQ(walked.images.size(), 1u);
    for (uint32_t n : walked.images[0].blockSizes) EXPECT_LE(n, 254u);
    // Each sub-block but the last must be full. The test is written i + 1 < size() because size()
    // - 1 would wrap round to a huge number for an empty list.
    for (size_t i = 0; i + 1 < walked.images[0].blockSizes.size(); ++i) EXPECT_EQ(walked.images[0].blockSizes[i], 254u);

    const std::string path = TempPath("roundtrip.gif");
    WriteFileBytes(path, file);
    // The decoders below print colours, not indices, so the expected indices are mapped through
    // the palette read back from the file.
    const Bytes rgb = ToRgb(want, img.palette);
    // A tool that is not installed drops only its own comparison; GIFTEST_NEED_TOOL would skip the
    // whole test, including the checks above.
    if (HaveTool(kGiftopnm)) {
        EXPECT_EQ(GiftopnmRgb(path), rgb);
    }
    if (HaveTool(kGif2rgb)) {
        EXPECT_EQ(Gif2rgb(path), rgb);
    }
    if (HaveTool(kConvert)) {
        EXPECT_EQ(MagickRgb(path), rgb);
    }
    if (HaveTool(kGifsicle)) {
        const SicleInfo info = GifsicleInfo(path);
        EXPECT_EQ(info.warnings, "");
        EXPECT_NE(info.text.find("+ image #0 " + std::to_string(c.w) + "x" + std::to_string(c.h)), std::string::npos)
            << info.text;
    }
    std::remove(path.c_str());
}

// The cases cover each depth from 1 to 8, padded rows such as 36 bytes for 33 pixels, both row
// orders and transparent index 0. The single pixel is the shortest stream, and the 3 x 10
// interlaced image has rows in all four passes: 0 and 8, then 4, then 2 and 6, then the odd ones.
INSTANTIATE_TEST_SUITE_P(Depths, GifWriteRoundTrip,
                         ::testing::Values(RoundTrip{17, 9, 1, 0, 17, -1}, RoundTrip{40, 13, 2, 0, 40, 1},
                                           RoundTrip{33, 21, 3, PX6_GIF_INTERLACED, 36, -1},
                                           RoundTrip{64, 30, 4, PX6_FORMAT_BOTTOM_UP, 64, 5},
                                           RoundTrip{25, 10, 5, 0, 25, -1},
                                           RoundTrip{50, 11, 6, PX6_GIF_INTERLACED | PX6_FORMAT_BOTTOM_UP, 52, -1},
                                           RoundTrip{300, 200, 7, 0, 300, -1}, RoundTrip{257, 255, 8, 0, 260, 0},
                                           RoundTrip{1, 1, 8, 0, 1, -1}, RoundTrip{3, 10, 8, PX6_GIF_INTERLACED, 3, -1}));

// Header bytes: GIF87a, packed 0xF7 and 768 table bytes for 8 bits without
// transparency; GIF89a and the graphic control block with it; the code
// size byte 2 and 3-bit codes for a 1-bit image.
TEST(GifWriteBytes, HeaderControlBlockAndCodeSizes) {
    const Bytes px8 = Indices(10, 4, 8);
    const Bytes a = WriteGifBytes(px8, 10, 4, 10, -1, 8, 0, nullptr, nullptr, 7);
    // The 10 bytes past header and table are the image descriptor; with them present, the fixed
    // offsets up to 790 used below lie inside the file.
    ASSERT_GT(a.size(), 13u + 768u + 10u);
    EXPECT_EQ(std::string(a.begin(), a.begin() + 6), "GIF87a");
    EXPECT_EQ(a[6], 10);
    EXPECT_EQ(a[8], 4);
    // 0xF7 is 0x80 for a global table, 0x70 for the colour resolution and 7 for the table size: 2
    // << 7 entries of 3 bytes give the 768.
    EXPECT_EQ(a[10], 0xF7);
    EXPECT_EQ(a[11], 7);
    EXPECT_EQ(a[12], 0);
    const std::vector<RGBQUAD> pal = TestPalette();
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(a[13 + 3 * i], pal[i].rgbRed);
        EXPECT_EQ(a[14 + 3 * i], pal[i].rgbGreen);
        EXPECT_EQ(a[15 + 3 * i], pal[i].rgbBlue);
    }
    // With no control block the descriptor follows the table at 13 + 768 = 781. Its ten bytes give
    // position 0, 0, size 10 x 4 and no flags; the eleventh is the LZW code size.
    const Bytes descriptor = {0x2C, 0, 0, 0, 0, 10, 0, 4, 0, 0, 8};
    EXPECT_EQ(Bytes(a.begin() + 781, a.begin() + 792), descriptor);
    EXPECT_EQ(a.back(), 0x3B);

    // Transparent index 0 is a real index and must bring in the control block; a writer that
    // tested for a value above zero would leave it out.
    const Bytes b = WriteGifBytes(px8, 10, 4, 10, 0, 8, PX6_GIF_INTERLACED);
    EXPECT_EQ(std::string(b.begin(), b.begin() + 6), "GIF89a");
    // The closing 0x2C shows that the descriptor starts right after the eight control bytes, at
    // 789, which puts its flag byte at 798.
    const Bytes control = {0x21, 0xF9, 0x04, 0x01, 0x00, 0x00, 0x00, 0x00, 0x2C};
    EXPECT_EQ(Bytes(b.begin() + 781, b.begin() + 790), control);
    EXPECT_EQ(b[789 + 9], 0x40);  // interlaced, no local table

    const Bytes px1 = Indices(16, 2, 1);
    const Bytes c = WriteGifBytes(px1, 16, 2, 16, -1, 1, 0);
    EXPECT_EQ(c[10], 0x80);
    const WalkedGif w = WalkGif(c);
    ASSERT_TRUE(w.ok);
    EXPECT_EQ(w.globalTable.size(), 6u);
    // GIF allows no code size below 2, so a 1-bit image is coded as if it had four values: clear
    // is 4, end is 5, and codes start at 3 bits.
    EXPECT_EQ(w.images[0].codeSize, 2);
    const auto codes = ReadCodes(w.images[0].data, 2);
    ASSERT_GE(codes.size(), 3u);
    EXPECT_EQ(codes[0], std::make_pair(4u, 3u));  // the clear code at 3 bits
    EXPECT_EQ(codes[1].second, 3u);
    EXPECT_EQ(codes.back().first, 5u);  // the end code
}

// The image data is byte for byte what the committed reference encoder
// (tests/data/gif/lzw_reference.py) works out from the compressor's rules:
// noise that fills the table several times over, zero runs that meet the
// probe's stop at a slot holding full code 0, and small depths.
TEST(GifWriteBytes, StreamEqualsTheReferenceEncoder) {
    GIFTEST_NEED_TOOL("/usr/bin/python3");
    struct Case {
        const char* name;
        DWORD w, h, bits;
        int kind;  // 0 noise, 1 mostly zeros, 2 bands
    } const cases[] = {{"noise", 256, 96, 8, 0}, {"zeros", 300, 40, 8, 1}, {"bands", 123, 77, 4, 2},
                       {"one bit", 200, 50, 1, 0}, {"two bits of zeros", 64, 64, 2, 1}};
    for (const Case& c : cases) {
        Bytes px(static_cast<size_t>(c.w) * c.h);
        // Each case starts from the same seed, so adding or moving a case leaves the pixels of the
        // others unchanged.
        uint32_t seed = 7;
        for (size_t i = 0; i < px.size(); ++i) {
            seed = seed * 1103515245u + 12345u;
            const uint32_t r = seed >> 16;
            // Bands change every 5 pixels and shift by one more every 700: at 4 bits, pixel 699 is
            // 139, masked to 11, and pixel 700 is 141, masked to 13.
            px[i] = static_cast<uint8_t>(c.kind == 0 ? r : c.kind == 1 ? (r % 23 == 0 ? r : 0) : (i / 5 + i / 700));
            // The script reads these same bytes, so they are cut to the depth here and both
            // encoders start from equal indices.
            px[i] &= static_cast<uint8_t>((1u << c.bits) - 1);
        }
        const Bytes file = WriteGifBytes(px, c.w, c.h, c.w, -1, c.bits, 0);
        // Offset of the code size byte: 13 header bytes, the table and the 10-byte descriptor,
        // which is 29 for 1 bit and 791 for 8. This holds only while no control block is written,
        // hence the transparent index of -1 above.
        const size_t start = 13 + 3 * (size_t(1) << c.bits) + 10;
        ASSERT_GT(file.size(), start + 1) << c.name;
        // Only the trailer is cut off, so the comparison also covers the code size byte, the
        // sub-block lengths and the zero terminator.
        const Bytes data(file.begin() + static_cast<long>(start), file.end() - 1);
        const std::string input = TempPath("reference.idx");
        WriteFileBytes(input, px);
        // The script gets the depth and the indices but not the width, because the LZW stream of
        // an image that is not interlaced runs on across row ends.
        const Bytes hex = Capture("/usr/bin/python3 '" + std::string(PX6_TEST_DATA_DIR) +
                                  "/gif/lzw_reference.py' " + std::to_string(c.bits) + " < '" + input + "'");
        std::remove(input.c_str());
        std::string got;
        char b[3];
        for (uint8_t v : data) {
            std::snprintf(b, sizeof b, "%02x", v);
            got += b;
        }
        // The script ends its hex text with a newline, which is added here to match.
        EXPECT_EQ(got + "\n", std::string(hex.begin(), hex.end())) << c.name;
    }
}

// Long runs of one value grow the codes to 12 bits; when 4096 codes are in
// use a clear code follows and the size returns to the initial one.
// Sub-blocks hold 254 bytes.
TEST(GifWriteBytes, CodesGrowToTwelveBitsAndClear) {
    const uint32_t w = 1024, h = 1024;
    Bytes pixels(static_cast<size_t>(w) * h);
    // The value before the mask rises by 609 or 610 per pixel, so the low byte moves on by 97 or
    // 98: 0, 97, 194, 35. A megapixel of this fills the code table.
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>((i * 7919u / 13u) & 0xFF);
    DWORD size = 0;
    const Bytes file = WriteGifBytes(pixels, w, h, w, -1, 8, 0, &size);
    const WalkedGif g = WalkGif(file);
    ASSERT_TRUE(g.ok);
    const WalkedImage& im = g.images[0];
    for (size_t i = 0; i + 1 < im.blockSizes.size(); ++i) ASSERT_EQ(im.blockSizes[i], 254u) << i;
    ASSERT_LE(im.blockSizes.back(), 254u);
    const auto codes = ReadCodes(im.data, 8);
    ASSERT_FALSE(codes.empty());
    EXPECT_EQ(codes.back().first, 257u);
    // The codes between the first and the second clear: 4096 - 258 table
    // entries are made by the codes after the first, and the last of them
    // is 12 bits wide, as is the clear code that follows.
    size_t second = 0;
    uint32_t largest = 0;
    // The search starts at 1 because codes[0] is the clear code that opens the stream. The width
    // is noted before the break, so largest includes the second clear code.
    for (size_t i = 1; i < codes.size(); ++i) {
        largest = std::max(largest, codes[i].second);
        if (codes[i].first == 256) {
            second = i;
            break;
        }
    }
    // Zero means the loop found no clear code, and the index arithmetic below would then be
    // meaningless.
    ASSERT_GT(second, 0u) << "no second clear code";
    EXPECT_EQ(largest, 12u);
    EXPECT_EQ(codes[second].second, 12u);
    // Index 0 is the opening clear and index 1 the first data code, which adds no entry. The next
    // 3838 codes add entries 258 to 4095, so the clear code stands at index 3840.
    EXPECT_EQ(second, 1u + (4096 - 258) + 1);
    EXPECT_EQ(codes[second + 1].second, 9u);
    const GifImage back = ReadGifBytes(file);
    EXPECT_EQ(back.pixels, pixels);
}

// Mended cases: 0 bits per pixel is written as 1 bit; pixel values past
// the depth are masked to it (no data code collides with the clear or end
// code); sizes past 65535 are refused; a cancelled write completes the file
// but returns 0 with 14.
TEST(GifWriteBytes, DepthZeroMaskingSizesAndCancel) {
    // At 2 bits the values 4 and 5 equal the clear and end codes; unmasked, they would reset or
    // end the stream in the middle of the row.
    const Bytes px = {0, 1, 7, 4, 5, 6, 1, 0, 255};
    const Bytes zero = WriteGifBytes(px, 9, 1, 9, -1, 0, 0);
    ASSERT_GT(zero.size(), 13u);
    EXPECT_EQ(zero[10], 0x80);
    const GifImage z = ReadGifBytes(zero);
    EXPECT_EQ(z.error, 0u);
    // Each value keeps its lowest bit: 7 and 255 become 1, while 4 and 6 become 0.
    EXPECT_EQ(z.pixels, Bytes({0, 1, 1, 0, 1, 0, 1, 0, 1}));
    const Bytes two = WriteGifBytes(px, 9, 1, 9, -1, 2, 0);
    EXPECT_EQ(ReadGifBytes(two).pixels, Bytes({0, 1, 3, 0, 1, 2, 1, 0, 3}));

    // Both start at the opposite of what the refused write must store, so a call that left them
    // alone would fail the checks.
    DWORD result = 1, error = 0;
    const Bytes big(70000, 0);
    // The file stores sizes in 16 bits, where 65536 would turn into 0. The 65535 case further down
    // shows that the limit is exact.
    WriteGifBytes(big, 65536, 1, 65536, -1, 8, 0, &result, &error);
    EXPECT_EQ(result, 0u);
    EXPECT_EQ(error, PX_ERR_BADARG);
    WriteGifBytes(big, 1, 65536, 1, -1, 8, 0, &result, &error);
    EXPECT_EQ(error, PX_ERR_BADARG);
    WriteGifBytes(big, 65535, 1, 65535, -1, 8, 0, &result, &error);
    EXPECT_EQ(error, 0u);

    const Bytes pixels = Indices(30, 20, 8);
    {
        // Each log lives in its own block, so the calls it holds belong to a single write.
        pxtest::ScopedProgressLog progress;
        WriteGifBytes(pixels, 30, 20, 30, -1, 8, 0, &result, &error);
        ASSERT_EQ(progress.log.calls.size(), 20u);
        // One call follows each row and counts the rows done, from (1, 20) to (20, 20).
        for (DWORD r = 0; r < 20; ++r) EXPECT_EQ(progress.log.calls[r], std::make_pair(uint32_t(r + 1), 20u));
    }
    {
        pxtest::ScopedProgressLog progress;
        WriteGifBytes(pixels, 30, 20, 30, -1, 8, PX6_GIF_INTERLACED, &result, &error);
        // An interlaced write reports no progress at all.
        EXPECT_TRUE(progress.log.calls.empty());
    }
    Bytes file;
    {
        // With 4 as the argument, rows 0 to 4 still reach the file, as the comparison of 5 * 30
        // pixels below shows.
        pxtest::ScopedProgressLog progress(4);
        file = WriteGifBytes(pixels, 30, 20, 30, -1, 8, 0, &result, &error);
    }
    // The bytes in the destination form a readable GIF, so only the result and the error tell the
    // caller that the picture is incomplete.
    EXPECT_EQ(result, 0u);
    EXPECT_EQ(error, PX_ERR_CANCELLED);
    EXPECT_TRUE(WalkGif(file).ok);
    const GifImage back = ReadGifBytes(file);
    EXPECT_EQ(back.error, 0u);
    EXPECT_TRUE(std::equal(back.pixels.begin(), back.pixels.begin() + 5 * 30, pixels.begin()));
    // The other 15 rows are filled with index 0, which keeps the pixel count at 30 x 20 so that a
    // reader finds no short image.
    EXPECT_TRUE(std::all_of(back.pixels.begin() + 5 * 30, back.pixels.end(), [](uint8_t v) { return v == 0; }));
}

// Each table case spoils one argument and keeps the rest valid, so the error can come from that
// argument alone.
TEST(GifWriteBytes, ArgumentErrors) {
    Dest d;
    const std::vector<RGBQUAD> pal = TestPalette();
    const Bytes px(16, 1);
    struct Case {
        const char* name;
        HPXIO io;
        const BYTE* pixels;
        const RGBQUAD* palette;
        DWORD w, h, bits;
        DWORD error;
    } const cases[] = {
        {"NULL destination", nullptr, px.data(), pal.data(), 4, 4, 8, PX_ERR_BADARG},
        {"NULL pixels", d.io, nullptr, pal.data(), 4, 4, 8, PX_ERR_BADARG},
        {"NULL palette", d.io, px.data(), nullptr, 4, 4, 8, PX_ERR_BADARG},
        {"9 bits", d.io, px.data(), pal.data(), 4, 4, 9, PX_ERR_BADARG},
        {"zero width", d.io, px.data(), pal.data(), 0, 4, 8, PX_ERR_BADARG},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(px6_WriteGIF(c.io, c.pixels, c.w, c.h, c.w, 0, -1, c.bits, c.palette, 0), 0u) << c.name;
        EXPECT_EQ(px6_GetLastError(), c.error) << c.name;
    }
    EXPECT_EQ(px6_InitWriteMultiframedGIF(d.io, 4, 4, 9, pal.data(), 0, -1, 0, 0), nullptr);
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    EXPECT_EQ(px6_InitWriteMultiframedGIF(d.io, 4, 4, 8, nullptr, 0, -1, 0, 0), nullptr);
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    EXPECT_EQ(px6_InitWriteMultiframedGIF(d.io, 70000, 4, 8, pal.data(), 0, -1, 0, 0), nullptr);
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    EXPECT_FALSE(px6_AddGIFFrame(nullptr, px.data(), 4, 4, 4, 0, 0, 0, -1, 8, pal.data(), 0, 0));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    EXPECT_FALSE(px6_DestroyMultiGIF(nullptr));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);

    // A handle is refused after its closing call, and when its destination
    // was closed meanwhile.
    HPXGIFWRITER h = px6_InitWriteMultiframedGIF(d.io, 4, 4, 8, pal.data(), 0, -1, 0, 0);
    ASSERT_NE(h, nullptr);
    // Refused frames do not spoil the writer: after the three calls here the closing call still
    // returns TRUE.
    EXPECT_FALSE(px6_AddGIFFrame(h, nullptr, 4, 4, 4, 0, 0, 0, -1, 8, pal.data(), 0, 0));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    EXPECT_FALSE(px6_AddGIFFrame(h, px.data(), 4, 4, 4, 65536, 0, 0, -1, 8, pal.data(), 0, 0));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    // A NULL frame palette is an error only together with PX6_GIF_LOCAL_TABLE; without the flag
    // the frame uses the global table.
    EXPECT_FALSE(px6_AddGIFFrame(h, px.data(), 4, 4, 4, 0, 0, 0, -1, 8, nullptr, 0, PX6_GIF_LOCAL_TABLE));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    EXPECT_TRUE(px6_DestroyMultiGIF(h));
    EXPECT_FALSE(px6_AddGIFFrame(h, px.data(), 4, 4, 4, 0, 0, 0, -1, 8, pal.data(), 0, 0));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    EXPECT_FALSE(px6_DestroyMultiGIF(h));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);

    // This part closes the destination itself, so it opens one of its own and leaves the one held
    // by d alone.
    HPXIO other = px6_OpenDynamicMemoryDest(FALSE);
    HPXGIFWRITER h2 = px6_InitWriteMultiframedGIF(other, 4, 4, 8, pal.data(), 0, -1, 0, 0);
    ASSERT_NE(h2, nullptr);
    px6_CloseDest(other);
    EXPECT_FALSE(px6_AddGIFFrame(h2, px.data(), 4, 4, 4, 0, 0, 0, -1, 8, pal.data(), 0, 0));
    // The writer handle is still valid and its destination is not, hence a different code from the
    // one for a closed writer.
    EXPECT_EQ(px6_GetLastError(), PX_ERR_INVALIDIO);
    EXPECT_FALSE(px6_DestroyMultiGIF(h2));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_INVALIDIO);
}

// An animation: the loop block (count 0 with switch 0, none with -1), the
// global control block, each frame's control and descriptor bytes; read
// back by our frame list reader and checked by gifsicle and giftopnm.
TEST(GifWriteAnimation, BlocksAndFramesReadBack) {
    const std::vector<RGBQUAD> pal = TestPalette();
    std::vector<RGBQUAD> local(256);
    // The local colours differ from the global ones, so a frame shown with the wrong table gives
    // wrong colours in the giftopnm comparison.
    for (int i = 0; i < 256; ++i) local[i] = {static_cast<BYTE>(i), 9, static_cast<BYTE>(255 - i), 0};
    struct FrameCase {
        DWORD w, h, left, top, delay, bits, disposal, flags;
        LONG transparent;
        // The control byte is disposal << 2, plus 2 for user input and 1 for transparency: frame 1
        // gives 8 + 2 + 1 = 0x0B. The descriptor byte is 0x80 for a local table, 0x40 for
        // interlacing and depth - 1 as table size: 3 bits give 0x82, and depth 0, written as 1
        // bit, gives 0xC0.
        uint8_t controlPacked, descriptorPacked;
    } const frames[] = {
        {20, 10, 0, 0, 10, 8, 1, 0, -1, 0x04, 0x00},
        {6, 5, 3, 2, 25, 3, 2, PX6_GIF_LOCAL_TABLE | PX6_GIF_USER_INPUT, 1, 0x0B, 0x82},
        {9, 7, 10, 3, 0, 0, 3, PX6_GIF_INTERLACED | PX6_GIF_LOCAL_TABLE, -1, 0x0C, 0xC0},
        {5, 4, 15, 6, 300, 12, 0, PX6_FORMAT_BOTTOM_UP, 2, 0x01, 0x00},
    };
    for (LONG loopSwitch : {0, -1}) {
        Dest d;
        HPXGIFWRITER h = px6_InitWriteMultiframedGIF(d.io, 20, 10, 8, pal.data(), 3, 1, 0, loopSwitch);
        ASSERT_NE(h, nullptr);
        std::vector<Bytes> written;
        for (const FrameCase& f : frames) {
            // Repeats the writer's limits on depth, 0 to 1 and 12 to 8, so that no index is masked
            // on writing and the frames read back can be compared directly.
            const DWORD bits = f.bits < 2 ? 1 : std::min<DWORD>(f.bits, 8);
            const Bytes px = Indices(f.w, f.h, bits);
            ASSERT_TRUE(px6_AddGIFFrame(h, px.data(), f.w, f.h, f.w, f.left, f.top, f.delay, f.transparent, f.bits,
                                        (f.flags & PX6_GIF_LOCAL_TABLE) ? local.data() : nullptr, f.disposal,
                                        f.flags));
            EXPECT_EQ(px6_GetLastError(), 0u);
            written.push_back(Unpadded(px, f.w, f.h, f.w, (f.flags & PX6_FORMAT_BOTTOM_UP) != 0));
        }
        ASSERT_TRUE(px6_DestroyMultiGIF(h));
        // The bytes are taken after the closing call, when the animation is complete.
        const Bytes file = d.Data();
        EXPECT_EQ(std::string(file.begin(), file.begin() + 6), "GIF89a");
        EXPECT_EQ(file[10], 0xF7);
        EXPECT_EQ(file[11], 3);
        // This block carries the transparent index 1 given at the start and stands right after the
        // table, at 781. WalkGif keeps only the latest control block before an image, so
        // images[0].control below is the frame's own block and not this one.
        const Bytes globalControl = {0x21, 0xF9, 4, 1, 0, 0, 1, 0};
        EXPECT_EQ(Bytes(file.begin() + 781, file.begin() + 789), globalControl);
        const WalkedGif g = WalkGif(file);
        ASSERT_TRUE(g.ok);
        EXPECT_EQ(g.hasLoop, loopSwitch >= 0);
        if (loopSwitch >= 0) {
            const Bytes loop = {0x21, 0xFF, 0x0B, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 3, 1, 0, 0, 0};
            EXPECT_EQ(Bytes(file.begin() + 789, file.begin() + 789 + 19), loop);
        }
        ASSERT_EQ(g.images.size(), 4u);
        for (size_t i = 0; i < 4; ++i) {
            const FrameCase& f = frames[i];
            const WalkedImage& im = g.images[i];
            ASSERT_EQ(im.control.size(), 4u);
            EXPECT_EQ(im.control[0], f.controlPacked) << i;
            // The delay is stored low byte first; 300 is the case that needs both bytes, 44 + 256.
            EXPECT_EQ(im.control[1] | (im.control[2] << 8), static_cast<int>(f.delay)) << i;
            // Without transparency the index byte is 0, the same as for index 0, so only the
            // lowest bit of control[0] tells the two apart.
            EXPECT_EQ(im.control[3], f.transparent < 0 ? 0 : f.transparent) << i;
            EXPECT_EQ(im.packed, f.descriptorPacked) << i;
            EXPECT_EQ(im.codeSize, f.bits < 2 ? 2 : std::min<DWORD>(f.bits, 8)) << i;
        }

        Source src(file);
        DWORD count, w, hgt, loops, bg;
        LONG t;
        RGBQUAD global[256];
        ASSERT_TRUE(px6_ReadMultiFrameGIF(src.io, &count, &w, &hgt, &loops, &bg, &t, global, 0));
        // A wrong count must stop the test here, because the loop uses i to index frames and
        // written.
        ASSERT_EQ(count, 4u);
        const std::string path = TempPath("anim.gif");
        WriteFileBytes(path, file);
        for (DWORD i = 0; i < count; ++i) {
            HGLOBAL pixels;
            DWORD fw, fh, left, top, delay, disposal, user, hasLocal, interlaced;
            LONG ft;
            RGBQUAD fpal[256];
            // Frames are fetched by index alone, from the list that px6_ReadMultiFrameGIF filled,
            // so that call must come first.
            ASSERT_TRUE(px6_GetGIFFrame(i, &pixels, &fw, &fh, &left, &top, &delay, &disposal, &user, &hasLocal, &ft,
                                        &interlaced, fpal, 0));
            const FrameCase& f = frames[i];
            EXPECT_EQ(left, f.left);
            EXPECT_EQ(top, f.top);
            EXPECT_EQ(disposal, f.disposal);
            EXPECT_EQ(user, (f.flags & PX6_GIF_USER_INPUT) ? 1u : 0u);
            EXPECT_EQ(hasLocal, (f.flags & PX6_GIF_LOCAL_TABLE) ? 1u : 0u);
            // The block is readable only between lock and unlock, so its pixels are copied before
            // it is unlocked.
            const uint8_t* p = static_cast<const uint8_t*>(GlobalLock(pixels));
            const Bytes got(p, p + static_cast<size_t>(fw) * fh);
            GlobalUnlock(pixels);
            EXPECT_EQ(got, written[i]) << i;
            if (HaveTool(kGiftopnm)) {
                // fpal is the palette in force for this frame, local or global, so one comparison
                // serves both kinds.
                EXPECT_EQ(GiftopnmRgb(path, static_cast<int>(i)), ToRgb(got, fpal)) << i;
            }
        }
        if (HaveTool(kGifsicle)) {
            const SicleInfo info = GifsicleInfo(path);
            EXPECT_EQ(info.warnings, "");
            EXPECT_NE(info.text.find(loopSwitch >= 0 ? "loop forever" : "4 images"), std::string::npos) << info.text;
        }
        std::remove(path.c_str());
        // The frame list outlives the read call, so it is emptied before the next pass reads its
        // own file.
        px6_ClearGIFFrames();
    }
}

}  // namespace
