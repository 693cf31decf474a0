// ASCII art, halftone, mosaic and oil paint: worked outputs, a block-mean
// reference for the mosaic, a direct window count for oil paint, and the
// argument faults.
#include "render/effects/cell_effects.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "px6/px6_errors.h"
#include "render/effects/effects_test_support.h"

namespace {

using pxtest::ByteImage;
using pxtest::ErrorOf;

// Runs the effect on a buffer of exactly the needed size plus 8 guard bytes. Each row takes its
// columns and a newline, and one terminator ends the text: 16 columns by 2 rows need 17 * 2 + 1 =
// 35 bytes.
std::string Ascii(const ByteImage& grey, uint32_t columns, uint32_t rows, const char* ramp, uint32_t* code) {
    const size_t size = (static_cast<size_t>(columns) + 1) * rows + 1;
    std::vector<char> text(size + 8, '?');
    *code = ErrorOf(px::AsciiizeGrayscaleImage, grey.bytes.data(), grey.width, grey.height, grey.stride, text.data(),
                    columns, rows, ramp);
    for (size_t i = size; i < text.size(); ++i) EXPECT_EQ(text[i], '?') << "written past the text at " << i;
    return std::string(text.data(), size);
}

TEST(AsciiArt, RampIndexAndLayout) {
    ByteImage black(1, 1, 1), white(1, 1, 1);
    white.bytes[0] = 255;
    uint32_t code = 0;
    // The length argument keeps the terminator that a plain literal would lose. Black takes the
    // first character of the ramp and white the last.
    EXPECT_EQ(Ascii(black, 1, 1, nullptr, &code), std::string("W\n\0", 3));
    EXPECT_EQ(code, 0u);
    EXPECT_EQ(Ascii(white, 1, 1, nullptr, &code), std::string(" \n\0", 3));
    // Same size: every grey level v takes ramp[trunc(v / 16)].
    ByteImage ramp(16, 2, 1, 3);
    // Row 0 holds the lowest level of each step of 16 and row 1 the highest, so both must print
    // the same line: column 3 holds 48 and 63, and both give index 3.
    for (uint32_t y = 0; y < 2; ++y)
        for (uint32_t x = 0; x < 16; ++x) ramp.Row(y)[x] = static_cast<uint8_t>(x * 16 + (y ? 15 : 0));
    const std::string line = std::string(px::kAsciiDefaultRamp) + "\n";
    EXPECT_EQ(Ascii(ramp, 16, 2, nullptr, &code), line + line + std::string(1, '\0'));
    // A one-character ramp fills every cell; a long ramp indexes by v * n / 256.
    EXPECT_EQ(Ascii(ramp, 4, 3, "#", &code), std::string("####\n####\n####\n") + std::string(1, '\0'));
    // With 32 characters a level v takes index v / 8. Two rows shrink to one here, and the
    // expected even indices need column x to land in 16x to 16x + 7; x = 15 gives index 30, the
    // letter u.
    EXPECT_EQ(Ascii(ramp, 16, 1, "0123456789abcdefghijklmnopqrstuv", &code).substr(0, 16), "02468acegikmoqsu");
}

TEST(AsciiArt, Faults) {
    ByteImage grey(4, 4, 1);
    char text[64];
    EXPECT_EQ(ErrorOf(px::AsciiizeGrayscaleImage, nullptr, 4u, 4u, 4u, text, 2u, 2u, nullptr), PX_ERR_BADARG);
    EXPECT_EQ(ErrorOf(px::AsciiizeGrayscaleImage, grey.bytes.data(), 4u, 4u, 4u, nullptr, 2u, 2u, nullptr),
              PX_ERR_BADARG);
    // The resize refuses an empty grid.
    EXPECT_NE(ErrorOf(px::AsciiizeGrayscaleImage, grey.bytes.data(), 4u, 4u, 4u, text, 0u, 2u, nullptr), 0u);
}

TEST(Halftone, WholeCellsOfBlackOrWhite) {
    ByteImage img = pxtest::SmoothImage(32, 24, 3);
    ASSERT_EQ(ErrorOf(px::HalftoneImage, img.bytes.data(), 32u, 24u, 3u, img.stride, 4u, 0u), 0u);
    uint32_t black = 0, white = 0;
    for (uint32_t cy = 0; cy < 6; ++cy)
        for (uint32_t cx = 0; cx < 8; ++cx) {
            // The first byte of a cell stands for it, and the loops below hold its 4 rows of 12
            // bytes to that value, which also proves the three channels equal.
            const uint8_t v = img.At(cx * 4, cy * 4)[0];
            ASSERT_TRUE(v == 0 || v == 255);
            (v ? white : black)++;
            for (uint32_t y = 0; y < 4; ++y)
                for (uint32_t x = 0; x < 12; ++x) ASSERT_EQ(img.Row(cy * 4 + y)[cx * 12 + x], v) << cx << "," << cy;
        }
    // Without both colours, an effect that paints the image flat would pass the cell checks.
    EXPECT_GT(black, 0u);
    EXPECT_GT(white, 0u);
    // Smoothly enlarged cells take values between.
    ByteImage smooth = pxtest::SmoothImage(32, 24, 3);
    ASSERT_EQ(ErrorOf(px::HalftoneImage, smooth.bytes.data(), 32u, 24u, 3u, smooth.stride, 4u, 1u), 0u);
}

TEST(CellEffects, Faults) {
    ByteImage img = pxtest::SmoothImage(8, 8, 3);
    struct Case {
        const char* name;
        uint32_t code, expected;
    };
    // The calls run while the array is being built, and the loop only compares stored codes. The
    // 4-byte and 2-byte cases need 16 bytes a row, which fits the stride of 24, so a short row is
    // not what gets them refused.
    const Case cases[] = {
        {"halftone cell 0", ErrorOf(px::HalftoneImage, img.bytes.data(), 8u, 8u, 3u, 24u, 0u, 0u), PX_ERR_BADARG},
        {"halftone 4 bytes", ErrorOf(px::HalftoneImage, img.bytes.data(), 4u, 8u, 4u, 24u, 2u, 0u), PX_ERR_BADARG},
        {"halftone NULL", ErrorOf(px::HalftoneImage, nullptr, 8u, 8u, 3u, 24u, 2u, 0u), PX_ERR_BADARG},
        {"mosaic cell 0", ErrorOf(px::MosaicImage, img.bytes.data(), 8u, 8u, 3u, 24u, 0u), PX_ERR_BADARG},
        {"mosaic 2 bytes", ErrorOf(px::MosaicImage, img.bytes.data(), 8u, 8u, 2u, 24u, 2u), PX_ERR_BADARG},
        {"oil NULL dst", ErrorOf(px::OilPaintRGB, img.bytes.data(), 8u, 8u, 24u, nullptr, 24u, 2u, 8u, 0u),
         PX_ERR_BADARG},
    };
    for (const Case& c : cases) EXPECT_EQ(c.code, c.expected) << c.name;
    // A cell larger than the image leaves nothing to resize.
    EXPECT_NE(ErrorOf(px::MosaicImage, img.bytes.data(), 8u, 8u, 3u, 24u, 9u), 0u);
    EXPECT_NE(ErrorOf(px::HalftoneImage, img.bytes.data(), 8u, 8u, 3u, 24u, 9u, 0u), 0u);
}

// Cells that divide the image take the rounded block mean (the area
// resize, then the nearest-sample enlargement), within 1.
TEST(Mosaic, BlocksTakeTheirMean) {
    for (uint32_t bpp : {1u, 3u, 4u})
        for (uint32_t cell : {1u, 2u, 4u, 6u}) {
            SCOPED_TRACE(testing::Message() << bpp << " bytes, cell " << cell);
            const ByteImage src = pxtest::NoiseImage(24, 12, bpp, cell, 3);
            ByteImage img = src;
            ASSERT_EQ(ErrorOf(px::MosaicImage, img.bytes.data(), 24u, 12u, bpp, img.stride, cell), 0u);
            if (cell == 1) {
                EXPECT_EQ(img.bytes, src.bytes);
                continue;
            }
            for (uint32_t by = 0; by < 12 / cell; ++by)
                for (uint32_t bx = 0; bx < 24 / cell; ++bx)
                    for (uint32_t c = 0; c < bpp; ++c) {
                        uint32_t sum = 0;
                        for (uint32_t y = 0; y < cell; ++y)
                            for (uint32_t x = 0; x < cell; ++x) sum += src.At(bx * cell + x, by * cell + y)[c];
                        // Half the divisor is added to round to nearest: a cell of 2 with sum 10
                        // gives (10 + 2) / 4 = 3 for a mean of 2.5.
                        const int mean = static_cast<int>((sum + cell * cell / 2) / (cell * cell));
                        const uint8_t v = img.At(bx * cell, by * cell)[c];
                        // The resize may round a step away from this mean, but the block has to be
                        // flat, so its pixels are matched exactly against the corner.
                        ASSERT_NEAR(v, mean, 1);
                        for (uint32_t y = 0; y < cell; ++y)
                            for (uint32_t x = 0; x < cell; ++x)
                                ASSERT_EQ(img.At(bx * cell + x, by * cell + y)[c], v);
                    }
        }
}

// Oil paint by a direct count of every window, written from the rule.
ByteImage OilPaintDirect(const ByteImage& src, uint32_t radius, uint32_t levels, bool blend) {
    ByteImage out(src.width, src.height, 3);
    // The histograms have 256 bins and the scan below includes levels itself, so 255 is the
    // largest value that stays inside them.
    if (levels > 255) levels = 255;
    std::vector<uint8_t> level(static_cast<size_t>(src.width) * src.height);
    for (uint32_t y = 0; y < src.height; ++y)
        for (uint32_t x = 0; x < src.width; ++x) {
            const uint8_t* p = src.At(x, y);
            // The weights add up to 1024, so the shift keeps white at 255.
            const uint32_t g = (306u * p[0] + 601u * p[1] + 117u * p[2]) >> 10;
            // With 20 levels, a grey of 100 gives 7.84 and falls into bin 7. Levels of 0 put the
            // whole window in bin 0, which makes the result a plain window mean.
            level[y * src.width + x] = static_cast<uint8_t>(g * (levels / 255.0));
        }
    const int r = static_cast<int>(radius);
    for (int y = 0; y < static_cast<int>(src.height); ++y)
        for (int x = 0; x < static_cast<int>(src.width); ++x) {
            uint32_t count[256] = {};
            uint32_t sum[256][3] = {};
            for (int v = y - r; v <= y + r; ++v)
                for (int u = x - r; u <= x + r; ++u) {
                    // A window is cut at the border instead of being filled with repeated pixels.
                    // The centre is still inside, so bestCount below is at least 1 and the
                    // divisions hold.
                    if (u < 0 || v < 0 || u >= static_cast<int>(src.width) || v >= static_cast<int>(src.height))
                        continue;
                    const uint8_t l = level[v * src.width + u];
                    ++count[l];
                    for (int c = 0; c < 3; ++c) sum[l][c] += src.At(u, v)[c];
                }
            uint32_t best = 0, runner = 0;
            uint32_t bestCount = 0, runnerCount = 0;
            // The strict comparison lets the lower level win a tie. The runner-up is the leader
            // that was last displaced, not the second highest count: counts 5, 9, 7 leave 5 as the
            // runner-up.
            for (uint32_t l = 0; l <= levels; ++l)
                if (count[l] > bestCount) {
                    runner = best, runnerCount = bestCount;
                    best = l, bestCount = count[l];
                }
            for (int c = 0; c < 3; ++c) {
                const uint32_t lead = sum[best][c] / bestCount;
                if (!blend || runnerCount == 0) {
                    out.At(x, y)[c] = static_cast<uint8_t>(lead);
                } else {
                    // k stays below 1 because the leader strictly beat the runner-up. Counts 4 and
                    // 3 give 0.75, so means of 100 and 200 mix to 175.
                    const double k = static_cast<double>(runnerCount) / bestCount;
                    out.At(x, y)[c] = static_cast<uint8_t>(lead * (1.0 - k) + (sum[runner][c] / runnerCount) * k);
                }
            }
        }
    return out;
}

TEST(OilPaint, MatchesDirectCount) {
    const ByteImage src = pxtest::NoiseImage(23, 17, 3, 9, 2);
    // Edge values are among the cases: 0 and 1000 levels, and radius 30, whose window covers the
    // whole 23 by 17 image from any pixel.
    struct Case {
        uint32_t radius, levels, flags;
    } cases[] = {{0, 20, 0}, {1, 8, 0}, {2, 30, 1}, {4, 255, 0}, {3, 0, 0}, {5, 1000, 1}, {30, 12, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "radius " << c.radius << " levels " << c.levels << " flags " << c.flags);
        const ByteImage expected = OilPaintDirect(src, c.radius, c.levels, c.flags & 1);
        for (uint32_t recount : {0u, px::kOilPaintFullRecount}) {
            ByteImage dst(23, 17, 3, 1);
            ASSERT_EQ(ErrorOf(px::OilPaintRGB, src.bytes.data(), 23u, 17u, src.stride, dst.bytes.data(), dst.stride,
                              c.radius, c.levels, c.flags | recount),
                      0u);
            EXPECT_EQ(dst.Packed(), expected.Packed()) << (recount ? "full recount" : "sliding");
        }
    }
    // Radius 0 copies the source.
    ByteImage copy(23, 17, 3);
    ASSERT_EQ(ErrorOf(px::OilPaintRGB, src.bytes.data(), 23u, 17u, src.stride, copy.bytes.data(), copy.stride, 0u,
                      40u, 0u),
              0u);
    EXPECT_EQ(copy.Packed(), src.Packed());
}

// OilPaintDirect has no equalisation, so the two counting paths are checked against each other.
TEST(OilPaint, EqualisedGreyBothWaysAlike) {
    const ByteImage src = pxtest::SmoothImage(31, 19, 3);
    ByteImage a(31, 19, 3), b(31, 19, 3);
    ASSERT_EQ(ErrorOf(px::OilPaintRGB, src.bytes.data(), 31u, 19u, src.stride, a.bytes.data(), a.stride, 3u, 16u,
                      px::kOilPaintEqualize | px::kOilPaintBlendRunnerUp),
              0u);
    ASSERT_EQ(ErrorOf(px::OilPaintRGB, src.bytes.data(), 31u, 19u, src.stride, b.bytes.data(), b.stride, 3u, 16u,
                      px::kOilPaintEqualize | px::kOilPaintBlendRunnerUp | px::kOilPaintFullRecount),
              0u);
    EXPECT_EQ(a.bytes, b.bytes);
}

}  // namespace
