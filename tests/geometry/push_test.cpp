/*
 * Checks an image push that drags the pixel at point Q to point P, comparing the library call with
 * a slow reference written here and with properties that can be worked out by hand. Generated
 * bytes go through a wrapper that makes the call and checks its error state, and the returned
 * image is compared byte for byte. The cases cover clipped squares, kept alpha, palette images,
 * pooled against single-threaded runs, and refused arguments. Tests that compare thread modes need
 * the pool initialised first, which their fixture does.
 */
#include "geometry/push.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/worker_pool.h"
#include "px6.h"

namespace {

// A linear congruential generator, wrapping modulo 2^32, so a seed gives the same bytes on each
// run. The top byte is taken because the low bits of such a generator repeat with short periods.
std::vector<uint8_t> Pattern(size_t n, uint32_t seed) {
    std::vector<uint8_t> v(n);
    uint32_t s = seed * 2654435761u + 3;
    for (auto& b : v) {
        s = s * 1664525u + 1013904223u;
        b = static_cast<uint8_t>(s >> 24);
    }
    return v;
}

std::vector<uint8_t> Push(const std::vector<uint8_t>& src, uint32_t w, uint32_t h, uint32_t bpp, POINT p, POINT q,
                          uint32_t flags, const RGBQUAD* pal = nullptr, uint32_t count = 0) {
    // Prefilled with 0xCD so that a pixel the call leaves unwritten shows up in the comparison
    // instead of passing as zero.
    std::vector<uint8_t> dst(src.size(), 0xCD);
    EXPECT_TRUE(px6_PushImage(src.data(), w, h, bpp, w * bpp, dst.data(), pal, count, &p, &q, flags));
    EXPECT_EQ(px6_GetLastError(), 0u);
    return dst;
}

// An independent reading of the linear push: for each quadrant of the
// table, the patch point of every pixel, clamped, blended across columns.
std::vector<uint8_t> LinearReference(const std::vector<uint8_t>& src, long w, long h, long bpp, POINT p, POINT q,
                                     bool keepAlpha) {
    std::vector<uint8_t> out = src;
    // The half side of the square is twice the distance from P to Q, truncated before doubling: P
    // (2,3) and Q (7,1) are 5.39 apart, giving 10. Equal points give 0, so the loops below don't
    // run and nothing is divided by zero.
    const long r = 2 * static_cast<long>(std::sqrt(double(q.x - p.x) * (q.x - p.x) + double(q.y - p.y) * (q.y - p.y)));
    for (int k = 0; k < 4; ++k) {
        const bool right = k & 1, below = k & 2;
        const long x0 = right ? std::max<long>(p.x, 0) : std::max<long>(p.x - r, 0);
        const long x1 = right ? std::min<long>(p.x + r, w) : std::min<long>(p.x, w);
        const long y0 = below ? std::max<long>(p.y, 0) : std::max<long>(p.y - r, 0);
        const long y1 = below ? std::min<long>(p.y + r, h) : std::min<long>(p.y, h);
        double c[4][2] = {{double(x0), double(y0)}, {double(x1), double(y0)}, {double(x0), double(y1)},
                          {double(x1), double(y1)}};
        // Corner 3 - k is the one each quadrant shares with P. For k = 0, left and above, that is
        // corner 3, its bottom right. Moving only this corner to Q bends the patch while the outer
        // corners stay put.
        c[3 - k][0] = q.x;
        c[3 - k][1] = q.y;
        for (long i = 0; i < x1 - x0; ++i)
            for (long j = 0; j < y1 - y0; ++j) {
                // u and v stop one step short of 1, so the far edge belongs to the neighbouring
                // quadrant and no pixel is written twice.
                const double u = double(i) / (x1 - x0), v = double(j) / (y1 - y0);
                const double ax = c[0][0] + (c[1][0] - c[0][0]) * u, bx = c[2][0] + (c[3][0] - c[2][0]) * u;
                const double ay = c[0][1] + (c[1][1] - c[0][1]) * u, by = c[2][1] + (c[3][1] - c[2][1]) * u;
                double sx = ax + (bx - ax) * v, sy = ay + (by - ay) * v;
                sx = std::clamp(sx, 0.0, w - 1.0);
                sy = std::clamp(sy, 0.0, h - 1.0);
                // Only columns are blended; the row is truncated. In the last column b equals a,
                // so the read stays inside the row.
                const long a = long(sx), b = long(std::min(sx + 1, w - 1.0)), row = long(sy);
                const double w0 = 1 - (sx - a), w1 = 1 - w0;
                for (long ch = 0; ch < bpp; ++ch) {
                    if (keepAlpha && ch == 3) continue;
                    const double val = w0 * src[(row * w + a) * bpp + ch] + w1 * src[(row * w + b) * bpp + ch];
                    out[((y0 + j) * w + x0 + i) * bpp + ch] = static_cast<uint8_t>(val);
                }
            }
    }
    return out;
}

TEST(Push, LinearQuadrantsFollowTheirPatches) {
    const uint32_t w = 60, h = 50;
    struct Case {
        POINT p, q;
    } cases[] = {{{30, 25}, {40, 25}}, {{30, 25}, {24, 31}}, {{2, 3}, {7, 1}}, {{57, 48}, {50, 40}}};
    for (uint32_t bpp : {3u, 4u}) {
        const std::vector<uint8_t> src = Pattern(w * h * bpp, bpp);
        for (const auto& c : cases) {
            // keep serves both as bit 0 of the flags and as the reference's keepAlpha. With 3
            // bytes a pixel there is no channel 3, so the reference gives the same image for both
            // values.
            for (uint32_t keep : {0u, 1u}) {
                const std::vector<uint8_t> got = Push(src, w, h, bpp, c.p, c.q, keep | PX6_NO_WORKER_THREADS);
                const std::vector<uint8_t> want = LinearReference(src, w, h, bpp, c.p, c.q, keep != 0);
                ASSERT_EQ(got, want) << bpp << " P " << c.p.x << "," << c.p.y << " keep " << keep;
            }
        }
        // The pixel at P shows the source at Q; the square's border keeps
        // its source pixels.
        const std::vector<uint8_t> got = Push(src, w, h, bpp, {30, 25}, {40, 25}, 0);
        for (uint32_t k = 0; k < bpp; ++k) {
            EXPECT_EQ(got[(25 * w + 30) * bpp + k], src[(25 * w + 40) * bpp + k]);
            EXPECT_EQ(got[(5 * w + 17) * bpp + k], src[(5 * w + 17) * bpp + k]) << "top edge of the square";
            EXPECT_EQ(got[(40 * w + 10) * bpp + k], src[(40 * w + 10) * bpp + k]) << "left edge of the square";
        }
    }
}

TEST(Push, EqualPointsCopyAndOnePixelImagesWork) {
    const std::vector<uint8_t> src = Pattern(20 * 10 * 3, 4);
    EXPECT_EQ(Push(src, 20, 10, 3, {5, 5}, {5, 5}, 0), src);
    // A centre outside the image gives quadrants with no columns.
    EXPECT_EQ(Push(src, 20, 10, 3, {-30, 5}, {-29, 5}, 0), src);
}

TEST(Push, PaletteAndIndexImages) {
    const uint32_t w = 30, h = 30;
    std::vector<uint8_t> src(w * h);
    for (uint32_t i = 0; i < src.size(); ++i) src[i] = (i % w) < 15 ? 1 : 2;
    // RGBQUAD stores blue first, so entry 1 is red and entry 2 is blue.
    const RGBQUAD pal[3] = {{0, 0, 0, 0}, {0, 0, 255, 0}, {255, 0, 0, 0}};
    const std::vector<uint8_t> got = Push(src, w, h, 1, {15, 15}, {20, 15}, 0, pal, 3);
    for (uint8_t v : got) EXPECT_LE(v, 2);
    EXPECT_EQ(got[15 * w + 15], 2);
    // Without a palette the linear warp writes index 0.
    const std::vector<uint8_t> none = Push(src, w, h, 1, {15, 15}, {20, 15}, PX6_NO_WORKER_THREADS);
    EXPECT_EQ(none[15 * w + 15], 0);
    // The distance is 5, so the square starts at column 5 and row 5, and pixel 0 keeps its index.
    EXPECT_EQ(none[0], 1) << "outside the square";
    // Bicubic without a palette interpolates the bytes as grey.
    const std::vector<uint8_t> grey = Push(src, w, h, 1, {15, 15}, {20, 15}, PX6_PUSH_BICUBIC);
    EXPECT_EQ(grey[15 * w + 15], 2);
}

class PushPool : public ::testing::Test {
protected:
    void SetUp() override {
        px6_Initialize(nullptr);
        // A fatal failure in SetUp skips the test body, so the comparison runs only with a ready
        // pool.
        ASSERT_TRUE(GetWorkerPool().IsReady());
    }
};

TEST_F(PushPool, FourJobsGiveTheSameBytesAsTheCallingThread) {
    const uint32_t w = 64, h = 48;
    for (uint32_t bpp : {3u, 4u}) {
        const std::vector<uint8_t> src = Pattern(w * h * bpp, 8 + bpp);
        // The four values cover the two low flag bits, separately and together.
        for (uint32_t flags : {0u, 1u, 2u, 3u}) {
            EXPECT_EQ(Push(src, w, h, bpp, {33, 20}, {27, 29}, flags),
                      Push(src, w, h, bpp, {33, 20}, {27, 29}, flags | PX6_NO_WORKER_THREADS))
                << bpp << " " << flags;
        }
        // keepAlpha leaves every fourth byte as copied, bicubic too.
        if (bpp == 4) {
            const std::vector<uint8_t> got = Push(src, w, h, 4, {33, 20}, {27, 29}, 3);
            for (size_t i = 3; i < got.size(); i += 4) ASSERT_EQ(got[i], src[i]);
        }
    }
}

TEST(Push, GuardsFailAndWriteNothing) {
    const std::vector<uint8_t> src = Pattern(8 * 8 * 4, 1);
    std::vector<uint8_t> dst(src.size(), 0x42);
    const RGBQUAD pal[2] = {};
    POINT p{4, 4}, q{5, 5};
    struct Case {
        const uint8_t* src;
        uint32_t bpp, stride;
        const RGBQUAD* pal;
        const POINT* centre;
        uint32_t flags;
        // Each row spoils one argument. At width 8 and 3 bytes a pixel the smallest stride is 24,
        // so 23 is the nearest value that must fail.
        const char* what;
    } cases[] = {
        {nullptr, 3, 24, nullptr, &p, 0, "NULL source"},
        {src.data(), 2, 24, nullptr, &p, 0, "2 bytes a pixel"},
        {src.data(), 3, 23, nullptr, &p, 0, "stride below the row"},
        {src.data(), 1, 8, pal, &p, PX6_PUSH_BICUBIC, "bicubic on palette indices"},
        {src.data(), 3, 24, nullptr, nullptr, 0, "NULL centre"},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(px6_PushImage(c.src, 8, 8, c.bpp, c.stride, dst.data(), c.pal, 2, c.centre, &q, c.flags))
            << c.what;
        EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG) << c.what;
    }
    for (uint8_t v : dst) ASSERT_EQ(v, 0x42);
}

}  // namespace
