// The deskew angle finder: pages of text-like lines drawn at known angles
// with PIL's ImageDraw (one Python run per test) found within one angle
// step, full and sampled; the votes against a plain per-pixel voter; the
// shift register, progress, the first-maximum rule and the errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "filters/deskew.h"
#include "px6.h"
#include "support/test_support.h"

namespace {

const char* kPython = "/usr/bin/python3";

// Draws DIR/<id>.in for each line "id width height angle" of DIR/pages.txt:
// a 1-bit page (set bits are ink, rows padded to bytes, first pixel in the
// top bit) of thin word-like bars in lines, turned by angle degrees about the
// centre, positive angles descending to the right.
const char* kPageScript = R"(
import math, os, random, sys
from PIL import Image, ImageDraw
folder = sys.argv[1]
for line in open(os.path.join(folder, "pages.txt")):
    case, w, h, angle = line.split()
    w, h, a = int(w), int(h), math.radians(float(angle))
    page = Image.new("1", (w, h), 0)
    draw = ImageDraw.Draw(page)
    rng = random.Random(case)
    cx, cy = w / 2, h / 2
    def turn(x, y):
        return (cx + (x - cx) * math.cos(a) - (y - cy) * math.sin(a),
                cy + (x - cx) * math.sin(a) + (y - cy) * math.cos(a))
    for top in range(h // 8, h - h // 8, 28):
        x = w // 8
        while x < w - w // 8:
            length = rng.randint(20, 90)
            draw.polygon([turn(x, top), turn(x + length, top), turn(x + length, top + 3), turn(x, top + 3)], fill=1)
            x += length + rng.randint(8, 16)
    open(os.path.join(folder, case + ".in"), "wb").write(page.tobytes())
)";

uint32_t RowBytes(uint32_t w) { return (w + 7) / 8; }

std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

TEST(DeskewPages, LinesAtKnownAnglesWithinOneStep) {
    if (!pxtest::HaveTool(kPython) || !pxtest::RunCommand(std::string(kPython) + " -c 'import PIL' 2>/dev/null"))
        GTEST_SKIP() << "needs /usr/bin/python3 with PIL";
    const double angles[] = {0.0, 2.0, -2.0, 3.5, -4.25, 0.75, 7.0};
    const uint32_t w = 1203, h = 901, steps = 4, maxAngle = 10;
    pxtest::TempDir dir;
    std::ofstream(dir.File("page.py")) << kPageScript;
    {
        std::ofstream list(dir.File("pages.txt"));
        for (size_t i = 0; i < std::size(angles); ++i) list << "p" << i << ' ' << w << ' ' << h << ' ' << angles[i] << '\n';
    }
    ASSERT_TRUE(pxtest::RunCommand(std::string(kPython) + " " + dir.File("page.py") + " " + dir.Path()));
    const uint32_t stride = RowBytes(w);
    for (size_t i = 0; i < std::size(angles); ++i) {
        const auto page = ReadBytes(dir.File("p" + std::to_string(i) + ".in"));
        ASSERT_EQ(page.size(), size_t{stride} * h);
        double full = 99, sampled = 99, inverted = 99;
        ASSERT_TRUE(px6_FindDeskewAngleOneBit(page.data(), w, h, stride, &full, steps, maxAngle, 0xFFFFFFFFu, 0));
        EXPECT_LE(std::fabs(full - angles[i]), 1.0 / steps) << "full scan, drawn at " << angles[i];
        ASSERT_TRUE(px6_FindDeskewAngleOneBit(page.data(), w, h, stride, &sampled, steps, maxAngle, w * h / 4, 0));
        EXPECT_LE(std::fabs(sampled - angles[i]), 1.0 / steps) << "sampled, drawn at " << angles[i];
        // White on black with flags bit 0 votes the same pixels; the padding
        // bits after the last pixel of each row are cleared, so they would
        // count as ink if they were read.
        std::vector<uint8_t> negative(page);
        for (auto& b : negative) b = static_cast<uint8_t>(~b);
        for (uint32_t y = 0; y < h; ++y) negative[y * stride + stride - 1] &= static_cast<uint8_t>(0xFF << (8 - w % 8));
        ASSERT_TRUE(px6_FindDeskewAngleOneBit(negative.data(), w, h, stride, &inverted, steps, maxAngle, 0xFFFFFFFFu, 1));
        EXPECT_EQ(inverted, full) << "drawn at " << angles[i];
    }
}

// Every vote of every foreground pixel, one pixel at a time.
std::vector<uint32_t> PlainVotes(const std::vector<uint8_t>& img, uint32_t w, uint32_t h, uint32_t stride,
                                 const px::HoughGrid& grid, bool invert) {
    std::vector<uint32_t> acc(size_t{grid.nTheta} * (2 * grid.half + 1));
    const double pi = std::acos(-1.0);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            const bool set = (img[y * stride + x / 8] >> (7 - x % 8)) & 1;
            if (set == invert) continue;
            for (uint32_t t = 0; t < grid.nTheta; ++t) {
                const double rad = (static_cast<double>(t) / grid.steps + 90.0 - grid.maxAngle) * pi / 180.0;
                const int32_t s = static_cast<int32_t>(std::sin(rad) * 65536.0);
                const int32_t c = static_cast<int32_t>(std::cos(rad) * 65536.0);
                int32_t rho = (c * (static_cast<int32_t>(x) - static_cast<int32_t>(w / 2)) +
                               s * (static_cast<int32_t>(y) - static_cast<int32_t>(h / 2))) >> 16;
                rho = std::max(-grid.half, std::min(grid.half, rho));
                ++acc[static_cast<size_t>(rho + grid.half) * grid.nTheta + t];
            }
        }
    return acc;
}

// Widths around the 8-, 16- and 32-pixel skips, sparse and dense ink, both
// polarities, with garbage in the padding bytes of each row.
TEST(DeskewScan, VotesEqualAPlainVoter) {
    std::mt19937 rng(124);
    for (uint32_t w : {1u, 7u, 8u, 15u, 16u, 17u, 31u, 32u, 33u, 47u, 63u, 64u, 100u}) {
        for (uint32_t density : {2u, 50u}) {
            for (bool invert : {false, true}) {
                const uint32_t h = 9, stride = RowBytes(w) + 2;
                std::vector<uint8_t> img(size_t{stride} * h);
                for (uint32_t y = 0; y < h; ++y)
                    for (uint32_t x = 0; x < stride * 8; ++x) {
                        const bool ink = x < w ? rng() % 100 < density : rng() % 2;
                        if (ink != invert) img[y * stride + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
                    }
                const int32_t half = static_cast<int32_t>(std::sqrt(static_cast<double>(w * w + h * h)) * 0.5);
                const px::HoughGrid grid{2 * 5 * 3, half, 3, 5};
                std::vector<uint32_t> acc(size_t{grid.nTheta} * (2 * half + 1));
                ASSERT_EQ(px::HoughScan1Bit(img.data(), w, h, stride, acc.data(), grid, 0xFFFFFFFFu, invert), 0u);
                EXPECT_EQ(acc, PlainVotes(img, w, h, stride, grid, invert))
                    << "width " << w << " density " << density << " invert " << invert;
            }
        }
    }
}

TEST(DeskewScan, ShiftRegistersHaveMaximalLength) {
    for (uint32_t n = 2; n <= 28; ++n) {
        const uint32_t taps = px::ShiftRegisterTaps(n);
        ASSERT_NE(taps, 0u);
        ASSERT_LT(taps, uint64_t{1} << n);
        uint32_t state = 1;
        uint64_t period = 0;
        do {
            const uint32_t out = state & 1;
            state >>= 1;
            if (out) state ^= taps;
            ++period;
        } while (state != 1 && period <= (uint64_t{1} << n));
        EXPECT_EQ(period, (uint64_t{1} << n) - 1) << n << " bits";
    }
    EXPECT_EQ(px::ShiftRegisterTaps(1), 0u);
    EXPECT_EQ(px::ShiftRegisterTaps(29), 0u);
}

// On an all-ink image every visited position votes once per angle cell, so
// the votes count the positions; the sample holds sampleLimit distinct ones.
TEST(DeskewScan, SampledScanVisitsSampleLimitPositions) {
    const uint32_t w = 37, h = 21, stride = RowBytes(w);
    std::vector<uint8_t> ink(size_t{stride} * h, 0xFF);
    const int32_t half = static_cast<int32_t>(std::sqrt(static_cast<double>(w * w + h * h)) * 0.5);
    const px::HoughGrid grid{4, half, 1, 2};
    for (uint32_t limit : {0u, 1u, 300u, w * h - 1}) {
        std::vector<uint32_t> acc(size_t{grid.nTheta} * (2 * half + 1));
        ASSERT_EQ(px::HoughScanSampled1Bit(ink.data(), w, h, stride, acc.data(), grid, 0xFFFFFFFFu, limit, false), 0u);
        uint64_t total = 0;
        for (uint32_t v : acc) total += v;
        EXPECT_EQ(total, uint64_t{limit} * grid.nTheta) << limit;
    }
    // A single ink pixel: visited only when the sample reaches it.
    std::vector<uint8_t> one(size_t{stride} * h, 0);
    one[5 * stride + 1] = 0x40;  // (9, 5)
    std::vector<uint32_t> acc(size_t{grid.nTheta} * (2 * half + 1));
    ASSERT_EQ(px::HoughScanSampled1Bit(one.data(), w, h, stride, acc.data(), grid, 0xFFFFFFFFu, w * h - 1, false), 0u);
    uint64_t total = 0;
    for (uint32_t v : acc) total += v;
    EXPECT_EQ(total, grid.nTheta);
}

TEST(DeskewAngle, ErrorsAndRules) {
    const uint32_t w = 40, h = 30, stride = RowBytes(w);
    std::vector<uint8_t> empty(size_t{stride} * h, 0), big(size_t{RowBytes(16384)} * 2, 0);
    struct Case {
        const uint8_t* src;
        uint32_t w, h, stride, steps, maxAngle;
        uint32_t error;
    };
    const Case cases[] = {
        {nullptr, w, h, stride, 1, 10, PX_ERR_BADARG},
        {empty.data(), w, h, stride, 0, 10, PX_ERR_OUTOFMEMORY},  // no angle cell
        {empty.data(), w, h, stride, 1, 0, PX_ERR_OUTOFMEMORY},
        {big.data(), 16384, 2, RowBytes(16384), 1, 10, PX_ERR_BADARG},
        {big.data(), 2, 16384, 1, 1, 10, PX_ERR_BADARG},
        // 2 x 90 x 2^28 angle cells: the byte count is refused, not cut to 32 bits.
        {empty.data(), w, h, stride, 1u << 28, 90, PX_ERR_BADARG},
        {empty.data(), w, h, stride, 3000000, 90, PX_ERR_BADARG},
    };
    for (const auto& c : cases) {
        double angle = 7.0;
        EXPECT_FALSE(px6_FindDeskewAngleOneBit(c.src, c.w, c.h, c.stride, &angle, c.steps, c.maxAngle, 0xFFFFFFFFu, 0));
        EXPECT_EQ(px6_GetLastError(), c.error) << c.w << "x" << c.h << " steps " << c.steps;
        EXPECT_EQ(angle, 0.0);
    }
    EXPECT_FALSE(px6_FindDeskewAngleOneBit(empty.data(), w, h, stride, nullptr, 1, 10, 0xFFFFFFFFu, 0));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);

    // No ink: true and 0.0.
    double angle = 7.0;
    EXPECT_TRUE(px6_FindDeskewAngleOneBit(empty.data(), w, h, stride, &angle, 2, 10, 0xFFFFFFFFu, 0));
    EXPECT_EQ(angle, 0.0);
    // One pixel at the centre votes once in every cell of its distance: the
    // first cell after -maxAngle wins, never -maxAngle itself; 100 counts as 90.
    std::vector<uint8_t> dot(empty);
    dot[(h / 2) * stride + (w / 2) / 8] = static_cast<uint8_t>(0x80 >> ((w / 2) % 8));
    EXPECT_TRUE(px6_FindDeskewAngleOneBit(dot.data(), w, h, stride, &angle, 1, 5, 0xFFFFFFFFu, 0));
    EXPECT_EQ(angle, -4.0);
    EXPECT_TRUE(px6_FindDeskewAngleOneBit(dot.data(), w, h, stride, &angle, 4, 100, 0xFFFFFFFFu, 0));
    EXPECT_EQ(angle, -89.75);
    int32_t rho = -1;
    uint32_t votes = 0;
    OperationStatus st;
    ASSERT_TRUE(px::FindDeskewAngle1Bit(dot.data(), w, h, stride, 0, 1, 5, &angle, &rho, &votes, 0xFFFFFFFFu, 0, st));
    EXPECT_EQ(votes, 1u);
    EXPECT_EQ(rho, static_cast<int32_t>(std::sqrt(40.0 * 40 + 30 * 30) * 0.5));
    // A threshold at the count keeps the angle at 0.0.
    ASSERT_TRUE(px::FindDeskewAngle1Bit(dot.data(), w, h, stride, 1, 1, 5, &angle, &rho, &votes, 0xFFFFFFFFu, 0, st));
    EXPECT_EQ(angle, 0.0);
}

TEST(DeskewAngle, ProgressAndCancel) {
    const uint32_t w = 64, h = 20, stride = RowBytes(w);
    std::vector<uint8_t> ink(size_t{stride} * h, 0x11);
    double angle = 0;
    {
        pxtest::ScopedProgressLog progress;
        ASSERT_TRUE(px6_FindDeskewAngleOneBit(ink.data(), w, h, stride, &angle, 1, 5, 0xFFFFFFFFu, 0));
        ASSERT_EQ(progress.log.calls.size(), h);
        EXPECT_EQ(progress.log.calls[3], std::make_pair(3u, h));
    }
    {
        pxtest::ScopedProgressLog progress;
        ASSERT_TRUE(px6_FindDeskewAngleOneBit(ink.data(), w, h, stride, &angle, 1, 5, 1000, 0));
        ASSERT_EQ(progress.log.calls.size(), 3u);  // after 256, 512 and 768 samples
        EXPECT_EQ(progress.log.calls[2], std::make_pair(768u, 1000u));
    }
    for (uint32_t limit : {0xFFFFFFFFu, 1000u}) {
        pxtest::ScopedProgressLog progress(1);
        angle = 3;
        EXPECT_FALSE(px6_FindDeskewAngleOneBit(ink.data(), w, h, stride, &angle, 1, 5, limit, 0));
        EXPECT_EQ(px6_GetLastError(), PX_ERR_CANCELLED);
        EXPECT_EQ(angle, 0.0);
    }
}

}  // namespace
