/*
 * Checks how single bitmap rows turn into RGB or RGBA bytes, one pixel format after another. The
 * fixed-value tests pass small hand-made rows through the Convert helper, which adds a guard byte
 * and returns the pixels for comparison with literal bytes. The last test needs no expected bytes:
 * it sets up two converters alike except for the CPU features allowed during Init, feeds both the
 * same random rows and requires equal buffers.
 */
#include "core/dib/dib_rows.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "core/dib/dib_test_util.h"
#include "core/errors.h"
#include "core/settings.h"
#include "core/simd.h"

namespace {

using dibtest::Quad;
using Bytes = std::vector<uint8_t>;

// Wraps ConvertDibRowToRgb so that a test can compare the whole row in one expression. The checks
// inside are non-fatal, so a failing call still returns the buffer, with 0xEE in bytes that were
// not written.
Bytes Convert(const Bytes& row, uint32_t width, uint32_t bits, const RGBQUAD* pal, uint32_t count,
              const uint32_t* masks, bool addAlpha, uint8_t alpha, bool keepBgr) {
    const uint32_t outBytes = addAlpha ? 4 : 3;
    // One guard byte past the row catches writes beyond the last pixel.
    Bytes out(outBytes * width + 1, 0xEE);
    EXPECT_EQ(ConvertDibRowToRgb(row.data(), out.data(), width, bits, pal, count, masks, addAlpha, alpha, keepBgr), 0u);
    EXPECT_EQ(out.back(), 0xEE) << "wrote past the row";
    out.pop_back();
    return out;
}

// Each entry has distinct channel values, so a swapped channel or a wrong index shows in the
// output. Quad takes red first, while the expected rows list the output bytes in red, green, blue
// order.
const RGBQUAD kPal[4] = {Quad(10, 20, 30), Quad(40, 50, 60), Quad(70, 80, 90), Quad(100, 110, 120)};

// Indices are packed from the high bits down. 0xA0 is 1010 0000, so three 1-bit pixels give 1, 0,
// 1; the bytes 0x12 0x30 give the 4-bit indices 1, 2, 3, and the last nibble lies past the width.
TEST(ConvertDibRowToRgb, PaletteDepths) {
    struct Case {
        uint32_t bits;
        Bytes row;
        uint32_t width;
        Bytes rgb;
    } cases[] = {
        {1, {0xA0}, 3, {40, 50, 60, 10, 20, 30, 40, 50, 60}},
        {4, {0x12, 0x30}, 3, {40, 50, 60, 70, 80, 90, 100, 110, 120}},
        {8, {3, 0, 2}, 3, {100, 110, 120, 10, 20, 30, 70, 80, 90}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Convert(c.row, c.width, c.bits, kPal, 4, nullptr, false, 0, false), c.rgb) << c.bits;
        // keepBgr does not apply to palette rows.
        EXPECT_EQ(Convert(c.row, c.width, c.bits, kPal, 4, nullptr, false, 0, true), c.rgb) << c.bits;
        // With addAlpha set, a pixel takes four bytes and the fourth is the constant passed in,
        // here 77.
        Bytes rgba = Convert(c.row, c.width, c.bits, kPal, 4, nullptr, true, 77, false);
        for (uint32_t x = 0; x < c.width; ++x) {
            EXPECT_EQ(rgba[4 * x], c.rgb[3 * x]);
            EXPECT_EQ(rgba[4 * x + 2], c.rgb[3 * x + 2]);
            EXPECT_EQ(rgba[4 * x + 3], 77);
        }
    }
}

TEST(ConvertDibRowToRgb, IndicesPastTheTableTakeEntryZero) {
    // A two-entry table; the row names entries 1, 2, 3 and 255.
    const RGBQUAD pal[2] = {Quad(1, 2, 3), Quad(4, 5, 6)};
    EXPECT_EQ(Convert({1, 2, 3, 255}, 4, 8, pal, 2, nullptr, false, 0, false),
              (Bytes{4, 5, 6, 1, 2, 3, 1, 2, 3, 1, 2, 3}));
    // 0x1F holds the indices 1 and 15; 15 is past the two entries and falls back to entry 0.
    EXPECT_EQ(Convert({0x1F}, 2, 4, pal, 2, nullptr, false, 0, false), (Bytes{4, 5, 6, 1, 2, 3}));
    // A table of one entry read through a 1-bit row.
    EXPECT_EQ(Convert({0x80}, 2, 1, pal, 1, nullptr, false, 0, false), (Bytes{1, 2, 3, 1, 2, 3}));
}

// Pixels are stored low byte first, so FF 7F is 0x7FFF. Without masks a full 5-bit channel reaches
// 255, unlike the masked path in the next test, where it stops at 248.
TEST(ConvertDibRowToRgb, SixteenBit555) {
    // 0x7FFF white, 0x7C00 red, 0x0001 the smallest blue, 0x8000 (bit 15 ignored) black.
    const Bytes row = {0xFF, 0x7F, 0x00, 0x7C, 0x01, 0x00, 0x00, 0x80};
    EXPECT_EQ(Convert(row, 4, 16, nullptr, 0, nullptr, false, 0, false),
              (Bytes{255, 255, 255, 255, 0, 0, 0, 0, 8, 0, 0, 0}));
    EXPECT_EQ(Convert(row, 1, 16, nullptr, 0, nullptr, true, 9, false), (Bytes{255, 255, 255, 9}));
}

// With masks a channel is moved up to bit 7 and its low bits stay zero: five set bits give 0xF8 =
// 248, six give 0xFC = 252. So 0xFFFF under 5-6-5 becomes 248, 252, 248.
TEST(ConvertDibRowToRgb, SixteenBitMasks) {
    const uint32_t m565[3] = {0xF800, 0x07E0, 0x001F};
    const uint32_t m555[3] = {0x7C00, 0x03E0, 0x001F};
    // 0xF800 pure red, 0xFFFF white, 0x07E0 green.
    const Bytes row = {0x00, 0xF8, 0xFF, 0xFF, 0xE0, 0x07};
    EXPECT_EQ(Convert(row, 3, 16, nullptr, 0, m565, false, 0, false),
              (Bytes{248, 0, 0, 248, 252, 248, 0, 252, 0}));
    EXPECT_EQ(Convert({0xFF, 0x7F}, 1, 16, nullptr, 0, m555, false, 0, false), (Bytes{248, 248, 248}));
    // Only the low 16 bits of the masks count.
    const uint32_t wide[3] = {0xFFFF0000u | 0xF800, 0x07E0, 0x001F};
    EXPECT_EQ(Convert(row, 1, 16, nullptr, 0, wide, false, 0, false), (Bytes{248, 0, 0}));
}

// A record says how to bring the top bit of a mask's lowest run to bit 7: direction 1 shifts
// right, -1 shifts left. 0xF800 >> 8 and 0x001F << 3 both give 0xF8. For 0x0F0F the first run ends
// at bit 3, hence 4 to the left. An empty mask yields 8 and 1.
TEST(AnalyzeBitfieldMasks, ShiftRecords) {
    struct Case {
        uint32_t mask;
        uint32_t shift;
        int32_t direction;
    } cases[] = {
        {0xF800, 8, 1}, {0x07E0, 3, 1}, {0x001F, 3, -1}, {0x7C00, 7, 1}, {0x03E0, 2, 1},
        {0x00FF, 0, -1}, {0x0001, 7, -1}, {0x0000, 8, 1}, {0x8000, 8, 1}, {0x0F0F, 4, -1},  // first run only
        {0xFFFF0000u, 8, 1},  // no set bit in the low half
    };
    for (const Case& c : cases) {
        const uint32_t masks[3] = {c.mask, c.mask, c.mask};
        BitfieldShift rec[3];
        AnalyzeBitfieldMasks(masks, rec);
        EXPECT_EQ(rec[0].shift, c.shift) << std::hex << c.mask;
        EXPECT_EQ(rec[0].direction, c.direction) << std::hex << c.mask;
    }
}

// Stored pixels are blue first. The default swaps them to red first, and keepBgr leaves the order
// alone; addAlpha works independently of both.
TEST(ConvertDibRowToRgb, TrueColourDepths) {
    const Bytes bgr = {1, 2, 3, 4, 5, 6};
    EXPECT_EQ(Convert(bgr, 2, 24, nullptr, 0, nullptr, false, 0, false), (Bytes{3, 2, 1, 6, 5, 4}));
    EXPECT_EQ(Convert(bgr, 2, 24, nullptr, 0, nullptr, false, 0, true), bgr);
    EXPECT_EQ(Convert(bgr, 2, 24, nullptr, 0, nullptr, true, 200, false), (Bytes{3, 2, 1, 200, 6, 5, 4, 200}));
    EXPECT_EQ(Convert(bgr, 2, 24, nullptr, 0, nullptr, true, 200, true), (Bytes{1, 2, 3, 200, 4, 5, 6, 200}));
    const Bytes bgra = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(Convert(bgra, 2, 32, nullptr, 0, nullptr, false, 0, false), (Bytes{3, 2, 1, 7, 6, 5}));
    EXPECT_EQ(Convert(bgra, 2, 32, nullptr, 0, nullptr, false, 0, true), (Bytes{1, 2, 3, 5, 6, 7}));
    // The pixel's own fourth byte, not the constant.
    EXPECT_EQ(Convert(bgra, 2, 32, nullptr, 0, nullptr, true, 99, false), (Bytes{3, 2, 1, 4, 7, 6, 5, 8}));
    EXPECT_EQ(Convert(bgra, 2, 32, nullptr, 0, nullptr, true, 99, true), bgra);
}

// A depth of 2 is refused by its own code. A palette depth without a table and a null source row
// both count as bad arguments, even though the table count is 4 in the first case.
TEST(ConvertDibRowToRgb, Errors) {
    uint8_t row[8] = {}, out[32];
    EXPECT_EQ(ConvertDibRowToRgb(row, out, 2, 2, kPal, 4, nullptr, false, 0, false), PX_ERR_BITDEPTH);
    EXPECT_EQ(ConvertDibRowToRgb(row, out, 2, 8, nullptr, 4, nullptr, false, 0, false), PX_ERR_BADARG);
    EXPECT_EQ(ConvertDibRowToRgb(nullptr, out, 2, 24, nullptr, 0, nullptr, false, 0, false), PX_ERR_BADARG);
}

// Writes one byte per pixel. 0xA5 0x80 is 1010 0101 1, so the ninth pixel comes from the top bit
// of the second byte. In the 4-bit case the fourth output byte must keep 0xEE, because the width
// is 3.
TEST(UnpackIndexRow, Depths) {
    uint8_t out[9];
    std::memset(out, 0xEE, sizeof out);
    const uint8_t one[] = {0xA5, 0x80};
    UnpackIndexRow(one, out, 9, 1);
    EXPECT_EQ(Bytes(out, out + 9), (Bytes{1, 0, 1, 0, 0, 1, 0, 1, 1}));
    const uint8_t four[] = {0x1F, 0x70};
    std::memset(out, 0xEE, sizeof out);
    UnpackIndexRow(four, out, 3, 4);
    EXPECT_EQ(Bytes(out, out + 4), (Bytes{1, 15, 7, 0xEE}));
    UnpackIndexRow(four, out, 2, 8);
    EXPECT_EQ(Bytes(out, out + 2), (Bytes{0x1F, 0x70}));
    std::memset(out, 0xEE, sizeof out);
    UnpackIndexRow(four, out, 2, 16);  // writes nothing
    EXPECT_EQ(out[0], 0xEE);
}

// The SIMD rows give the same bytes as the scalar ones, for every width
// around the vector steps.
TEST(DibRowConverter, SimdMatchesScalar) {
    // The fixed seed makes a failing row repeatable.
    std::mt19937 rng(7);
    std::vector<RGBQUAD> pal(256);
    for (auto& q : pal) q = Quad(rng() & 0xFF, rng() & 0xFF, rng() & 0xFF);
    const uint32_t depths[] = {1, 4, 8, 16, 24, 32};
    for (uint32_t bits : depths) {
        for (int alpha = 0; alpha < 2; ++alpha) {
            for (int keep = 0; keep < 2; ++keep) {
                px::DibRowConverter fast, slow;
                // The table count is 200 although 256 entries exist, so random 8-bit indices from
                // 200 up also exercise the out-of-range path.
                ASSERT_EQ(fast.Init(bits, pal.data(), 200, nullptr, alpha, 123, keep), 0u);
                {
                    // The features are off just while Init runs. UsesSimd is still false after the
                    // scope ends, so the choice of routine is made in Init and not in Convert.
                    px::ScopedCpuFeaturesOff scalarOnly(kCpuSsse3);
                    ASSERT_EQ(slow.Init(bits, pal.data(), 200, nullptr, alpha, 123, keep), 0u);
                }
                EXPECT_FALSE(slow.UsesSimd());
                // Keeping the stored bytes of the same size is a plain copy, without a SIMD twin.
                const bool plainCopy = keep && ((bits == 24 && !alpha) || (bits == 32 && alpha));
                if ((bits == 24 || bits == 32) && !plainCopy && px::HasCpuFeature(kCpuSsse3)) {
                    EXPECT_TRUE(fast.UsesSimd()) << bits << " " << alpha << " " << keep;
                }
                for (uint32_t width = 1; width < 80; ++width) {
                    Bytes row(static_cast<size_t>(width) * 4 + 4);
                    for (auto& b : row) b = static_cast<uint8_t>(rng());
                    // Both buffers start with the same fill and are compared whole, so a stray
                    // write past the row by one converter shows as a difference.
                    Bytes a(static_cast<size_t>(width) * 4 + 16, 0xEE), b(a);
                    fast.Convert(row.data(), a.data(), width);
                    slow.Convert(row.data(), b.data(), width);
                    ASSERT_EQ(a, b) << bits << " bits, width " << width << " alpha " << alpha << " keep " << keep;
                }
            }
        }
    }
}

}  // namespace
