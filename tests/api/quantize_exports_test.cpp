// The colour reduction exports through the public header: the palette size
// rules, the refused calls and their recorded codes, the progress of the
// nearest-entry mapping, and the 1-bit modes (threshold, fixed palette,
// two-colour quantisation) with 1 for the darker colour.
#include <gtest/gtest.h>

#include <px6.h>

#include <cstdint>
#include <random>
#include <vector>

#include "api/api_test_support.h"

namespace {

// Runs the px6 colour reduction calls on small images and compares the indexed or packed output
// with values worked out here. The fixture holds no data and only initialises the library once,
// before the first test of the suite, so each test builds its own buffers. Noise supplies the
// pixels where content should be arbitrary; Gray and Bit then give the threshold test its expected
// bit and the bit the library packed.
class QuantizeExports : public ::testing::Test {
protected:
    static void SetUpTestSuite() { px6_Initialize(nullptr); }
};

// The fixed seed makes the pixels the same on each run. Rows have no padding, so a width of 32
// goes with a stride of 96.
std::vector<uint8_t> Noise(uint32_t pixels, uint32_t seed) {
    std::mt19937 gen(seed);
    std::vector<uint8_t> img(pixels * 3);
    for (auto& v : img) v = static_cast<uint8_t>(gen());
    return img;
}

// The weights add up to 1024, so the shift by 10 maps white to exactly 255 and a pixel with three
// equal channels to that channel's value. Byte 0 is taken as red.
uint32_t Gray(const uint8_t* p) { return (306u * p[0] + 601u * p[1] + 117u * p[2]) >> 10; }

// The leftmost pixel is the top bit: x = 9 reads byte 1 of the row, shifted down by 6.
bool Bit(const std::vector<uint8_t>& packed, uint32_t stride, uint32_t x, uint32_t y) {
    return (packed[y * stride + x / 8] >> (7 - x % 8)) & 1;
}

TEST_F(QuantizeExports, PaletteSizesAndRefusals) {
    const auto img = Noise(32 * 16, 1);
    std::vector<RGBQUAD> pal(256);
    for (DWORD flags : {0u, 4u}) {
        // 99 is a value the call must replace, so a count left unwritten fails the next check.
        DWORD count = 99;
        ASSERT_TRUE(px6_Get8BitPaletteFromRGB(img.data(), 32, 16, 96, 0, pal.data(), &count, flags));
        EXPECT_EQ(count, 1u) << "colors 0 computes one colour";
        // The request goes beyond the 256 entries pal can hold, so the count has to be capped.
        ASSERT_TRUE(px6_Get8BitPaletteFromRGB(img.data(), 32, 16, 96, 1000, pal.data(), &count, flags));
        EXPECT_LE(count, 256u);
        EXPECT_GT(count, 1u);
        std::vector<uint8_t> idx(32 * 16);
        ASSERT_TRUE(px6_QuantizeRGBTo8Bit(img.data(), 32, 16, 96, idx.data(), 32, 7, pal.data(), 1, 20, flags));
        for (uint8_t i : idx) ASSERT_LT(i, 7) << "only the colours found are used";
    }
    uint8_t dst[4];
    std::vector<RGBQUAD> big(257);
    DWORD count;
    struct Case {
        const char* what;
        BOOL ok;
    } const cases[] = {
        {"dithered onto 257 entries", px6_RGBTo8BitDithered(img.data(), 2, 2, 6, dst, 2, 257, big.data(), 1, 20, 0)},
        {"best fit onto 257 entries", px6_RGBTo8BitBestFit(img.data(), 2, 2, 6, dst, 2, 257, big.data(), 0)},
        {"dithered without palette", px6_RGBTo8BitDithered(img.data(), 2, 2, 6, dst, 2, 2, nullptr, 1, 20, 0)},
        {"quantise without source", px6_QuantizeRGBTo8Bit(nullptr, 2, 2, 6, dst, 2, 2, pal.data(), 1, 20, 0)},
        {"quantise without destination", px6_QuantizeRGBTo8Bit(img.data(), 2, 2, 6, nullptr, 2, 2, pal.data(), 1, 20, 0)},
        {"palette without count", px6_Get8BitPaletteFromRGB(img.data(), 2, 2, 6, 2, pal.data(), nullptr, 0)},
        {"palette without palette", px6_Get8BitPaletteFromRGB(img.data(), 2, 2, 6, 2, nullptr, &count, 4)},
        {"1-bit without source", px6_RGBTo1Bit(nullptr, 2, 2, 6, dst, 1, 128, 0)},
    };
    // The calls already ran, in order, while the array was being initialised. The recorded code
    // now belongs to the last case, which is why one call is repeated below before its code is
    // read.
    for (const Case& c : cases) EXPECT_FALSE(c.ok) << c.what;
    EXPECT_FALSE(px6_RGBTo8BitDithered(img.data(), 2, 2, 6, dst, 2, 257, big.data(), 1, 20, 0));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
}

TEST_F(QuantizeExports, BestFitIsTheNearestEntryWithRowProgress) {
    const auto img = Noise(9 * 6, 2);
    // RGBQUAD stores blue, green, red, so the third entry has its 255 in rgbRed.
    RGBQUAD pal[3] = {{0, 0, 0, 0}, {255, 255, 255, 0}, {0, 0, 255, 0}};  // black, white, red
    std::vector<uint8_t> idx(9 * 6);
    pxtest::ScopedProgressLog log;
    ASSERT_TRUE(px6_RGBTo8BitBestFit(img.data(), 9, 6, 27, idx.data(), 9, 3, pal, 0));
    EXPECT_EQ(log.log.calls.size(), 6u) << "one report per row";
    // Rows are reported from 0, so the last of 6 is the pair 5, 6.
    EXPECT_EQ(log.log.calls.back(), (std::pair<uint32_t, uint32_t>{5, 6}));
    for (uint32_t i = 0; i < 9 * 6; ++i) {
        const uint8_t* p = &img[3 * i];
        uint32_t best = 0, bestD = ~0u;
        for (uint32_t k = 0; k < 3; ++k) {
            const int dr = p[0] - pal[k].rgbRed, dg = p[1] - pal[k].rgbGreen, db = p[2] - pal[k].rgbBlue;
            const uint32_t d = static_cast<uint32_t>(dr * dr + dg * dg + db * db);
            // The strict comparison keeps the lowest index when two entries are equally near, and
            // the mapping is held to the same choice.
            if (d < bestD) bestD = d, best = k;
        }
        EXPECT_EQ(idx[i], best) << "pixel " << i;
    }
}

TEST_F(QuantizeExports, OneBitThresholdMode) {
    // Gray 127 and 128 on each side of threshold 127, noise for the rest;
    // 10 pixels a row pack into 2 bytes with the last 6 bits 0, in rows of
    // their own stride.
    auto img = Noise(10 * 3, 3);
    for (int k = 0; k < 3; ++k) img[k] = 127, img[3 + k] = 128;
    // Starting from both 0x00 and 0xFF shows that padding bits are written as 0 and that bytes
    // past the row are not written, whatever was there before.
    for (uint8_t fill : {0x00, 0xFF}) {
        std::vector<uint8_t> out(3 * 4, fill);
        ASSERT_TRUE(px6_RGBTo1Bit(img.data(), 10, 3, 30, out.data(), 4, 127, 0));
        EXPECT_TRUE(Bit(out, 4, 0, 0)) << "gray 127 is dark";
        EXPECT_FALSE(Bit(out, 4, 1, 0)) << "gray 128 is light";
        for (uint32_t y = 0; y < 3; ++y) {
            for (uint32_t x = 0; x < 10; ++x) EXPECT_EQ(Bit(out, 4, x, y), Gray(&img[3 * (y * 10 + x)]) <= 127);
            EXPECT_EQ(out[y * 4 + 1] & 0x3F, 0) << "padding bits of row " << y;
            EXPECT_EQ(out[y * 4 + 2], fill) << "bytes past the row are left alone";
        }
        ASSERT_TRUE(px6_RGBTo1Bit(img.data(), 10, 3, 30, out.data(), 4, 255, 0));
        for (uint32_t y = 0; y < 3; ++y) EXPECT_EQ(out[y * 4], 0xFF) << "threshold 255 is all dark";
    }
    // B, G, R order: pure blue stored first is gray 29.
    const uint8_t blue[3] = {255, 0, 0};
    uint8_t bit = 0;
    // 117 * 255 >> 10 is 29, and a gray equal to the threshold counts as dark, so the single pixel
    // sets the top bit.
    ASSERT_TRUE(px6_RGBTo1Bit(blue, 1, 1, 3, &bit, 1, 29, 1));
    EXPECT_EQ(bit, 0x80);
    // 306 * 255 >> 10 is 76, above 29. The bit still holds 0x80 from the previous call, so it must
    // be cleared.
    ASSERT_TRUE(px6_RGBTo1Bit(blue, 1, 1, 3, &bit, 1, 29, 0));
    EXPECT_EQ(bit, 0x00) << "read as red it is gray 76";
}

TEST_F(QuantizeExports, OneBitPaletteModes) {
    std::vector<uint8_t> white(8 * 2 * 3, 255), black(8 * 2 * 3, 0);
    for (DWORD flags : {6u, 14u}) {
        uint8_t out[2];
        ASSERT_TRUE(px6_RGBTo1Bit(white.data(), 8, 2, 24, out, 1, 20, flags));
        // The OR is 0 only if both rows are 0; the AND below is 0xFF only if both rows are full.
        EXPECT_EQ(out[0] | out[1], 0) << "white is all 0, flags " << flags;
        ASSERT_TRUE(px6_RGBTo1Bit(black.data(), 8, 2, 24, out, 1, 20, flags));
        EXPECT_EQ(out[0] & out[1], 0xFF) << "black is all 1, flags " << flags;
    }
    // Two-colour quantisation: whichever entry the quantiser puts first,
    // the darker colour comes out as 1.
    for (uint32_t darkFirst : {0u, 1u}) {
        std::vector<uint8_t> img(16 * 3);
        for (uint32_t x = 0; x < 16; ++x) {
            // Bands of four pixels alternate: darkFirst 0 makes pixels 0 to 3 dark, for bytes of
            // 0xF0, and darkFirst 1 gives 0x0F.
            const bool dark = ((x / 4) & 1) == darkFirst;
            const uint8_t v = dark ? 30 : 220;
            img[3 * x] = v, img[3 * x + 1] = static_cast<uint8_t>(v + 5), img[3 * x + 2] = v;
        }
        for (DWORD flags : {2u, 10u}) {
            uint8_t out[2];
            ASSERT_TRUE(px6_RGBTo1Bit(img.data(), 16, 1, 48, out, 2, 0, flags));
            for (uint32_t x = 0; x < 16; ++x)
                EXPECT_EQ((out[x / 8] >> (7 - x % 8)) & 1, img[3 * x] == 30 ? 1 : 0) << "x " << x;
        }
    }
}

}  // namespace
