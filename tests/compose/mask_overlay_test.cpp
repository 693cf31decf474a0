// Rectangle fills, fade masks and the text-mask overlays.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "compose/overlay_engine.h"
#include "core/settings.h"
#include "core/thread_state.h"
#include "core/worker_pool.h"
#include "px6.h"
#include "px6/px6_errors.h"
#include "support/test_support.h"

namespace {

using Bytes = std::vector<uint8_t>;
// Flag bit that keeps an overlay on the calling thread; with the bit clear the work may go to the
// worker pool. It is combined with the blend flags by OR.
constexpr uint32_t kNoPool = 0x100000;

// ---- rectangle fill ------------------------------------------------------------

TEST(FillTransparentRect, WorkedValuesAndTheFourthByte) {
    // A fill of a single pixel. The colour holds c0 in its lowest byte and c3 in its highest, so
    // 0x40FFFFFF has c3 = 0x40.
    struct Case {
        const char* what;
        uint32_t bpp, colour, flags;
        double opacity;
        Bytes pixel, expected;
    };
    // The blend is colour * opacity + pixel * (1 - opacity). With flag 4 the alpha goes the same
    // way: 64 * 0.5 + 200 * 0.5 = 132. With flags 0 the alpha is replaced by c3 whatever the
    // opacity, which is why opacity 0 still changes the fourth byte.
    const Case cases[] = {
        {"0.5 of 200 on 100", 3, 0xC8C8C8, 0, 0.5, {100, 100, 100}, {150, 150, 150}},
        {"0.3 of 255 on 0: 76.5 truncated", 3, 0xFFFFFF, 0, 0.3, {0, 0, 0}, {76, 76, 76}},
        {"c0 into byte 0", 3, 0x0000FF, 0, 1.0, {0, 0, 0}, {255, 0, 0}},
        {"flag 1 puts c2 into byte 0", 3, 0x0000FF, 1, 1.0, {0, 0, 0}, {0, 0, 255}},
        {"4 bytes, flags 0: alpha becomes c3", 4, 0x40FFFFFF, 0, 0.5, {0, 0, 0, 200}, {127, 127, 127, 0x40}},
        {"4 bytes, flags 2: alpha unchanged", 4, 0x40FFFFFF, 2, 0.5, {0, 0, 0, 200}, {127, 127, 127, 200}},
        {"4 bytes, flags 4: alpha blended to c3", 4, 0x40FFFFFF, 4, 0.5, {0, 0, 0, 200}, {127, 127, 127, 132}},
        {"opacity 0 changes nothing but c3", 4, 0x40FFFFFF, 0, 0.0, {1, 2, 3, 4}, {1, 2, 3, 0x40}},
    };
    for (const Case& c : cases) {
        Bytes px = c.pixel;
        CPXImgOverlay o;
        // The argument after the pixel size is the row stride in bytes; it equals the pixel size
        // here because the image is one pixel wide.
        ASSERT_TRUE(o.FillTransparentRectOnImage(px.data(), 1, 1, c.bpp, c.bpp, 0, 0, 1, 1, c.colour, c.opacity,
                                                 c.flags))
            << c.what;
        EXPECT_EQ(px, c.expected) << c.what;
    }
}

TEST(FillTransparentRect, ClampsTheRectangleAndReportsEveryRow) {
    // 6 x 5 one-byte-per-channel image; the rectangle reaches past every edge
    // on one side or the other.
    struct Case {
        // The right and bottom edges are exclusive: {2, 1, 3, 2} covers the single pixel (2, 1).
        LONG l, t, r, b;
        int x0, y0, x1, y1;  // the pixels expected to change
    };
    // The last two rectangles, one with no width and one wholly to the right of the image, must
    // succeed without changing a pixel. Their expected range of 0 to 0 makes the test below false
    // at each position.
    const Case cases[] = {{-3, -2, 2, 3, 0, 0, 2, 3}, {4, 3, 100, 100, 4, 3, 6, 5}, {-5, -5, 50, 50, 0, 0, 6, 5},
                          {2, 1, 3, 2, 2, 1, 3, 2}, {3, 0, 3, 5, 0, 0, 0, 0}, {7, 0, 9, 5, 0, 0, 0, 0}};
    for (const Case& c : cases) {
        Bytes img(6 * 5 * 3, 10);
        CPXImgOverlay o;
        // Colour 0 at opacity 1 turns the filler value 10 into 0, so a changed pixel cannot be
        // mistaken for an untouched one.
        ASSERT_TRUE(o.FillTransparentRectOnImage(img.data(), 6, 5, 3, 18, c.l, c.t, c.r, c.b, 0, 1.0, 0));
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 6; ++x) {
                const bool in = x >= c.x0 && x < c.x1 && y >= c.y0 && y < c.y1;
                EXPECT_EQ(img[y * 18 + x * 3], in ? 0 : 10) << c.l << "," << c.t << " at " << x << "," << y;
            }
    }
    // Rows 100 to 199 of 1000 report 100..199 against 1000, also when the
    // rectangle has no columns.
    Bytes big(4 * 1000 * 3, 0);
    // With the left edge at 2, right = 4 fills two columns and right = 2 fills none. The row loop
    // must run and report in both cases.
    for (LONG right : {4L, 2L}) {
        pxtest::ProgressLog log;
        SetProgressCallback(pxtest::LogProgress, reinterpret_cast<UINT_PTR>(&log));
        CPXImgOverlay o;
        ASSERT_TRUE(o.FillTransparentRectOnImage(big.data(), 4, 1000, 3, 12, 2, 100, right, 200, 0xFF, 1.0, 0));
        // The callback holds a pointer to the local log, so it has to be removed before the log
        // goes out of scope.
        SetProgressCallback(nullptr, 0);
        ASSERT_EQ(log.calls.size(), 100u);
        // Rows are reported by their position in the image and against the image height, not
        // relative to the rectangle's 100 rows.
        EXPECT_EQ(log.calls.front(), std::make_pair(100u, 1000u));
        EXPECT_EQ(log.calls.back(), std::make_pair(199u, 1000u));
    }
    pxtest::ProgressLog log;
    log.cancelAfter = 0;
    SetProgressCallback(pxtest::LogProgress, reinterpret_cast<UINT_PTR>(&log));
    Bytes img(4 * 3 * 3, 0);
    CPXImgOverlay o;
    // A row is written before it is reported. Cancelling at the first report therefore leaves row
    // 0 filled, and the call returns FALSE without undoing it.
    EXPECT_FALSE(o.FillTransparentRectOnImage(img.data(), 4, 3, 3, 12, 0, 0, 4, 3, 0xFF, 1.0, 0));
    SetProgressCallback(nullptr, 0);
    EXPECT_EQ(o.error, PX_ERR_CANCELLED);
    EXPECT_EQ(img[0], 255);   // row 0 done
    EXPECT_EQ(img[12], 0);    // row 1 not
}

TEST(FillTransparentRect, RefusesBadArgumentsAndOpacities) {
    Bytes img(12, 5);
    struct Case {
        uint8_t* image;
        uint32_t bpp;
        double opacity;
    };
    // NAN compares false with everything, so a check that only rejects values below 0 or above 1
    // would let it through. Pixel sizes 1 and 2 are refused even with a valid opacity.
    const Case cases[] = {{nullptr, 3, 0.5},     {img.data(), 2, 0.5}, {img.data(), 1, 0.5},
                          {img.data(), 3, 1.5},  {img.data(), 3, -0.1}, {img.data(), 4, NAN}};
    for (const Case& c : cases) {
        CPXImgOverlay o;
        EXPECT_FALSE(o.FillTransparentRectOnImage(c.image, 1, 1, c.bpp, 4, 0, 0, 1, 1, 0, c.opacity, 0))
            << c.bpp << " " << c.opacity;
        EXPECT_EQ(o.error, PX_ERR_BADARG);
    }
    EXPECT_EQ(img, Bytes(12, 5));
}

// ---- fade mask -------------------------------------------------------------------

TEST(MakeRectFadeMask, RampsAgainstTheDistanceToTheNearestEdge) {
    struct Case {
        uint32_t w, h;
        double fraction;
    };
    const Case cases[] = {{100, 100, 0.25}, {50, 50, 0.1}, {31, 7, 0.4}, {3, 40, 0.3}, {1, 1, 0.2}, {9, 2, 0.49}};
    for (const Case& c : cases) {
        // The filler 1 is not a wanted value in these cases: the largest n is 25, so the first
        // step of a ramp is already 10.2. A pixel left unwritten fails the comparison.
        Bytes mask(c.w * c.h, 1);
        CPXImgOverlay o;
        ASSERT_TRUE(o.MakeRectFadeMask(mask.data(), c.w, c.h, c.fraction));
        // The ramp length comes from the height alone and is used for the left and right edges
        // too. It is truncated: 0.4 of height 7 is 2.8, which gives n = 2.
        const int64_t n = static_cast<int64_t>(c.fraction * c.h);
        for (int64_t y = 0; y < c.h; ++y)
            for (int64_t x = 0; x < c.w; ++x) {
                // Distance in pixels to the nearest of the four edges, 0 on the border itself. The
                // casts are needed because std::min over a list takes a single type.
                const int64_t d = std::min({y, int64_t(c.h) - 1 - y, x, int64_t(c.w) - 1 - x});
                // With n = 0 no distance is below n, so the division is not reached and the mask
                // is 255 throughout. With n = 2 a distance of 1 gives 127.5, truncated to 127.
                const int want = d < n ? int(d * (255.0 / n)) : 255;
                ASSERT_EQ(mask[y * c.w + x], want) << c.w << "x" << c.h << " at " << x << "," << y;
            }
    }
    // The worked values.
    Bytes m(100 * 100);
    CPXImgOverlay o;
    // Here n = 25 and one step is 255 / 25 = 10.2. Distance 10 gives 102, distance 24 gives 244.8
    // truncated to 244, and distance 25 is the first to reach 255.
    ASSERT_TRUE(o.MakeRectFadeMask(m.data(), 100, 100, 0.25));
    EXPECT_EQ(m[0], 0);
    EXPECT_EQ(m[50 * 100 + 10], 102);
    EXPECT_EQ(m[50 * 100 + 24], 244);
    EXPECT_EQ(m[50 * 100 + 25], 255);
    Bytes r(50 * 50);
    ASSERT_TRUE(o.MakeRectFadeMask(r.data(), 50, 50, 0.1));
    // The first six pixels of the middle row, where the left edge is nearest: n = 5, so each step
    // adds 51.
    EXPECT_EQ((Bytes(r.begin() + 25 * 50, r.begin() + 25 * 50 + 6)), (Bytes{0, 51, 102, 153, 204, 255}));
    // fraction * height below 1: all 255.
    Bytes flat(30 * 3, 0);
    ASSERT_TRUE(o.MakeRectFadeMask(flat.data(), 30, 3, 0.3));
    EXPECT_EQ(flat, Bytes(30 * 3, 255));
}

TEST(MakeRectFadeMask, RefusesFractionsOutsideTheOpenHalf) {
    Bytes m(16, 7);
    // Both ends of the range are excluded, so 0.0 and 0.5 themselves are refused along with the
    // values beyond them and NAN.
    for (double f : {0.0, 0.5, -0.1, 0.7, double(NAN)}) {
        CPXImgOverlay o;
        EXPECT_FALSE(o.MakeRectFadeMask(m.data(), 4, 4, f)) << f;
        EXPECT_EQ(o.error, PX_ERR_BADARG);
    }
    CPXImgOverlay o;
    EXPECT_FALSE(o.MakeRectFadeMask(nullptr, 4, 4, 0.2));
    EXPECT_EQ(o.error, PX_ERR_BADARG);
    EXPECT_EQ(m, Bytes(16, 7));
}

// ---- text masks ------------------------------------------------------------------

std::vector<RGBQUAD> GreyPalette() {
    std::vector<RGBQUAD> p(256);
    // Index i holds grey i, so an index in the 8-bit image and the grey it stands for are the same
    // number. With three equal channels the blue, green, red order of RGBQUAD does not matter.
    for (int i = 0; i < 256; ++i) p[i] = RGBQUAD{uint8_t(i), uint8_t(i), uint8_t(i), 0};
    return p;
}

TEST(OverlayTextMask8Bit, BlendsTheEntryOfEachBitAndMatches) {
    const auto pal = GreyPalette();
    // Entry 0 leaves its pixels; entry 1 is white at 128: (255*128)/255 =
    // 128 over index 0.
    const TextMaskColorEntry entries[2] = {{0, 0, 0, 0}, {255, 255, 255, 128}};
    Bytes image{0, 0, 0, 200, 200, 200};
    // The mask holds one bit per pixel with the highest bit leftmost, and each row starts on a new
    // byte.
    const Bytes mask{0xA0, 0x40};  // row 0: 1 0 1, row 1: 0 1 0
    CPXImgOverlay o;
    ASSERT_TRUE(o.OverlayTextMask8Bit(image.data(), 3, 2, 3, mask.data(), 3, 2, 1, 0, 0, 256, pal.data(), entries));
    // 200 under white at 128: (255*128 + 200*127) / 255 = 227.
    EXPECT_EQ(image, (Bytes{128, 0, 128, 200, 227, 200}));

    // Placed at (1, -1): only mask row 1 meets image row 0.
    Bytes shifted{0, 0, 0, 0, 0, 0};
    // Image pixel (2, 0) takes mask pixel (2 - 1, 0 + 1) = (1, 1), whose bit is set, and becomes
    // 128. Pixel (1, 0) meets a clear bit and keeps its value because entry 0 has alpha 0.
    ASSERT_TRUE(
        o.OverlayTextMask8Bit(shifted.data(), 3, 2, 3, mask.data(), 3, 2, 1, 1, -1, 256, pal.data(), entries));
    EXPECT_EQ(shifted, (Bytes{0, 0, 128, 0, 0, 0}));
}

TEST(OverlayTextMask8Bit, ValidatesThePaletteAndArguments) {
    const auto pal = GreyPalette();
    const TextMaskColorEntry entries[2] = {{0, 0, 0, 0}, {255, 255, 255, 255}};
    Bytes image(4, 9);
    // All bits are set and entry 1 is opaque white, so a case that was wrongly carried out would
    // overwrite the 9s checked at the end.
    const Bytes mask{0xFF};
    struct Case {
        const char* what;
        uint8_t* image;
        const uint8_t* mask;
        uint32_t count;
        const RGBQUAD* palette;
        const TextMaskColorEntry* entries;
    };
    const Case cases[] = {
        {"NULL image", nullptr, mask.data(), 256, pal.data(), entries},
        {"NULL mask", image.data(), nullptr, 256, pal.data(), entries},
        {"image as mask", image.data(), image.data(), 256, pal.data(), entries},
        {"count above 256", image.data(), mask.data(), 257, pal.data(), entries},
        {"NULL palette", image.data(), mask.data(), 256, nullptr, entries},
        {"NULL entries", image.data(), mask.data(), 256, pal.data(), nullptr},
    };
    for (const Case& c : cases) {
        CPXImgOverlay o;
        EXPECT_FALSE(o.OverlayTextMask8Bit(c.image, 4, 1, 4, c.mask, 8, 1, 1, 0, 0, c.count, c.palette, c.entries))
            << c.what;
        EXPECT_EQ(o.error, PX_ERR_BADARG) << c.what;
    }
    EXPECT_EQ(image, Bytes(4, 9));
}

// What one pixel of OverlayTextMaskRGB becomes.
void ReferenceTextMaskPixel(uint8_t* d, uint32_t channels, uint32_t bit, const TextMaskColorEntry* entries,
                            uint32_t flags) {
    // The mask bit selects the entry, so clear bits paint as well, with entry 0; only an alpha of
    // 0 makes them invisible.
    const TextMaskColorEntry& e = entries[bit];
    const bool bgr = flags & 1;
    // Bytes are written in the order red, green, blue unless flag 1 swaps the outer two.
    const uint8_t c[3] = {bgr ? e.blue : e.red, e.green, bgr ? e.red : e.blue};
    // Integer blend that truncates: colour 200 at alpha 77 over 100 gives (15400 + 17800) / 255 =
    // 130. The arithmetic is done in int, so the products do not overflow a byte.
    auto blend = [&](int k) { d[k] = uint8_t((c[k] * e.alpha + d[k] * (255 - e.alpha)) / 255); };
    // The order of these branches is the precedence of the flags. Three-channel images ignore
    // flags 2, 4, 8 and 16; with four channels, flag 2 wins over 8, and 8 over 16.
    if (channels == 3) {
        for (int k = 0; k < 3; ++k) blend(k);
    } else if (flags & 2) {
        // Flag 2 leaves the colour bytes alone. The alpha changes only if flag 4 is set too and
        // the mask bit is 1.
        if ((flags & 4) && bit) d[3] = entries[1].alpha;
    } else if (flags & 8) {
        for (int k = 0; k < 3; ++k) d[k] = c[k];
        d[3] = e.alpha;
    } else {
        for (int k = 0; k < 3; ++k) blend(k);
        // Flag 16 still blends the colour but keeps the alpha already in the image.
        if (!(flags & 16)) d[3] = e.alpha;
    }
}

class OverlayTextMaskRGBTest : public ::testing::Test {
protected:
    // The pool comes up with the library, so this has to run before SetUp asks whether the pool is
    // ready.
    static void SetUpTestSuite() { px6_Initialize(nullptr); }
    void SetUp() override {
        ASSERT_TRUE(GetWorkerPool().IsReady());
        px6_SetWorkerThreadCount(4);
    }
};

TEST_F(OverlayTextMaskRGBTest, EveryFlagAndPlacementOnTheCallingThreadAndThePool) {
    std::mt19937 rng(21);
    // Both alphas are partial and red differs from blue in each entry, so a wrong entry, a missing
    // blend or a missed channel swap changes the result.
    const TextMaskColorEntry entries[2] = {{10, 200, 90, 77}, {250, 5, 60, 200}};
    // A mask row of 29 bits needs 4 bytes but the stride is 5, so stepping by the width instead of
    // the stride would read the wrong bits.
    const uint32_t W = 37, H = 60, MW = 29, MH = 44, MS = 5;
    Bytes mask(MS * MH);
    for (uint8_t& b : mask) b = uint8_t(rng());
    struct Place {
        int32_t x, y;
    };
    // The placements include edge cases: at x = -28 only the last mask column meets the image, at
    // (36, 59) a single corner pixel overlaps, and at x = 37 nothing does.
    const Place places[] = {{0, 0}, {-5, -7}, {20, 30}, {-28, 0}, {36, 59}, {37, 0}, {4, 2}};
    for (uint32_t channels : {3u, 4u})
        for (uint32_t flags : {0u, 1u, 2u, 6u, 8u, 9u, 16u, 17u})
            for (const Place& p : places)
                for (uint32_t pool : {kNoPool, 0u}) {
                    // Three spare bytes end each row. They are filled at random and copied into
                    // the expected image, so a write into the padding fails the comparison.
                    const uint32_t stride = W * channels + 3;
                    Bytes image(stride * H);
                    for (uint8_t& b : image) b = uint8_t(rng());
                    Bytes expected = image;
                    for (int64_t Y = 0; Y < H; ++Y)
                        for (int64_t X = 0; X < W; ++X) {
                            const int64_t mx = X - p.x, my = Y - p.y;
                            if (mx < 0 || my < 0 || mx >= MW || my >= MH) continue;
                            // For mx = 10 this reads byte 1 of the row and shifts by 7 - 2 = 5,
                            // which picks the third bit from the left.
                            const uint32_t bit = (mask[my * MS + mx / 8] >> (7 - mx % 8)) & 1;
                            ReferenceTextMaskPixel(&expected[Y * stride + X * channels], channels, bit, entries,
                                                   flags);
                        }
                    CPXImgBufExtern<unsigned char> view = px::MakeView(image.data(), W, H, channels, stride);
                    CPXImgBufExternConst<unsigned char> mview = px::MakeConstView(mask.data(), MW, MH, 1, MS);
                    CPXImgOverlay o;
                    ASSERT_TRUE(o.OverlayTextMaskRGB(&view, &mview, p.x, p.y, entries, flags | pool)) << o.error;
                    ASSERT_EQ(image, expected) << channels << " channels, flags " << flags << " at " << p.x << ","
                                               << p.y << (pool ? "" : " on the pool");
                }
}

TEST_F(OverlayTextMaskRGBTest, RefusalsAndBands) {
    const TextMaskColorEntry entries[2] = {{0, 0, 0, 255}, {255, 255, 255, 255}};
    Bytes image(8 * 8 * 3, 50);
    const Bytes mask(8, 0xFF);
    CPXImgBufExtern<unsigned char> view = px::MakeView(image.data(), 8, 8, 3, 24);
    CPXImgBufExternConst<unsigned char> mview = px::MakeConstView(mask.data(), 8, 8, 1, 1);
    CPXImgBufExtern<unsigned char> twoChannels = px::MakeView(image.data(), 8, 8, 2, 24);
    CPXImgBufExternConst<unsigned char> sameAsImage = px::MakeConstView(image.data(), 8, 8, 1, 1);
    CPXImgOverlay o;
    EXPECT_FALSE(o.OverlayTextMaskRGB(&view, &mview, 0, 0, nullptr, kNoPool));
    EXPECT_EQ(o.error, PX_ERR_BADARG);
    EXPECT_FALSE(o.OverlayTextMaskRGB(&twoChannels, &mview, 0, 0, entries, kNoPool));
    EXPECT_EQ(o.error, PX_ERR_BADARG);
    EXPECT_FALSE(o.OverlayTextMaskRGB(&view, &sameAsImage, 0, 0, entries, kNoPool));
    EXPECT_EQ(o.error, PX_ERR_BADARG);
    // A band outside the overlap is refused; one inside works on its rows only.
    const RECT outside{0, 20, 8, 30}, rows2to3{0, 2, 8, 4};
    EXPECT_FALSE(o.OverlayTextMaskRGBRows(&view, &mview, 0, 0, entries, 0, &outside));
    EXPECT_EQ(o.error, PX_ERR_BADARG);
    EXPECT_EQ(image, Bytes(8 * 8 * 3, 50));
    ASSERT_TRUE(o.OverlayTextMaskRGBRows(&view, &mview, 0, 0, entries, 0, &rows2to3));
    for (int y = 0; y < 8; ++y) EXPECT_EQ(image[y * 24], (y == 2 || y == 3) ? 255 : 50) << y;
    // An empty overlap succeeds whatever the rest.
    EXPECT_TRUE(o.OverlayTextMaskRGB(&twoChannels, &mview, 8, 0, nullptr, kNoPool));
}

TEST(OverlayTextMaskAlpha, CoverageTreatments) {
    struct Case {
        const char* what;
        uint32_t flags;
        uint8_t coverage;
        Bytes expected;  // from the pixel {100, 100, 100, 50}, colour 0x00FF0000 (c2 = 255)
    };
    // Coverage 128 gives 100 * 127 / 255 = 49 for the zero bytes of the colour and (255 * 128 +
    // 100 * 127) / 255 = 177 for c2. Coverage 0 leaves the alpha at 50 under flags 0, whereas flag
    // 8 stores the 0.
    const Case cases[] = {
        {"flags 0, coverage 0 untouched", 0, 0, {100, 100, 100, 50}},
        {"flags 0 blends and sets alpha", 0, 128, {49, 49, 177, 128}},
        {"flag 1 puts c2 into byte 0", 1, 255, {255, 0, 0, 255}},
        {"flag 2: alpha only where covered", 2, 9, {100, 100, 100, 9}},
        {"flag 2 with coverage 0", 2, 0, {100, 100, 100, 50}},
        {"flag 8 sets colour and coverage everywhere", 8, 0, {0, 0, 255, 0}},
        {"flag 16 keeps alpha", 16, 128, {49, 49, 177, 50}},
        {"flag 2 wins over 8", 10, 0, {100, 100, 100, 50}},
    };
    for (const Case& c : cases) {
        Bytes px{100, 100, 100, 50};
        const Bytes mask{c.coverage};
        CPXImgOverlay o;
        // Pixels are four bytes here; the 4 is the row stride, as the 8 for the two-pixel-wide
        // image below shows.
        ASSERT_TRUE(o.OverlayTextMaskAlpha(px.data(), 1, 1, 4, mask.data(), 1, 1, 1, 0x00FF0000, 0, 0, c.flags))
            << c.what;
        EXPECT_EQ(px, c.expected) << c.what;
    }
    // Placement: a 2 x 2 mask at (-1, 1) on a 2 x 2 image covers pixel (0, 1)
    // with mask pixel (1, 0).
    Bytes img(16, 0);
    // The four coverages all differ, so reading the wrong mask pixel would give another result
    // than 255.
    const Bytes mask{1, 255, 3, 4};
    CPXImgOverlay o;
    ASSERT_TRUE(o.OverlayTextMaskAlpha(img.data(), 2, 2, 8, mask.data(), 2, 2, 2, 0xFFFFFF, -1, 1, 0));
    EXPECT_EQ(img, (Bytes{0, 0, 0, 0, 0, 0, 0, 0, 255, 255, 255, 255, 0, 0, 0, 0}));
    EXPECT_FALSE(o.OverlayTextMaskAlpha(img.data(), 2, 2, 8, img.data(), 2, 2, 2, 0, 0, 0, 0));
    EXPECT_EQ(o.error, PX_ERR_BADARG);
}

}  // namespace
