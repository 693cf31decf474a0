// The per-pixel converters and the plain functions: worked values, the
// companding curves, the guards of the integer outputs, and the grid of byte
// colours against references worked out by tests/colour/colour_reference.py.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "colour/colour_converters.h"
#include "support/test_support.h"

using namespace CPXColorConversion;

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(ColourConverters, HsvWorkedValues) {
    struct Case {
        double r, g, b, h, s, v;
    };
    // (255, 0, 128) lies 128 / 255 of 60 degrees before 360, at about 329.88, and (0.5, 0.25, 0)
    // gives 60 * 0.25 / 0.5 = 30. Greys and black take H = 0 and S = 0, where the hue formula
    // would divide by zero. V keeps the scale of the input, 255 or 0.5.
    const Case cases[] = {
        {128, 128, 128, 0, 0, 128}, {0, 0, 0, 0, 0, 0},        {255, 0, 0, 0, 1, 255},
        {0, 255, 0, 120, 1, 255},   {0, 0, 255, 240, 1, 255},  {255, 0, 128, 360 - 128 / 255.0 * 60, 1, 255},
        {0.5, 0.25, 0, 30, 1, 0.5},
    };
    const Conv_RGB_dbl_To_HSV_dbl toHsv;
    const Conv_HSV_dbl_To_RGB_dbl toRgb;
    for (const Case& c : cases) {
        double h, s, v, r, g, b;
        toHsv.Convert(c.r, c.g, c.b, &h, &s, &v);
        EXPECT_NEAR(h, c.h, 1e-9) << c.r << "," << c.g << "," << c.b;
        EXPECT_NEAR(s, c.s, 1e-12);
        EXPECT_NEAR(v, c.v, 1e-12);
        toRgb.Convert(h, s, v, &r, &g, &b);
        EXPECT_NEAR(r, c.r, 1e-9);
        EXPECT_NEAR(g, c.g, 1e-9);
        EXPECT_NEAR(b, c.b, 1e-9);
    }
    // No saturation: V in every channel, not clamped in the double form.
    double r, g, b;
    toRgb.Convert(77, 0, 300, &r, &g, &b);
    EXPECT_EQ(r, 300);
    EXPECT_EQ(g, 300);
    EXPECT_EQ(b, 300);
}

TEST(ColourConverters, HueEdgesAndByteBias) {
    const Conv_HSL_dbl_To_RGB_byte hslToRgb;
    const Conv_HSV_dbl_To_RGB_byte hsvToRgb;
    uint8_t r, g, b;
    // Hue 360 is red in both; L = 0 is black. HSV's sextants stop at 5, so
    // 360 is taken as 0, not as the magenta end of the last sextant.
    hslToRgb.Convert(360, 1, 0.5, &r, &g, &b);
    EXPECT_EQ((std::vector<int>{r, g, b}), (std::vector<int>{255, 0, 0}));
    hsvToRgb.Convert(360, 1, 255, &r, &g, &b);
    EXPECT_EQ((std::vector<int>{r, g, b}), (std::vector<int>{255, 0, 0}));
    // In the last sextant blue is 255 * 0.001 / 60 = 0.00425, too little for the added 0.05 to
    // lift it to 1.
    hsvToRgb.Convert(359.999, 1, 255, &r, &g, &b);
    EXPECT_EQ((std::vector<int>{r, g, b}), (std::vector<int>{255, 0, 0}));
    const Conv_HSV_dbl_To_RGB_dbl hsvToRgbDouble;
    double dr, dg, db;
    hsvToRgbDouble.Convert(360, 0.5, 1, &dr, &dg, &db);
    EXPECT_EQ((std::vector<double>{dr, dg, db}), (std::vector<double>{1, 0.5, 0.5}));
    hslToRgb.Convert(200, 1, 0, &r, &g, &b);
    EXPECT_EQ((std::vector<int>{r, g, b}), (std::vector<int>{0, 0, 0}));
    // Grey of 128: H = -1, and back through the 0.05 bias.
    hslToRgb.Convert(-1, 0, 128 / 255.0, &r, &g, &b);
    EXPECT_EQ(r, 128);
    // The bias boundary: 254.96 becomes 255, 254.94 becomes 254.
    struct Case {
        double v;
        int expected;
    };
    // The byte output adds 0.05 and truncates: 254.96 becomes 255.01 and so 255, 254.94 becomes
    // 254.99 and so 254. Values outside 0..255 are held at the ends, and NaN gives 0.
    const Case bias[] = {{254.96, 255}, {254.94, 254}, {0.96, 1}, {0.94, 0}, {-3, 0}, {300, 255}, {kNaN, 0}};
    for (const Case& c : bias) {
        hsvToRgb.Convert(0, 0, c.v, &r, &g, &b);
        EXPECT_EQ(r, c.expected) << c.v;
        EXPECT_EQ(b, c.expected) << c.v;
    }
}

TEST(ColourConverters, NaNAndHugeInputsNeverReachAnIntegerConversion) {
    uint8_t r, g, b;
    uint16_t w0, w1, w2;
    const double odd[] = {kNaN, 1e300, -1e300, std::numeric_limits<double>::infinity()};
    // The loop has no expectations, because converting NaN or an out-of-range double to an integer
    // is undefined in C++ and leaves no value to compare. Its calls tell most in a build that
    // reports such conversions.
    for (double v : odd) {
        Conv_HSL_dbl_To_RGB_byte().Convert(v, 1, 0.5, &r, &g, &b);
        Conv_HSV_dbl_To_RGB_byte().Convert(v, 0.5, 200, &r, &g, &b);
        Conv_HSL_dbl_To_RGB_byte().Convert(120, v, v, &r, &g, &b);
        Conv_XYZ_dbl_To_RGB_u8().Convert(v, 0.5, 0.5, &r, &g, &b);
        Conv_XYZ_dbl_To_RGB_u16().Convert(v, v, v, &w0, &w1, &w2);
        Conv_YCC_dbl_To_RGB_u8().Convert(v, 128, 128, &r, &g, &b);
        Conv_Scale_dbl_to_u16(1, 1, 1).Convert(v, v, v, &w0, &w1, &w2);
    }
    Conv_Scale_dbl_to_u16(1, 1, 1).Convert(kNaN, -5, 1e9, &w0, &w1, &w2);
    EXPECT_EQ(w0, 0);
    EXPECT_EQ(w1, 0);
    EXPECT_EQ(w2, 65535);
    Conv_XYZ_dbl_To_RGB_u8().Convert(kNaN, kNaN, kNaN, &r, &g, &b);
    EXPECT_EQ((std::vector<int>{r, g, b}), (std::vector<int>{0, 0, 0}));
}

TEST(ColourConverters, CompandingCurves) {
    struct Case {
        int mode;  // 1 sRGB, 2 L*, 3 gamma 2.2
        double in, linear;
    };
    // The cases take both pieces of the curves: sRGB 0.04 is below the limit of 0.04045 and is
    // divided by 12.92, while 0.5 gives ((0.5 + 0.055) / 1.055)^2.4. L* 0.05 is below 0.08 and is
    // scaled by 2700 / 24389. Negative inputs mirror the curve: the magnitude goes through it and
    // the sign is put back.
    const Case cases[] = {
        {1, 0.04, 0.04 / 12.92},       {1, 0.5, std::pow(0.555 / 1.055, 2.4)}, {1, 1.0, 1.0},
        {1, -0.5, -std::pow(0.555 / 1.055, 2.4)},                               {2, 0.05, 0.05 * 2700 / 24389.0},
        {2, 0.5, std::pow(0.66 / 1.16, 3)},                                     {2, -0.5, -std::pow(0.66 / 1.16, 3)},
        {3, 0.5, std::pow(0.5, 2.2)},  {3, -0.25, -std::pow(0.25, 2.2)},
    };
    for (const Case& c : cases) {
        // Only red takes the case's value. Green and blue stay fixed, and their return to 0.25 and
        // 0.75 shows that red's sign or piece of the curve does not affect them.
        double r = c.in, g = 0.25, b = 0.75;
        if (c.mode == 1) LinearizeSrgb(&r, &g, &b);
        if (c.mode == 2) LinearizeLStar(&r, &g, &b);
        if (c.mode == 3) LinearizeGamma(&r, &g, &b, 2.2);
        EXPECT_NEAR(r, c.linear, 1e-12) << c.mode << " " << c.in;
        if (c.mode == 1) CompandSrgb(&r, &g, &b);
        if (c.mode == 2) CompandLStar(&r, &g, &b);
        if (c.mode == 3) CompandGamma(&r, &g, &b, 2.2);
        EXPECT_NEAR(r, c.in, 1e-9) << c.mode << " " << c.in;
        EXPECT_NEAR(g, 0.25, 1e-9);
        EXPECT_NEAR(b, 0.75, 1e-9);
    }
    // The linear pieces on the compand side.
    double r = 0.003, g = 0.008, b = 0.0;
    // 0.003 lies below sRGB's limit of about 0.00313, and the 0.008 used next lies below the L*
    // limit of about 0.00886, so both take the linear piece.
    CompandSrgb(&r, &g, &b);
    EXPECT_DOUBLE_EQ(r, 12.92 * 0.003);
    r = 0.008;
    CompandLStar(&r, &g, &b);
    EXPECT_DOUBLE_EQ(r, 0.008 * 24389 / 2700.0);
    // Gamma <= 0 zeroes all three channels.
    for (double gamma : {0.0, -1.0, kNaN}) {
        r = 0.5, g = 0.6, b = 0.7;
        CompandGamma(&r, &g, &b, gamma);
        EXPECT_EQ(r + g + b, 0.0);
        // CompandGamma overwrote the channels in place, so they are set again; otherwise
        // LinearizeGamma would start from zeros and prove nothing.
        r = 0.5, g = 0.6, b = 0.7;
        LinearizeGamma(&r, &g, &b, gamma);
        EXPECT_EQ(r + g + b, 0.0);
    }
    // Negative first channel stays negative, the others positive.
    r = -0.5, g = 0.5, b = 0.5;
    LinearizeSrgb(&r, &g, &b);
    EXPECT_LT(r, 0);
    EXPECT_GT(g, 0);
    // Exact equality holds because -0.5 and 0.5 go through the same arithmetic and differ only in
    // the sign.
    EXPECT_EQ(r, -g);
}

TEST(ColourConverters, XyzOfWhiteAndClamping) {
    double x, y, z;
    // A null matrix selects the built-in one. White is 1 in every channel, so X, Y and Z are the
    // sums of the matrix rows, which make the D50 white point.
    Conv_RGB_u8_To_XYZ_dbl(nullptr, 0, 0).Convert(255, 255, 255, &x, &y, &z);
    EXPECT_NEAR(x, 0.96422, 1e-5);
    EXPECT_NEAR(y, 1.0, 1e-6);
    EXPECT_LE(y, 1.0);
    EXPECT_NEAR(z, 0.82521, 1e-5);
    double l, a, b;
    Conv_XYZ_dbl_To_Lab_dbl(nullptr).Convert(x, y, z, &l, &a, &b);
    EXPECT_NEAR(l, 100.0, 1e-4);
    EXPECT_GT(std::fabs(a) + std::fabs(b), 1.0);  // D50 matrix against the D65 white
    // A caller's matrix that overshoots is clamped to 0..1.
    const double twice[9] = {2, 0, 0, 0, 2, 0, 0, 0, -1};
    // Red gives 2 * 1 = 2 and is held at 1, green gives about 0.50001 and passes, and the -1 in
    // the last row makes Z negative, so it is held at 0.
    Conv_RGB_u16_To_XYZ_dbl(twice, 0, 0).Convert(65535, 16384, 100, &x, &y, &z);
    EXPECT_EQ(x, 1.0);
    EXPECT_NEAR(y, 2 * 16384 / 65535.0, 1e-12);
    EXPECT_EQ(z, 0.0);
    // XYZ to RGB truncates after clamping: 0.5 of 65535 is 32767.5 -> 32767.
    const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    uint16_t w0, w1, w2;
    Conv_XYZ_dbl_To_RGB_u16(identity, 0, 0).Convert(0.5, 1.7, -0.2, &w0, &w1, &w2);
    EXPECT_EQ(w0, 32767);
    EXPECT_EQ(w1, 65535);
    EXPECT_EQ(w2, 0);
    uint8_t r8, g8, b8;
    // Companding 3 with gamma 1 leaves the values as they are: 0.999 * 255 = 254.745 is cut to
    // 254, and 127.5 to 127.
    Conv_XYZ_dbl_To_RGB_u8(identity, 3, 1.0).Convert(0.999, 0.5, 0.0, &r8, &g8, &b8);
    EXPECT_EQ(r8, 254);
    EXPECT_EQ(g8, 127);
}

// The byte form's table of linear values gives exactly the results of the
// contained double converter, for every mode and every byte.
TEST(ColourConverters, ByteToXyzMatchesTheDoubleConverterExactly) {
    struct Mode {
        int32_t companding;
        double gamma;
    };
    // Gamma -1 with companding 3 is the case that zeroes the channels. 7 is none of the modes 0 to
    // 3, so the table and the double converter must agree on an unknown mode too.
    const Mode modes[] = {{0, 0}, {1, 0}, {2, 0}, {3, 2.2}, {3, 0.45}, {3, -1}, {7, 1}};
    const double custom[9] = {0.5, 0.2, 0.1, 0.3, 0.6, 0.1, 0.0, 0.1, 0.9};
    for (const double* matrix : {static_cast<const double*>(nullptr), custom})
        for (const Mode& m : modes) {
            const Conv_RGB_u8_To_XYZ_dbl bytes(matrix, m.companding, m.gamma);
            for (int v = 0; v < 256; ++v) {
                // 7 is odd, so v * 7 modulo 256 takes every byte value once in another order, as
                // 255 - v does. Each channel thus runs through all 256 values: v = 37 gives 37,
                // 218 and 3.
                const uint8_t r = static_cast<uint8_t>(v), g = static_cast<uint8_t>(255 - v),
                              b = static_cast<uint8_t>(v * 7);
                double x1, y1, z1, x2, y2, z2;
                bytes.Convert(r, g, b, &x1, &y1, &z1);
                bytes.inner.Convert(r, g, b, &x2, &y2, &z2);
                ASSERT_EQ(x1, x2) << m.companding << " " << v;
                ASSERT_EQ(y1, y2) << m.companding << " " << v;
                ASSERT_EQ(z1, z2) << m.companding << " " << v;
            }
        }
}

TEST(ColourConverters, LabLuvLchWorkedValues) {
    double l, u, v, x, y, z;
    const Conv_XYZ_dbl_To_Luv_dbl toLuv(nullptr);
    // Black makes X + 15Y + 3Z zero, the divisor of u' and v', so this input must give zeros and
    // not NaN.
    toLuv.Convert(0, 0, 0, &l, &u, &v);
    EXPECT_EQ(l, 0.0);
    EXPECT_EQ(u, 0.0);
    EXPECT_EQ(v, 0.0);
    // Luv and Lab round trips for a few colours and white points.
    const double d50[3] = {0.96422, 1.0, 0.82521};
    // The third colour has Y = 0.005, below the limit of about 0.00886 where L changes from the
    // cube root to its linear piece. The way back must pick the same piece for the round trip to
    // hold.
    const double xyz[][3] = {{0.2, 0.3, 0.4}, {0.9, 0.95, 1.0}, {0.004, 0.005, 0.002}, {0.5, 0.2, 0.05}};
    for (const double* white : {static_cast<const double*>(nullptr), d50}) {
        const Conv_XYZ_dbl_To_Luv_dbl luvOut(white);
        const Conv_Luv_dbl_To_XYZ_dbl luvIn(white);
        const Conv_XYZ_dbl_To_Lab_dbl labOut(white);
        const Conv_Lab_dbl_To_XYZ_dbl labIn(white);
        for (const auto& c : xyz) {
            luvOut.Convert(c[0], c[1], c[2], &l, &u, &v);
            luvIn.Convert(l, u, v, &x, &y, &z);
            EXPECT_NEAR(x, c[0], 1e-9);
            EXPECT_NEAR(y, c[1], 1e-9);
            EXPECT_NEAR(z, c[2], 1e-9);
            // From here on u and v hold the a and b of Lab.
            labOut.Convert(c[0], c[1], c[2], &l, &u, &v);
            labIn.Convert(l, u, v, &x, &y, &z);
            EXPECT_NEAR(x, c[0], 1e-9);
            EXPECT_NEAR(y, c[1], 1e-9);
            EXPECT_NEAR(z, c[2], 1e-9);
        }
    }
    // v' = 0 (L = 0 with v = -13 L v'n is unreachable, so force it through
    // a v that cancels v'n) gives X = Z = 0, not a division by zero.
    const Conv_Luv_dbl_To_XYZ_dbl luvIn(nullptr);
    const double* w = kDefaultWhitePoint;
    const double vn = 9 * w[1] / (w[0] + 15 * w[1] + 3 * w[2]);
    // v' is v / (13 L) + v'n, and with v = -13 * 50 * v'n the two terms cancel to 0.
    luvIn.Convert(50, 10, -13 * 50 * vn, &x, &y, &z);
    EXPECT_EQ(x, 0.0);
    EXPECT_EQ(z, 0.0);
    EXPECT_TRUE(std::isfinite(y));
    // LCH hue angles.
    const Conv_Lab_dbl_To_LCH_dbl toLch;
    double c, h;
    toLch.Convert(40, 0, -10, &l, &c, &h);
    // The hue is the angle of (a, b) in radians, within -pi to pi: b = -10 gives -pi / 2 and is
    // not moved up to 3 pi / 2.
    EXPECT_DOUBLE_EQ(h, -kPi / 2);
    EXPECT_DOUBLE_EQ(c, 10);
    toLch.Convert(40, -10, 0, &l, &c, &h);
    EXPECT_DOUBLE_EQ(h, kPi);
    double a, b;
    Conv_LCH_dbl_To_Luv_dbl().Convert(40, 10, kPi / 2, &l, &a, &b);
    // The cosine of pi / 2 is not exactly 0 in double, so this needs a tolerance.
    EXPECT_NEAR(a, 0, 1e-12);
    EXPECT_NEAR(b, 10, 1e-12);
}

TEST(ColourConverters, YccAndScaleConverters) {
    double y, cb, cr;
    Conv_RGB_u8_To_YCC_dbl().Convert(255, 255, 255, &y, &cb, &cr);
    EXPECT_NEAR(y, 255, 1e-9);
    EXPECT_NEAR(cb, 128, 1e-9);
    EXPECT_NEAR(cr, 128, 1e-9);
    float fy, fcb, fcr;
    Conv_RGB_u8_To_YCC_flt().Convert(10, 200, 30, &fy, &fcb, &fcr);
    Conv_RGB_u8_To_YCC_dbl().Convert(10, 200, 30, &y, &cb, &cr);
    // The float form must equal the double result narrowed at the end; arithmetic done in float
    // throughout could differ in the last bits.
    EXPECT_EQ(fy, static_cast<float>(y));
    EXPECT_EQ(fcr, static_cast<float>(cr));
    // Every byte colour of a coarse grid comes back within one step (the
    // back conversion truncates, with no bias).
    const Conv_YCC_dbl_To_RGB_u8 back;
    for (int r = 0; r < 256; r += 15)
        for (int g = 0; g < 256; g += 15)
            for (int b = 0; b < 256; b += 15) {
                Conv_RGB_u8_To_YCC_dbl().Convert(r, g, b, &y, &cb, &cr);
                uint8_t r2, g2, b2;
                back.Convert(y, cb, cr, &r2, &g2, &b2);
                EXPECT_LE(std::abs(r2 - r), 1);
                EXPECT_LE(std::abs(g2 - g), 1);
                EXPECT_LE(std::abs(b2 - b), 1);
            }
    uint8_t r8, g8, b8;
    Conv_YCC_flt_To_RGB_u8().Convert(300.f, 128.f, 400.f, &r8, &g8, &b8);
    EXPECT_EQ(r8, 255);
    // Scale: truncation, clamping at 0.
    uint16_t w0, w1, w2;
    // Each channel has its own scale: -1 * 100 is held at 0, and 0.50005 * 10000 = 5000.5 is cut
    // to 5000.
    Conv_Scale_dbl_to_u16(100, 10000, 10000).Convert(-1, 0.50005, 1.2, &w0, &w1, &w2);
    EXPECT_EQ(w0, 0);
    EXPECT_EQ(w1, 5000);
    EXPECT_EQ(w2, 12000);
}

TEST(ColourConverters, ChainsGiveTheSameResultAsTheirSteps) {
    const Conv_RGB_u8_To_XYZ_dbl toXyz(nullptr, 1, 0);
    const Conv_XYZ_dbl_To_Lab_dbl toLab(nullptr);
    const Conv_Lab_dbl_To_LCH_dbl toLch;
    const Conv_Chain3<uint8_t, double, double, double> chain(&toXyz, &toLab, &toLch);
    const auto direct = MakeChain3(&toXyz, &toLab, &toLch);
    // Calls through this reference go by the base interface, which knows only the input and output
    // types, while direct is called on the type that MakeChain3 returns. Both run the same steps
    // in the same order, so the results are compared exactly.
    const CPXColorConverterT<uint8_t, double>& viaBase = chain;
    for (int v = 0; v < 256; v += 5) {
        double x, y, z, l, a, b, L, c, h, L2, c2, h2, L3, c3, h3;
        toXyz.Convert(v, 255 - v, v / 2, &x, &y, &z);
        toLab.Convert(x, y, z, &l, &a, &b);
        toLch.Convert(l, a, b, &L, &c, &h);
        viaBase.Convert(v, 255 - v, v / 2, &L2, &c2, &h2);
        direct.Convert(v, 255 - v, v / 2, &L3, &c3, &h3);
        EXPECT_EQ(L, L2);
        EXPECT_EQ(c, c2);
        EXPECT_EQ(h, h2);
        EXPECT_EQ(L, L3);
        EXPECT_EQ(c, c3);
        EXPECT_EQ(h, h3);
    }
}

TEST(ColourConverters, HsvByteRoundTripOfEveryColour) {
    const Conv_RGB_byte_To_HSV_dbl toHsv;
    const Conv_HSV_dbl_To_RGB_byte toRgb;
    uint32_t failures = 0, first = 0;
    for (uint32_t v = 0; v < (1u << 24); ++v) {
        const uint8_t r = static_cast<uint8_t>(v), g = static_cast<uint8_t>(v >> 8), b = static_cast<uint8_t>(v >> 16);
        double h, s, val;
        toHsv.Convert(r, g, b, &h, &s, &val);
        uint8_t r2, g2, b2;
        toRgb.Convert(h, s, val, &r2, &g2, &b2);
        // Failures are counted and only the first colour is kept, so a fault prints one message
        // and not up to 16777216. Red is the low byte of the printed number: 0x0000FF is pure red.
        if ((r2 != r || g2 != g || b2 != b) && failures++ == 0) first = v;
    }
    EXPECT_EQ(failures, 0u) << "first failing colour 0x" << std::hex << first;
}

// ---- against the independent references ----

struct Reference {
    int r, g, b;
    double v[3];
};

std::vector<Reference> LoadReference(const std::string& mode) {
    std::vector<Reference> rows;
    const std::string command = "/usr/bin/python3 " PX6_TEST_DATA_DIR "/../colour/colour_reference.py " + mode;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return rows;
    Reference ref{};
    // Reading stops at the end of the output or at the first line that does not hold six numbers.
    // The exit status from pclose is dropped, so a script that breaks shows only as too few rows.
    while (std::fscanf(pipe, "%d %d %d %lf %lf %lf", &ref.r, &ref.g, &ref.b, &ref.v[0], &ref.v[1], &ref.v[2]) == 6)
        rows.push_back(ref);
    pclose(pipe);
    return rows;
}

bool HaveNumpy() { return pxtest::RunCommand("/usr/bin/python3 -c 'import numpy' >/dev/null 2>&1"); }

TEST(ColourConverters, AgreeWithTheIndependentReferences) {
    if (!pxtest::HaveTool("/usr/bin/python3") || !HaveNumpy()) GTEST_SKIP() << "needs /usr/bin/python3 with numpy";
    struct Mode {
        const char* name;
        const CPXColorConverterT<uint8_t, double>* converter;
        double tolerance;
        bool angle;  // the first output is a hue in degrees
    };
    const Conv_RGB_byte_To_HSL_dbl hsl;
    const Conv_RGB_byte_To_HSV_dbl hsv;
    const Conv_RGB_u8_To_XYZ_dbl xyzSrgb(nullptr, 1, 0), xyzNone(nullptr, 0, 0), xyzLStar(nullptr, 2, 0);
    const Conv_XYZ_dbl_To_Lab_dbl toLab(nullptr);
    const Conv_XYZ_dbl_To_Luv_dbl toLuv(nullptr);
    const Conv_Lab_dbl_To_LCH_dbl toLch;
    // The chains take the addresses of these locals, so the steps are declared first and outlive
    // every use of the chains.
    const auto lab = MakeChain2(&xyzSrgb, &toLab);
    const auto luv = MakeChain2(&xyzNone, &toLuv);
    const auto lch = MakeChain3(&xyzLStar, &toLab, &toLch);
    const Conv_RGB_u8_To_YCC_dbl ycc;
    const Mode modes[] = {
        {"hls", &hsl, 1e-9, true},      {"hsv", &hsv, 1e-9, true},       {"lab-srgb", &lab, 1e-7, false},
        {"luv-none", &luv, 1e-7, false}, {"lch-lstar", &lch, 1e-7, false}, {"ycc", &ycc, 0.1, false},
    };
    for (const Mode& mode : modes) {
        const std::vector<Reference> rows = LoadReference(mode.name);
        // OpenCV's bindings are optional; its float YCrCb uses rounded
        // coefficients of its own (0.713, 0.564), within 0.1 of ours.
        if (std::string(mode.name) == "ycc" && rows.empty()) continue;
        // 729 is 9 * 9 * 9. Checking the count first keeps an empty or cut-short reference from
        // passing with few or no comparisons.
        ASSERT_EQ(rows.size(), 729u) << mode.name;
        for (const Reference& ref : rows) {
            double out[3];
            mode.converter->Convert(ref.r, ref.g, ref.b, &out[0], &out[1], &out[2]);
            for (int i = 0; i < 3; ++i) {
                // For a hue of 359.9999 against 0 this difference is 359.9999, and the step below
                // turns it into 360 - 359.9999 = 0.0001.
                double diff = std::fabs(out[i] - ref.v[i]);
                // A hue next to 0 may come out as 360 - tiny in one of them;
                // an LCH hue of an achromatic colour is arbitrary.
                if (mode.angle && i == 0) diff = std::fmin(diff, std::fabs(360 - diff));
                if (std::string(mode.name) == "lch-lstar" && i == 2 && ref.v[1] < 1e-9) diff = 0;
                EXPECT_LE(diff, mode.tolerance) << mode.name << " " << ref.r << "," << ref.g << "," << ref.b << " #" << i;
            }
        }
    }
}

}  // namespace
