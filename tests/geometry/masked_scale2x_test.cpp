// Masked resizes and Scale2x through their exports.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "px6.h"
#include "support/test_support.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Takes red, green, blue and stores them in the blue-first order of RGBQUAD.
RGBQUAD Quad(uint8_t r, uint8_t g, uint8_t b) { return RGBQUAD{b, g, r, 0}; }

TEST(MaskedResize, PaletteMaskWinsOrLosesWhole) {
    // Row of two pixels: mask index 0 then index 1, enlarged 2 -> 5 (scale
    // (2 - 0.4) / 5 = 0.32: fractions 0, 0.32, 0.64, 0.96 and 1.28 clamped).
    const RGBQUAD palette[4] = {Quad(0, 0, 0), Quad(200, 200, 200), Quad(100, 100, 100), Quad(255, 255, 255)};
    const Bytes src = {0, 1};
    // The fill value 9 is no valid index for four colours, so an output pixel that was not written
    // would fail the comparison.
    Bytes out(5, 9);
    ASSERT_TRUE(px6_Resize8Masked(src.data(), 2, 1, 2, out.data(), 5, 1, 5, palette, 4, 0));
    // The mask pixel's share is 1, 0.68, 0.36, 0.04 and 0 in turn; above one half the mask index
    // is written, below it the other colour, with no blend of the two.
    EXPECT_EQ(out, (Bytes{0, 0, 1, 1, 1}));
    // Rows take the same rule: 1 x 2 -> 1 x 4 at (2 - 0.5) / 4 = 0.375.
    const Bytes column = {0, 1};
    Bytes tall(4, 9);
    ASSERT_TRUE(px6_Resize8Masked(column.data(), 1, 2, 1, tall.data(), 1, 4, 1, palette, 4, 0));
    // The positions are 0, 0.375, 0.75 and 1.125 clamped to 1, so the change falls between the
    // second and third row.
    EXPECT_EQ(tall, (Bytes{0, 0, 1, 1}));
    // An exact tie (3 -> 2: position 1.5) blends the mask's own colour:
    // 200 and 0 give 100, entry 2.
    const Bytes tie = {1, 1, 0};
    Bytes two(2, 9);
    ASSERT_TRUE(px6_Resize8Masked(tie.data(), 3, 1, 3, two.data(), 2, 1, 2, palette, 4, 0));
    // The first output pixel sits exactly on source pixel 0 and keeps index 1.
    EXPECT_EQ(two, (Bytes{1, 2}));
}

TEST(MaskedResize, ColourMaskFallsBackToNearestNeighbour) {
    // 3-channel: no mask present gives the truncated bilinear bytes.
    const Bytes src = {10, 20, 30, 50, 60, 70};  // 2 x 1
    Bytes out(9, 0);
    // No source pixel has the mask colour 0x00FFFFFF, so plain interpolation applies.
    ASSERT_TRUE(px6_ResizeImageMasked(src.data(), 2, 1, 6, out.data(), 3, 1, 9, 0x00FFFFFF, 3, 0));
    // scale (2 - 2/3) / 3 = 4/9: x = 1 at 0.444..., x = 2 at 0.888...
    EXPECT_EQ(out, (Bytes{10, 20, 30, 27, 37, 47, 45, 55, 65}));
    // With the mask colour as the second pixel: the nearest neighbour copies.
    const uint32_t key = 50 | 60 << 8 | 70 << 16;
    ASSERT_TRUE(px6_ResizeImageMasked(src.data(), 2, 1, 6, out.data(), 3, 1, 9, key, 3, 0));
    // Position 0.444 is nearer to the first pixel and 0.889 nearer to the second, so each is
    // copied whole.
    EXPECT_EQ(out, (Bytes{10, 20, 30, 10, 20, 30, 50, 60, 70}));
    // 4-channel: the alpha byte takes part unless flags bit 1 is set.
    const Bytes rgba = {10, 20, 30, 1, 50, 60, 70, 2};
    Bytes o4(12, 0);
    ASSERT_TRUE(px6_ResizeImageMasked(rgba.data(), 2, 1, 8, o4.data(), 3, 1, 12, key, 4, 0));
    // The second pixel's fourth byte is 2 while the key's top byte is 0, so there is no match and
    // the blended 27 remains.
    EXPECT_EQ(o4[4], 27);  // no pixel matches with alpha 0
    ASSERT_TRUE(px6_ResizeImageMasked(rgba.data(), 2, 1, 8, o4.data(), 3, 1, 12, key, 4, 2));
    // With the fourth byte left out the second pixel matches the key, and the copy of the first
    // pixel shows as 10.
    EXPECT_EQ(o4[4], 10);
}

TEST(MaskedResize, SeparableFormPositionsAndTies) {
    // 3 x 1 to 2 x 1: positions 0 and 1.5 (x * 3 / 2).
    const Bytes src = {0, 0, 0, 100, 100, 100, 200, 200, 200};
    Bytes out(6, 0);
    // Flag 8 selects the separable form, whose step is the plain ratio 3 / 2, unlike the 4/9 step
    // of the test above.
    ASSERT_TRUE(px6_ResizeImageMasked(src.data(), 3, 1, 9, out.data(), 2, 1, 6, 0xFFFFFFFF, 3, 8));
    // At position 1.5 the pixels 100 and 200 weigh the same and blend to 150.
    EXPECT_EQ(out, (Bytes{0, 0, 0, 150, 150, 150}));
    // Masking pixel 2: the tie at 1.5 takes the second pixel of the pair.
    const uint32_t key = 200 | 200 << 8 | 200 << 16;
    ASSERT_TRUE(px6_ResizeImageMasked(src.data(), 3, 1, 9, out.data(), 2, 1, 6, key, 3, 8));
    // A blend would have left 150 here; 200 shows that the masked pixel was copied.
    EXPECT_EQ(out[3], 200);
}

struct Outcome {
    BOOL result;
    DWORD error;
};
// The argument is evaluated before the body runs, so the error code is read straight after the
// call it belongs to. Without this, the later calls in the table below could overwrite it.
Outcome O(BOOL result) { return {result, px6_GetLastError()}; }

TEST(MaskedResize, FailuresReturnFalseWithTheirCode) {
    const Bytes src(48, 7);
    Bytes dst(48, 0xAB);
    const RGBQUAD palette[2] = {Quad(0, 0, 0), Quad(255, 255, 255)};
    struct Case {
        const char* what;
        Outcome outcome;
    };
    // The calls run while this array is being initialised, in order; the loop afterwards only
    // inspects the stored outcomes.
    const Case cases[] = {
        {"masked two channels", O(px6_ResizeImageMasked(src.data(), 2, 2, 8, dst.data(), 2, 2, 8, 0, 2, 0))},
        {"masked short stride", O(px6_ResizeImageMasked(src.data(), 4, 2, 8, dst.data(), 2, 2, 8, 0, 3, 0))},
        {"masked zero width", O(px6_ResizeImageMasked(src.data(), 0, 2, 8, dst.data(), 2, 2, 8, 0, 3, 0))},
        {"separable zero height", O(px6_ResizeImageMasked(src.data(), 2, 2, 6, dst.data(), 2, 0, 6, 0, 3, 8))},
        {"separable short stride", O(px6_ResizeImageMasked(src.data(), 2, 2, 6, dst.data(), 4, 2, 6, 0, 3, 8))},
        {"palette src as dst", O(px6_Resize8Masked(dst.data(), 4, 4, 4, dst.data(), 2, 2, 2, palette, 2, 0))},
        {"palette short stride", O(px6_Resize8Masked(src.data(), 4, 4, 3, dst.data(), 2, 2, 2, palette, 2, 0))},
        {"palette 257 colours", O(px6_Resize8Masked(src.data(), 4, 4, 4, dst.data(), 2, 2, 2, palette, 257, 0))},
        {"scale2x NULL source", O(px6_ResizeScale2X(nullptr, 2, 2, 6, 3, dst.data(), 12, 0))},
        {"scale2x short destination", O(px6_ResizeScale2X(src.data(), 2, 2, 6, 3, dst.data(), 11, 0))},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(c.outcome.result) << c.what;
        EXPECT_EQ(c.outcome.error, static_cast<DWORD>(PX_ERR_BADARG)) << c.what;
    }
    // One check after the whole table is enough, since the calls share this destination and none
    // may write to it.
    for (uint8_t b : dst) EXPECT_EQ(b, 0xAB);
    // A height of zero is an accepted empty image for Scale2x, whereas the masked resizes above
    // refuse zero sizes.
    EXPECT_TRUE(px6_ResizeScale2X(src.data(), 2, 0, 6, 3, dst.data(), 12, 0));
}

// Scale2x as ImageMagick's -magnify computes it (border pixels repeated).
Bytes Magnify(const Bytes& rgb, uint32_t w, uint32_t h, pxtest::TempDir& dir) {
    const std::string in = dir.File("in.ppm"), out = dir.File("out.ppm");
    {
        // The inner scope closes the file, so its contents are flushed before convert reads it.
        std::ofstream f(in, std::ios::binary);
        f << "P6\n" << w << " " << h << "\n255\n";
        f.write(reinterpret_cast<const char*>(rgb.data()), static_cast<std::streamsize>(rgb.size()));
    }
    if (!pxtest::RunCommand("/usr/bin/convert " + in + " -magnify " + out)) return {};
    std::ifstream f(out, std::ios::binary);
    std::string magic;
    uint32_t ow, oh, maxv;
    f >> magic >> ow >> oh >> maxv;
    // Extraction stops right after the maximum value; the single whitespace byte that ends the
    // header must be skipped, or the pixels would be read shifted by one byte.
    f.get();
    Bytes v(static_cast<size_t>(ow) * oh * 3);
    f.read(reinterpret_cast<char*>(v.data()), static_cast<std::streamsize>(v.size()));
    // An unexpected size gives the same empty result as a failed command, which the caller asserts
    // against before indexing.
    return ow == 2 * w && oh == 2 * h ? v : Bytes{};
}

TEST(Scale2x, MatchesImageMagickMagnify) {
    if (!pxtest::HaveTool("/usr/bin/convert")) GTEST_SKIP() << "ImageMagick not installed";
    pxtest::TempDir dir;
    struct Size {
        uint32_t w, h;
    };
    std::mt19937 rng(5);
    // The sizes with one row or one column make pixels that lack neighbours on two opposite sides,
    // so border repetition is exercised as well as the interior.
    for (const Size s : {Size{1, 1}, Size{1, 7}, Size{9, 1}, Size{13, 10}, Size{32, 17}}) {
        // Few colours, so that equal neighbours are common.
        Bytes rgb(static_cast<size_t>(s.w) * s.h * 3);
        for (size_t i = 0; i < rgb.size(); i += 3) {
            // The value is 0, 100 or 200 and the other channels follow from it, so there are just
            // three distinct colours.
            const uint8_t v = static_cast<uint8_t>(rng() % 3 * 100);
            rgb[i] = v;
            rgb[i + 1] = static_cast<uint8_t>(255 - v);
            rgb[i + 2] = 7;
        }
        const Bytes ref = Magnify(rgb, s.w, s.h, dir);
        ASSERT_FALSE(ref.empty());
        // Both strides include padding, 5 and 3 bytes, so code that assumed packed rows would read
        // or write the wrong bytes.
        const uint32_t srcStride = s.w * 3 + 5, dstStride = s.w * 6 + 3;
        Bytes src(static_cast<size_t>(srcStride) * s.h, 0xEE), out(static_cast<size_t>(dstStride) * 2 * s.h, 0xEE);
        for (uint32_t y = 0; y < s.h; ++y) std::copy_n(&rgb[y * s.w * 3], s.w * 3, &src[y * srcStride]);
        ASSERT_TRUE(px6_ResizeScale2X(src.data(), s.w, s.h, srcStride, 3, out.data(), dstStride, 0));
        // 4-byte pixels with a constant fourth byte give the same colours.
        Bytes src4(static_cast<size_t>(s.w) * s.h * 4), out4(src4.size() * 4);
        for (size_t i = 0; i < size_t{s.w} * s.h; ++i) {
            std::copy_n(&rgb[3 * i], 3, &src4[4 * i]);
            // The fourth byte must be the same throughout: if it varied, pixels of equal colour
            // could compare as different and change the result.
            src4[4 * i + 3] = 0x40;
        }
        ASSERT_TRUE(px6_ResizeScale2X(src4.data(), s.w, s.h, s.w * 4, 4, out4.data(), s.w * 8, 0));
        for (uint32_t y = 0; y < 2 * s.h; ++y)
            for (uint32_t x = 0; x < 2 * s.w; ++x)
                for (uint32_t c = 0; c < 3; ++c) {
                    // The reference is packed, 6 * w bytes per row, while the first output is
                    // indexed by its padded stride.
                    const uint8_t want = ref[(static_cast<size_t>(y) * 2 * s.w + x) * 3 + c];
                    ASSERT_EQ(out[y * dstStride + x * 3 + c], want) << s.w << "x" << s.h << " at " << x << "," << y;
                    ASSERT_EQ(out4[(static_cast<size_t>(y) * 2 * s.w + x) * 4 + c], want);
                }
        // The three bytes after the pixels of each output row must still hold the fill value.
        for (uint32_t y = 0; y < 2 * s.h; ++y)
            for (uint32_t k = 6 * s.w; k < dstStride; ++k) ASSERT_EQ(out[y * dstStride + k], 0xEE);
    }
}

}  // namespace
