// RGBA alpha blending: the job record of the banded blend, its job
// procedure, the checked SSE4.1 row entry points and their kernels, and the
// 8-bit opacity tables.
#pragma once

#include <windows.h>

#include <cstdint>

#include "core/img_buf.h"
#include "core/worker_pool.h"

// Job record of one band of CPXImgOverlay::AlphaBlendRGBA.
class alphaBlendRGBAThreadData : public CPXThreadData {
public:
    CPXImgBufExtern<unsigned char>* destination = nullptr;
    const CPXImgBufExternConst<unsigned char>* source = nullptr;
    int32_t x = 0;
    int32_t y = 0;
    double opacity = 0.0;
    uint32_t alphaMode = 0;
    uint32_t flags = 0;
    const void* colours = nullptr;  // unused by the alpha blend
    const RECT* band = nullptr;
};

void WINAPI RunAlphaBlendRGBAJob(CPXThreadData* data);

// Blends count RGBA source pixels by their alpha onto count 3-byte
// destination pixels. False with *error PX_ERR_NOSIMD when SSE4.1 is missing
// or switched off, PX_ERR_BADARG for a NULL row.
bool AlphaBlendRGBARowSSE(uint32_t* error, const uint8_t* source, uint8_t* destination, uint32_t count);

// Blends count 3-byte pixels toward the colour bytes c0, c1, c2 (lowest
// three bytes of colour) with the mask bytes as weights; the same errors.
bool AlphaBlendColorRowSSE(uint32_t* error, uint8_t* pixels, const uint8_t* mask, uint32_t count, uint32_t colour);

// unit[i] = i / 255, complement[j] = (255 - j) / 255.
void BuildUnitOpacityTable(double unit[256], double complement[256]);

namespace px {

// The truncating division of the blends.
inline uint32_t Div255(uint32_t v) {
    return v / 255u;
}

// The rows behind the entry points, scalar twins with the same bytes.
using AlphaBlendRgbRowFn = void (*)(const uint8_t* source, uint8_t* destination, uint32_t count);
void AlphaBlendRgbRowScalar(const uint8_t* source, uint8_t* destination, uint32_t count);
void AlphaBlendRgbRowSse41(const uint8_t* source, uint8_t* destination, uint32_t count);

// RGBA source onto RGBA destination at opacity 1 (w = A) with an alpha
// mode; mode 4 (source-over) is left to the scalar row by the kernel.
using AlphaBlendRgbaRowFn = void (*)(const uint8_t* source, uint8_t* destination, uint32_t count, uint32_t mode);
void AlphaBlendRgbaRowScalar(const uint8_t* source, uint8_t* destination, uint32_t count, uint32_t mode);
void AlphaBlendRgbaRowSse41(const uint8_t* source, uint8_t* destination, uint32_t count, uint32_t mode);

using ColourMaskRowFn = void (*)(uint8_t* pixels, const uint8_t* mask, uint32_t count, uint32_t colour);
void ColourMaskRowScalar(uint8_t* pixels, const uint8_t* mask, uint32_t count, uint32_t colour);
void ColourMaskRowSse41(uint8_t* pixels, const uint8_t* mask, uint32_t count, uint32_t colour);

}  // namespace px
