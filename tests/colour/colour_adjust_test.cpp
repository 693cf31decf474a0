// Colour adjustments: the worked pixels of saturation, vibrance, white point,
// red eye, difference and blend, and the mended faults (white component 0,
// missing or outlying red-eye rectangle, opacity outside 0..1).
#include <gtest/gtest.h>

#include <windows.h>

#include <cmath>
#include <cstdint>
#include <iterator>
#include <random>
#include <vector>

#include "colour/colour_adjust.h"
#include "colour/colour_converters.h"
#include "colour/saturation_row.h"
#include "core/simd.h"
#include "px6/px6_errors.h"
#include "support/test_support.h"

namespace {

using Pixels = std::vector<uint8_t>;

// Takes the pixels by value, so the caller's copy stays as it was for the comparison. The vector
// is passed as a single row of 3-byte pixels, so its length has to be a multiple of 3.
Pixels Saturate(Pixels p, double s) {
    OperationStatus st;
    EXPECT_TRUE(px::ModifyImageSaturation(p.data(), static_cast<uint32_t>(p.size() / 3), 1, 3,
                                          static_cast<uint32_t>(p.size()), s, st));
    return p;
}

TEST(ColourAdjust, SaturationWorkedPixels) {
    std::mt19937 rng(1);
    Pixels random(3 * 50);
    for (auto& v : random) v = static_cast<uint8_t>(rng());
    EXPECT_EQ(Saturate(random, 1.0), random);
    EXPECT_EQ(Saturate({255, 0, 0}, 0.0), (Pixels{78, 78, 78}));
    // The bytes fit grey + s * (c - grey) with a grey near 131: 100 gives 200 - 131 = 69, and 200
    // gives 400 - 131 = 269, which is held at 255.
    EXPECT_EQ(Saturate({200, 100, 100}, 2.0), (Pixels{255, 69, 69}));
    uint8_t rgba[4] = {255, 0, 0, 9};
    OperationStatus st;
    ASSERT_TRUE(px::ModifyImageSaturation(rgba, 1, 1, 4, 4, 0.0, st));
    EXPECT_EQ(rgba[3], 9);
}

TEST(ColourAdjust, SaturationKernelsGiveTheScalarBytes) {
    std::mt19937 rng(12);
    for (uint32_t channels : {3u, 4u})
        for (uint32_t width = 1; width <= 19; ++width)
            for (double s : {0.0, 0.37, 1.0, 2.0, -1.5, 9.0, std::nan("")}) {
                // Two rows without a gap, then 5 random bytes past the image. Both copies keep
                // those bytes unless a kernel writes too far, and the comparison of the whole
                // buffers would then show it.
                Pixels img(size_t{width} * channels * 2 + 5);
                for (auto& v : img) v = static_cast<uint8_t>(rng());
                Pixels simd = img, scalar = img;
                OperationStatus st;
                ASSERT_TRUE(px::ModifyImageSaturation(simd.data(), width, 2, channels, width * channels, s, st));
                {
                    // The braces end the switch-off with this call, so the first call of the next
                    // round sees the processor's features again.
                    px::ScopedCpuFeaturesOff off(kCpuAvx2);
                    ASSERT_TRUE(px::ModifyImageSaturation(scalar.data(), width, 2, channels, width * channels, s, st));
                }
                ASSERT_EQ(simd, scalar) << channels << " channels, width " << width << ", s " << s;
            }
}

// The plain per-pixel formulas of vibrance and red eye, through the
// converters, for the fast rows to be checked against.
void ReferenceVibrance(uint8_t* pixels, uint32_t width, uint32_t height, uint32_t channels, uint32_t stride,
                       double amount, uint32_t flags) {
    const bool power = (flags & 1u) != 0;
    // A NaN amount fails the comparison and stays NaN. A negative one becomes 0, so 1 / a is
    // infinite below: the power takes S below 1 to 0 and leaves S = 1 at 1.
    const double a = power && amount < 0 ? 0.0 : amount;
    const CPXColorConversion::Conv_RGB_dbl_To_HSV_dbl toHsv;
    const CPXColorConversion::Conv_HSV_dbl_To_RGB_byte toRgb;
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            uint8_t* p = pixels + static_cast<size_t>(y) * stride + static_cast<size_t>(x) * channels;
            double h, s, v;
            toHsv.Convert(p[0], p[1], p[2], &h, &s, &v);
            if (power) {
                s = std::pow(s, 1.0 / a);
            } else {
                // A bell curve centred on S = 0.5, where d is 0 and the term reaches its peak of a
                // * 0.25 * 0.3989, about 0.0997 * a. At S = 0 or 1, d is -5 or 5 and exp(-12.5)
                // leaves almost nothing.
                const double d = 10.0 * s - 5.0;
                s = s + a * 0.25 * (1.0 / std::sqrt(2.0 * 3.14159265358979323846)) * std::exp(-(d * d) / 2.0);
            }
            toRgb.Convert(h, s, v, &p[0], &p[1], &p[2]);
        }
}

// Takes tightly packed rows of 3-byte pixels and does no clipping, so the area must lie inside the
// image. Its right and bottom edges are exclusive.
void ReferenceRedEye(uint8_t* pixels, uint32_t width, const RECT& area, uint32_t saturationPercent,
                     uint32_t hueLevel) {
    const double threshold = saturationPercent / 100.0;
    // The division is done in integers and drops the fraction towards zero: level 80 gives 30 / 3
    // = 10, level 49 gives -1 / 3 = 0 and level 0 gives -50 / 3 = -16. Widening to 64 bits first
    // keeps levels below 50 negative, where unsigned arithmetic would wrap.
    const double t = static_cast<double>((static_cast<int64_t>(hueLevel) - 50) / 3);
    const CPXColorConversion::Conv_RGB_dbl_To_HSV_dbl toHsv;
    for (LONG y = area.top; y < area.bottom; ++y)
        for (LONG x = area.left; x < area.right; ++x) {
            uint8_t* p = pixels + (static_cast<size_t>(y) * width + static_cast<size_t>(x)) * 3;
            double h, s, v;
            toHsv.Convert(p[0], p[1], p[2], &h, &s, &v);
            // The comparisons are strict, so a grey (S = 0) does not pass even at 0 percent. With
            // t = 10 the window is 310 to 360 and 0 up to 10; from t = 60 on the upper part is
            // empty and h < t alone decides.
            if (s > threshold && ((300.0 + t < h && h < 360.0) || h < t))
                p[0] = static_cast<uint8_t>((p[1] + p[2]) / 2);
        }
}

// The paths of the vibrance and red-eye rows: the kernels of this
// processor, SSE2 without AVX2, and the scalar twins.
const struct {
    const char* name;
    // Feature bits to switch off for the run. The scalar path has to clear both, because clearing
    // AVX2 alone leaves the SSE2 kernels in use.
    uint16_t off;
} kHsvPaths[] = {{"fastest kernels", 0}, {"SSE2", kCpuAvx2}, {"scalar", kCpuAvx2 | kCpuSse2}};

// Every (r, g) pair over a few blue levels (greys, ties of the maximum, the
// ends of the range), then rows of random pixels; rows of 256 pixels.
Pixels ColourSweep(uint32_t channels, uint32_t randomRows, uint32_t seed) {
    const uint8_t blues[] = {0, 1, 127, 128, 254, 255};
    const uint32_t rows = 256 * static_cast<uint32_t>(sizeof blues) + randomRows;
    Pixels img(size_t{rows} * 256 * channels);
    std::mt19937 rng(seed);
    // Fills the fourth bytes too: the loop below sets only the first three of each grid pixel, so
    // with four channels a kernel that disturbs the fourth byte is noticed.
    for (auto& v : img) v = static_cast<uint8_t>(rng());
    for (uint32_t b = 0; b < sizeof blues; ++b)
        for (uint32_t r = 0; r < 256; ++r)
            for (uint32_t g = 0; g < 256; ++g) {
                // Each blue level takes a block of 256 rows, red picks the row and green the
                // column: blue index 1, red 3 and green 5 is row 259, pixel 5.
                uint8_t* p = &img[((size_t{b} * 256 + r) * 256 + g) * channels];
                p[0] = static_cast<uint8_t>(r), p[1] = static_cast<uint8_t>(g), p[2] = blues[b];
            }
    return img;
}

TEST(ColourAdjust, VibranceKeepsOrSquaresSaturation) {
    std::mt19937 rng(2);
    Pixels img(3 * 200);
    for (auto& v : img) v = static_cast<uint8_t>(rng());
    auto run = [&](Pixels p, double amount, uint32_t flags) {
        OperationStatus st;
        EXPECT_TRUE(px::Vibrance(p.data(), static_cast<uint32_t>(p.size() / 3), 1, 3,
                                 static_cast<uint32_t>(p.size()), amount, flags, st));
        return p;
    };
    EXPECT_EQ(run(img, 0.0, 0), img) << "the byte conversion's bias absorbs the round trip";
    EXPECT_EQ(run(img, 1.0, 1), img) << "S^1";
    // S is (200 - 100) / 200 = 0.5 and its square 0.25, so the lower channels rise to 200 * (1 -
    // 0.25) = 150 while the maximum stays.
    EXPECT_EQ(run({200, 100, 100}, 0.5, 1), (Pixels{200, 150, 150})) << "S 0.5 squared";
    EXPECT_EQ(run({200, 100, 100}, -3.0, 1), (Pixels{200, 200, 200})) << "a negative amount is 0: S^inf = 0";
    const Pixels bumped = run({200, 100, 100}, 1.0, 0);  // S = 0.5, the top of the bump
    EXPECT_EQ(bumped[0], 200);
    // S rises from 0.5 to about 0.5997, which takes the lower channels down to about 80.
    EXPECT_LT(bumped[1], 100);
}

TEST(ColourAdjust, VibranceGivesThePlainFormulasBytes) {
    const struct {
        double amount;
        uint32_t flags;
    } cases[] = {{0.5, 0}, {1.0, 0}, {-2.0, 0}, {40.0, 0}, {0.0, 0}, {1e300, 0}, {std::nan(""), 0},
                 {0.5, 1}, {1.0, 1}, {2.5, 1}, {0.0, 1}, {-1.0, 1}, {1e-3, 1}, {std::nan(""), 1}};
    for (uint32_t channels : {3u, 4u}) {
        const Pixels sweep = ColourSweep(channels, 16, channels);
        const uint32_t height = static_cast<uint32_t>(sweep.size() / (256 * channels));
        // Steps of 3 visit the cases 0, 3, 6, 9 and 12: amounts 0.5, 40 and NaN with flags 0, then
        // 2.5 and 0.001 with flags 1, so both formulas stay covered.
        for (size_t k = 0; k < std::size(cases); k += channels == 3 ? 1 : 3) {  // four channels: a few
            const auto& c = cases[k];
            Pixels plain = sweep;
            ReferenceVibrance(plain.data(), 256, height, channels, 256 * channels, c.amount, c.flags);
            for (const auto& path : kHsvPaths) {
                px::ScopedCpuFeaturesOff off(path.off);
                Pixels fast = sweep;
                OperationStatus st;
                ASSERT_TRUE(px::Vibrance(fast.data(), 256, height, channels, 256 * channels, c.amount, c.flags, st));
                ASSERT_EQ(fast, plain) << path.name << ", " << channels << " channels, amount " << c.amount
                                       << ", flags " << c.flags;
            }
        }
    }
    // Rows with a gap after them keep the gap; widths around the block of
    // pixels and the two-pixel step, odd and even.
    std::mt19937 rng(5);
    for (uint32_t channels : {3u, 4u})
        for (uint32_t width : {1u, 2u, 3u, 37u, 63u, 64u, 65u, 130u}) {
            // The 5 bytes after each row are random and the reference leaves them alone, so
            // comparing whole buffers also checks the gaps, including the one after the last row.
            const uint32_t stride = width * channels + 5;
            Pixels img(size_t{stride} * 3);
            for (auto& v : img) v = static_cast<uint8_t>(rng());
            Pixels plain = img;
            ReferenceVibrance(plain.data(), width, 3, channels, stride, 0.8, 0);
            for (const auto& path : kHsvPaths) {
                px::ScopedCpuFeaturesOff off(path.off);
                Pixels fast = img;
                OperationStatus st;
                ASSERT_TRUE(px::Vibrance(fast.data(), width, 3, channels, stride, 0.8, 0, st));
                EXPECT_EQ(fast, plain) << path.name << ", " << channels << " channels, width " << width;
            }
        }
}

TEST(ColourAdjust, RedEyeGivesThePlainFormulasBytes) {
    const Pixels sweep = ColourSweep(3, 16, 7);
    const uint32_t height = static_cast<uint32_t>(sweep.size() / (256 * 3));
    const RECT all = {0, 0, 256, static_cast<LONG>(height)};
    // Starts at an odd column and stops short of the row's end, within the 1552 rows of the sweep.
    // Pixels outside it must come back unchanged, because the reference does not visit them.
    const RECT part = {13, 40, 200, 1500};
    // Saturation thresholds on and between the pixels' own quotients, hue
    // levels giving windows below 0, at 0, ordinary and past the whole circle.
    const struct {
        // Levels 50, 80 and 110 give t = 0, 10 and 20. Level 0 gives -16, so only hues above 284
        // count; 230 gives 60, 1000 gives 316, and 0xFFFFFFFF gives a t beyond any hue. At 100 and
        // 200 percent no saturation can exceed the threshold.
        uint32_t percent, hueLevel;
        const RECT* area;
    } cases[] = {{0, 50, &all},   {40, 80, &all},    {50, 110, &all},  {25, 0, &all},     {99, 90, &all},
                 {100, 80, &all}, {33, 230, &all},   {66, 1000, &all}, {1, 0xFFFFFFFFu, &all}, {20, 49, &part},
                 {75, 65, &part}, {200, 80, &part}};
    for (const auto& c : cases) {
        Pixels plain = sweep;
        ReferenceRedEye(plain.data(), 256, *c.area, c.percent, c.hueLevel);
        for (const auto& path : kHsvPaths) {
            px::ScopedCpuFeaturesOff off(path.off);
            Pixels fast = sweep;
            OperationStatus st;
            ASSERT_TRUE(px::ApplyRedEyeFilter(fast.data(), 256, height, c.area, c.percent, c.hueLevel, st));
            ASSERT_EQ(fast, plain) << path.name << ", percent " << c.percent << ", hue level " << c.hueLevel;
        }
    }
}

TEST(ColourAdjust, WhitePointWorkedPixelsAndZeroComponents) {
    auto run = [](Pixels p, uint32_t r, uint32_t g, uint32_t b, uint32_t flags) {
        OperationStatus st;
        EXPECT_TRUE(px::SimpleWhitePointCorrection<uint8_t>(p.data(), 1, 1, 3, 3, r, g, b, flags, st));
        return p;
    };
    EXPECT_EQ(run({100, 150, 250}, 255, 255, 255, 0), (Pixels{100, 150, 250}));
    // 100 * 255 / 200 = 127.5 is cut to 127, and 100 * 255 / 250 is 102.
    EXPECT_EQ(run({100, 100, 100}, 200, 200, 250, 0), (Pixels{127, 127, 102}));
    // With flags 1 the white pixel goes to a grey of its own mean and not to 255: (200 + 200 +
    // 250) / 3 = 216.67, cut to 216.
    EXPECT_EQ(run({200, 200, 250}, 200, 200, 250, 1), (Pixels{216, 216, 216}));
    // 0x1C8 is used as 0xC8; 200 * (255 / 200) is just below 255.
    EXPECT_EQ(run({200, 200, 250}, 0x1C8, 200, 250, 0), (Pixels{254, 254, 255}));
    uint16_t w[3] = {30000, 65535, 1};
    OperationStatus st;
    ASSERT_TRUE(px::SimpleWhitePointCorrection<uint16_t>(w, 1, 1, 3, 3, 60000, 65535, 65535, 0, st));
    EXPECT_EQ(w[0], 32767);  // trunc(30000 * 65535 / 60000)
    EXPECT_EQ(w[1], 65535);
    EXPECT_EQ(w[2], 1);
    uint8_t p[3] = {1, 2, 3};
    // 0x100 counts as zero too, because its low byte is 0.
    for (uint32_t zero : {0u, 0x100u}) {
        EXPECT_EQ(pxtest::ErrorOf(px::SimpleWhitePointCorrection<uint8_t>, p, 1u, 1u, 3u, 3u, 200u, zero, 200u, 0u),
                  PX_ERR_BADARG)
            << zero;
    }
    EXPECT_EQ(pxtest::ErrorOf(px::SimpleWhitePointCorrection<uint16_t>, w, 1u, 1u, 3u, 3u, 0x10000u, 5u, 5u, 0u),
              PX_ERR_BADARG);
    EXPECT_EQ(pxtest::ErrorOf(px::SimpleWhitePointCorrection<uint8_t>, p, 1u, 1u, 2u, 3u, 200u, 200u, 200u, 0u),
              PX_ERR_BADARG);
}

TEST(ColourAdjust, RedEyeHueWindowAndRectangle) {
    auto run = [](uint32_t hueLevel, uint32_t saturation) {
        Pixels p = {255, 0, 0};
        const RECT all = {0, 0, 1, 1};
        OperationStatus st;
        EXPECT_TRUE(px::ApplyRedEyeFilter(p.data(), 1, 1, &all, saturation, hueLevel, st));
        return p;
    };
    EXPECT_EQ(run(50, 50), (Pixels{255, 0, 0})) << "H 0 is not below t = 0";
    EXPECT_EQ(run(80, 50), (Pixels{0, 0, 0})) << "t = 10";
    EXPECT_EQ(run(80, 100), (Pixels{255, 0, 0})) << "S 1 does not exceed 1";
    Pixels magenta = {255, 40, 200};  // H about 311
    const RECT all = {0, 0, 1, 1};
    OperationStatus st;
    ASSERT_TRUE(px::ApplyRedEyeFilter(magenta.data(), 1, 1, &all, 10, 50, st));
    // t is 0, so this hue passes through the upper part of the window, above 300, and red becomes
    // (40 + 200) / 2 = 120.
    EXPECT_EQ(magenta, (Pixels{120, 40, 200}));

    // A 4 x 3 image of red; the rectangle reaches outside it on every side.
    Pixels img(4 * 3 * 3);
    for (size_t i = 0; i < img.size(); i += 3) img[i] = 250;
    const RECT wide = {-5, 1, 100, 100};
    ASSERT_TRUE(px::ApplyRedEyeFilter(img.data(), 4, 3, &wide, 50, 80, st));
    // Clipping leaves columns 0 to 3 of rows 1 and 2. Row 0 takes the first 4 * 3 = 12 bytes, so i
    // < 12 is the row that keeps its 250.
    for (size_t i = 0; i < img.size(); i += 3) EXPECT_EQ(img[i], i < 12 ? 250 : 0) << i;
    // Left equals right: a rectangle without pixels is a success, while the null one below is an
    // error and does not stand for the whole image.
    const RECT empty = {2, 2, 2, 3};
    EXPECT_EQ(pxtest::ErrorOf(px::ApplyRedEyeFilter, img.data(), 4u, 3u, &empty, 50u, 80u), PX_ERR_OK);
    EXPECT_EQ(pxtest::ErrorOf(px::ApplyRedEyeFilter, img.data(), 4u, 3u, static_cast<const RECT*>(nullptr), 50u, 80u),
              PX_ERR_BADARG);
    EXPECT_EQ(pxtest::ErrorOf(px::ApplyRedEyeFilter, img.data(), 0u, 3u, &wide, 50u, 80u), PX_ERR_BADARG);
}

TEST(ColourAdjust, NormalisedDifference) {
    Pixels a(21), b(21, 0), dst(21, 9);
    for (int i = 0; i < 21; ++i) a[i] = static_cast<uint8_t>(i + 30), b[i] = 30;
    OperationStatus st;
    ASSERT_TRUE(px::ComputeNormalizedDifference(a.data(), b.data(), 7, 1, 3, 21, dst.data(), st));
    EXPECT_EQ(dst[0], 0);
    EXPECT_EQ(dst[20], 255);
    // The differences run from 0 to 20, so the middle one gives 10 * 255 / 20 = 127.5, cut to 127.
    EXPECT_EQ(dst[10], 127);
    ASSERT_TRUE(px::ComputeNormalizedDifference(a.data(), a.data(), 7, 1, 3, 21, dst.data(), st));
    // Equal images leave a range of 0, which must give zeros and not a division by zero.
    EXPECT_EQ(dst, Pixels(21, 0));
    // Only negative differences: the range still reaches 0, which maps to 255.
    ASSERT_TRUE(px::ComputeNormalizedDifference(b.data(), a.data(), 7, 1, 3, 21, a.data(), st));
    EXPECT_EQ(a[0], 255);
    EXPECT_EQ(a[20], 0);
    EXPECT_EQ(pxtest::ErrorOf(px::ComputeNormalizedDifference, a.data(), b.data(), 7u, 1u, 3u, 21u,
                              static_cast<uint8_t*>(nullptr)),
              PX_ERR_BADARG);
}

TEST(ColourAdjust, SolidColourBlendClampsTheOpacity) {
    auto run = [](Pixels p, uint32_t color, double opacity, uint32_t flags) {
        OperationStatus st;
        // The function has no argument for the pixel size: bit 1 of flags selects 4 bytes, and the
        // width has to be worked out to match.
        const uint32_t step = (flags & 2) ? 4 : 3;
        EXPECT_TRUE(px::BlendWithSolidColor(p.data(), static_cast<uint32_t>(p.size() / step), 1,
                                            static_cast<uint32_t>(p.size()), color, opacity, flags, st));
        return p;
    };
    EXPECT_EQ(run({0, 0, 0}, 0xFFFFFF, 0.5, 0), (Pixels{127, 127, 127}));
    // 0x0000FF holds red in its low byte, and red comes third in this order; the fourth byte keeps
    // its 7.
    EXPECT_EQ(run({0, 0, 0, 7}, 0x0000FF, 1.0, 3), (Pixels{0, 0, 255, 7})) << "B, G, R with 4-byte pixels";
    EXPECT_EQ(run({10, 20, 30}, 0x0000FF, 1.0, 0), (Pixels{255, 0, 0}));
    // Unclamped, 10 + 2 * (255 - 10) = 500 would leave 244 in the low byte; an opacity held at 1
    // gives 255.
    EXPECT_EQ(run({10, 200, 30}, 0xFFFFFF, 2.0, 0), (Pixels{255, 255, 255})) << "no wrap through the low 8 bits";
    EXPECT_EQ(run({10, 200, 30}, 0xFFFFFF, -1.0, 0), (Pixels{10, 200, 30}));
    EXPECT_EQ(pxtest::ErrorOf(px::BlendWithSolidColor, static_cast<uint8_t*>(nullptr), 1u, 1u, 3u, 0u, 0.5, 0u),
              PX_ERR_BADARG);
}

}  // namespace
