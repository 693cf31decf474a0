/*
 * Checks the process-wide library settings: their values at load, the limits the setters apply,
 * the SIMD switches, and next to them the constant tables, the version text and the byte swaps.
 * The tests read the one object behind GetLibrarySettings, and the px6 setters write to it. Values
 * set by the clamping test are left in place, so the load defaults can be seen only before such a
 * setter has run in the process. The SIMD test puts the detected flags back at its end, and the
 * CPUID comparison depends on that.
 */
#include "core/settings.h"

#include <gtest/gtest.h>

#include <cpuid.h>

#include <cstring>

#include "px6.h"

TEST(Settings, DefaultsAtLoad) {
    const LibrarySettings& s = GetLibrarySettings();
    EXPECT_EQ(s.poolSize, 8u);
    EXPECT_EQ(s.jobsPerOperation, 4u);
    EXPECT_EQ(s.workerTimeout, INFINITE);
    EXPECT_EQ(s.progressPeriod, 200u);
    EXPECT_EQ(s.debugLevel, 2u);
    EXPECT_FALSE(GetWorkerPool().IsReady());
}

TEST(Settings, SettersClampTheirValues) {
    struct Case {
        // Pairing each setter with a member pointer lets one loop check different fields.
        void(PX6_CALL* set)(DWORD);
        uint32_t LibrarySettings::*field;
        DWORD given;
        uint32_t stored;
    } cases[] = {
        {px6_SetWorkerThreadCount, &LibrarySettings::jobsPerOperation, 0, 1},
        {px6_SetWorkerThreadCount, &LibrarySettings::jobsPerOperation, 1000, 255},
        {px6_SetWorkerThreadCount, &LibrarySettings::jobsPerOperation, 7, 7},
        {px6_SetWorkerThreadPoolSize, &LibrarySettings::poolSize, 1, 2},
        {px6_SetWorkerThreadPoolSize, &LibrarySettings::poolSize, 256, 255},
        {px6_SetWorkerThreadPoolSize, &LibrarySettings::poolSize, 16, 16},
        {px6_SetWorkerThreadTimeout, &LibrarySettings::workerTimeout, 0, 0},
        {px6_SetWorkerThreadTimeout, &LibrarySettings::workerTimeout, 12345, 12345},
        {px6_SetWorkerThreadCallbackFrequency, &LibrarySettings::progressPeriod, 0, 0},
        {px6_SetWorkerThreadCallbackFrequency, &LibrarySettings::progressPeriod, 50, 50},
        {px6_SetDebugMessageLevel, &LibrarySettings::debugLevel, 9, 9},
    };
    // Plants a nonzero error, so the zero read after the loop must come from a call in the table.
    px6_SetLastError(PX_ERR_READ, "before");
    for (const Case& c : cases) {
        c.set(c.given);
        EXPECT_EQ(GetLibrarySettings().*c.field, c.stored) << c.given;
    }
    // The worker setters record nothing; the debug level setter records 0.
    EXPECT_EQ(px6_GetLastError(), 0u);
}

TEST(Settings, SimdSwitches) {
    EXPECT_EQ(px6_GetSIMDSupport(10), 0u);
    EXPECT_EQ(px6_GetSIMDSupport(19), 0u);
    EXPECT_EQ(px6_GetSIMDSupport(25), 0u);
    EXPECT_EQ(px6_GetSIMDSupport(2), 1u);  // SSE2 is part of x86-64
    // Taken by value, because the calls below change the live flags.
    const CpuFeatureFlags detected = GetLibrarySettings().features;
    const bool sse41 = px6_GetSIMDSupport(5) == 1;
    px6_DisableSIMDSupport(5);
    EXPECT_EQ(px6_GetSIMDSupport(5), 0u);
    EXPECT_FALSE(px::HasCpuFeature(kCpuSse41));
    px6_DisableSIMDSupport(19);  // names nothing
    px6_EnableSIMDFunctions(FALSE);
    EXPECT_EQ(GetLibrarySettings().features.word1, 0u);
    EXPECT_EQ(GetLibrarySettings().features.word2, 0u);
    // Enabling again restores the detected set, which also undoes the single switch-off of 5
    // above.
    px6_EnableSIMDFunctions(TRUE);
    EXPECT_EQ(px6_GetSIMDSupport(5), sse41 ? 1u : 0u);
    EXPECT_EQ(GetLibrarySettings().features.word1, detected.word1);
    EXPECT_EQ(GetLibrarySettings().features.word2, detected.word2);
}

TEST(Settings, DetectedFeaturesMatchCpuid) {
    unsigned a, b, c, d;
    __cpuid(1, a, b, c, d);
    const uint16_t w1 = GetLibrarySettings().features.word1;
    // CPUID leaf 1 reports SSE2 in EDX bit 26, SSSE3 in ECX bit 9 and SSE4.1 in ECX bit 19.
    EXPECT_EQ((w1 & kCpuSse2) != 0, ((d >> 26) & 1) != 0);
    EXPECT_EQ((w1 & kCpuSsse3) != 0, ((c >> 9) & 1) != 0);
    EXPECT_EQ((w1 & kCpuSse41) != 0, ((c >> 19) & 1) != 0);
    if (w1 & kCpuAvx2) {
        EXPECT_TRUE(w1 & kCpuAvx);
    }
}

TEST(Settings, StaticTables) {
    EXPECT_EQ(BitMaskTable[3], 0x08);
    EXPECT_EQ(BitMaskMsbTable[3], 0x10);
    EXPECT_EQ(BitClearTable[0], 0xFE);
    EXPECT_EQ(ReversedBitsTable[0x01], 0x80);
    // 0xB4 is 10110100; read backwards it is 00101101, or 0x2D.
    EXPECT_EQ(ReversedBitsTable[0xB4], 0x2D);
    EXPECT_EQ(ReversedInvertedBitsTable[0x01], 0x7F);
    EXPECT_EQ(BitRangeMaskTable[7][0], 0xFF);
    // Bits 1 to 3 give 0x0E; in the next check the high bit lies under the low bit, and the range
    // is empty.
    EXPECT_EQ(BitRangeMaskTable[3][1], 0x0E);
    EXPECT_EQ(BitRangeMaskTable[1][3], 0x00);
    const uint8_t expect[8] = {1, 0, 1, 1, 0, 1, 0, 0};
    EXPECT_EQ(std::memcmp(ByteToBitsTable[0xB4], expect, 8), 0);
    // The same eight bytes read as two little-endian words: 1, 0, 1, 1 gives 0x01010001.
    EXPECT_EQ(ByteToBitsWords[0xB4][0], 0x01010001u);
    EXPECT_EQ(ByteToBitsWords[0xB4][1], 0x00000100u);
    EXPECT_EQ(GrayPalette[77].rgbRed, 77);
    EXPECT_EQ(GrayPalette[77].rgbGreen, 77);
    EXPECT_EQ(GrayPalette[77].rgbBlue, 77);
    EXPECT_EQ(GrayPalette[77].rgbReserved, 0);
}

TEST(Settings, VersionAndByteSwaps) {
    char buf[20];
    // The text takes 11 characters and the call zeroes the rest up to 20, so a caller's buffer
    // needs 20 bytes.
    std::memset(buf, 'z', sizeof buf);
    px6_GetPixmoraVersion(buf);
    EXPECT_STREQ(buf, "PX 6.0.1.10");
    for (int i = 11; i < 20; ++i) EXPECT_EQ(buf[i], 0) << i;
    px6_GetPixmoraVersion(nullptr);
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);

    const unsigned char in4[4] = {0x12, 0x34, 0x56, 0x78};
    DWORD v;
    std::memcpy(&v, in4, 4);
    px6_SwapLong(&v);
    unsigned char out4[4];
    std::memcpy(out4, &v, 4);
    EXPECT_EQ(out4[0], 0x78);
    EXPECT_EQ(out4[3], 0x12);
    WORD w = 0x3412;  // bytes 12 34 in memory
    px6_SwapShort(&w);
    EXPECT_EQ(w, 0x1234);
    px6_SwapLong(nullptr);
    px6_SwapShort(nullptr);
    uint16_t be;
    const unsigned char in2[2] = {0x01, 0x02};
    std::memcpy(&be, in2, 2);
    SwapShortBigEndian(&be);
    EXPECT_EQ(be, 0x0102);
}
