// The one-table byte lookup: the AVX2 kernel gives the scalar bytes over
// counts around its 32-byte step and for every byte value, and the table
// appliers that use it agree with a plain lookup.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "colour/lut.h"
#include "colour/lut_row.h"
#include "core/simd.h"

namespace {

TEST(LutRow, KernelGivesTheScalarBytes) {
    std::mt19937 rng(17);
    std::vector<uint8_t> table(256);
    for (auto& v : table) v = static_cast<uint8_t>(rng());
    // 31, 32 and 33 end just before, on and just after a whole 32-byte step, 63 to 65 do the same
    // for two steps, and 0 must touch nothing.
    for (size_t count : {0u, 1u, 31u, 32u, 33u, 63u, 64u, 65u, 100u, 256u, 1000u}) {
        // Seven bytes beyond the count show whether a kernel writes past its end.
        std::vector<uint8_t> row(count + 7);
        // The first 256 bytes are 0 to 255 in order, so the counts from 256 up look up each table
        // entry.
        for (size_t i = 0; i < row.size(); ++i) row[i] = static_cast<uint8_t>(i < 256 ? i : rng());
        std::vector<uint8_t> simd = row, scalar = row;
        // Without AVX2 both buffers take the scalar path, and the plain lookup below is then the
        // real check.
        if (px::SimdAvailable(px::SimdKind::kAvx2)) px::LookUpBytesAvx2(simd.data(), count, table.data());
        else px::LookUpBytesScalar(simd.data(), count, table.data());
        px::LookUpBytesScalar(scalar.data(), count, table.data());
        ASSERT_EQ(simd, scalar) << count;
        for (size_t i = 0; i < row.size(); ++i)
            ASSERT_EQ(scalar[i], i < count ? table[row[i]] : row[i]) << count << " at " << i;
    }
}

TEST(LutRow, AppliersAgreeOnBothPaths) {
    std::mt19937 rng(18);
    std::vector<uint8_t> table(256);
    for (auto& v : table) v = static_cast<uint8_t>(rng());
    for (uint32_t channels : {1u, 3u}) {
        // Rows of 45 and 135 bytes leave 13 and 7 bytes after the 32-byte steps, and two padding
        // bytes follow each row.
        const uint32_t w = 45, h = 3, stride = w * channels + 2;
        std::vector<uint8_t> img(size_t{stride} * h);
        for (auto& v : img) v = static_cast<uint8_t>(rng());
        std::vector<uint8_t*> list(channels, table.data());
        std::vector<uint8_t> simd = img, scalar = img;
        OperationStatus st;
        ASSERT_TRUE(px::ApplyChannelLuts<uint8_t>(simd.data(), w, h, channels, stride, list.data(), st));
        {
            // AVX2 is off only until the closing brace, so the first call above could still use
            // it.
            px::ScopedCpuFeaturesOff off(kCpuAvx2);
            ASSERT_TRUE(px::ApplyChannelLuts<uint8_t>(scalar.data(), w, h, channels, stride, list.data(), st));
        }
        EXPECT_EQ(simd, scalar);
        // The walk goes over the whole stride, so the padding is checked as well as the samples.
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < stride; ++x) {
                const size_t i = size_t{y} * stride + x;
                ASSERT_EQ(scalar[i], x < w * channels ? table[img[i]] : img[i]) << channels << " at " << i;
            }
    }
}

}  // namespace
