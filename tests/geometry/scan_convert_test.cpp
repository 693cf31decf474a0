// Polygon scan conversion: the even-odd spans against an exact reference
// (scan_convert_reference.py, crossings as fractions), the cases of the
// centre-line and truncation rules, and the scanline-array body.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/scratch_alloc.h"
#include "geometry/scan_convert.h"
#include "px6/px6_errors.h"
#include "support/test_support.h"

namespace {

using Polygon = std::vector<PolygonVertex>;
constexpr double kPi = 3.14159265358979323846;

// Each call uses a converter and a span list of its own, so no result depends on an earlier
// polygon. The return code is stored only when a pointer is given; callers that leave it out
// compare the spans alone.
std::vector<ScanlineSpan> Convert(const Polygon& p, uint32_t* code = nullptr) {
    std::vector<ScanlineSpan> spans;
    PolygonScanConverter converter;
    const uint32_t c = converter.ScanConvertPolygon(static_cast<uint32_t>(p.size()), p.data(), spans);
    if (code) *code = c;
    return spans;
}

// Spans as (row, xFirst, xLast) triples.
std::vector<std::vector<int>> Columns(const std::vector<ScanlineSpan>& spans) {
    // The real-valued crossings are dropped here, so the comparisons on the result are exact
    // integer ones and need no tolerance.
    std::vector<std::vector<int>> out;
    for (const auto& s : spans) out.push_back({s.row, s.xFirst, s.xLast});
    return out;
}

TEST(ScanConvert, CentreLineAndTruncationCases) {
    struct Case {
        const char* name;
        Polygon polygon;
        std::vector<std::vector<int>> spans;
    };
    // A row r is sampled on its centre line y = r + 0.5. In "vertex on a centre line" the slanted
    // edge runs from (0, 2.5) to (4, 0.2): at y = 0.5 it is at x = 4 * 2.0 / 2.3 = 3.48, column 3,
    // and at y = 1.5 at 4 * 1.0 / 2.3 = 1.74, column 1. Both rows end at the vertical edge x = 4.
    const Case cases[] = {
        {"between two row centres", {{1, 3.6}, {5, 4.4}, {2, 4.0}}, {}},
        // The right crossing's column is included: 5 columns for 0..4.
        {"unit square", {{0, 0}, {4, 0}, {4, 4}, {0, 4}}, {{0, 0, 4}, {1, 0, 4}, {2, 0, 4}, {3, 0, 4}}},
        {"crossings -0.4 and -1.5 truncate toward zero", {{-0.4, 0}, {6, 0}, {6, 1}, {-0.4, 1}}, {{0, 0, 6}}},
        {"crossing -1.5", {{-1.5, 0}, {2, 0}, {2, 1}, {-1.5, 1}}, {{0, -1, 2}}},
        {"3.9 to 4.1", {{3.9, 0}, {4.1, 0}, {4.1, 1}, {3.9, 1}}, {{0, 3, 4}}},
        {"4.1 to 4.9", {{4.1, 0}, {4.9, 0}, {4.9, 1}, {4.1, 1}}, {{0, 4, 4}}},
        // The top edge lies on row 2's centre line; its vertices are handled
        // with row 2, which therefore has no span.
        {"vertex on a centre line", {{0, 2.5}, {4, 0.2}, {4, 2.5}}, {{0, 3, 4}, {1, 1, 4}}},
        {"one vertex", {{3, 3}}, {}},
        {"two vertices: one column per row", {{2, 0}, {2, 3}}, {{0, 2, 2}, {1, 2, 2}, {2, 2, 2}}},
        // U: the arms (columns 0..2 and 6..8) on rows 0..3, the base below.
        {"concave U",
         {{0, 0}, {2, 0}, {2, 4}, {6, 4}, {6, 0}, {8, 0}, {8, 6}, {0, 6}},
         {{0, 0, 2}, {0, 6, 8}, {1, 0, 2}, {1, 6, 8}, {2, 0, 2}, {2, 6, 8}, {3, 0, 2}, {3, 6, 8}, {4, 0, 8}, {5, 0, 8}}},
        // Bow tie: the two triangles, even-odd, meeting at (4, 2).
        {"bow tie", {{0, 0}, {8, 4}, {8, 0}, {0, 4}}, {{0, 0, 1}, {0, 7, 8}, {1, 0, 3}, {1, 5, 8}, {2, 0, 3}, {2, 5, 8}, {3, 0, 1}, {3, 7, 8}}},
    };
    for (const Case& c : cases) {
        // Starting from 99 makes the check for 0 prove that a return code was stored, also for
        // polygons that give no spans.
        uint32_t code = 99;
        EXPECT_EQ(Columns(Convert(c.polygon, &code)), c.spans) << c.name;
        EXPECT_EQ(code, 0u) << c.name;
    }
}

TEST(ScanConvert, CrossingsAreExactAndTheCallersArrayIsKept) {
    // One span is already in the array, with a row the polygon cannot produce, so that clearing or
    // overwriting it would show.
    std::vector<ScanlineSpan> spans(1, ScanlineSpan{-7, 1, 2, 1.0, 2.0});
    PolygonScanConverter converter;
    const Polygon p{{0.25, 0}, {4.75, 0}, {4.75, 2}, {0.25, 2}};
    ASSERT_EQ(converter.ScanConvertPolygon(4, p.data(), spans), 0u);
    ASSERT_EQ(spans.size(), 3u);
    EXPECT_EQ(spans[0].row, -7);  // appended, not cleared
    EXPECT_EQ(spans[1].xLeft, 0.25);
    EXPECT_EQ(spans[1].xRight, 4.75);
    // A vertex count of 0 is an error even with a good pointer, and the spans gathered so far stay
    // as they were.
    EXPECT_EQ(converter.ScanConvertPolygon(0, p.data(), spans), PX_ERR_BADARG);
    EXPECT_EQ(spans.size(), 3u);
}

// Coordinates that are not numbers are not screened, but the vertex sort
// stays well defined: no spans, no fault.
TEST(ScanConvert, NotANumberGivesNoSpans) {
    // Every comparison with a NaN is false, so sorting on a plain less-than of y would break the
    // strict weak ordering that std::sort requires.
    const double nan = std::nan("");
    Polygon p{{0, 0}, {8, nan}, {8, 8}, {0, 8}};
    // Only every third added vertex has a real y (0, 3, 6 and so on), so numbers and NaNs are
    // mixed throughout the 44 vertices that get sorted.
    for (int i = 0; i < 40; ++i) p.push_back({static_cast<double>(i), i % 3 ? nan : static_cast<double>(i)});
    uint32_t code = 99;
    EXPECT_TRUE(Convert(p, &code).empty());
    EXPECT_EQ(code, 0u);
}

TEST(ScanConvert, IntegerPolygonGivesTheSameSpans) {
    // The points are a flat list of x, y pairs: (1,1), (9,2), (5,8), (3,4). The count in
    // IntPolygon is the number of vertices, 4, not of the eight integers.
    const int32_t points[] = {1, 1, 9, 2, 5, 8, 3, 4};
    std::vector<ScanlineSpan> fromInts;
    PolygonScanConverter converter;
    ASSERT_EQ(converter.ScanConvertIntPolygon(IntPolygon{4, points}, fromInts), 0u);
    EXPECT_EQ(Columns(fromInts), Columns(Convert({{1, 1}, {9, 2}, {5, 8}, {3, 4}})));
}

// Random polygons (convex, concave, self-intersecting, with vertices on
// row centres and on integers) against the exact reference.
TEST(ScanConvert, MatchesExactReference) {
    const std::string python = "/usr/bin/python3";
    if (!pxtest::HaveTool(python.c_str())) GTEST_SKIP() << "needs /usr/bin/python3";
    // The fixed seed repeats the polygons from run to run. The engine's raw values are set by the
    // standard, but those of uniform_real_distribution are not, so the third kind of polygon may
    // differ between standard libraries.
    std::mt19937 rng(7);
    std::vector<Polygon> polygons;
    for (int i = 0; i < 120; ++i) {
        // Gives 3 to 11 vertices. The kind of polygon follows i % 3, so each of the three kinds
        // gets 40 of the 120.
        const int n = 3 + static_cast<int>(rng() % 9);
        Polygon p;
        for (int k = 0; k < n; ++k) {
            double x, y;
            switch (i % 3) {
                case 0:  // integers and halves: vertices on row centres
                    // The 41 values 0 to 40, halved and moved by -5, run from -5 to 15 in steps of
                    // 0.5, so negative columns and exact centre lines both occur.
                    x = static_cast<int>(rng() % 41) / 2.0 - 5;
                    y = static_cast<int>(rng() % 41) / 2.0 - 5;
                    break;
                case 1:  // a star-like polygon round a centre
                {
                    // The angle grows evenly with k while the radius varies from 3 to 12.99, so
                    // the vertices go round the centre (10, 10) in order and the outline is
                    // usually concave.
                    const double t = 2 * kPi * k / n, r = 3 + (rng() % 1000) / 100.0;
                    x = 10 + r * std::cos(t);
                    y = 10 + r * std::sin(t);
                    break;
                }
                default:  // anywhere
                    x = std::uniform_real_distribution<double>(-8, 30)(rng);
                    y = std::uniform_real_distribution<double>(-8, 30)(rng);
            }
            p.push_back({x, y});
        }
        polygons.push_back(p);
    }
    pxtest::TempDir dir;
    {
        // The enclosing block ends the stream's life, which flushes and closes the file before the
        // script is started on it.
        std::ofstream in(dir.File("in"));
        for (size_t i = 0; i < polygons.size(); ++i) {
            in << i;
            char buf[64];
            for (const auto& v : polygons[i]) {
                // %a writes the double in hexadecimal without rounding, so the script works on the
                // very same coordinates. Two such numbers with their spaces take about 50
                // characters at most and fit the buffer.
                std::snprintf(buf, sizeof buf, " %a %a", v.x, v.y);
                in << buf;
            }
            in << "\n";
        }
    }
    const std::string script = std::string(PX6_TEST_DATA_DIR) + "/../geometry/scan_convert_reference.py";
    ASSERT_TRUE(pxtest::RunCommand(python + " " + script + " " + dir.File("in") + " " + dir.File("out")));
    struct Ref {
        int row;
        double left, right;
        int first, last, nearInteger;
    };
    // Keyed by the polygon's index. A polygon for which the script writes no line gets an empty
    // list when it is looked up below, which is then the expected result.
    std::map<size_t, std::vector<Ref>> refs;
    std::ifstream out(dir.File("out"));
    size_t id;
    Ref r;
    while (out >> id >> r.row >> r.left >> r.right >> r.first >> r.last >> r.nearInteger) refs[id].push_back(r);
    size_t compared = 0;
    for (size_t i = 0; i < polygons.size(); ++i) {
        const auto spans = Convert(polygons[i]);
        const auto& ref = refs[i];
        // Near-integer crossings may drop or keep a one-column span; only
        // polygons without them must agree span for span.
        bool anyNear = false;
        for (const Ref& x : ref) anyNear |= x.nearInteger != 0;
        if (anyNear) continue;
        // The counts must agree before the loop indexes both lists with the same k.
        ASSERT_EQ(spans.size(), ref.size()) << "polygon " << i;
        for (size_t k = 0; k < ref.size(); ++k) {
            EXPECT_EQ(spans[k].row, ref[k].row) << "polygon " << i << " span " << k;
            EXPECT_EQ(spans[k].xFirst, ref[k].first) << "polygon " << i << " span " << k;
            EXPECT_EQ(spans[k].xLast, ref[k].last) << "polygon " << i << " span " << k;
            // The columns must match exactly, but the crossings are rounded doubles set against
            // exact fractions, hence the small tolerance.
            EXPECT_NEAR(spans[k].xLeft, ref[k].left, 1e-9) << "polygon " << i << " span " << k;
            EXPECT_NEAR(spans[k].xRight, ref[k].right, 1e-9) << "polygon " << i << " span " << k;
        }
        ++compared;
    }
    // Keeps the skipping above from hollowing out the test: more than half of the 120 polygons
    // must really have been compared.
    EXPECT_GT(compared, 60u);
}

// ---- the scanline-array body ----

struct Arrays {
    // The outputs start as non-null pointers that must not be followed and a count of 77, so
    // AllNull can hold after a failed call only if the call itself reset all four.
    int32_t* rows = reinterpret_cast<int32_t*>(1);
    double* lefts = reinterpret_cast<double*>(1);
    double* rights = reinterpret_cast<double*>(1);
    uint32_t count = 77;
    uint32_t Call(const double* v, int32_t n) {
        OperationStatus st;
        const bool ok = px::GetPolygonScanlineArrays(v, n, &rows, &lefts, &rights, &count, st);
        // The boolean result and the error code must tell the same story on every call, so the
        // tests need to look at the code alone.
        EXPECT_EQ(ok, st.error == 0);
        return st.error;
    }
    // The three blocks are separate and belong to the caller. GlobalFree returns NULL on success.
    // The fields keep their old values, so this may run only once after a successful Call.
    void Free() {
        EXPECT_EQ(GlobalFree(rows), nullptr);
        EXPECT_EQ(GlobalFree(lefts), nullptr);
        EXPECT_EQ(GlobalFree(rights), nullptr);
    }
    bool AllNull() const { return !rows && !lefts && !rights && count == 0; }
};

// A rectangle 4 wide and 2 high: rows 0 and 1, each crossed at 0 and 4.
const double kSquare[] = {0, 0, 4, 0, 4, 2, 0, 2};

TEST(ScanlineArrays, CopiesRowsAndCrossings) {
    Arrays a;
    ASSERT_EQ(a.Call(kSquare, 4), 0u);
    ASSERT_EQ(a.count, 2u);
    EXPECT_EQ(GlobalSize(a.rows), 2 * sizeof(int32_t));
    EXPECT_EQ(GlobalSize(a.lefts), 2 * sizeof(double));
    EXPECT_EQ(a.rows[0], 0);
    EXPECT_EQ(a.rows[1], 1);
    EXPECT_EQ(a.lefts[1], 0.0);
    EXPECT_EQ(a.rights[1], 4.0);
    a.Free();
}

TEST(ScanlineArrays, NoSpansGiveZeroByteBlocks) {
    const double flat[] = {0, 3.6, 5, 4.4, 2, 4};
    Arrays a;
    ASSERT_EQ(a.Call(flat, 3), 0u);
    EXPECT_EQ(a.count, 0u);
    // Blocks of zero bytes (Windows may round their size up): handed out
    // and freeable.
    ASSERT_TRUE(a.rows && a.lefts && a.rights);
    a.Free();
}

TEST(ScanlineArrays, ArgumentsAreCheckedFirstAndFailuresHandOutNothing) {
    {
        Arrays a;
        EXPECT_EQ(a.Call(nullptr, 4), PX_ERR_BADARG);
        EXPECT_TRUE(a.AllNull());
    }
    // The last value is the least int32, written as a subtraction because 2147483648 does not fit
    // an int.
    for (int32_t n : {0, -1, -2147483647 - 1}) {
        Arrays a;
        EXPECT_EQ(a.Call(kSquare, n), PX_ERR_BADARG) << n;
        EXPECT_TRUE(a.AllNull()) << n;
    }
    // Each output missing in turn.
    for (int missing = 0; missing < 4; ++missing) {
        int32_t* rows = nullptr;
        double *lefts = nullptr, *rights = nullptr;
        uint32_t count = 0;
        OperationStatus st;
        EXPECT_FALSE(px::GetPolygonScanlineArrays(kSquare, 4, missing == 0 ? nullptr : &rows,
                                                  missing == 1 ? nullptr : &lefts, missing == 2 ? nullptr : &rights,
                                                  missing == 3 ? nullptr : &count, st));
        EXPECT_EQ(st.error, PX_ERR_BADARG) << missing;
        EXPECT_TRUE(!rows && !lefts && !rights) << missing;
    }
}

TEST(ScanlineArrays, PartialAllocationFailureFreesWhatItHad) {
    for (int failing = 1; failing <= 3; ++failing) {
        Arrays a;
        // The three values aim at the three output arrays in turn. With the third failing, two
        // blocks already exist and must not reach the caller.
        px::gScratchAllocFailCountdown = failing;
        EXPECT_EQ(a.Call(kSquare, 4), PX_ERR_OUTOFMEMORY) << failing;
        // The countdown is global, so it is set back before anything else can allocate under it.
        px::gScratchAllocFailCountdown = 0;
        EXPECT_TRUE(a.AllNull()) << failing;
    }
}

}  // namespace
