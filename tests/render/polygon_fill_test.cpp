// Polygon fills: inside pixels against scikit-image, every pixel kind, the
// 16-bit fill, pattern tiling, blending with and without a palette, the
// anti-aliased coverage and its symmetry, the 1-bit fill's progress.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "core/color_match.h"
#include "core/thread_state.h"
#include "px6/px6_errors.h"
#include "render/polygon_fill.h"
#include "support/test_support.h"

namespace {

using Polygon = std::vector<PolygonVertex>;
constexpr double kPi = 3.14159265358979323846;

// A 1-, 3- or 4-byte image with padded rows.
struct Image {
    Image(uint32_t w, uint32_t h, uint32_t bpp, uint8_t fill = 0)
        : width(w), height(h), bpp(bpp), stride(w * bpp + 5), bytes(static_cast<size_t>(stride) * h, fill) {}
    uint8_t* At(uint32_t x, uint32_t y) { return &bytes[static_cast<size_t>(y) * stride + x * bpp]; }
    uint32_t width, height, bpp, stride;
    std::vector<uint8_t> bytes;
};

uint32_t Fill(Image& img, const Polygon& p, uint32_t colour, uint32_t flags = 0, double opacity = 1.0,
              const RGBQUAD* palette = nullptr, uint32_t paletteCount = 0, const uint8_t* pattern = nullptr,
              uint32_t pw = 0, uint32_t ph = 0, uint32_t ps = 0) {
    return pxtest::ErrorOf(FillPolygonImage, img.bytes.data(), img.width, img.height, img.bpp, img.stride, p.data(),
                           static_cast<uint32_t>(p.size()), pattern, pw, ph, ps, colour, opacity, palette,
                           paletteCount, flags);
}

const Polygon kSquare{{2, 1}, {6, 1}, {6, 4}, {2, 4}};  // rows 1..3, columns 2..6

TEST(PolygonFill, EveryPixelKindStoresTheColour) {
    struct Case {
        uint32_t bpp, flags;
        std::vector<uint8_t> pixel;
    };
    const uint32_t colour = 0x44332211;
    const Case cases[] = {
        {1, 0, {0x11}}, {1, 2, {0x11}},  // the low byte, never exchanged
        {3, 0, {0x11, 0x22, 0x33}}, {3, 2, {0x33, 0x22, 0x11}},
        {4, 0, {0x11, 0x22, 0x33, 0x44}}, {4, 2, {0x33, 0x22, 0x11, 0x44}},
    };
    for (const Case& c : cases) {
        Image img(9, 6, c.bpp, 0xEE);
        ASSERT_EQ(Fill(img, kSquare, colour, c.flags), 0u);
        for (uint32_t y = 0; y < img.height; ++y)
            for (uint32_t x = 0; x < img.width; ++x) {
                const bool inside = y >= 1 && y <= 3 && x >= 2 && x <= 6;
                const std::vector<uint8_t> got(img.At(x, y), img.At(x, y) + c.bpp);
                EXPECT_EQ(got, inside ? c.pixel : std::vector<uint8_t>(c.bpp, 0xEE))
                    << c.bpp << " bytes, flags " << c.flags << " (" << x << ", " << y << ")";
            }
        EXPECT_EQ(img.bytes[img.width * c.bpp], 0xEE);  // row padding untouched
    }
}

TEST(PolygonFill, ArgumentFailuresLeaveTheImage) {
    Image img(8, 8, 3, 7);
    const std::vector<uint8_t> before = img.bytes;
    const uint8_t pattern[12] = {};
    const Polygon two{{0, 0}, {5, 5}};
    EXPECT_EQ(Fill(img, two, 1), PX_ERR_BADARG);
    EXPECT_EQ(pxtest::ErrorOf(FillPolygonImage, static_cast<uint8_t*>(nullptr), 8u, 8u, 3u, 24u, kSquare.data(), 4u,
                              static_cast<const uint8_t*>(nullptr), 0u, 0u, 0u, 1u, 1.0,
                              static_cast<const RGBQUAD*>(nullptr), 0u, 0u),
              PX_ERR_BADARG);
    EXPECT_EQ(pxtest::ErrorOf(FillPolygonImage, img.bytes.data(), 8u, 8u, 3u, 24u,
                              static_cast<const PolygonVertex*>(nullptr), 4u, static_cast<const uint8_t*>(nullptr),
                              0u, 0u, 0u, 1u, 1.0, static_cast<const RGBQUAD*>(nullptr), 0u, 0u),
              PX_ERR_BADARG);
    for (uint32_t bpp : {0u, 2u, 5u}) {
        Image other(8, 8, bpp ? bpp : 1, 7);
        other.bpp = bpp;
        EXPECT_EQ(Fill(other, kSquare, 1), PX_ERR_BADARG) << bpp;
    }
    EXPECT_EQ(Fill(img, kSquare, 1, 1, 0.5, nullptr, 0, pattern, 2, 2, 6), PX_ERR_BADARG);  // blend with pattern
    EXPECT_EQ(Fill(img, kSquare, 1, 0, 1.0, nullptr, 0, pattern, 0, 2, 6), PX_ERR_BADARG);  // empty pattern
    EXPECT_EQ(Fill(img, kSquare, 1, 0, 1.0, nullptr, 0, pattern, 2, 0, 6), PX_ERR_BADARG);
    EXPECT_EQ(img.bytes, before);
    // Anti-aliased fills do not use the pattern, so its size is not tested.
    EXPECT_EQ(Fill(img, kSquare, 1, 4, 1.0, nullptr, 0, pattern, 0, 0, 0), 0u);
}

TEST(PolygonFill, EmptyEvenOddAndClippedShapes) {
    {
        Image img(10, 10, 1);
        EXPECT_EQ(Fill(img, {{1, 3}, {8, 3}, {5, 3}}, 255), 0u);  // one row, no centre
        EXPECT_EQ(img.bytes, std::vector<uint8_t>(img.bytes.size(), 0));
    }
    {
        // Five-pointed star: the centre pentagon stays empty by the even-odd rule.
        Polygon star;
        for (int k = 0; k < 5; ++k) {
            const double t = -kPi / 2 + k * 4 * kPi / 5;
            star.push_back({20 + 18 * std::cos(t), 20 + 18 * std::sin(t)});
        }
        Image img(41, 41, 1);
        ASSERT_EQ(Fill(img, star, 255), 0u);
        EXPECT_EQ(*img.At(20, 20), 0);
        EXPECT_EQ(*img.At(20, 5), 255);  // the top point
    }
    {
        // A polygon reaching past all four edges fills the pixels inside only;
        // the rows and columns beyond are not folded onto the edges.
        Image img(10, 8, 1);
        ASSERT_EQ(Fill(img, {{-5, 2}, {4, -6}, {14, 3}, {4, 12}}, 255), 0u);
        Image big(30, 28, 1);
        ASSERT_EQ(Fill(big, {{5, 12}, {14, 4}, {24, 13}, {14, 22}}, 255), 0u);
        for (uint32_t y = 0; y < 8; ++y)
            for (uint32_t x = 0; x < 10; ++x) EXPECT_EQ(*img.At(x, y), *big.At(x + 10, y + 10)) << x << ", " << y;
    }
}

// Random polygons on 1-byte images: every pixel whose centre lies well
// away from the edges agrees with skimage.draw.polygon.
TEST(PolygonFill, InsidePixelsMatchSkimage) {
    const std::string python = "/usr/bin/python3";
    if (!pxtest::HaveTool(python.c_str()) || !pxtest::RunCommand(python + " -c 'import skimage' 2>/dev/null"))
        GTEST_SKIP() << "needs /usr/bin/python3 with python3-skimage";
    std::mt19937 rng(21);
    std::vector<Polygon> polygons;
    for (int i = 0; i < 40; ++i) {
        Polygon p;
        const int n = 3 + static_cast<int>(rng() % 8);
        for (int k = 0; k < n; ++k)
            p.push_back({std::uniform_real_distribution<double>(-10, 60)(rng),
                         std::uniform_real_distribution<double>(-10, 50)(rng)});
        polygons.push_back(p);
    }
    pxtest::TempDir dir;
    {
        std::ofstream in(dir.File("in"));
        char buf[64];
        for (size_t i = 0; i < polygons.size(); ++i) {
            in << i << " 50 40";
            for (const auto& v : polygons[i]) {
                std::snprintf(buf, sizeof buf, " %a %a", v.x, v.y);
                in << buf;
            }
            in << "\n";
        }
    }
    const std::string script = std::string(PX6_TEST_DATA_DIR) + "/../render/polygon_fill_reference.py";
    ASSERT_TRUE(pxtest::RunCommand(python + " " + script + " " + dir.File("in") + " " + dir.File("out")));
    std::map<size_t, std::vector<std::tuple<uint32_t, uint32_t, int>>> ref;
    std::ifstream out(dir.File("out"));
    size_t id;
    uint32_t x, y;
    int inside;
    while (out >> id >> x >> y >> inside) ref[id].emplace_back(x, y, inside);
    size_t checked = 0;
    for (size_t i = 0; i < polygons.size(); ++i) {
        Image img(50, 40, 1);
        ASSERT_EQ(Fill(img, polygons[i], 255), 0u);
        for (const auto& [px, py, in] : ref[i]) {
            ASSERT_EQ(*img.At(px, py), in ? 255 : 0) << "polygon " << i << " (" << px << ", " << py << ")";
            ++checked;
        }
    }
    EXPECT_GT(checked, 40000u);
}

TEST(PolygonFill, PatternTilesFromTheFirstRowAndTheLeftEdge) {
    uint8_t pattern[4 * 4 * 3];
    for (int i = 0; i < 48; ++i) pattern[i] = static_cast<uint8_t>(i + 1);
    struct Case {
        const char* name;
        Polygon polygon;
        int firstPatternRowAt;  // image row that takes pattern row 0
    };
    const Case cases[] = {
        {"first row 10", {{5, 10}, {13, 10}, {13, 17}, {5, 17}}, 10},
        // Rows above the image count as row 0, so row 0 takes pattern row 0.
        {"starting above the image", {{5, -3}, {13, -3}, {13, 6}, {5, 6}}, 0},
    };
    for (const Case& c : cases) {
        Image img(20, 20, 3);
        ASSERT_EQ(Fill(img, c.polygon, 0, 0, 1.0, nullptr, 0, pattern, 4, 4, 12), 0u) << c.name;
        for (uint32_t y = 0; y < 20; ++y)
            for (uint32_t x = 0; x < 20; ++x) {
                const bool inside = x >= 5 && x <= 13 && static_cast<double>(y) + 0.5 > c.polygon[0].y &&
                                    static_cast<double>(y) + 0.5 < c.polygon[2].y;
                const uint8_t* p = img.At(x, y);
                if (!inside) {
                    EXPECT_EQ(p[0], 0) << c.name << " (" << x << ", " << y << ")";
                    continue;
                }
                const int pr = (static_cast<int>(y) - c.firstPatternRowAt) % 4, pc = (static_cast<int>(x) - 5) % 4;
                EXPECT_EQ(p[0], pattern[pr * 12 + pc * 3]) << c.name << " (" << x << ", " << y << ")";
                EXPECT_EQ(p[2], pattern[pr * 12 + pc * 3 + 2]) << c.name << " (" << x << ", " << y << ")";
            }
    }
}

TEST(PolygonFill, BlendUsesClampedOpacityTables) {
    struct Case {
        double opacity;
        uint8_t expect;  // sample 200 blended toward 100
    };
    const Case cases[] = {
        {0.0, 200}, {1.0, 100}, {0.5, 150}, {0.25, 175},
        // Out of range opacities are held to 0..1, so no byte sum wraps.
        {1.5, 100}, {-0.5, 200}, {3.0, 100},
    };
    for (uint32_t bpp : {1u, 3u, 4u})
        for (const Case& c : cases) {
            Image img(9, 6, bpp, 200);
            ASSERT_EQ(Fill(img, kSquare, 0x64646464, 1, c.opacity), 0u);
            for (uint32_t k = 0; k < bpp; ++k)
                EXPECT_EQ(img.At(3, 2)[k], c.expect) << bpp << " bytes, opacity " << c.opacity;
            EXPECT_EQ(img.At(0, 0)[0], 200);
        }
}

TEST(PolygonFill, PaletteImages) {
    RGBQUAD palette[4] = {{0, 0, 0, 0}, {255, 255, 255, 0}, {0, 0, 200, 0}, {0, 100, 100, 0}};  // blue, green, red
    // Without blending the index is stored as given.
    Image plain(9, 6, 1, 1);
    ASSERT_EQ(Fill(plain, kSquare, 0x03, 0, 1.0, palette, 4), 0u);
    EXPECT_EQ(*plain.At(3, 2), 3);
    // Blending: the blend of entry s and the colour's entry, matched back.
    for (double opacity : {0.0, 0.3, 0.6, 1.0})
        for (uint8_t start : {0, 1, 2, 3}) {
            Image img(9, 6, 1, start);
            ASSERT_EQ(Fill(img, kSquare, 0x02, 1, opacity, palette, 4), 0u);
            const auto mix = [&](uint8_t s, uint8_t c) {
                return static_cast<uint32_t>(static_cast<uint8_t>(s * (1 - opacity)) + static_cast<uint8_t>(c * opacity));
            };
            const RGBQUAD& e = palette[start];
            CPXImgColorMatch match;
            match.SetPalette(palette, 4);
            const uint32_t want = match.FindClosestColor(mix(e.rgbRed, 200), mix(e.rgbGreen, 0), mix(e.rgbBlue, 0));
            EXPECT_EQ(*img.At(3, 2), want) << "opacity " << opacity << " start " << int(start);
            EXPECT_EQ(*img.At(0, 0), start);
            if (opacity == 0.0) {
                EXPECT_EQ(*img.At(3, 2), start);
            }
        }
}

TEST(PolygonFill, SixteenBitFill) {
    const uint16_t colour[4] = {1000, 2000, 3000, 4000};
    struct Case {
        uint32_t channels, flags;
        double opacity;
        std::vector<uint16_t> pixel;  // over samples of 10000
    };
    const Case cases[] = {
        {1, 0, 1.0, {1000}},
        {1, 2, 1.0, {1000}},  // one channel stores colour[0] unexchanged
        {3, 0, 1.0, {1000, 2000, 3000}},
        {3, 2, 1.0, {3000, 2000, 1000}},
        {4, 2, 1.0, {3000, 2000, 1000, 4000}},
        {4, 1, 0.25, {7750, 8000, 8250, 8500}},
        {3, 1, 1.5, {1000, 2000, 3000}},  // opacity held to 1
        {3, 1, -2.0, {10000, 10000, 10000}},
        {1, 3, 0.5, {6500}},  // its blend takes c0 after the exchange
    };
    for (const Case& c : cases) {
        const uint32_t w = 9, h = 6, stride = w * c.channels + 3;
        std::vector<uint16_t> img(stride * h, 10000);
        ASSERT_EQ(pxtest::ErrorOf(FillPolygonImage16, img.data(), w, h, c.channels, stride, kSquare.data(), 4u, colour,
                                  c.opacity, c.flags),
                  0u);
        for (uint32_t k = 0; k < c.channels; ++k) {
            EXPECT_EQ(img[2 * stride + 3 * c.channels + k], c.pixel[k]) << c.channels << " channels, flags " << c.flags;
            EXPECT_EQ(img[0 * stride + 3 * c.channels + k], 10000);
        }
    }
    std::vector<uint16_t> img(64);
    EXPECT_EQ(pxtest::ErrorOf(FillPolygonImage16, img.data(), 4u, 4u, 2u, 8u, kSquare.data(), 4u, colour, 1.0, 0u),
              PX_ERR_BADARG);
    EXPECT_EQ(pxtest::ErrorOf(FillPolygonImage16, img.data(), 4u, 4u, 1u, 4u, kSquare.data(), 4u,
                              static_cast<const uint16_t*>(nullptr), 1.0, 0u),
              PX_ERR_BADARG);
}

// ---- 1-bit fill ----

TEST(PolygonFill1Bit, SetsClearsAndReportsEachSpan) {
    std::vector<uint8_t> img(3 * 6, 0);
    ASSERT_EQ(pxtest::ErrorOf(FillPolygon1Bit, img.data(), 20u, 6u, 3u, kSquare.data(), 4u, 1u, 0u), 0u);
    EXPECT_EQ(img[3], 0x3E);  // row 1: pixels 2..6
    EXPECT_EQ(img[9], 0x3E);  // row 3
    EXPECT_EQ(img[12], 0);
    EXPECT_EQ(img[0], 0);
    ASSERT_EQ(pxtest::ErrorOf(FillPolygon1Bit, img.data(), 20u, 6u, 3u, kSquare.data(), 4u, 0u, 0u), 0u);
    EXPECT_EQ(img, std::vector<uint8_t>(18, 0));

    pxtest::ScopedProgressLogWith<SetProgressCallback> progress(0);  // cancel at the first report
    EXPECT_EQ(pxtest::ErrorOf(FillPolygon1Bit, img.data(), 20u, 6u, 3u, kSquare.data(), 4u, 1u, 0u), PX_ERR_CANCELLED);
    ASSERT_EQ(progress.log.calls.size(), 1u);
    EXPECT_EQ(progress.log.calls[0], std::make_pair(0u, 3u));
    EXPECT_EQ(img[3], 0x3E);  // the first span stays drawn
    EXPECT_EQ(img[6], 0);
}

// ---- anti-aliased fill ----

// The image shows the reduced mask: a 1-byte image of 0 blended toward 255.
Image Coverage(const Polygon& p, uint32_t w, uint32_t h, uint32_t flags) {
    Image img(w, h, 1);
    EXPECT_EQ(Fill(img, p, 255, 4 | flags), 0u);
    return img;
}

TEST(PolygonFillAntialiased, CoverageLevels) {
    for (uint32_t f : {4u, 16u}) {
        const uint32_t flags = f == 16 ? 8u : 0u;
        // Columns 2..5 and rows 2..5 whole; column 6 covered up to 6.5 and
        // by the mask column of the right crossing itself (3 of 4 columns at
        // x4, 9 of 16 at x16); row 6 empty.
        const Image img = Coverage({{2, 2}, {6.5, 2}, {6.5, 6}, {2, 6}}, 12, 10, flags);
        const int edge = f == 4 ? 255 * 3 / 4 : 255 * 9 / 16;
        for (uint32_t y = 0; y < 10; ++y)
            for (uint32_t x = 0; x < 12; ++x) {
                int want = 0;
                if (y >= 2 && y <= 5 && x >= 2 && x <= 5) want = 255;
                if (y >= 2 && y <= 5 && x == 6) want = edge;
                EXPECT_NEAR(img.bytes[y * img.stride + x], want, 1) << "x" << f << " (" << x << ", " << y << ")";
            }
        // A random polygon: every level is a whole number of mask samples.
        const Image tri = Coverage({{1.3, 0.7}, {17.9, 6.2}, {5.1, 13.6}}, 20, 16, flags);
        for (uint8_t v : tri.bytes) {
            const double samples = v * static_cast<double>(f * f) / 255.0;
            EXPECT_NEAR(samples, std::round(samples), f == 4 ? 0.1 : 1.01) << "x" << f << " level " << int(v);
        }
    }
}

TEST(PolygonFillAntialiased, KeepsItsRightAndBottomEdges) {
    // Bounds 2.7 .. 5.2: the pixels of column 5 and row 5 are reached.
    const Image img = Coverage({{2.7, 2.7}, {5.2, 2.7}, {5.2, 5.2}, {2.7, 5.2}}, 10, 10, 0);
    EXPECT_GT(img.bytes[3 * img.stride + 5], 0);
    EXPECT_GT(img.bytes[5 * img.stride + 3], 0);
    EXPECT_EQ(img.bytes[3 * img.stride + 6], 0);
    EXPECT_EQ(img.bytes[6 * img.stride + 3], 0);
    EXPECT_EQ(img.bytes[3 * img.stride + 4], 255);
}

TEST(PolygonFillAntialiased, SymmetricPolygonGivesSymmetricCoverage) {
    // A diamond round the centre of pixel 20: pixel i mirrors pixel 40 - i.
    const Polygon diamond{{13.2, 20.5}, {20.5, 13.2}, {27.8, 20.5}, {20.5, 27.8}};
    for (uint32_t flags : {0u, 8u}) {
        const Image img = Coverage(diamond, 41, 41, flags);
        for (uint32_t y = 0; y < 41; ++y)
            for (uint32_t x = 0; x < 41; ++x) {
                const uint8_t v = img.bytes[y * img.stride + x];
                EXPECT_EQ(v, img.bytes[y * img.stride + 40 - x]) << flags << " (" << x << ", " << y << ")";
                EXPECT_EQ(v, img.bytes[(40 - y) * img.stride + x]) << flags << " (" << x << ", " << y << ")";
                EXPECT_EQ(v, img.bytes[x * img.stride + y]) << flags << " (" << x << ", " << y << ")";
            }
        EXPECT_EQ(img.bytes[20 * img.stride + 20], 255);
        EXPECT_EQ(img.bytes[20 * img.stride + 12], 0);
    }
}

// Masks that do not fit 32-bit sizes are refused as out of memory before
// anything is allocated or drawn (the image here is far smaller than its
// stated size and is never touched).
TEST(PolygonFillAntialiased, MaskTooLargeIsOutOfMemory) {
    struct Case {
        const char* name;
        uint32_t width, height, flags;
        Polygon polygon;
    };
    const Case cases[] = {
        {"mask width past 32 bits at x16", 0x7FFFFFFF, 2, 4 | 8, {{0, 0}, {1e9, 0}, {1e9, 1.5}}},
        {"mask bytes past 32 bits at x4", 200000, 200000, 4, {{0, 0}, {150000, 0}, {150000, 150000}}},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> img(16, 3);
        EXPECT_EQ(pxtest::ErrorOf(FillPolygonImage, img.data(), c.width, c.height, 1u, c.width, c.polygon.data(), 3u,
                                  static_cast<const uint8_t*>(nullptr), 0u, 0u, 0u, 255u, 1.0,
                                  static_cast<const RGBQUAD*>(nullptr), 0u, c.flags),
                  PX_ERR_OUTOFMEMORY)
            << c.name;
        EXPECT_EQ(img, std::vector<uint8_t>(16, 3)) << c.name;
    }
}

TEST(PolygonFillAntialiased, ColourOpacityAndPlacement) {
    // RGB with R/B exchanged, at half opacity; the fourth byte of RGBA kept.
    for (uint32_t bpp : {3u, 4u}) {
        Image img(12, 10, bpp, 0);
        ASSERT_EQ(Fill(img, {{2, 2}, {7, 2}, {7, 7}, {2, 7}}, 0x00C86432, 4 | 2 | 1, 0.5), 0u);
        const uint8_t* p = img.At(4, 4);
        EXPECT_NEAR(p[0], 0xC8 / 2, 1);
        EXPECT_NEAR(p[1], 0x64 / 2, 1);
        EXPECT_NEAR(p[2], 0x32 / 2, 1);
        if (bpp == 4) {
            EXPECT_EQ(p[3], 0);
        }
        EXPECT_EQ(img.At(1, 4)[0], 0);
        EXPECT_EQ(img.At(4, 1)[0], 0);
    }
    // Wholly outside: success, nothing drawn.
    Image img(10, 10, 3, 9);
    ASSERT_EQ(Fill(img, {{20, 20}, {30, 20}, {25, 28}}, 0xFFFFFF, 4), 0u);
    ASSERT_EQ(Fill(img, {{-20, -20}, {-3, -20}, {-9, -4}}, 0xFFFFFF, 4 | 8), 0u);
    EXPECT_EQ(img.bytes, std::vector<uint8_t>(img.bytes.size(), 9));
}

}  // namespace
