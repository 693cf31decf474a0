// Rotation by any angle into a caller buffer sized for the whole turned
// picture. A source point (x, y) goes to (x c - y s, x s + y c), c and s
// being the cosine and sine cut down to steps of 1e-9; destination pixels
// whose source point falls outside keep what the destination held, and the
// interpolating modes blend the image's edge into those values.
#pragma once

#include <windows.h>

#include <cstdint>

#include "core/containers.h"
#include "core/operation_status.h"

namespace px {

struct RotatedSize {
    uint32_t width = 0;
    uint32_t height = 0;
    double c = 1.0, s = 0.0;
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
};

// The size of the turned image: the extremes of the four pixel-centre
// corners, rounded up. An empty source gives 0 x 0, and so does a result
// that does not fit 32 bits.
RotatedSize ComputeRotatedSize(uint32_t width, uint32_t height, double angle);

// Per-column parts of the source point: C[x] = (x + trunc(minX)) c and
// S[x] = (x + trunc(minX)) s, so that sx = C[x] + Y s and sy = Y c - S[x].
struct RotationTables {
    PXArray<double> c;
    PXArray<double> s;
};

// False when the tables cannot be allocated.
bool BuildRotationTables(RotationTables& tables, uint32_t outWidth, double s, double c, double truncMinX);

// trunc(v) for v >= 0, else trunc(v - 0.99999999999999): the integer part
// rounded down (a hair below zero still counts as 0).
inline int64_t Floorish(double v) {
    return v >= 0 ? static_cast<int64_t>(v) : static_cast<int64_t>(v - 0.99999999999999);
}

}  // namespace px

// Flags of the rotation.
constexpr uint32_t kRotateModeMask = 3;
constexpr uint32_t kRotateModeNearest = 0;
constexpr uint32_t kRotateModeBilinear = 1;
constexpr uint32_t kRotateModeBicubic = 2;
constexpr uint32_t kRotateGray = 4;     // a 1-byte image holds grey values, not palette indices
constexpr uint32_t kRotateOneBitFast = 1;  // 1-bit: 16.16 nearest instead of smoothing

// The rotation's operation object: each member runs its body and leaves
// the code in `error`.
class CPXImgRotate {
public:
    // 8-bit samples: 1 (grey or palette index), 3 or 4 bytes a pixel;
    // strides in bytes.
    BOOL Rotate(const void* src, uint32_t srcWidth, uint32_t srcHeight, uint32_t bytesPerPixel, uint32_t srcStride,
                void* dst, uint32_t dstStride, const RGBQUAD* palette, uint32_t paletteCount, double angle,
                uint32_t flags);
    // Double samples: `channels` a pixel, strides in doubles.
    BOOL RotateDouble(const double* src, uint32_t srcWidth, uint32_t srcHeight, uint32_t channels,
                      uint32_t srcStride, double* dst, uint32_t dstStride, double angle, uint32_t flags);
    // 1-bit rows, most significant bit first; strides in bytes.
    BOOL Rotate1Bit(const uint8_t* src, uint32_t srcWidth, uint32_t srcHeight, uint32_t srcStride, uint8_t* dst,
                    uint32_t dstStride, double angle, uint32_t flags);

    uint32_t error = 0;
};
