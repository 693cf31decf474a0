// Lines: the plain walk against a plain reference walk, scikit-image and
// Pillow; the cut walk against a larger canvas; pixel sizes and byte
// orders; the anti-aliased line's weights and its cut.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "px6/px6_errors.h"
#include "render/lines.h"
#include "support/test_support.h"

namespace {

using Pixel = std::pair<int64_t, int64_t>;

// The walk as written: every step of the whole line, each pixel kept when
// inside. tie is set when an error term of exactly 0 stepped the minor axis.
std::set<Pixel> PlainWalk(int64_t x1, int64_t y1, int64_t x2, int64_t y2, int64_t w, int64_t h, bool* tie = nullptr) {
    std::set<Pixel> out;
    const auto plot = [&](int64_t x, int64_t y) {
        if (x >= 0 && x < w && y >= 0 && y < h) out.insert({x, y});
    };
    const int64_t dx = std::llabs(x2 - x1), dy = std::llabs(y2 - y1);
    const int64_t sx = x2 >= x1 ? 1 : -1, sy = y2 >= y1 ? 1 : -1;
    int64_t x = x1, y = y1;
    bool tied = false;
    plot(x, y);
    if (dx > dy) {
        int64_t e = 2 * dy - dx;
        while (x != x2) {
            x += sx;
            tied |= e == 0;
            if (e >= 0) y += sy, e += 2 * (dy - dx);
            else e += 2 * dy;
            plot(x, y);
        }
    } else if (y1 != y2) {
        int64_t e = 2 * dx - dy;
        while (y != y2) {
            y += sy;
            tied |= e == 0;
            if (e >= 0) x += sx, e += 2 * (dx - dy);
            else e += 2 * dx;
            plot(x, y);
        }
    }
    if (tie) *tie = tied;
    return out;
}

// The pixels a 1-byte image holds at value 255.
std::set<Pixel> Drawn(const std::vector<uint8_t>& img, uint32_t w, uint32_t h, uint32_t stride) {
    std::set<Pixel> out;
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
            if (img[y * stride + x] == 255) out.insert({x, y});
    return out;
}

std::set<Pixel> DrawOn8Bit(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t w, uint32_t h) {
    std::vector<uint8_t> img(static_cast<size_t>(w) * h + 1, 0);
    EXPECT_EQ(pxtest::ErrorOf(DrawLineImage, img.data(), w, h, 1u, w, 255u, x1, y1, x2, y2, 0u), 0u);
    EXPECT_EQ(img.back(), 0);  // nothing past the image
    return Drawn(img, w, h, w);
}

std::set<Pixel> DrawOn1Bit(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t w, uint32_t h) {
    const uint32_t stride = (w + 7) / 8 + 1;
    std::vector<uint8_t> img(static_cast<size_t>(stride) * h, 0);
    EXPECT_EQ(pxtest::ErrorOf(DrawLine1Bit, img.data(), w, h, stride, 1u, x1, y1, x2, y2, 0u), 0u);
    std::set<Pixel> out;
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < stride * 8; ++x)
            if (img[y * stride + x / 8] & (0x80 >> (x % 8))) out.insert({x, y});
    return out;
}

TEST(Lines, PlainLineCases) {
    struct Case {
        const char* name;
        int32_t x1, y1, x2, y2;
        std::set<Pixel> pixels;
    };
    std::set<Pixel> row5, diagonal;
    for (int x = 0; x <= 10; ++x) row5.insert({x, 5});
    for (int i = 0; i <= 6; ++i) diagonal.insert({1 + i, 7 - i});
    const Case cases[] = {
        {"(-10, 5) to (10, 5)", -10, 5, 10, 5, row5},
        {"one point", 3, 4, 3, 4, {{3, 4}}},
        {"exact diagonal, y-major walk", 1, 7, 7, 1, diagonal},
        {"wholly above", -5, -9, 30, -2, {}},
        {"wholly right", 40, 0, 90, 7, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DrawOn1Bit(c.x1, c.y1, c.x2, c.y2, 32, 8), c.pixels) << c.name;
        EXPECT_EQ(DrawOn8Bit(c.x1, c.y1, c.x2, c.y2, 32, 8), c.pixels) << c.name;
    }
}

TEST(Lines, OneBitOrderAndClearing) {
    std::vector<uint8_t> img = {0x00, 0x00, 0xFF, 0xFF};
    ASSERT_EQ(pxtest::ErrorOf(DrawLine1Bit, img.data(), 16u, 2u, 2u, 1u, 0, 0, 0, 0, 0u), 0u);
    EXPECT_EQ(img[0], 0x80);  // pixel 0 is the top bit
    ASSERT_EQ(pxtest::ErrorOf(DrawLine1Bit, img.data(), 16u, 2u, 2u, 0u, 3, 1, 9, 1, 0u), 0u);
    EXPECT_EQ(img[2], 0xE0);  // pixels 3..7 cleared, 0..2 kept
    EXPECT_EQ(img[3], 0x3F);  // pixels 8, 9 cleared
}

TEST(Lines, PixelSizesAndByteOrders) {
    struct Case {
        uint32_t bpp, flags;
        std::vector<uint8_t> bytes;
    };
    const uint32_t colour = 0x44112233;  // R 0x33, G 0x22, B 0x11, fourth 0x44
    const Case cases[] = {
        {1, 0, {0x33}},
        {2, 0, {0x33, 0x22}},
        {3, 0, {0x33, 0x22, 0x11}},
        {3, 1, {0x11, 0x22, 0x33}},
        {4, 0, {0x33, 0x22, 0x11, 0x44}},
        {4, 1, {0x33, 0x22, 0x11, 0x44}},
    };
    for (const Case& c : cases) {
        const uint32_t w = 5, h = 3, stride = w * c.bpp + 3;
        std::vector<uint8_t> img(stride * h, 0xEE);
        ASSERT_EQ(pxtest::ErrorOf(DrawLineImage, img.data(), w, h, c.bpp, stride, colour, 1, 1, 3, 1, c.flags), 0u);
        for (uint32_t x = 0; x < w; ++x) {
            const std::vector<uint8_t> got(img.begin() + stride + x * c.bpp, img.begin() + stride + (x + 1) * c.bpp);
            if (x >= 1 && x <= 3)
                EXPECT_EQ(got, c.bytes) << c.bpp << " bytes, flags " << c.flags << ", x " << x;
            else
                EXPECT_EQ(got, std::vector<uint8_t>(c.bpp, 0xEE)) << c.bpp << " bytes, x " << x;
        }
        EXPECT_EQ(img[0], 0xEE);
        EXPECT_EQ(img[2 * stride], 0xEE);
    }
}

TEST(Lines, ArgumentFailuresDrawNothing) {
    std::vector<uint8_t> img(64, 0);
    const uint32_t expectBad = PX_ERR_BADARG;
    EXPECT_EQ(pxtest::ErrorOf(DrawLine1Bit, static_cast<uint8_t*>(nullptr), 8u, 8u, 1u, 1u, 0, 0, 5, 5, 0u),
              expectBad);
    EXPECT_EQ(pxtest::ErrorOf(DrawLineImage, static_cast<uint8_t*>(nullptr), 4u, 4u, 3u, 12u, 1u, 0, 0, 3, 3, 0u),
              expectBad);
    for (uint32_t bpp : {0u, 5u})
        EXPECT_EQ(pxtest::ErrorOf(DrawLineImage, img.data(), 4u, 4u, bpp, 16u, 1u, 0, 0, 3, 3, 0u), expectBad);
    for (uint32_t bpp : {1u, 2u})  // anti-aliasing needs colour pixels
        EXPECT_EQ(pxtest::ErrorOf(DrawLineImage, img.data(), 4u, 4u, bpp, 16u, 0xFFu, 0, 0, 3, 3, 2u), expectBad);
    EXPECT_EQ(img, std::vector<uint8_t>(64, 0));
    CPXImgBufExtern<unsigned char> view = px::MakeView(img.data(), 4u, 4u, 0u, 16u);
    EXPECT_EQ(pxtest::ErrorOf(DrawLineAntialiased, view, 0xFFu, 0, 0, 3, 3, 0u), expectBad);
    // An empty image is no error.
    EXPECT_EQ(pxtest::ErrorOf(DrawLineImage, img.data(), 0u, 0u, 3u, 0u, 1u, 0, 0, 3, 3, 0u), 0u);
}

// Random lines in and around a 40 x 40 canvas: always the plain walk;
// where no error term ties, exactly the pixels of scikit-image and Pillow.
TEST(Lines, MatchPlainWalkSkimageAndPillow) {
    const std::string python = "/usr/bin/python3";
    std::mt19937 rng(11);
    struct L {
        int32_t x1, y1, x2, y2;
    };
    std::vector<L> lines;
    for (int i = 0; i < 400; ++i) {
        const int span = i % 2 ? 40 : 80, off = i % 2 ? 0 : -20;
        lines.push_back({static_cast<int32_t>(rng() % span) + off, static_cast<int32_t>(rng() % span) + off,
                         static_cast<int32_t>(rng() % span) + off, static_cast<int32_t>(rng() % span) + off});
    }
    for (const L& l : lines) {
        const auto want = PlainWalk(l.x1, l.y1, l.x2, l.y2, 40, 40);
        ASSERT_EQ(DrawOn8Bit(l.x1, l.y1, l.x2, l.y2, 40, 40), want) << l.x1 << "," << l.y1 << " " << l.x2 << "," << l.y2;
        ASSERT_EQ(DrawOn1Bit(l.x1, l.y1, l.x2, l.y2, 40, 40), want);
    }
    if (!pxtest::HaveTool(python.c_str()) ||
        !pxtest::RunCommand(python + " -c 'import skimage, PIL' 2>/dev/null"))
        GTEST_SKIP() << "needs /usr/bin/python3 with python3-skimage and python3-pil";
    pxtest::TempDir dir;
    {
        std::ofstream in(dir.File("in"));
        for (size_t i = 0; i < lines.size(); ++i)
            in << i << " " << lines[i].x1 << " " << lines[i].y1 << " " << lines[i].x2 << " " << lines[i].y2
               << " 40 40\n";
    }
    const std::string script = std::string(PX6_TEST_DATA_DIR) + "/../render/line_reference.py";
    ASSERT_TRUE(pxtest::RunCommand(python + " " + script + " " + dir.File("in") + " " + dir.File("out")));
    std::map<std::pair<size_t, std::string>, std::set<Pixel>> ref;
    std::ifstream out(dir.File("out"));
    size_t id;
    std::string tool;
    int64_t x, y;
    while (out >> id >> tool >> x >> y) ref[{id, tool}].insert({x, y});
    size_t compared = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        const L& l = lines[i];
        bool tie = false;
        const auto ours = PlainWalk(l.x1, l.y1, l.x2, l.y2, 40, 40, &tie);
        if (tie) continue;
        EXPECT_EQ(ours, (ref[{i, "sk"}])) << "line " << i;
        EXPECT_EQ(ours, (ref[{i, "pil"}])) << "line " << i;
        ++compared;
    }
    EXPECT_GT(compared, 150u);
}

// A line cut to a 64 x 48 image is the same line drawn on a canvas holding
// it whole, cropped.
TEST(Lines, CutWalkEqualsLargerCanvasCropped) {
    constexpr int32_t kOff = 1000;
    constexpr uint32_t kBig = 2 * kOff + 64;
    std::vector<uint8_t> big(static_cast<size_t>(kBig) * kBig);
    std::mt19937 rng(5);
    for (int i = 0; i < 150; ++i) {
        const auto coord = [&] { return static_cast<int32_t>(rng() % (2 * kOff + 64)) - kOff; };
        int32_t x1 = coord(), y1 = coord(), x2 = coord(), y2 = coord();
        if (i % 3 == 0) y1 = static_cast<int32_t>(rng() % 48), y2 = static_cast<int32_t>(rng() % 48);  // flat ones
        std::fill(big.begin(), big.end(), 0);
        ASSERT_EQ(pxtest::ErrorOf(DrawLineImage, big.data(), kBig, kBig, 1u, kBig, 255u, x1 + kOff, y1 + kOff,
                                  x2 + kOff, y2 + kOff, 0u),
                  0u);
        std::set<Pixel> cropped;
        for (uint32_t y = 0; y < 48; ++y)
            for (uint32_t x = 0; x < 64; ++x)
                if (big[(y + kOff) * kBig + x + kOff]) cropped.insert({x, y});
        EXPECT_EQ(DrawOn8Bit(x1, y1, x2, y2, 64, 48), cropped) << x1 << "," << y1 << " " << x2 << "," << y2;
        EXPECT_EQ(DrawOn1Bit(x1, y1, x2, y2, 64, 48), cropped);
    }
}

// End points at the ends of the i32 range: deltas up to 2^32 - 1, no walk
// outside the image, each drawn pixel the nearest to the ideal line.
TEST(Lines, FarEndPointsAreCutArithmetically) {
    const int32_t lo = INT32_MIN, hi = INT32_MAX;
    const auto t0 = std::chrono::steady_clock::now();
    std::set<Pixel> row5, diagonal;
    for (int x = 0; x < 64; ++x) row5.insert({x, 5});
    for (int i = 0; i < 48; ++i) diagonal.insert({i, i});
    EXPECT_EQ(DrawOn8Bit(lo, 5, hi, 5, 64, 48), row5);
    EXPECT_EQ(DrawOn1Bit(hi, 5, lo, 5, 64, 48), row5);
    EXPECT_EQ(DrawOn8Bit(lo, lo, hi, hi, 64, 48), diagonal);
    EXPECT_EQ(DrawOn8Bit(hi, hi, lo, lo, 64, 48), diagonal);
    // Slope about 1/2 through the image: one pixel per column, within half a
    // pixel of the line from (x1, y1) to (x2, y2).
    const int32_t x1 = lo, y1 = -1073741824, x2 = hi, y2 = 1073741823;
    const auto pixels = DrawOn8Bit(x1, y1, x2, y2, 64, 48);
    ASSERT_EQ(pixels.size(), 64u);
    for (const auto& [x, y] : pixels) {
        const long double exact = static_cast<long double>(y1) + (static_cast<long double>(x) - x1) *
                                                                     (static_cast<long double>(y2) - y1) /
                                                                     (static_cast<long double>(x2) - x1);
        EXPECT_LE(std::fabs(static_cast<double>(exact - y)), 0.5 + 1e-6) << x;
    }
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(), 1.0);
}

// ---- anti-aliased lines ----

std::vector<uint8_t> Blend(uint8_t s, uint8_t c, double w) {
    return {static_cast<uint8_t>(c * w + s * (1 - w))};
}

TEST(LinesAntialiased, HorizontalLineWeights) {
    for (uint32_t bpp : {3u, 4u}) {
        const uint32_t w = 9, h = 6, stride = w * bpp;
        std::vector<uint8_t> img(stride * h, 100);
        ASSERT_EQ(pxtest::ErrorOf(DrawLineImage, img.data(), w, h, bpp, stride, 0x00C8A050u, 2, 3, 6, 3, 3u), 0u);
        const uint8_t colour[3] = {0x50, 0xA0, 0xC8};  // R first whatever flag bit 0 says
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x) {
                const uint8_t* p = &img[y * stride + x * bpp];
                double weight = 0;
                if (y == 3 && (x == 2 || x == 6)) weight = 0.5;
                if (y == 3 && x >= 3 && x <= 5) weight = 1;
                for (int k = 0; k < 3; ++k)
                    EXPECT_EQ(p[k], static_cast<uint8_t>(colour[k] * weight + 100 * (1 - weight)))
                        << bpp << " bytes (" << x << ", " << y << ") sample " << k;
                if (bpp == 4) {  // the fourth byte moves toward opaque
                    EXPECT_EQ(p[3], static_cast<uint8_t>(100 * (1 - weight) + 255 * weight)) << x << ", " << y;
                }
            }
    }
}

TEST(LinesAntialiased, LineAboveTheTopTouchesOnlyRowsInside) {
    const uint32_t w = 32, h = 8, stride = w * 3;
    std::vector<uint8_t> img(stride * h, 100);
    ASSERT_EQ(pxtest::ErrorOf(DrawLineImage, img.data(), w, h, 3u, stride, 0x00C8C8C8u, -5, -3, 30, 1, 2u), 0u);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t i = 0; i < stride; ++i) {
            const uint8_t v = img[y * stride + i];
            if (y >= 2)
                EXPECT_EQ(v, 100) << "row " << y;
            else  // a weight within 0..1 keeps the sample between the two
                EXPECT_TRUE(v >= 100 && v <= 200) << "row " << y << ": " << int(v);
        }
}

// The cut line gives the pixels of the line drawn on a larger canvas: on
// one with the same origin (cut only by the cut image's right and bottom
// edges) exactly; on one holding the line whole, where the crossings are
// worked out at other magnitudes, within one level.
TEST(LinesAntialiased, CutLineEqualsLargerCanvasCropped) {
    constexpr int32_t kOff = 300;
    constexpr uint32_t kBig = 2 * kOff + 40, kSmall = 40;
    std::vector<uint8_t> big(static_cast<size_t>(kBig) * kBig * 3), cutImage(kSmall * kSmall * 3);
    const uint32_t colour = 0x00FF80C0u;
    std::mt19937 rng(3);
    for (int i = 0; i < 60; ++i) {
        const auto coord = [&] { return static_cast<int32_t>(rng() % (2 * kOff + 40)) - kOff; };
        const int32_t x1 = coord(), y1 = coord(), x2 = coord(), y2 = coord();
        std::fill(cutImage.begin(), cutImage.end(), 30);
        ASSERT_EQ(pxtest::ErrorOf(DrawLineImage, cutImage.data(), kSmall, kSmall, 3u, kSmall * 3, colour, x1, y1, x2, y2,
                                  2u),
                  0u);
        for (const int32_t shift : {0, kOff}) {
            std::fill(big.begin(), big.end(), 30);
            ASSERT_EQ(pxtest::ErrorOf(DrawLineImage, big.data(), kBig, kBig, 3u, kBig * 3, colour, x1 + shift,
                                      y1 + shift, x2 + shift, y2 + shift, 2u),
                      0u);
            for (uint32_t y = 0; y < kSmall; ++y)
                for (uint32_t k = 0; k < kSmall * 3; ++k) {
                    const int a = cutImage[y * kSmall * 3 + k], b = big[(y + shift) * kBig * 3 + shift * 3 + k];
                    ASSERT_LE(std::abs(a - b), shift ? 1 : 0) << "line " << i << " row " << y << " byte " << k;
                }
        }
    }
}

TEST(LinesAntialiased, FarLineFinishesAndCoincidentEndsBlendOnce) {
    const uint32_t w = 16, h = 16, stride = w * 3;
    std::vector<uint8_t> img(stride * h, 0);
    const auto t0 = std::chrono::steady_clock::now();
    ASSERT_EQ(pxtest::ErrorOf(DrawLineImage, img.data(), w, h, 3u, stride, 0x00FFFFFFu, INT32_MIN, 8, INT32_MAX, 8,
                              2u),
              0u);
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(), 1.0);
    for (uint32_t x = 0; x < w; ++x) EXPECT_EQ(img[8 * stride + x * 3], 255) << x;
    // Both ends of a zero-length line fall on one pixel: blended at 0.5 as
    // the first end and again as the second.
    std::fill(img.begin(), img.end(), 0);
    ASSERT_EQ(pxtest::ErrorOf(DrawLineImage, img.data(), w, h, 3u, stride, 0x00C8C8C8u, 4, 4, 4, 4, 2u), 0u);
    EXPECT_EQ(img[4 * stride + 12], Blend(Blend(0, 200, 0.5)[0], 200, 0.5)[0]);
    EXPECT_EQ(img[4 * stride + 15], 0);
}

}  // namespace
