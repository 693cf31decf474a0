// The export's volumes of the reference noise build their tables twice: a
// volume equals an object whose tables were drawn a second time from the
// same generator state, not one drawn once.
#include "geometry/noise/noise_volume.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/random.h"
#include "core/scratch_alloc.h"
#include "geometry/noise/perlin_noise.h"
#include "px6.h"

namespace {

std::vector<uint8_t> SliceOf(CPXPerlinBase& noise) {
    std::vector<uint8_t> image(31 * 7);
    EXPECT_TRUE(noise.GetSlice8Bit(image.data(), 31, 7, 31, 0.13, 0.7, 0, 0, 0, 0, 0, 0));
    return image;
}

TEST(NoiseVolume, ReferenceVolumesDrawTheirTablesTwice) {
    px::Srand(4321);
    HPXNOISEVOLUME volume = px6_InitializePerlinNoiseVolume(0);
    ASSERT_NE(volume, nullptr);
    std::vector<uint8_t> fromExport(31 * 7);
    ASSERT_TRUE(px6_GetPerlinNoiseSlice(volume, fromExport.data(), 31, 7, 31, 0.13, 0.7, 0, 0, 0, 0, 0, 0));
    const uint32_t nextAfterExport = px::Rand();

    px::Srand(4321);
    CPXPerlinNoise twice;
    twice.Init();
    EXPECT_EQ(SliceOf(twice), fromExport);
    EXPECT_EQ(px::Rand(), nextAfterExport);

    px::Srand(4321);
    CPXPerlinNoise once;
    EXPECT_NE(SliceOf(once), fromExport);
    EXPECT_TRUE(px6_DestroyPerlinNoiseVolume(volume));
}

TEST(NoiseVolume, NoMemoryForTheObjectIsRecorded) {
    px::gScratchAllocFailCountdown = 1;
    EXPECT_EQ(px6_InitializePerlinNoiseVolume(1), nullptr);
    px::gScratchAllocFailCountdown = 0;
    EXPECT_EQ(px6_GetLastError(), PX_ERR_OUTOFMEMORY);
}

}  // namespace
