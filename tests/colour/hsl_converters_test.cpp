// The HSL converters: worked values, and the byte-exact round trip of every
// 24-bit colour.
#include <gtest/gtest.h>

#include <cstdint>

#include "colour/colour_converters.h"

using namespace CPXColorConversion;

namespace {

// Hues are in degrees, saturation and lightness run from 0 to 1. A grey has no hue, so its
// expected hue is -1 and its saturation 0. For {0, 64, 32} the largest sample is green, so the hue
// is 120 + 60 * (32 - 0) / 64 = 150, and the saturation is 64 / (64 + 0) = 1.
TEST(HslConvert, WorkedValues) {
    struct Case {
        uint8_t r, g, b;
        double h, s, l;
    };
    const Case cases[] = {
        {255, 0, 0, 0.0, 1.0, 0.5},          {0, 255, 0, 120.0, 1.0, 0.5},
        {0, 0, 255, 240.0, 1.0, 0.5},        {255, 0, 255, 300.0, 1.0, 0.5},
        {128, 128, 128, -1.0, 0.0, 128 / 255.0}, {255, 255, 255, -1.0, 0.0, 1.0},
        {0, 0, 0, -1.0, 0.0, 0.0},
        // Lightness above 0.5 uses difference / (2 - largest - smallest).
        {255, 128, 128, 0.0, (127 / 255.0) / (2.0 - 1.0 - 128 / 255.0), (1.0 + 128 / 255.0) / 2},
        // Lightness below 0.5: difference / (largest + smallest).
        {0, 64, 32, 150.0, 1.0, 32 / 255.0},
    };
    const Conv_RGB_byte_To_HSL_dbl toHsl;
    for (const Case& c : cases) {
        double h, s, l;
        toHsl.Convert(c.r, c.g, c.b, &h, &s, &l);
        // The casts to int make the message print numbers; a uint8_t would be streamed as a
        // character.
        EXPECT_NEAR(h, c.h, 1e-9) << int(c.r) << "," << int(c.g) << "," << int(c.b);
        EXPECT_NEAR(s, c.s, 1e-9) << int(c.r) << "," << int(c.g) << "," << int(c.b);
        EXPECT_NEAR(l, c.l, 1e-9) << int(c.r) << "," << int(c.g) << "," << int(c.b);
    }
}

// Each sample is scaled to 0..255, raised by 0.05, clamped and cut to an integer. The small
// addition matters for the round trip: a sample that comes back as 127.9999999 would otherwise be
// cut to 127. A negative hue means grey, so the 0.7 saturation of the first case has no effect.
TEST(HslConvert, BackToBytesAddsFiveHundredthsAndTruncates) {
    const Conv_HSL_dbl_To_RGB_byte toRgb;
    struct Case {
        double h, s, l;
        uint8_t r, g, b;
    };
    const Case cases[] = {
        {-1.0, 0.7, 0.5, 127, 127, 127},     // grey: 127.5 + 0.05 truncated
        {-1.0, 0.0, 0.9999, 255, 255, 255},  // 254.97 + 0.05 -> 255.02, clamped
        {-5.0, 0.0, 2.0, 255, 255, 255},     // clamped above
        {-1.0, 0.0, -1.0, 0, 0, 0},          // clamped below
        {0.0, 1.0, 0.5, 255, 0, 0},
        {120.0, 1.0, 0.25, 0, 127, 0},       // 127.5 + 0.05
        {60.0, 1.0, 0.5, 255, 255, 0},
        {0.0, 0.0, 0.5, 127, 127, 127},      // no saturation, any hue
    };
    for (const Case& c : cases) {
        uint8_t r, g, b;
        toRgb.Convert(c.h, c.s, c.l, &r, &g, &b);
        EXPECT_EQ(r, c.r) << c.h << " " << c.s << " " << c.l;
        EXPECT_EQ(g, c.g) << c.h << " " << c.s << " " << c.l;
        EXPECT_EQ(b, c.b) << c.h << " " << c.s << " " << c.l;
    }
}

// The byte converter gives exactly the doubles of the plain function.
TEST(HslConvert, ByteConverterMatchesThePlainFunction) {
    const Conv_RGB_byte_To_HSL_dbl toHsl;
    // The step of 7 keeps the run to about 2.4 million colours. As 7 is odd, the low byte, red,
    // still passes through each of its 256 values.
    for (uint32_t v = 0; v < (1u << 24); v += 7) {
        const uint8_t r = static_cast<uint8_t>(v), g = static_cast<uint8_t>(v >> 8), b = static_cast<uint8_t>(v >> 16);
        double h, s, l, h2, s2, l2;
        toHsl.Convert(r, g, b, &h, &s, &l);
        ConvertRgbToHsl(r, g, b, &h2, &s2, &l2);
        // The comparison is exact, with no tolerance, and the first mismatch ends the test.
        ASSERT_EQ(h, h2) << v;
        ASSERT_EQ(s, s2) << v;
        ASSERT_EQ(l, l2) << v;
    }
}

TEST(HslConvert, EveryColourSurvivesTheRoundTrip) {
    const Conv_RGB_byte_To_HSL_dbl toHsl;
    const Conv_HSL_dbl_To_RGB_byte toRgb;
    uint32_t failures = 0, first = 0;
    for (uint32_t v = 0; v < (1u << 24); ++v) {
        const uint8_t r = static_cast<uint8_t>(v), g = static_cast<uint8_t>(v >> 8), b = static_cast<uint8_t>(v >> 16);
        double h, s, l;
        toHsl.Convert(r, g, b, &h, &s, &l);
        uint8_t r2, g2, b2;
        toRgb.Convert(h, s, l, &r2, &g2, &b2);
        // Mismatches are counted rather than asserted one by one, so a broken conversion gives one
        // message instead of millions.
        if (r2 != r || g2 != g || b2 != b) {
            // The post-increment lets only the first mismatch set the colour that is reported.
            if (failures++ == 0) first = v;
        }
    }
    // Red is the low byte of the reported value, so it reads as 0xBBGGRR.
    EXPECT_EQ(failures, 0u) << "first failing colour 0x" << std::hex << first;
}

}  // namespace
