// Process-wide settings, processor features and the static lookup tables.
#pragma once

#include <windows.h>

#include <cstdint>

#include "core/worker_pool.h"

// Two words of feature bits (see DetectCpuFeatures).
struct CpuFeatureFlags {
    uint16_t word1 = 0;
    uint16_t word2 = 0;
};

// Bits of CpuFeatureFlags::word1.
enum : uint16_t {
    kCpuMmx = 1u << 0,
    kCpuSse = 1u << 1,
    kCpuSse2 = 1u << 2,
    kCpuSse3 = 1u << 3,
    kCpuSsse3 = 1u << 4,
    kCpuSse41 = 1u << 5,
    kCpuSse42 = 1u << 6,
    kCpuAes = 1u << 7,
    kCpuAvx = 1u << 8,
    kCpuAvx2 = 1u << 9,
};

struct LibrarySettings {
    LibrarySettings();
    ~LibrarySettings() = default;

    uint32_t poolSize = 8;
    uint32_t jobsPerOperation = 4;
    uint32_t workerTimeout = INFINITE;
    uint32_t progressPeriod = 200;
    CPXWorkerPool pool;
    uint32_t debugLevel = 2;
    uint8_t tiffExtenderInstalled = 0;
    void* previousTiffExtender = nullptr;
    CpuFeatureFlags features;
    // The ZEV key used when a caller passes no password (a NULL pointer):
    // 16 zero bytes, the value files written that way carry. A setting, not a
    // literal in the cipher code, so that it is found and changed in one place.
    uint8_t nullPasswordKey[16] = {};
};

LibrarySettings& GetLibrarySettings();

// ORs the processor's features into the flags; never clears a bit.
void DetectCpuFeatures(CpuFeatureFlags& flags);

namespace px {
// True when every bit of `bits` of word 1 is present and enabled.
inline bool HasCpuFeature(uint16_t bits) { return (GetLibrarySettings().features.word1 & bits) == bits; }
}  // namespace px

// Static lookup tables, filled once at load.
extern uint8_t BitMaskTable[8];
extern uint8_t BitMaskMsbTable[8];
extern uint8_t BitClearTable[8];
extern uint8_t ReversedBitsTable[256];
extern uint8_t ReversedInvertedBitsTable[256];
extern uint8_t BitRangeMaskTable[8][8];
extern uint8_t ByteToBitsTable[256][8];
extern uint32_t ByteToBitsWords[256][2];
extern RGBQUAD GrayPalette[256];
void BuildStaticTables();

void SwapLong(uint32_t* value);
void SwapShort(uint16_t* value);
// Twin of SwapShort that builds the value as first byte * 256 + second byte.
void SwapShortBigEndian(uint16_t* value);
