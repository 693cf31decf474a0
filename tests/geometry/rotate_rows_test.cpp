// The rotation's row spans and kernels against a plain per-pixel reading
// of the nearest and bilinear rules, kept here: random images of odd
// sizes, every pixel size the kernels serve, angles whose results leave
// the source, destinations holding random values (the edges blend with
// them), with and without the AVX2 kernels.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/simd.h"
#include "geometry/rotate.h"
#include "px6.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// The lowest bit of the state merely alternates, since multiplier and increment are odd, so the
// low eight bits are dropped. Results lie below 2^24, and one start value gives one fixed
// sequence.
uint32_t Next(uint32_t& s) {
    s = s * 1664525u + 1013904223u;
    return s >> 8;
}

// The rule pixel by pixel: sx = X c + Y s, sy = Y c - X s as the tables
// give them (X c and X s first, then the row's term).
template <typename T>
void Reference(const std::vector<T>& src, uint32_t w, uint32_t h, uint32_t n, uint32_t srcStride, std::vector<T>& dst,
               uint32_t dstStride, double angle, bool bilinear) {
    const px::RotatedSize sz = px::ComputeRotatedSize(w, h, angle);
    // Destination column 0 stands at the truncated minimum: minX = -3.7 puts it at X = -3. Size,
    // cosine and sine come from the library itself, so this reference does not check them.
    const double tx = std::trunc(sz.minX), ty = std::trunc(sz.minY);
    const int64_t iw = w, ih = h;
    for (uint32_t y = 0; y < sz.height; ++y) {
        const double Y = y + ty;
        for (uint32_t x = 0; x < sz.width; ++x) {
            const double X = x + tx;
            const double cx = X * sz.c, sxs = X * sz.s;
            const double sx = cx + Y * sz.s, sy = Y * sz.c - sxs;
            T* px = &dst[static_cast<size_t>(y) * dstStride + static_cast<size_t>(x) * n];
            if (!bilinear) {
                // The library's own Floorish decides here too, so a point right beside a whole
                // number falls to the same side in both readings.
                const int64_t ix = px::Floorish(sx), iy = px::Floorish(sy);
                if (ix < 0 || ix >= iw || iy < 0 || iy >= ih) continue;
                for (uint32_t k = 0; k < n; ++k) px[k] = src[static_cast<size_t>(iy) * srcStride + ix * n + k];
                continue;
            }
            // Points down to -1 still count because their right or lower neighbour is inside: sx =
            // -0.4 gives x0 = -1 and fx = 0.6, so column 0 weighs 0.6 and the destination's old
            // value 0.4. The negated comparisons also turn away NaN.
            if (!(sx >= -1.0) || px::Floorish(sx) >= iw || !(sy >= -1.0) || px::Floorish(sy) >= ih) continue;
            const double x0 = std::floor(sx), y0 = std::floor(sy);
            const double fx = sx - x0, fy = sy - y0;
            const std::vector<T> self(px, px + n);
            // A neighbour outside the source takes the destination's prior sample. The range test
            // runs on doubles, before the casts, because converting -1 to size_t would be
            // undefined.
            auto at = [&](double xx, double yy, uint32_t k) -> double {
                if (xx < 0 || xx >= w || yy < 0 || yy >= h) return double(self[k]);
                return double(src[static_cast<size_t>(yy) * srcStride + static_cast<size_t>(xx) * n + k]);
            };
            for (uint32_t k = 0; k < n; ++k) {
                // Each weight is multiplied out before it meets its sample. The double test
                // compares exactly, so regrouping these products or sums can change the last bit
                // and fail it.
                const double v = at(x0, y0, k) * ((1 - fx) * (1 - fy)) + at(x0, y0 + 1, k) * ((1 - fx) * fy) +
                                 at(x0 + 1, y0, k) * (fx * (1 - fy)) + at(x0 + 1, y0 + 1, k) * (fx * fy);
                // For bytes the cast drops the fraction, so 127.9 becomes 127; doubles keep the
                // full value.
                px[k] = static_cast<T>(v);
            }
        }
    }
}

struct Shape {
    uint32_t w, h;
    double angle;
};

// Single rows and columns, quarter turns and a full turn are the edge cases. The sine of 2 * kPi
// is a hair below zero, so source points there can lie just beside whole coordinates.
const Shape kShapes[] = {
    {37, 23, 17 * kPi / 180}, {1, 9, 0.4},          {9, 1, -0.4},    {41, 3, kPi / 2}, {5, 44, 2.5},
    {31, 29, -3 * kPi / 4},   {64, 17, 3 * kPi / 2}, {13, 13, 2 * kPi}, {50, 33, 0.001}, {29, 30, -1.3},
};

TEST(RotateRows, BytesEqualThePlainRule) {
    // One-byte pixels need the grey flag: without it bilinear would look up a palette, while
    // Reference blends the values themselves.
    struct Kind {
        uint32_t bpp, flags;
    } kinds[] = {{1, PX6_ROTATE_GRAY}, {3, 0}, {4, 0}};
    // The seed runs on through all the loops, so adding or moving a shape changes the data of
    // every case after it.
    uint32_t seed = 7;
    for (const Kind& kind : kinds) {
        for (const Shape& sh : kShapes) {
            for (uint32_t pad : {0u, 3u}) {
                const uint32_t srcStride = sh.w * kind.bpp + pad;
                // Sized exactly, so that a read past the last pixel is caught
                // by the sanitizer build.
                std::vector<uint8_t> src(static_cast<size_t>(srcStride) * (sh.h - 1) + sh.w * kind.bpp);
                for (auto& b : src) b = static_cast<uint8_t>(Next(seed));
                const px::RotatedSize sz = px::ComputeRotatedSize(sh.w, sh.h, sh.angle);
                const uint32_t dstStride = sz.width * kind.bpp + pad;
                std::vector<uint8_t> fill(static_cast<size_t>(dstStride) * (sz.height - 1) + sz.width * kind.bpp);
                for (auto& b : fill) b = static_cast<uint8_t>(Next(seed));
                for (bool bilinear : {false, true}) {
                    std::vector<uint8_t> expected = fill;
                    Reference(src, sh.w, sh.h, kind.bpp, srcStride, expected, dstStride, sh.angle, bilinear);
                    const uint32_t flags = kind.flags | (bilinear ? PX6_ROTATE_BILINEAR : PX6_ROTATE_NEAREST) |
                                           PX6_NO_WORKER_THREADS;
                    for (bool simd : {true, false}) {
                        std::vector<uint8_t> dst = fill;
                        {
                            // The inner braces end this object before the comparison, so the
                            // feature mask covers just the one call; a mask of 0 switches nothing
                            // off.
                            px::ScopedCpuFeaturesOff off(simd ? 0 : kCpuAvx2);
                            ASSERT_TRUE(px6_RotateImage(src.data(), sh.w, sh.h, kind.bpp, srcStride, dst.data(),
                                                        dstStride, nullptr, 0, sh.angle, flags));
                        }
                        // The whole buffer is compared, so a write into the random padding between
                        // rows fails as well.
                        ASSERT_EQ(dst, expected) << "bpp " << kind.bpp << " " << sh.w << "x" << sh.h << " angle "
                                                 << sh.angle << " pad " << pad << " bilinear " << bilinear
                                                 << " simd " << simd;
                    }
                }
            }
        }
    }
}

TEST(RotateRows, DoublesEqualThePlainRule) {
    uint32_t seed = 11;
    // Two and five channels have no counterpart among the byte kinds, which are 1, 3 and 4 bytes.
    for (uint32_t n : {1u, 2u, 3u, 5u}) {
        for (const Shape& sh : kShapes) {
            // Strides of double images count samples, not bytes; the extra one leaves a gap after
            // each row.
            const uint32_t srcStride = sh.w * n + 1;
            std::vector<double> src(static_cast<size_t>(srcStride) * (sh.h - 1) + sh.w * n);
            // Samples run from -50 to just under 206 in steps of 1/65536, so negative values and
            // fractions must both survive.
            for (auto& v : src) v = Next(seed) / 65536.0 - 50.0;
            const px::RotatedSize sz = px::ComputeRotatedSize(sh.w, sh.h, sh.angle);
            const uint32_t dstStride = sz.width * n;
            std::vector<double> fill(static_cast<size_t>(dstStride) * sz.height);
            for (auto& v : fill) v = Next(seed) / 1024.0;
            for (bool bilinear : {false, true}) {
                std::vector<double> expected = fill;
                Reference(src, sh.w, sh.h, n, srcStride, expected, dstStride, sh.angle, bilinear);
                std::vector<double> dst = fill;
                ASSERT_TRUE(px6_RotateImage(src.data(), sh.w, sh.h, n, srcStride, dst.data(), dstStride, nullptr, 0,
                                            sh.angle,
                                            PX6_ROTATE_DOUBLE | (bilinear ? 1u : 0u) | PX6_NO_WORKER_THREADS));
                ASSERT_EQ(dst, expected) << "channels " << n << " " << sh.w << "x" << sh.h << " angle " << sh.angle
                                         << " bilinear " << bilinear;
            }
        }
    }
}

}  // namespace
