// The JPEG header query and line reader through the public interface,
// cross-checked against djpeg on files made by cjpeg, ImageMagick and our
// writer.
#include "jpeg_test_util.h"

namespace {

using namespace jpegtest;

// Test files, made once per test from one pattern image.
class JpegReadTest : public ::testing::Test {
protected:
    // A skip raised here also skips the test body, so the tests can rely on both tools. 45 x 31 is
    // a multiple of neither 8 nor 16, so the files have partial blocks at the right and lower
    // edges.
    void SetUp() override {
        if (!HaveTool(kDjpeg) || !HaveTool(kCjpeg)) GTEST_SKIP() << "djpeg/cjpeg are not installed";
        WritePnm(dir_.File("rgb.ppm"), Pattern(45, 31, 3));
        WritePnm(dir_.File("gray.pgm"), Pattern(45, 31, 1));
    }
    // cjpeg of the RGB pattern with options; returns the file's path.
    std::string Cjpeg(const std::string& name, const std::string& options, const std::string& input = "rgb.ppm") {
        // Returns a path, not the data: a second call with the same name overwrites the file that
        // an earlier path stands for. Tests that reuse a name within one table therefore use the
        // same options for it.
        const std::string out = dir_.File(name);
        EXPECT_TRUE(RunShell(std::string(kCjpeg) + " " + options + " -outfile '" + out + "' '" + dir_.File(input) + "'"));
        return out;
    }
    // ImageMagick's CMYK JPEG (stored as YCCK, Adobe transform 2).
    std::string ImageMagickCmyk() {
        // Empty means that convert is missing. Callers test for it and leave out just this case,
        // while the rest of the test still runs.
        if (!HaveTool(kConvert)) return "";
        const std::string out = dir_.File("ycck.jpg");
        EXPECT_TRUE(RunShell(std::string(kConvert) + " '" + dir_.File("rgb.ppm") + "' -colorspace CMYK '" + out + "'"));
        return out;
    }
    // A CMYK file (Adobe transform 0) from our writer.
    std::string OwnCmyk() {
        // Four channels make WriteJpeg pass 32 bits per pixel, so the pattern goes in as CMYK
        // without a conversion from RGB.
        Image cmyk = Pattern(45, 31, 4);
        const std::string out = dir_.File("cmyk.jpg");
        WriteFile(out, WriteJpeg(cmyk, 95));
        return out;
    }
    // googletest builds a new fixture object for each test, so every test gets its own folder,
    // which goes away with the object.
    TempDir dir_;
};

// Decodes each file twice, with ReadLines and with djpeg, and compares size and channel count
// before the samples. The exact match for the non-CMYK cases holds only while both sides use the
// same IDCT and the same chroma upsampling.
TEST_F(JpegReadTest, RowsEqualDjpeg) {
    struct Case {
        const char* name;
        std::string file;
        DWORD bitsPerPixel;
        DWORD flags;
        const char* djpegOptions;
        int tolerance;  // CMYK to RGB: djpeg rounds, we truncate
    };
    std::vector<Case> cases = {
        {"gray 8", Cjpeg("g.jpg", "-grayscale"), 8, 0, "", 0},
        {"rgb 4:2:0", Cjpeg("c.jpg", "-quality 90 -sample 2x2"), 24, 0, "", 0},
        {"rgb 4:4:4", Cjpeg("c444.jpg", "-quality 75 -sample 1x1"), 24, 0, "", 0},
        {"progressive", Cjpeg("p.jpg", "-progressive"), 24, 0, "", 0},
        {"arithmetic", Cjpeg("a.jpg", "-arithmetic"), 24, 0, "", 0},
        {"restart intervals", Cjpeg("r.jpg", "-restart 1"), 24, 0, "", 0},
        {"cmyk (own writer)", OwnCmyk(), 24, 0, "", 1},
    };
    const std::string ycck = ImageMagickCmyk();
    if (!ycck.empty()) cases.push_back({"ycck (ImageMagick)", ycck, 24, 0, "", 1});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // ReadLines also fails when a row index is out of sequence or the final destroy fails, so
        // ok covers the whole life of the reader.
        LineRead r = ReadLines(ReadFile(c.file), c.bitsPerPixel, c.flags);
        ASSERT_TRUE(r.ok) << "error " << r.error;
        Image ref = Djpeg(c.file, c.djpegOptions);
        ASSERT_EQ(ref.width, r.image.width);
        ASSERT_EQ(ref.height, r.image.height);
        ASSERT_EQ(ref.channels, r.image.channels);
        EXPECT_LE(MaxDiff(ref.pixels, r.image.pixels), c.tolerance);
        // MaxDiff gives -1 for runs of different length, which would pass the upper limit above,
        // so the lower limit is needed as well.
        EXPECT_GE(MaxDiff(ref.pixels, r.image.pixels), 0);
    }
}

// For gray, one djpeg byte must appear three times in a row: 45 * 31 = 1395 reference samples
// against 4185 bytes from the reader.
TEST_F(JpegReadTest, GrayAs24BitRepeatsTheValueAndYcbcrKeepsLuma) {
    const std::string gray = Cjpeg("g.jpg", "-grayscale");
    LineRead r = ReadLines(ReadFile(gray), 24, 0);
    ASSERT_TRUE(r.ok);
    Image ref = Djpeg(gray);
    ASSERT_EQ(ref.pixels.size() * 3, r.image.pixels.size());
    for (size_t i = 0; i < ref.pixels.size(); ++i) {
        ASSERT_EQ(r.image.pixels[3 * i], ref.pixels[i]);
        ASSERT_EQ(r.image.pixels[3 * i + 1], ref.pixels[i]);
        ASSERT_EQ(r.image.pixels[3 * i + 2], ref.pixels[i]);
    }

    // Flag 4: Y, Cb, Cr as stored; Y is what djpeg gives as gray.
    const std::string colour = Cjpeg("c.jpg", "-quality 90");
    // No colour conversion takes place here, so byte 0 of each pixel is the decoded luma. Cb and
    // Cr in bytes 1 and 2 are not compared with a reference.
    LineRead y = ReadLines(ReadFile(colour), 24, PX6_JPGREAD_KEEP_YCBCR);
    ASSERT_TRUE(y.ok);
    Image luma = Djpeg(colour, "-grayscale");
    ASSERT_EQ(luma.pixels.size() * 3, y.image.pixels.size());
    for (size_t i = 0; i < luma.pixels.size(); ++i) ASSERT_EQ(y.image.pixels[3 * i], luma.pixels[i]) << i;
    LineRead rgb = ReadLines(ReadFile(colour), 24, 0);
    // Shows that the flag has an effect: without it the same file must give different bytes.
    EXPECT_NE(rgb.image.pixels, y.image.pixels);
}

// The 32-bit read is checked against the source image within a tolerance. It then serves as the
// exact reference for the 24-bit read, so JPEG loss plays no part in the second comparison.
TEST_F(JpegReadTest, CmykAs32BitGivesTheStoredValues) {
    Image cmyk = Pattern(45, 31, 4);
    Bytes file = WriteJpeg(cmyk, 100);
    LineRead r = ReadLines(file, 32, PX6_JPGREAD_CMYK32);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_LE(MaxDiff(cmyk.pixels, r.image.pixels), 4);  // JPEG loss at quality 100

    // 24 bits: R = C*K/255 of those values, truncated.
    LineRead rgb = ReadLines(file, 24, 0);
    ASSERT_TRUE(rgb.ok);
    // 1395 pixels, at 4 bytes each in the CMYK read and 3 bytes each in the RGB read.
    for (size_t p = 0; p < size_t(45) * 31; ++p) {
        const uint8_t* s = &r.image.pixels[4 * p];
        // K is byte 3, and 255 stands for no ink, since 255 * 255 / 255 gives white. With C = 200
        // and K = 128 the product 25600 / 255 = 100.39 becomes 100. The product is computed as
        // int, so it can't overflow a byte.
        for (int c = 0; c < 3; ++c) ASSERT_EQ(rgb.image.pixels[3 * p + c], s[c] * s[3] / 255) << p;
    }
}

// CMYK32 must go together with 32 bits: a CMYK file is refused at 32 bits without the flag and
// also at 24 bits with it. Gray can be widened to 24 bits but not to 32, and colour isn't reduced
// to 8.
TEST_F(JpegReadTest, DepthsTheFileCannotGiveAreRefused) {
    struct Case {
        const char* name;
        std::string file;
        DWORD bitsPerPixel;
        DWORD flags;
    } cases[] = {
        {"gray to 32", Cjpeg("g.jpg", "-grayscale"), 32, 0},
        {"rgb to 8", Cjpeg("c.jpg", ""), 8, 0},
        {"rgb to 32", Cjpeg("c.jpg", ""), 32, 0},
        {"cmyk to 32 without flag 1", OwnCmyk(), 32, 0},
        {"cmyk to 24 with flag 1", OwnCmyk(), 24, PX6_JPGREAD_CMYK32},
        {"ycbcr to 8", Cjpeg("c.jpg", ""), 8, PX6_JPGREAD_KEEP_YCBCR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LineRead r = ReadLines(ReadFile(c.file), c.bitsPerPixel, c.flags);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.error, PX_ERR_JPEGLIB);
    }
}

// The expected colour space numbers follow libjpeg's order: 1 gray, 2 RGB, 3 YCbCr, 4 CMYK, 5
// YCCK. In the coding value bit 0 means progressive and bit 1 arithmetic, so a file with both
// gives 3.
TEST_F(JpegReadTest, HeaderQueryReportsDepthColourSpaceCodingAndDensity) {
    struct Case {
        const char* name;
        Bytes file;
        DWORD bitsPerPixel, colourSpace, coding;
        ResolutionInfo density;  // cjpeg writes the JFIF default 1, 1, no unit
    };
    const Image pattern = Pattern(45, 31, 3);
    // The fractions show that the density is cut, not rounded: 300.7 must come back as 300, where
    // rounding would give 301. The same values written without a JFIF header must come back as 1,
    // 1 and no unit.
    ResolutionInfo perInch{300.7, 150.2, 1};
    std::vector<Case> cases = {
        {"gray", ReadFile(Cjpeg("g.jpg", "-grayscale")), 8, 1, 0, {1, 1, 0}},
        {"ycbcr", ReadFile(Cjpeg("c.jpg", "")), 24, 3, 0, {1, 1, 0}},
        {"rgb stored as rgb", ReadFile(Cjpeg("rgbrgb.jpg", "-rgb")), 24, 2, 0, {1, 1, 0}},
        {"progressive", ReadFile(Cjpeg("p.jpg", "-progressive")), 24, 3, 1, {1, 1, 0}},
        {"arithmetic", ReadFile(Cjpeg("a.jpg", "-arithmetic")), 24, 3, 2, {1, 1, 0}},
        {"progressive arithmetic", ReadFile(Cjpeg("pa.jpg", "-progressive -arithmetic")), 24, 3, 3, {1, 1, 0}},
        {"cmyk", ReadFile(OwnCmyk()), 32, 4, 0, {1, 1, 0}},
        {"density per inch, truncated", WriteJpeg(pattern, 75, 0, &perInch), 24, 3, 0, {300, 150, 1}},
        {"no JFIF header", WriteJpeg(pattern, 75, PX6_JPGWRITE_NO_JFIF, &perInch), 24, 3, 0, {1, 1, 0}},
    };
    const std::string ycck = ImageMagickCmyk();
    if (!ycck.empty()) cases.push_back({"ycck (Adobe header only)", ReadFile(ycck), 32, 5, 0, {1, 1, 0}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HPXIO src = px6_OpenMemorySource(c.file.data(), static_cast<DWORD>(c.file.size()));
        // The outputs start at values that no case expects, so a field the query fails to fill in
        // shows up as a mismatch.
        DWORD w = 0, h = 0, bpp = 0, cs = 99, coding = 99;
        ResolutionInfo res{-1, -1, 99};
        ASSERT_TRUE(px6_GetJPGDims(src, &w, &h, &bpp, &cs, &coding, &res, 0));
        EXPECT_EQ(px6_GetLastError(), 0u);
        EXPECT_EQ(w, 45u);
        EXPECT_EQ(h, 31u);
        EXPECT_EQ(bpp, c.bitsPerPixel);
        EXPECT_EQ(cs, c.colourSpace);
        EXPECT_EQ(coding, c.coding);
        EXPECT_EQ(res.x, c.density.x);
        EXPECT_EQ(res.y, c.density.y);
        EXPECT_EQ(res.unit, c.density.unit);
        // The optional outputs may be left out.
        px6_Seek(src, 0, PX6_SEEK_START);
        // Colour space, coding and density accept null, unlike width, height and depth, for which
        // the pointer test expects an error. The source is rewound first so that this query meets
        // the header again.
        EXPECT_TRUE(px6_GetJPGDims(src, &w, &h, &bpp, nullptr, nullptr, nullptr, 0));
        px6_CloseSource(src);
    }
}

// The same scale must shrink the rows but leave the queried size at 45 x 31, so a caller can't
// size its row buffer from the header query while a scale is set.
TEST_F(JpegReadTest, ScaleSettingShrinksTheLineReaderButNotTheHeaderQuery) {
    const std::string file = Cjpeg("c.jpg", "-quality 90");
    Bytes data = ReadFile(file);
    // libjpeg-turbo scales by any M/8 from 1/8 to 16/8, not only 1/1 to 1/8.
    struct Case {
        // Expected sizes are rounded up: at 3/8, 45 * 3 / 8 = 16.9 gives 17 and 31 * 3 / 8 = 11.6
        // gives 12.
        DWORD num, denom, width, height;
    } cases[] = {{1, 2, 23, 16}, {1, 8, 6, 4}, {3, 8, 17, 12}, {2, 1, 90, 62}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.num) + "/" + std::to_string(c.denom));
        // The setting takes no handle and stays in force for later readers, so it has to be made
        // before the reader is opened.
        px6_SetJPGDCTScaleFactors(c.num, c.denom);
        LineRead r = ReadLines(data, 24, 0);
        HPXIO src = px6_OpenMemorySource(data.data(), static_cast<DWORD>(data.size()));
        DWORD w = 0, h = 0, bpp = 0;
        EXPECT_TRUE(px6_GetJPGDims(src, &w, &h, &bpp, nullptr, nullptr, nullptr, 0));
        px6_CloseSource(src);
        // Put back before the first ASSERT, because a failing ASSERT leaves the test at once and
        // the scale would then affect the tests that follow.
        px6_SetJPGDCTScaleFactors(1, 1);
        ASSERT_TRUE(r.ok);
        EXPECT_EQ(w, 45u);
        EXPECT_EQ(h, 31u);
        EXPECT_EQ(r.image.width, c.width);
        EXPECT_EQ(r.image.height, c.height);
        Image ref = Djpeg(file, "-scale " + std::to_string(c.num) + "/" + std::to_string(c.denom));
        EXPECT_EQ(ref.width, c.width);
        // Exact equality, since djpeg is asked for the same scale and no tolerance is needed.
        EXPECT_EQ(ref.pixels, r.image.pixels);
    }
}

// Runs two readers one after the other on one source: the first is closed too early, the second is
// read to the end and one row beyond.
TEST_F(JpegReadTest, LineCountAndFinishingErrors) {
    Bytes data = ReadFile(Cjpeg("c.jpg", ""));
    HPXIO src = px6_OpenMemorySource(data.data(), static_cast<DWORD>(data.size()));
    DWORD w = 0, h = 0, index = 0;
    JpegReadHandle* rd = px6_InitReadJPGLines(src, &w, &h, 24, 0);
    ASSERT_NE(rd, nullptr);
    // Can only be sized after the reader is open, because that call fills in w.
    std::vector<BYTE> row(w * 3);
    // Destroying with rows left unread fails with 3 and still frees the reader.
    ASSERT_TRUE(px6_ReadNextJPGLine(rd, row.data(), &index));
    EXPECT_FALSE(px6_DestroyReadJPGLines(rd));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_READ);

    // The first reader has consumed data, so the source must go back to the start before a second
    // one can find the header.
    px6_Seek(src, 0, PX6_SEEK_START);
    rd = px6_InitReadJPGLines(src, &w, &h, 24, 0);
    ASSERT_NE(rd, nullptr);
    for (DWORD y = 0; y < h; ++y) ASSERT_TRUE(px6_ReadNextJPGLine(rd, row.data(), &index));
    // Row indexes count from 0, so the last of the 31 rows reports 30.
    EXPECT_EQ(index, h - 1);
    EXPECT_FALSE(px6_ReadNextJPGLine(rd, row.data(), &index));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_LINECOUNT);
    // The refused extra read does no harm to the reader: all rows were delivered, so the destroy
    // succeeds and the last error is 0 again.
    EXPECT_TRUE(px6_DestroyReadJPGLines(rd));
    EXPECT_EQ(px6_GetLastError(), 0u);
    px6_CloseSource(src);
}

// Passes null for one required pointer at a time, with the other arguments valid, so each failure
// can only come from the pointer under test.
TEST_F(JpegReadTest, EveryPointerIsCheckedAndSourcesMustBeOpen) {
    Bytes data = ReadFile(Cjpeg("c.jpg", ""));
    HPXIO src = px6_OpenMemorySource(data.data(), static_cast<DWORD>(data.size()));
    DWORD w = 0, h = 0, bpp = 0, index = 0;
    // Holds exactly one row of the 45-pixel image at 24 bits.
    BYTE row[45 * 3];
    EXPECT_FALSE(px6_GetJPGDims(nullptr, &w, &h, &bpp, nullptr, nullptr, nullptr, 0));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    EXPECT_FALSE(px6_GetJPGDims(src, nullptr, &h, &bpp, nullptr, nullptr, nullptr, 0));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    EXPECT_FALSE(px6_GetJPGDims(src, &w, nullptr, &bpp, nullptr, nullptr, nullptr, 0));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    EXPECT_FALSE(px6_GetJPGDims(src, &w, &h, nullptr, nullptr, nullptr, nullptr, 0));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    EXPECT_EQ(px6_InitReadJPGLines(nullptr, &w, &h, 24, 0), nullptr);
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    EXPECT_EQ(px6_InitReadJPGLines(src, nullptr, &h, 24, 0), nullptr);
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    EXPECT_EQ(px6_InitReadJPGLines(src, &w, nullptr, 24, 0), nullptr);
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    EXPECT_FALSE(px6_ReadNextJPGLine(nullptr, row, &index));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    EXPECT_FALSE(px6_DestroyReadJPGLines(nullptr));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);

    JpegReadHandle* rd = px6_InitReadJPGLines(src, &w, &h, 24, 0);
    ASSERT_NE(rd, nullptr);
    EXPECT_FALSE(px6_ReadNextJPGLine(rd, nullptr, &index));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    EXPECT_FALSE(px6_ReadNextJPGLine(rd, row, nullptr));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    // The two refused calls used up no row: the first successful read still delivers row 0.
    EXPECT_TRUE(px6_ReadNextJPGLine(rd, row, &index));
    EXPECT_EQ(index, 0u);
    // The result is not checked, since 30 rows are still unread and the destroy reports that as an
    // error.
    px6_DestroyReadJPGLines(rd);
    px6_CloseSource(src);

    // A closed source is no source.
    EXPECT_FALSE(px6_GetJPGDims(src, &w, &h, &bpp, nullptr, nullptr, nullptr, 0));
    // A stale handle must be told apart from a null one, which gives PX_ERR_BADARG.
    EXPECT_EQ(px6_GetLastError(), PX_ERR_INVALIDIO);
    EXPECT_EQ(px6_InitReadJPGLines(src, &w, &h, 24, 0), nullptr);
    EXPECT_EQ(px6_GetLastError(), PX_ERR_INVALIDIO);
}

// With 1x1 sampling an MCU row is 8 pixel rows high, and no chroma is interpolated across its
// lower edge. The rows decoded before the cut must therefore match exactly.
TEST_F(JpegReadTest, TruncatedDataDecodesAsFarAsItGoes) {
    Bytes data = ReadFile(Cjpeg("c.jpg", "-quality 95 -sample 1x1"));
    LineRead full = ReadLines(data, 24, 0);
    ASSERT_TRUE(full.ok);
    Bytes cut(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(data.size() * 3 / 4));
    LineRead part = ReadLines(cut, 24, 0);
    ASSERT_TRUE(part.ok) << part.error;
    // libjpeg treats the early end of data as a warning and fills in the rest, and the reader
    // passes this on as success with no error code.
    EXPECT_EQ(part.error, 0u);
    ASSERT_EQ(part.image.pixels.size(), full.image.pixels.size());
    // The first rows are there; the rest is libjpeg's fill.
    const size_t firstRows = size_t(45) * 3 * 8;
    // Covers one MCU row, 45 * 3 * 8 = 1080 bytes.
    EXPECT_TRUE(std::equal(full.image.pixels.begin(), full.image.pixels.begin() + firstRows, part.image.pixels.begin()));
    // Makes sure that the cut removed image data and not just bytes the decoder could do without.
    EXPECT_NE(full.image.pixels, part.image.pixels);
}

// libjpeg's source manager takes its input in blocks, so without the flag the source ends up
// behind everything that was read ahead. With the flag a caller can go on reading whatever follows
// the image.
TEST_F(JpegReadTest, SeekBackLeavesTheSourceBehindTheImage) {
    Bytes data = ReadFile(Cjpeg("c.jpg", ""));
    const DWORD jpegSize = static_cast<DWORD>(data.size());
    // With the 13 extra bytes the two flag settings end at different positions. With the empty
    // tail both must end at the JPEG size, so seeking back must not go too far either.
    for (const char* tail : {"TRAILING DATA", ""}) {
        SCOPED_TRACE(tail);
        Bytes withTail = data;
        withTail.insert(withTail.end(), tail, tail + std::strlen(tail));
        for (DWORD flags : {DWORD(0), DWORD(PX6_JPGREAD_SEEK_BACK)}) {
            HPXIO src = px6_OpenMemorySource(withTail.data(), static_cast<DWORD>(withTail.size()));
            DWORD w = 0, h = 0, index = 0;
            JpegReadHandle* rd = px6_InitReadJPGLines(src, &w, &h, 24, flags);
            ASSERT_NE(rd, nullptr);
            std::vector<BYTE> row(w * 3);
            for (DWORD y = 0; y < h; ++y) ASSERT_TRUE(px6_ReadNextJPGLine(rd, row.data(), &index));
            // The position is looked at only after the destroy, when the reader has finished with
            // the source.
            ASSERT_TRUE(px6_DestroyReadJPGLines(rd));
            DWORD pos = 0;
            ASSERT_TRUE(px6_GetPos(src, &pos));
            if (flags) EXPECT_EQ(pos, jpegSize);
            else EXPECT_EQ(pos, withTail.size());  // the whole (small) source was read
            px6_CloseSource(src);
        }
    }
}

// Ignores its arguments and returns nonzero at every call, so the callback itself gives no reason
// to stop.
INT PX6_CALL KeepGoing(void*, DWORD, DWORD, DWORD, DWORD, UINT_PTR) { return 1; }

TEST_F(JpegReadTest, ProgressiveDisplayFlagDoesNotStopTheLineReader) {
    // Only the whole-image reader runs progressive-display passes; the line
    // reader delivers plain rows even with the flag and a callback set.
    const std::string file = Cjpeg("p.jpg", "-progressive");
    // Registered without a handle, like the scale, so it has to be removed again before an ASSERT
    // can leave the test.
    px6_SetJPGProgressiveReadCallback(KeepGoing, 7);
    LineRead r = ReadLines(ReadFile(file), 24, PX6_JPGREAD_BUFFERED);
    px6_SetJPGProgressiveReadCallback(nullptr, 0);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(Djpeg(file).pixels, r.image.pixels);
}

}  // namespace
