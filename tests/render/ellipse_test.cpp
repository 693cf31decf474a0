// Ellipses: the walk's visits, outlines against fills, the pixel sizes,
// opacity and palette fills, the anti-aliased forms and the argument errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <set>
#include <utility>
#include <vector>

#include "compose/overlay_engine.h"
#include "core/scratch_alloc.h"
#include "geometry/resize/resize_image.h"
#include "px6/px6_errors.h"
#include "render/ellipse.h"
#include "support/test_support.h"

namespace {

using pxtest::ErrorOf;
using Visits = std::vector<std::pair<int64_t, int64_t>>;

// Records the callback's arguments in call order, so a comparison with a literal list checks the
// order and the number of visits as well as the positions. Both numbers are offsets from the
// centre; the outline test turns them into pixels by adding and subtracting them.
Visits Walk(int32_t rx, int32_t ry) {
    Visits v;
    px::WalkEllipse(rx, ry, [&](int64_t x, int64_t y) { v.emplace_back(x, y); });
    return v;
}

// The lists describe one quadrant, from the top row y = ry down to the centre row. The last x can
// be rx + 1: radii 3 and 2 end at (4, 0), and radii 5 and 5 reach column 6 on two rows. When
// either radius is 0 the walk stops after a single visit, so {5, 0} never leaves the centre.
TEST(EllipseWalk, VisitsOfTheGivenRadii) {
    const struct {
        int32_t rx, ry;
        Visits visits;
    } cases[] = {
        {3, 2, {{0, 2}, {1, 2}, {2, 1}, {3, 1}, {4, 0}}},
        {5, 5, {{0, 5}, {1, 5}, {2, 5}, {3, 4}, {4, 3}, {5, 2}, {6, 1}, {6, 0}}},
        {0, 0, {{0, 0}}},
        {5, 0, {{0, 0}}},
        {0, 4, {{0, 4}}},
        {-3, 2, {{0, 2}, {1, 2}, {2, 1}, {3, 1}, {4, 0}}},  // rx enters through its square
    };
    for (const auto& c : cases) EXPECT_EQ(Walk(c.rx, c.ry), c.visits) << c.rx << " x " << c.ry;
}

// Radii past 46340 overflow 32-bit squares; the walk must still end on the
// centre row with a half-width close to rx.
TEST(EllipseWalk, LargeRadiiStayExact) {
    // The square of 100000 is 10,000,000,000, which is past even the unsigned 32-bit range, so a
    // 32-bit term anywhere in the walk would wrap.
    const int32_t r = 100000;
    int64_t lastX = 0, lastY = -1, steps = 0;
    bool monotone = true;
    // Starting one above r lets the first visit, expected at y = r, pass the same test as the
    // later ones.
    int64_t prevY = r + 1;
    px::WalkEllipse(r, r, [&](int64_t x, int64_t y) {
        monotone = monotone && y <= prevY && y >= 0;
        prevY = y;
        lastX = x;
        lastY = y;
        ++steps;
    });
    EXPECT_TRUE(monotone);
    EXPECT_EQ(lastY, 0);
    // The same allowance as in the small cases: the final half-width may be rx or rx + 1.
    EXPECT_GE(lastX, r);
    EXPECT_LE(lastX, r + 1);
    // A walk that moves at least one step right or down per visit needs about 2 * r visits at
    // most, here 200000. The limit of 300000 leaves room for that and still catches repeated
    // positions.
    EXPECT_LT(steps, 3 * r);
}

// Members are initialised in declaration order, so stride must stay declared before px, whose size
// is computed from it. Padding bytes get the fill value too, which lets a test see writes past the
// end of a row. For example, Img(30, 12, 3, 5, 7) has a stride of 95 and holds 1140 bytes of 7.
struct Img {
    uint32_t w, h, bpp, stride;
    std::vector<uint8_t> px;
    Img(uint32_t width, uint32_t height, uint32_t bytes, uint32_t pad = 0, uint8_t fill = 0)
        : w(width), h(height), bpp(bytes), stride(width * bytes + pad), px(static_cast<size_t>(stride) * height, fill) {}
    // There is no bounds check: x must be below w and y below h, or the pointer lands in padding,
    // in another row or past the buffer. The pixel's bpp bytes follow from the returned address.
    uint8_t* At(uint32_t x, uint32_t y) { return px.data() + static_cast<size_t>(y) * stride + x * bpp; }
};

// Looks at the first byte of each pixel and skips the padding. A pixel changed just in its later
// bytes, or painted with the background value, does not count as lit, so tests must pick colours
// whose low byte differs from the background.
std::set<std::pair<int, int>> Lit(Img& img, uint8_t background = 0) {
    std::set<std::pair<int, int>> s;
    for (uint32_t y = 0; y < img.h; ++y)
        for (uint32_t x = 0; x < img.w; ++x)
            if (*img.At(x, y) != background) s.emplace(static_cast<int>(x), static_cast<int>(y));
    return s;
}

// Builds the expected picture from the walk itself, so this test ties the outline to the visits,
// while the visit lists above pin the walk.
TEST(EllipseOutline, DrawsTheFourQuadrantsOfEachVisit) {
    Img img(20, 20, 1);
    ASSERT_EQ(ErrorOf(px::DrawEllipseOutline, img.px.data(), img.w, img.h, 1u, img.stride, 9u, 10, 10, 3, 2, 0u), 0u);
    // A set is needed because mirrored points coincide on the axes. The five visits of radii 3 and
    // 2 give 20 points but 16 different pixels, as (0, 2) and (4, 0) yield two each instead of
    // four.
    std::set<std::pair<int, int>> want;
    for (auto [x, y] : Walk(3, 2))
        for (int sx : {-1, 1})
            for (int sy : {-1, 1}) want.emplace(10 + sx * static_cast<int>(x), 10 + sy * static_cast<int>(y));
    EXPECT_EQ(Lit(img), want);
    EXPECT_EQ(*img.At(14, 10), 9);  // one column beyond rx on the centre row
}

// With a zero radius the outline is what the single visit mirrors to. For rx = 0 and ry = 4 that
// is the two tips, rows 4 and 12, and not a vertical line between them. For ry = 0 it is the
// centre pixel, whatever rx is.
TEST(EllipseOutline, DegenerateRadii) {
    const struct {
        int32_t rx, ry;
        std::set<std::pair<int, int>> lit;
    } cases[] = {
        {0, 0, {{8, 8}}},
        {5, 0, {{8, 8}}},
        {0, 4, {{8, 4}, {8, 12}}},
    };
    for (const auto& c : cases) {
        Img img(16, 16, 1);
        ASSERT_EQ(ErrorOf(px::DrawEllipseOutline, img.px.data(), img.w, img.h, 1u, img.stride, 1u, 8, 8, c.rx, c.ry,
                          0u),
                  0u);
        EXPECT_EQ(Lit(img), c.lit) << c.rx << " x " << c.ry;
    }
}

// The outline's points bound every filled row: the fill of a row spans the
// widest outline point on it, and nothing outside the outline's rows.
TEST(EllipseFill, FillsBetweenTheOutlinePoints) {
    // A wide, a tall, a round and the smallest ellipse. With the centre at 20 and radii up to 12,
    // the widest points at 20 - 13 and 20 + 13 stay inside the 40 pixels, so clipping plays no
    // part here.
    for (auto [rx, ry] : {std::pair{7, 4}, std::pair{4, 9}, std::pair{12, 12}, std::pair{1, 1}}) {
        Img outline(40, 40, 1), filled(40, 40, 1);
        ASSERT_EQ(ErrorOf(px::DrawEllipseOutline, outline.px.data(), 40u, 40u, 1u, 40u, 1u, 20, 20, rx, ry, 0u), 0u);
        ASSERT_EQ(ErrorOf(px::FillEllipse, filled.px.data(), 40u, 40u, 1u, 40u, 1u, 20, 20, rx, ry, 1.0,
                          static_cast<const RGBQUAD*>(nullptr), 0u, 0u),
                  0u);
        for (uint32_t y = 0; y < 40; ++y) {
            // These starting values describe an empty span: on a row without outline points no x
            // is both at least 99 and at most -1, so the whole row is expected to stay 0.
            int lo = 99, hi = -1;
            for (uint32_t x = 0; x < 40; ++x)
                if (*outline.At(x, y)) lo = std::min(lo, static_cast<int>(x)), hi = std::max(hi, static_cast<int>(x));
            for (uint32_t x = 0; x < 40; ++x) {
                const bool inside = static_cast<int>(x) >= lo && static_cast<int>(x) <= hi;
                ASSERT_EQ(*filled.At(x, y), inside ? 1 : 0) << rx << "x" << ry << " at " << x << "," << y;
            }
        }
    }
}

// The ellipse is centred on row 2 with ry = 6, so it reaches from row -4 to row 8 and its top four
// rows are cut off. The expected shape comes from an unclipped copy of the same ellipse in a
// larger image.
TEST(EllipseFill, ClipsToTheImageAndKeepsPaddedRows) {
    // Top above the image: only rows inside are drawn, row 0 not widened.
    Img img(30, 12, 3, 5, 7);
    // The colour's bytes are 1, 2 and 3 from the lowest up, all different from each other and from
    // the background of 7, so a wrong byte order or a partly written pixel shows.
    ASSERT_EQ(ErrorOf(px::FillEllipse, img.px.data(), img.w, img.h, 3u, img.stride, 0x030201u, 15, 2, 10, 6, 1.0,
                      static_cast<const RGBQUAD*>(nullptr), 0u, 0u),
              0u);
    Img whole(30, 30, 1);
    ASSERT_EQ(ErrorOf(px::FillEllipse, whole.px.data(), 30u, 30u, 1u, 30u, 1u, 15, 15, 10, 6, 1.0,
                      static_cast<const RGBQUAD*>(nullptr), 0u, 0u),
              0u);
    for (uint32_t y = 0; y < img.h; ++y) {
        for (uint32_t x = 0; x < img.w; ++x) {
            // The reference ellipse is centred on row 15 instead of row 2, hence the shift of 13:
            // row 0 here must match row 13 there, not the ellipse's top row.
            const bool inside = y + 13 < 30 && *whole.At(x, y + 13) == 1;
            const uint8_t* p = img.At(x, y);
            if (inside)
                EXPECT_TRUE(p[0] == 1 && p[1] == 2 && p[2] == 3) << x << "," << y;
            else
                EXPECT_TRUE(p[0] == 7 && p[1] == 7 && p[2] == 7) << x << "," << y;
        }
        // A row's 30 pixels of 3 bytes end at offset 90, and the five bytes after them complete
        // the stride of 95.
        for (uint32_t k = 0; k < 5; ++k) EXPECT_EQ(img.px[y * img.stride + 90 + k], 7) << "padding of row " << y;
    }
}

// The colour's bytes are 32, 64, 96 and 128 from the lowest up. In the table flag 1 exchanges the
// first and third bytes, flag 2 turns blending on and flag 4 keeps the fourth byte of the
// destination. A blended byte is background * (1 - opacity) + colour * opacity: at 0.25 the first
// byte becomes 75 + 8 = 83.
TEST(EllipseFill, PixelSizesFlagsAndOpacity) {
    const uint32_t colour = 0x80604020;
    const struct {
        uint32_t bpp, flags;
        double opacity;
        std::vector<uint8_t> want;  // the centre pixel, from a background of 100
    } cases[] = {
        {1, 0, 1.0, {0x20}},
        {1, 2, 0.5, {50 + 16}},
        {2, 0, 1.0, {0x20, 0x40}},
        {2, 2, 0.5, {0x20, 0x40}},  // never blended
        {3, 0, 1.0, {0x20, 0x40, 0x60}},
        {3, 1, 1.0, {0x60, 0x40, 0x20}},
        {3, 2, 0.25, {75 + 8, 75 + 16, 75 + 24}},
        {4, 0, 1.0, {0x20, 0x40, 0x60, 0x80}},
        {4, 4, 1.0, {0x20, 0x40, 0x60, 100}},
        {4, 3, 0.5, {50 + 48, 50 + 32, 50 + 16, 50 + 64}},
        {4, 6, 0.5, {50 + 16, 50 + 32, 50 + 48, 100}},
        {3, 2, 7.0, {0x20, 0x40, 0x60}},  // the opacity is clamped for the tables
    };
    for (const auto& c : cases) {
        Img img(9, 9, c.bpp, 0, 100);
        ASSERT_EQ(ErrorOf(px::FillEllipse, img.px.data(), 9u, 9u, c.bpp, img.stride, colour, 4, 4, 2, 2, c.opacity,
                          static_cast<const RGBQUAD*>(nullptr), 0u, c.flags),
                  0u);
        // Copies exactly bpp bytes of the centre pixel, so the fourth byte is compared whenever
        // there is one.
        EXPECT_EQ(std::vector<uint8_t>(img.At(4, 4), img.At(4, 4) + c.bpp), c.want)
            << c.bpp << " bytes, flags " << c.flags;
        // The corner is four pixels from the centre both ways and the radii are 2, so it must keep
        // the background.
        EXPECT_EQ(*img.At(0, 0), 100);
    }
}

// With a palette the colour argument is an index. Blending has to look up both entries, mix them
// and store the index of the entry nearest to the result, because the mix itself cannot be stored
// in an indexed pixel.
TEST(EllipseFill, PaletteIndicesAndBlends) {
    std::vector<RGBQUAD> palette(4);
    palette[0] = {0, 0, 0, 0};
    palette[1] = {0, 0, 255, 0};      // red (blue, green, red order)
    palette[2] = {255, 255, 255, 0};  // white
    palette[3] = {0, 0, 128, 0};      // half red
    Img img(9, 9, 1, 0, 2);
    // Without blending the index itself is stored.
    ASSERT_EQ(ErrorOf(px::FillEllipse, img.px.data(), 9u, 9u, 1u, 9u, 1u, 4, 4, 2, 2, 1.0,
                      static_cast<const RGBQUAD*>(palette.data()), 4u, 0u),
              0u);
    EXPECT_EQ(*img.At(4, 4), 1);
    // Opacity 0 leaves each pixel on its own nearest entry.
    Img keep(9, 9, 1, 0, 3);
    // The fill index is white, far from the half red background, so any share of it in the mix
    // could move pixels to another entry.
    ASSERT_EQ(ErrorOf(px::FillEllipse, keep.px.data(), 9u, 9u, 1u, 9u, 2u, 4, 4, 2, 2, 0.0,
                      static_cast<const RGBQUAD*>(palette.data()), 4u, 2u),
              0u);
    EXPECT_EQ(Lit(keep, 3).size(), 0u);
    // Black at half opacity over red lands on half red.
    Img half(9, 9, 1, 0, 1);
    // Red 255 mixed half and half with 0 is about 127.5. Entry 3 has 128, while black and full red
    // are each about 127 away, so rounding either way picks the same entry.
    ASSERT_EQ(ErrorOf(px::FillEllipse, half.px.data(), 9u, 9u, 1u, 9u, 0u, 4, 4, 2, 2, 0.5,
                      static_cast<const RGBQUAD*>(palette.data()), 4u, 2u),
              0u);
    EXPECT_EQ(*half.At(4, 4), 3);
    EXPECT_EQ(*half.At(0, 0), 1);
}

// Compares the one-bit drawing with the byte-per-pixel drawing of the same shape. One buffer
// starts at zeros and receives 1, the other starts at ones and receives 0, so both setting and
// clearing must hit the same pixels.
TEST(EllipseFill, OneBitSetAndClear) {
    // Twelve pixels need twelve bits, so a row takes two bytes and the low four bits of the second
    // belong to no pixel.
    std::vector<uint8_t> set(2 * 12, 0x00), clear(2 * 12, 0xFF);
    Img ref(12, 12, 1);
    ASSERT_EQ(ErrorOf(px::FillEllipse, ref.px.data(), 12u, 12u, 1u, 12u, 1u, 5, 6, 4, 3, 1.0,
                      static_cast<const RGBQUAD*>(nullptr), 0u, 0u),
              0u);
    ASSERT_EQ(ErrorOf(px::FillEllipse1Bit, set.data(), 12u, 12u, 2u, 1u, 5, 6, 4, 3, 0u), 0u);
    ASSERT_EQ(ErrorOf(px::FillEllipse1Bit, clear.data(), 12u, 12u, 2u, 0u, 5, 6, 4, 3, 0u), 0u);
    Img outline(12, 12, 1);
    std::vector<uint8_t> bits(2 * 12, 0);
    ASSERT_EQ(ErrorOf(px::DrawEllipseOutline, outline.px.data(), 12u, 12u, 1u, 12u, 1u, 5, 6, 4, 3, 0u), 0u);
    ASSERT_EQ(ErrorOf(px::DrawEllipseOutline1Bit, bits.data(), 12u, 12u, 2u, 1u, 5, 6, 4, 3), 0u);
    for (uint32_t y = 0; y < 12; ++y)
        for (uint32_t x = 0; x < 12; ++x) {
            // The leftmost pixel is the highest bit of its byte: x = 9 is bit 0x40 of the row's
            // second byte.
            const uint8_t bit = static_cast<uint8_t>(0x80 >> (x & 7));
            const size_t i = y * 2 + (x >> 3);
            EXPECT_EQ((set[i] & bit) != 0, *ref.At(x, y) == 1) << x << "," << y;
            // Here the sense is reversed, as a cleared bit marks the inside of the ellipse.
            EXPECT_EQ((clear[i] & bit) == 0, *ref.At(x, y) == 1) << x << "," << y;
            EXPECT_EQ((bits[i] & bit) != 0, *outline.At(x, y) == 1) << x << "," << y;
        }
    // Bits past the width in the last byte of each row stay as they were.
    for (uint32_t y = 0; y < 12; ++y) EXPECT_EQ(clear[y * 2 + 1] & 0x0F, 0x0F);
}

TEST(EllipseErrors, ArgumentsAndRadii) {
    std::vector<uint8_t> buf(64 * 64 * 4, 0);
    const RGBQUAD* none = nullptr;
    // A fill refuses ry = 0, although the outline accepts it and draws the centre. The outline
    // calls below are refused for a negative ry.
    EXPECT_EQ(ErrorOf(px::FillEllipse, buf.data(), 64u, 64u, 1u, 64u, 1u, 8, 8, 4, 0, 1.0, none, 0u, 0u),
              PX_ERR_BADARG);
    EXPECT_EQ(ErrorOf(px::FillEllipse, buf.data(), 64u, 64u, 1u, 64u, 1u, 8, 8, 0, 0, 1.0, none, 0u, 0u),
              PX_ERR_BADARG);
    EXPECT_EQ(ErrorOf(px::FillEllipse, buf.data(), 64u, 64u, 1u, 64u, 1u, 8, 8, 4, -3, 1.0, none, 0u, 0u),
              PX_ERR_BADARG);
    EXPECT_EQ(ErrorOf(px::FillEllipse, buf.data(), 64u, 64u, 5u, 64u, 1u, 8, 8, 4, 3, 1.0, none, 0u, 0u),
              PX_ERR_BADARG);
    EXPECT_EQ(ErrorOf(px::FillEllipse1Bit, buf.data(), 64u, 64u, 8u, 1u, 8, 8, 4, 0, 0u), PX_ERR_BADARG);
    EXPECT_EQ(ErrorOf(px::DrawEllipseOutline, buf.data(), 64u, 64u, 1u, 64u, 1u, 8, 8, 4, -1, 0u), PX_ERR_BADARG);
    EXPECT_EQ(ErrorOf(px::DrawEllipseOutline1Bit, buf.data(), 64u, 64u, 8u, 1u, 8, 8, 4, -1), PX_ERR_BADARG);
    EXPECT_EQ(ErrorOf(px::DrawEllipseAntialiased, buf.data(), 64u, 64u, 1u, 64u, 1u, 8.0, 8.0, 4.0, 0.0, 1.0, 0u),
              PX_ERR_BADARG);
    // rx = 0 with ry = 4: nothing drawn, success.
    EXPECT_EQ(ErrorOf(px::FillEllipse, buf.data(), 64u, 64u, 1u, 64u, 1u, 8, 8, 0, 4, 1.0, none, 0u, 0u), 0u);
    // The count runs over the whole buffer and the colours used so far are nonzero, so it also
    // shows that the refused calls above wrote nothing visible.
    EXPECT_EQ(std::count(buf.begin(), buf.end(), 0), static_cast<long>(buf.size()));
    // Radii too large for the walk's 64-bit terms are refused, not wrapped.
    EXPECT_EQ(ErrorOf(px::DrawEllipseOutline, buf.data(), 64u, 64u, 1u, 64u, 1u, 8, 8, 2000000000, 5, 0u),
              PX_ERR_BADARG);
    // Large but walkable radii draw only what lies inside.
    EXPECT_EQ(ErrorOf(px::DrawEllipseOutline, buf.data(), 64u, 64u, 1u, 64u, 1u, 8, 8, 50000, 50000, 0u), 0u);
}

TEST(EllipseErrors, ScratchFailureIsOutOfMemory) {
    std::vector<uint8_t> buf(32 * 32, 0);
    // Arms the global countdown so that the fill's scratch allocation fails. It is armed again
    // before the second call, so that each call meets its own failure.
    px::gScratchAllocFailCountdown = 1;
    EXPECT_EQ(ErrorOf(px::FillEllipse, buf.data(), 32u, 32u, 1u, 32u, 1u, 8, 8, 4, 3, 1.0,
                      static_cast<const RGBQUAD*>(nullptr), 0u, 0u),
              PX_ERR_OUTOFMEMORY);
    px::gScratchAllocFailCountdown = 1;
    EXPECT_EQ(ErrorOf(px::DrawEllipseAntialiased, buf.data(), 32u, 32u, 1u, 32u, 1u, 8.0, 8.0, 4.0, 3.0, 1.0, 0u),
              PX_ERR_OUTOFMEMORY);
    // Cleared before the size case, so that the error there comes from the size and not from a
    // forced failure. The countdown is global, so leaving it armed could also fail a later test.
    px::gScratchAllocFailCountdown = 0;
    // A four-times mask beyond 32-bit sizes is an allocation failure, found
    // before anything is allocated.
    EXPECT_EQ(ErrorOf(px::DrawEllipseAntialiased, buf.data(), 32u, 32u, 1u, 32u, 1u, 8.0, 8.0, 100000.0, 100000.0,
                      1.0, 0u),
              PX_ERR_OUTOFMEMORY);
    // None of the three failures may leave a partly drawn ellipse behind.
    EXPECT_EQ(std::count(buf.begin(), buf.end(), 0), static_cast<long>(buf.size()));
}

// The anti-aliased fill of rx = ry = 10 at (50, 50): a 22 x 22 mask, the
// box-filter reduction of the 88 x 88 four-times fill, blended at (39, 39).
TEST(EllipseAntialiased, FillIsTheReducedMaskBlendedAtItsCorner) {
    // Rebuilds the result step by step from public calls and compares whole buffers. Two-byte
    // pixels are absent because this fill leaves them alone, as the next test checks.
    for (uint32_t bpp : {1u, 3u, 4u}) {
        Img img(100, 100, bpp, 0, 10), want(100, 100, bpp, 0, 10);
        const uint32_t colour = 0x00C08040;
        ASSERT_EQ(ErrorOf(px::DrawEllipseAntialiased, img.px.data(), 100u, 100u, bpp, img.stride, colour, 50.0, 50.0,
                          10.0, 10.0, 1.0, 0u),
                  0u);
        // The mask is 2 * (10 + 1) = 22 on a side, one pixel of margin all round. At four times
        // the size that is 88, with the centre at 44 and radii of 40.
        std::vector<uint8_t> big(88 * 88, 0), small(22 * 22, 0);
        ASSERT_EQ(ErrorOf(px::FillEllipse, big.data(), 88u, 88u, 1u, 88u, 255u, 44, 44, 40, 40, 1.0,
                          static_cast<const RGBQUAD*>(nullptr), 0u, 0u),
                  0u);
        OperationStatus st;
        // Since the large fill holds 0 and 255, reducing it by four turns the share of covered
        // samples into a coverage value between those two.
        ASSERT_TRUE(px::ResizeImageTyped<uint8_t>(big.data(), 88, 88, small.data(), 1, 22, 22, 88, 22, 0, 0, st));
        CPXImgOverlay overlay;
        // The mask's corner is the centre less half its size, 50 - 11 = 39 on both axes.
        ASSERT_TRUE(overlay.AlphaBlendColor(want.px.data(), 100, 100, bpp, want.stride, small.data(), 22, 22, 22,
                                            colour, 39, 39, 0));
        EXPECT_EQ(img.px, want.px) << bpp;
        // Full coverage must give the colour exactly, with nothing left of the background of 10.
        EXPECT_EQ(*img.At(50, 50), 0x40);
        // Columns 38 and 61 are the first on either side of the mask, which covers 39 to 60.
        EXPECT_EQ(*img.At(38, 50), 10);
        EXPECT_EQ(*img.At(61, 50), 10);
        if (bpp == 4) {
            EXPECT_EQ(img.At(50, 50)[3], 10) << "the fourth sample is kept";
        }
    }
}

// Both calls pass an opacity of 0.5, but just the one with flag 2 set (3 is 1 and 2 together)
// applies it. The full image shows that without the flag the opacity has no effect.
TEST(EllipseAntialiased, FillOpacityAndSwap) {
    Img half(40, 40, 3, 0, 0), full(40, 40, 3, 0, 0);
    ASSERT_EQ(ErrorOf(px::DrawEllipseAntialiased, half.px.data(), 40u, 40u, 3u, half.stride, 0xFF0000C8u, 20.0, 20.0,
                      8.0, 6.0, 0.5, 3u),
              0u);
    ASSERT_EQ(ErrorOf(px::DrawEllipseAntialiased, full.px.data(), 40u, 40u, 3u, full.stride, 0xFF0000C8u, 20.0, 20.0,
                      8.0, 6.0, 0.5, 1u),
              0u);
    // Flag 1 puts the red byte last; flag 2 halves the coverage.
    EXPECT_EQ(full.At(20, 20)[2], 0xC8);
    EXPECT_EQ(full.At(20, 20)[0], 0);
    // Half of 200 is 100; the tolerance of one leaves room for rounding in the coverage and in the
    // blend.
    EXPECT_NEAR(half.At(20, 20)[2], 0xC8 / 2, 1);
    // 2-byte pixels are left as they are.
    Img two(40, 40, 2, 0, 9);
    // The call must still report success, so a caller cannot tell from the status that nothing was
    // drawn.
    ASSERT_EQ(ErrorOf(px::DrawEllipseAntialiased, two.px.data(), 40u, 40u, 2u, two.stride, 0xFFFFu, 20.0, 20.0, 8.0,
                      6.0, 1.0, 0u),
              0u);
    EXPECT_EQ(Lit(two, 9).size(), 0u);
}

TEST(EllipseAntialiased, OutlineTouchesOnlyTheRing) {
    Img img(60, 60, 3, 0, 0);
    ASSERT_EQ(ErrorOf(px::DrawEllipseOutlineAntialiased, img.px.data(), 60u, 60u, 3u, img.stride, 0xFFFFFFu, 30, 30,
                      20, 20, 0u),
              0u);
    for (uint32_t y = 0; y < 60; ++y)
        for (uint32_t x = 0; x < 60; ++x) {
            // Distance from the centre to the pixel. With a radius of 20 a band of two pixels
            // either way may hold partial coverage and is not checked here; everything nearer or
            // farther must stay black.
            const double r = std::sqrt((x - 30.0) * (x - 30.0) + (y - 30.0) * (y - 30.0));
            if (r < 18.0 || r > 22.0) {
                ASSERT_EQ(img.At(x, y)[0], 0) << x << "," << y;
            }
        }
    // The top of the circle is covered at full weight; the pixel below the
    // centre row's edge is lit.
    EXPECT_EQ(img.At(30, 10)[0], 255);
    // Twenty columns right of the centre, the same circle seen on the other axis, and read from
    // the second channel so that more than the first byte is known to be written.
    EXPECT_EQ(img.At(50, 30)[1], 255);
}

// 1- and 2-byte pixels blend toward the colour's low byte or low 16 bits,
// never the whole word.
TEST(EllipseAntialiased, OutlineOnSmallPixelsUsesTheLowBits) {
    Img one(30, 30, 1, 0, 0), two(30, 30, 2, 0, 0);
    ASSERT_EQ(ErrorOf(px::DrawEllipseOutlineAntialiased, one.px.data(), 30u, 30u, 1u, one.stride, 0x123456C8u, 15, 15,
                      8, 8, 0u),
              0u);
    ASSERT_EQ(ErrorOf(px::DrawEllipseOutlineAntialiased, two.px.data(), 30u, 30u, 2u, two.stride, 0x1234ABCDu, 15, 15,
                      8, 8, 0u),
              0u);
    // The topmost point, 15 - 8 = 7, has full coverage, so the stored value is the colour's low
    // byte itself.
    EXPECT_EQ(*one.At(15, 7), 0xC8);
    uint16_t s;
    // Copying the bytes reads the pixel as a 16-bit value in the machine's own order without
    // needing an aligned pointer.
    std::memcpy(&s, two.At(15, 7), 2);
    EXPECT_EQ(s, 0xABCD);
    // Partial coverage on a background of 0 can give no more than the target 0xC8. A blend toward
    // a larger word, cut to a byte, could leave higher values.
    for (uint8_t v : one.px) EXPECT_LE(v, 0xC8);
}

}  // namespace
