// The JPEG writer through the public interface: what djpeg, rdjpgcom and
// exiftool find in the files we write, the writer's flags and settings, and
// its failures.
#include "jpeg_test_util.h"

#include <cmath>
#include <numeric>

namespace {

using namespace jpegtest;

// Clears the thread's output lists, profile and settings between tests.
class JpegWriteTest : public ::testing::Test {
protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }
    // Runs before and after each test, since the settings outlive a single write. Dropping the
    // callback also matters because its user value can be the address of a test's local variable.
    static void Reset() {
        px6_ClearJPGOutputMarkers();
        px6_ClearJPGOutputText();
        px6_SetOutputICCProfile(nullptr, 0, 0);
        // As SettingsReachTheEncoder shows, a NULL array brings back libjpeg's own factors but
        // also sets an error code, so a test must read the error right after the call it checks.
        px6_SetJPGDownsampleFactors(nullptr, nullptr);
        px6_SetJPGSmoothingFactor(0);
        px6_SetJPGDCT(0);
        px6_SetCallback(nullptr, 0);
    }
    TempDir dir_;
};

// Root-mean-square difference of two sample runs.
double Rms(const Bytes& a, const Bytes& b) {
    // Runs of different or no length give 1e9, which exceeds every limit used here; this also
    // avoids a read past the end and a division by zero.
    if (a.size() != b.size() || a.empty()) return 1e9;
    double s = 0;
    // For {10, 20} and {13, 24} the squares 9 and 16 sum to 25, and the root of 25 / 2 is about
    // 3.54.
    for (size_t i = 0; i < a.size(); ++i) s += (double(a[i]) - b[i]) * (double(a[i]) - b[i]);
    return std::sqrt(s / a.size());
}

// The sampling byte (h << 4 | v) of every component in the frame header.
std::vector<uint8_t> SamplingFactors(const Bytes& file) {
    for (const Segment& s : HeaderSegments(file)) {
        // Looks for the frame header, C0 for baseline and C2 for progressive files. Without one
        // the result is empty, which matches no expected list.
        if (s.code != 0xC0 && s.code != 0xC2) continue;
        std::vector<uint8_t> f;
        // The payload holds precision, height and width in bytes 0 to 4 and the component count in
        // byte 5. Three bytes per component follow, id, sampling and table number, so the sampling
        // byte of the second component is at 6 + 3 + 1 = 10.
        for (size_t c = 0; c < s.payload[5]; ++c) f.push_back(s.payload[6 + 3 * c + 1]);
        return f;
    }
    return {};
}

TEST_F(JpegWriteTest, DjpegDecodesWhatWeWrite) {
    JPEGTEST_NEED_TOOL(kDjpeg);
    // 8 x 8 blocks of one value survive quality 100 exactly.
    Image blocks{32, 16, 1, Bytes(32 * 16)};
    // The largest value is 3 * 60 + 25 = 205, so the cast loses nothing. A flat block has a DC
    // coefficient alone, and at quality 100 its quantizer step is 1.
    for (uint32_t y = 0; y < 16; ++y)
        for (uint32_t x = 0; x < 32; ++x) blocks.pixels[y * 32 + x] = static_cast<uint8_t>(((x / 8) * 60 + (y / 8) * 25));
    struct Case {
        const char* name;
        Image image;
        DWORD quality;
        // The limits for RGB are wider than for gray because color conversion rounds and chroma is
        // stored at half resolution by default.
        double maxRms;
    } cases[] = {
        {"gray blocks at 100 are exact", blocks, 100, 0.0},
        {"gray at 90", Smooth(61, 37, 1), 90, 2.0},
        {"rgb at 90", Smooth(61, 37, 3), 90, 3.0},
        {"rgb at 100", Smooth(61, 37, 3), 100, 2.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes file = WriteJpeg(c.image, c.quality);
        ASSERT_FALSE(file.empty());
        const std::string path = dir_.File("w.jpg");
        WriteFile(path, file);
        Image decoded = Djpeg(path);
        ASSERT_EQ(decoded.width, c.image.width);
        ASSERT_EQ(decoded.height, c.image.height);
        ASSERT_EQ(decoded.channels, c.image.channels);
        EXPECT_LE(Rms(decoded.pixels, c.image.pixels), c.maxRms);
        if (c.maxRms == 0.0) {
            EXPECT_EQ(decoded.pixels, c.image.pixels);
        }
    }
}

TEST_F(JpegWriteTest, LineWriterAndWholeBufferWriteTheSameFile) {
    Image im = Pattern(40, 9, 3);
    Bytes whole = WriteJpeg(im, 80);
    Bytes lines = WriteToMemory([&](HPXIO dest) {
        JpegWriteHandle* w = px6_InitWriteJPGLines(dest, 40, 9, 80, 24, nullptr, 0);
        if (!w) return false;
        for (uint32_t y = 0; y < 9; ++y)
            if (!px6_WriteNextJPGLine(w, im.pixels.data() + y * 120)) return false;
        return px6_DestroyWriteJPGLines(w) != FALSE;
    });
    // Two failed writes would both be empty and compare equal, so this check has to accompany the
    // next one.
    EXPECT_FALSE(whole.empty());
    EXPECT_EQ(whole, lines);
}

TEST_F(JpegWriteTest, FlagsAndQualityClampGiveTheExpectedFiles) {
    Image rgb = Pattern(33, 17, 3);
    Image bgr = rgb;
    for (size_t p = 0; p < bgr.pixels.size(); p += 3) std::swap(bgr.pixels[p], bgr.pixels[p + 2]);
    const Bytes bgrBefore = bgr.pixels;
    Image bottomUp = rgb;
    // Row y goes to 16 - y, so row 0 ends up last; a row has 33 * 3 = 99 bytes.
    for (uint32_t y = 0; y < rgb.height; ++y)
        std::copy_n(rgb.pixels.begin() + y * 99, 99, bottomUp.pixels.begin() + (rgb.height - 1 - y) * 99);

    const Bytes reference = WriteJpeg(rgb, 75);
    EXPECT_EQ(WriteJpeg(bgr, 75, PX6_JPGWRITE_BGR), reference);
    EXPECT_EQ(bgr.pixels, bgrBefore);  // the caller's rows stay as they were
    EXPECT_EQ(WriteJpeg(bottomUp, 75, PX6_JPGWRITE_BOTTOM_UP), reference);
    EXPECT_EQ(WriteJpeg(rgb, 0), WriteJpeg(rgb, 1));
    EXPECT_EQ(WriteJpeg(rgb, 101), WriteJpeg(rgb, 100));
    // Quality is unsigned: this value is clamped down to 100, not read as -1 and raised to 1.
    EXPECT_EQ(WriteJpeg(rgb, 0xFFFFFFFFu), WriteJpeg(rgb, 100));
    EXPECT_NE(WriteJpeg(rgb, 1), WriteJpeg(rgb, 100));

    // Progressive and without JFIF header.
    Bytes progressive = WriteJpeg(rgb, 75, PX6_JPGWRITE_PROGRESSIVE);
    HPXIO src = px6_OpenMemorySource(progressive.data(), static_cast<DWORD>(progressive.size()));
    DWORD w, h, bpp, cs, coding = 0;
    EXPECT_TRUE(px6_GetJPGDims(src, &w, &h, &bpp, &cs, &coding, nullptr, 0));
    EXPECT_EQ(coding, 1u);
    px6_CloseSource(src);
    std::vector<Segment> withJfif = HeaderSegments(reference);
    ASSERT_FALSE(withJfif.empty());
    EXPECT_EQ(withJfif[0].code, 0xE0);
    for (const Segment& s : HeaderSegments(WriteJpeg(rgb, 75, PX6_JPGWRITE_NO_JFIF))) EXPECT_NE(s.code, 0xE0);
}

TEST_F(JpegWriteTest, YcbcrAndYcckRowsAreStoredAsGiven) {
    // Rows already in Y, Cb, Cr (as the reader delivers them with its flag 4)
    // give the same image as the RGB rows they came from.
    Image rgb = Smooth(24, 16, 3);
    Bytes file = WriteJpeg(rgb, 95);
    LineRead ycc = ReadLines(file, 24, PX6_JPGREAD_KEEP_YCBCR);
    ASSERT_TRUE(ycc.ok);
    Bytes again = WriteJpeg(ycc.image, 95, PX6_JPGWRITE_YCBCR);
    LineRead a = ReadLines(file, 24, 0), b = ReadLines(again, 24, 0);
    ASSERT_TRUE(a.ok && b.ok);
    // The second write is lossy again, so the images are compared within a limit rather than byte
    // by byte.
    EXPECT_LE(Rms(a.image.pixels, b.image.pixels), 2.0);

    // 32-bit YCCK rows: the header query reports YCCK (5), CMYK rows CMYK (4).
    Image four = Pattern(24, 16, 4);
    for (DWORD flags : {DWORD(0), DWORD(PX6_JPGWRITE_YCCK)}) {
        Bytes f = WriteJpeg(four, 90, flags);
        HPXIO src = px6_OpenMemorySource(f.data(), static_cast<DWORD>(f.size()));
        DWORD w, h, bpp, cs = 0;
        EXPECT_TRUE(px6_GetJPGDims(src, &w, &h, &bpp, &cs, nullptr, nullptr, 0));
        EXPECT_EQ(bpp, 32u);
        EXPECT_EQ(cs, flags ? 5u : 4u);
        px6_CloseSource(src);
    }
}

TEST_F(JpegWriteTest, HeaderCarriesCommentsMarkersAndIccChunksInOrder) {
    ASSERT_TRUE(px6_AddJPGOutputText("A"));
    ASSERT_TRUE(px6_AddJPGOutputText(""));  // empty: not written
    ASSERT_TRUE(px6_AddJPGOutputText("second comment"));
    const BYTE app1[] = {'h', 'e', 'l', 'l', 'o'};
    const BYTE app13[] = {'x'};
    ASSERT_TRUE(px6_AddJPGOutputMarker(app1, sizeof app1, 0xE1));
    ASSERT_TRUE(px6_AddJPGOutputMarker(app13, sizeof app13, 0xED));
    // Too long for one segment: 65533 payload bytes less 14 for the chunk header leave 65519 of
    // profile, so 70000 bytes split into 65519 and 4481.
    Bytes profile(70000);
    std::iota(profile.begin(), profile.end(), 0);
    // 70000 is 0x00011170, hence the bytes 00 01 11 70 here. The rest keeps the pattern from iota,
    // which wraps to 0 after 255.
    profile[0] = 0;  // a profile starts with its own big-endian size
    profile[1] = 0x01;
    profile[2] = 0x11;
    profile[3] = 0x70;
    ASSERT_TRUE(px6_SetOutputICCProfile(profile.data(), static_cast<DWORD>(profile.size()), 0));

    Image im = Pattern(16, 16, 3);
    Bytes file = WriteJpeg(im, 75);
    std::vector<Segment> segs = HeaderSegments(file);
    std::vector<uint8_t> codes;
    for (const Segment& s : segs) codes.push_back(s.code);
    // Eight covers the seven expected segments and at least one more after them, and it keeps
    // std::equal and the segs indexes below within range.
    ASSERT_GE(codes.size(), 8u);
    const std::vector<uint8_t> expectStart = {0xE0, 0xFE, 0xFE, 0xE1, 0xED, 0xE2, 0xE2};
    EXPECT_TRUE(std::equal(expectStart.begin(), expectStart.end(), codes.begin()));
    EXPECT_EQ(segs[1].payload, Bytes({'A'}));
    EXPECT_EQ(std::string(segs[2].payload.begin(), segs[2].payload.end()), "second comment");
    EXPECT_EQ(segs[3].payload, Bytes(app1, app1 + sizeof app1));
    EXPECT_EQ(segs[4].payload, Bytes(app13, app13 + 1));
    // Chunks: "ICC_PROFILE\0", sequence, count, then the profile's bytes.
    Bytes joined;
    for (int k = 0; k < 2; ++k) {
        const Bytes& p = segs[5 + k].payload;
        ASSERT_GE(p.size(), 14u);
        // The length 12 is given because the name ends in a NUL that counts as part of it; built
        // from the bare literal, the string would stop before it.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(p.data()), 12), std::string("ICC_PROFILE\0", 12));
        EXPECT_EQ(p[12], k + 1);
        EXPECT_EQ(p[13], 2);
        joined.insert(joined.end(), p.begin() + 14, p.end());
    }
    // The length field is 16 bits and counts its own two bytes, so 65535 - 2 = 65533 is the
    // fullest a segment can be.
    EXPECT_EQ(segs[5].payload.size(), 65533u);
    EXPECT_EQ(joined, profile);

    // The tools agree.
    const std::string path = dir_.File("m.jpg");
    WriteFile(path, file);
    if (HaveTool(kRdjpgcom)) {
        EXPECT_EQ(Capture(std::string(kRdjpgcom) + " '" + path + "'"), "A\nsecond comment\n");
    }
    if (HaveTool(kExiftool)) {
        // exiftool's list of segments, in file order.
        const std::string v = Capture(std::string(kExiftool) + " -v3 '" + path + "' 2>/dev/null | grep '^JPEG ' | cut -d' ' -f2");
        EXPECT_EQ(v.substr(0, v.find("DQT")), "APP0\nCOM\nCOM\nAPP1\nAPP13\nAPP2\nAPP2\n");
    }
    if (HaveTool(kDjpeg)) {
        EXPECT_EQ(Djpeg(path).width, 16u);
    }

    // The lists stay for the next write; a cleared profile writes no chunk.
    EXPECT_EQ(WriteJpeg(im, 75), file);
    ASSERT_TRUE(px6_SetOutputICCProfile(nullptr, 0, 0));
    for (const Segment& s : HeaderSegments(WriteJpeg(im, 75))) EXPECT_NE(s.code, 0xE2);
}

TEST_F(JpegWriteTest, ProfileTooLargeForTheChunkCountIsRefused) {
    // The chunk count is one byte, so 255 chunks of 65519 bytes, 16707345 in all, are the maximum.
    // One byte more would need a 256th.
    Bytes profile(size_t(255) * 65519 + 1, 0x5A);
    // The setter takes the oversized profile; the refusal comes from both writers, before they put
    // anything into dest.
    ASSERT_TRUE(px6_SetOutputICCProfile(profile.data(), static_cast<DWORD>(profile.size()), 0));
    Image im = Pattern(8, 8, 3);
    Bytes out(4096);
    HPXIO dest = px6_OpenMemoryDest(out.data(), static_cast<DWORD>(out.size()), FALSE);
    EXPECT_EQ(px6_WriteJPG(dest, im.pixels.data(), 8, 8, 24, 24, 75, nullptr, 0), 0u);
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    EXPECT_EQ(px6_InitWriteJPGLines(dest, 8, 8, 75, 24, nullptr, 0), nullptr);
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    EXPECT_EQ(px6_CloseDest(dest), 0u);  // nothing was written
}

TEST_F(JpegWriteTest, SettingsReachTheEncoder) {
    Image im = Pattern(32, 32, 3);
    // 0x22 means two by two samples for Y against 0x11 for Cb and Cr, which is libjpeg's default
    // 4:2:0.
    EXPECT_EQ(SamplingFactors(WriteJpeg(im, 75)), std::vector<uint8_t>({0x22, 0x11, 0x11}));

    DWORD h[10] = {2, 1, 1, 1, 1, 1, 1, 1, 1, 1}, v[10] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    px6_SetJPGDownsampleFactors(h, v);
    EXPECT_EQ(px6_GetLastError(), 0u);
    EXPECT_EQ(SamplingFactors(WriteJpeg(im, 75)), std::vector<uint8_t>({0x21, 0x11, 0x11}));  // 4:2:2

    // Factors are clamped to 1..4.
    DWORD zeros[10] = {}, nine[10] = {9, 0, 1, 1, 1, 1, 1, 1, 1, 1};
    // The horizontal 0 becomes 1 and the vertical 9 becomes 4, so the first byte is 1 << 4 | 4 =
    // 0x14. The second component's vertical 0 becomes 1, giving 0x11.
    px6_SetJPGDownsampleFactors(zeros, nine);
    EXPECT_EQ(SamplingFactors(WriteJpeg(im, 75)), std::vector<uint8_t>({0x14, 0x11, 0x11}));

    // A NULL array is reported and returns to libjpeg's factors.
    px6_SetJPGDownsampleFactors(h, nullptr);
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    EXPECT_EQ(SamplingFactors(WriteJpeg(im, 75)), std::vector<uint8_t>({0x22, 0x11, 0x11}));

    // Smoothing is capped at 100; DCT methods 1 to 3 are used, others ignored.
    const Bytes plain = WriteJpeg(im, 75);
    px6_SetJPGSmoothingFactor(100);
    const Bytes smooth100 = WriteJpeg(im, 75);
    px6_SetJPGSmoothingFactor(250);
    EXPECT_EQ(WriteJpeg(im, 75), smooth100);
    EXPECT_NE(smooth100, plain);
    // Smoothing goes back to 0 first, so a difference from plain below can come from the DCT
    // method alone.
    px6_SetJPGSmoothingFactor(0);
    px6_SetJPGDCT(7);
    EXPECT_EQ(WriteJpeg(im, 75), plain);
    // Method 1 matches the default, so setting it changes nothing, while 2 produces another file.
    px6_SetJPGDCT(1);
    EXPECT_EQ(WriteJpeg(im, 75), plain);
    px6_SetJPGDCT(2);
    EXPECT_NE(WriteJpeg(im, 75), plain);
}

TEST_F(JpegWriteTest, LineWriterErrors) {
    Image im = Pattern(5, 3, 3);
    Bytes out(1 << 16);
    HPXIO dest = px6_OpenMemoryDest(out.data(), static_cast<DWORD>(out.size()), FALSE);
    EXPECT_EQ(px6_InitWriteJPGLines(nullptr, 5, 3, 75, 24, nullptr, 0), nullptr);
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    EXPECT_EQ(px6_InitWriteJPGLines(dest, 0, 3, 75, 24, nullptr, 0), nullptr);
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    EXPECT_EQ(px6_InitWriteJPGLines(dest, 5, 0, 75, 24, nullptr, 0), nullptr);
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    // Here the unsupported depth gives PX_ERR_WRITE, whereas px6_WriteJPG answers PX_ERR_BADARG
    // for it, as WholeBufferArgumentChecks shows.
    EXPECT_EQ(px6_InitWriteJPGLines(dest, 5, 3, 75, 16, nullptr, 0), nullptr);
    EXPECT_EQ(px6_GetLastError(), PX_ERR_WRITE);
    EXPECT_FALSE(px6_WriteNextJPGLine(nullptr, im.pixels.data()));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    EXPECT_FALSE(px6_DestroyWriteJPGLines(nullptr));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);

    JpegWriteHandle* w = px6_InitWriteJPGLines(dest, 5, 3, 75, 24, nullptr, 0);
    ASSERT_NE(w, nullptr);
    // A NULL row is refused without being counted: the three rows after it still fit, and the
    // writer can finish.
    EXPECT_FALSE(px6_WriteNextJPGLine(w, nullptr));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    for (int y = 0; y < 3; ++y) EXPECT_TRUE(px6_WriteNextJPGLine(w, im.pixels.data() + y * 15));
    EXPECT_FALSE(px6_WriteNextJPGLine(w, im.pixels.data()));  // a fourth row
    EXPECT_EQ(px6_GetLastError(), PX_ERR_LINECOUNT);
    EXPECT_TRUE(px6_DestroyWriteJPGLines(w));

    // Two of three rows: finishing fails.
    w = px6_InitWriteJPGLines(dest, 5, 3, 75, 24, nullptr, 0);
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(px6_WriteNextJPGLine(w, im.pixels.data()));
    EXPECT_TRUE(px6_WriteNextJPGLine(w, im.pixels.data() + 15));
    EXPECT_FALSE(px6_DestroyWriteJPGLines(w));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_WRITE);
    px6_CloseDest(dest);

    // A closed destination is no destination.
    EXPECT_EQ(px6_InitWriteJPGLines(dest, 5, 3, 75, 24, nullptr, 0), nullptr);
    // The stale handle is told apart from a NULL one, which gives PX_ERR_BADARG above.
    EXPECT_EQ(px6_GetLastError(), PX_ERR_INVALIDIO);
    EXPECT_EQ(px6_WriteJPG(dest, im.pixels.data(), 5, 3, 24, 15, 75, nullptr, 0), 0u);
    EXPECT_EQ(px6_GetLastError(), PX_ERR_INVALIDIO);
}

TEST_F(JpegWriteTest, WholeBufferArgumentChecks) {
    Image im = Pattern(5, 3, 3);
    Bytes out(1 << 16);
    HPXIO dest = px6_OpenMemoryDest(out.data(), static_cast<DWORD>(out.size()), FALSE);
    struct Case {
        const char* name;
        HPXIO dest;
        const BYTE* pixels;
        DWORD width, height, bitsPerPixel;
    } cases[] = {
        {"no destination", nullptr, im.pixels.data(), 5, 3, 24}, {"no pixels", dest, nullptr, 5, 3, 24},
        {"width 0", dest, im.pixels.data(), 0, 3, 24},           {"height 0", dest, im.pixels.data(), 5, 0, 24},
        {"16 bits", dest, im.pixels.data(), 5, 3, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(px6_WriteJPG(c.dest, c.pixels, c.width, c.height, c.bitsPerPixel, 15, 75, nullptr, 0), 0u);
        EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    }
    EXPECT_EQ(px6_CloseDest(dest), 0u);
}

// Counts its calls in the int behind calls and returns 0 to cancel, so a count above 1 would mean
// the writer went on after the cancel.
INT PX6_CALL CancelAtFirstRow(DWORD, DWORD, UINT_PTR calls) {
    ++*reinterpret_cast<int*>(calls);
    return 0;
}

TEST_F(JpegWriteTest, FailedOrCancelledWriteReturnsZero) {
    Image im = Pattern(64, 64, 3);
    int calls = 0;
    px6_SetCallback(CancelAtFirstRow, reinterpret_cast<UINT_PTR>(&calls));
    Bytes out(1 << 16);
    HPXIO dest = px6_OpenMemoryDest(out.data(), static_cast<DWORD>(out.size()), FALSE);
    EXPECT_EQ(px6_WriteJPG(dest, im.pixels.data(), 64, 64, 24, 64 * 3, 75, nullptr, 0), 0u);
    EXPECT_EQ(px6_GetLastError(), PX_ERR_CANCELLED);
    EXPECT_EQ(calls, 1);
    // The callback has to go first, or the next write would end with PX_ERR_CANCELLED instead of
    // running out of space.
    px6_SetCallback(nullptr, 0);
    px6_CloseDest(dest);

    // A destination too small for the file: libjpeg's write error, code 4.
    Bytes tiny(100);
    // 100 bytes cannot even hold the two quantization tables, 130 bytes with their selectors, so
    // the write fails whatever the pixels are.
    dest = px6_OpenMemoryDest(tiny.data(), static_cast<DWORD>(tiny.size()), FALSE);
    EXPECT_EQ(px6_WriteJPG(dest, im.pixels.data(), 64, 64, 24, 64 * 3, 75, nullptr, 0), 0u);
    EXPECT_EQ(px6_GetLastError(), PX_ERR_WRITE);
    px6_CloseDest(dest);
    HGLOBAL list = nullptr;
    DWORD size = 0;
    // The list is delivered in a block that the caller owns, read here as text ending in NUL and
    // released with GlobalFree.
    px6_GetErrorList(&list, &size, 0);
    ASSERT_NE(list, nullptr);
    EXPECT_NE(std::string(static_cast<const char*>(list)).find("Output file write error --- out of disk space?"),
              std::string::npos);
    GlobalFree(list);
}

}  // namespace
