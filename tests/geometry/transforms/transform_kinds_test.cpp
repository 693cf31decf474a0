// The Map of every kind against an independent numpy port of its formula,
// and the set-up refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/random.h"
#include "geometry/transforms/point_transforms.h"
#include "geometry/transforms/radial_transforms.h"
#include "support/test_support.h"

using namespace CPXImgTransform;

namespace {

// Compares the Map of the radial and point transforms with a Python port of their formulas, then
// pins down edge cases by hand. The main test writes the case lines and a shared list of points to
// files, runs the script, and reads back two coordinates and a validity flag per point. The
// remaining tests cover centres, radii, wrapping, refused set-ups and the random jitter, whose
// results depend on the order in which numbers are drawn. As elsewhere, Setup comes before Map.
const char* const kPython = "/usr/bin/python3";

std::string Script() { return std::string(PX6_TEST_DATA_DIR) + "/../geometry/transforms/transform_reference.py"; }

bool HaveNumpy() { return pxtest::HavePythonModules("numpy"); }

// Pairs the script's parameters with a factory that must pass the same values to Setup; if they
// drift apart, the comparison fails for that case.
struct KindCase {
    const char* line;  // the reference script's line: kind w h parameters...
    std::function<std::unique_ptr<CXFormer>()> make;
};

// Returns the object even when its Setup fails, after recording the failure, so the caller can use
// the pointer without a null check.
template <typename Kind, typename Setup>
std::unique_ptr<CXFormer> Made(Setup setup) {
    auto t = std::make_unique<Kind>();
    EXPECT_TRUE(setup(*t));
    return t;
}

// Points over a 41 x 31 image and beyond, with the centres, points on the
// radii and fractional positions.
std::vector<double> Points() {
    std::vector<double> p;
    // 22 rows of 33 points. The step of 1.75 from -3 never hits y = 15, so the grid by itself has
    // no point on the centre row.
    for (double y = -3; y <= 34; y += 1.75)
        for (double x = -4; x <= 45; x += 1.5) p.insert(p.end(), {x, y});
    // Nine further points bring the total to 735. (20, 15) is the exact centre, where radial
    // formulas risk 0 / 0, and (30, 15) and (20, 5) lie exactly 10 away from it.
    const double extra[] = {20, 15, 23, 12, 20, 5, 30, 15, 20.25, 15.5, 0, 0, 40, 30, 41, 31, 17.5, 15};
    p.insert(p.end(), std::begin(extra), std::end(extra));
    return p;
}

}  // namespace

// Cases vary the centre offset, the sign of the strength and the mode number, because each can
// lead to a different branch. Results are matched by position, so a case's place in the list is
// also its place in the output.
TEST(TransformKinds, MapsAgreeWithTheFormulas) {
    if (!HaveNumpy()) GTEST_SKIP() << "needs /usr/bin/python3 with numpy";
    const uint32_t w = 41, h = 31;
    const std::vector<KindCase> cases = {
        {"lens 41 31 12 0 0", [] { return Made<CLensPoints>([](auto& t) { return t.Setup(41, 31, 12, 0, 0); }); }},
        {"lens 41 31 30 3 -3", [] { return Made<CLensPoints>([](auto& t) { return t.Setup(41, 31, 30, 3, -3); }); }},
        {"pinch 41 31 14 5 -2 1",
         [] { return Made<CPinchPoints>([](auto& t) { return t.Setup(41, 31, 14, 5, -2, 1); }); }},
        {"pinch 41 31 40 -30 0 0",
         [] { return Made<CPinchPoints>([](auto& t) { return t.Setup(41, 31, 40, -30, 0, 0); }); }},
        {"attractor 41 31 4 1 2 0 0.5",
         [] { return Made<CPointAttractor>([](auto& t) { return t.Setup(41, 31, 4, 1, 2, 0, 0.5); }); }},
        {"attractor 41 31 -6 0 0 1 2",
         [] { return Made<CPointAttractor>([](auto& t) { return t.Setup(41, 31, -6, 0, 0, 1, 2); }); }},
        {"attractor 41 31 3 0 0 2 1.5",
         [] { return Made<CPointAttractor>([](auto& t) { return t.Setup(41, 31, 3, 0, 0, 2, 1.5); }); }},
        {"attractor 41 31 5 -4 0 3 0.8",
         [] { return Made<CPointAttractor>([](auto& t) { return t.Setup(41, 31, 5, -4, 0, 3, 0.8); }); }},
        {"attractor 41 31 -40 0 0 4 1",
         [] { return Made<CPointAttractor>([](auto& t) { return t.Setup(41, 31, -40, 0, 0, 4, 1); }); }},
        {"attractor 41 31 7 0 3 5 3",
         [] { return Made<CPointAttractor>([](auto& t) { return t.Setup(41, 31, 7, 0, 3, 5, 3); }); }},
        {"attractor 41 31 7 0 3 6 3",
         [] { return Made<CPointAttractor>([](auto& t) { return t.Setup(41, 31, 7, 0, 3, 6, 3); }); }},
        {"spin 41 31 15 90 0 0", [] { return Made<CSpinPoints>([](auto& t) { return t.Setup(41, 31, 15, 90, 0, 0); }); }},
        {"spin 41 31 25 -200 2 1",
         [] { return Made<CSpinPoints>([](auto& t) { return t.Setup(41, 31, 25, -200, 2, 1); }); }},
        {"spinwave 41 31 18 120 7 -1 0",
         [] { return Made<CSpinWavePoints>([](auto& t) { return t.Setup(41, 31, 18, 120, 7, -1, 0); }); }},
        {"wow 41 31 16 1", [] { return Made<CWowPoints>([](auto& t) { return t.Setup(41, 31, 16, 1); }); }},
        {"wow 41 31 30 0", [] { return Made<CWowPoints>([](auto& t) { return t.Setup(41, 31, 30, 0); }); }},
        {"ripple 41 31 10 2 3 0 0 0",
         [] { return Made<CRipplePoints>([](auto& t) { return t.Setup(41, 31, 10, 2, 3, 0, 0, 0); }); }},
        {"ripple 41 31 14 3 2.5 1.5 -2.5 1",
         [] { return Made<CRipplePoints>([](auto& t) { return t.Setup(41, 31, 14, 3, 2.5, 1.5, -2.5, 1); }); }},
        {"ripple 41 31 14 3 2.5 0 0 2",
         [] { return Made<CRipplePoints>([](auto& t) { return t.Setup(41, 31, 14, 3, 2.5, 0, 0, 2); }); }},
        {"ripple 41 31 14 3 2.5 0 0 3",
         [] { return Made<CRipplePoints>([](auto& t) { return t.Setup(41, 31, 14, 3, 2.5, 0, 0, 3); }); }},
        {"ripple 41 31 14 3 2.5 0 0 4",
         [] { return Made<CRipplePoints>([](auto& t) { return t.Setup(41, 31, 14, 3, 2.5, 0, 0, 4); }); }},
        {"elliptical 41 31 18 12 0 0 0",
         [] { return Made<CEllipsePoints>([](auto& t) { return t.Setup(41, 31, 18, 12, 0, 0, 0); }); }},
        {"elliptical 41 31 15 14 2 -1 1",
         [] { return Made<CEllipsePoints>([](auto& t) { return t.Setup(41, 31, 15, 14, 2, -1, 1); }); }},
        {"elliptical 41 31 22 13 0 0 2",
         [] { return Made<CEllipsePoints>([](auto& t) { return t.Setup(41, 31, 22, 13, 0, 0, 2); }); }},
        {"elliptical 41 31 22 13 0 0 -1",
         [] { return Made<CEllipsePoints>([](auto& t) { return t.Setup(41, 31, 22, 13, 0, 0, -1); }); }},
        {"offset 41 31 10 -4 0", [] { return Made<COffsetPoints>([](auto& t) { return t.Setup(41, 31, 10, -4, 0); }); }},
        {"offset 41 31 10 -4 1", [] { return Made<COffsetPoints>([](auto& t) { return t.Setup(41, 31, 10, -4, 1); }); }},
        {"offset 41 31 -7.5 9 2",
         [] { return Made<COffsetPoints>([](auto& t) { return t.Setup(41, 31, -7.5, 9, 2); }); }},
        {"offset 41 31 50 9 3", [] { return Made<COffsetPoints>([](auto& t) { return t.Setup(41, 31, 50, 9, 3); }); }},
    };
    const std::vector<double> pts = Points();
    pxtest::TempDir dir;
    {
        // Both streams must be closed before the script runs, which the inner block ensures.
        std::ofstream list(dir.Path() + "/list");
        for (const KindCase& c : cases) list << c.line << "\n";
        std::ofstream f(dir.Path() + "/pts", std::ios::binary);
        f.write(reinterpret_cast<const char*>(pts.data()), static_cast<std::streamsize>(pts.size() * 8));
    }
    ASSERT_TRUE(pxtest::RunCommand(std::string(kPython) + " " + Script() + " map " + dir.Path() + "/list " +
                                   dir.Path() + "/pts " + dir.Path() + "/out"));
    const size_t n = pts.size() / 2;
    // Three doubles per point: x, y and the flag. Point 5 of case 2 starts at (2 * 735 + 5) * 3 =
    // 4425.
    std::vector<double> ref(cases.size() * n * 3);
    std::ifstream(dir.Path() + "/out", std::ios::binary)
        .read(reinterpret_cast<char*>(ref.data()), static_cast<std::streamsize>(ref.size() * 8));
    (void)w;
    (void)h;
    for (size_t k = 0; k < cases.size(); ++k) {
        const auto t = cases[k].make();
        for (size_t i = 0; i < n; ++i) {
            double sx = pts[2 * i], sy = pts[2 * i + 1];
            // The same variables serve as input and output, so a kind must be done with the
            // original coordinates before it overwrites them.
            const bool ok = t->Map(sx, sy, &sx, &sy);
            const double* r = &ref[(k * n + i) * 3];
            // A point may legitimately have no source, as outside an ellipse. Both sides must
            // agree on that first, and the coordinates are compared only where one exists.
            ASSERT_EQ(ok, r[2] != 0) << cases[k].line << " at " << pts[2 * i] << ", " << pts[2 * i + 1];
            if (!ok) continue;
            // The tolerance is relative for large results and absolute below 1: a reference of 45
            // allows 4.5e-11, while one near 0 still allows 1e-12.
            EXPECT_NEAR(sx, r[0], 1e-12 * std::max(1.0, std::fabs(r[0]))) << cases[k].line << " at " << pts[2 * i];
            EXPECT_NEAR(sy, r[1], 1e-12 * std::max(1.0, std::fabs(r[1]))) << cases[k].line << " at " << pts[2 * i];
        }
    }
}

// The edge cases named for the kinds, worked out by hand.
TEST(TransformKinds, HandWorkedPoints) {
    double x, y;
    CLensPoints lens;
    ASSERT_TRUE(lens.Setup(41, 31, 10, 0, 0));
    EXPECT_TRUE(lens.Map(20, 15, &x, &y));  // the centre stays
    EXPECT_EQ(x, 20);
    EXPECT_EQ(y, 15);
    // The horizontal distance is 0 here, so a slope or ratio taken from it must not disturb x.
    lens.Map(20, 19, &x, &y);  // on the vertical through the centre: moves only vertically
    EXPECT_EQ(x, 20);
    EXPECT_NE(y, 19);
    lens.Map(30, 15, &x, &y);  // on the radius itself: transformed
    EXPECT_NE(x, 30);

    CSpinPoints spin;
    // The turn fades linearly from 90 degrees at the centre to 0 at the radius: 90 * (1 - 5 / 10)
    // = 45. A positive angle moves a point right of the centre toward larger y, here to about
    // (23.54, 18.54).
    ASSERT_TRUE(spin.Setup(41, 31, 10, 90, 0, 0));
    spin.Map(25, 15, &x, &y);  // r = radius / 2: turned by 45 degrees
    EXPECT_NEAR(x, 20 + 5 * std::cos(std::acos(-1.0) / 4), 1e-12);
    EXPECT_NEAR(y, 15 + 5 * std::sin(std::acos(-1.0) / 4), 1e-12);
    spin.Map(30, 15, &x, &y);  // r = radius: turned by 0
    EXPECT_NEAR(x, 30, 1e-12);
    EXPECT_NEAR(y, 15, 1e-12);

    CRipplePoints ripple;
    ASSERT_TRUE(ripple.Setup(41, 31, 10, 3, 2, 0, 0, 0));
    EXPECT_TRUE(ripple.Map(20, 15, &x, &y));  // the centre maps to itself, no 0 / 0
    EXPECT_EQ(x, 20);
    EXPECT_EQ(y, 15);
    // 11 from the centre, just beyond the radius of 10, so the ripple leaves it alone.
    ripple.Map(31, 15, &x, &y);
    EXPECT_EQ(x, 31);

    COffsetPoints offset;
    // Mode 2 subtracts the offset and then wraps: 5 - 10 = -5 becomes 95, and 50 - 10 = 40 needs
    // no wrap. -150 - 10 = -160 gains one width and stays negative at -60, so callers cannot
    // assume a result inside the image.
    ASSERT_TRUE(offset.Setup(100, 50, 10, 0, 2));
    offset.Map(5, 3, &x, &y);
    EXPECT_EQ(x, 95);
    offset.Map(50, 3, &x, &y);
    EXPECT_EQ(x, 40);
    offset.Map(-150, 3, &x, &y);  // wraps once only
    EXPECT_EQ(x, -60);
    COffsetPoints plain;
    // Mode 0 subtracts without wrapping, so the source may lie outside the image.
    ASSERT_TRUE(plain.Setup(100, 50, 10, 0, 0));
    plain.Map(5, 3, &x, &y);
    EXPECT_EQ(x, -5);

    CEllipsePoints ellipse;
    // The row's chord inside the ellipse is stretched over the full width. On the centre row it
    // runs from 10 to 30, and its ends go to 0 and 41, the width itself and not the last pixel.
    ASSERT_TRUE(ellipse.Setup(41, 31, 10, 5, 0, 0, 0));
    EXPECT_FALSE(ellipse.Map(20, 2, &x, &y));  // farther than b from the centre row
    EXPECT_TRUE(ellipse.Map(10, 15, &x, &y));  // the centre row's chord is 2a wide: its left end goes to 0
    EXPECT_NEAR(x, 0, 1e-12);
    EXPECT_TRUE(ellipse.Map(30, 15, &x, &y));
    EXPECT_NEAR(x, 41, 1e-12);
}

// Besides empty images, the kinds built on a radius refuse a radius of 0.
TEST(TransformKinds, SetUpsRefuse) {
    CLensPoints lens;
    EXPECT_FALSE(lens.Setup(0, 10, 5, 0, 0));
    EXPECT_FALSE(lens.Setup(10, 10, 0, 0, 0));
    CPinchPoints pinch;
    EXPECT_FALSE(pinch.Setup(10, 0, 5, 1, 0, 0));
    EXPECT_FALSE(pinch.Setup(10, 10, 0, 1, 0, 0));
    CPointAttractor attractor;
    EXPECT_FALSE(attractor.Setup(0, 0, 1, 0, 0, 0, 1));
    CSpinWavePoints wave;
    EXPECT_FALSE(wave.Setup(10, 10, 0, 1, 1, 0, 0));
    CWowPoints wow;
    EXPECT_FALSE(wow.Setup(10, 10, 0, 1));
    CRipplePoints ripple;
    EXPECT_FALSE(ripple.Setup(0, 10, 5, 1, 1, 0, 0, 0));
    CEllipsePoints ellipse;
    // Mode 3 is refused although the size is valid, while the comparison above sets up mode -1
    // successfully, so the mode check is not simply 0 to 2.
    EXPECT_FALSE(ellipse.Setup(10, 10, 3, 3, 0, 0, 3));
    EXPECT_FALSE(ellipse.Setup(10, 0, 3, 3, 0, 0, 0));
    COffsetPoints offset;
    EXPECT_FALSE(offset.Setup(0, 10, 1, 1, 0));
    CRandomPoints random;
    EXPECT_FALSE(random.Setup(10, 0, 2));
    CUserPoints user;
    // Without a point array Setup fails, and a later Map reports failure too, so a caller that
    // ignored the first result still gets no mapping.
    EXPECT_FALSE(user.Setup(nullptr, 0));
    double x = 1, y = 2;
    EXPECT_FALSE(user.Map(1, 2, &x, &y));
}

// Each Map call draws two numbers, x before y. Changing that order or drawing an extra one would
// shift the later points and break the replay.
TEST(TransformKinds, RandomJitterFollowsTheGenerator) {
    CRandomPoints random;
    ASSERT_TRUE(random.Setup(10, 10, 4));
    // Seeded after Setup, so the replay below needs to repeat only the draws made by Map.
    px::Srand(77);
    double a[6];
    for (int i = 0; i < 3; ++i) random.Map(i, i, &a[2 * i], &a[2 * i + 1]);
    px::Srand(77);
    for (int i = 0; i < 3; ++i) {
        // A remainder of 0 gives +2, 250 gives 0.75 * 4 - 2 = 1, and 999 gives -1.996, so the
        // upper bound is reached and the lower one is not. The arithmetic matches Map's closely
        // enough for exact comparison.
        const double jx = (1 - (px::Rand() % 1000) / 1000.0) * 4 - 2;
        const double jy = (1 - (px::Rand() % 1000) / 1000.0) * 4 - 2;
        EXPECT_EQ(a[2 * i], i + jx);
        EXPECT_EQ(a[2 * i + 1], i + jy);
        EXPECT_LE(std::fabs(jx), 2.0);
    }
}
