// The PNG writer against pngcheck and ImageMagick: the chunks written, the
// pixels as another decoder sees them, the row layout options, compression
// options, progress and cancellation, and failing destinations.
#include <ctime>

#include "codecs/png/png_text.h"
#include "core/io/cpxio.h"
#include "core/thread_state.h"
#include "tests/codecs/png/png_test_env.h"

namespace {

using namespace pngtest;

// Resets the thread's PNG settings the tests change.
class PngWriter : public ::testing::Test {
protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }
    // These settings belong to the thread and influence every later write. A leftover background,
    // text or profile would add chunks and break the exact chunk lists the tests compare.
    static void Reset() {
        px6_ClearPNGOutputText();
        px6_PNGSetTransparencyIndex(FALSE, 0, 0, 0, 0, 0);
        px6_PNGSetDefBackground(0, 0, 0, 0, 0);
        px6_PNGSetCompressionOptions(0, 0, 0, 0, 0, 0, 0);
        px6_SetCallback(nullptr, 0);
        GetThreadState()->outputIccProfile.Release();
    }

    // Returns the path so that it can go straight to a decoder. With the default name, a caller
    // can also find the file again as out.png in the test's directory.
    std::string Save(const std::vector<uint8_t>& bytes, const char* name = "out.png") {
        const std::string path = dir_.File(name);
        SaveFile(path, bytes);
        return path;
    }

    pxtest::TempDir dir_;
};

// Byte i is i * mul + i / 5, cut to 8 bits: with mul 7 the values run 0, 7, 14, 21, 28, 36. The
// uneven step helps to reveal shifted or swapped samples.
std::vector<uint8_t> Ramp(size_t n, uint32_t mul = 7) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = uint8_t(i * mul + i / 5);
    return v;
}

TEST_F(PngWriter, EveryChunkAsked) {
    PNGTEST_REQUIRE_TOOL(kPngcheck);
    // A palette image with palette alpha, the thread's background and two
    // texts, a resolution, a gamma, the time and an ICC profile.
    WriteArgs a;
    a.width = 5;
    a.height = 3;
    a.colorType = PX6_PNG_PALETTE;
    // The members are blue, green, red and reserved, so the first entry is red. With the palette
    // alpha flag the reserved byte serves as alpha, which makes entry 0 transparent and the others
    // opaque.
    a.palette = {RGBQUAD{0, 0, 255, 0}, RGBQUAD{0, 255, 0, 255}, RGBQUAD{255, 0, 0, 255}, RGBQUAD{9, 9, 9, 255}};
    a.flags = PX6_PNG_WRITE_PALETTE_ALPHA;
    a.gamma = 0.45455;
    // Both values must become 2834 in the file. Rounding would turn 2834.9 into 2835, so this pins
    // down that fractions are cut off.
    ResolutionInfo res = {2834.9, 2834.1, 1};
    a.resolution = &res;
    ASSERT_TRUE(px6_AddPNGOutputText("px6 test image", "Title", 0));
    ASSERT_TRUE(px6_AddPNGOutputText("a longer comment, compressed", "Comment", 1));
    // For a palette image the background is an index, here the last entry; it is looked for below
    // as index = 3.
    px6_PNGSetDefBackground(3, 0, 0, 0, 0);
    const std::vector<uint8_t> icc = MakeIccProfile();
    // An RGB profile needs a colour image: palette images are colour.
    ASSERT_TRUE(px6_SetOutputICCProfile(icc.data(), DWORD(icc.size()), 0));
    const time_t before = time(nullptr);
    // Starts at 1, so the 0 checked below must come from the write.
    DWORD err = 1;
    const std::vector<uint8_t> file = WritePngBytes(a, {0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2}, &err);
    ASSERT_EQ(err, 0u);
    std::string text;
    const std::vector<std::string> chunks = PngcheckChunks(Save(file), &text);
    // PNG fixes part of this order: gAMA and iCCP go before PLTE, while tRNS and bKGD go after
    // PLTE and before IDAT. The uncompressed text becomes a tEXt chunk and the compressed one a
    // zTXt.
    const std::vector<std::string> expected = {"IHDR", "gAMA", "iCCP", "PLTE", "tRNS", "bKGD", "pHYs",
                                               "tIME", "tEXt", "zTXt", "IDAT", "IEND"};
    EXPECT_EQ(chunks, expected) << text;
    EXPECT_NE(text.find("keyword: Title"), std::string::npos) << text;
    EXPECT_NE(text.find("px6 test image"), std::string::npos) << text;
    EXPECT_NE(text.find("keyword: Comment"), std::string::npos) << text;
    EXPECT_NE(text.find("0.45455"), std::string::npos) << text;
    EXPECT_NE(text.find("2834x2834 pixels/meter"), std::string::npos) << text;
    EXPECT_NE(text.find("4 transparency entries"), std::string::npos) << text;
    EXPECT_NE(text.find("index = 3"), std::string::npos) << text;
    EXPECT_NE(text.find("profile name = icm"), std::string::npos) << text;
    // The tIME is now, in UTC.
    char stamp[64];
    struct tm utc;
#ifdef _WIN32
    gmtime_s(&utc, &before);
#else
    gmtime_r(&before, &utc);
#endif
    // Only day, month and year are compared, so the seconds between taking the time and writing
    // the file do not matter.
    strftime(stamp, sizeof stamp, "%d %b %Y", &utc);
    // strftime pads the day to two digits. A leading zero is skipped, so 05 is looked for as 5 and
    // matches a day printed without padding.
    EXPECT_NE(text.find(stamp + (stamp[0] == '0' ? 1 : 0)), std::string::npos) << text;

    // The profile comes back byte for byte, through ImageMagick and through
    // our own profile reader.
    if (pxtest::HaveTool(kConvert)) {
        const std::string iccPath = dir_.File("out.icc");
        ASSERT_TRUE(pxtest::RunCommand(std::string(kConvert) + " " + dir_.File("out.png") + " " + iccPath));
        EXPECT_EQ(LoadFile(iccPath), icc);
    }
    CPXIO_Memory src;
    ASSERT_TRUE(src.OpenSource(file.data(), uint32_t(file.size())));
    PXArray<unsigned char> profile;
    OperationStatus st;
    ASSERT_TRUE(ReadPngIccProfile(&src, profile, st));
    // The sizes must agree before memcmp runs, or it could read past the shorter buffer.
    ASSERT_EQ(profile.Count(), icc.size());
    EXPECT_EQ(0, std::memcmp(profile.Data(), icc.data(), icc.size()));
}

TEST_F(PngWriter, OnlyTheChunksAsked) {
    PNGTEST_REQUIRE_TOOL(kPngcheck);
    // No palette, no alpha, no transparency, no gamma, no texts, no time:
    // only the pHYs of the default 1 x 1 without unit.
    WriteArgs a;
    a.width = 4;
    a.height = 2;
    DWORD err = 1;
    std::string text;
    // 4 x 2 pixels of three bytes each make 24 bytes.
    const auto chunks = PngcheckChunks(Save(WritePngBytes(a, Ramp(24), &err)), &text);
    ASSERT_EQ(err, 0u);
    EXPECT_EQ(chunks, (std::vector<std::string>{"IHDR", "pHYs", "IDAT", "IEND"})) << text;
    EXPECT_NE(text.find("1x1 pixels/unit"), std::string::npos) << text;

    // A transparent colour for an RGB image is a tRNS chunk; switched off
    // again, there is none.
    px6_PNGSetTransparencyIndex(TRUE, 0, 10, 20, 30, 0);
    EXPECT_EQ(PngcheckChunks(Save(WritePngBytes(a, Ramp(24)))),
              (std::vector<std::string>{"IHDR", "tRNS", "pHYs", "IDAT", "IEND"}));
    px6_PNGSetTransparencyIndex(FALSE, 0, 0, 0, 0, 0);
    EXPECT_EQ(PngcheckChunks(Save(WritePngBytes(a, Ramp(24)))),
              (std::vector<std::string>{"IHDR", "pHYs", "IDAT", "IEND"}));
    // An alpha image gets the thread's background.
    a.colorType = PX6_PNG_RGBA;
    // The fourth channel raises the buffer to 4 x 2 x 4 = 32 bytes.
    EXPECT_EQ(PngcheckChunks(Save(WritePngBytes(a, Ramp(32)))),
              (std::vector<std::string>{"IHDR", "bKGD", "pHYs", "IDAT", "IEND"}));
}

struct LayoutCase {
    const char* label;
    uint32_t colorType;
    uint32_t depth;
    uint32_t flags;
    uint32_t extraStride;  // bytes after each row
};

// googletest calls this to show a parameter; without it the struct would be printed as raw bytes.
void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.label; }

class PngWriterLayouts : public PngWriter, public ::testing::WithParamInterface<LayoutCase> {};

// ImageMagick decodes exactly the samples given, in every row layout.
TEST_P(PngWriterLayouts, DecodesToThePixelsWritten) {
    PNGTEST_REQUIRE_TOOL(kConvert);
    const LayoutCase& c = GetParam();
    WriteArgs a;
    a.width = 7;
    a.height = 5;
    a.colorType = c.colorType;
    a.bitDepth = c.depth;
    a.flags = c.flags | PX6_PNG_WRITE_NO_TIME;
    const uint32_t ch = Channels(c.colorType);
    const uint32_t rowBytes = PackedRowBytes(a);
    // The extra bytes hold ramp values too. A writer that took them for pixels would shift every
    // row after the first: rgb8 rows are 21 bytes long and start 22 bytes apart.
    a.rowStride = rowBytes + c.extraStride;
    const std::vector<uint8_t> pixels = Ramp(size_t(a.rowStride) * a.height, 37);
    DWORD err = 1;
    const std::vector<uint16_t> m = MagickRgba16(Save(WritePngBytes(a, pixels, &err)));
    ASSERT_EQ(err, 0u);
    ASSERT_EQ(m.size(), size_t(a.width) * a.height * 4);
    for (uint32_t y = 0; y < a.height; ++y) {
        // In a bottom-up buffer the top row of the picture is stored last, so with 5 rows y = 0 is
        // taken from row 4.
        const uint32_t srcRow = (c.flags & PX6_PNG_WRITE_BOTTOM_UP) ? a.height - 1 - y : y;
        const uint8_t* row = pixels.data() + size_t(srcRow) * a.rowStride;
        for (uint32_t x = 0; x < a.width; ++x) {
            // Only the first ch entries are filled, and the choices below never read beyond them.
            uint32_t s[4];
            for (uint32_t k = 0; k < ch; ++k) {
                const uint32_t i = x * ch + k;
                // 16-bit samples lie in memory with the low byte first, so bytes 02 01 give
                // 0x0102.
                s[k] = c.depth == 16 ? uint32_t(row[i * 2] | row[i * 2 + 1] << 8) : row[i];
                // Brings 8-bit samples to the 16-bit scale of the decoded output: 255 * 257 =
                // 65535, and 0 stays 0.
                if (c.depth == 8) s[k] *= 257;
            }
            // The buffer holds blue first under this flag, while the decoder gives red first.
            if ((c.flags & PX6_PNG_WRITE_BGR) && ch >= 3) std::swap(s[0], s[2]);
            const uint16_t* p = &m[(size_t(y) * a.width + x) * 4];
            const uint32_t gray = s[0];
            // Gray is expected in all three colour channels. Alpha is the second sample of a
            // gray-alpha pixel, the fourth of an RGBA pixel, and fully opaque where the image has
            // none.
            const uint32_t want[4] = {gray, ch >= 3 ? s[1] : gray, ch >= 3 ? s[2] : gray,
                                      ch == 2 ? s[1] : ch == 4 ? s[3] : 65535};
            for (int k = 0; k < 4; ++k) ASSERT_EQ(p[k], want[k]) << x << "," << y << " c" << k;
        }
    }
}

// The labels become test names, so they must be unique and use only letters, digits and
// underscores. The depths are limited to 8 and 16, since the comparison loop reads whole bytes or
// byte pairs.
const LayoutCase kLayouts[] = {
    {"rgb8_stride_plus_1", PX6_PNG_RGB, 8, 0, 1},
    {"rgb8_bottom_up", PX6_PNG_RGB, 8, PX6_PNG_WRITE_BOTTOM_UP, 0},
    {"rgb8_bgr", PX6_PNG_RGB, 8, PX6_PNG_WRITE_BGR, 0},
    {"rgba8_bgr_adam7", PX6_PNG_RGBA, 8, PX6_PNG_WRITE_BGR | PX6_PNG_WRITE_INTERLACE, 3},
    {"gray16_little_endian", PX6_PNG_GRAY, 16, 0, 0},
    {"gray_alpha8", PX6_PNG_GRAY_ALPHA, 8, 0, 0},
    {"rgba16_bottom_up", PX6_PNG_RGBA, 16, PX6_PNG_WRITE_BOTTOM_UP, 2},
};

INSTANTIATE_TEST_SUITE_P(Layouts, PngWriterLayouts, ::testing::ValuesIn(kLayouts),
                         [](const ::testing::TestParamInfo<LayoutCase>& i) { return std::string(i.param.label); });

TEST_F(PngWriter, BottomUpBufferGivesTheSameFile) {
    WriteArgs a;
    a.width = 6;
    a.height = 4;
    const std::vector<uint8_t> topDown = Ramp(6 * 3 * 4);
    std::vector<uint8_t> bottomUp(topDown.size());
    // A row is 6 x 3 = 18 bytes. Row 0 of the new buffer receives row 3 of the old one, and so on.
    for (int y = 0; y < 4; ++y) std::memcpy(&bottomUp[y * 18], &topDown[(3 - y) * 18], 18);
    const std::vector<uint8_t> plain = WritePngBytes(a, topDown);
    a.flags |= PX6_PNG_WRITE_BOTTOM_UP;
    EXPECT_EQ(WritePngBytes(a, bottomUp), plain);
    // Two failed writes would both give empty results and compare equal, so the file must also
    // have content.
    EXPECT_FALSE(plain.empty());
}

TEST_F(PngWriter, SixteenBitSamplesAreSwappedFromMemoryOrder) {
    // 0x0102 in memory (bytes 02 01) is the sample 0x0102 in the file: the
    // first IDAT row is filter byte, 01, 02.
    WriteArgs a;
    a.width = 1;
    a.height = 1;
    a.colorType = PX6_PNG_GRAY;
    a.bitDepth = 16;
    const std::vector<uint8_t> file = WritePngBytes(a, {0x02, 0x01});
    ASSERT_FALSE(file.empty());
    HPXIO src = px6_OpenMemorySource(file.data(), DWORD(file.size()));
    DWORD w = 0, h = 0;
    HGLOBAL block = px6_ReadPNG(src, &w, &h, 16, nullptr, PX6_PNG_READ_GRAY16);
    px6_CloseSource(src);
    ASSERT_NE(block, nullptr);
    const uint8_t* p = static_cast<const uint8_t*>(GlobalLock(block));
    // The reader hands the sample back with its low byte first as well, so a matching value means
    // that the swaps on writing and on reading cancel out.
    EXPECT_EQ(p[0] | p[1] << 8, 0x0102);
    GlobalUnlock(block);
    GlobalFree(block);
}

TEST_F(PngWriter, CompressionOptionsOnlyUnderTheirMask) {
    WriteArgs a;
    a.width = 64;
    a.height = 64;
    const std::vector<uint8_t> pixels = Ramp(64 * 64 * 3, 1);
    const std::vector<uint8_t> plain = WritePngBytes(a, pixels);
    // Values without their mask bits change nothing.
    px6_PNGSetCompressionOptions(0, 1, 2, 9, 0x08, 0, 0);
    EXPECT_EQ(WritePngBytes(a, pixels), plain);
    // Level 0 stores: bigger than the default.
    px6_PNGSetCompressionOptions(0, 0, 0, 0, 0, PX6_PNG_OPT_LEVEL, 0);
    const std::vector<uint8_t> stored = WritePngBytes(a, pixels);
    // The raw pixels take 12288 bytes. Stored without compression they still need one filter byte
    // per row plus the chunk framing, so the file must be larger.
    EXPECT_GT(stored.size(), 64u * 64 * 3);
    EXPECT_GT(stored.size(), plain.size());
    // Every option at once still gives a valid stream with the same pixels.
    px6_PNGSetCompressionOptions(9, 9, 1, 15, 4, 0x1F, 0);
    const std::vector<uint8_t> all = WritePngBytes(a, pixels);
    ASSERT_FALSE(all.empty());
    // Other options may change the compressed bytes, so the decoded pixels are compared and not
    // the files.
    ReadResult r = ReadPng(all, 24, 0, pixels.size());
    EXPECT_EQ(r.error, 0u);
    EXPECT_EQ(r.bytes, pixels);
}

TEST_F(PngWriter, UnknownResolutionUnitIsWrittenWithAWarning) {
    WriteArgs a;
    a.width = 2;
    a.height = 1;
    ResolutionInfo res = {300, 200, 5};
    a.resolution = &res;
    // Emptied first, so the warning found below was caused by this write.
    GetThreadState()->errorList.clear();
    DWORD err = 1;
    const std::vector<uint8_t> file = WritePngBytes(a, Ramp(6), &err);
    EXPECT_EQ(err, 0u);
    const size_t at = FindChunk(file, "pHYs");
    ASSERT_NE(at, 0u);
    // The offset points at the chunk's length field, so the data starts 8 bytes further on. It
    // holds two 4-byte big-endian resolutions and the unit byte: 300 ends in 300 - 256 = 44, 200
    // fits in its last byte, and the unit 5 follows unchanged.
    EXPECT_EQ(file[at + 8 + 3], 44);  // 300 = 0x12C
    EXPECT_EQ(file[at + 8 + 7], 200);
    EXPECT_EQ(file[at + 8 + 8], 5);
    const std::string list = ErrorListText();
    EXPECT_NE(list.find("Unrecognized unit type for pHYs chunk"), std::string::npos) << list;
}

TEST_F(PngWriter, ArgumentsRefused) {
    const std::vector<uint8_t> pixels(64, 1);
    // The case with 257 entries passes this array of two, so the count has to be refused before
    // any entry past the second is read.
    const RGBQUAD palette[2] = {};
    struct Case {
        const char* label;
        uint32_t colorType;
        uint32_t count;
        const RGBQUAD* palette;
        DWORD error;
    } cases[] = {
        {"palette image without palette", PX6_PNG_PALETTE, 0, nullptr, PX_ERR_BADARG},
        {"palette image with 257 entries", PX6_PNG_PALETTE, 257, palette, PX_ERR_BADARG},
        {"count without palette", PX6_PNG_RGB, 2, nullptr, PX_ERR_BADARG},
        {"depth libpng refuses", 7, 0, nullptr, PX_ERR_WRITE},
    };
    // The first three cases fail the function's own argument checks. Colour type 7 gets past those
    // and is turned down by libpng, hence the write error in place of the bad argument code.
    for (const Case& c : cases) {
        HPXIO dest = px6_OpenDynamicMemoryDest(FALSE);
        EXPECT_EQ(px6_WritePNG(dest, pixels.data(), 2, 2, 8, 8, c.count, c.palette, c.colorType, 0, nullptr, 0), 0u)
            << c.label;
        EXPECT_EQ(px6_GetLastError(), c.error) << c.label;
        px6_CloseDest(dest);
    }
    EXPECT_EQ(px6_WritePNG(nullptr, pixels.data(), 2, 2, 6, 8, 0, nullptr, 2, 0, nullptr, 0), 0u);
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    // A row stride shorter than a row; the destination is left untouched.
    HPXIO dest = px6_OpenDynamicMemoryDest(FALSE);
    // Four RGB pixels need 12 bytes per row, so a stride of 11 is one too short.
    EXPECT_EQ(px6_WritePNG(dest, pixels.data(), 4, 2, 11, 8, 0, nullptr, 2, 0, nullptr, 0), 0u);
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    EXPECT_EQ(px6_WritePNG(dest, pixels.data(), 9, 2, 4, 4, 0, nullptr, 4, 0, nullptr, 0), 0u);
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    // Starts at 1, so the 0 below must come from the destination. Refused calls must not have
    // written even the PNG signature.
    DWORD size = 1;
    px6_GetSize(dest, &size);
    EXPECT_EQ(size, 0u);
    // A 4-bit gray row of 9 pixels is 5 bytes.
    EXPECT_GT(px6_WritePNG(dest, pixels.data(), 9, 2, 5, 4, 0, nullptr, 0, 0, nullptr, 0), 0u);
    px6_CloseDest(dest);
}

TEST_F(PngWriter, FullDestinationFailsWithZero) {
    // The signature and IHDR take 8 + 25 = 33 bytes, so the write begins normally and runs out of
    // room later. The result must be 0 although some bytes were already stored.
    std::vector<uint8_t> room(60);
    HPXIO dest = px6_OpenMemoryDest(room.data(), DWORD(room.size()), FALSE);
    const std::vector<uint8_t> pixels = Ramp(32 * 32 * 3);
    EXPECT_EQ(px6_WritePNG(dest, pixels.data(), 32, 32, 96, 8, 0, nullptr, PX6_PNG_RGB, 0, nullptr, 0), 0u);
    EXPECT_EQ(px6_GetLastError(), PX_ERR_WRITE);
    const std::string list = ErrorListText();
    EXPECT_NE(list.find("Write error"), std::string::npos) << list;
    EXPECT_NE(list.find("Error 4 in px6_WritePNG"), std::string::npos) << list;
    px6_CloseDest(dest);
}

TEST_F(PngWriter, ProgressPerRowAndCancelAtTheFirstZero) {
    WriteArgs a;
    a.width = 3;
    a.height = 10;
    const std::vector<uint8_t> pixels = Ramp(90);
    pxtest::ProgressLog log;
    // The callback receives the address of a local object, so it has to be unset before that
    // object is gone. The last line does this, and TearDown covers a test that stops early.
    px6_SetCallback(pxtest::LogProgress, reinterpret_cast<UINT_PTR>(&log));
    ASSERT_FALSE(WritePngBytes(a, pixels).empty());
    ASSERT_EQ(log.calls.size(), 10u);
    // Rows are reported counting from 0 with the total beside them: the last call is 9 of 10, and
    // there is no final 10 of 10.
    for (uint32_t i = 0; i < 10; ++i) EXPECT_EQ(log.calls[i], std::make_pair(i, 10u));
    // Adam7 reports every seventh row handed over: 0 to 9 once each.
    log.calls.clear();
    a.flags |= PX6_PNG_WRITE_INTERLACE;
    // Seven passes over 10 rows hand over 70 rows, and one report for every seven makes 10.
    ASSERT_FALSE(WritePngBytes(a, pixels).empty());
    EXPECT_EQ(log.calls.size(), 10u);
    // One 0 cancels.
    log.calls.clear();
    log.cancelAfter = 3;
    DWORD err = 0;
    EXPECT_TRUE(WritePngBytes(a, pixels, &err).empty());
    EXPECT_EQ(err, PX_ERR_CANCELLED);
    // Four calls in all: the fourth returns the 0 that cancels, and no further row is reported
    // after it.
    EXPECT_EQ(log.calls.size(), 4u);
    px6_SetCallback(nullptr, 0);
}

TEST_F(PngWriter, LineWriterMatchesTheWholeImageWriter) {
    const std::vector<uint8_t> pixels = Ramp(5 * 4 * 4);
    WriteArgs a;
    a.width = 5;
    a.height = 4;
    a.colorType = PX6_PNG_RGBA;
    const std::vector<uint8_t> whole = WritePngBytes(a, pixels);
    HPXIO dest = px6_OpenDynamicMemoryDest(FALSE);
    // The place of the row stride holds 0, since each row is handed over through its own pointer,
    // 5 x 4 = 20 bytes apart. The time chunk is left out because a clock value would get in the
    // way of comparing the files byte by byte.
    HPNGWRITELINES h =
        px6_InitWritePNGLines(dest, 5, 4, 0, 8, 0, nullptr, PX6_PNG_RGBA, 0, nullptr, PX6_PNG_WRITE_NO_TIME);
    ASSERT_NE(h, nullptr);
    for (int y = 0; y < 4; ++y) EXPECT_TRUE(px6_WriteNextPNGLine(h, &pixels[y * 20]));
    // A fifth line for a four-row image is refused. The handle stays usable, and destroying it
    // still yields the complete file.
    EXPECT_FALSE(px6_WriteNextPNGLine(h, &pixels[0]));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_LINECOUNT);
    EXPECT_TRUE(px6_DestroyWritePNGLines(h));
    // The destination is drained only after the handle has been destroyed, when the file is
    // finished.
    EXPECT_EQ(DrainDest(dest), whole);
    px6_CloseDest(dest);
    // The argument checks of the whole-image writer hold here too.
    dest = px6_OpenDynamicMemoryDest(FALSE);
    EXPECT_EQ(px6_InitWritePNGLines(dest, 5, 4, 0, 8, 0, nullptr, PX6_PNG_PALETTE, 0, nullptr, 0), nullptr);
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    EXPECT_FALSE(px6_WriteNextPNGLine(nullptr, pixels.data()));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    EXPECT_FALSE(px6_DestroyWritePNGLines(nullptr));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    px6_CloseDest(dest);
}

}  // namespace
