// px6_ReadJPG through the public interface: every layout against djpeg,
// DIBs, aligned B G R rows, progress and cancellation, the passes of
// progressive display, and the eight EXIF orientations.
#include "jpeg_test_util.h"

namespace {

using namespace jpegtest;

// The caller owns block and must release it with GlobalFree, except when CallerAlloc supplied the
// memory. Width and height start at 0, so a refused read that leaves them alone gives an empty
// size.
struct WholeRead {
    HGLOBAL block = nullptr;
    DWORD width = 0, height = 0, error = 0;
};

WholeRead ReadWhole(const Bytes& file, DWORD bitsPerPixel, DWORD flags) {
    WholeRead r;
    HPXIO src = px6_OpenMemorySource(file.data(), static_cast<DWORD>(file.size()));
    r.block = px6_ReadJPG(src, &r.width, &r.height, bitsPerPixel, flags);
    // The error code is fetched before the source is closed, so a code set by closing cannot take
    // its place.
    r.error = px6_GetLastError();
    px6_CloseSource(src);
    return r;
}

// Treats the handle itself as the address of the data, with no GlobalLock, so it suits fixed
// blocks and the memory from CallerAlloc. The caller must pass an n that the block really holds,
// since nothing here checks it.
Bytes BlockBytes(HGLOBAL block, size_t n) {
    const uint8_t* p = static_cast<const uint8_t*>(block);
    return Bytes(p, p + n);
}

class JpegWholeReadTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!HaveTool(kDjpeg) || !HaveTool(kCjpeg)) GTEST_SKIP() << "djpeg/cjpeg are not installed";
    }
    // Writes the test pattern as a PNM file and has cjpeg turn it into a JPEG under dir_. EXPECT
    // is used because ASSERT needs a function returning void; after a failure the path is still
    // returned.
    std::string Cjpeg(const std::string& name, uint32_t w, uint32_t h, uint32_t channels, const std::string& options) {
        const std::string in = dir_.File(name + ".pnm"), out = dir_.File(name);
        WritePnm(in, Pattern(w, h, channels));
        EXPECT_TRUE(RunShell(std::string(kCjpeg) + " " + options + " -outfile '" + out + "' '" + in + "'"));
        return out;
    }
    TempDir dir_;
};

TEST_F(JpegWholeReadTest, PackedLayoutsEqualDjpeg) {
    struct Case {
        const char* name;
        std::string file;
        DWORD bitsPerPixel, flags;
        const char* djpegOptions;
    };
    // 45 x 31 is no multiple of a block or MCU: with 2x2 sampling the MCU is 16 x 16, so 48 x 32
    // pixels are coded and the surplus must be cut off.
    const std::vector<Case> cases = {
        {"rgb 4:2:0", Cjpeg("a.jpg", 45, 31, 3, "-sample 2x2"), 24, 0, ""},
        {"rgb progressive", Cjpeg("b.jpg", 45, 31, 3, "-progressive"), 24, 0, ""},
        {"gray 8", Cjpeg("c.jpg", 45, 31, 1, "-grayscale"), 8, 0, ""},
        {"gray to 24", Cjpeg("d.jpg", 45, 31, 1, "-grayscale"), 24, 0, "-rgb"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes file = ReadFile(c.file);
        const WholeRead r = ReadWhole(file, c.bitsPerPixel, c.flags);
        ASSERT_NE(r.block, nullptr);
        EXPECT_EQ(r.error, 0u);
        Image ref = Djpeg(c.file, c.djpegOptions);
        if (c.bitsPerPixel == 24 && ref.channels == 1) {
            Image rgb{ref.width, ref.height, 3, {}};
            for (uint8_t v : ref.pixels) rgb.pixels.insert(rgb.pixels.end(), {v, v, v});
            ref = rgb;
        }
        EXPECT_EQ(r.width, ref.width);
        EXPECT_EQ(r.height, ref.height);
        EXPECT_EQ(BlockBytes(r.block, ref.pixels.size()), ref.pixels);
        GlobalFree(r.block);
    }
}

TEST_F(JpegWholeReadTest, AlignedBgrRowsAndDibs) {
    // At width 5 padding shows in both layouts: RGB rows grow from 15 to 16 bytes, gray rows from
    // 5 to 8.
    const std::string rgbFile = Cjpeg("rgb.jpg", 5, 7, 3, "-sample 1x1");
    const std::string grayFile = Cjpeg("gray.jpg", 5, 7, 1, "-grayscale");
    const Image rgb = Djpeg(rgbFile), gray = Djpeg(grayFile);

    // Width 5, 24 bits, flag 8: rows of 16 bytes in B G R order.
    WholeRead r = ReadWhole(ReadFile(rgbFile), 24, 0x8);
    ASSERT_NE(r.block, nullptr);
    const uint8_t* p = static_cast<const uint8_t*>(r.block);
    // The index 2 - c reverses the channels of a pixel. For x = 1, y = 1, c = 0 the byte at 16 + 3
    // = 19 must equal reference byte 6 * 3 + 2 = 20, the blue sample.
    for (uint32_t y = 0; y < 7; ++y)
        for (uint32_t x = 0; x < 5; ++x)
            for (uint32_t c = 0; c < 3; ++c)
                ASSERT_EQ(p[y * 16 + x * 3 + c], rgb.pixels[(y * 5 + x) * 3 + (2 - c)]) << x << "," << y;
    GlobalFree(r.block);

    // Gray with flag 8: padded rows, bytes as decoded.
    r = ReadWhole(ReadFile(grayFile), 8, 0x8);
    ASSERT_NE(r.block, nullptr);
    p = static_cast<const uint8_t*>(r.block);
    for (uint32_t y = 0; y < 7; ++y) EXPECT_EQ(Bytes(p + y * 8, p + y * 8 + 5), Bytes(gray.pixels.begin() + y * 5, gray.pixels.begin() + y * 5 + 5));
    GlobalFree(r.block);

    // DIBs: a gray file gives 8 bits with 256 gray entries whatever depth
    // was asked; RGB gives 24 bits; rows bottom-up, B G R.
    struct DibCase {
        const std::string* file;
        DWORD bitsPerPixel;
        uint16_t bitCount;
        const Image* ref;
    };
    const DibCase dibs[] = {{&grayFile, 24, 8, &gray}, {&grayFile, 8, 8, &gray}, {&rgbFile, 24, 24, &rgb}};
    for (const DibCase& c : dibs) {
        r = ReadWhole(ReadFile(*c.file), c.bitsPerPixel, 0x2);
        ASSERT_NE(r.block, nullptr);
        const auto* h = static_cast<const BITMAPINFOHEADER*>(r.block);
        EXPECT_EQ(h->biSize, 40u);
        EXPECT_EQ(h->biWidth, 5);
        EXPECT_EQ(h->biHeight, 7);
        ASSERT_EQ(h->biBitCount, c.bitCount);
        const uint8_t* base = static_cast<const uint8_t*>(r.block) + 40;
        const uint32_t channels = c.bitCount / 8;
        if (channels == 1) {
            EXPECT_EQ(h->biClrUsed, 256u);
            for (int i = 0; i < 256; ++i) {
                EXPECT_EQ(base[i * 4], i);
                EXPECT_EQ(base[i * 4 + 1], i);
                EXPECT_EQ(base[i * 4 + 2], i);
            }
            base += 1024;
        }
        // Rounds up to a multiple of 4: one channel gives (5 + 3) & ~3 = 8, three give (15 + 3) &
        // ~3 = 16.
        const uint32_t rowBytes = (5 * channels + 3) & ~3u;
        // Row y of the image lies at row 6 - y of the DIB, so y = 0 is the last one stored. Gray
        // has a single byte per pixel and needs no channel swap.
        for (uint32_t y = 0; y < 7; ++y)
            for (uint32_t x = 0; x < 5; ++x)
                for (uint32_t k = 0; k < channels; ++k)
                    ASSERT_EQ(base[(6 - y) * rowBytes + x * channels + k],
                              c.ref->pixels[(y * 5 + x) * channels + (channels == 3 ? 2 - k : 0)]);
        GlobalFree(r.block);
    }

    // CMYK with flag 2: a 24-bit DIB.
    const Bytes cmyk = WriteJpeg(Pattern(6, 4, 4), 90);
    r = ReadWhole(cmyk, 32, 0x2);
    ASSERT_NE(r.block, nullptr);
    EXPECT_EQ(static_cast<const BITMAPINFOHEADER*>(r.block)->biBitCount, 24);
    GlobalFree(r.block);
    // CMYK kept as 32 bits equals the line reader's rows.
    r = ReadWhole(cmyk, 32, 0x1);
    ASSERT_NE(r.block, nullptr);
    EXPECT_EQ(BlockBytes(r.block, 6 * 4 * 4), ReadLines(cmyk, 32, 0x1).image.pixels);
    GlobalFree(r.block);
}

TEST_F(JpegWholeReadTest, RefusedArguments) {
    const Bytes file = ReadFile(Cjpeg("a.jpg", 8, 8, 3, ""));
    struct Case {
        DWORD bitsPerPixel, flags, error;
    };
    // 0xA joins flag 8 with flag 2, which may not be combined, and 16 is not an accepted depth.
    // The depth 8 works for gray files but not for this color one, and that refusal carries the
    // JPEG library's code instead.
    const Case cases[] = {{24, 0xA, PX_ERR_BADARG}, {16, 0, PX_ERR_BADARG}, {8, 0, PX_ERR_JPEGLIB}};
    for (const Case& c : cases) {
        const WholeRead r = ReadWhole(file, c.bitsPerPixel, c.flags);
        EXPECT_EQ(r.block, nullptr);
        EXPECT_EQ(r.error, c.error);
    }
    DWORD w, h;
    EXPECT_EQ(px6_ReadJPG(nullptr, &w, &h, 24, 0), nullptr);
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    const Bytes junk = {0, 1, 2, 3};
    EXPECT_EQ(ReadWhole(junk, 24, 0).error, PX_ERR_JPEGLIB);
}

struct CallerBlocks {
    std::vector<std::vector<uint8_t>*> blocks;
    std::vector<DWORD> sizes;
};

// Receives the address of a CallerBlocks as user. A size of 0 still gets one byte, so the returned
// pointer is usable, while sizes records the number asked for. The 0xEE fill makes bytes the
// reader fails to write stand out.
void* PX6_CALL CallerAlloc(DWORD size, UINT_PTR user) {
    auto* c = reinterpret_cast<CallerBlocks*>(user);
    c->blocks.push_back(new std::vector<uint8_t>(size ? size : 1, 0xEE));
    c->sizes.push_back(size);
    return c->blocks.back()->data();
}

// Reports success without releasing anything, so a block stays readable and is not deleted twice
// if the library frees it.
BOOL PX6_CALL CallerFree(void*, UINT_PTR) { return TRUE; }

TEST_F(JpegWholeReadTest, CallerAllocationCallbacksGetTheBlock) {
    const std::string path = Cjpeg("cb.jpg", 7, 5, 3, "-sample 1x1");
    const Image ref = Djpeg(path);
    CallerBlocks caller;
    px6_SetFileReadAllocCallbacks(CallerAlloc, nullptr, CallerFree, reinterpret_cast<UINT_PTR>(&caller));
    const WholeRead rows = ReadWhole(ReadFile(path), 24, 0);
    const WholeRead dib = ReadWhole(ReadFile(path), 24, 0x2);
    // The callbacks are removed before the assertions, because a failed ASSERT returns at once and
    // would leave them pointing at the dead local caller.
    px6_SetFileReadAllocCallbacks(nullptr, nullptr, nullptr, 0);
    ASSERT_EQ(caller.blocks.size(), 2u);
    // Packed rows straight into the caller's block.
    EXPECT_EQ(rows.block, static_cast<HGLOBAL>(caller.blocks[0]->data()));
    EXPECT_EQ(caller.sizes[0], 7u * 5 * 3);
    EXPECT_EQ(BlockBytes(rows.block, ref.pixels.size()), ref.pixels);
    // The DIB in the caller's block: header, then bottom-up B G R rows.
    EXPECT_EQ(dib.block, static_cast<HGLOBAL>(caller.blocks[1]->data()));
    // A row of 7 RGB pixels takes 21 bytes, padded to 24. Five rows and the header make 160 bytes,
    // with no color table.
    EXPECT_EQ(caller.sizes[1], 40u + 24 * 5);
    const auto* h = static_cast<const BITMAPINFOHEADER*>(dib.block);
    EXPECT_EQ(h->biBitCount, 24);
    const uint8_t* bottom = static_cast<const uint8_t*>(dib.block) + 40;
    EXPECT_EQ(bottom[0], ref.pixels[4 * 7 * 3 + 2]);
    for (auto* b : caller.blocks) delete b;
}

// Stores the latest progress value in the DWORD behind user. Nonzero lets the read go on and 0
// stops it, so 9 continues and 10 cancels.
INT PX6_CALL StopAtRowTen(DWORD done, DWORD, UINT_PTR user) {
    *reinterpret_cast<DWORD*>(user) = done;
    return done < 10 ? 1 : 0;
}

TEST_F(JpegWholeReadTest, CancelAtRowTenKeepsTheRowsRead) {
    const std::string path = Cjpeg("p.jpg", 40, 100, 3, "");
    DWORD last = 0;
    px6_SetCallback(StopAtRowTen, reinterpret_cast<UINT_PTR>(&last));
    const WholeRead r = ReadWhole(ReadFile(path), 24, 0);
    px6_SetCallback(nullptr, 0);
    // A cancelled read still returns its block, unlike a refused one, so the caller must free it.
    ASSERT_NE(r.block, nullptr);
    EXPECT_EQ(r.error, PX_ERR_CANCELLED);
    EXPECT_EQ(last, 10u);
    const Image ref = Djpeg(path);
    const size_t rowBytes = 40 * 3;
    const Bytes got = BlockBytes(r.block, rowBytes * 100);
    // The row reported as 10 is kept as well: rows 0 to 10 make 11 * 120 = 1320 valid bytes. The
    // other 89 rows must be zero rather than leftover memory.
    EXPECT_EQ(Bytes(got.begin(), got.begin() + 11 * rowBytes), Bytes(ref.pixels.begin(), ref.pixels.begin() + 11 * rowBytes));
    EXPECT_EQ(Bytes(got.begin() + 11 * rowBytes, got.end()), Bytes(89 * rowBytes, 0));
    GlobalFree(r.block);
}

struct PassLog {
    int calls = 0;
    int stopAt = 0;  // 0: never stop
    std::vector<DWORD> scans;
    Bytes first;
};

INT PX6_CALL OnPass(void* pixels, DWORD width, DWORD height, DWORD bitsPerPixel, DWORD scan, UINT_PTR user) {
    PassLog* log = reinterpret_cast<PassLog*>(user);
    ++log->calls;
    log->scans.push_back(scan);
    if (log->calls == 1) log->first = BlockBytes(pixels, static_cast<size_t>(width) * height * bitsPerPixel / 8);
    // With stopAt 0 the answer is 1 each time; with stopAt 1 the first call already returns 0 and
    // ends the read.
    return log->stopAt && log->calls >= log->stopAt ? 0 : 1;
}

TEST_F(JpegWholeReadTest, ProgressiveDisplayPasses) {
    const std::string path = Cjpeg("prog.jpg", 48, 40, 3, "-progressive");
    const Bytes file = ReadFile(path);
    PassLog all;
    px6_SetJPGProgressiveReadCallback(OnPass, reinterpret_cast<UINT_PTR>(&all));
    WholeRead r = ReadWhole(file, 24, 0x20);
    ASSERT_NE(r.block, nullptr);
    EXPECT_EQ(r.error, 0u);
    EXPECT_GT(all.calls, 1);
    EXPECT_EQ(BlockBytes(r.block, 48 * 40 * 3), Djpeg(path).pixels);
    GlobalFree(r.block);
    for (size_t i = 1; i < all.scans.size(); ++i) EXPECT_GE(all.scans[i], all.scans[i - 1]);

    // Stopping at the first pass: no error, the first pass's image.
    PassLog once;
    once.stopAt = 1;
    px6_SetJPGProgressiveReadCallback(OnPass, reinterpret_cast<UINT_PTR>(&once));
    r = ReadWhole(file, 24, 0x20);
    px6_SetJPGProgressiveReadCallback(nullptr, 0);
    ASSERT_NE(r.block, nullptr);
    // Stopping here counts as success, whereas a stop through px6_SetCallback gives
    // PX_ERR_CANCELLED.
    EXPECT_EQ(r.error, 0u);
    EXPECT_EQ(once.calls, 1);
    EXPECT_EQ(BlockBytes(r.block, 48 * 40 * 3), once.first);
    // Gives the check above its meaning: if the first pass already equalled the full image, an
    // ignored stop would go unnoticed.
    EXPECT_NE(once.first, Djpeg(path).pixels);
    GlobalFree(r.block);
}

// The upright image of a stored one for an EXIF orientation.
Image Upright(const Image& s, int orientation) {
    const bool swap = orientation >= 5;
    Image o{swap ? s.height : s.width, swap ? s.width : s.height, s.channels, Bytes(s.pixels.size())};
    const uint32_t W = s.width, H = s.height;
    for (uint32_t y = 0; y < o.height; ++y)
        for (uint32_t x = 0; x < o.width; ++x) {
            uint32_t sx = x, sy = y;
            switch (orientation) {
                case 2: sx = W - 1 - x; break;
                case 3: sx = W - 1 - x; sy = H - 1 - y; break;
                case 4: sy = H - 1 - y; break;
                case 5: sx = y; sy = x; break;
                // A quarter turn clockwise: the upright corner (0, 0) comes from sx = 0, sy = 15
                // in a 32 x 16 image, the stored bottom left.
                case 6: sx = y; sy = H - 1 - x; break;
                case 7: sx = W - 1 - y; sy = H - 1 - x; break;
                case 8: sx = W - 1 - y; sy = x; break;
                default: break;
            }
            for (uint32_t c = 0; c < s.channels; ++c)
                o.pixels[(y * o.width + x) * s.channels + c] = s.pixels[(sy * W + sx) * s.channels + c];
        }
    return o;
}

TEST_F(JpegWholeReadTest, EightExifOrientations) {
    JPEGTEST_NEED_TOOL(kExiftool);
    const std::string base = Cjpeg("o.jpg", 32, 16, 3, "-sample 2x2");
    const Image stored = Djpeg(base);
    // Indexed by orientation. Entry 0 is a filler and entry 1 needs no turn, so neither is passed
    // to jpegtran.
    const std::string jpegtranOps[9] = {"", "", "-flip horizontal", "-rotate 180", "-flip vertical",
                                        "-transpose", "-rotate 90", "-transverse", "-rotate 270"};
    for (int n = 1; n <= 8; ++n) {
        SCOPED_TRACE(n);
        const std::string path = dir_.File("o" + std::to_string(n) + ".jpg");
        // The # makes exiftool take the orientation as a number, and -o writes a new file, so base
        // stays untouched for the next round.
        ASSERT_TRUE(RunShell(std::string(kExiftool) + " -q -Orientation#=" + std::to_string(n) + " -o '" + path +
                             "' '" + base + "'"));
        const WholeRead r = ReadWhole(ReadFile(path), 24, 0x40);
        ASSERT_NE(r.block, nullptr);
        EXPECT_EQ(r.error, 0u);
        const Image want = Upright(stored, n);
        EXPECT_EQ(r.width, want.width);
        EXPECT_EQ(r.height, want.height);
        EXPECT_EQ(BlockBytes(r.block, want.pixels.size()), want.pixels);
        GlobalFree(r.block);
        // jpegtran's turn of the same file (sizes are whole MCUs, so the
        // transform is perfect) decodes to nearly the same pixels: the
        // decoder's rounding differs after a transposition.
        if (n > 1 && HaveTool("/usr/bin/jpegtran")) {
            const std::string t = dir_.File("t" + std::to_string(n) + ".jpg");
            ASSERT_TRUE(RunShell("/usr/bin/jpegtran " + jpegtranOps[n] + " -outfile '" + t + "' '" + base + "'"));
            const Image turned = Djpeg(t);
            EXPECT_EQ(turned.width, want.width);
            EXPECT_LE(MaxDiff(turned.pixels, want.pixels), 8);
        }
    }
    // With flag 8 the image stays as stored.
    const std::string six = dir_.File("o6.jpg");
    // 0x48 is 0x40 with 8. Orientation 6 would give 16 x 32 if the turn were applied, so the size
    // alone shows that it was not.
    const WholeRead r = ReadWhole(ReadFile(six), 24, 0x48);
    ASSERT_NE(r.block, nullptr);
    EXPECT_EQ(r.width, 32u);
    EXPECT_EQ(r.height, 16u);
    GlobalFree(r.block);
}

}  // namespace
