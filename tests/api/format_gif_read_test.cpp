// The GIF reader and the thread's frame list through the exports: against
// giftopnm, ImageMagick and gifsicle on the fixtures of tests/data/gif, on
// hand-made code streams, and on malformed and truncated files.
#include <cstdlib>

#include "api_test_support.h"
#include "format_gif_test_util.h"

using namespace giftest;

namespace {

// Each file here must hold exactly one image and a global colour table: the test asserts a single
// walked image and indexes the global table directly.
const char* const kStillFixtures[] = {"still8.gif",        "still8_interlaced.gif", "tall_interlaced.gif",
                                      "still_colors2.gif", "still_colors4.gif",     "still_colors8.gif",
                                      "still_colors16.gif", "transparent.gif"};

// The parameter is a file name that DataPath resolves, so a new still is covered by adding it to
// the array above.
class GifStillOracle : public ::testing::TestWithParam<const char*> {};

// Indices through the palette equal giftopnm's and ImageMagick's pixels;
// the padded and DIB forms hold the same rows; the dimension query agrees
// with the file.
TEST_P(GifStillOracle, ReadsLikeNetpbmAndImageMagick) {
    GIFTEST_NEED_TOOL(kGiftopnm);
    const std::string path = DataPath(GetParam());
    const Bytes file = ReadFileBytes(path);
    ASSERT_FALSE(file.empty());
    const GifImage img = ReadGifBytes(file);
    ASSERT_TRUE(img.ok);
    EXPECT_EQ(img.error, 0u);
    ASSERT_EQ(img.pixels.size(), static_cast<size_t>(img.width) * img.height);
    const Bytes rgb = ToRgb(img.pixels, img.palette);
    EXPECT_EQ(rgb, GiftopnmRgb(path));
    // The ImageMagick comparison is optional and depends on HaveTool, while giftopnm is named as a
    // requirement at the top of the test.
    if (HaveTool(kConvert)) {
        EXPECT_EQ(rgb, MagickRgb(path));
    }

    const WalkedGif walked = WalkGif(file);
    ASSERT_EQ(walked.images.size(), 1u);
    // The low three bits n of the screen's packed byte give 2^(n+1) entries: 1 means 4 colours, 7
    // means 256.
    const uint32_t tableSize = 2u << (walked.packed & 7);
    for (uint32_t i = 0; i < 256; ++i) {
        // The file stores only tableSize entries of three bytes, so a higher i would index past
        // the walked table.
        if (i >= tableSize) continue;
        EXPECT_EQ(img.palette[i].rgbRed, walked.globalTable[3 * i]);
        EXPECT_EQ(img.palette[i].rgbBlue, walked.globalTable[3 * i + 2]);
        // A file without transparency gives -1, which no i equals, so each entry must then be
        // opaque. The signed cast keeps that comparison between LONGs.
        EXPECT_EQ(img.palette[i].rgbReserved, static_cast<LONG>(i) == img.transparent ? 0 : 255) << i;
    }

    const GifImage padded = ReadGifBytes(file, PX6_FORMAT_DIB_ROWS);
    // Rows are rounded up to a multiple of four bytes: a width of 5 gives (5 + 3) & ~3 = 8, a
    // width of 8 stays 8.
    const size_t rowBytes = (img.width + 3) & ~3u;
    ASSERT_EQ(padded.pixels.size(), rowBytes * img.height);
    const GifImage dib = ReadGifBytes(file, PX6_FORMAT_DIB);
    // A packed DIB is a 40-byte header, 256 palette entries of 4 bytes (1024) and the padded rows,
    // so its pixels start at offset 1064 even when the file has fewer colours.
    ASSERT_EQ(dib.pixels.size(), 40 + 1024 + rowBytes * img.height);
    // The offsets from here on are BITMAPINFOHEADER fields: 0 is the header size, 4 the width, 8
    // the height, 14 the bits per pixel, 20 the image size and 32 the number of colours used. The
    // positive height marks the rows as bottom-up.
    EXPECT_EQ(bmptest::GetU32(dib.pixels, 0), 40u);
    EXPECT_EQ(bmptest::GetU32(dib.pixels, 4), img.width);
    EXPECT_EQ(bmptest::GetU32(dib.pixels, 8), img.height);
    EXPECT_EQ(dib.pixels[14], 8);
    EXPECT_EQ(bmptest::GetU32(dib.pixels, 20), rowBytes * img.height);
    EXPECT_EQ(bmptest::GetU32(dib.pixels, 32), 256u);
    // Rows are compared one at a time because the plain form has no padding, so row y starts at y
    // * width there but at y * rowBytes in the other two. The DIB is mirrored: with a height of 6,
    // row 0 is found at stored row 5.
    for (DWORD y = 0; y < img.height; ++y) {
        const uint8_t* want = &img.pixels[y * img.width];
        ASSERT_EQ(0, std::memcmp(&padded.pixels[y * rowBytes], want, img.width)) << y;
        // Padding must be zero in the padded form; it has no bytes to check when the width is
        // already a multiple of four.
        for (size_t x = img.width; x < rowBytes; ++x) ASSERT_EQ(padded.pixels[y * rowBytes + x], 0);
        ASSERT_EQ(0, std::memcmp(&dib.pixels[1064 + (img.height - 1 - y) * rowBytes], want, img.width)) << y;
    }
    // The file stores red, green, blue, while a DIB palette entry stores blue, green, red,
    // reserved. Red is therefore byte 2 of the entry and blue byte 0.
    for (uint32_t i = 0; i < tableSize; ++i) {
        EXPECT_EQ(dib.pixels[40 + 4 * i + 2], walked.globalTable[3 * i]);
        EXPECT_EQ(dib.pixels[40 + 4 * i], walked.globalTable[3 * i + 2]);
    }

    Source src(file);
    DWORD w = 0, h = 0, bits = 0, bg = 9, inter = 9;
    // Neither -2 for the transparent index nor 9 for the interlace flag is a valid result, so an
    // output the call leaves untouched fails the comparisons below.
    LONG trans = -2;
    RGBQUAD pal[256];
    ASSERT_TRUE(px6_GetGIFDims(src.io, &w, &h, &bits, &bg, &trans, pal, &inter, 0));
    EXPECT_EQ(w, img.width);
    EXPECT_EQ(h, img.height);
    // The query reports bits per pixel, not the number of entries: a packed value of 7 gives 8
    // bits for 256 colours.
    EXPECT_EQ(bits, (walked.packed & 7u) + 1);
    EXPECT_EQ(bg, walked.background);
    EXPECT_EQ(trans, img.transparent);
    EXPECT_EQ(inter, (walked.images[0].packed & 0x40) ? 1u : 0u);
    // All 256 entries are compared with the reserved bytes included, so the query and the reader
    // must also agree on entries past the file's table and on the transparent mark.
    EXPECT_EQ(0, std::memcmp(pal, img.palette, sizeof pal));
}

INSTANTIATE_TEST_SUITE_P(Fixtures, GifStillOracle, ::testing::ValuesIn(kStillFixtures));

// gifsicle's lines for frame i: from "  + image #i " to the next frame.
std::string SicleFrameText(const std::string& info, DWORD i) {
    // The space after the number keeps "#1 " from matching "#10 " in a file with more than ten
    // frames.
    const std::string head = "  + image #" + std::to_string(i) + " ";
    const size_t at = info.find(head);
    if (at == std::string::npos) return {};
    // The search starts behind this frame's own heading, which would otherwise match itself. The
    // last frame has no successor and takes the rest of the text; an unknown frame gave an empty
    // string above.
    const size_t end = info.find("  + image #", at + head.size());
    return info.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

class GifFrameOracle : public ::testing::TestWithParam<const char*> {};

// Every frame of an animation: its facts equal gifsicle's, its indices
// through its palette equal giftopnm's image, and the list header the
// file's screen and loop count.
TEST_P(GifFrameOracle, FramesAgreeWithGifsicleAndNetpbm) {
    GIFTEST_NEED_TOOL(kGifsicle);
    GIFTEST_NEED_TOOL(kGiftopnm);
    const std::string path = DataPath(GetParam());
    const Bytes file = ReadFileBytes(path);
    const WalkedGif walked = WalkGif(file);
    ASSERT_TRUE(walked.ok);
    Source src(file);
    // The outputs start at values the fixtures are not expected to give, 99 for loops and
    // background and 0 where -1 is wanted, so a skipped output is noticed.
    DWORD count = 0, w = 0, h = 0, loops = 99, bg = 99;
    LONG trans = 0;
    RGBQUAD global[256];
    ASSERT_TRUE(px6_ReadMultiFrameGIF(src.io, &count, &w, &h, &loops, &bg, &trans, global, 0));
    EXPECT_EQ(px6_GetLastError(), 0u);
    ASSERT_EQ(count, walked.images.size());
    EXPECT_EQ(px6_GetGIFFrameCount(), count);
    EXPECT_EQ(w, walked.width);
    EXPECT_EQ(h, walked.height);
    EXPECT_EQ(loops, walked.loopCount);
    EXPECT_EQ(bg, walked.background);
    // The file-level index is -1 for these fixtures; transparency of a single frame comes back
    // through ft below.
    EXPECT_EQ(trans, -1);
    // The bound comes from the bytes the file really holds, so a short global table, or none,
    // compares only what exists.
    for (size_t i = 0; i < walked.globalTable.size() / 3; ++i) {
        EXPECT_EQ(global[i].rgbRed, walked.globalTable[3 * i]);
        EXPECT_EQ(global[i].rgbGreen, walked.globalTable[3 * i + 1]);
        EXPECT_EQ(global[i].rgbBlue, walked.globalTable[3 * i + 2]);
    }

    const std::string info = GifsicleInfo(path).text;
    for (DWORD i = 0; i < count; ++i) {
        // This handle is locked and unlocked but not freed here, in contrast to the block of
        // px6_ReadGIF, which its caller frees. The frames go away with px6_ClearGIFFrames at the
        // end of the test.
        HGLOBAL pixels = nullptr;
        DWORD fw, fh, left, top, delay, disposal, user, local, interlaced;
        LONG ft;
        RGBQUAD pal[256];
        ASSERT_TRUE(px6_GetGIFFrame(i, &pixels, &fw, &fh, &left, &top, &delay, &disposal, &user, &local, &ft,
                                    &interlaced, pal, 0));
        const WalkedImage& im = walked.images[i];
        EXPECT_EQ(fw, im.width);
        EXPECT_EQ(fh, im.height);
        EXPECT_EQ(local, (im.packed & 0x80) ? 1u : 0u);
        const std::string text = SicleFrameText(info, i);
        // Rebuilds gifsicle's heading line with its optional parts in gifsicle's order: position,
        // interlaced, transparent. For example, a 4 x 2 frame at 1,2 with transparent index 3
        // gives "  + image #0 4x2 at 1,2 transparent 3". The closing newline makes an additional
        // attribute in gifsicle's text fail the match too.
        std::ostringstream first;
        first << "  + image #" << i << " " << fw << "x" << fh;
        if (left || top) first << " at " << left << "," << top;
        if (interlaced) first << " interlaced";
        if (ft >= 0) first << " transparent " << ft;
        first << "\n";
        // rfind with position 0 can match only at the start, which makes it a starts-with test.
        EXPECT_EQ(text.rfind(first.str(), 0), 0u) << first.str() << "in\n" << text;
        static const char* const kDisposal[] = {"none", "asis", "background", "previous"};
        // Works in both directions: a nonzero disposal must be named in the text, and for 0 the
        // words "disposal none" must be absent. The mask keeps the index inside the four names.
        EXPECT_EQ(text.find(std::string("disposal ") + kDisposal[disposal & 3]) != std::string::npos,
                  disposal != 0) << text;
        // The delay counts hundredths of a second, so 25 becomes "0.25s" and 105 becomes "1.05s";
        // %02u keeps the leading zero. A zero delay is left unchecked.
        if (delay) {
            char d[32];
            std::snprintf(d, sizeof d, "delay %u.%02us", static_cast<unsigned>(delay / 100),
                          static_cast<unsigned>(delay % 100));
            EXPECT_NE(text.find(d), std::string::npos) << d << " in\n" << text;
        }
        if (local) {
            EXPECT_NE(text.find("local color table [" + std::to_string(2u << (im.packed & 7)) + "]"),
                      std::string::npos) << text;
        }
        const uint8_t* p = static_cast<const uint8_t*>(GlobalLock(pixels));
        // Frame rows are stored without padding, so width times height bytes are the whole image.
        // The cast widens the product before it is multiplied.
        const Bytes indices(p, p + static_cast<size_t>(fw) * fh);
        GlobalUnlock(pixels);
        EXPECT_EQ(ToRgb(indices, pal), GiftopnmRgb(path, static_cast<int>(i))) << "frame " << i;
        // With ft at -1 no k matches and the whole palette must be opaque.
        for (int k = 0; k < 256; ++k) EXPECT_EQ(pal[k].rgbReserved, k == ft ? 0 : 255);
    }
    // The list outlives the source it was read from, so it is cleared explicitly and the empty
    // count confirmed.
    EXPECT_TRUE(px6_ClearGIFFrames());
    EXPECT_EQ(px6_GetGIFFrameCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, GifFrameOracle, ::testing::Values("anim.gif", "local_tables.gif"));

// ---- hand-made streams ----

TEST(GifReadStreams, SinglePixelClearThreeEnd) {
    Bytes f = GifHeader(1, 1, 4);
    // With code size 2 the roots are 0 to 3, clear is 4, end is 5 and codes start 3 bits wide. The
    // stream is clear, pixel 3, end: the shortest one that yields a pixel.
    AppendImage(f, 0, 0, 1, 1, 2, PackCodes({{4, 3}, {3, 3}, {5, 3}}));
    f.push_back(0x3B);
    const GifImage img = ReadGifBytes(f);
    ASSERT_TRUE(img.ok);
    EXPECT_EQ(img.error, 0u);
    EXPECT_EQ(img.pixels, Bytes({3}));
    EXPECT_EQ(img.transparent, -1);
    // Covers the entries past the four-colour table as well: they too must be opaque when no index
    // is transparent.
    for (const RGBQUAD& q : img.palette) EXPECT_EQ(q.rgbReserved, 255);
}

// Stored rows k = 0..9 of a 10-row interlaced image land on rows 0, 8, 4,
// 2, 6, 1, 3, 5, 7, 9; a bottom-up DIB holds them mirrored.
TEST(GifReadStreams, InterlacedRowOrder) {
    // Each pixel's value is its stored row number and the image is one pixel wide, so the output
    // shows directly where a stored row landed.
    Bytes pixels;
    for (uint8_t k = 0; k < 10; ++k) pixels.push_back(k);
    Bytes f = GifHeader(1, 10, 16);
    AppendImage(f, 0, 0, 1, 10, 4, PackCodes(RawCodes(pixels, 4)), 0, true);
    f.push_back(0x3B);
    const GifImage img = ReadGifBytes(f);
    ASSERT_TRUE(img.ok);
    // The four passes are every 8th row from 0 (0, 8), every 8th from 4 (4), every 4th from 2 (2,
    // 6) and every 2nd from 1 (1, 3, 5, 7, 9).
    const int order[10] = {0, 8, 4, 2, 6, 1, 3, 5, 7, 9};
    for (int k = 0; k < 10; ++k) EXPECT_EQ(img.pixels[order[k]], k) << k;
    const GifImage dib = ReadGifBytes(f, PX6_FORMAT_DIB);
    // A one-pixel row takes four bytes in the DIB, and picture row r lies at stored row 9 - r,
    // behind 1064 bytes of header and palette.
    for (int k = 0; k < 10; ++k) EXPECT_EQ(dib.pixels[1064 + 4 * (9 - order[k])], k) << k;
}

// The string table at work: repeats build long codes (and the code after
// the table's next free one, the KwKwK case); the code size grows to 12
// bits. Compared with giftopnm.
TEST(GifReadStreams, LongStringsAndKwKwKMatchNetpbm) {
    GIFTEST_NEED_TOOL(kGiftopnm);
    // 0, 0 0, 0 0 0 ... as codes 0, 258, 259, ... each the code just made.
    std::vector<std::pair<uint32_t, uint32_t>> codes = {{256, 9}, {0, 9}};
    // Codes 256 and 257 are clear and end, so 258 is the first free one. The total starts at 1 for
    // the single pixel of the opening code 0.
    uint32_t next = 258, size = 9, total = 1;
    while (next < 4095) {
        codes.emplace_back(next, size);
        total += next - 256;  // the string of code `next` has next - 256 bytes
        // The width must grow exactly when the decoder's does. Once 511 has been sent, next is 512
        // and the following code takes 10 bits; at 12 bits growth stops.
        if (++next == (1u << size) && size < 12) ++size;
    }
    codes.emplace_back(257, size);
    // The loop sends codes 258 to 4094, for 1 + 2 + ... + 3838 = 7,367,041 pixels. Dividing by
    // 1000 gives 7367 full rows, so the stream carries 41 pixels more than the image needs and
    // never too few.
    const uint32_t width = 1000, height = total / width;
    Bytes f = GifHeader(width, height, 256);
    AppendImage(f, 0, 0, width, height, 8, PackCodes(codes));
    f.push_back(0x3B);
    const std::string path = TempPath("kwkwk.gif");
    WriteFileBytes(path, f);
    const GifImage img = ReadGifBytes(f);
    const Bytes oracle = GiftopnmRgb(path);
    // The file is needed only by giftopnm and is removed before the first assertion, so a failing
    // read does not leave it behind.
    std::remove(path.c_str());
    ASSERT_TRUE(img.ok);
    EXPECT_EQ(img.error, 0u);
    EXPECT_EQ(img.pixels, Bytes(static_cast<size_t>(width) * height, 0));
    EXPECT_EQ(ToRgb(img.pixels, img.palette), oracle);
}

TEST(GifReadStreams, ExtensionsAndPalettesOfFrames) {
    Bytes f = GifHeader(8, 6, 8, 2);
    AppendLoop(f, 5);
    // Eight indices serve all three images, since 4 x 2, 8 x 1 and 2 x 4 each need exactly eight
    // pixels.
    const Bytes px = {1, 2, 3, 4, 5, 6, 7, 0};
    // This control block (transparent 3, delay 25, disposal 2) applies to the next image alone.
    // The second image has none, and its expected delay, disposal and transparency below are back
    // at 0, 0 and -1.
    AppendControl(f, 3, 25, 2);
    // The final 8 gives this frame a local table; the other two images fall back on the global
    // one.
    AppendImage(f, 1, 2, 4, 2, 3, PackCodes(RawCodes(px, 3)), 8);
    const uint8_t comment[] = {0x21, 0xFE, 3, 'a', 'b', 'c', 0};
    f.insert(f.end(), comment, comment + sizeof comment);
    AppendImage(f, 0, 0, 8, 1, 3, PackCodes(RawCodes(px, 3)));
    AppendControl(f, -1, 7, 1);
    f.push_back(0x00);  // a stray byte between blocks is skipped
    AppendImage(f, 0, 0, 2, 4, 3, PackCodes(RawCodes(px, 3)));
    f.push_back(0x3B);

    Source src(f);
    DWORD count = 0, w = 0, h = 0, loops = 0, bg = 0;
    LONG trans = 0;
    RGBQUAD global[256];
    ASSERT_TRUE(px6_ReadMultiFrameGIF(src.io, &count, &w, &h, &loops, &bg, &trans, global, 0));
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(loops, 5u);
    EXPECT_EQ(bg, 2u);
    EXPECT_EQ(global[3].rgbRed, 3);
    EXPECT_EQ(global[3].rgbGreen, 252);
    EXPECT_EQ(global[3].rgbReserved, 0);
    // The red of entry 1 tells which table a frame used: the helper's global table has red equal
    // to the index, here 1, while its local table has 254.
    struct Want {
        DWORD w, h, left, top, delay, disposal, local;
        LONG trans;
        uint8_t red1;  // red of palette entry 1
    } const want[3] = {{4, 2, 1, 2, 25, 2, 1, 3, 254}, {8, 1, 0, 0, 0, 0, 0, -1, 1}, {2, 4, 0, 0, 7, 1, 0, -1, 1}};
    for (DWORD i = 0; i < 3; ++i) {
        HGLOBAL pixels;
        DWORD fw, fh, left, top, delay, disposal, user, local, interlaced;
        LONG ft;
        RGBQUAD pal[256];
        ASSERT_TRUE(px6_GetGIFFrame(i, &pixels, &fw, &fh, &left, &top, &delay, &disposal, &user, &local, &ft,
                                    &interlaced, pal, 0));
        const Want& x = want[i];
        EXPECT_EQ(fw, x.w) << i;
        EXPECT_EQ(fh, x.h) << i;
        EXPECT_EQ(left, x.left) << i;
        EXPECT_EQ(top, x.top) << i;
        EXPECT_EQ(delay, x.delay) << i;
        EXPECT_EQ(disposal, x.disposal) << i;
        EXPECT_EQ(local, x.local) << i;
        EXPECT_EQ(ft, x.trans) << i;
        EXPECT_EQ(pal[1].rgbRed, x.red1) << i;
        for (int k = 0; k < 256; ++k) EXPECT_EQ(pal[k].rgbReserved, k == x.trans ? 0 : 255) << i << " " << k;
        const uint8_t* p = static_cast<const uint8_t*>(GlobalLock(pixels));
        // The product is 8 for each of the three frames, so the full pixel list is compared.
        EXPECT_EQ(Bytes(p, p + fw * fh), Bytes(px.begin(), px.begin() + fw * fh)) << i;
        GlobalUnlock(pixels);
    }
    HGLOBAL pixels;
    DWORD d[9];
    LONG ft;
    RGBQUAD pal[256];
    // Index 3 is one past the last frame. The next call uses a valid index with a null handle
    // pointer, and both must give the same argument error.
    EXPECT_FALSE(px6_GetGIFFrame(3, &pixels, &d[0], &d[1], &d[2], &d[3], &d[4], &d[5], &d[6], &d[7], &ft, &d[8],
                                 pal, 0));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    EXPECT_FALSE(px6_GetGIFFrame(0, nullptr, &d[0], &d[1], &d[2], &d[3], &d[4], &d[5], &d[6], &d[7], &ft, &d[8],
                                 pal, 0));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);

    // The dimension query: the first image's size, or the screen's with
    // flag 1; its local table, its transparent index.
    for (DWORD flags : {0u, 1u}) {
        // A new source per round is needed because the query moves the read position.
        Source s2(f);
        DWORD bits, inter;
        RGBQUAD dims[256];
        ASSERT_TRUE(px6_GetGIFDims(s2.io, &w, &h, &bits, &bg, &trans, dims, &inter, flags));
        EXPECT_EQ(w, flags ? 8u : 4u);
        EXPECT_EQ(h, flags ? 6u : 2u);
        EXPECT_EQ(bits, 3u);
        EXPECT_EQ(trans, 3);
        // Red 254 shows the local table is reported with either flag; flag 1 changes only the
        // size. Entry 9 lies past the eight-entry table and must be zero.
        EXPECT_EQ(dims[1].rgbRed, 254);
        EXPECT_EQ(dims[3].rgbReserved, 0);
        EXPECT_EQ(dims[9].rgbRed, 0);
    }
    px6_ClearGIFFrames();
}

// A file without any colour table reads with a gray ramp; the dimension
// query gives a zero palette.
TEST(GifReadStreams, NoColourTableGivesGrayRamp) {
    Bytes f = GifHeader(4, 1, 0);
    AppendImage(f, 0, 0, 4, 1, 8, PackCodes(RawCodes({0, 77, 200, 255}, 8)));
    f.push_back(0x3B);
    const GifImage img = ReadGifBytes(f);
    ASSERT_TRUE(img.ok);
    EXPECT_EQ(img.error, 0u);
    EXPECT_EQ(img.pixels, Bytes({0, 77, 200, 255}));
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(img.palette[i].rgbRed, i);
        EXPECT_EQ(img.palette[i].rgbBlue, i);
    }
    Source src(f);
    DWORD w, h, bits, bg, inter;
    LONG trans;
    RGBQUAD pal[256];
    // The fill makes a palette the query never wrote distinguishable from one it zeroed. Entry 77
    // is a good probe because a gray ramp would give 77 there.
    std::memset(pal, 0x55, sizeof pal);
    ASSERT_TRUE(px6_GetGIFDims(src.io, &w, &h, &bits, &bg, &trans, pal, &inter, 0));
    EXPECT_EQ(pal[77].rgbRed, 0);
}

// The index check follows the table of the image being decoded: a local
// table larger than the global one is valid, indices past a smaller local
// table are damage (12, the block still returned).
TEST(GifReadStreams, IndexRangeFollowsTheImagesTable) {
    // Zero for global or local means that table is absent. The pair with maxIndex 3 and 4 on a
    // four-colour table tests both sides of the limit, and with no table at all even 255 is valid
    // because the gray ramp fills 256 entries.
    struct Case {
        uint32_t global, local;
        uint8_t maxIndex;
        uint32_t want;
    } const cases[] = {{4, 16, 15, 0}, {16, 4, 5, PX_ERR_BADGIF}, {4, 0, 3, 0}, {4, 0, 4, PX_ERR_BADGIF},
                       {0, 0, 255, 0}};
    for (const Case& c : cases) {
        Bytes f = GifHeader(3, 1, c.global);
        // Code size 8 is used whatever the table size, since a smaller one could not express the
        // out-of-range index as a root code.
        AppendImage(f, 0, 0, 3, 1, 8, PackCodes(RawCodes({0, 1, c.maxIndex}, 8)), c.local);
        f.push_back(0x3B);
        const GifImage img = ReadGifBytes(f);
        ASSERT_TRUE(img.ok) << c.global << " " << c.local;
        EXPECT_EQ(img.error, c.want) << c.global << " " << c.local << " " << int(c.maxIndex);
        // An index out of range is reported but kept as it is in the pixels, not clamped or
        // replaced.
        EXPECT_EQ(img.pixels, Bytes({0, 1, c.maxIndex}));
    }
}

// Damaged and truncated data end the image with the rows decoded so far
// and no error; only a missing code size or first code is 3.
TEST(GifReadStreams, DamagedAndTruncatedDataEndCleanly) {
    using Codes = std::vector<std::pair<uint32_t, uint32_t>>;
    // Row 1 of a 4 x 2 image, code size 2: 1 2 3 1 (the table then holds
    // codes up to 6, the next free one is 7).
    const Codes row1 = {{4, 3}, {1, 3}, {2, 3}, {4, 3}, {3, 3}, {1, 3}};
    // The clear code inside row1 keeps the table small. After it, 3 and 1 add only code 6, so 7 is
    // the next free code and codes are still 3 bits wide when the tail begins.
    auto join = [&](Codes tail) {
        Codes c = row1;
        c.insert(c.end(), tail.begin(), tail.end());
        return c;
    };
    // In the KwKwK case the tail starts with 7, which is not yet in the table: it means the
    // previous string plus its own first pixel, 1 1. Adding it makes the next free code 8, so the
    // remaining codes 2, 1 and end are 4 bits wide and the second row becomes 1 1 2 1.
    struct Case {
        const char* name;
        Codes codes;
        Bytes want;
        uint32_t error;
    } const cases[] = {
        {"whole, with a KwKwK code", join({{7, 3}, {2, 4}, {1, 4}, {5, 4}}), {1, 2, 3, 1, 1, 1, 2, 1}, 0},
        {"code above the next free one", join({{4, 3}, {2, 3}, {7, 3}, {1, 3}}), {1, 2, 3, 1, 2, 0, 0, 0}, 0},
        {"end code after one row", join({{5, 3}}), {1, 2, 3, 1, 0, 0, 0, 0}, 0},
        {"first code after a clear not a root", join({{4, 3}, {6, 3}, {1, 3}}), {1, 2, 3, 1, 0, 0, 0, 0}, 0},
        {"codes run out", join({{2, 3}}), {1, 2, 3, 1, 2, 0, 0, 0}, 0},
        {"only clear codes", {{4, 3}, {4, 3}}, Bytes(8, 0), PX_ERR_READ},
    };
    for (const Case& c : cases) {
        Bytes f = GifHeader(4, 2, 4);
        AppendImage(f, 0, 0, 4, 2, 2, PackCodes(c.codes));
        f.push_back(0x3B);
        const GifImage img = ReadGifBytes(f);
        // Error and block are checked separately, because a stream with nothing but clear codes
        // sets an error and still returns a block, filled with zeros.
        EXPECT_EQ(img.error, c.error) << c.name;
        ASSERT_TRUE(img.ok) << c.name;
        EXPECT_EQ(img.pixels, c.want) << c.name;
    }
    // Every cut of a real file reads without a crash; cuts inside the
    // image data keep a prefix of the rows and no error.
    const Bytes file = ReadFileBytes(DataPath("still8.gif"));
    // The 6-byte signature and 7-byte screen descriptor make 13, a 256-colour table takes 768, and
    // the image descriptor 10. The assertion below confirms that the fixture has this layout, with
    // no extension before its image.
    const size_t codeSizeAt = 13 + 768 + 10;
    ASSERT_EQ(file[codeSizeAt - 10], 0x2C);
    const GifImage whole = ReadGifBytes(file);
    // Steps byte by byte through the headers and the start of the data, where the result changes,
    // then every 37 bytes to keep the run short.
    for (size_t cut = 0; cut < file.size(); cut += (cut < codeSizeAt + 16 ? 1 : 37)) {
        const Bytes part(file.begin(), file.begin() + static_cast<long>(cut));
        const GifImage img = ReadGifBytes(part);
        // A cut at codeSizeAt keeps the bytes before it, so the code size itself is missing and
        // the read must fail.
        if (cut <= codeSizeAt) {
            EXPECT_NE(img.error, 0u) << cut;
            continue;
        }
        // In these few cuts the first code may or may not be complete, so the outcome is left open
        // and only the read itself is exercised.
        if (cut < codeSizeAt + 8) continue;
        ASSERT_TRUE(img.ok) << cut;
        EXPECT_EQ(img.error, 0u) << cut;
        // Finds how far the cut image agrees with the whole one; everything after the first
        // difference must be zero, the value of rows never decoded.
        size_t same = 0;
        while (same < img.pixels.size() && img.pixels[same] == whole.pixels[same]) ++same;
        for (size_t i = same; i < img.pixels.size(); ++i) ASSERT_EQ(img.pixels[i], 0) << cut << " " << i;
    }
}

// The three numbers are the errors expected from px6_ReadGIF, px6_ReadMultiFrameGIF and
// px6_GetGIFDims in that order; 0 means the call must succeed.
struct BadFile {
    const char* name;
    Bytes file;
    uint32_t read, multi, dims;
};

std::vector<BadFile> BadFiles() {
    std::vector<BadFile> v;
    // Completes a header with an image filled with index 1 and the trailer. The default size
    // matches the 2 x 1 screens, so only the header differs from a valid file.
    auto image = [](Bytes f, uint32_t w = 2, uint32_t h = 1) {
        AppendImage(f, 0, 0, w, h, 2, PackCodes(RawCodes(Bytes(static_cast<size_t>(w) * h, 1), 2)));
        f.push_back(0x3B);
        return f;
    };
    v.push_back({"signature", image(Bytes{'G', 'I', 'X', '8', '9', 'a', 2, 0, 1, 0, 0, 0, 0}), PX_ERR_BADGIF,
                 PX_ERR_BADGIF, PX_ERR_BADGIF});
    // The multi-frame reader alone has a separate code for an unknown version; the other two
    // report a bad file.
    v.push_back({"version", image(GifHeader(2, 1, 4, 0, "90a")), PX_ERR_BADGIF, PX_ERR_GIFVERSION, PX_ERR_BADGIF});
    v.push_back({"short header", Bytes{'G', 'I', 'F', '8', '9'}, PX_ERR_BADGIF, PX_ERR_BADGIF, PX_ERR_READ});
    v.push_back({"short screen", Bytes{'G', 'I', 'F', '8', '9', 'a', 2, 0}, PX_ERR_BADGIF, PX_ERR_BADGIF,
                 PX_ERR_READ});
    v.push_back({"zero screen", image(GifHeader(0, 1, 4)), PX_ERR_BADGIF, PX_ERR_BADGIF, PX_ERR_BADGIF});
    v.push_back({"zero image", image(GifHeader(2, 1, 4), 0, 1), PX_ERR_BADGIF, PX_ERR_BADGIF, PX_ERR_BADGIF});
    {
        Bytes f = GifHeader(2, 1, 256);
        f.resize(13 + 100);
        v.push_back({"short global table", f, PX_ERR_BADGIF, PX_ERR_BADGIF, PX_ERR_BADGIF});
    }
    {
        Bytes f = GifHeader(2, 1, 4);
        // The packed byte 0x87 announces a local table of 256 entries, but only three bytes, a
        // single entry, follow.
        const uint8_t d[] = {0x2C, 0, 0, 0, 0, 2, 0, 1, 0, 0x87, 1, 2, 3};
        f.insert(f.end(), d, d + sizeof d);
        v.push_back({"short local table", f, PX_ERR_BADGIF, PX_ERR_BADGIF, PX_ERR_BADGIF});
    }
    {
        Bytes f = GifHeader(2, 1, 4);
        f.push_back(0x3B);
        // A file without images is a valid empty list for the multi-frame reader, while the other
        // two need a first image and fail.
        v.push_back({"no image", f, PX_ERR_READ, 0, PX_ERR_READ});
    }
    {
        Bytes f = GifHeader(2, 1, 4);
        const uint8_t d[] = {0x2C, 0, 0, 0, 0, 2, 0, 1, 0, 0};
        f.insert(f.end(), d, d + sizeof d);
        // The dimension query succeeds here because it reads no further than the image descriptor;
        // the damage lies behind it. The next two cases expect 0 for the same reason.
        v.push_back({"no code size", f, PX_ERR_READ, PX_ERR_READ, 0});
    }
    {
        Bytes f = GifHeader(2, 1, 4);
        AppendImage(f, 0, 0, 2, 1, 12, PackCodes(RawCodes({1, 1}, 2)));
        v.push_back({"code size 12", f, PX_ERR_BADGIF, PX_ERR_BADGIF, 0});
    }
    {
        // The pixel count, 65535 * 65535 = 4,294,836,225, still fits in 32 bits, so the case asks
        // for a huge block, not for a wrapped small one.
        Bytes f = GifHeader(65535, 65535, 4);
        AppendImage(f, 0, 0, 65535, 65535, 2, PackCodes(RawCodes({1, 1}, 2)));
        f.push_back(0x3B);
        v.push_back({"huge image", f, PX_ERR_OUTOFMEMORY, PX_ERR_OUTOFMEMORY, 0});
    }
    return v;
}

// Every malformed file fails with its code in each reader, cleanly (ASan
// watches the builds that run it).
TEST(GifReadErrors, MalformedFilesFailWithTheirCodes) {
    for (const BadFile& b : BadFiles()) {
        const GifImage img = ReadGifBytes(b.file);
        EXPECT_EQ(img.error, b.read) << b.name;
        {
            Source src(b.file);
            DWORD n, w, h, l, bg;
            LONG t;
            RGBQUAD pal[256];
            // The return value and the thread's error must agree: success exactly when the
            // expected code is 0.
            EXPECT_EQ(px6_ReadMultiFrameGIF(src.io, &n, &w, &h, &l, &bg, &t, pal, 0), b.multi == 0) << b.name;
            EXPECT_EQ(px6_GetLastError(), b.multi) << b.name;
        }
        {
            Source src(b.file);
            DWORD w, h, bits, bg, inter;
            LONG t;
            // The palette pointer may be null in this query, which must still succeed for the
            // cases that expect 0.
            EXPECT_EQ(px6_GetGIFDims(src.io, &w, &h, &bits, &bg, &t, nullptr, &inter, 0), b.dims == 0) << b.name;
            EXPECT_EQ(px6_GetLastError(), b.dims) << b.name;
        }
    }
    px6_ClearGIFFrames();
}

TEST(GifReadErrors, ArgumentsAndSources) {
    const Bytes file = ReadFileBytes(DataPath("still_colors4.gif"));
    DWORD w, h, bits, bg, inter, n, l;
    LONG t;
    RGBQUAD pal[256];
    EXPECT_EQ(px6_ReadGIF(nullptr, &w, &h, &t, pal, 0), nullptr);
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    // A non-null pointer to a zeroed buffer is no open source and gets its own code, distinct from
    // the one for null.
    char notOpen[64] = {};
    EXPECT_EQ(px6_ReadGIF(reinterpret_cast<HPXIO>(notOpen), &w, &h, &t, pal, 0), nullptr);
    EXPECT_EQ(px6_GetLastError(), PX_ERR_INVALIDIO);
    Source src(file);
    EXPECT_EQ(px6_ReadGIF(src.io, &w, &h, &t, nullptr, 0), nullptr);
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    // The two format flags exclude each other, so asking for both is an argument error.
    EXPECT_EQ(px6_ReadGIF(src.io, &w, &h, &t, pal, PX6_FORMAT_DIB | PX6_FORMAT_DIB_ROWS), nullptr);
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    EXPECT_FALSE(px6_GetGIFDims(src.io, &w, &h, &bits, &bg, nullptr, pal, &inter, 0));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);

    // The multi-frame reader clears the list even for a NULL source.
    {
        Source s2(file);
        ASSERT_TRUE(px6_ReadMultiFrameGIF(s2.io, &n, &w, &h, &l, &bg, &t, pal, 0));
        // The count must be 1 first, otherwise the 0 after the failed call would not prove that
        // the list was cleared.
        EXPECT_EQ(px6_GetGIFFrameCount(), 1u);
    }
    EXPECT_FALSE(px6_ReadMultiFrameGIF(nullptr, &n, &w, &h, &l, &bg, &t, pal, 0));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    EXPECT_EQ(px6_GetGIFFrameCount(), 0u);

    // The dimension query leaves the position after the first image's
    // descriptor: reading on without seeking back fails, with it succeeds.
    Source s3(file);
    ASSERT_TRUE(px6_GetGIFDims(s3.io, &w, &h, &bits, &bg, &t, pal, &inter, 0));
    EXPECT_EQ(px6_ReadGIF(s3.io, &w, &h, &t, pal, 0), nullptr);
    px6_Seek(s3.io, 0, 0);
    // The transparent index is optional for this reader, unlike in the dimension query above,
    // which refuses a null pointer for it. The returned block belongs to the caller.
    HGLOBAL block = px6_ReadGIF(s3.io, &w, &h, nullptr, pal, 0);
    ASSERT_NE(block, nullptr);
    GlobalFree(block);
}

// Progress after each row as (rows done, height); a cancel returns the
// block with the rows so far and 14; the frame list reader stops.
TEST(GifReadProgress, RowsReportedAndCancelKeepsRows) {
    const Bytes file = ReadFileBytes(DataPath("still8.gif"));
    // Read before any progress log is installed, so it holds the complete picture for comparison
    // with the cancelled one.
    const GifImage whole = ReadGifBytes(file);
    {
        pxtest::ScopedProgressLog progress;
        const GifImage img = ReadGifBytes(file);
        ASSERT_EQ(progress.log.calls.size(), img.height);
        for (DWORD r = 0; r < img.height; ++r)
            EXPECT_EQ(progress.log.calls[r], std::make_pair(uint32_t(r + 1), uint32_t(img.height)));
    }
    {
        pxtest::ScopedProgressLog progress(3);
        const GifImage img = ReadGifBytes(file);
        ASSERT_TRUE(img.ok);
        EXPECT_EQ(img.error, PX_ERR_CANCELLED);
        // Four rows are expected although the log is given 3: progress is reported after a row is
        // stored, so the row whose report cancels is kept as well. The rest of the block must be
        // zero.
        const size_t kept = 4 * static_cast<size_t>(img.width);
        EXPECT_TRUE(std::equal(img.pixels.begin(), img.pixels.begin() + static_cast<long>(kept),
                               whole.pixels.begin()));
        EXPECT_TRUE(std::all_of(img.pixels.begin() + static_cast<long>(kept), img.pixels.end(),
                                [](uint8_t b) { return b == 0; }));
        // The log is still in place, so this read is cancelled too. Here no partial result
        // survives: the call fails and the list stays empty.
        Source src(file);
        DWORD n, w, h, l, bg;
        LONG t;
        RGBQUAD pal[256];
        EXPECT_FALSE(px6_ReadMultiFrameGIF(src.io, &n, &w, &h, &l, &bg, &t, pal, 0));
        EXPECT_EQ(px6_GetLastError(), PX_ERR_CANCELLED);
        EXPECT_EQ(px6_GetGIFFrameCount(), 0u);
    }
}

}  // namespace
