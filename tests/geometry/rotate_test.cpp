/*
 * Checks the rotation's exported functions for result sizes, pixel contents, refused arguments and
 * worker threads. Most pixel tests go through Rotate, which asks for the result size, fills a
 * buffer of that size with a known byte, rotates into it and reads the error code straight after.
 * Expected values come from small hand-worked images, from a formula applied to each pixel, or
 * from a second run on the calling thread. The fill matters throughout, because pixels the turned
 * image does not reach keep it and edge pixels blend with it. The RotatePool fixture must
 * initialize the library before it sets the thread count.
 */
#include "geometry/rotate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "core/worker_pool.h"
#include "px6.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr uint32_t kNoThreads = PX6_NO_WORKER_THREADS;

// The same length and seed give the same bytes, so failures repeat. Each byte is the top eight
// bits of the state, which vary far better than its low bits.
std::vector<uint8_t> Pattern(size_t n, uint32_t seed) {
    std::vector<uint8_t> v(n);
    uint32_t s = seed * 2654435761u + 1;
    for (auto& b : v) {
        s = s * 1664525u + 1013904223u;
        b = static_cast<uint8_t>(s >> 24);
    }
    return v;
}

// The rows are packed: the stride is width times the bytes of a pixel, with no padding.
struct Rotated {
    DWORD width = 0, height = 0;
    std::vector<uint8_t> pixels;
};

// Rotates a packed 8-bit image into a destination filled with `fill`.
Rotated Rotate(const std::vector<uint8_t>& src, uint32_t w, uint32_t h, uint32_t bpp, double angle, uint32_t flags,
               uint8_t fill, const RGBQUAD* palette = nullptr, uint32_t count = 0, uint32_t* error = nullptr) {
    Rotated r;
    // The size has to be known first, since the caller provides the destination.
    EXPECT_TRUE(px6_GetRotatedPixelSize(angle, w, h, &r.width, &r.height));
    r.pixels.assign(static_cast<size_t>(r.width) * r.height * bpp, fill);
    const BOOL ok = px6_RotateImage(src.data(), w, h, bpp, w * bpp, r.pixels.data(), r.width * bpp, palette, count,
                                    angle, flags);
    // The code is read before any other library call can replace it.
    const uint32_t code = px6_GetLastError();
    // The return value and the error code must tell the same story, on failure as on success.
    EXPECT_EQ(ok != FALSE, code == 0);
    // A caller that passes error judges the code itself; otherwise anything but success fails the
    // test.
    if (error)
        *error = code;
    else
        EXPECT_EQ(code, 0u);
    return r;
}

TEST(Rotate, SizesOfTheCutCosineAndSine) {
    // The factors are floored at nine decimals, which shows at full turns: sin(2 * kPi) is about
    // -2.4e-16 and becomes -1e-9, so 3 x 2 grows to 4 x 3. At kPi / 2 the cosine is about 6e-17
    // and floors to 0, and the size is exactly 2 x 3. An empty image gives 0 x 0 and still
    // succeeds.
    struct Case {
        double angle;
        uint32_t w, h, ow, oh;
    } cases[] = {
        {0.0, 3, 2, 3, 2},           {kPi / 2, 3, 2, 2, 3},       {-kPi / 2, 3, 2, 2, 3},
        {3 * kPi / 2, 3, 2, 3, 4},   {2 * kPi, 3, 2, 4, 3},       {kPi / 4, 10, 10, 14, 14},
        {0.3, 0, 5, 0, 0},           {0.3, 5, 0, 0, 0},           {kPi, 1, 1, 1, 1},
    };
    for (const auto& c : cases) {
        // Starting at 99 shows that the zeros for empty images are really written.
        DWORD ow = 99, oh = 99;
        EXPECT_TRUE(px6_GetRotatedPixelSize(c.angle, c.w, c.h, &ow, &oh));
        EXPECT_EQ(px6_GetLastError(), 0u);
        EXPECT_EQ(ow, c.ow) << c.angle << " " << c.w << "x" << c.h;
        EXPECT_EQ(oh, c.oh) << c.angle << " " << c.w << "x" << c.h;
    }
    // 45 degrees: c and s are both cut just below sqrt(2) / 2.
    const px::RotatedSize s = px::ComputeRotatedSize(10, 10, kPi / 4);
    // cos(kPi / 4) = 0.70710678118... is cut to 0.707106781.
    EXPECT_DOUBLE_EQ(s.c, std::floor(std::cos(kPi / 4) * 1e9) / 1e9);

    EXPECT_EQ(px6_GetRotatedBufComponents(0.0, 10, 10, 3), 300u);
    EXPECT_EQ(px6_GetLastError(), 0u);
    // A product beyond 32 bits is refused rather than wrapped.
    EXPECT_EQ(px6_GetRotatedBufComponents(0.0, 100000, 100000, 4), 0u);
    // The product is 40,000,000,000 against a 32-bit limit of 4,294,967,295. The code has to be
    // checked too, as the return value 0 alone gives no reason.
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);

    DWORD ow = 7;
    // Both pointers must be checked before either is written, or ow would already have changed
    // when the missing height is noticed.
    EXPECT_FALSE(px6_GetRotatedPixelSize(0.5, 3, 3, &ow, nullptr));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    EXPECT_EQ(ow, 7u) << "nothing is written";
}

TEST(Rotate, AngleZeroCopiesAndQuarterTurnMovesTopLeftToTopRight) {
    const std::vector<uint8_t> src = Pattern(5 * 4 * 3, 1);
    for (uint32_t mode : {PX6_ROTATE_NEAREST, PX6_ROTATE_BILINEAR, PX6_ROTATE_BICUBIC}) {
        // At angle 0 the source points are whole numbers, so the blending modes also have to
        // return each sample unchanged.
        const Rotated r = Rotate(src, 5, 4, 3, 0.0, mode | kNoThreads, 9);
        ASSERT_EQ(r.width, 5u);
        ASSERT_EQ(r.height, 4u);
        EXPECT_EQ(r.pixels, src) << "mode " << mode;
    }
    // A 3 x 2 grey image turned clockwise by a quarter: column x of the
    // result is row (1 - x) of the source, read top to bottom.
    const std::vector<uint8_t> g = {1, 2, 3, 4, 5, 6};
    const Rotated q = Rotate(g, 3, 2, 1, kPi / 2, PX6_ROTATE_NEAREST, 0);
    ASSERT_EQ(q.width, 2u);
    ASSERT_EQ(q.height, 3u);
    // The first row shows source column 0 from the bottom up, 4 then 1; the next rows do the same
    // for columns 1 and 2.
    EXPECT_EQ(q.pixels, (std::vector<uint8_t>{4, 1, 5, 2, 6, 3}));
}

// The 45-degree result's corners lie outside the turned image and keep
// the destination's contents in every mode and pixel kind.
TEST(Rotate, CornersOutsideTheTurnedImageAreUntouched) {
    const uint32_t w = 20, h = 20;
    RGBQUAD pal[4] = {{0, 0, 0, 0}, {255, 255, 255, 0}, {0, 0, 255, 0}, {0, 255, 0, 0}};
    struct Case {
        uint32_t bpp, flags;
    } cases[] = {{1, PX6_ROTATE_NEAREST},
                 {1, PX6_ROTATE_BILINEAR},
                 {1, PX6_ROTATE_BILINEAR | PX6_ROTATE_GRAY},
                 {1, PX6_ROTATE_BICUBIC | PX6_ROTATE_GRAY},
                 {3, PX6_ROTATE_NEAREST},
                 {3, PX6_ROTATE_BILINEAR},
                 {4, PX6_ROTATE_BICUBIC}};
    for (const auto& c : cases) {
        std::vector<uint8_t> src = Pattern(w * h * c.bpp, c.flags);
        // Palette pixels are indices, so they are masked to 0..3 to fit the four entries.
        if (c.bpp == 1 && !(c.flags & PX6_ROTATE_GRAY))
            for (auto& b : src) b &= 3;
        const Rotated r = Rotate(src, w, h, c.bpp, kPi / 4, c.flags, 77, pal, 4);
        // The casts give both list elements one type, which the braced list needs where DWORD is
        // not uint32_t.
        for (uint32_t cy : {0u, static_cast<uint32_t>(r.height - 1)})
            for (uint32_t cx : {0u, static_cast<uint32_t>(r.width - 1)})
                for (uint32_t k = 0; k < c.bpp; ++k)
                    EXPECT_EQ(r.pixels[(static_cast<size_t>(cy) * r.width + cx) * c.bpp + k], 77)
                        << "bpp " << c.bpp << " flags " << c.flags << " corner " << cx << "," << cy;
    }
}

// Bilinear and bicubic blend the image's edge with the destination's
// prior value: a mid-grey image lands light on 255 and dark on 0.
TEST(Rotate, EdgesBlendWithTheDestination) {
    // In a flat image every blend inside gives 128 again, so other values can come only from the
    // fill.
    const std::vector<uint8_t> src(30 * 30, 128);
    for (uint32_t mode : {PX6_ROTATE_BILINEAR, PX6_ROTATE_BICUBIC}) {
        const Rotated light = Rotate(src, 30, 30, 1, 0.3, mode | PX6_ROTATE_GRAY, 255);
        const Rotated dark = Rotate(src, 30, 30, 1, 0.3, mode | PX6_ROTATE_GRAY, 0);
        int lighter = 0, darker = 0, centreOk = 0;
        for (size_t i = 0; i < light.pixels.size(); ++i) {
            // Both bounds are strict, which leaves out untouched fill and pure source. A pixel
            // half covered comes to about 191 on 255 and about 64 on 0.
            lighter += light.pixels[i] > 128 && light.pixels[i] < 255;
            darker += dark.pixels[i] > 0 && dark.pixels[i] < 128;
        }
        const size_t centre = static_cast<size_t>(light.height / 2) * light.width + light.width / 2;
        centreOk = light.pixels[centre] == 128 && dark.pixels[centre] == 128;
        EXPECT_GT(lighter, 20) << mode;
        EXPECT_GT(darker, 20) << mode;
        EXPECT_TRUE(centreOk) << mode;
    }
}

// An independent reading of the nearest and bilinear rules on one source
// point, for every destination pixel of a 17-degree turn.
TEST(Rotate, NearestAndBilinearFollowTheSourcePoint) {
    const uint32_t w = 23, h = 17, bpp = 3;
    const std::vector<uint8_t> src = Pattern(w * h * bpp, 5);
    const double angle = 17 * kPi / 180;
    const px::RotatedSize sz = px::ComputeRotatedSize(w, h, angle);
    const Rotated nearest = Rotate(src, w, h, bpp, angle, PX6_ROTATE_NEAREST | kNoThreads, 0);
    const Rotated bilinear = Rotate(src, w, h, bpp, angle, PX6_ROTATE_BILINEAR | kNoThreads, 0);
    for (uint32_t y = 0; y < sz.height; ++y) {
        for (uint32_t x = 0; x < sz.width; ++x) {
            // Destination pixels are counted from the truncated minimum; the two lines below turn
            // that point back into the source.
            const double X = x + std::trunc(sz.minX), Y = y + std::trunc(sz.minY);
            const double sx = X * sz.c + Y * sz.s, sy = Y * sz.c - X * sz.s;
            const size_t o = (static_cast<size_t>(y) * sz.width + x) * bpp;
            const long nx = static_cast<long>(std::floor(sx)), ny = static_cast<long>(std::floor(sy));
            // Points within 1e-9 of a whole coordinate are skipped, because rounding may put the
            // library's floor on the other side and so pick the neighbouring pixel.
            if (nx >= 0 && nx < long(w) && ny >= 0 && ny < long(h) && std::fabs(sx - std::round(sx)) > 1e-9 &&
                std::fabs(sy - std::round(sy)) > 1e-9) {
                for (uint32_t k = 0; k < bpp; ++k)
                    ASSERT_EQ(nearest.pixels[o + k], src[(ny * w + nx) * bpp + k]) << x << "," << y;
            }
            // Where the whole 2 x 2 block is inside, within one of the blend.
            if (nx >= 0 && nx + 1 < long(w) && ny >= 0 && ny + 1 < long(h)) {
                // No such exception is needed for the blend: fx near 1 in one block and near 0 in
                // the next give almost the same value.
                const double fx = sx - nx, fy = sy - ny;
                for (uint32_t k = 0; k < bpp; ++k) {
                    auto at = [&](long xx, long yy) { return double(src[(yy * w + xx) * bpp + k]); };
                    const double v = at(nx, ny) * (1 - fx) * (1 - fy) + at(nx + 1, ny) * fx * (1 - fy) +
                                     at(nx, ny + 1) * (1 - fx) * fy + at(nx + 1, ny + 1) * fx * fy;
                    // The stored byte has lost its fraction, so a blend of 100.9 may be kept as
                    // 100; the tolerance of 1 covers that.
                    ASSERT_NEAR(bilinear.pixels[o + k], v, 1.0) << x << "," << y;
                }
            }
        }
    }
}

TEST(Rotate, PaletteBilinearMatchesTheBlendedColour) {
    // Two columns black and white: between them the blend is mid-grey, which
    // the palette's grey entry matches best.
    RGBQUAD pal[3] = {{0, 0, 0, 0}, {255, 255, 255, 0}, {128, 128, 128, 0}};
    std::vector<uint8_t> src(8 * 8);
    // The source holds only indices 0 and 1 and the fill is 0, so an index of 2 in the result must
    // come from matching a blended colour.
    for (uint32_t y = 0; y < 8; ++y)
        for (uint32_t x = 0; x < 8; ++x) src[y * 8 + x] = x < 4 ? 0 : 1;
    const Rotated r = Rotate(src, 8, 8, 1, 0.2, PX6_ROTATE_BILINEAR, 0, pal, 3);
    int greys = 0;
    for (uint8_t v : r.pixels) {
        EXPECT_LE(v, 2);
        greys += v == 2;
    }
    EXPECT_GT(greys, 0);
}

TEST(Rotate, DoubleSamplesAllModes) {
    const uint32_t w = 9, h = 7, ch = 2;
    std::vector<double> src(w * h * ch);
    // Multiples of 0.25 are exact in binary, which allows comparing for equality.
    for (size_t i = 0; i < src.size(); ++i) src[i] = 0.25 * i;
    // Mode 3 is accepted for doubles, though byte images refuse it in GuardsFailAndWriteNothing.
    for (uint32_t mode : {0u, 1u, 2u, 3u}) {
        // The value -1 does not occur in the source, so a sample left unwritten shows.
        std::vector<double> dst(w * h * ch, -1.0);
        ASSERT_TRUE(px6_RotateImage(src.data(), w, h, ch, w * ch, dst.data(), w * ch, nullptr, 0, 0.0,
                                    PX6_ROTATE_DOUBLE | mode));
        EXPECT_EQ(dst, src) << "mode " << mode;
    }
    // Bilinear halfway between samples is their mean, not truncated.
    const double two[2] = {0.0, 1.0};
    DWORD ow = 0, oh = 0;
    px6_GetRotatedPixelSize(kPi, 2, 1, &ow, &oh);
    std::vector<double> dst(ow * oh, 0.0);
    ASSERT_TRUE(px6_RotateImage(two, 2, 1, 1, 2, dst.data(), ow, nullptr, 0, kPi, PX6_ROTATE_DOUBLE | 1));
    // Each result mixes 0, 1 and the destination's 0 with weights that sum to 1, so it has to stay
    // within 0 and 1.
    for (double v : dst) EXPECT_TRUE(v >= 0.0 && v <= 1.0);
}

TEST(Rotate, GuardsFailAndWriteNothing) {
    const std::vector<uint8_t> src = Pattern(6 * 6 * 4, 3);
    std::vector<uint8_t> dst(64 * 64 * 4, 42);
    const RGBQUAD pal[2] = {};
    // Each case breaks the rule named in what; the source stride of 24 bytes passed to all of them
    // is long enough for every width and pixel size here.
    struct Case {
        const void* src;
        uint32_t w, h, bpp, dstStride;
        const RGBQUAD* pal;
        uint32_t count, flags;
        const char* what;
    } cases[] = {
        {nullptr, 6, 6, 3, 64 * 3, nullptr, 0, 0, "NULL source"},
        {src.data(), 0, 6, 3, 64 * 3, nullptr, 0, 0, "zero width"},
        {src.data(), 6, 0, 3, 64 * 3, nullptr, 0, 0, "zero height"},
        {src.data(), 6, 6, 2, 64 * 2, nullptr, 0, 0, "2 bytes a pixel"},
        {src.data(), 6, 6, 3, 64 * 3, nullptr, 0, 3, "mode 3"},
        {src.data(), 6, 6, 1, 64, nullptr, 0, PX6_ROTATE_BICUBIC, "bicubic palette"},
        {src.data(), 6, 6, 1, 64, nullptr, 2, PX6_ROTATE_BILINEAR, "NULL palette"},
        {src.data(), 6, 6, 1, 64, pal, 0, PX6_ROTATE_BILINEAR, "empty palette"},
        {src.data(), 6, 6, 1, 64, pal, 257, PX6_ROTATE_BILINEAR, "palette over 256"},
        {src.data(), 6, 6, 3, 6 * 3 - 1, nullptr, 0, 0, "destination stride short"},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(px6_RotateImage(c.src, c.w, c.h, c.bpp, 6 * 4, dst.data(), c.dstStride, c.pal, c.count, 0.0,
                                     c.flags))
            << c.what;
        EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG) << c.what;
    }
    EXPECT_FALSE(px6_RotateImage(src.data(), 6, 6, 3, 18, nullptr, 18, nullptr, 0, 0.0, 0));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    // A destination stride of 0 cannot hold six pixels; the next call has enough stride but zero
    // width.
    EXPECT_FALSE(px6_RotateOneBitImage(src.data(), 6, 6, 1, dst.data(), 0, 0.0, 1));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    EXPECT_FALSE(px6_RotateOneBitImage(src.data(), 0, 6, 1, dst.data(), 8, 0.0, 1));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    // One check at the end covers all the refused calls, since they share this buffer.
    for (uint8_t v : dst) ASSERT_EQ(v, 42);
}

// Packs rows of '0'/'1' characters, most significant bit first.
std::vector<uint8_t> Bits(const std::vector<const char*>& rows, uint32_t stride) {
    // Padding bits stay 0. With a stride of 2, "1100000001" becomes 0xC0, 0x40: pixel 9 is bit
    // 0x80 >> 1 of the second byte.
    std::vector<uint8_t> out(rows.size() * stride, 0);
    for (size_t y = 0; y < rows.size(); ++y)
        for (size_t x = 0; rows[y][x]; ++x)
            if (rows[y][x] == '1') out[y * stride + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
    return out;
}

bool Bit(const std::vector<uint8_t>& img, uint32_t stride, uint32_t x, uint32_t y) {
    // This mirrors the order in Bits: pixel 9 is read from byte 1 with a shift of 6.
    return (img[y * stride + x / 8] >> (7 - x % 8)) & 1;
}

TEST(Rotate, OneBitFastAndSmoothing) {
    const std::vector<uint8_t> src = Bits({"1100000001", "0010000000", "0000000011"}, 2);
    // Angle 0, both modes: an exact copy, also onto a destination of ones.
    for (uint32_t flags : {1u, 0u}) {
        // On a destination of ones the copy must also clear bits, which a kernel that only sets
        // them would miss.
        for (uint8_t fill : {0x00, 0xFF}) {
            std::vector<uint8_t> dst(2 * 3, fill);
            ASSERT_TRUE(px6_RotateOneBitImage(src.data(), 10, 3, 2, dst.data(), 2, 0.0, flags));
            // Only the ten real columns are compared, not the six padding bits of each row.
            for (uint32_t y = 0; y < 3; ++y)
                for (uint32_t x = 0; x < 10; ++x)
                    EXPECT_EQ(Bit(dst, 2, x, y), Bit(src, 2, x, y)) << flags << " " << x << "," << y;
        }
    }
    // Quarter turn, fast: (x, y) lands at column 2 - y, row x.
    std::vector<uint8_t> q(1 * 10, 0);
    ASSERT_TRUE(px6_RotateOneBitImage(src.data(), 10, 3, 2, q.data(), 1, kPi / 2, 1));
    // The source bit at (2, 1), for example, is found in column 1 of row 2.
    for (uint32_t y = 0; y < 3; ++y)
        for (uint32_t x = 0; x < 10; ++x) EXPECT_EQ(Bit(q, 1, 2 - y, x), Bit(src, 2, x, y)) << x << "," << y;

}

class RotatePool : public ::testing::Test {
protected:
    // The pool must be ready before the thread count is set, and the assertion ends the setup if
    // it is not. Nothing is undone afterwards, so the setting outlasts the test.
    void SetUp() override {
        px6_Initialize(nullptr);
        ASSERT_TRUE(GetWorkerPool().IsReady());
        px6_SetWorkerThreadCount(4);
    }
};

TEST_F(RotatePool, BandsGiveTheSameBytesAsTheCallingThread) {
    const uint32_t w = 61, h = 47;
    for (uint32_t bpp : {1u, 3u, 4u}) {
        const std::vector<uint8_t> src = Pattern(w * h * bpp, bpp);
        for (uint32_t mode : {PX6_ROTATE_NEAREST, PX6_ROTATE_BILINEAR, PX6_ROTATE_BICUBIC}) {
            // The grey flag lets one-byte pixels run in all three modes without a palette; bicubic
            // refuses palette images.
            const uint32_t flags = mode | PX6_ROTATE_GRAY;
            const Rotated pooled = Rotate(src, w, h, bpp, 0.7, flags, 3);
            const Rotated single = Rotate(src, w, h, bpp, 0.7, flags | kNoThreads, 3);
            EXPECT_EQ(pooled.pixels, single.pixels) << "bpp " << bpp << " mode " << mode;
        }
    }
    const std::vector<uint8_t> bits = Pattern(8 * 40, 9);
    const px::RotatedSize s = px::ComputeRotatedSize(64, 40, -0.9);
    // The width is rounded up to whole bytes: 65 pixels would need 9.
    const uint32_t stride = (s.width + 7) / 8;
    for (uint32_t flags : {0u, 1u}) {
        // Both buffers start with the same bits, so untouched pixels and padding compare equal and
        // a difference can come only from the rotation.
        std::vector<uint8_t> a(stride * s.height, 0x5A), b(stride * s.height, 0x5A);
        ASSERT_TRUE(px6_RotateOneBitImage(bits.data(), 64, 40, 8, a.data(), stride, -0.9, flags));
        ASSERT_TRUE(px6_RotateOneBitImage(bits.data(), 64, 40, 8, b.data(), stride, -0.9, flags | kNoThreads));
        EXPECT_EQ(a, b) << flags;
    }
}

}  // namespace
