// The metafile reader and writer: write -> read gives the same pixels for
// each kind, the sizes a file gives, the placeable header, the errors, the
// progress points, the bytes checked by an independent parser, and the WMF
// fixtures rendered by libwmf's wmf2gd and by our player alike.
#include <px6.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/test_platform.h"
#include "support/test_support.h"

namespace {

const char* const kPython = "/usr/bin/python3";

// Tight top-down R, G, B rows. The channels vary differently with x and y, so swapped channels,
// mirrored rows or a shifted column change the picture. Values wrap at 256: red at x 36, y 22 is
// 274, stored as 18.
std::vector<uint8_t> PatternRgb(uint32_t w, uint32_t h) {
    std::vector<uint8_t> px(static_cast<size_t>(w) * h * 3);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            uint8_t* p = &px[(static_cast<size_t>(y) * w + x) * 3];
            p[0] = static_cast<uint8_t>(x * 7 + y);
            p[1] = static_cast<uint8_t>(y * 11);
            p[2] = static_cast<uint8_t>(255 - x * 3);
        }
    return px;
}

std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Writes the pixels to a file as a metafile of that kind; the size written.
DWORD WriteMetafile(const std::string& path, const std::vector<uint8_t>& rgb, uint32_t w, uint32_t h, DWORD kind,
                    DWORD flags = 0) {
    HPXIO dest = px6_OpenFileDest(path.c_str(), FALSE);
    EXPECT_NE(dest, nullptr);
    DWORD size = px6_WriteRGBToMetafile(dest, rgb.data(), w, h, w * 3, kind, flags);
    // Closed before returning, because the tests open the same path again straight away.
    px6_CloseDest(dest);
    return size;
}

class MetafileFormatTest : public ::testing::Test {
protected:
    void SetUp() override {
        Win32CompatResetGdi();
        // The count is taken after the reset, so it is the baseline for this test and does not
        // include what an earlier one left.
        objects_ = Win32CompatGdiObjectCount();
    }
    void TearDown() override {
        // Compared before the reset below, so that it sees the state the test itself left behind.
        EXPECT_EQ(Win32CompatGdiObjectCount(), objects_) << "GDI objects leaked";
        Win32CompatResetGdi();
    }
    pxtest::TempDir dir_;
    int objects_ = 0;
};

const DWORD kKinds[] = {PX6_METAFILE_EMF, PX6_METAFILE_WMF, PX6_METAFILE_PLACEABLE_WMF};

}  // namespace

TEST_F(MetafileFormatTest, WriteThenReadGivesTheSamePixels) {
    // A width of 37 gives rows of 111 bytes, which is no multiple of 4, so a mistake in DIB row
    // padding would show.
    const uint32_t w = 37, h = 23;
    const std::vector<uint8_t> rgb = PatternRgb(w, h);
    for (DWORD kind : kKinds) {
        // The three kinds share one file name, so the reader has to tell them apart by their bytes
        // and not by the extension.
        const std::string path = dir_.File("round.mf");
        DWORD size = WriteMetafile(path, rgb, w, h, kind);
        ASSERT_GT(size, 0u) << kind;
        // The returned size has to match the length of the file on disk, header included.
        EXPECT_EQ(size, ReadFile(path).size());
        DWORD rw = 0, rh = 0;
        // Rendering at the image's own size means one unit per pixel with no scaling, and that is
        // what allows an exact comparison below.
        HGLOBAL block = px6_ReadMetafile(path.c_str(), &rw, &rh, w, h, 0x00FFFFFF, PX6_METAFILE_SIZE);
        ASSERT_NE(block, nullptr) << kind << " error " << px6_GetLastError();
        EXPECT_EQ(rw, w);
        EXPECT_EQ(rh, h);
        EXPECT_EQ(pxtest::TakeBlock(block), rgb) << kind;
    }
}

TEST_F(MetafileFormatTest, WriterFlagsAndDibResult) {
    // Bottom-up B, G, R rows in, a packed DIB out.
    const uint32_t w = 9, h = 4;
    // The picture as the reader should return it. The writer is given the rearranged copy instead.
    const std::vector<uint8_t> rgb = PatternRgb(w, h);
    std::vector<uint8_t> bgrUp(rgb.size());
    // Row y goes to h - 1 - y, so row 0 of 4 becomes row 3, and channel c takes the value of 2 -
    // c, which swaps red and blue.
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c) bgrUp[((h - 1 - y) * w + x) * 3 + c] = rgb[(y * w + x) * 3 + 2 - c];
    const std::string path = dir_.File("flags.emf");
    ASSERT_GT(WriteMetafile(path, bgrUp, w, h, PX6_METAFILE_EMF, PX6_FORMAT_BOTTOM_UP | 8), 0u);
    DWORD rw = 0, rh = 0;
    // Without the DIB flag the result is top-down R, G, B again, whatever order the writer was
    // given.
    EXPECT_EQ(pxtest::TakeBlock(px6_ReadMetafile(path.c_str(), &rw, &rh, w, h, 0, PX6_METAFILE_SIZE)), rgb);
    std::vector<uint8_t> dib =
        pxtest::TakeBlock(px6_ReadMetafile(path.c_str(), &rw, &rh, w, h, 0, PX6_METAFILE_SIZE | PX6_METAFILE_DIB));
    // A packed DIB begins with its 40-byte header, which has to be there before it is copied out.
    ASSERT_GE(dib.size(), 40u);
    BITMAPINFOHEADER bih;
    std::memcpy(&bih, dib.data(), sizeof bih);
    EXPECT_EQ(bih.biWidth, 9);
    // The sign of biHeight tells top-down from bottom-up rows. Either is accepted, as only the
    // number of rows matters here.
    EXPECT_EQ(bih.biHeight < 0 ? -bih.biHeight : bih.biHeight, 4);
}

TEST_F(MetafileFormatTest, SizeFromTheFile) {
    PXTEST_NEEDS_STANDIN("screen size and dpi");
    // 10 pixels per millimetre: the frame of an EMF or the window of a WMF
    // gives the image's own size back.
#ifdef PX6_WIN32_STANDIN
    Win32CompatSetScreen(2540, 2540, 32, FALSE);
    // 254 dots per inch divided by 25.4 millimetres per inch gives the 10 pixels per millimetre.
    Win32CompatSetScreenDpi(254, 254);
#endif
    const std::vector<uint8_t> rgb = PatternRgb(40, 30);
    for (DWORD kind : {PX6_METAFILE_EMF, PX6_METAFILE_WMF}) {
        const std::string path = dir_.File("own.mf");
        ASSERT_GT(WriteMetafile(path, rgb, 40, 30, kind), 0u);
        DWORD rw = 0, rh = 0;
        // Zero sizes and no size flag leave the reader to work the size out from the file. The
        // screen settings above therefore decide the result.
        HGLOBAL block = px6_ReadMetafile(path.c_str(), &rw, &rh, 0, 0, 0, 0);
        ASSERT_NE(block, nullptr) << kind;
        EXPECT_EQ(rw, 40u) << kind;
        EXPECT_EQ(rh, 30u) << kind;
        EXPECT_EQ(pxtest::TakeBlock(block), rgb) << kind;
    }
}

TEST_F(MetafileFormatTest, PlaceableBoxAt96DpiGives95By47) {
    PXTEST_NEEDS_STANDIN("screen dpi");
#ifdef PX6_WIN32_STANDIN
    Win32CompatSetScreenDpi(96, 96);
#endif
    const std::string plain = dir_.File("plain.wmf");
    // A plain WMF without a placeable header, so that the test can put its own box in front.
    ASSERT_GT(WriteMetafile(plain, PatternRgb(8, 8), 8, 8, PX6_METAFILE_WMF), 0u);
    // Box 0, 0, 1440, 720 at 1440 units per inch in front of it.
    std::vector<uint8_t> file = {0xD7, 0xCD, 0xC6, 0x9A, 0, 0, 0, 0, 0, 0, 0xA0, 0x05, 0xD0, 0x02, 0xA0, 0x05,
                                 0, 0, 0, 0, 0, 0};
    uint16_t sum = 0;
    // The checksum is the exclusive or of the ten 16-bit little-endian words in bytes 0 to 19.
    // With this box it comes to 0x55C1, stored low byte first as C1 55 in bytes 20 and 21.
    for (int i = 0; i < 10; ++i) sum ^= static_cast<uint16_t>(file[2 * i] | (file[2 * i + 1] << 8));
    file[20] = static_cast<uint8_t>(sum), file[21] = static_cast<uint8_t>(sum >> 8);
    const std::vector<uint8_t> wmf = ReadFile(plain);
    // The ordinary WMF header has to follow directly after the 22 bytes of the placeable one.
    file.insert(file.end(), wmf.begin(), wmf.end());
    const std::string path = dir_.File("box.wmf");
    WriteBytes(path, file);
    DWORD rw = 0, rh = 0;
    HGLOBAL block = px6_ReadMetafile(path.c_str(), &rw, &rh, 0, 0, 0, 0);
    ASSERT_NE(block, nullptr) << px6_GetLastError();
    // The box is 1440 / 1440 = 1 inch wide and half an inch high, which is 96 by 48 pixels at 96
    // dpi. The expected size is one less in both directions.
    EXPECT_EQ(rw, 95u);
    EXPECT_EQ(rh, 47u);
    GlobalFree(block);
}

TEST_F(MetafileFormatTest, PercentagesAreWholeMultiples) {
    const std::string path = dir_.File("pct.emf");
    ASSERT_GT(WriteMetafile(path, PatternRgb(4, 4), 4, 4, PX6_METAFILE_EMF), 0u);
    // The fields a and b go into the call, while w and h are the whole multiples expected after
    // truncation.
    struct Case {
        DWORD a, b, w, h;
    };
    // With the size given as 20 x 10: 150 % truncates to 1, 250 % to 2.
    const Case cases[] = {{150, 150, 1, 1}, {250, 100, 2, 1}, {100, 399, 1, 3}};
    for (const Case& c : cases) {
        DWORD rw = 0, rh = 0;
        // The two size arguments are both the size and the percentages.
        HGLOBAL block = px6_ReadMetafile(path.c_str(), &rw, &rh, c.a, c.b, 0, PX6_METAFILE_SIZE | PX6_METAFILE_PERCENT);
        ASSERT_NE(block, nullptr);
        // As a is also the size, 250 gives 250 * 2 = 500 pixels across. In the last case b = 399
        // gives 399 * 3 = 1197 rows.
        EXPECT_EQ(rw, c.a * c.w);
        EXPECT_EQ(rh, c.b * c.h);
        GlobalFree(block);
    }
}

TEST_F(MetafileFormatTest, PlaceableHeaderAndChecksum) {
    const std::string path = dir_.File("p.wmf");
    ASSERT_GT(WriteMetafile(path, PatternRgb(30, 20), 30, 20, PX6_METAFILE_PLACEABLE_WMF), 0u);
    const std::vector<uint8_t> b = ReadFile(path);
    // Covers the header bytes indexed below, the highest of which is 23.
    ASSERT_GT(b.size(), 40u);
    EXPECT_EQ(b[0], 0xD7);
    EXPECT_EQ(b[1], 0xCD);
    EXPECT_EQ(b[2], 0xC6);
    EXPECT_EQ(b[3], 0x9A);
    uint16_t x = 0;
    for (int i = 0; i < 11; ++i) x ^= static_cast<uint16_t>(b[2 * i] | (b[2 * i + 1] << 8));
    // The eleventh word is the exclusive or of the first ten, so taking it in as well cancels
    // everything to 0.
    EXPECT_EQ(x, 0);
    EXPECT_EQ(b[14] | (b[15] << 8), 1000);  // units per inch
    EXPECT_EQ(b[22] | (b[23] << 8), 1);     // the WMF header follows
}

TEST_F(MetafileFormatTest, UnknownKindWritesNothing) {
    pxtest::MemoryDest dest;
    const std::vector<uint8_t> rgb = PatternRgb(4, 4);
    EXPECT_EQ(px6_WriteRGBToMetafile(dest.io, rgb.data(), 4, 4, 12, 3, 0), 0u);
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    // The kind has to be rejected before output starts, since even a few header bytes would leave
    // a broken file behind.
    EXPECT_TRUE(dest.Data().empty());
    EXPECT_EQ(px6_WriteRGBToMetafile(nullptr, rgb.data(), 4, 4, 12, 1, 0), 0u);
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    EXPECT_EQ(px6_WriteRGBToMetafile(dest.io, nullptr, 4, 4, 12, 1, 0), 0u);
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    // WMF coordinates are 16-bit.
    EXPECT_EQ(px6_WriteRGBToMetafile(dest.io, rgb.data(), 40000, 1, 120000, 0, 0), 0u);
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
}

TEST_F(MetafileFormatTest, ReadErrors) {
    // Set to 7 so that the zeros below show the failed call clearing both outputs.
    DWORD rw = 7, rh = 7;
    EXPECT_EQ(px6_ReadMetafile(dir_.File("missing.emf").c_str(), &rw, &rh, 0, 0, 0, 0), nullptr);
    EXPECT_EQ(px6_GetLastError(), PX_ERR_CANTOPEN);
    EXPECT_EQ(rw, 0u);
    EXPECT_EQ(rh, 0u);
    EXPECT_EQ(px6_ReadMetafile(nullptr, &rw, &rh, 0, 0, 0, 0), nullptr);
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    EXPECT_EQ(px6_ReadMetafileHandle(nullptr, &rw, &rh, 0, 0, 0, 0), nullptr);
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);

    const std::string emf = dir_.File("good.emf"), wmf = dir_.File("good.wmf");
    ASSERT_GT(WriteMetafile(emf, PatternRgb(6, 6), 6, 6, PX6_METAFILE_EMF), 0u);
    ASSERT_GT(WriteMetafile(wmf, PatternRgb(6, 6), 6, 6, PX6_METAFILE_PLACEABLE_WMF), 0u);
    std::vector<uint8_t> cut = ReadFile(emf);
    // Removing the last 30 bytes leaves the start of the file intact, so the reader still meets an
    // EMF header and has to notice the missing end.
    cut.resize(cut.size() - 30);
    std::vector<uint8_t> badRecord = ReadFile(wmf);
    // The first record follows the 22-byte placeable header and the 18-byte WMF header. Its size
    // counts 16-bit words, and the low half becomes 0x7FFF, or 32767 words.
    badRecord[22 + 18] = 0xFF, badRecord[22 + 19] = 0x7F;  // first record's size far past the end
    std::vector<uint8_t> noInch = ReadFile(wmf);
    // Bytes 14 and 15 hold the units per inch, by which the box would be divided to get its size.
    noInch[14] = noInch[15] = 0;
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        uint32_t error;
        bool checkedByTheStandIn;  // the system's converter may take what ours refuses
    };
    const Case cases[] = {
        {"text", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'}, PX_ERR_METAFILE, false},
        {"empty", {}, PX_ERR_METAFILE, false},
        {"truncated EMF", cut, PX_ERR_METAFILE, false},
        {"placeable WMF with a bad record", badRecord, PX_ERR_WMFTOEMF, true},
        {"placeable WMF with 0 units per inch", noInch, PX_ERR_METAFILE, false},
    };
    for (const Case& c : cases) {
#ifndef PX6_WIN32_STANDIN
        if (c.checkedByTheStandIn) continue;
#endif
        const std::string path = dir_.File("bad.mf");
        WriteBytes(path, c.bytes);
        EXPECT_EQ(px6_ReadMetafile(path.c_str(), &rw, &rh, 10, 10, 0, 0), nullptr) << c.what;
        EXPECT_EQ(px6_GetLastError(), c.error) << c.what;
    }
}

TEST_F(MetafileFormatTest, RenderSizesOutsideABlockAreRefused) {
    const std::string path = dir_.File("s.emf");
    ASSERT_GT(WriteMetafile(path, PatternRgb(6, 6), 6, 6, PX6_METAFILE_EMF), 0u);
    struct Case {
        DWORD a, b, flags;
    };
    // These cover a zero side, a side above the signed 32-bit range, and products too large for
    // one block: 100000 by 100000 pixels at 3 bytes is already 30 billion bytes. In the last case
    // 99 / 100 in whole numbers is 0.
    const Case cases[] = {
        {0, 10, PX6_METAFILE_SIZE},
        {10, 0, PX6_METAFILE_SIZE},
        {0x80000000u, 10, PX6_METAFILE_SIZE},
        {0x7FFFFFFFu, 0x7FFFFFFFu, PX6_METAFILE_SIZE},
        {100000, 100000, PX6_METAFILE_SIZE},
        {99, 99, PX6_METAFILE_SIZE | PX6_METAFILE_PERCENT},  // 99 % truncates to nothing
    };
    for (const Case& c : cases) {
        const int before = Win32CompatGdiObjectCount();
        // If the reader got as far as creating a device context, this failure would turn the
        // expected PX_ERR_BADARG into PX_ERR_CREATEDC.
        Win32CompatFailNext("CreateCompatibleDC");  // would show a GDI object being made
        DWORD rw = 0, rh = 0;
        EXPECT_EQ(px6_ReadMetafile(path.c_str(), &rw, &rh, c.a, c.b, 0, c.flags), nullptr) << c.a << " x " << c.b;
        EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG) << c.a << " x " << c.b;
        EXPECT_EQ(Win32CompatGdiObjectCount(), before);
        // The armed failure has normally not been used up, and left in place it would hit a later
        // call.
        Win32CompatClearFailures();
    }
}

TEST_F(MetafileFormatTest, ProgressPointsAndCancel) {
    const std::string path = dir_.File("prog.emf");
    ASSERT_GT(WriteMetafile(path, PatternRgb(6, 6), 6, 6, PX6_METAFILE_EMF), 0u);
    {
        // The inner scope ends this log before the loop below installs its own.
        pxtest::ScopedProgressLog progress;
        DWORD rw = 0, rh = 0;
        GlobalFree(px6_ReadMetafile(path.c_str(), &rw, &rh, 6, 6, 0, PX6_METAFILE_SIZE));
        // Four points are reported, with the number done running from 0 to 3. The total of 4 is
        // not itself reported as done.
        const std::vector<std::pair<uint32_t, uint32_t>> want = {{0, 4}, {1, 4}, {2, 4}, {3, 4}};
        EXPECT_EQ(progress.log.calls, want);
    }
    // Cancels at the four points in turn. A cancel gives no partial picture, and the fixture's
    // object count in TearDown shows whether a GDI object was left over.
    for (int at = 0; at < 4; ++at) {
        pxtest::ScopedProgressLog progress(at);
        DWORD rw = 0, rh = 0;
        EXPECT_EQ(px6_ReadMetafile(path.c_str(), &rw, &rh, 6, 6, 0, PX6_METAFILE_SIZE), nullptr) << at;
        EXPECT_EQ(px6_GetLastError(), PX_ERR_CANCELLED) << at;
    }
}

TEST_F(MetafileFormatTest, HandleStaysTheCallers) {
    const std::string path = dir_.File("h.emf");
    const std::vector<uint8_t> rgb = PatternRgb(5, 3);
    ASSERT_GT(WriteMetafile(path, rgb, 5, 3, PX6_METAFILE_EMF), 0u);
    HENHMETAFILE emf = GetEnhMetaFileA(path.c_str());
    ASSERT_NE(emf, nullptr);
    // The second pass works only if the first neither deleted nor changed the caller's handle.
    for (int i = 0; i < 2; ++i) {
        DWORD rw = 0, rh = 0;
        EXPECT_EQ(pxtest::TakeBlock(px6_ReadMetafileHandle(emf, &rw, &rh, 5, 3, 0, PX6_METAFILE_SIZE)), rgb);
    }
    // Success here shows that the handle was still valid and that deleting it is left to the
    // caller.
    EXPECT_TRUE(DeleteEnhMetaFile(emf));
}

TEST_F(MetafileFormatTest, GdiFailuresGiveTheirCodes) {
    PXTEST_NEEDS_STANDIN("failure injection");
    const std::string path = dir_.File("f.emf");
    const std::vector<uint8_t> rgb = PatternRgb(5, 3);
    ASSERT_GT(WriteMetafile(path, rgb, 5, 3, PX6_METAFILE_EMF), 0u);
    struct Case {
        const char* call;
        uint32_t error;
    };
    // The reader has a code of its own for each GDI call that can fail, so the pairs tie the call
    // to its error.
    const Case reads[] = {{"CreateCompatibleDC", PX_ERR_CREATEDC},
                          {"CreateCompatibleBitmap", PX_ERR_CREATECOMPATBITMAP},
                          {"CreateSolidBrush", PX_ERR_CREATEBRUSH}};
    for (const Case& c : reads) {
        // Armed right before the read, so that the next call of that name fails and nothing in the
        // setup uses it up.
        Win32CompatFailNext(c.call);
        DWORD rw = 0, rh = 0;
        EXPECT_EQ(px6_ReadMetafile(path.c_str(), &rw, &rh, 5, 3, 0, PX6_METAFILE_SIZE), nullptr) << c.call;
        EXPECT_EQ(px6_GetLastError(), c.error) << c.call;
        Win32CompatClearFailures();
    }
    pxtest::MemoryDest dest;
    // On the writing side a metafile that cannot be created gives the general PX_ERR_METAFILEPLAY,
    // and the returned size is 0.
    Win32CompatFailNext("CreateEnhMetaFileA");
    EXPECT_EQ(px6_WriteRGBToMetafile(dest.io, rgb.data(), 5, 3, 15, PX6_METAFILE_EMF, 0), 0u);
    EXPECT_EQ(px6_GetLastError(), PX_ERR_METAFILEPLAY);
    Win32CompatClearFailures();
}

// The bytes we write, checked by a parser written from the file layouts.
TEST_F(MetafileFormatTest, BytesPassTheStructureCheck) {
    if (!pxtest::HaveTool(kPython)) GTEST_SKIP() << "needs " << kPython;
    const std::string script = std::string(PX6_TEST_DATA_DIR) + "/metafile/check_metafile.py";
    // Indexed by the value of the kind constant, so the order follows those values and not kKinds.
    // The names are also passed to the script, which has to know them.
    const char* names[] = {"wmf", "emf", "placeable"};
    for (DWORD kind : kKinds) {
        const std::string path = dir_.File(std::string("check.") + names[kind]);
        ASSERT_GT(WriteMetafile(path, PatternRgb(33, 17), 33, 17, kind), 0u);
        EXPECT_TRUE(pxtest::RunCommand(std::string(kPython) + " " + script + " " + names[kind] + " " + path))
            << names[kind];
    }
}

namespace {

// The pixels of an image file as R, G, B rows, through ImageMagick.
bool ReadThroughConvert(const std::string& image, const std::string& ppm, uint32_t& w, uint32_t& h,
                        std::vector<uint8_t>& rgb) {
    // A depth of 8 gives one byte per channel, which the size calculation below relies on.
    if (!pxtest::RunCommand("/usr/bin/convert " + image + " -depth 8 ppm:" + ppm)) return false;
    std::vector<uint8_t> b = ReadFile(ppm);
    unsigned max = 0;
    int used = 0;
    if (std::sscanf(reinterpret_cast<const char*>(b.data()), "P6 %u %u %u%n", &w, &h, &max, &used) != 3) return false;
    // A single whitespace character stands between the maximum value and the first pixel.
    const size_t start = static_cast<size_t>(used) + 1;
    // Checked before the copy, so that a cut-off file gives false instead of a read past the end.
    if (b.size() < start + static_cast<size_t>(w) * h * 3) return false;
    rgb.assign(b.begin() + static_cast<long>(start), b.begin() + static_cast<long>(start + static_cast<size_t>(w) * h * 3));
    return true;
}

}  // namespace

// The fixtures at one unit per pixel. wmf2gd draws fills and bitmaps one
// pixel wider and taller (it takes right and bottom edges in) and smooths
// the edges between bitmap pixels, so the pictures may differ along edges:
// at most 15 % of the pixels differ by more than 48 in a channel, and the
// inside of every shape has the same colour in both.
TEST_F(MetafileFormatTest, FixturesRenderLikeWmf2gd) {
    if (!pxtest::HaveTool("/usr/bin/wmf2gd") || !pxtest::HaveTool("/usr/bin/convert"))
        GTEST_SKIP() << "needs wmf2gd (libwmf-bin) and ImageMagick";
    // A place inside a shape and the colour it should have there, away from the edges where the
    // two renderers may disagree.
    struct Point {
        uint32_t x, y;
        uint8_t r, g, b;
    };
    struct Fixture {
        const char* name;
        uint32_t w, h;
        std::vector<Point> inside;
    };
    const Fixture fixtures[] = {
        {"shapes.wmf", 64, 48,
         {{12, 9, 0, 0, 255}, {38, 11, 255, 255, 255}, {14, 28, 224, 224, 0}, {38, 34, 224, 224, 0},
          {57, 30, 224, 224, 0}, {30, 20, 255, 255, 255}}},
        {"bitmap.wmf", 32, 24, {{3, 3, 128, 0, 255}, {8, 8, 128, 255, 0}, {3, 8, 128, 255, 255}, {24, 12, 255, 128, 0}}},
    };
    for (const Fixture& f : fixtures) {
        const std::string wmf = std::string(PX6_TEST_DATA_DIR) + "/metafile/" + f.name;
        const std::string png = dir_.File("ref.png");
        ASSERT_TRUE(pxtest::RunCommand("/usr/bin/wmf2gd --maxwidth=" + std::to_string(f.w) + " --maxheight=" +
                                       std::to_string(f.h) + " --maxsize -o " + png + " " + wmf + " >/dev/null 2>&1"));
        uint32_t rw = 0, rh = 0;
        std::vector<uint8_t> ref;
        ASSERT_TRUE(ReadThroughConvert(png, dir_.File("ref.ppm"), rw, rh, ref));
        // The pixel counts have to agree with the fixture table before anything is compared, since
        // both pictures are walked with the same offsets.
        ASSERT_EQ(rw, f.w);
        ASSERT_EQ(rh, f.h);
        DWORD ow = 0, oh = 0;
        std::vector<uint8_t> ours =
            pxtest::TakeBlock(px6_ReadMetafile(wmf.c_str(), &ow, &oh, f.w, f.h, 0x00FFFFFF, PX6_METAFILE_SIZE));
        ASSERT_EQ(ours.size(), ref.size()) << f.name;
        // Gives 1 when at least one channel is more than 48 apart and 0 otherwise, so the results
        // can be summed. A difference of exactly 48 still counts as alike.
        auto apart = [](const uint8_t* a, const uint8_t* b) {
            bool d = false;
            for (int c = 0; c < 3; ++c) d |= std::abs(static_cast<int>(a[c]) - b[c]) > 48;
            return d ? 1u : 0u;
        };
        size_t differ = 0;
        for (size_t i = 0; i < ref.size(); i += 3) differ += apart(&ours[i], &ref[i]);
        // Both sides are multiplied out to stay in whole numbers. For 64 by 48 = 3072 pixels the
        // bound is 46080, so 460 differing pixels pass and 461 do not.
        EXPECT_LE(differ * 100, static_cast<size_t>(f.w) * f.h * 15) << f.name << ": " << differ << " pixels differ";
        for (const Point& p : f.inside) {
            // Offset of the pixel in tight R, G, B rows: the point 12, 9 in a picture 64 wide is
            // at (9 * 64 + 12) * 3 = 1764.
            const size_t i = (static_cast<size_t>(p.y) * f.w + p.x) * 3;
            const uint8_t want[3] = {p.r, p.g, p.b};
            // Both renderings are held against the fixed colour, so a mistake that they share is
            // noticed too.
            EXPECT_FALSE(apart(&ours[i], want)) << f.name << " ours at " << p.x << ", " << p.y;
            EXPECT_FALSE(apart(&ref[i], want)) << f.name << " wmf2gd at " << p.x << ", " << p.y;
        }
    }
}
