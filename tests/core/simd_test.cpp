/*
 * Checks how a SIMD kind is mapped to a CPU feature bit and how that decides between a kernel and
 * its scalar fallback. The tests overwrite the live feature word in the library settings, which
 * px::SimdAvailable reads at the time of the call, and put the saved copy back at the end so that
 * later tests see the real processor.
 */
#include "core/simd.h"

#include <gtest/gtest.h>

namespace {

// Scalar and Kernel return different numbers, so the result of the call tells which one was
// picked.
int Scalar() {
    return 1;
}
int Kernel() {
    return 2;
}

// Each named kind follows its feature bit in the live flags, and the row
// function chosen for an operation follows the kind.
TEST(SimdSelection, NamedKindsFollowTheirFeatureBits) {
    const CpuFeatureFlags saved = GetLibrarySettings().features;
    struct Case {
        px::SimdKind kind;
        uint16_t bit;
    } cases[] = {
        {px::SimdKind::kColourBlendRow, kCpuSse41}, {px::SimdKind::kSplitRgba, kCpuSse41},
        {px::SimdKind::kAlphaBlendRow, kCpuSse41},  {px::SimdKind::kRedBlueSwap, kCpuSse41},
        {px::SimdKind::kSse2Rows, kCpuSse2},        {px::SimdKind::kSse2, kCpuSse2},
        {px::SimdKind::kSsse3, kCpuSsse3},          {px::SimdKind::kAvx2, kCpuAvx2},
    };
    for (const Case& c : cases) {
        GetLibrarySettings().features.word1 = c.bit;
        EXPECT_TRUE(px::SimdAvailable(c.kind)) << static_cast<uint32_t>(c.kind);
        EXPECT_EQ(px::PickRowFn(c.kind, Kernel, Scalar)(), 2);
        // First the one bit alone, then every bit but that one: together they show that the kind
        // hangs on this bit and not on another.
        GetLibrarySettings().features.word1 = static_cast<uint16_t>(0xFFFF & ~c.bit);
        EXPECT_FALSE(px::SimdAvailable(c.kind)) << static_cast<uint32_t>(c.kind);
        EXPECT_EQ(px::PickRowFn(c.kind, Kernel, Scalar)(), 1);
    }
    // The Part's kind numbers stay the gate's numbers.
    GetLibrarySettings().features.word1 = kCpuSse41;
    EXPECT_EQ(px::SimdAvailable(px::SimdKind::kRedBlueSwap), IsSimdPathAvailable(3));
    GetLibrarySettings().features = saved;
}

TEST(SimdSelection, SwitchOffLastsForItsScope) {
    const CpuFeatureFlags saved = GetLibrarySettings().features;
    GetLibrarySettings().features.word1 = kCpuSse2 | kCpuSse41 | kCpuAvx2;
    {
        px::ScopedCpuFeaturesOff off(kCpuAvx2 | kCpuSse41);
        EXPECT_EQ(GetLibrarySettings().features.word1, kCpuSse2);
        {
            px::ScopedCpuFeaturesOff alsoSse2(kCpuSse2);
            EXPECT_EQ(GetLibrarySettings().features.word1, 0);
        }
        // The inner scope gives back the word it found, not the full set from before the outer
        // scope.
        EXPECT_EQ(GetLibrarySettings().features.word1, kCpuSse2);
    }
    EXPECT_EQ(GetLibrarySettings().features.word1, kCpuSse2 | kCpuSse41 | kCpuAvx2);
    GetLibrarySettings().features = saved;
}

}  // namespace
