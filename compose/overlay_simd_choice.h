// The SIMD overlay path that 8-bit and float overlays try before the generic
// driver. It takes an overlay when a SIMD blend object accepts the mode and
// opacity for the sample type, runs it, and records its error in the
// CPXImgOverlay.
#pragma once

#include <windows.h>

#include <cstdint>

#include "core/img_buf.h"

class CPXImgOverlay;

namespace px {

// True when the SIMD path took the overlay (its result in *result); false
// sends the overlay to the generic driver, also when a blend object cannot
// be allocated.
bool TrySimdOverlay(CPXImgOverlay& overlay, CPXImgBufExtern<unsigned char>& bottom,
                    const CPXImgBufExternConst<unsigned char>& top, int32_t x, int32_t y, double opacity,
                    double parameter, uint32_t mode, uint32_t flags, BOOL* result);
bool TrySimdOverlay(CPXImgOverlay& overlay, CPXImgBufExtern<float>& bottom, const CPXImgBufExternConst<float>& top,
                    int32_t x, int32_t y, double opacity, double parameter, uint32_t mode, uint32_t flags,
                    BOOL* result);

}  // namespace px
