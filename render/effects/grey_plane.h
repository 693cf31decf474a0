// The grey plane several effects start from: the 8-bit grey level of each
// pixel of an RGB image, in a scratch plane of width x height bytes.
#pragma once

#include <cstdint>

#include "colour/grayscale.h"
#include "core/containers.h"
#include "core/operation_status.h"
#include "core/scratch_alloc.h"
#include "px6/px6_errors.h"

namespace px {

// Fills plane with the grey levels of the width x height (at least one
// pixel) RGB image src. False with the code in st: 1 when the plane cannot
// be had, else the conversion's.
inline bool GreyPlaneOfRgb(const uint8_t* src, uint32_t width, uint32_t height, uint32_t stride,
                           PXArray<uint8_t>& plane, OperationStatus& st) {
    const uint64_t pixels = static_cast<uint64_t>(width) * height;
    if (pixels > 0xFFFFFFFFu || !ScratchResize(plane, static_cast<uint32_t>(pixels)))
        return SetError(st, PX_ERR_OUTOFMEMORY);
    return ImageToGrayScaleSingle<uint8_t>(src, width, height, 3, stride, plane.Data(), width, 0, st);
}

}  // namespace px
