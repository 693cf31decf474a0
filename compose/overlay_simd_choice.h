// The SIMD overlay path that 8-bit and float overlays try before the generic
// driver: a chain of levels, best first (AVX, then SSE). Each level names
// the SIMD kind it needs (core/simd.h) and takes an overlay when its blend
// object accepts the mode and opacity for the sample type; it then runs the
// object over the rows and records its error in the CPXImgOverlay. A level
// whose kind is switched off (px6_DisableSIMDSupport, or
// px::ScopedCpuFeaturesOff in a test) is passed over, so every level can be
// tested against the scalar rows of the generic driver in one binary.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "core/img_buf.h"
#include "core/simd.h"

class CPXImgOverlay;

namespace px {

// One level of the chain. Each entry returns true when the level took the
// overlay (its result in *result) and false to let the next level, and in
// the end the generic driver, have it (also when its blend object cannot be
// allocated).
struct SimdOverlayLevel {
    SimdKind kind;
    bool (*overlay8)(CPXImgOverlay& overlay, CPXImgBufExtern<unsigned char>& bottom,
                     const CPXImgBufExternConst<unsigned char>& top, int32_t x, int32_t y, double opacity,
                     double parameter, uint32_t mode, uint32_t flags, BOOL* result);
    bool (*overlayFloat)(CPXImgOverlay& overlay, CPXImgBufExtern<float>& bottom, const CPXImgBufExternConst<float>& top,
                         int32_t x, int32_t y, double opacity, double parameter, uint32_t mode, uint32_t flags,
                         BOOL* result);
};

// The levels, best first; *count of them.
const SimdOverlayLevel* SimdOverlayLevels(size_t* count);

// Asks each level whose kind is available in turn. True when one took the
// overlay (its result in *result); false sends it to the generic driver.
bool TrySimdOverlay(CPXImgOverlay& overlay, CPXImgBufExtern<unsigned char>& bottom,
                    const CPXImgBufExternConst<unsigned char>& top, int32_t x, int32_t y, double opacity,
                    double parameter, uint32_t mode, uint32_t flags, BOOL* result);
bool TrySimdOverlay(CPXImgOverlay& overlay, CPXImgBufExtern<float>& bottom, const CPXImgBufExternConst<float>& top,
                    int32_t x, int32_t y, double opacity, double parameter, uint32_t mode, uint32_t flags,
                    BOOL* result);

}  // namespace px
