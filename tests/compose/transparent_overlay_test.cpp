// Transparent-colour, RGB-on-RGBA and DIB-on-DIB overlays.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "compose/overlay_engine.h"
#include "px6/px6_errors.h"

namespace {

using Bytes = std::vector<uint8_t>;

// ---- transparent colour ------------------------------------------------------

TEST(OverlayRGBTrans, KeysToleranceOpacityAndFlags) {
    // One row of the table: a single top pixel laid over a bottom whose bytes all start at 100.
    // The key's low byte is compared with the first colour byte, so 0x1E140A is the pixel {10, 20,
    // 30}.
    struct Case {
        const char* what;
        Bytes top;  // one pixel of 3 or 4 bytes
        double opacity;
        uint32_t key, tolerance, flags;
        Bytes expected;  // from the bottom {100, 100, 100} (or 4 bytes)
    };
    // The flag bits as these rows use them: 1 truncates the two products separately, 2 swaps the
    // byte order of the key, 4 means a 4-byte bottom pixel and 8 a 4-byte top pixel. Tolerance is
    // held against the sum of the channel distances, so {11, 21, 30} is 2 away from the key. The
    // blending rows use a white key, which none of their top pixels matches, so keying cannot hide
    // the result.
    const Case cases[] = {
        {"exact key left out", {10, 20, 30}, 1.0, 0x1E140A, 0, 0, {100, 100, 100}},
        {"one off the key with tolerance 0 is copied", {11, 20, 30}, 1.0, 0x1E140A, 0, 0, {11, 20, 30}},
        {"one off the key within tolerance 1", {11, 20, 30}, 1.0, 0x1E140A, 1, 0, {100, 100, 100}},
        {"distance 1+1 outside tolerance 1", {11, 21, 30}, 1.0, 0x1E140A, 1, 0, {11, 21, 30}},
        {"distance 1+1 within tolerance 2", {11, 21, 30}, 1.0, 0x1E140A, 2, 0, {100, 100, 100}},
        {"swapped key: 255 is blue first", {0, 0, 255}, 1.0, 0x0000FF, 0, 2, {100, 100, 100}},
        {"unswapped key 255 is red first", {0, 0, 255}, 1.0, 0x0000FF, 0, 0, {0, 0, 255}},
        {"opacity 0 leaves the bottom", {0, 0, 0}, 0.0, 0xFFFFFF, 0, 0, {100, 100, 100}},
        {"half, one truncation: 101 and 101 give 101", {101, 0, 255}, 0.5, 0xFFFFFF, 0, 0, {100, 50, 177}},
        {"half, two truncations", {101, 0, 255}, 0.5, 0xFFFFFF, 0, 1, {100, 50, 177}},
        {"opacity above 1 as 1", {1, 2, 3}, 9.0, 0xFFFFFF, 0, 0, {1, 2, 3}},
        {"negative opacity as 0", {1, 2, 3}, -1.0, 0xFFFFFF, 0, 0, {100, 100, 100}},
        {"4-byte top: its fourth byte takes no part", {10, 20, 30, 99}, 1.0, 0x1E140A, 0, 8, {100, 100, 100}},
        {"4-byte bottom keeps its fourth byte", {5, 6, 7}, 1.0, 0, 0, 4, {5, 6, 7, 100}},
    };
    for (const Case& c : cases) {
        // Flag 4 sets the size of the bottom pixel, so the buffer must follow it. The fourth byte
        // starts at 100 as well and shows up in the comparison if it is written.
        Bytes bottom((c.flags & 4) ? 4 : 3, 100);
        CPXImgOverlay o;
        ASSERT_TRUE(o.OverlayRGBTrans(bottom.data(), 1, 1, 4, c.top.data(), 1, 1, 4, 0, 0, c.opacity, c.key,
                                      c.tolerance, c.flags))
            << c.what;
        EXPECT_EQ(bottom, c.expected) << c.what;
    }
    // One and two truncations differ: 101 at one half is 50 + 50 or 101.
    Bytes one{101, 0, 0}, two{101, 0, 0};
    // The half-opacity rows above cannot tell the modes apart, because the bottom 100 halves
    // exactly: 101 over it gives 100.5, cut to 100, or 50 + 50 = 100. Two odd values lose a half
    // each when cut separately, which makes the modes differ by one.
    const Bytes top{101, 0, 0};
    CPXImgOverlay o;
    ASSERT_TRUE(o.OverlayRGBTrans(one.data(), 1, 1, 3, top.data(), 1, 1, 3, 0, 0, 0.5, 0xFFFFFF, 0, 0));
    ASSERT_TRUE(o.OverlayRGBTrans(two.data(), 1, 1, 3, top.data(), 1, 1, 3, 0, 0, 0.5, 0xFFFFFF, 0, 1));
    EXPECT_EQ(one[0], 101);
    EXPECT_EQ(two[0], 100);
}

TEST(OverlayRGBOnRGBA, KeepsTheFourthByteAndClampsTheOpacity) {
    // One opacity and the resulting four bytes. At 0.5 the third byte is 255 * 0.5 + 0 = 127.5,
    // which is truncated to 127 and not rounded; the fourth stays 42 throughout.
    struct Case {
        double opacity;
        Bytes expected;  // bottom {100, 200, 0, 42}, top {200, 100, 255}
    };
    const Case cases[] = {
        {1.0, {200, 100, 255, 42}},
        {0.5, {150, 150, 127, 42}},
        {0.0, {100, 200, 0, 42}},
        {2.0, {200, 100, 255, 42}},   // as 1: no byte wraps
        {-1.0, {100, 200, 0, 42}},    // as 0
    };
    for (const Case& c : cases) {
        Bytes bottom{100, 200, 0, 42};
        const Bytes top{200, 100, 255};
        CPXImgOverlay o;
        ASSERT_TRUE(o.OverlayRGBOnRGBA(bottom.data(), 1, 1, 4, top.data(), 1, 1, 3, 0, 0, c.opacity, 0));
        EXPECT_EQ(bottom, c.expected) << c.opacity;
    }
    CPXImgOverlay o;
    Bytes b(4);
    // One buffer passed as both bottom and top is refused. The sizes and opacity are the ones
    // accepted in the loop above, so the shared buffer is what causes the error.
    EXPECT_FALSE(o.OverlayRGBOnRGBA(b.data(), 1, 1, 4, b.data(), 1, 1, 3, 0, 0, 1.0, 0));
    EXPECT_EQ(o.error, PX_ERR_BADARG);
}

// ---- packed DIBs -----------------------------------------------------------

struct DibLayout {
    // A negative height describes a top-down DIB; MakeDib takes its absolute value for the row
    // count and stores the sign in the header. The members are filled by position in the tests'
    // braces, so their order matters.
    int32_t width, height;
    uint16_t bits;
    uint32_t compression = BI_RGB;
    // 0 means the full table of 2^bits entries up to 8 bits and no table above that.
    uint32_t clrUsed = 0;
};

// A packed DIB with a colour table of `tableEntries` entries (entry i =
// {blue 3i, green 5i, red 7i}) and random rows.
struct TestDib {
    // The whole DIB lives in one vector: header, optional masks, table, rows. Copying a TestDib
    // therefore gives an independent snapshot, which the tests use to build the expected result
    // beside the real one.
    Bytes block;
    uint32_t rowBytes = 0, tableEntries = 0, pixelOffset = 0;
    BITMAPINFOHEADER* Header() { return reinterpret_cast<BITMAPINFOHEADER*>(block.data()); }
    // Reads the table directly behind the 40-byte header, so it applies to blocks without colour
    // masks. The entry is copied out, and changing the result does not change the DIB.
    RGBQUAD Entry(uint32_t i) const {
        RGBQUAD q;
        std::memcpy(&q, block.data() + 40 + 4 * i, 4);
        return q;
    }
    // Counts rows as they lie in memory. With a positive height, stored row 0 is the lowest
    // displayed row, so displayed row Y of h rows is Row(h - 1 - Y).
    uint8_t* Row(uint32_t storedRow) { return block.data() + pixelOffset + storedRow * rowBytes; }
};

// Builds the block from front to back and takes its pixels from the caller's generator. The
// generator is passed by reference, so successive DIBs differ while a fixed seed repeats the same
// sequence. The masks are used for BI_BITFIELDS alone, and NULL then means 8-8-8.
TestDib MakeDib(const DibLayout& s, std::mt19937& rng, const uint32_t* masks = nullptr) {
    TestDib d;
    const uint32_t rows = static_cast<uint32_t>(s.height < 0 ? -s.height : s.height);
    // Rows are padded to a multiple of 4 bytes: 17 pixels of 24 bits are 408 bits, (408 + 31) / 32
    // = 13 words, 52 bytes for 51 bytes of pixels.
    d.rowBytes = ((s.width * s.bits + 31) / 32) * 4;
    d.tableEntries = s.clrUsed ? s.clrUsed : (s.bits <= 8 ? 1u << s.bits : 0u);
    const uint32_t maskBytes = s.compression == BI_BITFIELDS ? 12 : 0;
    // The pixels follow the whole table, even when it has more entries than the depth can index:
    // 300 entries put them at 40 + 1200 = 1240.
    d.pixelOffset = 40 + maskBytes + 4 * d.tableEntries;
    d.block.assign(d.pixelOffset + d.rowBytes * rows, 0);
    BITMAPINFOHEADER h{};
    h.biSize = 40;
    h.biWidth = s.width;
    h.biHeight = s.height;
    h.biPlanes = 1;
    h.biBitCount = s.bits;
    h.biCompression = s.compression;
    h.biClrUsed = s.clrUsed;
    std::memcpy(d.block.data(), &h, 40);
    const uint32_t rgbMasks[3] = {0xFF0000, 0x00FF00, 0x0000FF};
    if (maskBytes) std::memcpy(d.block.data() + 40, masks ? masks : rgbMasks, 12);
    for (uint32_t i = 0; i < d.tableEntries; ++i) {
        // The bytes wrap at 256: entry 100 is blue 44, green 244, red 188. As 3, 5 and 7 are odd,
        // the first 256 entries all differ, and entry 256 repeats entry 0.
        const RGBQUAD q{uint8_t(3 * i), uint8_t(5 * i), uint8_t(7 * i), 0};
        std::memcpy(d.block.data() + 40 + maskBytes + 4 * i, &q, 4);
    }
    // The padding at the end of each row is random too, so comparing whole blocks also catches a
    // write past the last pixel of a row.
    for (size_t i = d.pixelOffset; i < d.block.size(); ++i) d.block[i] = static_cast<uint8_t>(rng());
    return d;
}

// Red, green, blue and alpha of the stored top pixel (X, storedRow).
struct Rgba {
    // Channels are int so that the reference arithmetic neither wraps nor needs casts. Depths
    // without an alpha of their own report 255.
    int r, g, b, a;
};
// The reference decoder, independent of the code under test. A non-NULL `masks` selects 5-6-5 for
// 16-bit rows; the mask values themselves are not read here.
Rgba TopColour(TestDib& t, uint32_t X, uint32_t storedRow, const uint32_t* masks) {
    const uint8_t* row = t.Row(storedRow);
    const uint32_t bits = t.Header()->biBitCount;
    // An index past the end of a short table falls back to entry 0, so no lookup reads pixel bytes
    // as colours.
    auto fromTable = [&](uint32_t i) {
        const RGBQUAD q = t.Entry(i < t.tableEntries ? i : 0);
        return Rgba{q.rgbRed, q.rgbGreen, q.rgbBlue, 255};
    };
    switch (bits) {
        // The leftmost pixel is the highest bit: X = 9 is in byte 1, shifted right by 6.
        case 1: return fromTable((row[X / 8] >> (7 - X % 8)) & 1);
        // Even columns are the high nibble and odd columns the low one.
        case 4: return fromTable((X % 2) ? (row[X / 2] & 15) : (row[X / 2] >> 4));
        case 8: return fromTable(row[X]);
        case 16: {
            const uint32_t v = row[2 * X] | (row[2 * X + 1] << 8);
            // Without masks a 16-bit pixel is 5-5-5. Channels are multiplied by 8 and the low bits
            // are not filled, so full intensity 31 becomes 248, not 255.
            if (!masks) return Rgba{int(((v >> 10) & 31) * 8), int(((v >> 5) & 31) * 8), int((v & 31) * 8), 255};
            return Rgba{int((v & 0xF800) >> 8), int((v & 0x07E0) >> 3), int((v & 0x1F) << 3), 255};  // 5-6-5
        }
        case 24: return Rgba{row[3 * X + 2], row[3 * X + 1], row[3 * X], 255};
        default: return Rgba{row[4 * X + 2], row[4 * X + 1], row[4 * X], row[4 * X + 3]};
    }
}

// Builds the expected bottom pixel by pixel with TopColour and compares complete blocks, so
// headers, tables, padding and fourth bytes are checked along with the colours.
TEST(OverlayDIBOnDIB, EveryTopDepthOnDirectBottomsAgainstAReference) {
    std::mt19937 rng(12);
    const uint32_t masks565[3] = {0xF800, 0x07E0, 0x001F};
    struct Top {
        uint16_t bits;
        uint32_t compression;
        uint32_t clrUsed;
    };
    // The 8-bit top has a short table: indices past it take entry 0.
    const Top tops[] = {{1, BI_RGB, 0},  {4, BI_RGB, 0},        {8, BI_RGB, 40}, {16, BI_RGB, 0},
                        {16, BI_BITFIELDS, 0}, {24, BI_RGB, 0}, {32, BI_RGB, 0}, {32, BI_BITFIELDS, 0}};
    struct Placement {
        int32_t x, y;
    };
    // The bottom is 17 by 9 and the top 11 by 6. The offsets cover a full fit, cuts at each of the
    // four edges, and two positions entirely outside, which must succeed and change nothing. At x
    // = -9 the first visible top column is 9, in the middle of a byte for a 1-bit top.
    const Placement places[] = {{0, 0}, {-3, -2}, {5, 4}, {-9, 3}, {13, -1}, {20, 0}, {0, 9}};
    for (uint16_t bottomBits : {24, 32})
        for (const Top& tp : tops)
            for (const Placement& pl : places)
                for (uint32_t flags : {0u, 1u}) {
                    // Applies to tops below 32 bits. A 32-bit top is blended by its own alpha with
                    // flag 1 and copied without it, so this value must leave no trace there.
                    const double opacity = 0.6;
                    TestDib bottom = MakeDib({17, 9, bottomBits}, rng);
                    // The decoder gets masks for the 16-bit case alone. The 32-bit bit-field top
                    // carries the same 5-6-5 masks in its block, yet its pixels are expected as
                    // plain blue, green, red and alpha bytes.
                    const uint32_t* masks = tp.compression == BI_BITFIELDS && tp.bits == 16 ? masks565 : nullptr;
                    TestDib top = MakeDib({11, 6, tp.bits, tp.compression, tp.clrUsed}, rng, masks565);
                    TestDib expected = bottom;
                    const uint32_t bStep = bottomBits / 8;
                    for (int32_t Y = 0; Y < 9; ++Y)       // displayed rows
                        for (int32_t X = 0; X < 17; ++X) {
                            const int32_t tx = X - pl.x, ty = Y - pl.y;
                            if (tx < 0 || ty < 0 || tx >= 11 || ty >= 6) continue;
                            // Both DIBs are stored bottom-up, so each displayed row is flipped by
                            // its own height: 5 - ty for the top and 8 - Y for the bottom.
                            const Rgba c = TopColour(top, tx, 5 - ty, masks);
                            uint8_t* d = expected.Row(8 - Y) + X * bStep;
                            const int tc[3] = {c.b, c.g, c.r};
                            // Three channels in stored order, blue first; the fourth byte of a
                            // 32-bit bottom is left alone. The sum is truncated once: top 101 over
                            // bottom 50 at 0.6 is 60.6 + 20 = 80.6, stored as 80.
                            for (int k = 0; k < 3; ++k) {
                                if (tp.bits != 32)
                                    d[k] = uint8_t(tc[k] * opacity + d[k] * (1 - opacity));
                                else if (flags & 1)
                                    d[k] = uint8_t(tc[k] * (c.a / 255.0) + d[k] * ((255 - c.a) / 255.0));
                                else
                                    d[k] = uint8_t(tc[k]);
                            }
                        }
                    CPXImgOverlay o;
                    ASSERT_TRUE(o.OverlayDIBOnDIB(bottom.block.data(), top.block.data(), pl.x, pl.y, flags, 0,
                                                  opacity))
                        << bottomBits << " " << tp.bits << " " << o.error;
                    ASSERT_EQ(bottom.block, expected.block)
                        << "bottom " << bottomBits << " top " << tp.bits << "/" << tp.compression << " at " << pl.x
                        << "," << pl.y << " flags " << flags;
                }
}

TEST(OverlayDIBOnDIB, PlacementCountsRowsFromTheDisplayedTop) {
    std::mt19937 rng(3);
    // A 24-bit top onto a 32-bit bottom twice as tall: it lands in the
    // upper half of the displayed image, which is the second half of the
    // stored rows; fourth bytes stay.
    TestDib bottom = MakeDib({4, 4, 32}, rng);
    TestDib top = MakeDib({4, 2, 24}, rng);
    TestDib before = bottom;
    CPXImgOverlay o;
    ASSERT_TRUE(o.OverlayDIBOnDIB(bottom.block.data(), top.block.data(), 0, 0, 0, 0, 1.0));
    for (uint32_t r = 0; r < 4; ++r)
        for (uint32_t X = 0; X < 4; ++X) {
            const uint8_t* d = bottom.Row(r) + 4 * X;
            const uint8_t* b = before.Row(r) + 4 * X;
            // Stored rows 0 and 1 are displayed rows 3 and 2, below the top image. All four bytes
            // of their pixels must be unchanged.
            if (r < 2) {
                EXPECT_EQ(0, std::memcmp(d, b, 4));
            } else {
                // The top's stored rows keep their order: its row 0 lands in bottom row 2 and its
                // row 1 in row 3.
                EXPECT_EQ(0, std::memcmp(d, top.Row(r - 2) + 3 * X, 3));
                EXPECT_EQ(d[3], b[3]);
            }
        }
    // A 4-bit top at x = -1 shows its column 1 (the low nibble of its first
    // byte) at bottom column 0.
    TestDib b24 = MakeDib({2, 1, 24}, rng);
    TestDib t4 = MakeDib({3, 1, 4}, rng);
    // Column 0 gets index 3 and column 1 index 10. Entry 10 is blue 30, green 50, red 70, so
    // taking the wrong nibble would give blue 9 and red 21.
    t4.Row(0)[0] = 0x3A;
    ASSERT_TRUE(o.OverlayDIBOnDIB(b24.block.data(), t4.block.data(), -1, 0, 0, 0, 1.0));
    const RGBQUAD e = t4.Entry(0xA);
    EXPECT_EQ(b24.Row(0)[0], e.rgbBlue);
    EXPECT_EQ(b24.Row(0)[2], e.rgbRed);
}

TEST(OverlayDIBOnDIB, AlphaOfA32BitTop) {
    std::mt19937 rng(4);
    for (uint8_t alpha : {0, 255, 128}) {
        TestDib bottom = MakeDib({1, 1, 24}, rng);
        TestDib top = MakeDib({1, 1, 32}, rng);
        const Bytes b(bottom.Row(0), bottom.Row(0) + 3);
        uint8_t* t = top.Row(0);
        t[3] = alpha;
        CPXImgOverlay o;
        // Opacity 0.0 is passed on purpose: with flag 1 the pixel's alpha alone decides. At alpha
        // 128, top 200 over bottom 100 is 100.39 + 49.80, stored as 150.
        ASSERT_TRUE(o.OverlayDIBOnDIB(bottom.block.data(), top.block.data(), 0, 0, 1, 0, 0.0));
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(bottom.Row(0)[k], uint8_t(t[k] * (alpha / 255.0) + b[k] * ((255 - alpha) / 255.0)))
                << int(alpha);
    }
}

// A plain linear search by squared distance over the first `count` entries. It fixes the tie rule
// the overlay has to share: the lowest index wins.
uint32_t Nearest(const TestDib& bottom, uint32_t count, RGBQUAD c) {
    uint32_t best = 0, bestDist = ~0u;
    for (uint32_t i = 0; i < count; ++i) {
        const RGBQUAD e = bottom.Entry(i);
        // The bytes promote to int, so differences may be negative before squaring. The largest
        // sum is 3 * 255 * 255 = 195075, far below the starting bestDist.
        const int dr = e.rgbRed - c.rgbRed, dg = e.rgbGreen - c.rgbGreen, db = e.rgbBlue - c.rgbBlue;
        const uint32_t dist = dr * dr + dg * dg + db * db;
        // Strictly less, so a later entry at the same distance does not replace an earlier one.
        if (dist < bestDist) bestDist = dist, best = i;
    }
    return best;
}

TEST(OverlayDIBOnDIB, PaletteAndBitPaths) {
    std::mt19937 rng(5);
    struct Case {
        uint16_t bottomBits, topBits;
        uint32_t bottomClrUsed;
    };
    // An 8-bit bottom with biClrUsed 0 uses all 256 entries; one with more
    // than 256 entries has its pixels after the whole table but matches
    // against the first 256 only.
    const Case cases[] = {{8, 1, 0}, {8, 4, 0}, {8, 8, 0}, {8, 8, 16}, {8, 4, 300}, {1, 1, 0}};
    for (const Case& c : cases)
        for (int32_t x : {-5, 0, 3})
            for (int32_t y : {-2, 0, 4}) {
                TestDib bottom = MakeDib({21, 7, c.bottomBits, BI_RGB, c.bottomClrUsed}, rng);
                TestDib top = MakeDib({9, 5, c.topBits}, rng);
                // Make every 7th bottom entry white so some top colours have
                // an exact and an inexact match.
                TestDib expected = bottom;
                // Caps the search at what an 8-bit pixel can name: 300 entries give 256, 16 give
                // 16. A 1-bit bottom does no colour search, so its count is unused.
                const uint32_t count = c.bottomBits == 8 ? std::min<uint32_t>(bottom.tableEntries, 256) : 0;
                for (int32_t Y = 0; Y < 7; ++Y)
                    for (int32_t X = 0; X < 21; ++X) {
                        const int32_t tx = X - x, ty = Y - y;
                        if (tx < 0 || ty < 0 || tx >= 9 || ty >= 5) continue;
                        const uint8_t* tr = top.Row(4 - ty);
                        uint32_t idx = c.topBits == 1   ? (tr[tx / 8] >> (7 - tx % 8)) & 1
                                       : c.topBits == 4 ? ((tx % 2) ? tr[tx / 2] & 15 : tr[tx / 2] >> 4)
                                                        : tr[tx];
                        uint8_t* dr = expected.Row(6 - Y);
                        if (c.bottomBits == 1) {
                            // X = 10 is in byte 1 with mask 0x20. The x offsets -5 and 3 put top
                            // and bottom bits at different positions within their bytes, so whole
                            // bytes cannot simply be copied.
                            const uint8_t m = uint8_t(0x80 >> (X % 8));
                            dr[X / 8] = idx ? (dr[X / 8] | m) : (dr[X / 8] & ~m);
                        } else {
                            // Top and bottom tables follow the same 3i, 5i, 7i rule, so most pairs
                            // find an exact match at the same index. The 16-entry bottom under an
                            // 8-bit top is the pair that needs inexact matches.
                            dr[X] = uint8_t(Nearest(bottom, count, top.Entry(idx)));
                        }
                    }
                CPXImgOverlay o;
                // Flag 1 and opacity 0.3 enter nowhere into the expected pixels: palette and 1-bit
                // bottoms take the top without blending.
                ASSERT_TRUE(o.OverlayDIBOnDIB(bottom.block.data(), top.block.data(), x, y, 1, 0, 0.3));
                ASSERT_EQ(bottom.block, expected.block)
                    << c.bottomBits << "/" << c.topBits << "/" << c.bottomClrUsed << " at " << x << "," << y;
            }
}

TEST(OverlayDIBOnDIB, RefusedPairsHeadersAndSizes) {
    std::mt19937 rng(6);
    struct Case {
        const char* what;
        DibLayout bottom, top;
        uint32_t error;
    };
    // An unsupported bottom or pairing reports PX_ERR_BITDEPTH, while a negative height or a top
    // depth of 2 bits reports PX_ERR_BADARG. MakeDib does not encode RLE; those blocks merely
    // carry the compression value, so the header must be enough to refuse them.
    const Case cases[] = {
        {"4-bit bottom", {4, 4, 4}, {4, 4, 24}, PX_ERR_BITDEPTH},
        {"16-bit bottom", {4, 4, 16}, {4, 4, 24}, PX_ERR_BITDEPTH},
        {"1-bit bottom under an 8-bit top", {4, 4, 1}, {4, 4, 8}, PX_ERR_BITDEPTH},
        {"8-bit bottom under a 24-bit top", {4, 4, 8}, {4, 4, 24}, PX_ERR_BITDEPTH},
        {"RLE bottom", {4, 4, 24, BI_RLE8}, {4, 4, 24}, PX_ERR_BITDEPTH},
        {"bit-field bottom", {4, 4, 32, BI_BITFIELDS}, {4, 4, 24}, PX_ERR_BITDEPTH},
        {"RLE top", {4, 4, 24}, {4, 4, 8, BI_RLE8}, PX_ERR_BITDEPTH},
        {"top-down bottom", {4, -4, 24}, {4, 4, 24}, PX_ERR_BADARG},
        {"top-down top", {4, 4, 24}, {4, -4, 24}, PX_ERR_BADARG},
        {"2-bit top", {4, 4, 24}, {4, 4, 2}, PX_ERR_BADARG},
        {"48-bit bottom", {4, 4, 48}, {4, 4, 24}, PX_ERR_BITDEPTH},
    };
    for (const Case& c : cases) {
        TestDib bottom = MakeDib(c.bottom, rng);
        TestDib top = MakeDib(c.top, rng);
        const Bytes before = bottom.block;
        CPXImgOverlay o;
        EXPECT_FALSE(o.OverlayDIBOnDIB(bottom.block.data(), top.block.data(), 0, 0, 0, 0, 1.0)) << c.what;
        EXPECT_EQ(o.error, c.error) << c.what;
        EXPECT_EQ(bottom.block, before) << c.what;
    }
    // Headers other than 40 bytes, NULL and shared DIBs.
    TestDib a = MakeDib({2, 2, 24}, rng), b = MakeDib({2, 2, 24}, rng);
    CPXImgOverlay o;
    EXPECT_FALSE(o.OverlayDIBOnDIB(a.block.data(), a.block.data(), 0, 0, 0, 0, 1.0));
    EXPECT_EQ(o.error, PX_ERR_BADARG);
    EXPECT_FALSE(o.OverlayDIBOnDIB(nullptr, b.block.data(), 0, 0, 0, 0, 1.0));
    EXPECT_EQ(o.error, PX_ERR_BADARG);
    // Changes b in place, so it has to come after the calls that need b with a valid header.
    b.Header()->biSize = 108;
    EXPECT_FALSE(o.OverlayDIBOnDIB(a.block.data(), b.block.data(), 0, 0, 0, 0, 1.0));
    EXPECT_EQ(o.error, PX_ERR_BADARG);
    // Sizes no block can hold are refused before any row is touched; the
    // blocks here are only a few bytes long.
    for (uint16_t bits : {1, 8, 32}) {
        TestDib huge = MakeDib({2, 2, bits}, rng);
        // At 32 bits a row of this width already exceeds 32-bit arithmetic. At 1 bit the row still
        // fits, but its product with the height does not.
        huge.Header()->biWidth = 0x7FFFFFF0;
        huge.Header()->biHeight = 0x40000000;
        // Pairs each huge DIB with a depth it may be combined with (1 with 1, 8 with 8, 32 with 24
        // either way), so the size is the remaining ground for refusal.
        TestDib small = MakeDib({2, 2, bits == 32 ? uint16_t(24) : bits}, rng);
        for (bool hugeIsBottom : {true, false}) {
            CPXImgOverlay h;
            EXPECT_FALSE(hugeIsBottom
                             ? h.OverlayDIBOnDIB(huge.block.data(), small.block.data(), 0, 0, 0, 0, 1.0)
                             : h.OverlayDIBOnDIB(small.block.data(), huge.block.data(), 0, 0, 0, 0, 1.0))
                << bits;
            EXPECT_EQ(h.error, PX_ERR_BADARG) << bits;
        }
    }
}

TEST(OverlayDIBOnDIB, OpacityIsClampedOnTheDirectPath) {
    std::mt19937 rng(8);
    for (double opacity : {2.0, -1.0}) {
        TestDib bottom = MakeDib({3, 2, 24}, rng);
        TestDib top = MakeDib({3, 2, 24}, rng);
        const Bytes before = bottom.block;
        CPXImgOverlay o;
        ASSERT_TRUE(o.OverlayDIBOnDIB(bottom.block.data(), top.block.data(), 0, 0, 0, 0, opacity));
        if (opacity > 1) {
            // Compares the 9 pixel bytes of each 12-byte row. The 3 padding bytes are random in
            // both DIBs and need not be equal.
            for (uint32_t r = 0; r < 2; ++r) EXPECT_EQ(0, std::memcmp(bottom.Row(r), top.Row(r), 9));
        } else {
            EXPECT_EQ(bottom.block, before);
        }
    }
}

}  // namespace
