// Lossless transforms through the public interface: every transform, with
// and without trimming, on several samplings, decodes to the same pixels as
// jpegtran's result of the same operation; crops, forced grayscale,
// progressive output, the EXIF size update, cancellation and the probes.
#include "jpeg_test_util.h"

namespace {

using namespace jpegtest;

constexpr const char* kJpegtran = "/usr/bin/jpegtran";

// Gives the empty result when the transform fails. The error code and the raw return value go out
// through the optional pointers, for tests that need to tell why.
Bytes RunTransform(const Bytes& file, DWORD flags, DWORD* error = nullptr, BOOL* result = nullptr) {
    HPXIO src = px6_OpenMemorySource(file.data(), static_cast<DWORD>(file.size()));
    BOOL ok = FALSE;
    DWORD code = 0;
    Bytes out = WriteToMemory([&](HPXIO dest) {
        ok = px6_JPGTransform(src, dest, flags);
        code = px6_GetLastError();  // before closing the destination records its own
        return ok != FALSE;
    });
    if (error) *error = code;
    if (result) *result = ok;
    px6_CloseSource(src);
    return out;
}

// The rectangle is a copy, so the export gets a pointer to local data and the caller's table stays
// unchanged.
Bytes RunCrop(const Bytes& file, RECT r, DWORD flags, DWORD* error = nullptr) {
    HPXIO src = px6_OpenMemorySource(file.data(), static_cast<DWORD>(file.size()));
    DWORD code = 0;
    Bytes out = WriteToMemory([&](HPXIO dest) {
        const BOOL ok = px6_JPGTransformCrop(src, dest, &r, flags);
        code = px6_GetLastError();
        return ok != FALSE;
    });
    if (error) *error = code;
    px6_CloseSource(src);
    return out;
}

class JpegTransformTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!HaveTool(kDjpeg) || !HaveTool(kCjpeg) || !HaveTool(kJpegtran))
            GTEST_SKIP() << "djpeg/cjpeg/jpegtran are not installed";
    }
    // cjpeg of a w x h pattern with options.
    Bytes Cjpeg(uint32_t w, uint32_t h, const std::string& options, uint32_t channels = 3) {
        // Returns the bytes, not a path, so the next call may overwrite the same two files while
        // earlier results stay valid.
        const std::string in = dir_.File("in.pnm"), out = dir_.File("in.jpg");
        WritePnm(in, Pattern(w, h, channels));
        EXPECT_TRUE(RunShell(std::string(kCjpeg) + " " + options + " -outfile '" + out + "' '" + in + "'"));
        return ReadFile(out);
    }
    // jpegtran's result of file with options.
    Bytes Jpegtran(const Bytes& file, const std::string& options) {
        const std::string in = dir_.File("t_in.jpg"), out = dir_.File("t_out.jpg");
        WriteFile(in, file);
        // -copy all carries the extra markers over, which jpegtran otherwise would mostly drop.
        EXPECT_TRUE(RunShell(std::string(kJpegtran) + " -copy all " + options + " -outfile '" + out + "' '" + in + "'"))
            << options;
        return ReadFile(out);
    }
    // Both results of a comparison go through this one decoder, so a difference in pixels comes
    // from the transformed coefficients and not from the way of decoding.
    Image Decode(const Bytes& file) {
        const std::string path = dir_.File("d.jpg");
        WriteFile(path, file);
        return Djpeg(path);
    }
    TempDir dir_;
};

struct Op {
    DWORD code;
    const char* jpegtran;
};

// Our export codes with jpegtran's names (3 and 4 are in our order).
const Op kOps[] = {
    {1, "-flip horizontal"}, {2, "-flip vertical"}, {3, "-transverse"}, {4, "-transpose"},
    {5, "-rotate 90"},       {6, "-rotate 180"},    {7, "-rotate 270"}, {0, ""},
};

// Runs each source through all eight operations, with and without trimming, 96 combinations in
// total, and decodes both results with djpeg.
TEST_F(JpegTransformTest, EveryTransformDecodesLikeJpegtran) {
    struct Source {
        const char* name;
        Bytes file;
    };
    // 40 x 24 at 4:4:4 and 48 x 48 at 4:2:0 consist of whole MCUs, so trimming changes nothing
    // there. The other sizes leave partial MCUs, where trimmed and untrimmed results differ for
    // the operations that move those edges.
    const std::vector<Source> sources = {
        {"4:2:0 100x75", Cjpeg(100, 75, "-sample 2x2")},
        {"4:2:2 61x43", Cjpeg(61, 43, "-sample 2x1")},
        {"4:4:4 40x24", Cjpeg(40, 24, "-sample 1x1")},
        {"gray 37x29", Cjpeg(37, 29, "-grayscale", 1)},
        {"progressive 4:2:0 50x66", Cjpeg(50, 66, "-progressive -sample 2x2")},
        {"restart 4:2:0 48x48", Cjpeg(48, 48, "-restart 1 -sample 2x2")},
    };
    for (const Source& s : sources) {
        for (const Op& op : kOps) {
            for (int trim = 0; trim < 2; ++trim) {
                SCOPED_TRACE(std::string(s.name) + " " + op.jpegtran + (trim ? " -trim" : ""));
                // Starts at a code that isn't expected, so the later check for 0 shows that the
                // call's own error state was read.
                DWORD error = 99;
                // The sense is the reverse of jpegtran's: trimming is our default and 0x200 turns
                // it off, whereas jpegtran trims only when given -trim.
                const Bytes ours = RunTransform(s.file, op.code | (trim ? 0 : 0x200u), &error);
                ASSERT_FALSE(ours.empty());
                EXPECT_EQ(error, 0u);
                const Image a = Decode(ours);
                const Image b = Decode(Jpegtran(s.file, std::string(op.jpegtran) + (trim ? " -trim" : "")));
                // Two failed decodes would both be empty and compare as equal, so one side must be
                // shown to be a real image.
                ASSERT_GT(a.width, 0u);
                EXPECT_EQ(a.width, b.width);
                EXPECT_EQ(a.height, b.height);
                EXPECT_EQ(MaxDiff(a.pixels, b.pixels), 0);
            }
        }
    }
}

TEST_F(JpegTransformTest, SizesAndSamplingOfTheEdgeCases) {
    const Bytes f420 = Cjpeg(100, 100, "-sample 2x2");
    const Bytes f422 = Cjpeg(100, 100, "-sample 2x1");
    struct Case {
        const char* name;
        const Bytes* file;
        DWORD flags;
        DWORD width, height;
    };
    // 100 pixels are 6 whole MCUs of 16 plus 4 left over, and trimming cuts an affected side to
    // 96. Rotating by 90 degrees trims the source's height, which becomes the output's width.
    // Transposing leaves the partial edges at the right and bottom, so nothing is cut.
    const Case cases[] = {
        {"flip h trimmed", &f420, 1, 96, 100},
        {"flip h untrimmed", &f420, 1 | 0x200, 100, 100},
        {"transpose", &f420, 4, 100, 100},
        {"rotate 90 trimmed", &f420, 5, 96, 100},
        {"rotate 180 trimmed", &f420, 6, 96, 96},
        {"copy (code 9)", &f420, 9, 100, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes out = RunTransform(*c.file, c.flags);
        HPXIO src = px6_OpenMemorySource(out.data(), static_cast<DWORD>(out.size()));
        DWORD w = 0, h = 0, bpp = 0;
        EXPECT_TRUE(px6_GetJPGDims(src, &w, &h, &bpp, nullptr, nullptr, nullptr, 0));
        EXPECT_EQ(w, c.width);
        EXPECT_EQ(h, c.height);
        px6_CloseSource(src);
    }
    // A transposed 4:2:2 file has 1 x 2 sampling (MCU 8 x 16).
    const Bytes t = RunTransform(f422, 4);
    HPXIO src = px6_OpenMemorySource(t.data(), static_cast<DWORD>(t.size()));
    DWORD mw = 0, mh = 0;
    // 4:2:2 has an MCU of 16 x 8; swapping the axes of the image also swaps the sampling factors.
    EXPECT_TRUE(px6_GetJPGMCUSize(src, &mw, &mh));
    EXPECT_EQ(mw, 8u);
    EXPECT_EQ(mh, 16u);
    px6_CloseSource(src);
}

TEST_F(JpegTransformTest, CropsDecodeLikeJpegtran) {
    const Bytes f420 = Cjpeg(100, 80, "-sample 2x2");
    struct Case {
        RECT rect;
        DWORD extraFlags;
        const char* jpegtran;
        DWORD width, height;
    };
    // A crop can only start at an MCU corner: the corner 5,5 moves to 0,0 and the size grows from
    // 45 to 45 + 5 = 50. jpegtran takes a minus offset from the right or lower edge, so -10 with
    // width 30 starts at 100 - 30 - 10 = 60, before alignment. Width 0 means that no fixed size is
    // checked.
    const Case cases[] = {
        {{5, 5, 50, 50}, 0, "-crop 45x45+5+5", 50, 50},
        {{16, 32, 80, 64}, 0, "-crop 64x32+16+32", 64, 32},
        {{0, 0, 100, 80}, 0, "-crop 100x80+0+0", 100, 80},
        {{-10, -4, 20, 40}, 0, "-crop 30x44-10-4", 0, 0},
        {{5, 5, 50, 50}, 0x100, "-grayscale -crop 45x45+5+5", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.jpegtran);
        DWORD error = 99;
        const Bytes ours = RunCrop(f420, c.rect, c.extraFlags, &error);
        ASSERT_FALSE(ours.empty());
        EXPECT_EQ(error, 0u);
        const Image a = Decode(ours);
        const Image b = Decode(Jpegtran(f420, c.jpegtran));
        if (c.width) {
            EXPECT_EQ(a.width, c.width);
            EXPECT_EQ(a.height, c.height);
        }
        EXPECT_EQ(a.width, b.width);
        EXPECT_EQ(a.height, b.height);
        // Matters for the grayscale crop, which must come out with one channel on both sides.
        EXPECT_EQ(a.channels, b.channels);
        EXPECT_EQ(MaxDiff(a.pixels, b.pixels), 0);
    }
}

TEST_F(JpegTransformTest, BadCropsAndBadSourcesFailWithNine) {
    const Bytes f = Cjpeg(100, 80, "-sample 2x2");
    // In order: reaches past the right edge (120 > 100), has no width, starts at the right edge,
    // has right before left, and is wider than the image (95 + 10 = 105).
    const RECT bad[] = {{50, 10, 120, 40}, {0, 0, 0, 10}, {100, 0, 110, 10}, {10, 10, 5, 20}, {-95, 0, 10, 10}};
    for (const RECT& r : bad) {
        DWORD error = 0;
        EXPECT_TRUE(RunCrop(f, r, 0, &error).empty());
        EXPECT_EQ(error, PX_ERR_JPEGLIB);
        HGLOBAL list = nullptr;
        DWORD size = 0;
        // The text is read after the source and destination were closed, so closing must not clear
        // the list. The block belongs to the caller, who frees it with GlobalFree.
        px6_GetErrorList(&list, &size, 0);
        ASSERT_NE(list, nullptr);
        EXPECT_NE(std::string(static_cast<const char*>(list)).find("Invalid crop request"), std::string::npos);
        GlobalFree(list);
    }
    // Begins like a JPEG but ends before any frame header, so the error has to come from libjpeg's
    // parsing and not from the argument checks.
    const Bytes junk = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x02, 0x12, 0x34};
    DWORD error = 0;
    EXPECT_TRUE(RunTransform(junk, 5, &error).empty());
    EXPECT_EQ(error, PX_ERR_JPEGLIB);

    // Forcing grayscale on a CMYK file is refused by libjpeg.
    Image cmyk = Pattern(16, 16, 4);
    EXPECT_TRUE(RunTransform(WriteJpeg(cmyk, 90), 0x100, &error).empty());
    EXPECT_EQ(error, PX_ERR_JPEGLIB);

    // Arguments.
    HPXIO src = px6_OpenMemorySource(f.data(), static_cast<DWORD>(f.size()));
    EXPECT_FALSE(px6_JPGTransform(src, nullptr, 1));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    // The source also stands in as destination. The expected code shows that the missing rectangle
    // is reported rather than the wrong kind of handle.
    EXPECT_FALSE(px6_JPGTransformCrop(src, src, nullptr, 0));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    // A non-null pointer that the library didn't hand out must be recognised as no handle.
    int notAnIo = 0;
    EXPECT_FALSE(px6_JPGTransform(src, reinterpret_cast<HPXIO>(&notAnIo), 1));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_INVALIDIO);
    px6_CloseSource(src);
}

TEST_F(JpegTransformTest, GrayscaleAndProgressiveOutput) {
    const Bytes f = Cjpeg(64, 48, "-sample 2x2");
    // 64 x 48 is made of whole 16 x 16 MCUs, so the default trimming takes nothing away and the
    // result is the full 48 x 64.
    const Image gray = Decode(RunTransform(f, 5 | 0x100));
    const Image ref = Decode(Jpegtran(f, "-grayscale -rotate 90 -trim"));
    EXPECT_EQ(gray.channels, 1u);
    EXPECT_EQ(gray.width, ref.width);
    EXPECT_EQ(MaxDiff(gray.pixels, ref.pixels), 0);

    const Bytes prog = RunTransform(f, 6 | 0x400);
    HPXIO src = px6_OpenMemorySource(prog.data(), static_cast<DWORD>(prog.size()));
    DWORD w, h, bpp, space = 0, coding = 0;
    EXPECT_TRUE(px6_GetJPGDims(src, &w, &h, &bpp, &space, &coding, nullptr, 0));
    // Only bit 0, the progressive one, is tested.
    EXPECT_EQ(coding & 1u, 1u);
    px6_CloseSource(src);
    // Progressive coding stores the same coefficients in another order, so the pixels must equal
    // those of the same rotation without the flag.
    EXPECT_EQ(MaxDiff(Decode(prog).pixels, Decode(RunTransform(f, 6)).pixels), 0);

    // Both at once: the scan script is made for the one remaining component.
    DWORD error = 99;
    // Must match the plain gray result too: dropping the colour components comes before the scans
    // are laid out.
    const Image grayProg = Decode(RunTransform(f, 5 | 0x100 | 0x400, &error));
    EXPECT_EQ(error, 0u);
    EXPECT_EQ(grayProg.channels, 1u);
    EXPECT_EQ(MaxDiff(grayProg.pixels, ref.pixels), 0);
}

// A minimal little-endian EXIF block: IFD0 with the EXIF pointer, the EXIF
// directory with pixel X and Y dimensions (SHORT) and one more entry.
Bytes ExifPayload(uint16_t w, uint16_t h) {
    // Six bytes of identifier, then the TIFF header. Offsets inside the block count from that
    // header, so they lie 6 bytes further on in the payload.
    Bytes b = {'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0};
    auto u16 = [&](uint16_t v) { b.push_back(v & 0xFF); b.push_back(v >> 8); };
    auto u32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) b.push_back((v >> (8 * i)) & 0xFF); };
    u16(1);  // IFD0: one entry
    // IFD0 starts at 8 and takes 2 bytes of count, one 12-byte entry and 4 bytes for the next
    // directory, so the EXIF directory begins at 8 + 18 = 26.
    u16(0x8769); u16(4); u32(1); u32(26);
    u32(0);
    u16(3);  // EXIF IFD at 26
    u16(0x9000); u16(7); u32(4); b.insert(b.end(), {'0', '2', '3', '0'});
    // The value field is four bytes wide. A SHORT fills the first two, and the second u16 pads the
    // rest.
    u16(0xA002); u16(3); u32(1); u16(w); u16(0);
    u16(0xA003); u16(3); u32(1); u16(h); u16(0);
    u32(0);
    return b;
}

TEST_F(JpegTransformTest, ExifFirstSegmentGetsNewSizeAndNoJfif) {
    const Image im = Pattern(48, 32, 3);
    const Bytes exif = ExifPayload(48, 32);
    ASSERT_TRUE(px6_ClearJPGOutputMarkers());
    // The marker list is library state that every later write would pick up, so it is emptied
    // before this and again right after the file is written.
    ASSERT_TRUE(px6_AddJPGOutputMarker(exif.data(), static_cast<DWORD>(exif.size()), 0xE1));
    const Bytes file = WriteJpeg(im, 90, PX6_JPGWRITE_NO_JFIF);
    px6_ClearJPGOutputMarkers();
    ASSERT_FALSE(HeaderSegments(file).empty());
    ASSERT_EQ(HeaderSegments(file)[0].code, 0xE1);

    // Rotating by 90 degrees turns 48 x 32 into 32 x 48, so both dimension entries have to change.
    const Bytes out = RunTransform(file, 5);
    const auto segs = HeaderSegments(out);
    ASSERT_FALSE(segs.empty());
    EXPECT_EQ(segs[0].code, 0xE1);
    for (const Segment& s : segs) EXPECT_NE(s.code, 0xE0);
    const Bytes& p = segs[0].payload;
    // The update happens in place: SHORT becomes LONG within the same four-byte field, so the
    // block keeps its length.
    ASSERT_EQ(p.size(), exif.size());
    // The dimension entries: now LONG, count 1, 32 and 48.
    const size_t x = 6 + 26 + 2 + 12, y = x + 12;
    // An entry is tag (2 bytes), type (2), count (4) and value (4), so the type is at +2 and the
    // value at +8. The first dimension entry lies at 6 + 26 + 2 + 12 = 46, behind the directory's
    // count and its first entry.
    EXPECT_EQ(p[x + 2], 4);
    EXPECT_EQ(p[x + 8], 32);
    EXPECT_EQ(p[y + 2], 4);
    EXPECT_EQ(p[y + 8], 48);
    if (HaveTool(kExiftool)) {
        WriteFile(dir_.File("e.jpg"), out);
        // An independent reader must accept the changed block too; -s3 prints the bare values, one
        // per line.
        EXPECT_EQ(Capture(std::string(kExiftool) + " -s3 -ExifImageWidth -ExifImageHeight '" + dir_.File("e.jpg") + "'"),
                  "32\n48\n");
    }
    // A transform that keeps the size leaves the block as it was.
    EXPECT_EQ(HeaderSegments(RunTransform(file, 6))[0].payload, exif);
}

TEST_F(JpegTransformTest, CopyKeepsEverySegment) {
    Bytes f = Cjpeg(32, 32, "-sample 2x2");
    WriteFile(dir_.File("m.jpg"), f);
    // Adds a comment and an EXIF block where exiftool exists. Without it the test still runs, on
    // the segments cjpeg wrote.
    if (HaveTool(kExiftool)) {
        ASSERT_TRUE(RunShell(std::string(kExiftool) + " -q -overwrite_original -Comment=hello -Artist=me '" +
                             dir_.File("m.jpg") + "'"));
        f = ReadFile(dir_.File("m.jpg"));
    }
    // Only application and comment markers are collected, since tables and frame headers may be
    // laid out anew. Comparing the lists checks number and order of the segments, not their
    // contents.
    std::vector<uint8_t> codes, outCodes;
    for (const Segment& s : HeaderSegments(f))
        if (s.code >= 0xE0 || s.code == 0xFE) codes.push_back(s.code);
    const Bytes out = RunTransform(f, 0);
    for (const Segment& s : HeaderSegments(out))
        if (s.code >= 0xE0 || s.code == 0xFE) outCodes.push_back(s.code);
    EXPECT_EQ(codes, outCodes);
    EXPECT_EQ(MaxDiff(Decode(out).pixels, Decode(f).pixels), 0);
}

// The user value carries the address of the caller's counter. The first call returns 1 and the
// second 0, which cancels.
INT PX6_CALL StopAtSecond(DWORD, DWORD, UINT_PTR user) {
    int* calls = reinterpret_cast<int*>(user);
    return ++*calls < 2 ? 1 : 0;
}

TEST_F(JpegTransformTest, CancelledTransformReturnsZeroWithFourteen) {
    const Bytes f = Cjpeg(64, 64, "-sample 2x2");
    int calls = 0;
    px6_SetCallback(StopAtSecond, reinterpret_cast<UINT_PTR>(&calls));
    DWORD error = 0;
    BOOL result = TRUE;
    // The return value is checked separately, since the empty result alone doesn't show which
    // value the export returned.
    RunTransform(f, 5, &error, &result);
    // Removed before the test ends, because the registered user value points to a local variable.
    px6_SetCallback(nullptr, 0);
    EXPECT_FALSE(result);
    EXPECT_EQ(error, PX_ERR_CANCELLED);
    // Exactly 2 also shows that the callback isn't called again once it has cancelled.
    EXPECT_EQ(calls, 2);
}

TEST_F(JpegTransformTest, ProbesOfMcuSizeAndPerfectTransforms) {
    struct Case {
        const char* name;
        Bytes file;
        DWORD mw, mh;
        bool perfect[8];  // codes 0 to 7
    };
    // A transform is perfect when the edges it moves consist of whole MCUs. At 4:2:2, 64 = 4 * 16
    // fits but 36 = 4 * 8 + 4 doesn't, so codes 1 and 7, which depend on the width, pass and 2, 3,
    // 5 and 6 fail. Codes 0 and 4 need neither. An image that lies within a single MCU counts as
    // perfect for all codes.
    const Case cases[] = {
        {"4:2:0 100x100", Cjpeg(100, 100, "-sample 2x2"), 16, 16,
         {true, false, false, false, true, false, false, false}},
        {"4:2:0 10x10 (within one MCU)", Cjpeg(10, 10, "-sample 2x2"), 16, 16,
         {true, true, true, true, true, true, true, true}},
        {"4:2:2 64x36", Cjpeg(64, 36, "-sample 2x1"), 16, 8,
         {true, true, false, false, true, false, false, true}},
        {"4:4:4 96x40", Cjpeg(96, 40, "-sample 1x1"), 8, 8, {true, true, true, true, true, true, true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HPXIO src = px6_OpenMemorySource(c.file.data(), static_cast<DWORD>(c.file.size()));
        DWORD mw = 0, mh = 0;
        EXPECT_TRUE(px6_GetJPGMCUSize(src, &mw, &mh));
        EXPECT_EQ(mw, c.mw);
        EXPECT_EQ(mh, c.mh);
        for (BYTE code = 0; code < 8; ++code) {
            // Every probe reads the header from the current position, so the source goes back to
            // the start before each one.
            px6_Seek(src, 0, PX6_SEEK_START);
            EXPECT_EQ(px6_JPGCanDoLosslessTransform(src, code) != FALSE, c.perfect[code]) << int(code);
        }
        px6_CloseSource(src);
    }
    DWORD mw = 0, mh = 0;
    EXPECT_FALSE(px6_GetJPGMCUSize(nullptr, &mw, &mh));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    const Bytes junk = {1, 2, 3, 4};
    HPXIO src = px6_OpenMemorySource(junk.data(), 4);
    // The handle is valid here and only the data are wrong, so the code is PX_ERR_JPEGLIB, not
    // PX_ERR_BADARG.
    EXPECT_FALSE(px6_GetJPGMCUSize(src, &mw, &mh));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_JPEGLIB);
    px6_Seek(src, 0, PX6_SEEK_START);
    EXPECT_FALSE(px6_JPGCanDoLosslessTransform(src, 1));
    // Zero alone would also mean that the transform isn't perfect; the error code tells a failed
    // probe from that answer.
    EXPECT_EQ(px6_GetLastError(), PX_ERR_JPEGLIB);
    px6_CloseSource(src);
}

}  // namespace
