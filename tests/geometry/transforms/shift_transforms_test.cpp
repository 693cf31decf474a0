// The shift-table kinds: the bend of a column or row about its shift, the
// tables of the line slice, wave and zig-zag, and the set-up refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "geometry/transforms/shift_transforms.h"
#include "geometry/transforms/texture_transforms.h"
#include "support/test_support.h"

using namespace CPXImgTransform;

namespace {

// Checks transforms that bend the image's columns or rows about a shift held per column or row:
// Setup fills the shift table, and Map turns an output point into the source point it shows. The
// hand-worked tests call Setup, then read the table directly or send points through Map and
// compare both with computed values. The comparison at the end passes parameters and points to a
// Python script through files and holds its results against Map. Setup has to come first, because
// Map reads what it stored.
struct MapCase {
    double x, y, srcX, srcY;
};

// Compares both coordinates of each case to within 1e-12. The checks are non-fatal, so one run
// reports each failing point, and the text in what tells which table it came from.
void ExpectMaps(const CXFormer& t, const MapCase* cases, size_t n, const char* what) {
    for (size_t i = 0; i < n; ++i) {
        const MapCase& c = cases[i];
        // No case expects -77, so a Map that returns true without writing its outputs still fails.
        double sx = -77, sy = -77;
        EXPECT_TRUE(t.Map(c.x, c.y, &sx, &sy));
        EXPECT_NEAR(sx, c.srcX, 1e-12) << what << " at " << c.x << ", " << c.y;
        EXPECT_NEAR(sy, c.srcY, 1e-12) << what << " at " << c.x << ", " << c.y;
    }
}

}  // namespace

// The centre row is (11 - 1) / 2 = 5, a whole number only for odd heights, so a whole shift can
// meet it exactly. Both sides then scale by 1: y = 2 gives 2 * 5 / 5, and y = 7.5 gives 5 + 2.5 /
// 5 * 5.
TEST(LineSliceTransform, ShiftAtTheCentreRowIsTheIdentityOnOddHeights) {
    CLineSlicePoints t;
    ASSERT_TRUE(t.Setup(5, 11, 5, 5, 0));  // centreY = 5
    for (double y = 0; y <= 10; y += 0.5) {
        double sx, sy;
        ASSERT_TRUE(t.Map(2.5, y, &sx, &sy));
        EXPECT_DOUBLE_EQ(sx, 2.5);
        EXPECT_DOUBLE_EQ(sy, y);
    }
}

// The row at the shift shows the centre row, and each side is scaled on its own to fill its half.
// With shift 2 and centre 5, y = 1 gives 1 * 5 / 2 = 2.5, and y = 6 gives 5 + (6 - 2) / (10 - 2) *
// 5 = 7.5.
TEST(LineSliceTransform, RowsAboveAndBelowTheShiftAreStretched) {
    CLineSlicePoints t;
    ASSERT_TRUE(t.Setup(5, 11, 2, 2, 0));
    // Where x has no table entry, y passes through unbent and x alone is replaced. (7.5, 4) gives
    // (5, 4), whereas bending about shift 2 would have made y 6.25.
    const MapCase cases[] = {
        {1, 0, 1, 0},      {1, 1, 1, 2.5},   {1, 2, 1, 5},     // 0 .. 2 show 0 .. 5
        {1, 6, 1, 7.5},    {1, 10, 1, 10},                     // 2 .. 10 show 5 .. 10
        {5, 3, 5, 3},      {7.5, 4, 5, 4},   {-0.5, 4, 0, 4},  // past the table: width, or 0
    };
    ExpectMaps(t, cases, std::size(cases), "slice 2");
}

// Entries are interpolated linearly from the start value to the end value over length - 1 steps,
// so the last one lands exactly on the end. Orientation 0 keeps an entry per column, orientation 1
// an entry per row.
TEST(LineSliceTransform, TableRunsFromStartToEnd) {
    CLineSlicePoints cols;
    ASSERT_TRUE(cols.Setup(11, 9, 0, 10, 0));
    ASSERT_EQ(cols.shift.size(), 11u);
    for (size_t i = 0; i < 11; ++i) EXPECT_DOUBLE_EQ(cols.shift[i], static_cast<double>(i));
    // Shift 0: every row is at or below it (no division by the shift).
    const MapCase colCases[] = {{0, 3, 0, 4 + 3.0 / 8 * 4}, {4, 2, 4, 2}, {4.9, 6, 4.9, 4 + 2.0 / 4 * 4}};
    // x is truncated to choose the entry but returned as it came: 4.9 uses shift[4] = 4, so y = 6
    // gives 4 + 2 / 4 * 4 = 6 and x stays 4.9.
    ExpectMaps(cols, colCases, std::size(colCases), "columns");

    CLineSlicePoints rows;
    ASSERT_TRUE(rows.Setup(9, 5, 8, 0, 1));  // centreX = 4, table over the 5 rows
    ASSERT_EQ(rows.shift.size(), 5u);
    // A table may fall as well as rise: 8 + 1 / 4 * (0 - 8) = 6.
    EXPECT_DOUBLE_EQ(rows.shift[1], 6);
    // Shift 8 = width - 1: x >= 8 keeps x; x below it is scaled by 4 / 8.
    const MapCase rowCases[] = {{6, 0, 3, 0}, {8, 0, 8, 0}, {3, 1, 2, 1}, {4, 6, 4, 5}, {4, -1, 4, 0}};
    // At (8, 0) the span beyond the shift, width - 1 - 8, is 0, so x is kept instead of divided by
    // it. Row 1 has shift 6, hence 3 * 4 / 6 = 2. Rows 6 and -1 lie outside the table and become 5
    // and 0, with x untouched.
    ExpectMaps(rows, rowCases, std::size(rowCases), "rows");

    CLineSlicePoints other;
    // An orientation other than 0 or 1 still sets up, and Map then returns points unchanged, even
    // far outside the image where the table kinds would replace a coordinate.
    ASSERT_TRUE(other.Setup(9, 5, 1, 3, 4));
    const MapCase same[] = {{2.25, 3.5, 2.25, 3.5}, {-4, 70, -4, 70}};
    ExpectMaps(other, same, std::size(same), "orientation 4");

    CLineSlicePoints one;
    // With one column, length - 1 is 0 and there is nothing to interpolate over, so the entry must
    // be the start value.
    ASSERT_TRUE(one.Setup(1, 4, 3, 9, 0));
    EXPECT_DOUBLE_EQ(one.shift[0], 3);
}

// Orientations 0 and 2 hold a row shift per column, 1 and 3 a column shift per row. The even pair
// therefore centres on (11 - 1) / 2 = 5 with amplitude 10% of the height, the odd pair on 10 with
// 10% of the width.
TEST(WaveTransform, TablesBySineOrCosine) {
    const uint32_t w = 21, h = 11;
    struct Case {
        uint32_t orientation;
        size_t length;
        double base, amplitude;
        bool cosine;
    } cases[] = {
        {0, w, 5, 0.1 * h, false},
        {1, h, 10, 0.1 * w, false},
        {2, w, 5, 0.1 * h, true},
        {3, h, 10, 0.1 * w, true},
    };
    for (const Case& c : cases) {
        CWavePoints t;
        ASSERT_TRUE(t.Setup(w, h, 10, 1.5, c.orientation));
        ASSERT_EQ(t.shift.size(), c.length) << c.orientation;
        EXPECT_DOUBLE_EQ(t.amplitude, c.amplitude);
        for (size_t i = 0; i < c.length; ++i) {
            // Dividing by length - 1 makes the last entry reach the full phase. For orientation 0,
            // i = 20 gives 1.5 pi, whose sine is -1, so that shift is 5 - 1.1 = 3.9.
            const double phase = static_cast<double>(i) / (c.length - 1) * t.pi * 1.5;
            EXPECT_NEAR(t.shift[i], c.base + c.amplitude * (c.cosine ? std::cos(phase) : std::sin(phase)), 1e-12);
        }
    }
    // Orientation 2: the first column's centre line lies at centreY +
    // amplitude, which shows the source's centre row.
    CWavePoints t;
    // Column 0 has phase 0 and cosine 1, so its shift is 5 + 1.1 whatever the frequency.
    ASSERT_TRUE(t.Setup(w, h, 10, 1, 2));
    double sx, sy;
    ASSERT_TRUE(t.Map(0, 5 + 1.1, &sx, &sy));
    EXPECT_NEAR(sy, 5, 1e-12);
    CWavePoints other;
    // Orientation 7 selects no wave, so the point must come back exactly, without even rounding
    // error.
    ASSERT_TRUE(other.Setup(w, h, 10, 1, 7));
    ASSERT_TRUE(other.Map(3.5, 2.5, &sx, &sy));
    EXPECT_EQ(sx, 3.5);
    EXPECT_EQ(sy, 2.5);
}

// Each tooth spans length / teeth entries: the first half climbs from half an amplitude below the
// centre to half above it, and the second half mirrors the climb. Both halves include their end
// values, so the peak appears twice, at 49 and 50.
TEST(ZigZagTransform, CycleAndTable) {
    CZigZagPoints t;
    ASSERT_TRUE(t.Setup(400, 50, 10, 4, 0));
    EXPECT_EQ(t.cycleLength, 100);
    ASSERT_EQ(t.shift.size(), 400u);
    // The amplitude is a percentage of the table's own length, here 400, while the wave takes its
    // percentage from the other dimension. The shifts thus run from 4.5 to 44.5.
    const double base = 24.5, a = 0.1 * 400;
    // half = 50: up over m = 0 .. 49, down over 50 .. 99.
    EXPECT_DOUBLE_EQ(t.shift[0], base - 0.5 * a);
    EXPECT_DOUBLE_EQ(t.shift[49], base + 0.5 * a);
    EXPECT_DOUBLE_EQ(t.shift[50], base + 0.5 * a);
    EXPECT_DOUBLE_EQ(t.shift[99], base - 0.5 * a);
    // 125 is 25 into the second cycle, on the climb. 175 is 75 into it, on the descent, where the
    // numerator is 99 - 75 = 24.
    EXPECT_DOUBLE_EQ(t.shift[125], base + (25.0 / 49 - 0.5) * a);
    EXPECT_DOUBLE_EQ(t.shift[175], base + (24.0 / 49 - 0.5) * a);

    CZigZagPoints rows;
    ASSERT_TRUE(rows.Setup(30, 40, 20, 5, 1));
    EXPECT_EQ(rows.cycleLength, 8);
    ASSERT_EQ(rows.shift.size(), 40u);
    // Entry 3 ends the climb of a cycle of 8, so it sits half of the amplitude 8 above the centre:
    // 14.5 + 4 = 18.5.
    EXPECT_DOUBLE_EQ(rows.shift[3], 14.5 + (3.0 / 3 - 0.5) * 0.2 * 40);
}

// The ramp divides by half - 1, where half is the whole-number half of the cycle, so a cycle needs
// at least 4 entries. A width of 12 with 4 teeth gives cycle 3, half 1 and a divisor of 0; with 3
// teeth the cycle is 4 and the divisor 1.
TEST(ZigZagTransform, RefusedSetups) {
    struct Case {
        const char* what;
        uint32_t w, h;
        int32_t teeth, orientation;
        bool ok;
    } cases[] = {
        {"teeth 500 on 400", 400, 50, 500, 0, false},
        {"teeth 0", 400, 50, 0, 0, false},
        {"teeth negative", 400, 50, -3, 1, false},
        {"rows: height below teeth", 400, 50, 60, 1, false},
        {"zero width", 0, 50, 1, 0, false},
        {"cycle 3", 12, 50, 4, 0, false},
        {"cycle 2", 50, 8, 4, 1, false},
        {"cycle 4", 12, 50, 3, 0, true},
        {"rows cycle 4", 50, 8, 2, 1, true},
        // Orientations that Map ignores keep the table defined and refuse
        // only what every orientation refuses.
        {"orientation 5, many teeth", 12, 8, 100, 5, true},
    };
    for (const Case& c : cases) {
        CZigZagPoints t;
        EXPECT_EQ(t.Setup(c.w, c.h, 10, c.teeth, c.orientation), c.ok) << c.what;
        if (c.ok) {
            // A zero divisor in the ramp would show up here as an infinity or a NaN.
            for (double s : t.shift) EXPECT_TRUE(std::isfinite(s)) << c.what;
        }
    }
    CZigZagPoints other;
    ASSERT_TRUE(other.Setup(12, 8, 10, 100, 5));
    double sx, sy;
    ASSERT_TRUE(other.Map(3, 4, &sx, &sy));
    EXPECT_EQ(sx, 3);
    EXPECT_EQ(sy, 4);
}

// One object has no width and the other no height, so each dimension is seen to be refused by
// itself.
TEST(ShiftTransforms, ZeroSizeRefused) {
    CLineSlicePoints a;
    EXPECT_FALSE(a.Setup(0, 5, 1, 1, 0));
    CWavePoints b;
    EXPECT_FALSE(b.Setup(5, 0, 10, 1, 0));
}

// ---- against the numpy port of the formulas (shift_reference.py) ----

namespace {

const char* const kPython = "/usr/bin/python3";

bool HaveNumpy() { return pxtest::HavePythonModules("numpy"); }

// Builds one kind and runs its Setup through the callable. A failed Setup is reported but does not
// stop the test, and the object is returned all the same.
template <typename Kind, typename Setup>
std::unique_ptr<CXFormer> Made(Setup setup) {
    auto t = std::make_unique<Kind>();
    EXPECT_TRUE(setup(*t));
    return t;
}

// Held at namespace scope so the captureless lambda can reach it and the bytes outlive any
// transform built from them.
const uint8_t kBump[] = {0, 200, 31, 7, 255, 90, 18, 140, 66, 3, 250, 120};  // 4 x 3

}  // namespace

// Each case states its parameters twice, as text for the script and as Setup arguments, and the
// two must be changed together. The order of the cases also fixes where their results lie in the
// output file.
TEST(ShiftTransforms, MapsAgreeWithTheNumpyPort) {
    if (!HaveNumpy()) GTEST_SKIP() << "needs /usr/bin/python3 with numpy";
    struct Case {
        std::string line;
        std::function<std::unique_ptr<CXFormer>()> make;
    };
    // The map's bytes are appended to the line in the order Setup receives them, so both sides
    // work from the same 4 x 3 map.
    std::string bumpLine = "bump 41 31 1.5 4 3";
    for (uint8_t v : kBump) bumpLine += " " + std::to_string(v);
    const std::vector<Case> cases = {
        {"lineslice 41 31 3 27 0", [] { return Made<CLineSlicePoints>([](auto& t) { return t.Setup(41, 31, 3, 27, 0); }); }},
        {"lineslice 41 31 35 -2 1", [] { return Made<CLineSlicePoints>([](auto& t) { return t.Setup(41, 31, 35, -2, 1); }); }},
        {"lineslice 41 31 30 30 0", [] { return Made<CLineSlicePoints>([](auto& t) { return t.Setup(41, 31, 30, 30, 0); }); }},
        {"wave 41 31 12 2.5 0", [] { return Made<CWavePoints>([](auto& t) { return t.Setup(41, 31, 12, 2.5, 0); }); }},
        {"wave 41 31 8 1 1", [] { return Made<CWavePoints>([](auto& t) { return t.Setup(41, 31, 8, 1, 1); }); }},
        {"wave 41 31 20 3 2", [] { return Made<CWavePoints>([](auto& t) { return t.Setup(41, 31, 20, 3, 2); }); }},
        {"wave 41 31 15 0.5 3", [] { return Made<CWavePoints>([](auto& t) { return t.Setup(41, 31, 15, 0.5, 3); }); }},
        {"zigzag 41 31 10 4 0", [] { return Made<CZigZagPoints>([](auto& t) { return t.Setup(41, 31, 10, 4, 0); }); }},
        {"zigzag 41 31 25 3 1", [] { return Made<CZigZagPoints>([](auto& t) { return t.Setup(41, 31, 25, 3, 1); }); }},
        {bumpLine, [] { return Made<CBumpMapDispPoints>([](auto& t) { return t.Setup(41, 31, 1.5, kBump, 4, 3); }); }},
    };
    std::vector<double> pts;
    // The grid reaches past the 41 x 31 image on each side, so the out-of-table branches are
    // compared too. It has 22 rows of 33 points, 726 in all.
    for (double y = -3; y <= 34; y += 1.75)
        for (double x = -4; x <= 45; x += 1.5) pts.insert(pts.end(), {x, y});
    pxtest::TempDir dir;
    {
        // The inner block closes both streams at its end, which flushes them to disk before the
        // script opens the files.
        std::ofstream list(dir.Path() + "/list");
        for (const Case& c : cases) list << c.line << "\n";
        std::ofstream f(dir.Path() + "/pts", std::ios::binary);
        f.write(reinterpret_cast<const char*>(pts.data()), static_cast<std::streamsize>(pts.size() * 8));
    }
    const std::string script = std::string(PX6_TEST_DATA_DIR) + "/../geometry/transforms/shift_reference.py";
    ASSERT_TRUE(pxtest::RunCommand(std::string(kPython) + " " + script + " " + dir.Path() + "/list " + dir.Path() +
                                   "/pts " + dir.Path() + "/out"));
    const size_t n = pts.size() / 2;
    // Results lie case after case, two doubles to a point: point 5 of case 2 starts at (2 * 726 +
    // 5) * 2 = 2914.
    std::vector<double> ref(cases.size() * n * 2);
    std::ifstream(dir.Path() + "/out", std::ios::binary)
        .read(reinterpret_cast<char*>(ref.data()), static_cast<std::streamsize>(ref.size() * 8));
    for (size_t k = 0; k < cases.size(); ++k) {
        const auto t = cases[k].make();
        for (size_t i = 0; i < n; ++i) {
            double sx, sy;
            ASSERT_TRUE(t->Map(pts[2 * i], pts[2 * i + 1], &sx, &sy));
            EXPECT_NEAR(sx, ref[(k * n + i) * 2], 1e-9) << cases[k].line << " at " << pts[2 * i] << "," << pts[2 * i + 1];
            EXPECT_NEAR(sy, ref[(k * n + i) * 2 + 1], 1e-9) << cases[k].line << " at " << pts[2 * i] << "," << pts[2 * i + 1];
        }
    }
}
