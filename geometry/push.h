// The quadrant push: the source copied to the destination, then the square
// of radius R = 2 * trunc(|Q - P|) around the centre P redrawn so that the
// pixel at P shows the source at Q while the square's border stays. Each
// of the four quadrants split at P maps through a bilinear patch whose
// corner at P is moved to Q.
#pragma once

#include <windows.h>

#include <cstdint>

#include "core/color_match.h"
#include "core/operation_status.h"
#include "core/worker_pool.h"

constexpr uint32_t kPushKeepAlpha = 1;  // 4-byte pixels keep their fourth byte as copied
constexpr uint32_t kPushBicubic = 2;

class CPXPushImage {
public:
    // One quadrant: the destination rectangle [x0, x1) x [y0, y1) and the
    // patch corners top-left, top-right, bottom-left, bottom-right.
    struct CPXPushQuadrantStruct : CPXThreadData {
        const uint8_t* source = nullptr;
        uint8_t* destination = nullptr;
        uint32_t width = 0, height = 0, bytesPerPixel = 0;
        size_t stride = 0;
        uint8_t keepAlpha = 0, bicubic = 0;
        int64_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        int64_t c[4][2] = {};
        bool hasPalette = false;
        RGBQUAD palette[256] = {};
        CPXImgColorMatch match;
    };
};

// 1, 3 or 4 bytes a pixel sharing one stride; 1: palette indices (linear
// sampling matches the blended colour in the palette; bicubic refuses a
// palette image). False with the code in st on failure.
bool PushImage(const uint8_t* source, uint32_t width, uint32_t height, uint32_t bytesPerPixel, uint32_t stride,
               uint8_t* destination, const RGBQUAD* palette, uint32_t paletteCount, const POINT* centre,
               const POINT* from, uint32_t flags, OperationStatus& st);

void WarpQuadrant(CPXPushImage::CPXPushQuadrantStruct& q);
void WarpQuadrantBicubic(CPXPushImage::CPXPushQuadrantStruct& q);
