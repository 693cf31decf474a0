// The hulling of px6_DespeckleImage: its worked examples, a small independent port
// of it on random images and channel layouts, the channel mask and the
// progress of each channel.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "filters/crimmins_hull.h"
#include "px6.h"
#include "support/test_support.h"

namespace {

using Plane = std::vector<std::vector<int>>;  // [y][x], framed by a border of 0

// The hulling written out plainly over whole-number planes.
Plane PortHull(const Plane& image) {
    const int h = static_cast<int>(image.size()), w = static_cast<int>(image[0].size());
    Plane b(h + 2, std::vector<int>(w + 2, 0)), work = b;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) b[y + 1][x + 1] = image[y][x];
    const int dirs[4][2] = {{0, 1}, {1, 0}, {1, 1}, {-1, 1}};  // (dx, dy)
    auto pass = [&](int ox, int oy, int sign) {
        for (int y = 1; y <= h; ++y)
            for (int x = 1; x <= w; ++x) {
                const int v = b[y][x], n = b[y + oy][x + ox];
                work[y][x] = sign > 0 ? (n > v ? v + 1 : v) : (v > n + 1 ? v - 1 : v);
            }
        for (int y = 1; y <= h; ++y)
            for (int x = 1; x <= w; ++x) {
                const int v = work[y][x], back = work[y - oy][x - ox], ahead = work[y + oy][x + ox];
                if (sign > 0)
                    b[y][x] = back + 1 > v && ahead > v ? v + 1 : v;
                else
                    b[y][x] = back + 1 < v && ahead < v ? v - 1 : v;
            }
    };
    for (const auto& d : dirs) {
        pass(d[0], d[1], +1);
        pass(-d[0], -d[1], +1);
        pass(-d[0], -d[1], -1);
        pass(d[0], d[1], -1);
        for (auto& row : work) std::fill(row.begin(), row.end(), 0);
    }
    Plane out(h, std::vector<int>(w));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) out[y][x] = b[y + 1][x + 1];
    return out;
}

Plane Hulled(const Plane& image) {
    const uint32_t h = static_cast<uint32_t>(image.size()), w = static_cast<uint32_t>(image[0].size());
    std::vector<uint8_t> bytes(size_t{w} * h);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) bytes[y * w + x] = static_cast<uint8_t>(image[y][x]);
    EXPECT_TRUE(px6_DespeckleImage(bytes.data(), w, h, 1, w, 0x1));
    Plane out(h, std::vector<int>(w));
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) out[y][x] = bytes[y * w + x];
    return out;
}

Plane Filled(int w, int h, int v) { return Plane(h, std::vector<int>(w, v)); }

TEST(CrimminsHull, WorkedExamples) {
    for (int v : {0, 1}) EXPECT_EQ(Hulled(Filled(7, 5, v)), Filled(7, 5, v)) << v;

    Plane twos = Hulled(Filled(4, 4, 2));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(twos[y][x], (x % 3 && y % 3) ? 2 : 1) << x << "," << y;

    // The frame counts as 0: corners drop to 94, the border to 97 .. 99,
    // and a few inner pixels change, to 99, within two steps of the
    // top-right and bottom-left corners: three at each, mirror images of
    // each other through the centre.
    const Plane hundreds = Hulled(Filled(12, 12, 100));
    for (int y : {0, 11})
        for (int x : {0, 11}) EXPECT_EQ(hundreds[y][x], 94);
    int innerChanged = 0;
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x) {
            const int v = hundreds[y][x];
            const bool corner = (x == 0 || x == 11) && (y == 0 || y == 11);
            if (corner) continue;
            if (x == 0 || y == 0 || x == 11 || y == 11) {
                EXPECT_TRUE(v >= 97 && v <= 99) << x << "," << y << " " << v;
            } else if (v != 100) {
                ++innerChanged;
                EXPECT_EQ(v, 99);
                const bool nearTopRight = x >= 9 && y <= 2, nearBottomLeft = x <= 2 && y >= 9;
                EXPECT_TRUE(nearTopRight || nearBottomLeft) << x << "," << y;
            }
        }
    EXPECT_EQ(innerChanged, 6);
    for (auto [x, y] : {std::pair<int, int>{9, 1}, {10, 1}, {10, 2}, {2, 10}, {1, 10}, {1, 9}})
        EXPECT_EQ(hundreds[y][x], 99) << x << "," << y;

    // A single bright pixel loses 16 levels, a dark one gains 16; the
    // background around a bright pixel rises by at most 2.
    Plane dot = Filled(12, 12, 0);
    dot[5][6] = 255;
    const Plane bright = Hulled(dot);
    EXPECT_EQ(bright[5][6], 239);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x)
            if (y != 5 || x != 6) {
                EXPECT_LE(bright[y][x], 2);
            }
    for (int background : {255, 50}) {
        Plane dark = Filled(12, 12, background);
        dark[6][5] = 0;
        EXPECT_EQ(Hulled(dark)[6][5], 16) << background;
    }
    // 255 next to 0 stays a large difference (no wrap to 0).
    Plane edge = Filled(6, 6, 255);
    edge[2][2] = 0;
    EXPECT_EQ(Hulled(edge), PortHull(edge));
}

TEST(CrimminsHull, MatchesThePortOnRandomImages) {
    std::mt19937 rng(12);
    for (auto [w, h] : {std::pair<int, int>{1, 1}, {1, 9}, {9, 1}, {13, 8}, {32, 17}}) {
        for (int range : {3, 256}) {
            Plane img(h, std::vector<int>(w));
            for (auto& row : img)
                for (int& v : row) v = static_cast<int>(rng() % range);
            EXPECT_EQ(Hulled(img), PortHull(img)) << w << "x" << h << " range " << range;
        }
    }
}

TEST(CrimminsHull, ChannelsMaskStrideAndProgress) {
    const uint32_t w = 10, h = 7, ch = 3, stride = w * ch + 5;
    std::mt19937 rng(2);
    std::vector<uint8_t> img(size_t{stride} * h);
    for (uint8_t& v : img) v = static_cast<uint8_t>(rng());
    std::vector<uint8_t> out = img;
    {
        pxtest::ScopedProgressLog progress;
        ASSERT_TRUE(px6_DespeckleImage(out.data(), w, h, ch, stride, 0x5));
        // One report per channel, selected or not, with the channel count as
        // the total.
        EXPECT_EQ(progress.log.calls, (std::vector<std::pair<uint32_t, uint32_t>>{{0, 3}, {1, 3}, {2, 3}}));
    }
    for (uint32_t c = 0; c < ch; ++c) {
        Plane plane(h, std::vector<int>(w));
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x) plane[y][x] = img[y * stride + x * ch + c];
        const Plane want = c == 1 ? plane : PortHull(plane);
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x) EXPECT_EQ(out[y * stride + x * ch + c], want[y][x]) << c;
    }
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = w * ch; x < stride; ++x) EXPECT_EQ(out[y * stride + x], img[y * stride + x]);
    {
        // Five channels: the total follows the channel count, never below
        // the done count.
        std::vector<uint8_t> five(size_t{5} * w * h, 9);
        pxtest::ScopedProgressLog progress;
        ASSERT_TRUE(px6_DespeckleImage(five.data(), w, h, 5, 5 * w, 0));
        EXPECT_EQ(progress.log.calls.size(), 5u);
        for (const auto& [done, total] : progress.log.calls) EXPECT_EQ(total, 5u) << done;
        EXPECT_EQ(five, std::vector<uint8_t>(size_t{5} * w * h, 9));
    }
    {
        pxtest::ScopedProgressLog progress(1);
        std::vector<uint8_t> cancelled = img;
        EXPECT_FALSE(px6_DespeckleImage(cancelled.data(), w, h, ch, stride, 0x7));
        EXPECT_EQ(px6_GetLastError(), static_cast<DWORD>(PX_ERR_CANCELLED));
        EXPECT_EQ(cancelled[0], out[0]);       // channel 0 done
        EXPECT_EQ(cancelled[2], img[2]);       // channel 2 never started
    }
    {
        pxtest::ScopedProgressLog progress;
        EXPECT_TRUE(px6_DespeckleImage(img.data(), w, h, 0, stride, 0xFF));
        EXPECT_TRUE(progress.log.calls.empty());
    }
    EXPECT_FALSE(px6_DespeckleImage(nullptr, w, h, ch, stride, 0x7));
    EXPECT_EQ(px6_GetLastError(), static_cast<DWORD>(PX_ERR_BADARG));
}

}  // namespace
