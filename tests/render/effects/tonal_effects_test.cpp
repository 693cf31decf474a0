// The tonal effects: the table effects against ImageMagick, the others
// against a numpy reference of their formulas, and the worked values and
// argument faults of each.
#include "render/effects/tonal_effects.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "filters/noise/python_reference.h"
#include "px6/px6_errors.h"
#include "render/effects/effects_test_support.h"

namespace {

using pxtest::ByteImage;
using pxtest::ErrorOf;

TEST(TonalEffects, TableEffectsMatchImageMagick) {
    if (!pxtest::HaveTool(pxtest::ConvertTool())) GTEST_SKIP() << "ImageMagick's /usr/bin/convert is not installed";
    const uint32_t depth = pxtest::ImageMagickQuantumDepth();
    // The depth sets the scale of the solarise threshold. A 16-bit build holds a byte v as v *
    // 257, so level 126 has to be given as 32382; the plain 126 would negate almost everything.
    ASSERT_NE(depth, 0u) << "quantum depth of ImageMagick unknown";
    // Solarise at level 126: ImageMagick negates samples above its threshold.
    const std::string solarize = "-solarize " + std::to_string(depth == 16 ? 126 * 257 : 126);
    struct Case {
        const char* name;
        std::string options;
        // The three effects share one signature, so one loop can run them all. The last number is
        // the flags, passed as 0 below.
        bool (*body)(uint8_t*, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, OperationStatus&);
    } cases[] = {
        {"invert", "-channel RGB -negate", px::InvertImage},
        {"solarize", solarize, px::SolarizeImage},
        {"posterize", "+dither -posterize 2", px::PosterizeImage},
    };
    const ByteImage src = pxtest::NoiseImage(61, 37, 3, 7, 5);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ByteImage expected;
        ASSERT_TRUE(pxtest::ConvertWithImageMagick(src, c.options, expected));
        // The effects work in place, so they get a copy; src stays as it was for the padding
        // check.
        ByteImage img = src;
        ASSERT_EQ(ErrorOf(c.body, img.bytes.data(), img.width, img.height, 3u, img.stride, 0u), 0u);
        EXPECT_EQ(img.Packed(), expected.Packed());
        // The row padding is not touched.
        for (uint32_t y = 0; y < img.height; ++y)
            for (uint32_t i = img.width * 3; i < img.stride; ++i) ASSERT_EQ(img.Row(y)[i], src.Row(y)[i]);
    }
}

TEST(TonalEffects, InvertAndSolarizeChannelsAndLevels) {
    // Solarise: 0..126 kept, 127 -> 128, 255 -> 0; with flags bit 0 the
    // fourth byte keeps its value.
    ByteImage img(4, 1, 4);
    // Four pixels of four bytes. The fourth bytes are 255, 77, 250 and 127, three of which would
    // change if the effect did not skip them.
    const uint8_t levels[16] = {0, 126, 127, 255, 1, 128, 200, 77, 126, 127, 3, 250, 9, 9, 9, 127};
    std::copy(levels, levels + 16, img.bytes.begin());
    ASSERT_EQ(ErrorOf(px::SolarizeImage, img.bytes.data(), 4u, 1u, 4u, 16u, 1u), 0u);
    // The same levels turn up in both roles: 127 becomes 128 as a colour but stays 127 as the last
    // fourth byte. 128 becomes 127 and 200 becomes 55.
    const std::vector<uint8_t> solarized = {0, 126, 128, 255, 1, 127, 55, 77, 126, 128, 3, 250, 9, 9, 9, 127};
    EXPECT_EQ(img.bytes, solarized);

    ByteImage inv(2, 2, 4);
    // Sixteen bytes in steps of 17 run from 0 to 255, so both ends of the range are inverted.
    for (size_t i = 0; i < inv.bytes.size(); ++i) inv.bytes[i] = static_cast<uint8_t>(i * 17);
    const std::vector<uint8_t> before = inv.bytes;
    ASSERT_EQ(ErrorOf(px::InvertImage, inv.bytes.data(), 2u, 2u, 4u, 8u, 1u), 0u);
    for (size_t i = 0; i < inv.bytes.size(); ++i)
        EXPECT_EQ(inv.bytes[i], i % 4 == 3 ? before[i] : 255 - before[i]) << i;
    // A pixel size of 0 changes nothing and succeeds.
    EXPECT_EQ(ErrorOf(px::InvertImage, inv.bytes.data(), 2u, 2u, 0u, 8u, 0u), 0u);
}

TEST(TonalEffects, ArgumentFaults) {
    uint8_t buf[64] = {};
    struct Case {
        const char* name;
        uint32_t code;
    };
    const px::ColorBalanceRanges zero{};
    // The calls run while the array is being built, and each entry keeps just the code. The sizes
    // fit in buf, with the grey tint writing from byte 8 on, so a call that wrongly went ahead
    // would stay inside the buffer.
    const Case cases[] = {
        {"invert flag 1 on 3 bytes", ErrorOf(px::InvertImage, buf, 2u, 2u, 3u, 6u, 1u)},
        {"invert NULL", ErrorOf(px::InvertImage, nullptr, 2u, 2u, 3u, 6u, 0u)},
        {"solarize 1 byte", ErrorOf(px::SolarizeImage, buf, 2u, 2u, 1u, 2u, 0u)},
        {"posterize 4 bytes", ErrorOf(px::PosterizeImage, buf, 2u, 2u, 4u, 8u, 0u)},
        {"balance 2 bytes", ErrorOf(px::AdjustImageColorBalance, buf, 2u, 2u, 2u, 4u, zero, 0, 0u)},
        {"tint step 2", ErrorOf(px::AdjustTint, buf, 2u, 2u, 2u, 4u, 30, 0u)},
        {"tint NULL", ErrorOf(px::AdjustTint, nullptr, 2u, 2u, 3u, 6u, 30, 0u)},
        {"duotone 1 byte", ErrorOf(px::DuotoneImage, buf, 2u, 2u, 1u, 2u, 0xFFu, 0u)},
        {"grey tint step 2", ErrorOf(px::TintGrayscale, buf, 2u, 2u, 2u, buf + 8, 2u, 4u, 0xFFu, 0u)},
        {"grey tint width 0", ErrorOf(px::TintGrayscale, buf, 0u, 2u, 2u, buf + 8, 3u, 6u, 0xFFu, 0u)},
        {"grey tint NULL dst", ErrorOf(px::TintGrayscale, buf, 2u, 2u, 2u, nullptr, 3u, 6u, 0xFFu, 0u)},
        {"brightness low above high", ErrorOf(px::AutoBrightnessRGB, buf, 2u, 2u, 6u, 200u, 100u, 0u)},
        {"brightness NULL", ErrorOf(px::AutoBrightnessRGB, nullptr, 2u, 2u, 6u, 0u, 255u, 0u)},
    };
    // The codes are compared after all the calls have been made, so one wrong code does not keep
    // the others from being reported.
    for (const Case& c : cases) EXPECT_EQ(c.code, PX_ERR_BADARG) << c.name;
    // Hue rotation of no rows succeeds at once.
    EXPECT_EQ(ErrorOf(px::AdjustTint, buf, 2u, 0u, 3u, 6u, 30, 0u), 0u);
}

TEST(TonalEffects, WorkedValues) {
    struct Case {
        const char* name;
        std::vector<uint8_t> in, out;
        // A plain function pointer is enough, because none of the lambdas below captures anything.
        bool (*run)(uint8_t*, OperationStatus&);
    };
    // Each case is a single pixel worked out by hand. Posterising sends 60 to 0 and 128 to 255,
    // and a darkening of 1 takes 128 to 124 while 0 and 255 stay.
    const Case cases[] = {
        {"tint 0 degrees truncates", {10, 20, 30}, {10, 19, 29},
         [](uint8_t* p, OperationStatus& st) { return px::AdjustTint(p, 1, 1, 3, 3, 0, 0, st); }},
        {"posterize reddish", {200, 60, 40}, {255, 0, 0},
         [](uint8_t* p, OperationStatus& st) { return px::PosterizeImage(p, 1, 1, 3, 3, 0, st); }},
        {"posterize middle grey", {128, 128, 128}, {255, 255, 255},
         [](uint8_t* p, OperationStatus& st) { return px::PosterizeImage(p, 1, 1, 3, 3, 0, st); }},
        {"duotone white", {255, 255, 255}, {255, 254, 254},
         [](uint8_t* p, OperationStatus& st) { return px::DuotoneImage(p, 1, 1, 3, 3, 0x0000FFu, 0, st); }},
        {"duotone grey colour takes red", {128, 128, 128}, {128, 64, 64},
         [](uint8_t* p, OperationStatus& st) { return px::DuotoneImage(p, 1, 1, 3, 3, 0x808080u, 0, st); }},
        {"duotone black", {0, 0, 0}, {0, 0, 0},
         [](uint8_t* p, OperationStatus& st) { return px::DuotoneImage(p, 1, 1, 3, 3, 0x30C020u, 0, st); }},
        {"balance zero", {0, 128, 255}, {0, 128, 255},
         [](uint8_t* p, OperationStatus& st) { return px::AdjustImageColorBalance(p, 1, 1, 3, 3, {}, 0, 0, st); }},
        {"balance darkening 1", {0, 128, 255}, {0, 124, 255},
         [](uint8_t* p, OperationStatus& st) { return px::AdjustImageColorBalance(p, 1, 1, 3, 3, {}, 1, 0, st); }},
        {"balance shadows -50, 0, 0", {100, 100, 100}, {40, 70, 70},
         [](uint8_t* p, OperationStatus& st) {
             // The groups are midtones, shadows and highlights in that order, so -50 is the red
             // shift in the shadows. It lowers all three channels of the grey pixel: red from 100
             // to 40, green and blue to 70.
             return px::AdjustImageColorBalance(p, 1, 1, 3, 3, {{0, 0, 0}, {-50, 0, 0}, {0, 0, 0}}, 0, 0, st);
         }},
    };
    for (const Case& c : cases) {
        // Run on a copy, since the effects overwrite their input and the case table is const.
        std::vector<uint8_t> p = c.in;
        OperationStatus st;
        EXPECT_TRUE(c.run(p.data(), st)) << c.name;
        EXPECT_EQ(p, c.out) << c.name;
    }
    // A grey tint with a grey colour gives grey pixels.
    const uint8_t grey[3] = {0, 77, 255};
    uint8_t dst[9] = {};
    // Unlike DuotoneImage, which turns grey reddish when the colour itself is grey, this one must
    // leave the three channels equal.
    ASSERT_EQ(ErrorOf(px::TintGrayscale, grey, 3u, 1u, 3u, dst, 3u, 9u, 0x606060u, 0u), 0u);
    const uint8_t greys[9] = {0, 0, 0, 77, 77, 77, 255, 255, 255};
    EXPECT_EQ(std::vector<uint8_t>(dst, dst + 9), std::vector<uint8_t>(greys, greys + 9));
}

// Extreme colour-balance arguments: the table sums need 64 bits (the
// UBSan build traps a signed overflow) and are clamped like any others.
TEST(TonalEffects, ColorBalanceExtremeDarkening) {
    uint8_t tables[3][256];
    // Empty ranges leave the darkening as the sole influence, so the three channel tables must
    // come out alike.
    px::BuildColorBalanceTables({}, INT_MAX, tables);
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(tables[c][0], 0) << c;    // weight 0 at the ends of the range
        EXPECT_EQ(tables[c][128], 0) << c;  // darkened to black
        EXPECT_EQ(tables[c][255], 0) << c;  // weight 1: still far below 0
    }
    // INT_MIN is the harder end, as it has no positive counterpart in 32 bits: negating it there
    // would already overflow. Level 0 has weight 0 and stays black, while level 1 is already
    // pushed to white.
    px::BuildColorBalanceTables({}, INT_MIN, tables);
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(tables[c][0], 0) << c;
        EXPECT_EQ(tables[c][1], 255) << c;  // lightened to white
        EXPECT_EQ(tables[c][128], 255) << c;
    }
}

// The percentages use low and high clamped to 0..255: a high above 255
// clips nothing at the bright end (255 - high would wrap to a huge
// percentage and fail the call).
TEST(TonalEffects, AutoBrightnessHighAbove255) {
    const ByteImage src = pxtest::NoiseImage(20, 10, 3, 3);
    ByteImage a = src, b = src;
    // This run, with the highest valid limit, is the yardstick; the next one differs only in
    // passing 300.
    ASSERT_EQ(ErrorOf(px::AutoBrightnessRGB, a.bytes.data(), 20u, 10u, a.stride, 10u, 255u, 0u), 0u);
    ASSERT_EQ(ErrorOf(px::AutoBrightnessRGB, b.bytes.data(), 20u, 10u, b.stride, 10u, 300u, 0u), 0u);
    EXPECT_EQ(a.bytes, b.bytes);
    ByteImage c = src;
    // Here low is clamped too, so both limits become 255. Equal limits are accepted; it is low
    // above high that ArgumentFaults expects to be refused.
    EXPECT_EQ(ErrorOf(px::AutoBrightnessRGB, c.bytes.data(), 20u, 10u, c.stride, 0xFFFFFFFFu, 0xFFFFFFFFu, 0u), 0u);
}

// One numpy run over every case of the per-pixel formulas.
TEST(TonalEffects, MatchNumpyReference) {
    if (!pxtest::HavePythonModules("numpy")) GTEST_SKIP() << "/usr/bin/python3 with numpy is not installed";
    struct Case {
        // The fields of the case for the Python script, written without the enclosing braces. op
        // names the formula, and the remaining fields have to carry the same numbers that run
        // uses.
        std::string json;
        ByteImage src;
        // A std::function, unlike in WorkedValues, because these lambdas carry their parameters
        // with them.
        std::function<bool(ByteImage&, OperationStatus&)> run;
    };
    std::vector<Case> cases;
    // src is taken by value and then moved, so each case owns its image and does not depend on the
    // loop variable it came from.
    auto add = [&](const std::string& json, ByteImage src, std::function<bool(ByteImage&, OperationStatus&)> run) {
        cases.push_back({json, std::move(src), std::move(run)});
    };
    auto dims = [](const ByteImage& img) {
        return "\"width\":" + std::to_string(img.width) + ",\"height\":" + std::to_string(img.height) +
               ",\"bpp\":" + std::to_string(img.bpp);
    };
    // Each row holds three midtone, three shadow and three highlight shifts, then the darkening.
    // The rows go from no change through ordinary values to shifts far outside the byte range and
    // the two int limits.
    const int32_t balances[][10] = {
        {0, 0, 0, 0, 0, 0, 0, 0, 0, 0},         {30, -20, 10, -50, 0, 0, 0, 0, 0, 0},
        {-128, 128, 60, 20, -70, 5, 90, -30, 40, 2}, {500, -500, 7, 300, 200, -900, -7, 1000, 3, -40},
        {0, 0, 0, 0, 0, 0, 0, 0, 0, INT_MAX},   {0, 0, 0, 0, 0, 0, 0, 0, 0, INT_MIN},
    };
    for (const auto& v : balances)
        for (uint32_t bpp : {3u, 4u})
            for (uint32_t flags : {0u, 1u}) {
                const ByteImage src = pxtest::NoiseImage(33, 9, bpp, 11 + bpp, 0);
                std::string json = "\"op\":\"balance\"," + dims(src) + ",\"midtone\":[" + std::to_string(v[0]) + "," +
                                   std::to_string(v[1]) + "," + std::to_string(v[2]) + "],\"shadow\":[" +
                                   std::to_string(v[3]) + "," + std::to_string(v[4]) + "," + std::to_string(v[5]) +
                                   "],\"highlight\":[" + std::to_string(v[6]) + "," + std::to_string(v[7]) + "," +
                                   std::to_string(v[8]) + "],\"darkening\":" + std::to_string(v[9]) +
                                   ",\"flags\":" + std::to_string(flags);
                // v is a reference to an array, and capturing it by copy copies all ten numbers,
                // so the lambda can run long after this loop has ended.
                add(json, src, [v, flags](ByteImage& img, OperationStatus& st) {
                    // The grouping must match the JSON above: elements 0 to 2 are midtones, 3 to 5
                    // shadows and 6 to 8 highlights. Swapping two groups on one side would make
                    // the comparison fail.
                    const px::ColorBalanceRanges r{{v[0], v[1], v[2]}, {v[3], v[4], v[5]}, {v[6], v[7], v[8]}};
                    return px::AdjustImageColorBalance(img.bytes.data(), img.width, img.height, img.bpp, img.stride, r,
                                                       v[9], flags, st);
                });
            }
    // Negative angles and angles past a half and a full turn are included, so the wrapping of the
    // hue is compared as well.
    for (int32_t angle : {0, 45, -120, 181, 400, 90})
        for (uint32_t bpp : {3u, 4u}) {
            // One angle runs with the flag set, at both pixel sizes. The call must succeed even
            // with three bytes, where InvertImage refuses the same flag.
            const uint32_t flags = angle == 45 ? 1u : 0u;
            const ByteImage src = pxtest::NoiseImage(40, 7, bpp, 5 + bpp, 0);
            add("\"op\":\"tint\"," + dims(src) + ",\"angle\":" + std::to_string(angle) + ",\"flags\":" +
                    std::to_string(flags),
                src, [angle, flags](ByteImage& img, OperationStatus& st) {
                    return px::AdjustTint(img.bytes.data(), img.width, img.height, img.bpp, img.stride, angle, flags,
                                          st);
                });
        }
    for (uint32_t colour : {0x0000FFu, 0x40C020u, 0xFF0000u, 0x808080u, 0x123456u})
        for (uint32_t bpp : {3u, 4u}) {
            const uint32_t flags = colour == 0x40C020u ? 1u : 0u;
            const ByteImage src = pxtest::NoiseImage(64, 5, bpp, colour, 0);
            add("\"op\":\"duotone\"," + dims(src) + ",\"colour\":" + std::to_string(colour) + ",\"flags\":" +
                    std::to_string(flags),
                src, [colour, flags](ByteImage& img, OperationStatus& st) {
                    return px::DuotoneImage(img.bytes.data(), img.width, img.height, img.bpp, img.stride, colour,
                                            flags, st);
                });
            // The grey tint writes the first three bytes of each destination
            // pixel of `bpp` bytes from a one-byte image.
            const ByteImage grey = pxtest::NoiseImage(64, 5, 1, colour + 1, 0);
            // step is the size of a destination pixel, while the bpp that dims writes is 1, that
            // of the grey source.
            add("\"op\":\"greytint\"," + dims(grey) + ",\"step\":" + std::to_string(bpp) + ",\"colour\":" +
                    std::to_string(colour) + ",\"flags\":" + std::to_string(flags),
                grey, [colour, flags, bpp](ByteImage& img, OperationStatus& st) {
                    ByteImage dst(img.width, img.height, bpp);
                    // With four-byte pixels the tint leaves the fourth byte alone, so it shows up
                    // as 0x5A in the output that is compared.
                    std::fill(dst.bytes.begin(), dst.bytes.end(), 0x5A);
                    const bool ok = px::TintGrayscale(img.bytes.data(), img.width, img.height, img.stride,
                                                      dst.bytes.data(), bpp, dst.stride, colour, flags, st);
                    // The tint writes to a second image, unlike the in-place effects. Putting the
                    // result in img lets the common loop below compare it, although its pixels are
                    // now larger than the source's.
                    img = dst;
                    return ok;
                });
        }
    // Each row is low, high and method. {200, 30, 1} has low above high and must still succeed,
    // whereas method 0 refuses such a pair in ArgumentFaults. {255, 255, 0} is the case of equal
    // limits.
    const uint32_t brightness[][3] = {{0, 255, 0}, {20, 230, 0}, {60, 100, 2}, {30, 200, 1}, {200, 30, 1},
                                      {0, 255, 1}, {255, 255, 0}};
    for (const auto& b : brightness) {
        const ByteImage src = pxtest::NoiseImage(37, 21, 3, b[0] + b[1], 0);
        // Method goes into the JSON under its own name but reaches the effect as the last
        // argument, where the other effects have their flags.
        add("\"op\":\"autobright\"," + dims(src) + ",\"low\":" + std::to_string(b[0]) + ",\"high\":" +
                std::to_string(b[1]) + ",\"method\":" + std::to_string(b[2]),
            src, [b](ByteImage& img, OperationStatus& st) {
                return px::AutoBrightnessRGB(img.bytes.data(), img.width, img.height, img.stride, b[0], b[1], b[2], st);
            });
    }
    std::vector<pxtest::ReferenceCase> refs;
    // The references are built from the unprocessed images, in the order of cases, so refs[i] and
    // cases[i] belong together below.
    for (const Case& c : cases) refs.push_back({c.json, c.src.Packed(), {}});
    // The script is started once for all the cases, so a failure to run it ends the test before
    // any effect is compared.
    ASSERT_TRUE(pxtest::RunReference(pxtest::ReferenceScript("render/effects/tonal_reference.py"), refs));
    for (size_t i = 0; i < cases.size(); ++i) {
        ByteImage img = cases[i].src;
        OperationStatus st;
        ASSERT_TRUE(cases[i].run(img, st)) << cases[i].json << " error " << st.error;
        // The bytes must be identical, with no tolerance, so truncation and rounding have to agree
        // with the reference too. The JSON in the message identifies the failing case.
        EXPECT_EQ(img.Packed(), refs[i].ref) << cases[i].json;
    }
}

}  // namespace
