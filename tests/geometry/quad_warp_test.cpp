// The four-point warp's matrix, convexity test, point mapping and samplers,
// against OpenCV and numpy where they have a counterpart.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "geometry/quad_warp.h"
#include "px6/px6_errors.h"
#include "support/test_support.h"

namespace {

const char* const kPython = "/usr/bin/python3";

// The helper script lies beside the test data directory, hence the step up. Its first argument
// picks the job: matrix, convex or warp.
std::string Script() { return std::string(PX6_TEST_DATA_DIR) + "/../geometry/warp_reference.py"; }

// The static local runs the import check once per process, and later calls reuse the answer. Tests
// skip rather than fail when it is false.
bool HaveOpenCv() {
    static const bool have = pxtest::HaveTool(kPython) &&
                             pxtest::RunCommand(std::string(kPython) + " -c 'import numpy, cv2' 2>/dev/null");
    return have;
}

// Reads n raw 8-byte doubles in the machine's own byte order, so the writer must use the same
// layout. Entries that aren't read stay 0.
std::vector<double> ReadDoubles(const std::string& path, size_t n) {
    std::vector<double> v(n);
    std::ifstream(path, std::ios::binary).read(reinterpret_cast<char*>(v.data()), static_cast<std::streamsize>(n * 8));
    return v;
}

// Point sets: source and destination, points 0 to 3.
struct PointCase {
    // x, y pairs for four points. The order is not a walk round the outline: points 0 and 3 are
    // opposite corners, as (0,0) and (149,99) are in the first case.
    int32_t src[8];
    int32_t dst[8];
};

const PointCase kPointCases[] = {
    // A source rectangle (first edge horizontal) onto a general quadrilateral.
    {{0, 0, 0, 99, 149, 0, 149, 99}, {10, 5, 0, 120, 160, 20, 140, 90}},
    // The same rectangle walked from another corner (first edge vertical).
    {{0, 99, 149, 99, 0, 0, 149, 0}, {3, 110, 150, 95, 12, 8, 139, 2}},
    // General quadrilaterals on both sides.
    {{5, 7, 0, 90, 130, 2, 120, 80}, {0, 0, 0, 63, 63, 0, 63, 63}},
    {{20, 10, 8, 70, 90, 15, 100, 60}, {40, 30, 10, 200, 250, 0, 300, 180}},
    // An affine pair (parallelograms).
    {{10, 10, 0, 50, 60, 10, 50, 50}, {0, 0, 0, 40, 50, 0, 50, 40}},
};

}  // namespace

TEST(PolygonWarpMatrix, AgreesWithOpenCv) {
    if (!HaveOpenCv()) GTEST_SKIP() << "needs /usr/bin/python3 with numpy and cv2";
    pxtest::TempDir dir;
    {
        // The inner block closes the stream, which flushes it, before the script opens the file.
        std::ofstream list(dir.Path() + "/list");
        for (const PointCase& c : kPointCases) {
            for (int v : c.src) list << v << " ";
            for (int v : c.dst) list << v << " ";
            list << "\n";
        }
    }
    ASSERT_TRUE(pxtest::RunCommand(std::string(kPython) + " " + Script() + " matrix " + dir.Path() + "/list " +
                                   dir.Path() + "/out"));
    const size_t n = sizeof kPointCases / sizeof kPointCases[0];
    const auto ref = ReadDoubles(dir.Path() + "/out", n * 9);
    for (size_t k = 0; k < n; ++k) {
        CPXImgPolygonWarp warp;
        double m[9];
        ASSERT_TRUE(warp.ProjectiveFromPoints(kPointCases[k].src, kPointCases[k].dst, m)) << k << " " << warp.error;
        for (int i = 0; i < 9; ++i) {
            // A projective matrix is defined only up to a scale, so ours is divided by its last
            // element before the comparison. The reference is used as read and must therefore
            // already have 1 in that place.
            const double ours = m[i] / m[8], theirs = ref[k * 9 + i];
            // The tolerance is relative above 1 and absolute below it: an entry of 150 may differ
            // by 1.5e-7, an entry of 0.001 by 1e-9.
            EXPECT_LE(std::fabs(ours - theirs), 1e-9 * std::max(1.0, std::fabs(theirs))) << "case " << k << " m" << i;
        }
    }
}

TEST(PolygonWarpConvexity, AgreesWithCrossProducts) {
    if (!HaveOpenCv()) GTEST_SKIP() << "needs /usr/bin/python3 with numpy";
    // The fixed seed keeps the polygons the same from run to run with a given standard library, so
    // a reported polygon number can be found again.
    std::mt19937 rng(5);
    std::uniform_int_distribution<int> coord(-20, 20), count(3, 6);
    std::vector<std::vector<int32_t>> polys;
    for (int i = 0; i < 400; ++i) {
        // Three to six vertices, two coordinates each. The small coordinate range makes repeated
        // and collinear points likely among the random shapes.
        std::vector<int32_t> p(2 * count(rng));
        for (int32_t& v : p) v = coord(rng);
        polys.push_back(p);
    }
    // Convex ones of both orientations, and a pentagram (winds twice).
    polys.push_back({0, 0, 10, 0, 10, 10, 0, 10});
    polys.push_back({0, 0, 0, 10, 10, 10, 10, 0});
    // All five turns of this star have the same sign (cross products 204, 198, 198, 204 and 216),
    // so a test of turn signs alone can't tell it from a convex pentagon.
    polys.push_back({0, -10, 6, 8, -9, -3, 9, -3, -6, 8});
    pxtest::TempDir dir;
    {
        std::ofstream list(dir.Path() + "/list");
        for (const auto& p : polys) {
            // The vertex count leads each line because the polygons differ in length.
            list << p.size() / 2;
            for (int32_t v : p) list << " " << v;
            list << "\n";
        }
    }
    ASSERT_TRUE(pxtest::RunCommand(std::string(kPython) + " " + Script() + " convex " + dir.Path() + "/list " +
                                   dir.Path() + "/out"));
    const auto ref = ReadDoubles(dir.Path() + "/out", polys.size());
    int convex = 0, compared = 0;
    for (size_t k = 0; k < polys.size(); ++k) {
        // A negative reference entry takes no part in the comparison, and compared counts only the
        // rest.
        if (ref[k] < 0) continue;
        CPXImgPolygonWarp warp;
        const bool ours = warp.PolygonIsConvex(polys[k].data(), static_cast<uint32_t>(polys[k].size() / 2), true);
        EXPECT_EQ(ours, ref[k] == 1) << "polygon " << k;
        // A refusal must be reported as PX_ERR_NOTCONVEX, not as some other error. The object is
        // new for each polygon, so no earlier error carries over.
        EXPECT_EQ(warp.error, ours ? 0u : PX_ERR_NOTCONVEX);
        convex += ours;
        ++compared;
    }
    // These two limits stop the test from passing with little compared. The reversed square is
    // refused, so at most two of the three polygons added by hand can count as convex and the
    // random ones must supply the rest.
    EXPECT_GT(convex, 2);
    EXPECT_GT(compared, 100);
}

TEST(PolygonWarpConvexity, EdgeCases) {
    const int32_t square[] = {0, 0, 10, 0, 10, 10, 0, 10};
    const int32_t backwards[] = {0, 0, 0, 10, 10, 10, 10, 0};
    const int32_t collinear[] = {0, 0, 5, 5, 10, 10};
    struct Case {
        const int32_t* points;
        uint32_t count;
        bool convex;
    } cases[] = {{square, 0, true}, {square, 1, true}, {square, 2, true}, {collinear, 3, true},
                 {square, 4, true}, {backwards, 4, false}};
    for (const Case& c : cases) {
        CPXImgPolygonWarp warp;
        EXPECT_EQ(warp.PolygonIsConvex(c.points, c.count, true), c.convex) << c.count;
    }
    CPXImgPolygonWarp warp;
    // A null pointer with a non-zero count is an argument error, which callers can tell from a
    // shape that was examined and refused.
    EXPECT_FALSE(warp.PolygonIsConvex(nullptr, 4, true));
    EXPECT_EQ(warp.error, PX_ERR_BADARG);
}

// Only W = 0 means "no image": a point whose W is exactly -1 maps.
TEST(PolygonWarpGetPoint, OnlyZeroWeightHasNoImage) {
    const int32_t from[] = {0, 0, 0, 100, 100, 0, 100, 100};
    const int32_t to[] = {20, 0, 0, 100, 80, 0, 100, 100};  // a trapezoid: projective
    CPXImgPolygonWarp warp;
    double m[9];
    // The matrix maps the second argument's points onto the first's, so this one takes from to to,
    // the direction GetPoint is asked for below.
    ASSERT_TRUE(warp.ProjectiveFromPoints(to, from, m));
    // With both terms zero W would be the same everywhere, and the search could not reach both -1
    // and 0.
    ASSERT_TRUE(m[2] != 0 || m[5] != 0);
    // Search points where W comes out exactly -1 and exactly 0.
    bool foundMinus = false, foundZero = false;
    for (int i = -4000; i <= 4000 && !(foundMinus && foundZero); ++i) {
        for (double target : {-1.0, 0.0}) {
            const double x = i * 0.37;
            // Solves W = target for y at the chosen x. If m[5] is zero, W doesn't depend on y, so
            // y is set to 0 and only x varies.
            const double y = m[5] != 0 ? (target - m[8] - m[2] * x) / m[5] : 0;
            const double W = m[2] * x + m[5] * y + m[8];
            // Rounding usually leaves W a little off the target, so W is computed again from x and
            // y and only exact hits count. That is why up to 8001 values of x are tried.
            if (W != target) continue;
            double out[2];
            const double in[2] = {x, y};
            CPXImgPolygonWarp g;
            if (target == -1.0 && !foundMinus) {
                foundMinus = true;
                EXPECT_TRUE(g.GetPoint(from, to, in, out));
                EXPECT_EQ(g.error, 0u);
                // The point is a row vector multiplied from the left: m[6] and m[7] hold the
                // translation, and m[2], m[5] and m[8] form W. Dividing by -1 only flips the sign,
                // so exact equality can be asked for.
                EXPECT_EQ(out[0], (m[0] * x + m[3] * y + m[6]) / -1.0);
                EXPECT_EQ(out[1], (m[1] * x + m[4] * y + m[7]) / -1.0);
            } else if (target == 0.0 && !foundZero) {
                foundZero = true;
                EXPECT_FALSE(g.GetPoint(from, to, in, out));
                EXPECT_EQ(g.error, PX_ERR_UNSUPPORTED);
                // On failure the output isn't left as it was: both coordinates become -1, beside
                // the error code.
                EXPECT_EQ(out[0], -1);
                EXPECT_EQ(out[1], -1);
            }
        }
    }
    // Without these checks the test would also pass if the search hit neither weight.
    EXPECT_TRUE(foundMinus);
    EXPECT_TRUE(foundZero);
}

namespace {

// The values stay between 7 and 247, so the cast to a byte can't overflow. The phase depends on
// the channel, so swapped channels would show.
std::vector<uint8_t> Smooth(uint32_t w, uint32_t h, uint32_t ch) {
    std::vector<uint8_t> v(static_cast<size_t>(w) * h * ch);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
            for (uint32_t c = 0; c < ch; ++c)
                v[(static_cast<size_t>(y) * w + x) * ch + c] =
                    static_cast<uint8_t>(127 + 120 * std::sin(x * 0.09 + c) * std::cos(y * 0.06 + 2 * c));
    return v;
}

// Fills a job for tightly packed rows. The result only points into src, dst and c, so all three
// must outlive its use.
WarpArgs Args(const std::vector<uint8_t>& src, uint32_t sw, uint32_t sh, std::vector<uint8_t>& dst, uint32_t dw,
              uint32_t dh, uint32_t ch, const PointCase& c, uint32_t mode) {
    WarpArgs a;
    a.source = src.data();
    a.sourceWidth = sw;
    a.sourceHeight = sh;
    a.sourceStride = sw * ch;
    a.destination = dst.data();
    a.destinationWidth = dw;
    a.destinationHeight = dh;
    a.destinationStride = dw * ch;
    a.sourcePoints = c.src;
    a.destinationPoints = c.dst;
    a.bitsPerPixel = ch * 8;
    a.mode = mode;
    a.flags = 0x100000;
    return a;
}

}  // namespace

// Nearest against OpenCV's nearest with the map shifted by -0.5 + e (its
// rounding then equals our truncation), bilinear within 1 where the 2 x 2
// block is inside.
TEST(PolygonWarpSamplers, NearestAndBilinearAgreeWithOpenCv) {
    if (!HaveOpenCv()) GTEST_SKIP() << "needs /usr/bin/python3 with numpy and cv2";
    const uint32_t sw = 150, sh = 100, dw = 170, dh = 130, ch = 3;
    const auto src = Smooth(sw, sh, ch);
    pxtest::TempDir dir;
    std::ofstream(dir.Path() + "/src", std::ios::binary)
        .write(reinterpret_cast<const char*>(src.data()), static_cast<std::streamsize>(src.size()));
    std::vector<uint8_t> background(static_cast<size_t>(dw) * dh * ch);
    // Bytes that vary from pixel to pixel make an unwanted write visible. Our output and the
    // reference's destination file both start from this same background.
    for (size_t i = 0; i < background.size(); ++i) background[i] = static_cast<uint8_t>(i * 13);
    std::ofstream(dir.Path() + "/dst", std::ios::binary)
        .write(reinterpret_cast<const char*>(background.data()), static_cast<std::streamsize>(background.size()));
    struct Run {
        const PointCase* points;
        uint32_t mode;
        // Starts as a copy of the background and is warped in place, so pixels the warp leaves
        // alone still hold it.
        std::vector<uint8_t> ours;
        double m[9];
    };
    std::vector<Run> runs;
    for (const PointCase* c : {&kPointCases[0], &kPointCases[3]})
        for (uint32_t mode : {0u, 1u}) runs.push_back({c, mode, background, {}});
    std::ostringstream list;
    for (size_t k = 0; k < runs.size(); ++k) {
        // The vector is complete before this loop, so the reference and the buffer address taken
        // from r.ours stay valid.
        Run& r = runs[k];
        CPXImgPolygonWarp warp;
        // Maps destination positions back to source positions, the direction a sampler needs to
        // fill each destination pixel.
        ASSERT_TRUE(warp.ProjectiveFromPoints(r.points->src, r.points->dst, r.m));
        ASSERT_TRUE(warp.WarpImage(Args(src, sw, sh, r.ours, dw, dh, ch, *r.points, r.mode))) << warp.error;
        double shifted[9];
        for (int i = 0; i < 9; ++i) shifted[i] = r.m[i];
        if (r.mode == 0) {
            // The tiny term keeps whole positions off a rounding tie: 3.0 becomes 2.5000001 and
            // rounds to 3, and 3.7 becomes 3.2000001 and also gives 3, as truncation does.
            const double s = 0.5 - 1e-7;  // X - s: OpenCV rounds what we truncate
            for (int j = 0; j < 2; ++j) {
                // Subtracting s times the W terms before the division shifts the result by s,
                // since (X·W - s·W) / W = X - s. Subtracting s from the translation alone would be
                // right only where W is 1.
                shifted[0 + j] -= s * r.m[2];
                shifted[3 + j] -= s * r.m[5];
                shifted[6 + j] -= s * r.m[8];
            }
        }
        list << (r.mode == 0 ? "nearest" : "linear") << " " << dw << " " << dh << " " << ch << " " << sw << " " << sh
             << " " << dir.Path() << "/src " << dir.Path() << "/dst";
        // Seventeen significant digits are enough for a double to survive the trip through text
        // unchanged.
        list.precision(17);
        for (double v : shifted) list << " " << v;
        list << " " << dir.Path() << "/out" << k << "\n";
    }
    std::ofstream(dir.Path() + "/list") << list.str();
    ASSERT_TRUE(pxtest::RunCommand(std::string(kPython) + " " + Script() + " warp " + dir.Path() + "/list"));
    for (size_t k = 0; k < runs.size(); ++k) {
        const Run& r = runs[k];
        std::vector<uint8_t> ref(background.size());
        std::ifstream(dir.Path() + "/out" + std::to_string(k), std::ios::binary)
            .read(reinterpret_cast<char*>(ref.data()), static_cast<std::streamsize>(ref.size()));
        size_t compared = 0, differ = 0;
        for (uint32_t y = 0; y < dh; ++y) {
            for (uint32_t x = 0; x < dw; ++x) {
                double p[3];
                px::ProjectPoint(r.m, x, y, p);
                const double X = p[0], Y = p[1];
                // Close to a whole position, the 1e-7 in the shift or a rounding error may pick a
                // different pixel on each side, so these positions are left out.
                const bool ties = std::fabs(X - std::round(X)) < 1e-4 || std::fabs(Y - std::round(Y)) < 1e-4;
                // Bilinear also reads the next column and row, so its limit is one lower: with 150
                // columns, X must be below 149.
                const bool inside = r.mode == 0 ? (X >= 0 && Y >= 0 && X < sw && Y < sh)
                                                : (X >= 0 && Y >= 0 && X < sw - 1 && Y < sh - 1);
                const size_t i = (static_cast<size_t>(y) * dw + x) * ch;
                // Written as a negation so that a NaN position, which fails every comparison, also
                // lands here. Pixels in the band between this limit and the inside test are not
                // compared.
                if (!(X > -1 && Y > -1 && X < sw + 1 && Y < sh + 1)) {
                    // Far outside: both leave the background.
                    for (uint32_t c = 0; c < ch; ++c) ASSERT_EQ(r.ours[i + c], background[i + c]);
                    continue;
                }
                if (!inside || ties) continue;
                ++compared;
                for (uint32_t c = 0; c < ch; ++c) {
                    const int d = std::abs(int(r.ours[i + c]) - int(ref[i + c]));
                    if (r.mode == 0)
                        ASSERT_EQ(d, 0) << "nearest case " << k << " at " << x << ", " << y;
                    else
                        ASSERT_LE(d, 1) << "bilinear case " << k << " at " << x << ", " << y;
                    differ += d != 0;
                }
            }
        }
        // At least a third of the 170 x 130 pixels, 7366, must have been compared, so a matrix
        // that sends nearly everything outside can't pass.
        EXPECT_GT(compared, static_cast<size_t>(dw) * dh / 3) << k;
    }
}

TEST(PolygonWarpSamplers, IdentityGivesTheSourceBack) {
    const uint32_t w = 40, h = 30;
    // The corners are the last pixel positions, 39 and 29, not the sizes 40 and 30; using the
    // sizes on one side only would scale the image slightly.
    const PointCase identity{{0, 0, 0, 29, 39, 0, 39, 29}, {0, 0, 0, 29, 39, 0, 39, 29}};
    for (uint32_t ch : {3u, 4u}) {
        const auto src = Smooth(w, h, ch);
        for (uint32_t mode : {0u, 1u, 2u}) {
            std::vector<uint8_t> dst(src.size(), 0);
            CPXImgPolygonWarp warp;
            ASSERT_TRUE(warp.WarpImage(Args(src, w, h, dst, w, h, ch, identity, mode))) << warp.error;
            // Equality covers the last row and column too, where a sampler's neighbouring pixels
            // lie outside the source.
            EXPECT_EQ(dst, src) << "mode " << mode << " channels " << ch;
        }
    }
}

// The bilinear and palette rules at hand-worked positions.
TEST(PolygonWarpSamplers, BilinearHalfColumnAndPaletteEntries) {
    // Position (2.5, 0): half of column 2 and half of column 3, truncated.
    const uint32_t w = 8, h = 4;
    std::vector<uint8_t> src(w * h, 0);
    // Half of 11 plus half of 20 is 15.5, so the expected 15 tells truncation from rounding, which
    // would give 16.
    src[2] = 11;
    src[3] = 20;
    std::vector<uint8_t> dst(w * h, 77);
    WarpArgs a;
    a.source = src.data();
    a.sourceWidth = w;
    a.sourceHeight = h;
    a.sourceStride = w;
    a.destination = dst.data();
    a.destinationWidth = w;
    a.destinationHeight = h;
    a.destinationStride = w;
    a.bitsPerPixel = 8;
    const int32_t pts[8] = {0, 0, 0, 3, 7, 0, 7, 3};
    a.sourcePoints = a.destinationPoints = pts;
    const double shift[9] = {1, 0, 0, 0, 1, 0, 2.5, 0, 1};  // (x, y) -> (x + 2.5, y)
    // The right and bottom bounds are exclusive, so this covers only pixel (0,0).
    const RECT one{0, 0, 1, 1};
    CPXImgPolygonWarp warp;
    ASSERT_TRUE(warp.WarpBilinear(a, shift, one));
    EXPECT_EQ(dst[0], 15);

    // Palette: every written index is the entry nearest the interpolated colour.
    const RGBQUAD palette[4] = {{0, 0, 0, 0}, {255, 255, 255, 0}, {0, 0, 200, 0}, {40, 180, 90, 0}};
    std::vector<uint8_t> idx(w * h);
    // A row advances i * 7 by 56, a multiple of 4, so without the i / w term all rows would be
    // alike and a wrong row weight would go unnoticed.
    for (size_t i = 0; i < idx.size(); ++i) idx[i] = static_cast<uint8_t>((i * 7 + i / w) % 4);
    std::vector<uint8_t> out(w * h, 0);
    a.source = idx.data();
    a.destination = out.data();
    a.palette = palette;
    a.paletteCount = 4;
    const double half[9] = {1, 0, 0, 0, 1, 0, 0.5, 0.25, 1};
    // Leaves out the last column and row, whose 2 x 2 blocks would reach past the source.
    const RECT inner{0, 0, static_cast<LONG>(w - 1), static_cast<LONG>(h - 1)};
    ASSERT_TRUE(warp.WarpBilinear(a, half, inner));
    for (uint32_t y = 0; y + 1 < h; ++y) {
        for (uint32_t x = 0; x + 1 < w; ++x) {
            const RGBQUAD &q00 = palette[idx[y * w + x]], &q10 = palette[idx[y * w + x + 1]],
                          &q01 = palette[idx[(y + 1) * w + x]], &q11 = palette[idx[(y + 1) * w + x + 1]];
            // Mixes one colour field at offset (0.5, 0.25): each upper pixel weighs 0.375 and each
            // lower one 0.125. The sum is truncated once, at the end, and not term by term.
            auto mix = [&](BYTE RGBQUAD::*c) {
                return static_cast<int>(q00.*c * 0.5 * 0.75 + q01.*c * 0.5 * 0.25 + q10.*c * 0.5 * 0.75 +
                                        q11.*c * 0.5 * 0.25);
            };
            const int r = mix(&RGBQUAD::rgbRed), g = mix(&RGBQUAD::rgbGreen), b = mix(&RGBQUAD::rgbBlue);
            int best = 0, bestD = 1 << 30;
            for (int k = 0; k < 4; ++k) {
                const int d = (palette[k].rgbRed - r) * (palette[k].rgbRed - r) +
                              (palette[k].rgbGreen - g) * (palette[k].rgbGreen - g) +
                              (palette[k].rgbBlue - b) * (palette[k].rgbBlue - b);
                // The strict comparison keeps the lowest index when two entries are equally near.
                if (d < bestD) best = k, bestD = d;
            }
            EXPECT_EQ(out[y * w + x], best) << x << ", " << y;
        }
    }
}

// Outside the source: nearest and EWA keep the pixel; bilinear and bicubic
// blend the destination's own pixel in at the border and keep it beyond.
TEST(PolygonWarpSamplers, OutsideAndBorderPixels) {
    const uint32_t w = 10, h = 10;
    // Source 200 over destination 100 lets the blend be read from the result: 150 means equal
    // shares.
    std::vector<uint8_t> src(w * h * 3, 200);
    const int32_t pts[8] = {0, 0, 0, 9, 9, 0, 9, 9};
    const double shift[9] = {1, 0, 0, 0, 1, 0, -0.5, 0, 1};  // column 0 shows -0.5
    for (uint32_t mode : {0u, 1u, 2u, 3u}) {
        std::vector<uint8_t> dst(w * h * 3, 100);
        // The temporary PointCase dies at the end of this statement, so the point pointers it
        // leaves in a must be replaced, as the next line does, before a is used.
        WarpArgs a = Args(src, w, h, dst, w, h, 3, PointCase{{0}, {0}}, mode);
        a.sourcePoints = a.destinationPoints = pts;
        // A single row well inside the image, so the left and right borders alone affect the
        // blend.
        const RECT row{0, 4, static_cast<LONG>(w), 5};
        // Columns 0 to 9 map to -50 to -41, all far from the source. The second warp reuses dst,
        // so it relies on this one leaving every byte at 100.
        const double distant[9] = {1, 0, 0, 0, 1, 0, -50, 0, 1};
        CPXImgPolygonWarp warp;
        ASSERT_TRUE(mode == 0   ? warp.WarpNearest(a, distant, row)
                    : mode == 1 ? warp.WarpBilinear(a, distant, row)
                    : mode == 2 ? warp.WarpBicubic(a, distant, row)
                                : warp.WarpEWA(a, distant, row));
        EXPECT_EQ(dst, std::vector<uint8_t>(w * h * 3, 100)) << "distant outside, mode " << mode;
        ASSERT_TRUE(mode == 0   ? warp.WarpNearest(a, shift, row)
                    : mode == 1 ? warp.WarpBilinear(a, shift, row)
                    : mode == 2 ? warp.WarpBicubic(a, shift, row)
                                : warp.WarpEWA(a, shift, row));
        const uint8_t first = dst[(4 * w) * 3];
        if (mode == 0) {
            EXPECT_EQ(first, 200);  // (-0.5) truncates to column 0
        } else if (mode == 1) {
            EXPECT_EQ(first, 150);  // half the destination's own pixel
        } else if (mode == 2) {
            // Only the bounds are fixed here: both the source and the destination's own pixel must
            // contribute.
            EXPECT_GT(first, 100);
            EXPECT_LT(first, 200);
        }
    }
}

TEST(PolygonWarpSamplers, EwaAveragesAndBoundsHugeFootprints) {
    const uint32_t w = 16, h = 12;
    std::vector<uint8_t> src(w * h * 4, 0);
    // Four different channel values, so that a mixed-up channel order would fail.
    for (size_t i = 0; i < src.size(); i += 4) src[i] = 90, src[i + 1] = 30, src[i + 2] = 250, src[i + 3] = 7;
    CPXImgPolygonWarp warp;
    const auto view = px::MakeConstView(src.data(), w, h, 4, w * 4);
    // A footprint inside a uniform source gives the source's colour.
    uint8_t pixel[4] = {1, 1, 1, 1};
    const double centre[2] = {8, 6}, step[2] = {0.7, 1.1};
    warp.EWAFilterPixel(view, centre, step, step, 4, pixel);
    EXPECT_EQ(pixel[0], 90);
    EXPECT_EQ(pixel[1], 30);
    EXPECT_EQ(pixel[2], 250);
    EXPECT_EQ(pixel[3], 7);
    // A footprint near a horizon: the box stops one source size beyond the
    // source instead of running over 1e10 positions; the outside samples
    // are the destination's own pixel.
    const auto start = std::chrono::steady_clock::now();
    uint8_t edge[4] = {10, 10, 10, 10};
    const double huge[2] = {1e5, -3e5};
    warp.EWAFilterPixel(view, centre, huge, huge, 4, edge);
    // The square of 1e300 overflows a double to infinity, so this call covers footprints too large
    // for ordinary arithmetic. Its result isn't compared; it only has to finish within the time
    // limit.
    const double huger[2] = {1e300, 1e300};
    uint8_t other[4] = {10, 10, 10, 10};
    warp.EWAFilterPixel(view, centre, huger, huger, 4, other);
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 1.0);
    // A weighted mean of the source's 90 and the pixel's own 10 can't leave the range from 10 to
    // 90.
    EXPECT_GE(edge[0], 10);
    EXPECT_LE(edge[0], 90);
    // Channel counts outside 1 to 4 change nothing.
    uint8_t untouched[4] = {5, 5, 5, 5};
    warp.EWAFilterPixel(view, centre, step, step, 5, untouched);
    EXPECT_EQ(untouched[0], 5);
}

// Entry i holds exp(-2i / 1023), falling from 1 to about 0.135. Dividing by 1023, not 1024, makes
// the last entry exactly the end of the curve, and entry 511 (about 0.368) checks the spacing in
// between.
TEST(PolygonWarpSamplers, WeightTable) {
    CPXImgPolygonWarp warp;
    EXPECT_EQ(warp.weights[0], 1.0);
    EXPECT_NEAR(warp.weights[1023], std::exp(-2.0), 1e-15);
    EXPECT_NEAR(warp.weights[511], std::exp(-2.0 * 511 / 1023), 1e-15);
}
