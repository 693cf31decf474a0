// Gradient fills: the worked values, stop handling, byte orders, large
// points, progress and a numpy reference over whole images.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/thread_state.h"
#include "px6/px6_errors.h"
#include "render/gradient.h"
#include "support/test_support.h"

namespace {

using pxtest::ErrorOf;

// Checks gradient fills by hand-worked pixels and by comparing whole images byte for byte with a
// Python script. Stops holds the colour and position arrays that the fills take as raw pointers,
// and Linear wraps a successful linear fill so that a test can state just the geometry and what
// differs from the defaults. The radial, error, progress and reference tests call the px functions
// directly, because they need the error code, the partly filled buffer or the status. Two tests go
// below the fill and ask CLinearGradient2 for single colours and for its derived line values.
struct Stops {
    // Four bytes per stop, in the order of the entries in positions; stop i starts at byte 4 * i.
    std::vector<uint8_t> colours;
    std::vector<double> positions;
    // Appends to both arrays together, so they cannot fall out of step. The position is a
    // percentage and is stored as given, neither clamped nor sorted, which lets a test hand over
    // stops that are out of range or out of order.
    void Add(uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3, double at) {
        colours.insert(colours.end(), {b0, b1, b2, b3});
        positions.push_back(at);
    }
    // Counts stops, not colour bytes: BlackWhite has 8 colour bytes and a count of 2.
    uint32_t Count() const { return static_cast<uint32_t>(positions.size()); }
};

// With this ramp each output byte is the position along the gradient scaled to 255 and truncated,
// so the expected values can be worked out by hand: 25 percent gives 63.75, stored as 63.
Stops BlackWhite() {
    Stops s;
    s.Add(0, 0, 0, 0, 0);
    s.Add(255, 255, 255, 255, 100);
    return s;
}

// Fills a tightly packed image (stride w * bpp) and returns it. A failed fill is reported with
// EXPECT, since the ASSERT macros cannot be used in a function that returns a value; the caller
// then still gets the buffer.
std::vector<uint8_t> Linear(uint32_t w, uint32_t h, uint32_t bpp, double x1, double y1, double x2, double y2,
                            const Stops& s, uint32_t mode = 0, double exponent = 1.0, uint32_t flags = 0) {
    // The 0xAB start value makes a pixel the fill skipped stand out, where a start value of 0
    // would pass for black.
    std::vector<uint8_t> img(static_cast<size_t>(w) * h * bpp, 0xAB);
    EXPECT_EQ(ErrorOf(px::GradientFillLinear, img.data(), w, h, bpp, w * bpp, x1, y1, x2, y2, s.colours.data(),
                      s.positions.data(), s.Count(), mode, exponent, flags),
              0u);
    return img;
}

TEST(GradientLinear, WorkedValues) {
    const auto img = Linear(160, 1, 1, 0, 0, 100, 0, BlackWhite());
    // Halfway is 127.5, and the fraction is dropped, not rounded. The pixels from 100 on lie past
    // the end point and keep the last colour.
    EXPECT_EQ(img[50], 127);
    for (uint32_t x = 100; x < 160; ++x) EXPECT_EQ(img[x], 255) << x;
    // The exponent bends the position before the colour is taken: 0.5 squared is 0.25, and 0.25 *
    // 255 = 63.75 gives 63.
    EXPECT_EQ(Linear(160, 1, 1, 0, 0, 100, 0, BlackWhite(), 0, 2.0)[50], 63);
    // Mode 0 mirrors behind the start; mode 1 gives the first colour there.
    const auto mirrored = Linear(160, 1, 1, 50, 0, 150, 0, BlackWhite());
    // The start is x = 50, so 25 and 75 are both 25 pixels away on a line of length 100, and both
    // give 63.
    EXPECT_EQ(mirrored[25], mirrored[75]);
    EXPECT_EQ(mirrored[25], 63);
    const auto clamped = Linear(160, 1, 1, 50, 0, 100, 0, BlackWhite(), 1);
    for (uint32_t x = 0; x < 50; ++x) EXPECT_EQ(clamped[x], 0) << x;
    // The line here runs from 50 to 100, so 75 is its midpoint.
    EXPECT_EQ(clamped[75], 127);
    // Points are truncated toward zero.
    EXPECT_EQ(Linear(160, 1, 1, 0.9, 0.2, 100.7, -0.9, BlackWhite()), img);
}

TEST(GradientLinear, StopsAreClampedSortedAndByteOrdered) {
    Stops unsorted;
    // The stops are added last one first, so the equality below needs both the clamping to 0..100
    // and the sorting.
    unsorted.Add(255, 255, 255, 255, 150);  // behaves as 100
    unsorted.Add(0, 0, 0, 0, -20);          // behaves as 0
    EXPECT_EQ(Linear(120, 1, 1, 0, 0, 100, 0, unsorted), Linear(120, 1, 1, 0, 0, 100, 0, BlackWhite()));
    Stops rgb;
    // Both stops have the same colour, so position has no influence and the outputs show the byte
    // order alone.
    rgb.Add(10, 20, 30, 40, 0);  // an RGBQUAD: blue 10, green 20, red 30
    rgb.Add(10, 20, 30, 40, 100);
    // Flags 0 swaps the first and third byte of the stop; flags 1 writes them as they stand.
    const auto flipped = Linear(2, 1, 3, 0, 0, 10, 0, rgb, 0, 1.0, 0);
    const auto kept = Linear(2, 1, 3, 0, 0, 10, 0, rgb, 0, 1.0, 1);
    EXPECT_EQ(flipped, (std::vector<uint8_t>{30, 20, 10, 30, 20, 10}));
    EXPECT_EQ(kept, (std::vector<uint8_t>{10, 20, 30, 10, 20, 30}));
    // The swap leaves the fourth byte where it is, so 40 stays last.
    const auto four = Linear(1, 1, 4, 0, 0, 10, 0, rgb, 0, 1.0, 0);
    EXPECT_EQ(four, (std::vector<uint8_t>{30, 20, 10, 40}));
    // Two-byte pixels take the first two bytes after the swap, hence 30, 20 and not 10, 20.
    const auto two = Linear(1, 1, 2, 0, 0, 10, 0, rgb, 0, 1.0, 0);
    EXPECT_EQ(two, (std::vector<uint8_t>{30, 20}));
}

TEST(GradientLinear, InterpolatesEveryByteBetweenThreeStops) {
    Stops s;
    s.Add(0, 100, 200, 0, 0);
    s.Add(200, 100, 0, 255, 50);
    s.Add(100, 0, 100, 55, 100);
    CPXImgGradient::CLinearGradient2 g;
    std::vector<CPXImgGradient::GradientStop> stops;
    // The last argument is the flags value, and 1 keeps the byte order, so the packed colours
    // below have the first stop byte in the lowest eight bits.
    px::BuildGradientStops(3, &stops, s.colours.data(), s.positions.data(), 1);
    ASSERT_TRUE(g.SetLine(0, 0, 100, 0, 0, &stops, 1.0));
    // 25 lies halfway between the stops at 0 and 50. The bytes go 0 to 200, 100 to 100, 200 to 0
    // and 0 to 255, which gives 100, 100, 100 and 127 (127.5 truncated).
    EXPECT_EQ(g.ColourAtPosition(25), 100u | (100u << 8) | (100u << 16) | (127u << 24));
    // Halfway between the stops at 50 and 100, with three bytes falling and one rising: 150, 50,
    // 50, 155.
    EXPECT_EQ(g.ColourAtPosition(75), 150u | (50u << 8) | (50u << 16) | (155u << 24));
    EXPECT_EQ(g.ColourAtPosition(100), 100u | (0u << 8) | (100u << 16) | (55u << 24));
    // The line runs along y = 0, so the row has no effect and x = 30 of 100 is position 30.
    EXPECT_EQ(g.ColourAt(30, 7), g.ColourAtPosition(30));
}

// x1 = 1000 with a shallow line puts the perpendicular's point a million
// rows away: its squares and cross products overflow 32 bits.
TEST(GradientLinear, ImageSizedPointsDoNotOverflow) {
    const auto img = Linear(64, 4, 1, 1000, 0, 2000, 1, BlackWhite(), 0);
    // Every pixel lies behind x1, mirrored: colour at (1000 - x) / 1000.
    for (uint32_t x = 0; x < 64; x += 7) {
        // The divisor is the length of the line, sqrt(1000 * 1000 + 1 * 1). The check reads row 0
        // only, and the tolerance of 1.01 leaves room for truncation to a whole byte.
        const double f = (1000.0 - x) / std::sqrt(1000.0 * 1000.0 + 1.0);
        EXPECT_NEAR(img[x], 255.0 * f, 1.01) << x;
    }
    CPXImgGradient::CLinearGradient2 g;
    std::vector<CPXImgGradient::GradientStop> stops;
    const Stops bw = BlackWhite();
    px::BuildGradientStops(2, &stops, bw.colours.data(), bw.positions.data(), 0);
    ASSERT_TRUE(g.SetLine(1000, 0, 2000, 1, 0, &stops, 1.0));
    // The perpendicular through (1000, 0) steps 1000 rows for each column, so going back 1000
    // columns to x = 0 lands on row 1000000.
    EXPECT_EQ(g.p3x, 0);
    EXPECT_EQ(g.p3y, 1000000);
    // From (1000, 0) to (0, 1000000) the squares are 1e6 and 1e12; the second alone is far beyond
    // 32 bits.
    EXPECT_NEAR(g.referenceLength, std::sqrt(1e12 + 1e6), 1e-3);
}

TEST(GradientRadial, WorkedValues) {
    const Stops bw = BlackWhite();
    std::vector<uint8_t> img(20 * 20, 0);
    // The arguments after the stride are the radius 10 and the centre (0, 0), so an index y * 20 +
    // x has distance sqrt(x * x + y * y).
    ASSERT_EQ(ErrorOf(px::GradientFillRadial, img.data(), 20u, 20u, 1u, 20u, 10.0, 0, 0, bw.colours.data(),
                      bw.positions.data(), 2u, 1.0, 0u),
              0u);
    // Column 6, row 8: 36 + 64 = 100, whose root is exactly the radius.
    EXPECT_EQ(img[8 * 20 + 6], 255);  // distance 10: 100 percent
    EXPECT_EQ(img[0], 0);
    // Column 5, row 0 is half the radius, 127.5 truncated. The far corner below is about 26.9
    // away, beyond the radius, and keeps the last colour.
    EXPECT_EQ(img[5], 127);
    EXPECT_EQ(img[19 * 20 + 19], 255);
}

TEST(GradientErrors, Arguments) {
    const Stops bw = BlackWhite();
    std::vector<uint8_t> img(16, 0xCD);
    const uint8_t* c = bw.colours.data();
    const double* p = bw.positions.data();
    // One stop is refused; a gradient needs two.
    EXPECT_EQ(ErrorOf(px::GradientFillLinear, img.data(), 4u, 4u, 1u, 4u, 0.0, 0.0, 3.0, 0.0, c, p, 1u, 0u, 1.0, 0u),
              PX_ERR_BADARG);
    EXPECT_EQ(ErrorOf(px::GradientFillLinear, img.data(), 4u, 4u, 5u, 4u, 0.0, 0.0, 3.0, 0.0, c, p, 2u, 0u, 1.0, 0u),
              PX_ERR_BADARG);
    EXPECT_EQ(ErrorOf(px::GradientFillLinear, img.data(), 4u, 4u, 1u, 4u, 0.0, 0.0, 3.0, 0.0,
                      static_cast<const uint8_t*>(nullptr), p, 2u, 0u, 1.0, 0u),
              PX_ERR_BADARG);
    // Both points truncate to (1, 2), so the line has no length. That has its own error code,
    // unlike the malformed arguments around it.
    EXPECT_EQ(ErrorOf(px::GradientFillLinear, img.data(), 4u, 4u, 1u, 4u, 1.2, 2.0, 1.9, 2.7, c, p, 2u, 0u, 1.0, 0u),
              PX_ERR_UNSUPPORTED);
    EXPECT_EQ(ErrorOf(px::GradientFillRadial, img.data(), 4u, 4u, 1u, 4u, 0.0, 0, 0, c, p, 2u, 1.0, 0u),
              PX_ERR_BADARG);
    EXPECT_EQ(ErrorOf(px::GradientFillRadial, img.data(), 4u, 4u, 1u, 4u, -3.0, 0, 0, c, p, 2u, 1.0, 0u),
              PX_ERR_BADARG);
    // Has to come before the next call, which succeeds and overwrites the buffer. It shows that
    // none of the refused calls wrote a byte.
    EXPECT_EQ(img, std::vector<uint8_t>(16, 0xCD));
    // Huge and NaN points are truncated into range instead of overflowing.
    EXPECT_EQ(ErrorOf(px::GradientFillLinear, img.data(), 4u, 4u, 1u, 4u, 1e300, -1e300, std::nan(""), 5.0, c, p, 2u,
                      0u, 1.0, 0u),
              0u);
    // A height of 0 succeeds at once.
    EXPECT_EQ(ErrorOf(px::GradientFillRadial, img.data(), 4u, 0u, 1u, 4u, 3.0, 0, 0, c, p, 2u, 1.0, 0u), 0u);
}

TEST(GradientFill, ProgressPerRowAndCancel) {
    const Stops bw = BlackWhite();
    std::vector<uint8_t> img(8 * 6, 0);
    {
        // The inner block ends this log's life before the second one is set up for the cancel.
        pxtest::ScopedProgressLogWith<SetProgressCallback> progress;
        ASSERT_EQ(ErrorOf(px::GradientFillLinear, img.data(), 8u, 6u, 1u, 8u, 0.0, 0.0, 7.0, 5.0, bw.colours.data(),
                          bw.positions.data(), 2u, 0u, 1.0, 0u),
                  0u);
        // One call per row, counted from 1, so the last call reports 6 of 6.
        ASSERT_EQ(progress.log.calls.size(), 6u);
        EXPECT_EQ(progress.log.calls.front(), std::make_pair(1u, 6u));
        EXPECT_EQ(progress.log.calls.back(), std::make_pair(6u, 6u));
    }
    std::vector<uint8_t> cancelled(8 * 6, 0);
    pxtest::ScopedProgressLogWith<SetProgressCallback> progress(1);
    EXPECT_EQ(ErrorOf(px::GradientFillRadial, cancelled.data(), 8u, 6u, 1u, 8u, 3.0, 0, 0, bw.colours.data(),
                      bw.positions.data(), 2u, 1.0, 0u),
              PX_ERR_CANCELLED);
    // Column 7 is more than 3 from the centre in each row, so a filled row has 255 there. The
    // buffer began as 0, which tells filled rows from untouched ones: rows 0 and 1 are done, row 2
    // is not.
    EXPECT_EQ(cancelled[1 * 8 + 7], 255) << "rows filled before the cancel stay filled";
    EXPECT_EQ(cancelled[2 * 8 + 7], 0);
}

// Whole images against numpy: diagonal, steep and shallow lines, both
// modes, exponents, three and four stops, the radial form.
TEST(GradientReference, MatchesNumpy) {
    if (!pxtest::HaveTool("/usr/bin/python3") || !pxtest::RunCommand("/usr/bin/python3 -c 'import numpy' 2>/dev/null"))
        GTEST_SKIP() << "python3 with numpy is needed";
    // One job, run both by the script and by the library. The points are doubles because a radial
    // case needs a fractional radius such as 20.5.
    struct Case {
        bool linear;
        uint32_t w, h, bpp;
        double a, b, c, d;  // x1 y1 x2 y2, or radius cx cy
        uint32_t mode;
        double exponent;
        uint32_t flags;
        std::string stops;
    };
    // Each stop is four bytes, an @ and its position, with semicolons between stops. The same text
    // goes to the script and is parsed again below, so both sides work from one definition.
    const std::string three = "0,0,0,0@0;200,40,90,255@35;10,250,128,7@100";
    // Deliberately out of order and with two stops at position 10, so the comparison also covers
    // sorting and how a tie is resolved.
    const std::string four = "255,0,0,9@80;0,255,0,0@10;0,0,255,77@10;30,30,30,30@55";
    const Case cases[] = {
        {true, 67, 45, 3, 3, 5, 60, 40, 0, 1.0, 0, three},   {true, 67, 45, 4, 60, 4, 10, 40, 1, 1.0, 1, three},
        {true, 67, 45, 1, 0, 0, 7, 44, 0, 2.5, 0, four},     {true, 67, 45, 2, 33, 22, 34, 60, 1, 0.5, 0, three},
        {true, 67, 45, 3, 66, 10, 0, 11, 0, 1.0, 1, four},   {true, 300, 20, 3, 0, 0, 299, 0, 0, 1.0, 0, three},
        {true, 20, 300, 3, 5, 0, 5, 299, 1, 1.0, 0, three},  {true, 64, 64, 3, 0, 0, 63, 63, 0, 1.0, 0, three},
        {false, 51, 37, 3, 20.5, 25, 18, 0, 0, 1.0, 0, three}, {false, 51, 37, 4, 80, -5, 40, 0, 0, 3.0, 1, four},
    };
    pxtest::TempDir dir;
    std::string list;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        auto n = [](double v) { return std::to_string(v); };
        list += std::string(c.linear ? "linear " : "radial ") + std::to_string(c.w) + " " + std::to_string(c.h) +
                " " + std::to_string(c.bpp) + " ";
        // A linear job has four whole coordinates and a mode; a radial job has a radius with
        // decimals, two centre coordinates and no mode. The order of words must match what the
        // script reads.
        if (c.linear)
            list += std::to_string(static_cast<int>(c.a)) + " " + std::to_string(static_cast<int>(c.b)) + " " +
                    std::to_string(static_cast<int>(c.c)) + " " + std::to_string(static_cast<int>(c.d)) + " " +
                    std::to_string(c.mode) + " ";
        else
            list += n(c.a) + " " + std::to_string(static_cast<int>(c.b)) + " " +
                    std::to_string(static_cast<int>(c.c)) + " ";
        list += n(c.exponent) + " " + std::to_string(c.flags) + " " + c.stops + " " + dir.File(std::to_string(i)) +
                "\n";
    }
    // The temporary stream is closed at the end of this statement, so the list is fully on disk
    // before the script starts.
    std::ofstream(dir.File("list")) << list;
    ASSERT_TRUE(pxtest::RunCommand("/usr/bin/python3 " + std::string(PX6_TEST_DATA_DIR) +
                                   "/../render/gradient_reference.py --batch " + dir.File("list")));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        Stops s;
        size_t at = 0;
        while (at < c.stops.size()) {
            // For the last stop find returns npos, which min turns into the text's length; at then
            // becomes length + 1 and the loop ends.
            const size_t end = std::min(c.stops.find(';', at), c.stops.size());
            const std::string item = c.stops.substr(at, end - at);
            unsigned b0, b1, b2, b3;
            double pos;
            ASSERT_EQ(std::sscanf(item.c_str(), "%u,%u,%u,%u@%lf", &b0, &b1, &b2, &b3, &pos), 5);
            s.Add(static_cast<uint8_t>(b0), static_cast<uint8_t>(b1), static_cast<uint8_t>(b2),
                  static_cast<uint8_t>(b3), pos);
            at = end + 1;
        }
        std::vector<uint8_t> got(static_cast<size_t>(c.w) * c.h * c.bpp, 0);
        OperationStatus st;
        if (c.linear)
            ASSERT_TRUE(px::GradientFillLinear(got.data(), c.w, c.h, c.bpp, c.w * c.bpp, c.a, c.b, c.c, c.d,
                                               s.colours.data(), s.positions.data(), s.Count(), c.mode, c.exponent,
                                               c.flags, st));
        else
            ASSERT_TRUE(px::GradientFillRadial(got.data(), c.w, c.h, c.bpp, c.w * c.bpp, c.a,
                                               static_cast<int32_t>(c.b), static_cast<int32_t>(c.c), s.colours.data(),
                                               s.positions.data(), s.Count(), c.exponent, c.flags, st));
        std::vector<uint8_t> want(got.size());
        std::ifstream f(dir.File(std::to_string(i)), std::ios::binary);
        f.read(reinterpret_cast<char*>(want.data()), static_cast<std::streamsize>(want.size()));
        // A missing or short file leaves the stream in a failed state, so a truncated result stops
        // the test here instead of being compared as zeros.
        ASSERT_TRUE(f.good()) << i;
        size_t differ = 0;
        // Counts differing bytes so that a mismatch prints one number per case, not two whole
        // images. No tolerance is allowed.
        for (size_t k = 0; k < got.size(); ++k) differ += got[k] != want[k];
        EXPECT_EQ(differ, 0u) << "case " << i;
    }
}

}  // namespace
