// Colour replacement, masks and colour counting through the public header:
// the matching rules of each flag, the masks, the counts against numpy and
// ImageMagick, the unused-colour key order, the first-N listing, the index
// histogram and the palette swap, and the refused calls.
#include <gtest/gtest.h>

#include <px6.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "api/api_test_support.h"

namespace {

// These tests call the colour exports on tiny hand-made images and compare the bytes, counts or
// palette entries that come back with literal results. Unless a flag selects B, G, R, a colour
// number holds its first pixel byte in its lowest byte, so bytes 1, 2, 3 are 0x030201. The fixture
// initialises the library once, before the first test of the suite. Each test owns its buffers,
// and several reuse one buffer over successive calls, so the order of calls inside a test matters.
// Refused calls are checked by their return value and in many cases by the last error, which is
// read straight after the call.
class ColourSetExports : public ::testing::Test {
protected:
    static void SetUpTestSuite() { px6_Initialize(nullptr); }
};

using Bytes = std::vector<uint8_t>;

// Each case is a single row run through the same call, so a new rule needs only a new table line.
// Tolerance is compared with a sum of squares: against 3, a byte of 5 gives 4 and passes at
// tolerance 4, while 6 gives 9 and fails. With bit 3 the fourth byte joins the sum: 9 against 8
// gives 1 and passes at tolerance 1, 12 gives 16 and fails.
TEST_F(ColourSetExports, ReplaceMatchesByFlag) {
    struct Case {
        const char* what;
        Bytes pixels;
        DWORD bpp, oldColor, newColor, tolerance, flags;
        Bytes want;
    } const cases[] = {
        {"24-bit exact", {1, 2, 3, 1, 2, 4}, 3, 0x030201, 0x0A0B0C, 0, 0, {0x0C, 0x0B, 0x0A, 1, 2, 4}},
        {"a set top byte never matches", {1, 2, 3}, 3, 0x01030201, 0x0A0B0C, 0, 0, {1, 2, 3}},
        {"stored B, G, R", {3, 2, 1, 1, 2, 3}, 3, 0x030201, 0x0A0B0C, 0, 1, {0x0A, 0x0B, 0x0C, 1, 2, 3}},
        {"tolerance is a squared distance", {1, 2, 5, 1, 2, 6}, 3, 0x030201, 0x000000, 4, 0, {0, 0, 0, 1, 2, 6}},
        {"32-bit keeps the fourth byte", {1, 2, 3, 9}, 4, 0x030201, 0x770A0B0C, 0, 0, {0x0C, 0x0B, 0x0A, 9}},
        {"32-bit bit 1 writes it", {1, 2, 3, 9}, 4, 0x030201, 0x770A0B0C, 0, 2, {0x0C, 0x0B, 0x0A, 0x77}},
        {"32-bit bit 2 whole pixel", {1, 2, 3, 9, 1, 2, 3, 8}, 4, 0x09030201, 0x770A0B0C, 0, 4,
         {0x0C, 0x0B, 0x0A, 0x77, 1, 2, 3, 8}},
        {"32-bit bit 3 four-byte distance", {1, 2, 3, 9, 1, 2, 3, 12}, 4, 0x08030201, 0x770A0B0C, 1, 8,
         {0x0C, 0x0B, 0x0A, 0x77, 1, 2, 3, 12}},
        {"8-bit low byte", {5, 6, 5}, 1, 0x105, 0x207, 0, 1, {7, 6, 7}},
    };
    for (const Case& c : cases) {
        Bytes px = c.pixels;
        // The width follows from the byte count, 6 / 3 = 2 pixels for the first case, and the
        // whole buffer serves as the stride because there is one row.
        const auto width = static_cast<DWORD>(px.size() / c.bpp);
        ASSERT_TRUE(px6_ColorReplaceImage(px.data(), width, 1, c.bpp, static_cast<DWORD>(px.size()), c.oldColor,
                                          c.newColor, c.tolerance, c.flags))
            << c.what;
        EXPECT_EQ(px, c.want) << c.what;
    }
    // Three pixels of 2 bytes fill the 6-byte stride exactly, so the pixel size is the only thing
    // left to refuse.
    Bytes px(6);
    EXPECT_FALSE(px6_ColorReplaceImage(px.data(), 3, 1, 2, 6, 0, 1, 0, 0));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    EXPECT_FALSE(px6_ColorReplaceImage(nullptr, 3, 1, 3, 9, 0, 1, 0, 0));
}

// Rows finished before a cancel are not rolled back: two of the four one-pixel rows hold the new
// colour although the call returns false.
TEST_F(ColourSetExports, ReplaceCancelKeepsRowsDone) {
    Bytes px(3 * 4, 0);
    pxtest::ScopedProgressLog log(1);
    EXPECT_FALSE(px6_ColorReplaceImage(px.data(), 1, 4, 3, 3, 0, 0x010101, 0, 0));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_CANCELLED);
    EXPECT_EQ(px, (Bytes{1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0}));
}

TEST_F(ColourSetExports, RangeReplace) {
    // The limits are inclusive and per channel: 95 is 5 away from 100 and 110 is exactly 10 away,
    // so both match, while 111 is 11 away and stays.
    const uint8_t target[4] = {100, 0, 0, 0}, replacement[4] = {1, 2, 3, 4}, tolerance[4] = {10, 0, 0, 0};
    Bytes px = {95, 50, 50, 50, 111, 0, 0, 0, 110, 9, 9, 9};
    ASSERT_TRUE(px6_ColorReplaceImageRangeSpecified(px.data(), 3, 1, 4, 12, target, replacement, tolerance, 1, 0));
    EXPECT_EQ(px, (Bytes{1, 2, 3, 4, 111, 0, 0, 0, 1, 2, 3, 4})) << "channel 0 tested, every channel written";
    Bytes keep = {100, 0, 0, 0};
    ASSERT_TRUE(px6_ColorReplaceImageRangeSpecified(keep.data(), 1, 1, 4, 4, target, replacement, tolerance, 0, 0));
    EXPECT_EQ(keep, (Bytes{100, 0, 0, 0})) << "no channel selected";
    // Selector 3 tests channels 0 and 1 together. The first pixel fits in channel 0 but has 1
    // where channel 1 allows only 0, so one failing channel is enough to keep it.
    const uint8_t tight[4] = {100, 0, 0, 0};
    Bytes two = {100, 1, 0, 0, 100, 0, 0, 0};
    ASSERT_TRUE(px6_ColorReplaceImageRangeSpecified(two.data(), 2, 1, 4, 8, tight, replacement, tolerance, 3, 0));
    EXPECT_EQ(two, (Bytes{100, 1, 0, 0, 1, 2, 3, 4}));
    EXPECT_FALSE(px6_ColorReplaceImageRangeSpecified(two.data(), 1, 1, 5, 8, target, replacement, tolerance, 1, 0));
    EXPECT_FALSE(px6_ColorReplaceImageRangeSpecified(two.data(), 1, 1, 4, 8, target, replacement, nullptr, 1, 0));
}

TEST_F(ColourSetExports, Masks) {
    // 1-bit: 10 pixels a row into rows of 3 bytes, the padding bits 0.
    Bytes src(10 * 2);
    // Row 1 starts at i = 10, where 10 % 3 = 1, so the two rows carry different patterns and a
    // mix-up of rows would show.
    for (size_t i = 0; i < src.size(); ++i) src[i] = static_cast<uint8_t>(i % 3);
    // The 0xAA fill makes both outcomes visible: padding bits inside the row must be cleared,
    // while the third byte of each row must survive.
    Bytes mask(3 * 2, 0xAA);
    ASSERT_TRUE(px6_Create1BitMaskFromColor(src.data(), 10, 2, 10, mask.data(), 3, 1, 0));
    for (uint32_t y = 0; y < 2; ++y) {
        // The leftmost pixel is the highest bit: x = 9 is in byte 1 at shift 7 - 1 = 6, which
        // leaves the low six bits of that byte as padding.
        for (uint32_t x = 0; x < 10; ++x)
            EXPECT_EQ((mask[y * 3 + x / 8] >> (7 - x % 8)) & 1, src[y * 10 + x] == 1 ? 1 : 0) << x << "," << y;
        EXPECT_EQ(mask[y * 3 + 1] & 0x3F, 0);
        EXPECT_EQ(mask[y * 3 + 2], 0xAA) << "bytes past the row are left alone";
    }
    EXPECT_FALSE(px6_Create1BitMaskFromColor(nullptr, 10, 2, 10, mask.data(), 3, 1, 0));

    // 8-bit: value where the colour matches, other bytes kept; B, G, R.
    const Bytes rgb = {10, 20, 30, 10, 20, 31, 0, 0, 0};
    Bytes m8 = {7, 7, 7};
    ASSERT_TRUE(px6_Create8BitMaskFromColor(rgb.data(), 3, 1, 3, 9, m8.data(), 3, 0x1E140A, 0, 200, 0));
    EXPECT_EQ(m8, (Bytes{200, 7, 7}));
    // This call runs on the mask left by the one before, so the first byte goes from 200 to 100.
    // The second pixel now matches too, since 31 against 30 gives a squared distance of 1. With
    // flag 1 the low byte 0x1E is compared with the third pixel byte.
    ASSERT_TRUE(px6_Create8BitMaskFromColor(rgb.data(), 3, 1, 3, 9, m8.data(), 3, 0x0A141E, 1, 100, 1));
    EXPECT_EQ(m8, (Bytes{100, 100, 7})) << "B, G, R order, tolerance 1";
    const Bytes rgba = {10, 20, 30, 99};
    Bytes one = {0};
    ASSERT_TRUE(px6_Create8BitMaskFromColor(rgba.data(), 1, 1, 4, 4, one.data(), 1, 0x1E140A, 0, 5, 0));
    EXPECT_EQ(one[0], 5) << "the fourth byte is not compared";
    EXPECT_FALSE(px6_Create8BitMaskFromColor(rgb.data(), 3, 1, 2, 9, m8.data(), 3, 0, 0, 1, 0));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
}

// The shell's exit status is 0 only if the interpreter starts and the import succeeds; the output
// is thrown away to keep the test log clear.
bool HaveNumpy() {
    return std::system("/usr/bin/python3 -c 'import numpy' >/dev/null 2>&1") == 0;
}

// Collects standard output until the pipe closes, in pieces of up to 255 characters. The result is
// empty if the pipe can't be opened, and the command's exit status is not passed on.
std::string RunAndRead(const std::string& command) {
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buf[256];
        while (fgets(buf, sizeof buf, p)) out += buf;
        pclose(p);
    }
    return out;
}

TEST_F(ColourSetExports, CountsAgreeWithNumpyAndImageMagick) {
    const uint32_t w = 97, h = 61;
    std::mt19937 gen(9);
    Bytes img(w * h * 3);
    // Each channel takes one of 24 values from 0 to 253, so 5917 pixels are drawn from 13824
    // possible colours. The fixed seed gives the same image on every run.
    for (auto& v : img) v = static_cast<uint8_t>(gen() % 24 * 11);  // repeats on purpose
    const DWORD count0 = px6_CountImageColors(img.data(), w, h, 3, w * 3, 0);
    EXPECT_EQ(px6_CountImageColors(img.data(), w, h, 3, w * 3, 1), count0) << "both array sizes agree";
    // The skip leaves the test here, after the two array sizes have been compared and before any
    // temporary file exists.
    if (!HaveNumpy()) GTEST_SKIP() << "needs /usr/bin/python3 with numpy";
    const std::string raw = testing::TempDir() + "px6_colours.raw";
    const std::string ppm = testing::TempDir() + "px6_colours.ppm";
    std::ofstream(raw, std::ios::binary).write(reinterpret_cast<const char*>(img.data()), img.size());
    {
        std::ofstream out(ppm, std::ios::binary);
        out << "P6\n" << w << " " << h << "\n255\n";
        out.write(reinterpret_cast<const char*>(img.data()), img.size());
    }
    // The bytes are widened to 32 bits before the shifts, since a shift by 16 would not fit in 8
    // bits. Each pixel becomes one number, and the distinct numbers are counted.
    const std::string numpy = RunAndRead(
        "/usr/bin/python3 -c \"import numpy as np; a = np.fromfile('" + raw +
        "', dtype=np.uint8).reshape(-1, 3).astype(np.uint32); print(len(np.unique(a[:, 0] << 16 | a[:, 1] << 8 | "
        "a[:, 2])))\"");
    EXPECT_EQ(std::stoul(numpy), count0);
    // Opening the program file is a test for its presence, so this second comparison is made only
    // where the tool is installed. The %k format prints the number of unique colours.
    if (std::FILE* f = std::fopen("/usr/bin/identify", "r")) {
        std::fclose(f);
        EXPECT_EQ(std::stoul(RunAndRead("/usr/bin/identify -format %k " + ppm)), count0);
    }
    std::remove(raw.c_str());
    std::remove(ppm.c_str());
}

TEST_F(ColourSetExports, CountAndUnusedEdges) {
    const Bytes black = {0, 0, 0, 7, 0, 0, 0, 8};
    const Bytes blackAndRed = {0, 0, 0, 1, 0, 0};
    const Bytes noBlack = {1, 2, 3, 4, 5, 6};
    for (DWORD flags : {0u, 1u}) {
        EXPECT_EQ(px6_CountImageColors(black.data(), 2, 1, 4, 8, flags), 1u) << "alpha is not a colour";
        EXPECT_EQ(px6_CountImageColors(black.data(), 2, 0, 4, 8, flags), 0u) << "an empty image";
        EXPECT_EQ(px6_FindFirstUnusedRGBColor(noBlack.data(), 2, 1, 3, 6, flags), 0u);
        EXPECT_EQ(px6_FindFirstUnusedRGBColor(black.data(), 2, 1, 4, 8, flags), 1u) << "the first byte counts 1";
        // Black is key 0 and the pixel 1, 0, 0 is key 1, so the first free key is 2. If the first
        // byte were the high one, the answer would be 1.
        EXPECT_EQ(px6_FindFirstUnusedRGBColor(blackAndRed.data(), 2, 1, 3, 6, flags), 2u);
    }
    // A count of 0 is also the valid answer for an empty image, so the last error is needed to
    // tell a refusal apart.
    EXPECT_EQ(px6_CountImageColors(noBlack.data(), 2, 1, 2, 6, 0), 0u);
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG) << "fewer than 3 bytes per pixel";
    EXPECT_EQ(px6_FindFirstUnusedRGBColor(noBlack.data(), 2, 1, 2, 6, 0), 0xFFFFFFFFu);
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    EXPECT_EQ(px6_CountImageColors(nullptr, 2, 1, 3, 6, 0), 0u);
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
}

TEST_F(ColourSetExports, EveryColourUsed) {
    // All 2^24 colours: count 2^24, and no unused colour.
    const uint32_t w = 4096, h = 4096;
    Bytes img(size_t(w) * h * 3);
    // The pixel index is itself the colour key, low byte first, and 4096 x 4096 is exactly 2^24,
    // so each colour occurs once.
    for (uint32_t i = 0; i < w * h; ++i) {
        img[3 * size_t(i)] = static_cast<uint8_t>(i);
        img[3 * size_t(i) + 1] = static_cast<uint8_t>(i >> 8);
        img[3 * size_t(i) + 2] = static_cast<uint8_t>(i >> 16);
    }
    EXPECT_EQ(px6_CountImageColors(img.data(), w, h, 3, w * 3, 1), 1u << 24);
    EXPECT_EQ(px6_FindFirstUnusedRGBColor(img.data(), w, h, 3, w * 3, 1), 0xFFFFFFFFu);
    // The pixel turns from 0x123456 into 0x1234FF, which another pixel already has. One colour is
    // lost and none gained, hence the count of 2^24 - 1.
    img[3 * size_t(0x123456)] = 0xFF;  // colour 0x123456 now missing
    EXPECT_EQ(px6_FindFirstUnusedRGBColor(img.data(), w, h, 3, w * 3, 0), 0x123456u);
    EXPECT_EQ(px6_CountImageColors(img.data(), w, h, 3, w * 3, 0), (1u << 24) - 1);
}

TEST_F(ColourSetExports, FirstNColours) {
    const Bytes img = {1, 2, 3, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    RGBQUAD pal[4];
    for (auto& q : pal) q = RGBQUAD{0xEE, 0xEE, 0xEE, 0xEE};
    // Colours are listed in order of first appearance and repeats are passed over: the second 1,
    // 2, 3 takes no entry, so 4, 5, 6 becomes entry 1.
    EXPECT_EQ(px6_GetFirstNColorsInRGB(img.data(), 4, 1, 12, 2, pal, 0), 2u);
    EXPECT_EQ((std::vector<int>{pal[0].rgbRed, pal[0].rgbGreen, pal[0].rgbBlue, pal[0].rgbReserved}),
              (std::vector<int>{1, 2, 3, 0xEE}));
    EXPECT_EQ(pal[1].rgbRed, 4);
    EXPECT_EQ(pal[2].rgbRed, 0xEE) << "no entry past maxColors";
    EXPECT_EQ(px6_GetFirstNColorsInRGB(img.data(), 4, 1, 12, 4, pal, 1), 3u);
    EXPECT_EQ(pal[2].rgbRed, 9) << "B, G, R order";
    EXPECT_EQ(pal[2].rgbBlue, 7);
    RGBQUAD untouched = {0xEE, 0xEE, 0xEE, 0xEE};
    EXPECT_EQ(px6_GetFirstNColorsInRGB(img.data(), 4, 1, 12, 0, &untouched, 0), 0u) << "no room, nothing written";
    EXPECT_EQ(untouched.rgbRed, 0xEE);
    EXPECT_EQ(px6_GetLastError(), 0u);
    // The scan stops after the row where the count is reached.
    pxtest::ScopedProgressLog log;
    const Bytes rows = {1, 1, 1, 2, 2, 2, 3, 3, 3};
    // The second distinct colour is found in the second of three rows, so two progress calls are
    // logged instead of three.
    EXPECT_EQ(px6_GetFirstNColorsInRGB(rows.data(), 1, 3, 3, 2, pal, 0), 2u);
    EXPECT_EQ(log.log.calls.size(), 2u);
}

TEST_F(ColourSetExports, IndexHistogramAndSwap) {
    Bytes img = {0, 1, 2, 1, 1, 255};
    DWORD counts[256] = {};
    ASSERT_TRUE(px6_FindColorsUsedIn8BitImage(img.data(), 3, 2, 3, counts));
    ASSERT_TRUE(px6_FindColorsUsedIn8BitImage(img.data(), 3, 2, 3, counts));
    EXPECT_EQ(counts[1], 6u) << "not cleared first";
    EXPECT_EQ(counts[255], 2u);
    EXPECT_EQ(counts[3], 0u);
    EXPECT_FALSE(px6_FindColorsUsedIn8BitImage(img.data(), 3, 2, 3, nullptr));

    RGBQUAD pal[256] = {};
    pal[1].rgbRed = 11;
    pal[2].rgbRed = 22;
    // Indices and palette entries are exchanged together, so each pixel still shows the same
    // colour: a pixel of index 1 had red 11, and now has index 2, whose red is 11.
    ASSERT_TRUE(px6_SwapPaletteEntriesIn8Bit(img.data(), 3, 2, pal, 1, 2));
    EXPECT_EQ(img, (Bytes{0, 2, 1, 2, 2, 255}));
    EXPECT_EQ(pal[1].rgbRed, 22);
    EXPECT_EQ(pal[2].rgbRed, 11);
    ASSERT_TRUE(px6_SwapPaletteEntriesIn8Bit(img.data(), 3, 2, pal, 2, 2));
    EXPECT_EQ(img, (Bytes{0, 2, 1, 2, 2, 255}));
    EXPECT_FALSE(px6_SwapPaletteEntriesIn8Bit(img.data(), 3, 2, nullptr, 1, 2));
}

TEST_F(ColourSetExports, MedianCutExport) {
    const Bytes img = {10, 20, 30, 255, 200, 100, 0, 0, 10, 20, 30, 255};
    Bytes idx(3, 0xEE);
    RGBQUAD pal[256];
    DWORD used = 0;
    ASSERT_TRUE(px6_QuantizeRGBATo8Bit(img.data(), 3, 1, 12, idx.data(), 3, 0, pal, 0, &used, 0));
    EXPECT_EQ(used, 1u) << "colors 0 is taken as 1";
    EXPECT_EQ(idx, (Bytes{0, 0, 0}));
    // A request for 300 colours is accepted, though an 8-bit index reaches only 256. The image has
    // two distinct pixels, so two entries are used, and the one with alpha 0 takes index 0.
    ASSERT_TRUE(px6_QuantizeRGBATo8Bit(img.data(), 3, 1, 12, idx.data(), 3, 300, pal, 1, &used, 0));
    EXPECT_EQ(used, 2u);
    EXPECT_EQ(pal[0].rgbReserved, 0) << "the transparent colour first";
    EXPECT_EQ(idx, (Bytes{1, 0, 1}));
    EXPECT_FALSE(px6_QuantizeRGBATo8Bit(img.data(), 3, 1, 12, nullptr, 3, 2, pal, 0, &used, 0));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
}

}  // namespace
