// RGBA alpha blending and the mask and alpha-byte blends: worked values of
// every alpha mode and treatment, the SSE4.1 rows against their scalar
// twins, the checks, progress, and the bands on the pool.
#include "compose/alpha_blend.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "compose/overlay_engine.h"
#include "compose/row_blend.h"
#include "compose/simd_blend.h"
#include "core/scratch_alloc.h"
#include "core/settings.h"
#include "core/simd.h"
#include "core/thread_state.h"
#include "core/worker_pool.h"
#include "px6.h"
#include "support/test_support.h"

namespace {

// The fixed seed makes a failing case repeatable. Zeros and 255s are planted five bytes apart; as
// 5 shares no factor with 3 or 4, in longer buffers they fall on the different channels of a pixel
// in turn. The condition i + 5 < n keeps both writes inside the buffer and leaves short buffers
// wholly random.
std::vector<uint8_t> Random(size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<uint8_t> v(n);
    for (uint8_t& x : v) x = static_cast<uint8_t>(rng());
    for (size_t i = 0; i + 5 < n; i += 5) v[i] = 0, v[i + 1] = 255;  // the weights' ends
    return v;
}

// One RGBA source pixel onto one destination pixel.
std::vector<uint8_t> BlendOne(std::vector<uint8_t> d, std::vector<uint8_t> s, double opacity, uint32_t mode) {
    // The length of d sets the channel count, so a three-byte vector tests the RGB path and a
    // four-byte one the RGBA path. Both vectors come in by value, so the blend changes a copy and
    // the case table stays intact.
    auto dv = px::MakeView(d.data(), 1, 1, static_cast<uint32_t>(d.size()), static_cast<uint32_t>(d.size()));
    auto sv = px::MakeConstView<unsigned char>(s.data(), 1, 1, 4, 4);
    CPXImgOverlay overlay;
    EXPECT_TRUE(overlay.AlphaBlendRGBA(&dv, &sv, 0, 0, opacity, mode, 0x100000u)) << overlay.error;
    return d;
}

// Colours follow (s * w + d * (255 - w)) / 255, cut down to an integer. In the second case w is
// 200: 100 * 55 / 255 = 21.6 gives 21, and (100 * 200 + 200 * 55) / 255 = 121.6 gives 121. A
// change to rounding would break these values.
TEST(AlphaBlendRGBA, WorkedValuesOfEveryAlphaMode) {
    struct Case {
        std::vector<uint8_t> d, s;
        double opacity;
        uint32_t mode;
        std::vector<uint8_t> r;
    };
    // The rows with black colours isolate the alpha byte. Mode 3 adds and caps, 200 + 100 giving
    // 255; mode 5 gives 128 + 128 - 64 = 192; mode 1 stores the weight; the unknown mode 99 keeps
    // the destination alpha.
    const Case cases[] = {
        // Opacity 0.5 and A = 255: w = 127; opacity 1: w = A.
        {{0, 0, 0, 9}, {255, 255, 255, 255}, 0.5, 1, {127, 127, 127, 127}},
        {{0, 100, 200, 9}, {255, 0, 100, 200}, 1.0, 0, {200, 21, 121, 9}},
        // A = 0 leaves the pixel in every mode.
        {{1, 2, 3, 4}, {200, 200, 200, 0}, 1.0, 1, {1, 2, 3, 4}},
        {{1, 2, 3, 4}, {200, 200, 200, 0}, 1.0, 4, {1, 2, 3, 4}},
        {{1, 2, 3, 4}, {200, 200, 200, 0}, 1.0, 5, {1, 2, 3, 4}},
        // Source-over: dA 0 takes the source colour; dA 255 gives w2 128.
        {{10, 20, 30, 0}, {200, 100, 50, 128}, 1.0, 4, {200, 100, 50, 128}},
        {{0, 0, 0, 255}, {255, 255, 255, 128}, 1.0, 4, {128, 128, 128, 255}},
        {{0, 0, 0, 128}, {0, 0, 0, 128}, 1.0, 5, {0, 0, 0, 192}},
        {{0, 0, 0, 200}, {0, 0, 0, 100}, 1.0, 3, {0, 0, 0, 255}},
        {{0, 0, 0, 50}, {0, 0, 0, 100}, 1.0, 2, {0, 0, 0, 100}},
        {{0, 0, 0, 50}, {0, 0, 0, 30}, 1.0, 1, {0, 0, 0, 30}},
        {{0, 0, 0, 50}, {0, 0, 0, 30}, 1.0, 99, {0, 0, 0, 50}},
        // Opacity outside 0..1 is clamped; 3-channel destinations.
        {{0, 0, 0, 7}, {255, 255, 255, 255}, 2.0, 0, {255, 255, 255, 7}},
        {{10, 20, 30, 7}, {255, 255, 255, 255}, -1.0, 1, {10, 20, 30, 7}},
        {{0, 100, 200}, {255, 0, 100, 128}, 1.0, 0, {128, 49, 149}},
        {{0, 100, 200}, {255, 0, 100, 255}, 0.5, 0, {127, 50, 150}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BlendOne(c.d, c.s, c.opacity, c.mode), c.r) << "mode " << c.mode << " opacity " << c.opacity;
}

// Lengths 0 to 129 take in the empty row, rows shorter than a vector and the different remainders
// after whole vectors. The odd pointer offsets make unaligned access necessary, and comparing
// whole buffers also catches a write into the bytes ahead of the row.
TEST(AlphaBlendRGBA, SseRowEqualsTheScalarRowForEveryLength) {
    if (!px::SimdAvailable(px::SimdKind::kAlphaBlendRow)) GTEST_SKIP() << "no SSE4.1";
    for (uint32_t n = 0; n <= 129; ++n) {
        const auto s = Random(4 * n + 1, n);
        auto d = Random(3 * n + 2, n + 500), expected = d;
        px::AlphaBlendRgbRowScalar(s.data() + 1, expected.data() + 2, n);
        uint32_t error = 0;
        ASSERT_TRUE(AlphaBlendRGBARowSSE(&error, s.data() + 1, d.data() + 2, n));
        ASSERT_EQ(d, expected) << "n " << n;
    }
    // Mode 6 lies past the modes with a rule of their own in the table above, so the two rows must
    // also agree on what an unknown mode does.
    for (uint32_t mode : {0u, 1u, 2u, 3u, 4u, 5u, 6u}) {
        for (uint32_t n = 0; n <= 129; ++n) {
            const auto s = Random(4 * n + 3, n + 40);
            auto d = Random(4 * n + 1, n + 900), expected = d;
            px::AlphaBlendRgbaRowScalar(s.data() + 3, expected.data() + 1, n, mode);
            px::AlphaBlendRgbaRowSse41(s.data() + 3, d.data() + 1, n, mode);
            ASSERT_EQ(d, expected) << "mode " << mode << " n " << n;
        }
    }
    // The scalar rule against the plain formula.
    const uint8_t s[4] = {200, 7, 255, 77};
    // The middle channel tells truncation from rounding: (7 * 77 + 250 * 178) / 255 is 176.6 and
    // must give 176.
    uint8_t d[3] = {13, 250, 0};
    px::AlphaBlendRgbRowScalar(s, d, 1);
    EXPECT_EQ(d[0], (200 * 77 + 13 * 178) / 255);
    EXPECT_EQ(d[1], (7 * 77 + 250 * 178) / 255);
    EXPECT_EQ(d[2], (255 * 77) / 255);
}

TEST(AlphaBlendRGBA, CheckedRowEntryPointsRefuse) {
    uint8_t s[4] = {1, 2, 3, 4}, d[3] = {5, 6, 7};
    uint32_t error = 0;
    // The bad-argument result is expected only where the instructions exist, because without them
    // these entry points report PX_ERR_NOSIMD, as the second half shows.
    if (px::SimdAvailable(px::SimdKind::kAlphaBlendRow)) {
        EXPECT_FALSE(AlphaBlendRGBARowSSE(&error, nullptr, d, 1));
        EXPECT_EQ(error, PX_ERR_BADARG);
        EXPECT_FALSE(AlphaBlendColorRowSSE(&error, d, nullptr, 1, 0));
        EXPECT_EQ(error, PX_ERR_BADARG);
    }
    // The features stay off until the end of the test. The pointers below are valid, which leaves
    // the missing instructions as the only reason to refuse.
    px::ScopedCpuFeaturesOff off;
    error = 0;
    EXPECT_FALSE(AlphaBlendRGBARowSSE(&error, s, d, 1));
    EXPECT_EQ(error, PX_ERR_NOSIMD);
    // Clearing the code makes the second call set it itself; otherwise the value left by the first
    // would satisfy the check.
    error = 0;
    EXPECT_FALSE(AlphaBlendColorRowSSE(&error, d, s, 1, 0));
    EXPECT_EQ(error, PX_ERR_NOSIMD);
    EXPECT_EQ(d[0], 5);
}

// Three channels is a valid count, so that round is refused for its band, which lies wholly
// outside the 8 by 5 image. The other rounds pass no band and are refused for their channel count.
TEST(AlphaBlendRGBA, RefusesBadViewsAndBands) {
    std::vector<uint8_t> d(8 * 4 * 5), s(8 * 4 * 5);
    const RECT outside{50, 50, 60, 60};
    for (uint32_t channels : {1u, 2u, 5u, 3u}) {
        auto dv = px::MakeView(d.data(), 8, 5, channels, 32);
        auto sv = px::MakeConstView<unsigned char>(s.data(), 8, 5, 4, 32);
        CPXImgOverlay overlay;
        const RECT* band = channels == 3 ? &outside : nullptr;
        EXPECT_FALSE(overlay.AlphaBlendRGBARows(&dv, &sv, 0, 0, 1.0, 0, 0, band)) << channels;
        EXPECT_EQ(overlay.error, PX_ERR_BADARG);
    }
    auto dv = px::MakeView(d.data(), 8, 5, 4, 32);
    // This source view is well formed but shares the destination's bytes, and blending an image
    // onto itself is refused.
    auto same = px::MakeConstView<unsigned char>(d.data(), 8, 5, 4, 32);
    CPXImgOverlay overlay;
    EXPECT_FALSE(overlay.AlphaBlendRGBA(&dv, &same, 0, 0, 1.0, 0, 0x100000u));
    EXPECT_EQ(overlay.error, PX_ERR_BADARG);
}

// At x 4 and y -1 the 4 by 3 source loses its top row and its two right columns. Source rows 1 and
// 2 land on destination rows 0 and 1, in columns 4 and 5.
TEST(AlphaBlendRGBA, PartOverlapBlendsOnlyTheOverlap) {
    std::vector<uint8_t> d(6 * 3 * 4, 0), s(4 * 4 * 3, 255);
    auto dv = px::MakeView(d.data(), 6, 4, 3, 18);
    auto sv = px::MakeConstView<unsigned char>(s.data(), 4, 3, 4, 16);
    CPXImgOverlay overlay;
    ASSERT_TRUE(overlay.AlphaBlendRGBA(&dv, &sv, 4, -1, 1.0, 0, 0x100000u));
    for (uint32_t Y = 0; Y < 4; ++Y)
        for (uint32_t X = 0; X < 6; ++X)
            EXPECT_EQ(d[Y * 18 + 3 * X], (X >= 4 && Y < 2) ? 255 : 0) << X << "," << Y;
}

TEST(OpacityTables, ClampTheOpacityAndBuildTheUnitTable) {
    double fr[256], ir[256];
    uint8_t fs[256], is[256];
    px::BuildOpacityTables<uint8_t>(1.5, fr, ir, fs, is, 256);
    EXPECT_EQ(fs[255], 255);
    EXPECT_EQ(is[255], 0);
    px::BuildOpacityTables<uint8_t>(-0.5, fr, ir, fs, is, 256);
    EXPECT_EQ(fs[255], 0);
    EXPECT_EQ(is[255], 255);
    px::BuildOpacityTables<uint8_t>(0.5, fr, ir, fs, is, 256);
    EXPECT_EQ(fr[255], 127.5);
    EXPECT_EQ(fs[255], 127);
    // The complement at i is (255 - i) / 255, so entry 55 holds 200 / 255. The comparisons are
    // exact, so a table built by repeated addition could fail on the last bit.
    double unit[256], complement[256];
    BuildUnitOpacityTable(unit, complement);
    EXPECT_EQ(unit[255], 1.0);
    EXPECT_EQ(complement[0], 1.0);
    EXPECT_EQ(complement[55], 200 / 255.0);
}

// ---- blends through masks and alpha bytes ----

uint8_t ColourOne(uint8_t pixel, uint8_t m, uint8_t colourByte) {
    // A single one-byte pixel under a single mask byte: the result is (colour * m + pixel * (255 -
    // m)) / 255, so 255 over 0 at m 128 gives 128, and 0 over 255 gives 127.
    uint8_t p = pixel;
    CPXImgOverlay overlay;
    EXPECT_TRUE(overlay.AlphaBlendColor(&p, 1, 1, 1, 1, &m, 1, 1, 1, colourByte, 0, 0, 0));
    return p;
}

TEST(AlphaBlendColor, WorkedValuesAndTreatments) {
    EXPECT_EQ(ColourOne(0, 128, 255), 128);
    EXPECT_EQ(ColourOne(255, 128, 0), 127);
    struct Case {
        uint32_t flags;
        uint8_t m;
        std::vector<uint8_t> p, r;
    };
    const uint32_t colour = 0x80C86432;  // c0 0x32, c1 0x64, c2 0xC8, c3 0x80
    // The flags choose what happens to the fourth byte and, in some cases, to the weight. With
    // 0x04 and m 1 the colour is too faint to show, (50 + 254) / 255 = 1, yet alpha still becomes
    // 0x80. With 0x10 the colour is stored unblended even where m is 0. With 0x20 a pixel of alpha
    // 0 is left alone and the other alphas are kept.
    const Case cases[] = {
        {0x00, 255, {1, 2, 3, 4}, {0x32, 0x64, 0xC8, 4}},
        {0x02, 255, {1, 2, 3, 4}, {0x32, 0x64, 0xC8, 0x80}},
        {0x04, 0, {1, 2, 3, 4}, {1, 2, 3, 4}},
        {0x04, 1, {1, 2, 3, 4}, {1, 2, 3, 0x80}},
        {0x08, 0, {1, 2, 3, 4}, {1, 2, 3, 4}},
        {0x08, 9, {0, 0, 0, 4}, {1, 3, 7, 9}},
        {0x10, 0, {1, 2, 3, 4}, {0x32, 0x64, 0xC8, 0}},
        {0x12, 0, {1, 2, 3, 4}, {0x32, 0x64, 0xC8, 0}},  // bit 4 wins over bit 1
        {0x20, 200, {1, 2, 3, 0}, {1, 2, 3, 0}},
        {0x20, 128, {0, 0, 0, 1}, {0x32, 0x64, 0xC8, 1}},  // A2 128, w 255
        {0x20, 100, {0, 0, 0, 255}, {19, 39, 78, 255}},    // w = m
        {0x01, 255, {1, 2, 3, 4}, {0xC8, 0x64, 0x32, 4}},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> p = c.p;
        uint8_t m = c.m;
        CPXImgOverlay overlay;
        ASSERT_TRUE(overlay.AlphaBlendColor(p.data(), 1, 1, 4, 4, &m, 1, 1, 1, colour, 0, 0, c.flags));
        EXPECT_EQ(p, c.r) << "flags " << c.flags << " m " << int(c.m);
    }
}

// The widths sit on both sides of 16 pixels, where a vector loop hands over to its tail. The image
// is two pixels wider and one row taller than the mask, which is placed at 1,1, so the blended
// rows start and end inside the image.
TEST(AlphaBlendColor, ThreeBytePixelsGiveTheSameBytesWithAndWithoutSse) {
    for (uint32_t flags : {0u, 1u}) {
        for (uint32_t w : {1u, 15u, 16u, 17u, 33u, 129u}) {
            const auto mask = Random(w * 3 + 1, w);
            const auto image = Random((w * 3 + 6) * 4 + 1, w + 9);
            auto simd = image, scalar = image;
            CPXImgOverlay a, b;
            ASSERT_TRUE(a.AlphaBlendColor(simd.data() + 1, w + 2, 4, 3, w * 3 + 6, mask.data() + 1, w, 3, w, 0x00C86432,
                                          1, 1, flags));
            {
                // The inner block limits the switch-off to the second call, so the next round's
                // first call can use the vector row again.
                px::ScopedCpuFeaturesOff off;
                ASSERT_TRUE(b.AlphaBlendColor(scalar.data() + 1, w + 2, 4, 3, w * 3 + 6, mask.data() + 1, w, 3, w,
                                              0x00C86432, 1, 1, flags));
            }
            ASSERT_EQ(simd, scalar) << "w " << w << " flags " << flags;
        }
    }
    // The first byte receives blue with flags bit 0.
    uint8_t p[3] = {0, 0, 0}, m = 255;
    CPXImgOverlay overlay;
    ASSERT_TRUE(overlay.AlphaBlendColor(p, 1, 1, 3, 3, &m, 1, 1, 1, 0x00C86432, 0, 0, 1));
    EXPECT_EQ(p[0], 0xC8);
    // Calling the two row functions directly reaches every length up to 129, without the choice of
    // row that AlphaBlendColor makes.
    if (px::SimdAvailable(px::SimdKind::kColourBlendRow)) {
        for (uint32_t n = 0; n <= 129; ++n) {
            const auto mk = Random(n + 1, n);
            auto d = Random(3 * n + 2, n + 3), e = d;
            px::ColourMaskRowScalar(e.data() + 2, mk.data() + 1, n, 0x00C86432);
            px::ColourMaskRowSse41(d.data() + 2, mk.data() + 1, n, 0x00C86432);
            ASSERT_EQ(d, e) << "n " << n;
        }
    }
}

TEST(AlphaBlendColor, PlacementAndChecks) {
    std::vector<uint8_t> image(8 * 8, 0), mask(12 * 12, 255);
    CPXImgOverlay overlay;
    // A 12 by 12 mask at -10,-10 leaves only its last two rows and columns over the image, so four
    // pixels change.
    ASSERT_TRUE(overlay.AlphaBlendColor(image.data(), 8, 8, 1, 8, mask.data(), 12, 12, 12, 200, -10, -10, 0));
    for (uint32_t i = 0; i < 64; ++i) EXPECT_EQ(image[i], (i / 8 < 2 && i % 8 < 2) ? 200 : 0) << i;
    // Column 8 is the first one past the image. An empty overlap counts as success, not as a bad
    // argument.
    ASSERT_TRUE(overlay.AlphaBlendColor(image.data(), 8, 8, 1, 8, mask.data(), 12, 12, 12, 200, 8, 0, 0));
    struct Bad {
        const char* what;
        uint32_t bpp, stride, maskStride;
        bool nullMask;
    };
    // Each entry spoils one argument: 23 is one short of 8 * 3 bytes, 11 is one short of the mask
    // width, and size 2 comes with a stride that would fit it. The image must come back unchanged.
    const Bad bad[] = {{"pixel size 2", 2, 16, 12, false}, {"pixel size 0", 0, 16, 12, false},
                       {"stride", 3, 23, 12, false},       {"mask stride", 1, 8, 11, false},
                       {"no mask", 1, 8, 12, true}};
    for (const Bad& b : bad) {
        const auto before = image;
        EXPECT_FALSE(overlay.AlphaBlendColor(image.data(), 8, 8, b.bpp, b.stride, b.nullMask ? nullptr : mask.data(),
                                             12, 12, b.maskStride, 200, 0, 0, 0))
            << b.what;
        EXPECT_EQ(overlay.error, PX_ERR_BADARG) << b.what;
        EXPECT_EQ(image, before);
    }
}

TEST(AlphaBlendGrayRgbSolid, WorkedValuesAndChecks) {
    // Gray+alpha onto 2-byte pixels: every second byte stays.
    std::vector<uint8_t> gray{10, 77, 20, 77, 30, 77};
    const uint8_t overlayImage[6] = {255, 255, 0, 128, 100, 0};
    CPXImgOverlay overlay;
    // The final 1 selects two-byte bottom pixels. The overlay alphas 255, 128 and 0 copy, blend
    // and skip: 20 * 127 / 255 = 9.96 gives 9, and 30 stays.
    ASSERT_TRUE(overlay.AlphaBlend8BitGray(gray.data(), 3, 1, 6, overlayImage, 3, 1, 6, 0, 0, 1));
    EXPECT_EQ(gray, (std::vector<uint8_t>{255, 77, 9, 77, 30, 77}));
    // The buffer holds a single row, so a height of 2 is harmless only because the short stride, 5
    // against 3 * 2, is refused before pixels are touched.
    EXPECT_FALSE(overlay.AlphaBlend8BitGray(gray.data(), 3, 2, 5, overlayImage, 3, 1, 6, 0, 0, 1));
    EXPECT_EQ(overlay.error, PX_ERR_BADARG);
    EXPECT_FALSE(overlay.AlphaBlend8BitGray(gray.data(), 3, 1, 6, gray.data(), 3, 1, 6, 0, 0, 0));

    // RGB through a mask: opacity 0.5 with mask 255 weighs 127; 1.0 copies.
    std::vector<uint8_t> rgb(6, 0);
    const uint8_t src[6] = {255, 255, 255, 9, 8, 7}, mask[2] = {255, 255};
    // The second pixel shows the truncation at weight 127: 9, 8 and 7 become 4.48, 3.98 and 3.49,
    // stored as 4, 3 and 3.
    ASSERT_TRUE(overlay.AlphaBlendRGB(rgb.data(), 2, 1, 6, src, 2, 1, 6, mask, 0, 0, 0.5));
    EXPECT_EQ(rgb, (std::vector<uint8_t>{127, 127, 127, 4, 3, 3}));
    ASSERT_TRUE(overlay.AlphaBlendRGB(rgb.data(), 2, 1, 6, src, 2, 1, 6, mask, 0, 0, 1.0));
    EXPECT_EQ(rgb, (std::vector<uint8_t>(src, src + 6)));
    EXPECT_FALSE(overlay.AlphaBlendRGB(rgb.data(), 2, 2, 6, src, 2, 2, 5, mask, 0, 0, 1.0));
    EXPECT_EQ(overlay.error, PX_ERR_BADARG);
    EXPECT_FALSE(overlay.AlphaBlendRGB(rgb.data(), 2, 1, 6, src, 2, 1, 6, nullptr, 0, 0, 1.0));

    // Solid colour by the pixel's own alpha, kept.
    std::vector<uint8_t> px{1, 2, 3, 0, 1, 2, 3, 255, 0, 0, 0, 128};
    // The final 1 puts 0xC8 in the first byte. At alpha 128 the colour bytes 200, 100 and 50 over
    // black give 100, 50 and 25.
    ASSERT_TRUE(overlay.AlphaBlendSolidColor(px.data(), 3, 1, 12, 0x00C86432, 1));
    EXPECT_EQ(px, (std::vector<uint8_t>{1, 2, 3, 0, 0xC8, 0x64, 0x32, 255, 100, 50, 25, 128}));
    EXPECT_FALSE(overlay.AlphaBlendSolidColor(px.data(), 3, 2, 11, 0, 0));
    EXPECT_EQ(overlay.error, PX_ERR_BADARG);
}

class AlphaBlendProgress : public ::testing::Test {
protected:
    // The callback receives the address of this fixture's log, so TearDown has to unregister it
    // before the fixture is destroyed; a later blend would otherwise write into a dead object.
    void SetUp() override { SetProgressCallback(&pxtest::LogProgress, reinterpret_cast<UINT_PTR>(&log)); }
    void TearDown() override { SetProgressCallback(nullptr, 0); }
    pxtest::ProgressLog log;
};

TEST_F(AlphaBlendProgress, RowsReportedAndCancelLeavesDoneRows) {
    std::vector<uint8_t> d(4 * 4 * 6, 0), s(4 * 4 * 6, 255);
    auto dv = px::MakeView(d.data(), 4, 6, 4, 16);
    auto sv = px::MakeConstView<unsigned char>(s.data(), 4, 6, 4, 16);
    CPXImgOverlay overlay;
    // Starting at row 3 of 6 leaves three rows. The reports count from 0 within the overlap, not
    // within the image, so the last is 2 of 3.
    ASSERT_TRUE(overlay.AlphaBlendRGBA(&dv, &sv, 0, 3, 1.0, 1, 0x100000u));
    ASSERT_EQ(log.calls.size(), 3u);
    EXPECT_EQ(log.calls[2], std::make_pair(2u, 3u));
    log.calls.clear();
    ASSERT_TRUE(overlay.AlphaBlendRGBA(&dv, &sv, 0, 6, 1.0, 1, 0x100000u));  // no rows
    EXPECT_TRUE(log.calls.empty());

    // The first report already asks to stop. Row 0 is written before it is reported, so exactly
    // its 16 bytes change and the rest stay 0.
    log.cancelAfter = 0;
    std::fill(d.begin(), d.end(), 0);
    EXPECT_FALSE(overlay.AlphaBlendRGBA(&dv, &sv, 0, 0, 1.0, 1, 0x100000u));
    EXPECT_EQ(overlay.error, PX_ERR_CANCELLED);
    for (size_t i = 0; i < d.size(); ++i) ASSERT_EQ(d[i], i < 16 ? 255 : 0) << i;

    log.calls.clear();
    std::vector<uint8_t> m(4 * 6, 255);
    EXPECT_FALSE(overlay.AlphaBlendColor(d.data(), 4, 6, 4, 16, m.data(), 4, 6, 4, 0, 0, 0, 0));
    EXPECT_EQ(overlay.error, PX_ERR_CANCELLED);
}

// The library is initialised once for the suite because the banded paths need a ready pool. The
// tests alter the worker count, so SetUp and TearDown both put it back to 4.
class AlphaBlendPool : public ::testing::Test {
protected:
    static void SetUpTestSuite() { px6_Initialize(nullptr); }
    void SetUp() override {
        ASSERT_TRUE(GetWorkerPool().IsReady());
        px6_SetWorkerThreadCount(4);
    }
    void TearDown() override { px6_SetWorkerThreadCount(4); }
};

TEST_F(AlphaBlendPool, BandsGiveTheSameBytesAsTheCallingThread) {
    const auto source = Random(40 * 4 * 70, 1);
    for (uint32_t channels : {3u, 4u}) {
        for (uint32_t mode : {0u, 4u, 5u}) {
            for (double opacity : {1.0, 0.6}) {
                for (uint32_t jobs : {2u, 7u}) {
                    px6_SetWorkerThreadCount(jobs);
                    const auto start = Random(50 * 4 * 80, 2);
                    auto pooled = start, single = start;
                    auto pv = px::MakeView(pooled.data(), 50, 80, channels, 200);
                    auto sv1 = px::MakeView(single.data(), 50, 80, channels, 200);
                    // At -3,6 the source covers columns 0 to 36 and rows 6 to 75. The whole
                    // buffers are compared, so a band that strays into other rows, or into the 50
                    // spare bytes of a three-channel row, is caught too.
                    auto src = px::MakeConstView<unsigned char>(source.data(), 40, 70, 4, 160);
                    CPXImgOverlay a, b;
                    ASSERT_TRUE(a.AlphaBlendRGBA(&pv, &src, -3, 6, opacity, mode, 0)) << a.error;
                    // The flag 0x100000 keeps this run on the calling thread and gives the
                    // reference for the pooled run, which passes 0.
                    ASSERT_TRUE(b.AlphaBlendRGBA(&sv1, &src, -3, 6, opacity, mode, 0x100000u));
                    ASSERT_EQ(pooled, single) << channels << " " << mode << " " << opacity << " " << jobs;
                }
            }
        }
    }
}

// Each of the bands, the job records and the job list that cannot be had
// fails the call with PX_ERR_OUTOFMEMORY before any row changes, on both
// banded drivers.
TEST_F(AlphaBlendPool, BandAndRecordAllocationsThatFailGiveOutOfMemory) {
    const auto source = Random(40 * 4 * 70, 1);
    for (int nth : {1, 2, 3}) {
        auto d = Random(50 * 4 * 80, 2);
        const auto before = d;
        auto dv = px::MakeView(d.data(), 50, 80, 4, 200);
        auto src = px::MakeConstView<unsigned char>(source.data(), 40, 70, 4, 160);
        CPXImgOverlay overlay;
        // The countdown is armed just before the call and cleared just after it, so that only
        // allocations made by the blend can fail and a leftover count cannot upset later work.
        px::gScratchAllocFailCountdown = nth;
        EXPECT_FALSE(overlay.AlphaBlendRGBA(&dv, &src, 0, 0, 1.0, 0, 0));
        px::gScratchAllocFailCountdown = 0;
        EXPECT_EQ(overlay.error, PX_ERR_OUTOFMEMORY) << nth;
        EXPECT_EQ(d, before);

        // The second driver needs SSE2. Without it the round ends here, after the RGBA driver has
        // been tested.
        if (!px::HasCpuFeature(kCpuSse2)) continue;
        auto b = Random(50 * 4 * 80, 3);
        const auto bBefore = b;
        auto bv = px::MakeView(b.data(), 50, 80, 4, 200);
        CPXSIMDLogicalBufBlendSSE object;
        px::gScratchAllocFailCountdown = nth;
        EXPECT_FALSE(overlay.OverlaySimd8Bit(&bv, &src, 0, 0, &object, 0.5, 0, 0));
        px::gScratchAllocFailCountdown = 0;
        EXPECT_EQ(overlay.error, PX_ERR_OUTOFMEMORY) << nth;
        EXPECT_EQ(b, bBefore);
    }
}

}  // namespace
