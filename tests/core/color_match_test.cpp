/*
 * Pins down how a colour is matched to a palette: FindClosestColor returns the index with the
 * least squared distance over red, green and blue, and the lowest such index on a tie. SetPalette
 * supplies the table, and calling it again empties the cache of earlier answers. The cache tests
 * watch CacheSize to see when an answer is stored or dropped. CompareColorsWithTolerance is
 * checked apart from the class, on packed colours.
 */
#include "core/color_match.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// RGBQUAD stores blue first, so the arguments are turned round here; Quad(1, 2, 3) holds the bytes
// 3, 2, 1, 0.
RGBQUAD Quad(uint8_t r, uint8_t g, uint8_t b) { return RGBQUAD{b, g, r, 0}; }

TEST(CPXImgColorMatch, NearestEntryFirstAmongEquals) {
    const RGBQUAD pal[] = {Quad(0, 0, 0), Quad(255, 255, 255), Quad(0, 0, 0)};
    CPXImgColorMatch m;
    m.SetPalette(pal, 3);
    EXPECT_EQ(m.FindClosestColor(0, 0, 0), 0u);
    // The squared distance is 3 * 55 * 55 = 9075 to white and 120000 to black.
    EXPECT_EQ(m.FindClosestColor(200, 200, 200), 1u);
    // Equally near to 10 and 30: the lower index wins.
    const RGBQUAD two[] = {Quad(30, 0, 0), Quad(10, 0, 0)};
    m.SetPalette(two, 2);
    EXPECT_EQ(m.FindClosestColor(20, 0, 0), 0u);
    EXPECT_EQ(m.FindClosestColor(12, 0, 0), 1u);
    // Only the low byte of each argument counts.
    EXPECT_EQ(m.FindClosestColor(0x1100 | 30, 0x100, 0x200), 0u);
}

TEST(CPXImgColorMatch, MatchesABruteForceSearch) {
    std::vector<RGBQUAD> pal(256);
    uint32_t seed = 1;
    auto next = [&] { return (seed = seed * 214013 + 2531011) >> 16; };
    // The order in which the three arguments are evaluated is unspecified, which does not matter:
    // both searches read the same table.
    for (auto& q : pal) q = Quad(next() & 0xFF, next() & 0xFF, next() & 0xFF);
    CPXImgColorMatch m;
    m.SetPalette(pal.data(), 256);
    for (int i = 0; i < 2000; ++i) {
        const int r = next() & 0xFF, g = next() & 0xFF, b = next() & 0xFF;
        uint32_t best = 0;
        // Above the largest possible distance, 3 * 255 * 255 = 195075, so entry 0 is taken at
        // first.
        int bestD = 1 << 30;
        for (uint32_t k = 0; k < 256; ++k) {
            const int d = (pal[k].rgbRed - r) * (pal[k].rgbRed - r) + (pal[k].rgbGreen - g) * (pal[k].rgbGreen - g) +
                          (pal[k].rgbBlue - b) * (pal[k].rgbBlue - b);
            // A strict comparison keeps the lower index on a tie, as the class must.
            if (d < bestD) {
                bestD = d;
                best = k;
            }
        }
        ASSERT_EQ(m.FindClosestColor(r, g, b), best) << r << " " << g << " " << b;
    }
}

TEST(CPXImgColorMatch, CacheHoldsAtMost255Pairs) {
    std::vector<RGBQUAD> pal(256);
    // Entry i has red i, so the expected index equals the red asked for.
    for (int i = 0; i < 256; ++i) pal[i] = Quad(static_cast<uint8_t>(i), 0, 0);
    CPXImgColorMatch m;
    m.SetPalette(pal.data(), 256);
    for (uint32_t c = 0; c < 255; ++c) EXPECT_EQ(m.FindClosestColor(c, 0, 0), c);
    EXPECT_EQ(m.CacheSize(), 255u);
    EXPECT_EQ(m.FindClosestColor(0, 0, 0), 0u);  // answered from the cache
    EXPECT_EQ(m.CacheSize(), 255u);
    EXPECT_EQ(m.FindClosestColor(255, 0, 0), 255u);  // the 256th colour empties it first
    EXPECT_EQ(m.CacheSize(), 1u);
    EXPECT_EQ(m.FindClosestColor(0, 0, 0), 0u);  // scanned again, same answer
    EXPECT_EQ(m.CacheSize(), 2u);
    m.SetPalette(nullptr, 0);  // keeps the palette, empties the cache
    EXPECT_EQ(m.CacheSize(), 0u);
    EXPECT_EQ(m.FindClosestColor(7, 0, 0), 7u);
}

TEST(CPXImgColorMatch, NoPaletteAndEmptyPalette) {
    CPXImgColorMatch m;
    EXPECT_EQ(m.FindClosestColor(200, 100, 50), 0u);
    EXPECT_EQ(m.CacheSize(), 0u);  // nothing cached without a palette
    const RGBQUAD pal[1] = {Quad(1, 2, 3)};
    m.SetPalette(pal, 0);
    EXPECT_EQ(m.FindClosestColor(200, 100, 50), 0u);
    EXPECT_EQ(m.CacheSize(), 1u);
}

TEST(CPXImgColorMatch, LongPaletteUsesTheFirst256) {
    std::vector<RGBQUAD> pal(1000, Quad(0, 0, 0));
    pal[300] = Quad(200, 200, 200);  // beyond the table: never chosen
    pal[255] = Quad(100, 100, 100);
    CPXImgColorMatch m;
    m.SetPalette(pal.data(), 1000);
    EXPECT_EQ(m.Count(), 256u);
    // Entry 255 is 30000 away, the black ones 120000.
    EXPECT_EQ(m.FindClosestColor(200, 200, 200), 255u);
}

TEST(CompareColorsWithTolerance, EqualityAndDistance) {
    // The tolerance is compared with a squared distance and includes its limit: 0x030303 against 0
    // gives 3 * 9 = 27, so 27 matches and 26 does not.
    struct Case {
        uint32_t a, b, tolerance;
        bool match;
    } cases[] = {
        {0x123456, 0x123456, 0, true},
        {0x000001, 0x000000, 0, false},
        {0x000001, 0x000000, 1, true},
        {0x01000000, 0x00000000, 0, false},  // byte 3 only in the equality test
        {0x01000000, 0x00000000, 1, true},
        {0x030303, 0x000000, 26, false},
        {0x030303, 0x000000, 27, true},
        {0xFFFFFF, 0x000000, 195075, true},
        {0xFFFFFF, 0x000000, 195074, false},
        {0x00FF00, 0x000000, 0xFFFFFFFFu, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CompareColorsWithTolerance(c.a, c.b, c.tolerance), c.match) << std::hex << c.a << " " << c.b << " " << c.tolerance;
}

}  // namespace
