/*
 * Detects processor features and fills the lookup tables for bit masks, bit reversal, bit
 * expansion and grey colours. The LibrarySettings constructor does both, and until it has run the
 * tables hold zeros. The byte-swapping helpers at the end depend on neither.
 */
#include "core/settings.h"

#include <cpuid.h>

#include <cstring>

uint8_t BitMaskTable[8];
uint8_t BitMaskMsbTable[8];
uint8_t BitClearTable[8];
uint8_t ReversedBitsTable[256];
uint8_t ReversedInvertedBitsTable[256];
uint8_t BitRangeMaskTable[8][8];
uint8_t ByteToBitsTable[256][8];
uint32_t ByteToBitsWords[256][2];
RGBQUAD GrayPalette[256];

LibrarySettings::LibrarySettings() {
    // Cleared first because DetectCpuFeatures only adds bits to the words it is given.
    features = CpuFeatureFlags{};
    DetectCpuFeatures(features);
    BuildStaticTables();
}

namespace {

struct CpuidRegs {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
};

CpuidRegs Cpuid(unsigned leaf, unsigned subleaf = 0) {
    CpuidRegs r;
    __cpuid_count(leaf, subleaf, r.eax, r.ebx, r.ecx, r.edx);
    return r;
}

// The xgetbv instruction faults unless the system has enabled it, so callers test osxsave first.
uint64_t ReadXcr0() {
    uint32_t lo, hi;
    __asm__ volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
    return (static_cast<uint64_t>(hi) << 32) | lo;
}

inline bool Bit(unsigned value, unsigned bit) { return (value >> bit) & 1u; }

}  // namespace

void DetectCpuFeatures(CpuFeatureFlags& flags) {
    // The highest supported leaf of each range; a leaf beyond it must not be asked, since its
    // answer would not describe the features tested below.
    const unsigned maxBasic = Cpuid(0).eax;
    const unsigned maxExtended = Cpuid(0x80000000u).eax;
    uint16_t w1 = 0, w2 = 0;
    bool osxsave = false;
    if (maxBasic >= 1) {
        const CpuidRegs l1 = Cpuid(1);
        if (Bit(l1.edx, 23)) w1 |= kCpuMmx;
        if (Bit(l1.edx, 25)) w1 |= kCpuSse;
        if (Bit(l1.edx, 26)) w1 |= kCpuSse2;
        if (Bit(l1.ecx, 0)) w1 |= kCpuSse3;
        if (Bit(l1.ecx, 9)) w1 |= kCpuSsse3;
        if (Bit(l1.ecx, 19)) w1 |= kCpuSse41;
        if (Bit(l1.ecx, 20)) w1 |= kCpuSse42;
        if (Bit(l1.ecx, 25)) w1 |= kCpuAes;
        osxsave = Bit(l1.ecx, 27);
        // AVX needs the processor's support and the OS saving SSE and AVX state.
        if (Bit(l1.ecx, 28) && osxsave && (ReadXcr0() & 6u) == 6u) w1 |= kCpuAvx;
    }
    if (maxBasic >= 7) {
        const CpuidRegs l7 = Cpuid(7, 0);
        // The processor bit alone is not enough: mask 6 checks that the system saves both the SSE
        // and the AVX registers.
        if (Bit(l7.ebx, 5) && osxsave && (ReadXcr0() & 6u) == 6u) w1 |= kCpuAvx2;
    }
    if (maxExtended >= 0x80000001u) {
        const CpuidRegs e1 = Cpuid(0x80000001u);
        if (Bit(e1.edx, 22)) w2 |= 1u << 0;
        if (Bit(e1.edx, 31)) w2 |= 1u << 1;
        if (Bit(e1.edx, 30)) w2 |= 1u << 2;
        if (Bit(e1.ecx, 6)) w2 |= 1u << 3;
        if (Bit(e1.ecx, 11)) w2 |= 1u << 4;
    }
    flags.word1 |= w1;
    flags.word2 |= w2;
}

void BuildStaticTables() {
    for (int k = 0; k < 8; ++k) {
        BitMaskTable[k] = static_cast<uint8_t>(1u << k);
        // Counts from the left, so index 0 is 0x80, where BitMaskTable has 0x01.
        BitMaskMsbTable[k] = static_cast<uint8_t>(0x80u >> k);
        BitClearTable[k] = static_cast<uint8_t>(~(1u << k));
    }
    for (int i = 0; i < 256; ++i) {
        uint8_t r = 0;
        for (int b = 0; b < 8; ++b)
            if (i & (1 << b)) r |= static_cast<uint8_t>(0x80u >> b);
        // Bit b moves to bit 7 - b: 0x01 becomes 0x80 and 0x03 becomes 0xC0.
        ReversedBitsTable[i] = r;
        ReversedInvertedBitsTable[i] = static_cast<uint8_t>(~r);
    }
    // Entry [r][c] has bits c to r set, counted from the lowest, and is 0 when c is above r. For r
    // = 5 and c = 2, 0xFC & 0x3F gives 0x3C.
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c)
            BitRangeMaskTable[r][c] = c > r ? 0 : static_cast<uint8_t>((0xFFu << c) & (0xFFu >> (7 - r)));
    for (int i = 0; i < 256; ++i) {
        // The highest bit comes first: 0xA0 expands to 1, 0, 1, 0, 0, 0, 0, 0.
        for (int k = 0; k < 8; ++k) ByteToBitsTable[i][k] = static_cast<uint8_t>((i >> (7 - k)) & 1);
        // The same eight bytes as two words, in memory order. On x86 the first byte is the lowest
        // of word 0, so 0x80 gives the words 1 and 0.
        std::memcpy(ByteToBitsWords[i], ByteToBitsTable[i], 8);
    }
    for (int i = 0; i < 256; ++i) {
        GrayPalette[i].rgbBlue = GrayPalette[i].rgbGreen = GrayPalette[i].rgbRed = static_cast<BYTE>(i);
        GrayPalette[i].rgbReserved = 0;
    }
}

void SwapLong(uint32_t* value) { *value = __builtin_bswap32(*value); }

void SwapShort(uint16_t* value) { *value = __builtin_bswap16(*value); }

void SwapShortBigEndian(uint16_t* value) {
    // Reads the bytes in memory order, high byte first, so the bytes 0x12 0x34 give 0x1234
    // whatever the processor's byte order, while SwapShort always exchanges them.
    const unsigned char* b = reinterpret_cast<const unsigned char*>(value);
    *value = static_cast<uint16_t>(b[0] * 256 + b[1]);
}
