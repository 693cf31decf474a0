// SIMD selection in one place.
//
// A SIMD kernel sits in its own .cpp file compiled for its instruction set
// and has a scalar twin giving the same bytes. An operation picks its row
// function once, before its row loop, with PickRowFn: the kernel when its
// kind is available on this processor and not switched off
// (px6_DisableSIMDSupport reads into the same flags), else the scalar twin.
// Row kernels do not test features themselves; only the checked entry
// points that other code may call at any time (the ...SSE functions that
// fail with PX_ERR_NOSIMD) test their kind on entry. Tests and benchmarks
// force a path for a scope with ScopedCpuFeaturesOff and compare the bytes
// of every path.
//
// The overlay's SIMD blend objects plug in here as a chain of levels (see
// compose/overlay_simd_choice.h): each level tests its kind with
// SimdAvailable, and switching a level's bit off with ScopedCpuFeaturesOff
// sends the rows to the next level down, ending at the scalar rows.
#pragma once

#include <cstdint>

#include "core/settings.h"

// The library's test for its SIMD row kernels by kind number (kinds 0-3:
// SSE4.1, kind 4: SSE2), read from the live feature flags.
bool IsSimdPathAvailable(uint32_t kind);

namespace px {

enum class SimdKind : uint32_t {
    // The kinds of IsSimdPathAvailable; their numbers are fixed.
    kColourBlendRow = 0,  // colour-mask row blend (SSE4.1)
    kSplitRgba = 1,       // RGBA split into RGB and alpha: an SSSE3 kernel, gated on SSE4.1
    kAlphaBlendRow = 2,   // alpha-blend rows (SSE4.1)
    kRedBlueSwap = 3,     // red/blue swaps and RGB to RGBA: SSSE3 kernels, gated on SSE4.1
    kSse2Rows = 4,        // numeric conversions and 16- to 8-bit scaling (SSE2)
    // Kernels gated on their own instruction set.
    kSse2 = 0x100,
    kSsse3,
    kAvx2,
    kAvx,
};

// True when the kernels of `kind` may run now.
inline bool SimdAvailable(SimdKind kind) {
    switch (kind) {
        case SimdKind::kSse2: return HasCpuFeature(kCpuSse2);
        case SimdKind::kSsse3: return HasCpuFeature(kCpuSsse3);
        case SimdKind::kAvx2: return HasCpuFeature(kCpuAvx2);
        case SimdKind::kAvx: return HasCpuFeature(kCpuAvx);
        default: return IsSimdPathAvailable(static_cast<uint32_t>(kind));
    }
}

// The row function of an operation, chosen once: the kernel of `kind` when
// it may run, else its scalar twin.
template <typename Fn>
inline Fn PickRowFn(SimdKind kind, Fn kernel, Fn scalar) {
    return SimdAvailable(kind) ? kernel : scalar;
}

// Clears feature bits for the scope, as px6_DisableSIMDSupport does, and
// restores the flags after: the switch with which tests and benchmarks run
// the scalar path (or a lower level) next to the kernels. The default is
// the SSE4.1 bit that gates the kinds 0 to 3.
class ScopedCpuFeaturesOff {
public:
    explicit ScopedCpuFeaturesOff(uint16_t bits = kCpuSse41) : saved_(GetLibrarySettings().features) {
        GetLibrarySettings().features.word1 = static_cast<uint16_t>(saved_.word1 & ~bits);
    }
    ~ScopedCpuFeaturesOff() { GetLibrarySettings().features = saved_; }
    ScopedCpuFeaturesOff(const ScopedCpuFeaturesOff&) = delete;
    ScopedCpuFeaturesOff& operator=(const ScopedCpuFeaturesOff&) = delete;

private:
    CpuFeatureFlags saved_;
};

}  // namespace px
