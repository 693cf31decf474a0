// The SIMD overlay path: which blend object serves an 8-bit or float
// overlay, and the job records of its banded driver.
#pragma once

#include <windows.h>

#include <cstdint>

#include "compose/simd_blend.h"
#include "core/img_buf.h"
#include "core/worker_pool.h"

// Whether the AVX (UseAvxBlend) or the SSE (UseSseBlend) blend object serves
// a mode at an opacity for a sample kind (0: 8-bit, 2: float; others never).
// Read from the live feature flags at every call; the parameter is not used.
bool UseAvxBlend(uint32_t mode, double opacity, double parameter, uint32_t sampleKind);
bool UseSseBlend(uint32_t mode, double opacity, double parameter, uint32_t sampleKind);

namespace px {
constexpr uint32_t kSimdSampleKind8Bit = 0;
constexpr uint32_t kSimdSampleKindFloat = 2;
}  // namespace px

// Job records of the banded SIMD driver, one per band.
class overlaySIMDBYTEThreadData : public CPXThreadData {
public:
    CPXImgBufExtern<unsigned char>* destination = nullptr;
    const CPXImgBufExternConst<unsigned char>* source = nullptr;
    int32_t x = 0;
    int32_t y = 0;
    double opacity = 0.0;
    uint32_t mode = 0;
    uint32_t flags = 0;
    const RECT* band = nullptr;
    CPXSIMDLogicalBufBlend* object = nullptr;
};

class overlaySIMDfloatThreadData : public CPXThreadData {
public:
    CPXImgBufExtern<float>* destination = nullptr;
    const CPXImgBufExternConst<float>* source = nullptr;
    int32_t x = 0;
    int32_t y = 0;
    double opacity = 0.0;
    double parameter = 0.0;
    uint32_t mode = 0;
    uint32_t flags = 0;
    const RECT* band = nullptr;
    CPXSIMDLogicalBufBlend* object = nullptr;
};

void WINAPI RunOverlaySimd8BitJob(CPXThreadData* data);
void WINAPI RunOverlaySimdFloatJob(CPXThreadData* data);
