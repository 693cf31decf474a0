// The effect row kernels against their scalar twins: the same bytes for
// widths round the vector step, with the AVX2 path switched off for the
// twin.
#include <gtest/gtest.h>

#include <vector>

#include "core/simd.h"
#include "render/effects/emboss_rows.h"
#include "render/effects/invert_rows.h"
#include "render/effects/effects_test_support.h"

namespace {

// Two implementations of a row function get copies of one buffer, and the complete output vectors
// are compared, so bytes that should stay untouched count as much as written ones. The kernels are
// called directly, without a dispatcher in between, which is why each test asks SimdAvailable
// first and skips: an AVX2 instruction on a processor without it would end the run. Inputs come
// from a seeded generator, so a failing width fails again on the next run.
TEST(EffectRows, InvertRowKernelMatchesScalar) {
    if (!px::SimdAvailable(px::SimdKind::kAvx2)) GTEST_SKIP() << "no AVX2 on this processor";
    // The second mask is zero in bytes 3 and 7 of its eight, so every fourth byte gets a different
    // mask value.
    for (uint64_t mask : {~0ull, 0x00FFFFFF00FFFFFFull})
        for (size_t n : {0u, 1u, 7u, 8u, 31u, 63u, 64u, 65u, 127u, 130u, 200u}) {
            // One byte wider than n, so that n = 0 still has a source image; just the first n
            // bytes are copied.
            const pxtest::ByteImage src = pxtest::NoiseImage(static_cast<uint32_t>(n) + 1, 1, 1, 3);
            std::vector<uint8_t> a(src.bytes.begin(), src.bytes.begin() + n), b = a;
            px::InvertRowAvx2(a.data(), n, mask);
            px::InvertRowScalar(b.data(), n, mask);
            EXPECT_EQ(a, b) << n;
        }
}

TEST(EffectRows, EmbossShadeKernelMatchesScalar) {
    if (!px::SimdAvailable(px::SimdKind::kAvx2)) GTEST_SKIP() << "no AVX2 on this processor";
    // Random maps, steep two-level maps and smooth ramps (many quotients
    // near whole numbers), under several lights.
    for (uint32_t kind = 0; kind < 3; ++kind)
        for (uint32_t width : {3u, 9u, 10u, 11u, 17u, 18u, 40u, 257u}) {
            // Kinds 1 and 2 overwrite this noise completely; kind 0 keeps it.
            pxtest::ByteImage map = pxtest::NoiseImage(width, 3, 1, width + kind);
            for (uint32_t y = 0; y < 3; ++y)
                for (uint32_t x = 0; x < width; ++x) {
                    if (kind == 1) map.Row(y)[x] = ((x + y) & 1) ? 255 : 0;
                    // The cast wraps: row 2 is 7 * x, so x = 37 gives 259 and is stored as 3, a
                    // sudden drop inside the ramp.
                    if (kind == 2) map.Row(y)[x] = static_cast<uint8_t>(x * y * 3 + x);
                }
            const double lights[][3] = {{0.8, 0.6, 2}, {2.5, 0.1, 1}, {-1.0, 1.5, 40}, {0.0, 0.0, 1}, {1.0, 0.3, 2000}};
            for (const auto& l : lights) {
                const px::EmbossLight light(l[0], l[1], static_cast<uint32_t>(l[2]));
                // The range passed below is 1 to width - 1, so the first and last bytes should
                // keep the 7.
                std::vector<uint8_t> a(width, 7), b(width, 7);
                px::EmbossShadeRowAvx2(map.Row(0), map.Row(1), map.Row(2), 1, width - 1, light, a.data());
                px::EmbossShadeRowScalar(map.Row(0), map.Row(1), map.Row(2), 1, width - 1, light, b.data());
                ASSERT_EQ(a, b) << "kind " << kind << " width " << width << " light " << l[0];
            }
        }
}

TEST(EffectRows, EmbossGreyKernelMatchesScalar) {
    if (!px::SimdAvailable(px::SimdKind::kAvx2)) GTEST_SKIP() << "no AVX2 on this processor";
    for (uint32_t n : {0u, 1u, 15u, 16u, 17u, 33u, 100u}) {
        const pxtest::ByteImage shades = pxtest::NoiseImage(n + 1, 1, 1, n);
        // Four bytes beyond the n * 3 output bytes reveal a kernel that writes too far.
        std::vector<uint8_t> a(n * 3 + 4, 1), b = a;
        px::EmbossGreyRowAvx2(shades.bytes.data(), n, a.data());
        px::EmbossGreyRowScalar(shades.bytes.data(), n, b.data());
        EXPECT_EQ(a, b) << n;
    }
}

}  // namespace
