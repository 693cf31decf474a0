// Thick lines: the outlines of every cap style as tables, both directions,
// vertical lines, the cap-length clamp, and the fill of the outline.
#include <gtest/gtest.h>

#include <vector>

#include "px6/px6_errors.h"
#include "render/polygon_fill.h"
#include "render/thick_line.h"
#include "support/test_support.h"

namespace {

using Outline = std::vector<PolygonVertex>;

void ExpectOutline(const Outline& got, const Outline& want, const char* name) {
    ASSERT_EQ(got.size(), want.size()) << name;
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_NEAR(got[i].x, want[i].x, 1e-9) << name << " point " << i;
        EXPECT_NEAR(got[i].y, want[i].y, 1e-9) << name << " point " << i;
    }
}

ThickLineCap Cap(uint32_t style, double length = 10, double width = 12) {
    return ThickLineCap{style, length, width};
}

TEST(ThickLine, CapOutlines) {
    struct Case {
        const char* name;
        PolygonVertex p1, p2;
        double lineWidth;
        ThickLineCap start, end;
        Outline outline;
    };
    const PolygonVertex a{10, 20}, b{60, 20};
    const Case cases[] = {
        {"arrow at the start", a, b, 4, Cap(1), Cap(0),
         {{20, 18}, {20, 14}, {10, 20}, {20, 26}, {20, 22}, {60, 22}, {60, 18}}},
        // Drawn the other way the arrow sits at (60, 20) and points right.
        {"reversed line", b, a, 4, Cap(1), Cap(0),
         {{50, 18}, {50, 14}, {60, 20}, {50, 26}, {50, 22}, {10, 22}, {10, 18}}},
        {"swept arrow", a, b, 4, Cap(2), Cap(0),
         {{15, 18}, {20, 14}, {10, 20}, {20, 26}, {15, 22}, {60, 22}, {60, 18}}},
        {"box", a, b, 4, Cap(3), Cap(0),
         {{20, 18}, {20, 15}, {10, 15}, {10, 20}, {10, 25}, {20, 25}, {20, 22}, {60, 22}, {60, 18}}},
        {"point", a, b, 4, Cap(4), Cap(0),
         {{20, 18}, {15, 15}, {10, 20}, {15, 25}, {20, 22}, {60, 22}, {60, 18}}},
        {"wide arrow", a, b, 4, Cap(5), Cap(0),
         {{10 + 50.0 / 6, 18}, {20, 17}, {20, 14}, {10, 20}, {20, 26}, {20, 23}, {10 + 50.0 / 6, 22}, {60, 22}, {60, 18}}},
        // The end cap lists its points in reverse order, the end point in the middle.
        {"arrow at the end", a, b, 4, Cap(0), Cap(1),
         {{10, 18}, {10, 22}, {50, 22}, {50, 26}, {60, 20}, {50, 14}, {50, 18}}},
        {"style 9 is flat", a, b, 4, Cap(9), Cap(9), {{10, 18}, {10, 22}, {60, 22}, {60, 18}}},
        // Vertical: s = 1, c = 0.
        {"vertical, arrow at the start", {10, 10}, {10, 50}, 4, Cap(1), Cap(0),
         {{12, 20}, {16, 20}, {10, 10}, {4, 20}, {8, 20}, {8, 50}, {12, 50}}},
        {"vertical upward", {10, 50}, {10, 10}, 4, Cap(0), Cap(0), {{8, 50}, {12, 50}, {12, 10}, {8, 10}}},
        // A cap of half the length or more is cut to half the length minus 1.
        {"long cap clamped", a, b, 4, Cap(1, 30), Cap(0),
         {{34, 18}, {34, 14}, {10, 20}, {34, 26}, {34, 22}, {60, 22}, {60, 18}}},
        // Shorter than 2 pixels: the clamp makes the length negative and the
        // barbs lie beyond the end point.
        {"short line", {10, 20}, {11, 20}, 4, Cap(1), Cap(0),
         {{9.5, 18}, {9.5, 14}, {10, 20}, {9.5, 26}, {9.5, 22}, {11, 22}, {11, 18}}},
    };
    for (const Case& c : cases)
        ExpectOutline(px::ThickLineOutline(c.p1, c.p2, c.lineWidth, c.start, c.end), c.outline, c.name);
}

TEST(ThickLine, DiagonalRectangleHasTheLineWidth) {
    const Outline o = px::ThickLineOutline({0, 0}, {30, 40}, 10, Cap(0), Cap(0));
    ASSERT_EQ(o.size(), 4u);
    // Corners A, D at p1 and C, B at p2, 5 either side of the axis.
    ExpectOutline(o, {{4, -3}, {-4, 3}, {26, 43}, {34, 37}}, "diagonal");
}

TEST(ThickLine, FillsTheOutline) {
    const uint32_t w = 70, h = 40, stride = w * 3;
    std::vector<uint8_t> img(stride * h, 0), want(stride * h, 0);
    const double p1[2] = {10, 20}, p2[2] = {60, 20};
    ASSERT_EQ(pxtest::ErrorOf(DrawThickLine, img.data(), w, h, 3u, stride, 0x00FF00FFu,
                              static_cast<const RGBQUAD*>(nullptr), 0u, 1.0, p1, p2, 4.0, Cap(1), Cap(0), 0u),
              0u);
    const Outline o{{20, 18}, {20, 14}, {10, 20}, {20, 26}, {20, 22}, {60, 22}, {60, 18}};
    ASSERT_EQ(pxtest::ErrorOf(FillPolygonImage, want.data(), w, h, 3u, stride, o.data(), 7u,
                              static_cast<const uint8_t*>(nullptr), 0u, 0u, 0u, 0x00FF00FFu, 1.0,
                              static_cast<const RGBQUAD*>(nullptr), 0u, 0u),
              0u);
    EXPECT_EQ(img, want);
    EXPECT_EQ(img[20 * stride + 40 * 3], 0xFF);

    // p1 = p2: success, nothing drawn; missing points: 5.
    std::vector<uint8_t> empty(stride * h, 0);
    EXPECT_EQ(pxtest::ErrorOf(DrawThickLine, empty.data(), w, h, 3u, stride, 0x00FFFFFFu,
                              static_cast<const RGBQUAD*>(nullptr), 0u, 1.0, p1, p1, 4.0, Cap(1), Cap(1), 0u),
              0u);
    EXPECT_EQ(empty, std::vector<uint8_t>(stride * h, 0));
    EXPECT_EQ(pxtest::ErrorOf(DrawThickLine, empty.data(), w, h, 3u, stride, 0x00FFFFFFu,
                              static_cast<const RGBQUAD*>(nullptr), 0u, 1.0, static_cast<const double*>(nullptr), p2,
                              4.0, Cap(1), Cap(1), 0u),
              PX_ERR_BADARG);
    // The fill's own failures come back: 2 bytes per pixel.
    EXPECT_EQ(pxtest::ErrorOf(DrawThickLine, empty.data(), w, h, 2u, stride, 0x00FFFFFFu,
                              static_cast<const RGBQUAD*>(nullptr), 0u, 1.0, p1, p2, 4.0, Cap(1), Cap(1), 0u),
              PX_ERR_BADARG);
}

TEST(ThickLine, AntialiasedFlagFillsTheWholeOutlineAntialiased) {
    const uint32_t w = 70, h = 40;
    std::vector<uint8_t> img(w * h, 0), want(w * h, 0);
    const double p1[2] = {10.3, 20.4}, p2[2] = {58.6, 27.1};
    ASSERT_EQ(pxtest::ErrorOf(DrawThickLine, img.data(), w, h, 1u, w, 0xFFu, static_cast<const RGBQUAD*>(nullptr),
                              0u, 1.0, p1, p2, 5.0, Cap(1), Cap(3), 4u),
              0u);
    const Outline o = px::ThickLineOutline({p1[0], p1[1]}, {p2[0], p2[1]}, 5.0, Cap(1), Cap(3));
    ASSERT_EQ(pxtest::ErrorOf(FillPolygonImage, want.data(), w, h, 1u, w, o.data(), static_cast<uint32_t>(o.size()),
                              static_cast<const uint8_t*>(nullptr), 0u, 0u, 0u, 0xFFu, 1.0,
                              static_cast<const RGBQUAD*>(nullptr), 0u, 4u),
              0u);
    EXPECT_EQ(img, want);
    size_t partial = 0;
    for (uint8_t v : img) partial += v > 0 && v < 255;
    EXPECT_GT(partial, 20u);  // the edges carry intermediate coverage
}

}  // namespace
