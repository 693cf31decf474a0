// The tone and colour-adjustment exports through the public header: each
// records its failures under its own name and 0 on success, the 16-bit
// flag paths, the spline export's refusals, the stretch-table export, and
// which operations report progress and can be cancelled.
#include <gtest/gtest.h>

#include <px6.h>

#include "api_test_support.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {

// None of these operations uses the worker pool, so the suite does not
// start it.
class ToneExports : public ::testing::Test {
protected:
    // The callbacks are library-wide and carry addresses of the fixture's log or of a test's local
    // vector, so they must not stay set for the next test.
    void TearDown() override {
        px6_SetCallback(nullptr, 0);
        px6_SetErrorCallback(nullptr, 0);
    }
    // Starts a fresh log and installs it. The default lets an operation run to its end, while 0
    // stops it at its first report.
    void Watch(int cancelAfter = -1) {
        log.calls.clear();
        log.cancelAfter = cancelAfter;
        px6_SetCallback(pxtest::LogProgress, reinterpret_cast<UINT_PTR>(&log));
    }
    // Its address is the callback's user value, so it has to live as long as the callback is set.
    pxtest::ProgressLog log;
};

// Takes down the name for failures only. The user value is the address of the vector that receives
// it.
void PX6_CALL CollectErrorNames(DWORD code, const char* name, UINT_PTR user) {
    if (code) reinterpret_cast<std::vector<std::string>*>(user)->push_back(name);
}

// Runs each export once with a bad argument and once with good ones. The order matters: the
// failure leaves an error behind, which the success then has to clear to 0.
TEST_F(ToneExports, EveryExportRecordsItsFailureUnderItsNameAndClearsOnSuccess) {
    std::vector<std::string> names;
    px6_SetErrorCallback(CollectErrorNames, reinterpret_cast<UINT_PTR>(&names));
    // One row of four pixels, three bytes each. The good calls change it in place and later ones
    // work on the result, so no pixel values are checked here.
    BYTE px[12] = {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120};
    BYTE out[12];
    DWORD counts[256] = {};
    // A histogram of four pixels, all at level 7, matching the total of 4 passed to the stretch
    // table call.
    counts[7] = 4;
    BYTE table[256];
    const double c[4] = {0, 1, 2, 3};
    double o[4];
    const RECT area = {0, 0, 4, 1};
    // Both calls share one parameter list, so lambdas without captures fit every export and each
    // picks the arguments it needs.
    struct Call {
        const char* name;
        BOOL (*bad)(BYTE*, BYTE*, DWORD*, BYTE*, const double*, double*, const RECT*);
        BOOL (*good)(BYTE*, BYTE*, DWORD*, BYTE*, const double*, double*, const RECT*);
    };
    // The bad calls cover null images, tables and areas, unusable pixel sizes, a spline order of
    // 0, a white point of 0 and the cut-off pair 60 and 50. Each is refused with a bad argument
    // and not merely ignored.
    const Call calls[] = {
        {"px6_Get3DSplinePoints",
         [](BYTE*, BYTE*, DWORD*, BYTE*, const double* c, double* o, const RECT*) {
             return px6_Get3DSplinePoints(4, 4, 0, c, c, c, o, o, o);
         },
         [](BYTE*, BYTE*, DWORD*, BYTE*, const double* c, double* o, const RECT*) {
             return px6_Get3DSplinePoints(4, 4, 2, c, c, c, o, o, o);
         }},
        {"px6_AdjustBrightnessContrast",
         [](BYTE* p, BYTE*, DWORD*, BYTE*, const double*, double*, const RECT*) {
             return px6_AdjustBrightnessContrast(p, 4, 1, 5, 12, 0.1, 0.1, 0.5, 1, 0);
         },
         [](BYTE* p, BYTE*, DWORD*, BYTE*, const double*, double*, const RECT*) {
             return px6_AdjustBrightnessContrast(p, 4, 1, 3, 12, 0.1, 0.1, 0.5, 0, 0);
         }},
        {"px6_AdjustGamma",
         [](BYTE* p, BYTE*, DWORD*, BYTE*, const double*, double*, const RECT*) {
             return px6_AdjustGamma(p, 4, 1, 0, 12, 2.0, 0);
         },
         [](BYTE* p, BYTE*, DWORD*, BYTE*, const double*, double*, const RECT*) {
             return px6_AdjustGamma(p, 4, 1, 3, 12, 2.0, 0);
         }},
        {"px6_HistogramEqualizeImage",
         [](BYTE*, BYTE*, DWORD*, BYTE*, const double*, double*, const RECT*) {
             return px6_HistogramEqualizeImage(nullptr, 4, 1, 3, 12, 0, 255, 7);
         },
         [](BYTE* p, BYTE*, DWORD*, BYTE*, const double*, double*, const RECT*) {
             return px6_HistogramEqualizeImage(p, 4, 1, 3, 12, 0, 255, 7);
         }},
        {"px6_HistogramSpecification",
         [](BYTE* p, BYTE*, DWORD*, BYTE*, const double*, double*, const RECT*) {
             return px6_HistogramSpecification(p, 4, 1, 3, 12, nullptr, 7);
         },
         [](BYTE* p, BYTE*, DWORD* k, BYTE*, const double*, double*, const RECT*) {
             // The histogram serves as the target here; the bad call above passes null in its
             // place.
             return px6_HistogramSpecification(p, 4, 1, 3, 12, k, 7);
         }},
        {"px6_BrightnessHistogramEqualizeImage",
         [](BYTE* p, BYTE*, DWORD*, BYTE*, const double*, double*, const RECT*) {
             return px6_BrightnessHistogramEqualizeImage(p, 4, 1, 2, 12, 0, 255, 0);
         },
         [](BYTE* p, BYTE*, DWORD*, BYTE*, const double*, double*, const RECT*) {
             return px6_BrightnessHistogramEqualizeImage(p, 4, 1, 3, 12, 0, 255, 0);
         }},
        {"px6_GetStretchedHistogramLUT",
         [](BYTE*, BYTE*, DWORD* k, BYTE*, const double*, double*, const RECT*) {
             return px6_GetStretchedHistogramLUT(k, 4, 0, 0, 0, nullptr, 0);
         },
         [](BYTE*, BYTE*, DWORD* k, BYTE* t, const double*, double*, const RECT*) {
             return px6_GetStretchedHistogramLUT(k, 4, 0, 0, 0, t, 0);
         }},
        {"px6_HistogramStretchImage",
         [](BYTE* p, BYTE*, DWORD*, BYTE*, const double*, double*, const RECT*) {
             return px6_HistogramStretchImage(p, 4, 1, 3, 12, 60, 50, 0, 7);
         },
         [](BYTE* p, BYTE*, DWORD*, BYTE*, const double*, double*, const RECT*) {
             return px6_HistogramStretchImage(p, 4, 1, 3, 12, 1, 1, 0, 7);
         }},
        {"px6_BrightnessHistogramStretchImage",
         [](BYTE* p, BYTE*, DWORD*, BYTE*, const double*, double*, const RECT*) {
             return px6_BrightnessHistogramStretchImage(p, 4, 1, 3, 12, 60, 50, 0, 0);
         },
         [](BYTE* p, BYTE*, DWORD*, BYTE*, const double*, double*, const RECT*) {
             return px6_BrightnessHistogramStretchImage(p, 4, 1, 3, 12, 1, 1, 0, 0x200);
         }},
        {"px6_SaturationHistogramStretchImage",
         [](BYTE* p, BYTE*, DWORD*, BYTE*, const double*, double*, const RECT*) {
             return px6_SaturationHistogramStretchImage(p, 4, 1, 3, 12, 60, 50, 0, 0);
         },
         [](BYTE* p, BYTE*, DWORD*, BYTE*, const double*, double*, const RECT*) {
             return px6_SaturationHistogramStretchImage(p, 4, 1, 3, 12, 1, 1, 0, 0);
         }},
        {"px6_ModifyImageSaturation",
         [](BYTE* p, BYTE*, DWORD*, BYTE*, const double*, double*, const RECT*) {
             return px6_ModifyImageSaturation(p, 4, 1, 2, 12, 0.5);
         },
         [](BYTE* p, BYTE*, DWORD*, BYTE*, const double*, double*, const RECT*) {
             return px6_ModifyImageSaturation(p, 4, 1, 3, 12, 0.5);
         }},
        {"px6_Vibrance",
         [](BYTE*, BYTE*, DWORD*, BYTE*, const double*, double*, const RECT*) {
             return px6_Vibrance(nullptr, 4, 1, 3, 12, 0.5, 0);
         },
         [](BYTE* p, BYTE*, DWORD*, BYTE*, const double*, double*, const RECT*) {
             return px6_Vibrance(p, 4, 1, 3, 12, 0.5, 0);
         }},
        {"px6_SimpleWhitePointCorrection",
         [](BYTE* p, BYTE*, DWORD*, BYTE*, const double*, double*, const RECT*) {
             // Channels are scaled by top level over white point, so a white point of 0 would mean
             // dividing by zero.
             return px6_SimpleWhitePointCorrection(p, 4, 1, 3, 12, 200, 0, 200, 0);
         },
         [](BYTE* p, BYTE*, DWORD*, BYTE*, const double*, double*, const RECT*) {
             return px6_SimpleWhitePointCorrection(p, 4, 1, 3, 12, 200, 210, 220, 0);
         }},
        {"px6_ApplyRedEyeFilter",
         [](BYTE* p, BYTE*, DWORD*, BYTE*, const double*, double*, const RECT*) {
             return px6_ApplyRedEyeFilter(p, 4, 1, nullptr, 50, 80);
         },
         [](BYTE* p, BYTE*, DWORD*, BYTE*, const double*, double*, const RECT* a) {
             return px6_ApplyRedEyeFilter(p, 4, 1, a, 50, 80);
         }},
        {"px6_NormalizedDifferenceImage",
         [](BYTE* p, BYTE*, DWORD*, BYTE*, const double*, double*, const RECT*) {
             return px6_NormalizedDifferenceImage(p, nullptr, 4, 1, 3, 12, p, 0);
         },
         [](BYTE* p, BYTE* q, DWORD*, BYTE*, const double*, double*, const RECT*) {
             // The second image is also passed as the destination, so this covers writing the
             // result over an input.
             return px6_NormalizedDifferenceImage(p, q, 4, 1, 3, 12, q, 0);
         }},
        {"px6_BlendSolidColor",
         [](BYTE*, BYTE*, DWORD*, BYTE*, const double*, double*, const RECT*) {
             return px6_BlendSolidColor(nullptr, 4, 1, 12, 0xFF, 0.5, 0);
         },
         [](BYTE* p, BYTE*, DWORD*, BYTE*, const double*, double*, const RECT*) {
             return px6_BlendSolidColor(p, 4, 1, 12, 0xFF, 0.5, 0);
         }},
    };
    std::vector<std::string> expected;
    for (const Call& call : calls) {
        // Emptied for each export, so the list compared below holds the names from this bad call
        // alone.
        names.clear();
        EXPECT_FALSE(call.bad(px, out, counts, table, c, o, &area)) << call.name;
        EXPECT_EQ(px6_GetLastError(), static_cast<DWORD>(PX_ERR_BADARG)) << call.name;
        // Exactly one entry is expected: a failure is reported once, under the export's own name,
        // even if the work is done by inner functions.
        EXPECT_EQ(names, std::vector<std::string>{call.name});
        EXPECT_TRUE(call.good(px, out, counts, table, c, o, &area)) << call.name;
        EXPECT_EQ(px6_GetLastError(), 0u) << call.name << " records 0 on success";
    }
}

TEST_F(ToneExports, SplinePointsAndTheirRefusals) {
    // The x and y values both run from 0 to 255, as for a tone curve, and z stays 0.
    const double xs[5] = {0, 40, 128, 200, 255}, ys[5] = {0, 10, 128, 240, 255}, zs[5] = {};
    double ox[256], oy[256], oz[256];
    ASSERT_TRUE(px6_Get3DSplinePoints(256, 5, 4, xs, ys, zs, ox, oy, oz));
    // The ends are compared exactly: the curve has to start on the first control point and finish
    // on the last one without rounding error.
    EXPECT_EQ(ox[0], 0.0);
    EXPECT_EQ(ox[255], 255.0);
    EXPECT_EQ(oy[255], 255.0);
    struct Case {
        DWORD outCount, controlCount, order;
    };
    // Refused are an order of 0, an order that is not below the number of control points (3 of 3,
    // 9 for 4), and fewer than two output points. The accepted call above has order 4 with 5
    // points.
    for (const Case& k : {Case{256, 5, 0}, Case{256, 3, 3}, Case{256, 4, 9}, Case{1, 5, 4}, Case{0, 5, 4}}) {
        EXPECT_FALSE(px6_Get3DSplinePoints(k.outCount, k.controlCount, k.order, xs, ys, zs, ox, oy, oz));
        EXPECT_EQ(px6_GetLastError(), static_cast<DWORD>(PX_ERR_BADARG))
            << k.outCount << ' ' << k.controlCount << ' ' << k.order;
    }
    // A single missing output array is enough for a refusal, even with valid counts and order.
    EXPECT_FALSE(px6_Get3DSplinePoints(16, 5, 4, xs, ys, zs, ox, nullptr, oz));
    EXPECT_EQ(px6_GetLastError(), static_cast<DWORD>(PX_ERR_BADARG));
}

TEST_F(ToneExports, SixteenBitPaths) {
    // Equalisation of channel 0 only.
    WORD img[4] = {1000, 5, 1001, 5};
    // 0x200 selects 16-bit samples and the low bit channel 0. Two pixels of two channels make a
    // stride of 4 words.
    ASSERT_TRUE(px6_HistogramEqualizeImage(img, 2, 1, 2, 4, 0, 65535, 0x201));
    // Levels 1000 and 1001 hold one pixel each, so the running shares are 1/2 and 1: half of 65535
    // is cut to 32767, and the full share gives 65535. Channel 1 is not selected and keeps its 5.
    EXPECT_EQ(img[0], 32767);
    EXPECT_EQ(img[2], 65535);
    EXPECT_EQ(img[1], 5);
    // Stretch with a 16-bit midpoint of 300 (not its low 8 bits).
    WORD span[3] = {0, 300, 65535};
    // 0x100 switches the midpoint on, next to 0x200 for 16 bits and 1 for the channel. Level 300
    // then lands in the middle of the range; cut to 8 bits it would be 44, and level 300 would
    // come out above the middle.
    ASSERT_TRUE(px6_HistogramStretchImage(span, 3, 1, 1, 3, 0, 0, 300, 0x301));
    EXPECT_EQ(span[1], 32767);
    // The table path needs one entry for each of the 65536 levels, in the histogram as well as in
    // the table. The two counted pixels sit at the ends, so nothing but the midpoint bends the
    // curve.
    std::vector<DWORD> counts(65536, 0);
    counts[0] = counts[65535] = 1;
    std::vector<WORD> table(65536);
    ASSERT_TRUE(px6_GetStretchedHistogramLUT(counts.data(), 2, 0, 0, 300, table.data(), 0x300));
    EXPECT_EQ(table[300], 32767);
    EXPECT_EQ(table[65535], 65535);
    // Matching to a target at the top level.
    std::vector<DWORD> top(65536, 0);
    // The target's running share is 0 up to level 65534 and jumps to 1 at 65535.
    top[65535] = 3;
    WORD matched[3] = {10, 20, 20};  // a share of 1/3 at 10 is nearer 0 than 1
    ASSERT_TRUE(px6_HistogramSpecification(matched, 3, 1, 1, 3, top.data(), 0x201));
    // Of all the levels that share the target value 0, the highest one is taken, which gives 65534
    // and not 0. The two pixels at 20 bring the share to 1 and go to the top.
    EXPECT_EQ(matched[0], 65534);
    EXPECT_EQ(matched[1], 65535);
    WORD white[3] = {30000, 20000, 65535};
    // The white points apply to the channels in order. 30000 of 60000 and 20000 of 40000 are both
    // one half and give 32767, while 65535 of 65535 stays at the top.
    ASSERT_TRUE(px6_SimpleWhitePointCorrection(white, 1, 1, 3, 3, 60000, 40000, 65535, 0x200));
    EXPECT_EQ(white[0], 32767);
    EXPECT_EQ(white[1], 32767);
    EXPECT_EQ(white[2], 65535);
}

TEST_F(ToneExports, StretchTableRefusesMissingArrays) {
    DWORD counts[256] = {};
    BYTE table[256];
    // The histogram is missing here; a missing table is refused in the first test of this suite.
    EXPECT_FALSE(px6_GetStretchedHistogramLUT(nullptr, 1, 0, 0, 0, table, 0));
    EXPECT_EQ(px6_GetLastError(), static_cast<DWORD>(PX_ERR_BADARG));
    // One pixel at each level from 50 to 200, which makes the total of 151 passed below.
    for (int i = 50; i <= 200; ++i) counts[i] = 1;
    ASSERT_TRUE(px6_GetStretchedHistogramLUT(counts, 151, 0, 0, 0, table, 0));
    // With no cut-off the lowest used level is not pulled down to 0. Levels 50 and 200 are both
    // scaled up from zero by about 1.27, to 63 and 254.
    EXPECT_EQ(table[50], 63);
    EXPECT_EQ(table[200], 254);
    // midLevel counts only with 0x100. The call above passes the same 0 without the flag; with it,
    // level 0 is moved to the middle of the range.
    ASSERT_TRUE(px6_GetStretchedHistogramLUT(counts, 151, 0, 0, 0, table, 0x100));
    EXPECT_EQ(table[0], 127) << "midLevel 0";
}

// Each operation runs twice on the same picture, once to count its reports and once to be stopped
// at the first of them.
TEST_F(ToneExports, ProgressAndCancellation) {
    const DWORD w = 4, h = 5;
    // Four pixels by five rows of three bytes, so an operation that reports once a row makes five
    // reports.
    std::vector<BYTE> base(w * h * 3);
    for (size_t i = 0; i < base.size(); ++i) base[i] = static_cast<BYTE>(i * 13);
    struct Case {
        const char* name;
        BOOL (*run)(BYTE*);
        // 0 marks an operation that reports nothing; its total is not looked at.
        size_t reports;  // with nothing cancelled
        DWORD total;
    };
    // Most operations report once for each row. Equalising and the plain stretch go by channel:
    // mask 5 selects channels 0 and 2, which gives two reports while the total stays at 3, and
    // mask 7 gives three of three.
    const Case cases[] = {
        {"gamma", [](BYTE* p) { return px6_AdjustGamma(p, 4, 5, 3, 12, 2.0, 0); }, 5, 5},
        {"linear contrast", [](BYTE* p) { return px6_AdjustBrightnessContrast(p, 4, 5, 3, 12, 0, 0.4, 0, 2, 0); }, 5, 5},
        {"mean contrast",
         [](BYTE* p) { return px6_AdjustBrightnessContrast(p, 4, 5, 3, 12, 0, 0.4, 0, 2, 0x100); }, 5, 5},
        {"equalise", [](BYTE* p) { return px6_HistogramEqualizeImage(p, 4, 5, 3, 12, 0, 255, 5); }, 2, 3},
        {"match to a target",
         [](BYTE* p) {
             // A flat target adds up to 256 while the picture has 20 pixels, and no total is
             // passed, so matching has to work on shares and not on raw counts.
             static DWORD flat[256];
             for (DWORD& v : flat) v = 1;
             return px6_HistogramSpecification(p, 4, 5, 3, 12, flat, 1);  // per row of the table's application
         },
         5, 5},
        {"stretch", [](BYTE* p) { return px6_HistogramStretchImage(p, 4, 5, 3, 12, 1, 1, 0, 7); }, 3, 3},
        {"mean stretch", [](BYTE* p) { return px6_BrightnessHistogramStretchImage(p, 4, 5, 3, 12, 1, 1, 0, 0); }, 5, 5},
        {"lightness stretch",
         [](BYTE* p) { return px6_BrightnessHistogramStretchImage(p, 4, 5, 3, 12, 1, 1, 0, 0x200); }, 5, 5},
        {"saturation stretch",
         [](BYTE* p) { return px6_SaturationHistogramStretchImage(p, 4, 5, 3, 12, 1, 1, 0, 0); }, 5, 5},
        {"saturation", [](BYTE* p) { return px6_ModifyImageSaturation(p, 4, 5, 3, 12, 1.5); }, 5, 5},
        {"blend", [](BYTE* p) { return px6_BlendSolidColor(p, 4, 5, 12, 0xFF, 0.5, 0); }, 5, 5},
        {"brightness equalise",
         [](BYTE* p) { return px6_BrightnessHistogramEqualizeImage(p, 4, 5, 3, 12, 0, 255, 0); }, 0, 0},
        {"vibrance", [](BYTE* p) { return px6_Vibrance(p, 4, 5, 3, 12, 0.7, 0); }, 0, 0},
        {"smooth lightness",
         [](BYTE* p) { return px6_AdjustBrightnessContrast(p, 4, 5, 3, 12, 0.2, 0.4, 0.5, 0, 0x100); }, 0, 0},
    };
    for (const Case& k : cases) {
        std::vector<BYTE> img = base;
        Watch();
        ASSERT_TRUE(k.run(img.data())) << k.name;
        EXPECT_EQ(log.calls.size(), k.reports) << k.name;
        // Without reports there is no point at which the callback could cancel, so the second half
        // does not apply.
        if (!k.reports) continue;
        EXPECT_EQ(log.calls.back().second, k.total) << k.name;
        // Back to the untouched picture; otherwise the last check would pass because of the first
        // run's changes.
        img = base;
        Watch(0);
        EXPECT_FALSE(k.run(img.data())) << k.name;
        EXPECT_EQ(px6_GetLastError(), static_cast<DWORD>(PX_ERR_CANCELLED)) << k.name;
        // A cancelled operation does not roll back: the row or channel finished before the report
        // stays changed in the caller's buffer. Callers that need the original have to keep a
        // copy.
        EXPECT_NE(img, base) << k.name << ": the work before the cancel stays";
    }
}

}  // namespace
