// The colour-space exports and the colour difference, through the public
// header: the worked values, every sample-type flag, the error recording and
// the channel checks.
#include <gtest/gtest.h>

#include <px6.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {


class ColourExports : public ::testing::Test {
protected:
    // Runs once before the first test of the suite, so the tests themselves can call the exports
    // straight away.
    static void SetUpTestSuite() { px6_Initialize(nullptr); }
};

TEST_F(ColourExports, HslExportsForEverySampleType) {
    // A grey, which has no hue, and pure green, which has hue 120 and full saturation.
    const uint8_t rgb[6] = {128, 128, 128, 0, 255, 0};
    // Doubles (flags 0 and 0x400): H in degrees or -1, S, L.
    for (DWORD flags : {0u, 0x400u}) {
        double hsl[6];
        ASSERT_TRUE(px6_RGBToHSL(rgb, 2, 1, 6, hsl, 6, flags));
        // -1 marks a colour without hue. It cannot be mistaken for red, whose hue is 0.
        EXPECT_EQ(hsl[0], -1.0);
        EXPECT_EQ(hsl[1], 0.0);
        // Lightness is the mean of the largest and smallest channel, here 128 for both, on a scale
        // of 0 to 1.
        EXPECT_NEAR(hsl[2], 128 / 255.0, 1e-12);
        EXPECT_EQ(hsl[3], 120.0);
        uint8_t back[6];
        ASSERT_TRUE(px6_HSLToRGB(hsl, 2, 1, 6, back, 6, flags));
        // The way back must be exact and must accept the -1 hue as grey.
        EXPECT_EQ(std::memcmp(back, rgb, 6), 0);
    }
    float f[6];
    ASSERT_TRUE(px6_RGBToHSL(rgb, 2, 1, 6, f, 6, 0x600));
    EXPECT_EQ(f[0], -1.0f);
    EXPECT_EQ(f[3], 120.0f);
    uint8_t back[6];
    ASSERT_TRUE(px6_HSLToRGB(f, 2, 1, 6, back, 6, 0x600));
    EXPECT_EQ(std::memcmp(back, rgb, 6), 0);
    // 16-bit: H in hundredths, S and L in ten-thousandths; grey's H is 0.
    uint16_t w[6];
    // Unsigned samples cannot hold -1, so in this format grey and red share hue 0 and only the
    // saturation tells them apart.
    ASSERT_TRUE(px6_RGBToHSL(rgb, 2, 1, 6, w, 6, 0x200));
    EXPECT_EQ(w[0], 0);
    EXPECT_EQ(w[1], 0);
    EXPECT_EQ(w[2], 5019);  // 0.50196 * 10000 truncated
    // 120 degrees times 100. The next two are saturation 1 and lightness 0.5, each times 10000.
    EXPECT_EQ(w[3], 12000);
    EXPECT_EQ(w[4], 10000);
    EXPECT_EQ(w[5], 5000);
    const uint16_t green[3] = {12000, 10000, 5000};
    ASSERT_TRUE(px6_HSLToRGB(green, 1, 1, 3, back, 3, 0x200));
    EXPECT_EQ(back[0], 0);
    EXPECT_EQ(back[1], 255);
    EXPECT_EQ(back[2], 0);
}

TEST_F(ColourExports, HsvExportsRoundTripForEverySampleType) {
    std::vector<uint8_t> rgb;
    // 86 colours, from v = 0 to 255 in steps of 3. One channel rises, one falls and the third
    // wraps around, so different channels take the role of maximum and minimum.
    for (int v = 0; v < 256; v += 3) rgb.insert(rgb.end(), {uint8_t(v), uint8_t(255 - v), uint8_t(v * 7)});
    const DWORD n = static_cast<DWORD>(rgb.size() / 3);
    std::vector<uint8_t> back(rgb.size());
    std::vector<double> d(rgb.size());
    std::vector<float> f(rgb.size());
    std::vector<uint16_t> w(rgb.size());
    // Runs in step with types. Flags 0 and 0x400 both mean doubles and share one buffer.
    void* outs[] = {d.data(), w.data(), d.data(), f.data()};
    const DWORD types[] = {0, 0x200, 0x400, 0x600};
    for (int i = 0; i < 4; ++i) {
        // Bit 0 switches the HSL exports to HSV, and it must be set in both directions.
        ASSERT_TRUE(px6_RGBToHSL(rgb.data(), n, 1, n * 3, outs[i], n * 3, types[i] | 1));
        ASSERT_TRUE(px6_HSLToRGB(outs[i], n, 1, n * 3, back.data(), n * 3, types[i] | 1));
        // Exact for every type, so even the 16-bit form must keep enough precision to recover each
        // byte.
        EXPECT_EQ(back, rgb) << types[i];
    }
    // 16-bit V is V * 257.
    ASSERT_TRUE(px6_RGBToHSL(rgb.data(), 1, 1, 3, w.data(), 3, 0x201));
    // The first colour is (0, 255, 0), so its V is 255 and becomes 65535, the full 16-bit range.
    EXPECT_EQ(w[2], 255 * 257);
}

TEST_F(ColourExports, YccExports) {
    const uint8_t rgb[3] = {200, 100, 50};
    double d[3];
    float f[3];
    ASSERT_TRUE(px6_RGBToYCC(rgb, 1, 1, 3, d, 3, 0));
    // The luma is 59.8 + 58.7 + 5.7 = 124.2, on the byte scale and not 0 to 1.
    EXPECT_NEAR(d[0], 0.299 * 200 + 0.587 * 100 + 0.114 * 50, 1e-9);
    ASSERT_TRUE(px6_RGBToYCC(rgb, 1, 1, 3, f, 3, 0x600));
    // The float output equals the double result rounded once, so the calculation itself may not be
    // done in float.
    EXPECT_EQ(f[1], static_cast<float>(d[1]));
    uint8_t back[3];
    ASSERT_TRUE(px6_YCCToRGB(d, 1, 1, 3, back, 3, 0x400));
    // The way back may miss a byte by one step, unlike the exact HSL and HSV round trips.
    for (int i = 0; i < 3; ++i) EXPECT_LE(std::abs(back[i] - rgb[i]), 1);
    ASSERT_TRUE(px6_YCCToRGB(f, 1, 1, 3, back, 3, 0x600));
    for (int i = 0; i < 3; ++i) EXPECT_LE(std::abs(back[i] - rgb[i]), 1);
}

TEST_F(ColourExports, XyzExportsChannelsAndTruncation) {
    // RGBA source: the fourth sample is ignored.
    const uint8_t rgba[8] = {255, 255, 255, 9, 0, 0, 0, 200};
    double xyz[6];
    // Pixels are 4 bytes apart in the source but 3 doubles apart in the result. The NULL matrix
    // selects the default one, whose white has X 0.96422 and Z 0.82521.
    ASSERT_TRUE(px6_RGBToXYZ(rgba, 2, 1, 4, 8, xyz, 6, nullptr, 0, 0.0, 0));
    EXPECT_NEAR(xyz[0], 0.96422, 1e-5);
    EXPECT_NEAR(xyz[2], 0.82521, 1e-5);
    // Black must give exact zeros, so nothing of its fourth sample, 200, may leak in.
    EXPECT_EQ(xyz[3] + xyz[4] + xyz[5], 0.0);
    const uint16_t rgb16[3] = {65535, 65535, 65535};
    // 65535 is full scale for 16-bit input, so white again has Y = 1.
    ASSERT_TRUE(px6_RGBToXYZ(rgb16, 1, 1, 3, 3, xyz, 3, nullptr, 1, 0.0, 0x200));
    EXPECT_NEAR(xyz[1], 1.0, 1e-6);
    // 16-bit output of XYZ (0.5, 0.5, 0.5) through the identity truncates.
    const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    const double half[3] = {0.5, 0.5, 0.5};
    uint16_t out16[4] = {0, 0, 0, 4321};
    // 0.5 * 65535 = 32767.5 is cut to 32767. The destination has four channels and the fourth
    // keeps its 4321. The byte version below cuts 127.5 to 127.
    ASSERT_TRUE(px6_XYZToRGB(half, 1, 1, 3, out16, 4, 4, identity, 0, 0.0, 0x200));
    EXPECT_EQ(out16[0], 32767);
    EXPECT_EQ(out16[2], 32767);
    EXPECT_EQ(out16[3], 4321);
    uint8_t out8[3];
    ASSERT_TRUE(px6_XYZToRGB(half, 1, 1, 3, out8, 3, 3, identity, 0, 0.0, 0));
    EXPECT_EQ(out8[0], 127);
    // Fewer than three channels is refused: the converters use three.
    EXPECT_FALSE(px6_RGBToXYZ(rgba, 2, 1, 2, 4, xyz, 6, nullptr, 0, 0.0, 0));
    EXPECT_EQ(px6_GetLastError(), static_cast<DWORD>(PX_ERR_BADARG));
    EXPECT_FALSE(px6_XYZToRGB(half, 1, 1, 3, out8, 1, 1, nullptr, 0, 0.0, 0));
    EXPECT_EQ(px6_GetLastError(), static_cast<DWORD>(PX_ERR_BADARG));
}

// Conversions whose only other sample type is 16-bit read flags 0, 0x400
// and 0x600 all as bytes; YCbCr takes doubles for everything but 0x600.
TEST_F(ColourExports, OtherSampleTypeFlagsMeanBytes) {
    const uint8_t rgb[6] = {10, 200, 90, 255, 3, 128};
    double ref[6], out[6];
    // Flag 0 gives the reference, and each flag in the loop must reproduce it byte for byte.
    ASSERT_TRUE(px6_RGBToLab(rgb, 2, 1, 6, ref, 6, nullptr, nullptr, 1, 0.0, 0));
    uint8_t ref8[6], out8[6];
    ASSERT_TRUE(px6_LabToRGB(ref, 2, 1, 6, ref8, 6, nullptr, nullptr, 1, 0.0, 0));
    double xyzRef[6], xyz[6];
    ASSERT_TRUE(px6_RGBToXYZ(rgb, 2, 1, 3, 6, xyzRef, 6, nullptr, 2, 0.0, 0));
    double yccRef[6], ycc[6];
    ASSERT_TRUE(px6_RGBToYCC(rgb, 2, 1, 6, yccRef, 6, 0));
    // 0x100000 asks for the calling thread only. It says nothing about the sample type, so it must
    // not change the result either.
    for (DWORD flags : {0x400u, 0x600u, 0x100000u}) {
        ASSERT_TRUE(px6_RGBToLab(rgb, 2, 1, 6, out, 6, nullptr, nullptr, 1, 0.0, flags));
        EXPECT_EQ(std::memcmp(out, ref, sizeof ref), 0) << flags;
        ASSERT_TRUE(px6_LabToRGB(ref, 2, 1, 6, out8, 6, nullptr, nullptr, 1, 0.0, flags));
        EXPECT_EQ(std::memcmp(out8, ref8, sizeof ref8), 0) << flags;
        ASSERT_TRUE(px6_RGBToXYZ(rgb, 2, 1, 3, 6, xyz, 6, nullptr, 2, 0.0, flags));
        EXPECT_EQ(std::memcmp(xyz, xyzRef, sizeof xyz), 0) << flags;
        // 0x600 means floats for YCbCr, so its output could not be compared with the double
        // reference.
        if (flags != 0x600u) {
            // For the thread flag this also adds 0x200, giving 0x100200, to show that YCbCr reads
            // even the 16-bit flag as doubles. With 0x400 the added term is 0.
            ASSERT_TRUE(px6_RGBToYCC(rgb, 2, 1, 6, ycc, 6, flags | 0x200u * (flags == 0x100000u)));
            EXPECT_EQ(std::memcmp(ycc, yccRef, sizeof ycc), 0) << flags;
        }
    }
}

TEST_F(ColourExports, CieExportsRoundTrip) {
    const double xyz[6] = {0.2, 0.3, 0.4, 0.6, 0.5, 0.1};
    double mid[6], lch[6], mid2[6], back[6];
    // Pass 0 goes through Lab and pass 1 through Luv. The paired exports have the same signature,
    // so each conditional just picks a function. The chain is XYZ, Lab or Luv, LCH and all the way
    // back.
    for (int luv = 0; luv < 2; ++luv) {
        ASSERT_TRUE((luv ? px6_XYZToLuv : px6_XYZToLab)(xyz, 2, 1, 6, mid, 6, nullptr, 0));
        ASSERT_TRUE((luv ? px6_LuvToLCH : px6_LabToLCH)(mid, 2, 1, 6, lch, 6, 0));
        ASSERT_TRUE((luv ? px6_LCHToLuv : px6_LCHToLab)(lch, 2, 1, 6, mid2, 6, 0));
        ASSERT_TRUE((luv ? px6_LuvToXYZ : px6_LabToXYZ)(mid2, 2, 1, 6, back, 6, nullptr, 0));
        for (int i = 0; i < 6; ++i) {
            // Checks the LCH leg by itself, so a failure can be told apart from one in the XYZ leg
            // below.
            EXPECT_NEAR(mid2[i], mid[i], 1e-9) << luv;
            EXPECT_NEAR(back[i], xyz[i], 1e-9) << luv;
        }
        // Chroma is a distance from the grey axis and cannot be negative.
        EXPECT_GE(lch[1], 0.0);
    }
}

TEST_F(ColourExports, RgbCieExportsForBothSampleTypes) {
    // White with the defaults: L = 100, a and b away from 0.
    const uint8_t white[3] = {255, 255, 255};
    double lab[3];
    ASSERT_TRUE(px6_RGBToLab(white, 1, 1, 3, lab, 3, nullptr, nullptr, 0, 0.0, 0));
    EXPECT_NEAR(lab[0], 100.0, 1e-4);
    // The default white and the default matrix do not agree, so white gets a visible tint. Callers
    // who need neutral greys must pass a matching white, as the round trips below do.
    EXPECT_GT(std::fabs(lab[1]) + std::fabs(lab[2]), 1.0);
    // Every RGB colour of a grid comes back within one step through each
    // space, for bytes and 16-bit, with a matched D50 white.
    const double d50[3] = {0.9642, 1.0, 0.8249};
    std::vector<uint8_t> rgb;
    std::vector<uint16_t> rgb16;
    // Six steps a channel, 20, 67, 114, 161, 208 and 255, make 216 colours.
    for (int r = 20; r < 256; r += 47)
        for (int g = 20; g < 256; g += 47)
            for (int b = 20; b < 256; b += 47) {
                rgb.insert(rgb.end(), {uint8_t(r), uint8_t(g), uint8_t(b)});
                // Multiplying by 257 spreads a byte over the full 16-bit range, so 255 becomes
                // 65535 and both vectors hold the same colours.
                rgb16.insert(rgb16.end(), {uint16_t(r * 257), uint16_t(g * 257), uint16_t(b * 257)});
            }
    const DWORD n = static_cast<DWORD>(rgb.size() / 3);
    std::vector<double> cie(rgb.size());
    using To = BOOL(PX6_CALL*)(const void*, DWORD, DWORD, DWORD, double*, DWORD, const double*, const double*, INT,
                               double, DWORD);
    using From = BOOL(PX6_CALL*)(const double*, DWORD, DWORD, DWORD, void*, DWORD, const double*, const double*,
                                 INT, double, DWORD);
    // The two directions of one space, with the flag bits that both calls need. LCH appears twice
    // because bit 0 selects a second variant of it, and mixing the variants would break the round
    // trip.
    struct Pair {
        To to;
        From from;
        DWORD extra;
    };
    const Pair pairs[] = {{px6_RGBToLab, px6_LabToRGB, 0}, {px6_RGBToLuv, px6_LuvToRGB, 0},
                          {px6_RGBToLCH, px6_LCHToRGB, 0}, {px6_RGBToLCH, px6_LCHToRGB, 1}};
    for (const Pair& p : pairs)
        for (int companding : {0, 1, 2, 3}) {
            std::vector<uint8_t> back(rgb.size());
            // All colours form a single row. The gamma 2.2 is passed for every companding mode.
            ASSERT_TRUE(p.to(rgb.data(), n, 1, n * 3, cie.data(), n * 3, d50, nullptr, companding, 2.2, p.extra));
            ASSERT_TRUE(p.from(cie.data(), n, 1, n * 3, back.data(), n * 3, d50, nullptr, companding, 2.2, p.extra));
            // ASSERT stops at the first bad sample, so a broken conversion does not print hundreds
            // of failures.
            for (size_t i = 0; i < rgb.size(); ++i) ASSERT_LE(std::abs(back[i] - rgb[i]), 1) << companding << " " << i;
            std::vector<uint16_t> back16(rgb.size());
            // Overwrites cie with the result for the 16-bit input, so the byte round trip has to
            // be finished before this.
            ASSERT_TRUE(p.to(rgb16.data(), n, 1, n * 3, cie.data(), n * 3, d50, nullptr, companding, 2.2, p.extra | 0x200));
            ASSERT_TRUE(
                p.from(cie.data(), n, 1, n * 3, back16.data(), n * 3, d50, nullptr, companding, 2.2, p.extra | 0x200));
            // Two steps out of 65535 is far stricter than one step out of 255 for bytes.
            for (size_t i = 0; i < rgb.size(); ++i) ASSERT_LE(std::abs(back16[i] - rgb16[i]), 2) << companding << " " << i;
        }
}

// A named stdcall function: a captureless lambda converts only to the
// default calling convention, which is not the callbacks' on 32-bit Windows.
void PX6_CALL CollectErrorNames(DWORD code, const char* name, UINT_PTR user) {
    // user carries the address of the test's vector. Code 0 is skipped so that only failures are
    // listed, and the name is copied into a string, so the pointer need not outlive the call.
    if (code) reinterpret_cast<std::vector<std::string>*>(user)->push_back(name);
}

TEST_F(ColourExports, EveryExportRecordsItsErrorUnderItsName) {
    std::vector<std::string> names;
    // The callback keeps a pointer to the local vector, so it has to be removed before this test
    // returns.
    px6_SetErrorCallback(CollectErrorNames, reinterpret_cast<UINT_PTR>(&names));
    double d[3] = {0, 0, 0};
    uint8_t b[3] = {0, 0, 0};
    // From here each call has exactly one NULL buffer and is otherwise valid, so the NULL is the
    // only possible fault. The order must match the expected list below.
    EXPECT_FALSE(px6_RGBToHSL(nullptr, 1, 1, 3, d, 3, 0));
    EXPECT_FALSE(px6_HSLToRGB(d, 1, 1, 3, nullptr, 3, 0x200));
    EXPECT_FALSE(px6_RGBToYCC(b, 1, 1, 3, nullptr, 3, 0x600));
    EXPECT_FALSE(px6_YCCToRGB(nullptr, 1, 1, 3, b, 3, 0));
    EXPECT_FALSE(px6_RGBToXYZ(nullptr, 1, 1, 3, 3, d, 3, nullptr, 0, 0, 0x200));
    EXPECT_FALSE(px6_XYZToRGB(d, 1, 1, 3, nullptr, 3, 3, nullptr, 0, 0, 0));
    EXPECT_FALSE(px6_XYZToLab(nullptr, 1, 1, 3, d, 3, nullptr, 0));
    EXPECT_FALSE(px6_XYZToLuv(d, 1, 1, 3, nullptr, 3, nullptr, 0));
    EXPECT_FALSE(px6_LabToXYZ(nullptr, 1, 1, 3, d, 3, nullptr, 0));
    EXPECT_FALSE(px6_LuvToXYZ(nullptr, 1, 1, 3, d, 3, nullptr, 0));
    EXPECT_FALSE(px6_LabToLCH(nullptr, 1, 1, 3, d, 3, 0));
    EXPECT_FALSE(px6_LuvToLCH(nullptr, 1, 1, 3, d, 3, 0));
    EXPECT_FALSE(px6_LCHToLab(nullptr, 1, 1, 3, d, 3, 0));
    EXPECT_FALSE(px6_LCHToLuv(nullptr, 1, 1, 3, d, 3, 0));
    EXPECT_FALSE(px6_RGBToLab(nullptr, 1, 1, 3, d, 3, nullptr, nullptr, 0, 0, 0));
    EXPECT_FALSE(px6_RGBToLuv(nullptr, 1, 1, 3, d, 3, nullptr, nullptr, 0, 0, 0x200));
    EXPECT_FALSE(px6_RGBToLCH(nullptr, 1, 1, 3, d, 3, nullptr, nullptr, 0, 0, 1));
    EXPECT_FALSE(px6_LabToRGB(nullptr, 1, 1, 3, b, 3, nullptr, nullptr, 0, 0, 0));
    EXPECT_FALSE(px6_LuvToRGB(nullptr, 1, 1, 3, b, 3, nullptr, nullptr, 0, 0, 0));
    EXPECT_FALSE(px6_LCHToRGB(nullptr, 1, 1, 3, b, 3, nullptr, nullptr, 0, 0, 0x201));
    EXPECT_EQ(px6_GetLastError(), static_cast<DWORD>(PX_ERR_BADARG));
    const std::vector<std::string> expected = {
        "px6_RGBToHSL", "px6_HSLToRGB", "px6_RGBToYCC", "px6_YCCToRGB", "px6_RGBToXYZ", "px6_XYZToRGB",
        "px6_XYZToLab", "px6_XYZToLuv", "px6_LabToXYZ", "px6_LuvToXYZ", "px6_LabToLCH", "px6_LuvToLCH",
        "px6_LCHToLab", "px6_LCHToLuv", "px6_RGBToLab", "px6_RGBToLuv", "px6_RGBToLCH", "px6_LabToRGB",
        "px6_LuvToRGB", "px6_LCHToRGB"};
    // Comparing whole vectors also catches a failure reported twice, under another export's name,
    // or not at all.
    EXPECT_EQ(names, expected);
    // Success clears the last error.
    EXPECT_TRUE(px6_LabToLCH(d, 1, 1, 3, d, 3, 0));
    EXPECT_EQ(px6_GetLastError(), 0u);
    px6_SetErrorCallback(nullptr, 0);
}

TEST_F(ColourExports, ColourDifference) {
    struct Case {
        double c1[3], c2[3];
        DWORD space;
        double expected;  // < 0: only "large and positive"
    };
    // For a pure lightness step from 50 to 60 the CIEDE2000 formula is used: the mean is 55, its
    // distance from 50 squared is 25, and 10 / (1 + 0.375 / sqrt(45)) is about 9.47. Space 3 gives
    // the same value when the other two components are equal in both colours.
    const Case cases[] = {
        {{50, 0, 0}, {60, 0, 0}, 2, 10.0 / (1.0 + 0.015 * 25.0 / std::sqrt(45.0))},
        {{50, 50, 0}, {50, -50, 0}, 2, -1},
        {{255, 0, 0}, {0, 255, 0}, 0, -1},
        {{50, 10, 0}, {60, 10, 0}, 3, 10.0 / (1.0 + 0.015 * 25.0 / std::sqrt(45.0))},
        {{0.2, 0.3, 0.4}, {0.5, 0.3, 0.1}, 1, -1},
        // Components clamp to bytes: 256.7 is 255, 0.2 is 0, -4 is 0.
        {{256.7, 0.2, -4}, {255, 0, 0}, 0, 0.0},
    };
    for (const Case& c : cases) {
        const double d = px6_CompareColorsDeltaE(c.c1[0], c.c1[1], c.c1[2], c.c2[0], c.c2[1], c.c2[2], c.space);
        // The difference must not depend on which colour comes first.
        const double swapped = px6_CompareColorsDeltaE(c.c2[0], c.c2[1], c.c2[2], c.c1[0], c.c1[1], c.c1[2], c.space);
        EXPECT_EQ(px6_GetLastError(), 0u);
        if (c.expected >= 0)
            EXPECT_NEAR(d, c.expected, 1e-9) << c.space;
        else
            EXPECT_GT(d, 5.0) << c.space;
        EXPECT_NEAR(d, swapped, 1e-9) << c.space;
    }
    // Identical colours: 0.0, the last error left as it was.
    EXPECT_FALSE(px6_LabToLCH(nullptr, 1, 1, 3, nullptr, 3, 0));
    EXPECT_EQ(px6_CompareColorsDeltaE(1, 2, 3, 1, 2, 3, 2), 0.0);
    EXPECT_EQ(px6_GetLastError(), static_cast<DWORD>(PX_ERR_BADARG));
    // An unknown space is an error for every input, identical or not.
    EXPECT_TRUE(px6_LabToLCH(std::vector<double>(3).data(), 1, 1, 3, std::vector<double>(3).data(), 3, 0));
    // Spaces run from 0 to 3. The return value 0.0 is the same as for identical colours, so only
    // the last error tells a caller that the call failed.
    EXPECT_EQ(px6_CompareColorsDeltaE(1, 2, 3, 4, 5, 6, 4), 0.0);
    EXPECT_EQ(px6_GetLastError(), static_cast<DWORD>(PX_ERR_BADARG));
    // Clears the error again, or the last check would pass on the one left by the call before.
    EXPECT_TRUE(px6_LabToLCH(std::vector<double>(3).data(), 1, 1, 3, std::vector<double>(3).data(), 3, 0));
    // The space has to be checked before the shortcut for identical colours, which would otherwise
    // return without recording anything.
    EXPECT_EQ(px6_CompareColorsDeltaE(1, 2, 3, 1, 2, 3, 4), 0.0);
    EXPECT_EQ(px6_GetLastError(), static_cast<DWORD>(PX_ERR_BADARG));
}

}  // namespace

namespace {

class ColourExportsPool : public ::testing::Test {
protected:
    // The pool test has its own suite, so it needs its own initialisation and does not rely on the
    // other suite having run.
    static void SetUpTestSuite() { px6_Initialize(nullptr); }
};

// Banded on the pool and on the calling thread (flag 0x100000): the same
// bytes, and the fourth destination channel untouched in both.
TEST_F(ColourExportsPool, PooledAndSingleThreadExportsAgree) {
    // 257 is prime, so the rows cannot be divided into equal bands and the uneven remainder is
    // covered too.
    const DWORD w = 33, h = 257;
    std::vector<uint8_t> rgb(w * h * 3);
    // The i / 5 term breaks the regular step of 131, so rows and bands hold different data and a
    // swapped band would show.
    for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<uint8_t>(i * 131 + i / 5);
    std::vector<double> lchPool(rgb.size()), lchSingle(rgb.size());
    ASSERT_TRUE(px6_RGBToLCH(rgb.data(), w, h, w * 3, lchPool.data(), w * 3, nullptr, nullptr, 1, 0.0, 1));
    // 0x100001 joins the single-thread bit with bit 0, the LCH variant used in the call above.
    ASSERT_TRUE(px6_RGBToLCH(rgb.data(), w, h, w * 3, lchSingle.data(), w * 3, nullptr, nullptr, 1, 0.0, 0x100001));
    // The bits are compared, with no tolerance, so splitting into bands must not change the
    // arithmetic for any pixel.
    EXPECT_EQ(std::memcmp(lchPool.data(), lchSingle.data(), lchPool.size() * sizeof(double)), 0);
    // 777 is a marker in every sample. The conversion replaces three of each four, and the loop at
    // the end finds it intact in the fourth.
    std::vector<uint16_t> rgbaPool(w * h * 4, 777), rgbaSingle(w * h * 4, 777);
    std::vector<double> xyz(rgb.size());
    ASSERT_TRUE(px6_RGBToXYZ(rgb.data(), w, h, 3, w * 3, xyz.data(), w * 3, nullptr, 1, 0.0, 0));
    ASSERT_TRUE(px6_XYZToRGB(xyz.data(), w, h, w * 3, rgbaPool.data(), 4, w * 4, nullptr, 1, 0.0, 0x200));
    // 0x100200 is 16-bit output, as above, on the calling thread.
    ASSERT_TRUE(px6_XYZToRGB(xyz.data(), w, h, w * 3, rgbaSingle.data(), 4, w * 4, nullptr, 1, 0.0, 0x100200));
    EXPECT_EQ(rgbaPool, rgbaSingle);
    for (size_t i = 3; i < rgbaPool.size(); i += 4) ASSERT_EQ(rgbaPool[i], 777) << i;
}

}  // namespace

namespace {

TEST(GrayExports, SampleTypeFlagAndErrorRecording) {
    // This suite has no fixture, so the test initialises the library itself.
    px6_Initialize(nullptr);
    uint16_t px16[3] = {65535, 65535, 65535};
    uint16_t g16 = 0;
    ASSERT_TRUE(px6_ImageToGrayScaleSingle(px16, 1, 1, 3, 3, &g16, 1, 0x200));
    // 16-bit white stays at full scale, so the weights may not lose anything here.
    EXPECT_EQ(g16, 65535);
    uint8_t px8[3] = {128, 128, 128};
    ASSERT_TRUE(px6_ImageToGrayScale(px8, 1, 1, 3, 3, 0));
    // Equal channels do not always keep their value: 128 comes out as 127 in bytes.
    EXPECT_EQ(px8[0], 127);
    uint8_t w8[3] = {10, 20, 30};
    // The weights 0, 1, 0 copy the middle channel to all three, so w8 is 20, 20, 20 from here on.
    ASSERT_TRUE(px6_ImageToGrayScaleWeighted(w8, 1, 1, 3, 3, 0.0, 1.0, 0.0, 0));
    EXPECT_EQ(w8[2], 20);
    uint8_t one = 0;
    // Reads the result of the call above, so any weights adding up to 1 give 20. Flag 0x400 is
    // taken as bytes.
    ASSERT_TRUE(px6_ImageToGrayScaleSingleWeighted(w8, 1, 1, 3, 3, &one, 1, 1.0, 0.0, 0.0, 0x400));
    EXPECT_EQ(one, 20);
    // Grey needs three colour channels, so two are refused.
    EXPECT_FALSE(px6_ImageToGrayScaleSingle(px8, 1, 1, 2, 3, &one, 1, 0));
    EXPECT_EQ(px6_GetLastError(), static_cast<DWORD>(PX_ERR_BADARG));
}

}  // namespace

namespace {

// Returning 0 tells the library to stop, so this callback cancels at the first report.
INT PX6_CALL CancelAtOnce(DWORD, DWORD, UINT_PTR) { return 0; }

TEST(HistogramExports, ProgressCancelAndSampleTypes) {
    px6_Initialize(nullptr);
    const uint16_t px16[3] = {0, 65535, 0};
    // 16-bit samples need one bin for each possible value, 65536 in all, where bytes need 256.
    std::vector<DWORD> big(65536);
    ASSERT_TRUE(px6_GetBrightnessHistogram(px16, 1, 1, 99, 3, big.data(), 0x200));
    EXPECT_EQ(big[38469], 1u);  // trunc(65535 * 0.587): 16-bit bins
    const uint8_t px8[6] = {1, 2, 3, 4, 5, 6};
    std::vector<DWORD> c0(256), c1(256);
    // One table for each channel. The samples are interleaved, so channel 1 consists of 2, 4 and
    // 6, and bin 4 counts one.
    DWORD* list[2] = {c0.data(), c1.data()};
    ASSERT_TRUE(px6_GetImageChannelHistograms(px8, 3, 1, 2, 6, list, 0));
    EXPECT_EQ(c1[4], 1u);
    px6_SetCallback(CancelAtOnce, 0);
    EXPECT_FALSE(px6_GetImageChannelHistograms(px8, 3, 1, 2, 6, list, 0));
    EXPECT_EQ(px6_GetLastError(), static_cast<DWORD>(PX_ERR_CANCELLED));
    // Must be removed before the next histogram, which would otherwise be cancelled as well.
    px6_SetCallback(nullptr, 0);
    const double d[2] = {0, 1};
    std::vector<DWORD> bins(10);
    DWORD* dl[1] = {bins.data()};
    double lo, hi;
    // The range is taken from the data, 0 to 1, and split into 10 bins. The maximum belongs to the
    // last bin, 9; dividing by the bin width alone would give index 10, past the end.
    ASSERT_TRUE(px6_GetImageChannelHistogramsDouble(d, 2, 1, 1, 2, 10, dl, &lo, &hi, 0));
    EXPECT_EQ(bins[9], 1u);
    DWORD counts[2];
    const BYTE bits[2] = {0xFF, 0xC0};
    // 10 pixels take two bytes: eight set bits in the first and two in the second. The 6 bits
    // after the row's end are not pixels.
    ASSERT_TRUE(px6_GetOneBitHistogram(bits, 10, 1, 2, counts, 0));
    EXPECT_EQ(counts[1], 10u);
    EXPECT_FALSE(px6_GetOneBitHistogram(nullptr, 10, 1, 2, counts, 0));
    EXPECT_EQ(px6_GetLastError(), static_cast<DWORD>(PX_ERR_BADARG));
}

}  // namespace

namespace {

TEST(LutExports, TableWidthFollowsTheFlags) {
    px6_Initialize(nullptr);
    std::vector<uint16_t> t16(65536);
    // Halves each value, so 60000 must become 30000. A table wrongly indexed by bytes could not
    // give that.
    for (uint32_t i = 0; i < 65536; ++i) t16[i] = static_cast<uint16_t>(i / 2);
    uint16_t px16[2] = {60000, 2};
    void* l16[1] = {t16.data()};
    ASSERT_TRUE(px6_ApplyLUTsToImage(px16, 2, 1, 1, 2, l16, 0x200));
    EXPECT_EQ(px16[0], 30000);
    std::vector<uint8_t> t8(256, 9);
    uint8_t px8[2] = {1, 2};
    void* l8[1] = {t8.data()};
    // 0x400 is read as bytes here, so the table needs just 256 entries, and one table pointer
    // serves the single channel.
    ASSERT_TRUE(px6_ApplyLUTsToImage(px8, 2, 1, 1, 2, l8, 0x400));
    EXPECT_EQ(px8[1], 9);
    uint8_t rgb[3] = {1, 2, 3};
    // Three rows of four: the identity with a zero in each fourth place, so the pixel must come
    // back unchanged.
    const double m[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
    // The tables are optional, and NULL leaves them out. The matrix is required, as the refused
    // call at the end shows.
    ASSERT_TRUE(px6_ApplyLUTAndCrossoverMatrixToRGB(rgb, 1, 1, 3, nullptr, m));
    EXPECT_EQ(rgb[2], 3);
    const std::vector<uint8_t> full(256, 255);
    uint8_t px[3] = {10, 20, 30};
    ASSERT_TRUE(px6_ApplyBrightnessLUT(px, 1, 1, 3, 3, full.data()));
    // 245 is 10 + (255 - 20): the table raises the pixel's middle level 20 to 255, and the
    // difference is added to the sample. The table's own value is not stored.
    EXPECT_EQ(px[0], 245);
    EXPECT_FALSE(px6_ApplyLUTAndCrossoverMatrixToRGB(rgb, 1, 1, 3, nullptr, nullptr));
    EXPECT_EQ(px6_GetLastError(), static_cast<DWORD>(PX_ERR_BADARG));
}

}  // namespace
