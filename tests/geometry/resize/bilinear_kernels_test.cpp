// The 8- and 16-bit bilinear row kernels against a plain loop of the blend
// formula, and the AVX2 kernels against their scalar twins, on random
// images of odd sizes, every channel count from 1 to 5, enlargements and
// reductions, rows of whole positions (upper row alone, plain copies) and
// widths round the vector step and the wide-load edge.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "core/settings.h"
#include "core/simd.h"
#include "geometry/resize/bilinear_row_kernels.h"
#include "geometry/resize/resize_image.h"
#include "geometry/resize/resize_rows.h"
#include "geometry/resize_test_support.h"

using pxtest::Geometry;
using pxtest::RandomImage;
using pxtest::Resize;

namespace {

double Scale(uint32_t s, uint32_t d) {
    const double sd = s, dd = d;
    return s >= d ? sd / dd : (sd - sd / dd) / dd;
}

// The blend of each sample written out as the formula reads, truncated
// after the lift of 2^-49 of the blend.
template <typename T>
std::vector<T> PlainBilinear(const std::vector<T>& src, const Geometry& g) {
    const double sx = Scale(g.sw, g.dw), sy = Scale(g.sh, g.dh);
    const double lift = 1.0 + std::ldexp(1.0, -49);
    std::vector<T> out(static_cast<size_t>(g.dw) * g.dh * g.ch);
    auto at = [&](uint32_t x, uint32_t y, uint32_t c) {
        return static_cast<double>(src[(static_cast<size_t>(y) * g.sw + x) * g.ch + c]);
    };
    for (uint32_t y = 0; y < g.dh; ++y) {
        const double py = y * sy;
        const auto ky = static_cast<uint32_t>(py);
        const double fy = py - ky;
        const uint32_t r0 = std::min(ky, g.sh - 1), r1 = std::min(ky + 1, g.sh - 1);
        for (uint32_t x = 0; x < g.dw; ++x) {
            const double px = x * sx;
            const auto kx = static_cast<uint32_t>(px);
            const double fx = px - kx;
            const uint32_t c0 = std::min(kx, g.sw - 1), c1 = std::min(c0 + 1, g.sw - 1);
            for (uint32_t c = 0; c < g.ch; ++c) {
                const double v = at(c0, r0, c) * (1 - fx) * (1 - fy) + at(c1, r0, c) * fx * (1 - fy) +
                                 at(c1, r1, c) * fx * fy + at(c0, r1, c) * (1 - fx) * fy;
                out[(static_cast<size_t>(y) * g.dw + x) * g.ch + c] = static_cast<T>(v * lift);
            }
        }
    }
    return out;
}

std::vector<Geometry> KernelGeometries() {
    std::vector<Geometry> list = {
        {37, 29, 16, 11, 0},  {97, 83, 41, 37, 0}, {9, 7, 23, 19, 0},    {40, 30, 113, 71, 0},
        {101, 67, 29, 47, 0}, {13, 40, 31, 9, 0},  {1, 1, 7, 5, 0},      {2, 1, 9, 3, 0},
        {3, 5, 1, 1, 0},      {64, 48, 32, 24, 0}, {50, 40, 17, 20, 0},  {30, 9, 70, 9, 0},
        {5, 3, 5, 8, 0},      {1000, 2, 997, 3, 0}, {997, 3, 1000, 2, 0}, {4096, 1, 1515, 1, 0},
    };
    // Destination widths round the vector steps from sources whose last
    // four columns (where the wide loads stop) are a large share of them.
    for (uint32_t sw : {1u, 2u, 3u, 4u, 5u, 6u, 11u})
        for (uint32_t dw = 1; dw <= 13; ++dw) list.push_back({sw, 4, dw, 7, 0});
    return list;
}

template <typename T>
void ExpectKernelsMatchFormula() {
    const std::vector<Geometry> geometries = KernelGeometries();
    for (uint32_t ch = 1; ch <= 5; ++ch) {
        for (Geometry g : geometries) {
            g.ch = ch;
            const std::vector<T> src = RandomImage<T>(static_cast<size_t>(g.sw) * g.sh * ch, g.sw * 131 + g.dw + ch);
            const std::vector<T> want = PlainBilinear(src, g);
            std::vector<T> fast, scalar;
            ASSERT_EQ(Resize(src, g.sw, g.sh, fast, g.dw, g.dh, ch, px::kResizeBilinear), 0u);
            {
                px::ScopedCpuFeaturesOff off(kCpuAvx2);
                ASSERT_EQ(Resize(src, g.sw, g.sh, scalar, g.dw, g.dh, ch, px::kResizeBilinear), 0u);
            }
            const auto where = [&] {
                return ::testing::Message() << pxtest::TypeName<T>() << " " << g.sw << "x" << g.sh << " -> " << g.dw
                                            << "x" << g.dh << " ch " << ch;
            };
            EXPECT_EQ(fast, want) << where();
            EXPECT_EQ(scalar, want) << where();
        }
    }
}

TEST(BilinearKernels, EightBitRowsEqualTheFormula) { ExpectKernelsMatchFormula<uint8_t>(); }

TEST(BilinearKernels, SixteenBitRowsEqualTheFormula) { ExpectKernelsMatchFormula<uint16_t>(); }

// The kernels themselves on one row pair: the AVX2 kernels against the
// scalar twins, blended, upper-row and kept-terms forms, for fractions that
// reach every lane.
template <typename T, uint32_t N>
void ExpectAvx2RowsMatchScalar() {
    for (uint32_t sw : {1u, 4u, 5u, 8u, 9u, 33u}) {
        for (uint32_t dw = 1; dw <= 19; ++dw) {
            const std::vector<T> rows = RandomImage<T>(2 * static_cast<size_t>(sw) * N, sw * 17 + dw);
            const double s = Scale(sw, dw);
            std::vector<double> fx(dw), gx(dw);
            std::vector<uint32_t> start0(dw), start1(dw);
            uint32_t wide = 0;
            for (uint32_t x = 0; x < dw; ++x) {
                const double p = x * s;
                const auto k = std::min(static_cast<uint32_t>(p), sw - 1);
                fx[x] = p - static_cast<uint32_t>(p);
                gx[x] = 1.0 - fx[x];
                start0[x] = k * N;
                start1[x] = std::min(k + 1, sw - 1) * N;
                if (k + 4 <= sw) wide = x + 1;
            }
            const px::BilinearColumnPlan plan{fx.data(), gx.data(), start0.data(), start1.data(), dw, N, wide};
            const T* r0 = rows.data();
            const T* r1 = rows.data() + static_cast<size_t>(sw) * N;
            for (double fy : {0.0, 0.25, 0.7, 0.999}) {
                std::vector<T> a(static_cast<size_t>(dw) * N), b(a.size());
                px::BilinearBlendRowAvx2<T, N>(r0, r1, plan, fy, 1.0 - fy, a.data());
                px::BilinearBlendRowScalar<T, N>(r0, r1, plan, fy, 1.0 - fy, b.data());
                EXPECT_EQ(a, b) << "blend " << sw << " -> " << dw << " fy " << fy << " ch " << N;
            }
            std::vector<T> a(static_cast<size_t>(dw) * N), b(a.size());
            px::BilinearTopRowAvx2<T, N>(r0, plan, a.data());
            px::BilinearTopRowScalar<T, N>(r0, plan, b.data());
            EXPECT_EQ(a, b) << "upper row " << sw << " -> " << dw << " ch " << N;
            // The kept terms of a row: the same doubles, the slack aside.
            const size_t n = static_cast<size_t>(dw) * N, slack = px::kTermSlack;
            std::vector<double> ta(2 * (n + slack)), tb(ta.size());
            px::BilinearTermsRowAvx2<T, N>(r0, plan, ta.data(), ta.data() + n + slack);
            px::BilinearTermsRowScalar<T, N>(r0, plan, tb.data(), tb.data() + n + slack);
            for (size_t k = 0; k < n; ++k) {
                EXPECT_EQ(ta[k], tb[k]) << "a " << k << " " << sw << " -> " << dw << " ch " << N;
                EXPECT_EQ(ta[n + slack + k], tb[n + slack + k]) << "b " << k << " " << sw << " -> " << dw;
            }
        }
    }
}

TEST(BilinearKernels, Avx2RowsEqualTheirScalarTwins) {
    if (!px::SimdAvailable(px::SimdKind::kAvx2)) GTEST_SKIP() << "needs AVX2";
    ExpectAvx2RowsMatchScalar<uint8_t, 1>();
    ExpectAvx2RowsMatchScalar<uint8_t, 3>();
    ExpectAvx2RowsMatchScalar<uint8_t, 4>();
    ExpectAvx2RowsMatchScalar<uint16_t, 1>();
    ExpectAvx2RowsMatchScalar<uint16_t, 3>();
    ExpectAvx2RowsMatchScalar<uint16_t, 4>();
}

}  // namespace
