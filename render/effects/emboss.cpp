// The fast emboss of a height map (the integer method published in Graphics
// Gems IV): each pixel's normal comes from the 3 x 3 neighbourhood, and its
// shade is the normal's dot product with a fixed light vector. All sums are
// 32-bit integers.
#include <cmath>

#include "core/row_loop.h"
#include "core/thread_state.h"
#include "px6/px6_errors.h"
#include "render/effects/layer_effects.h"

namespace px {

namespace {

struct EmbossLight {
    int32_t lx, ly, lz;
    int32_t nz2, nzlz;
    uint8_t flatShade;  // the low byte of lz, for a flat neighbourhood

    EmbossLight(double azimuth, double elevation, uint32_t depth) {
        lx = static_cast<int32_t>(std::cos(azimuth) * std::cos(elevation) * 255.9);
        ly = static_cast<int32_t>(std::sin(azimuth) * std::cos(elevation) * 255.9);
        lz = static_cast<int32_t>(std::sin(elevation) * 255.9);
        const auto nz = static_cast<int32_t>(1530u / depth);
        nz2 = nz * nz;
        nzlz = nz * lz;
        flatShade = static_cast<uint8_t>(lz & 0xFF);
    }

    // s1, s2, s3: the rows above, at and below, at the pixel; left and right
    // are the column steps to the neighbours (0 where a side is repeated).
    uint8_t Shade(const uint8_t* s1, const uint8_t* s2, const uint8_t* s3, ptrdiff_t left, ptrdiff_t right) const {
        const int32_t nx = s1[-left] + s2[-left] + s3[-left] - s1[right] - s2[right] - s3[right];
        const int32_t ny = s3[-left] + s3[0] + s3[right] - s1[-left] - s1[0] - s1[right];
        if (nx == 0 && ny == 0) return flatShade;
        const int32_t dot = nx * lx + ny * ly + nzlz;
        if (dot < 0) return 0;
        return static_cast<uint8_t>(static_cast<int32_t>(dot / std::sqrt(static_cast<double>(nx * nx + ny * ny + nz2))));
    }
};

}  // namespace

bool EmbossImage(const uint8_t* heightMap, uint32_t width, uint32_t height, uint32_t heightStride, double azimuth,
                 double elevation, uint32_t depth, const uint8_t* texture, uint32_t textureStride,
                 uint8_t* destination, uint32_t destinationStride, const uint8_t* mask, uint32_t maskStride,
                 uint32_t flags, OperationStatus& st) {
    OperationScope operation;
    if (!heightMap || !destination || width < 4 || height < 4 || depth == 0) return SetError(st, PX_ERR_BADARG);
    const EmbossLight light(azimuth, elevation, depth);
    const bool wide = (flags & 1) != 0;
    const bool border = (flags & 2) != 0;
    const uint32_t x0 = border ? 0 : 1, x1 = border ? width : width - 1;
    const uint32_t y0 = border ? 0 : 1, y1 = border ? height : height - 1;
    RowProgress progress(height);
    for (uint32_t y = y0; y < y1; ++y) {
        const uint8_t* s2 = RowAt(heightMap, heightStride, y);
        const uint8_t* s1 = y > 0 ? s2 - heightStride : s2;
        const uint8_t* s3 = y + 1 < height ? s2 + heightStride : s2;
        uint8_t* out = RowAt(destination, destinationStride, y);
        const uint8_t* tex = texture ? RowAt(texture, textureStride, y) : nullptr;
        const uint8_t* m = mask ? RowAt(mask, maskStride, y) : nullptr;
        for (uint32_t x = x0; x < x1; ++x) {
            const ptrdiff_t left = x > 0 ? 1 : 0, right = x + 1 < width ? 1 : 0;
            const uint32_t shade = light.Shade(s1 + x, s2 + x, s3 + x, left, right);
            uint8_t* p = out + static_cast<size_t>(x) * 3;
            if (!tex) {
                p[0] = p[1] = p[2] = static_cast<uint8_t>(shade);
                continue;
            }
            const uint8_t* t = tex + static_cast<size_t>(x) * 3;
            if (m && m[x] == 0) {
                p[0] = t[0], p[1] = t[1], p[2] = t[2];
            } else if (wide) {
                for (int c = 0; c < 3; ++c) {
                    const uint32_t v = (t[c] * shade) >> 7;
                    p[c] = static_cast<uint8_t>(v > 255 ? 255 : v);
                }
            } else {
                for (int c = 0; c < 3; ++c) p[c] = static_cast<uint8_t>((t[c] * shade) >> 8);
            }
        }
        if (!progress.Continue(y + 1, st)) return false;
    }
    return true;
}

}  // namespace px
