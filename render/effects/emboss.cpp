// The fast emboss of a height map (the integer method published in Graphics
// Gems IV): each pixel's normal comes from the 3 x 3 neighbourhood, and its
// shade is the normal's dot product with a fixed light vector. All sums are
// 32-bit integers. Each row's shades are made first (the interior by the
// row kernel, repeated edge columns one by one), then written out plain or
// over the texture.
#include "core/containers.h"
#include "core/row_loop.h"
#include "core/scratch_alloc.h"
#include "core/simd.h"
#include "core/thread_state.h"
#include "px6/px6_errors.h"
#include "render/effects/emboss_rows.h"
#include "render/effects/layer_effects.h"

namespace px {

void EmbossShadeRowScalar(const uint8_t* s1, const uint8_t* s2, const uint8_t* s3, uint32_t from, uint32_t to,
                          const EmbossLight& light, uint8_t* shade) {
    for (uint32_t x = from; x < to; ++x) shade[x] = light.Shade(s1 + x, s2 + x, s3 + x, 1, 1);
}

void EmbossGreyRowScalar(const uint8_t* shade, uint32_t count, uint8_t* out) {
    for (uint32_t i = 0; i < count; ++i, out += 3) out[0] = out[1] = out[2] = shade[i];
}

namespace {

// The shades over the texture (3-byte pixels x0..x1-1).
void WriteTexturedShades(const uint8_t* shade, uint32_t x0, uint32_t x1, const uint8_t* tex, const uint8_t* mask,
                         bool wide, uint8_t* out) {
    for (uint32_t x = x0; x < x1; ++x) {
        uint8_t* p = out + static_cast<size_t>(x) * 3;
        const uint8_t* t = tex + static_cast<size_t>(x) * 3;
        const uint32_t s = shade[x];
        if (mask && mask[x] == 0) {
            p[0] = t[0], p[1] = t[1], p[2] = t[2];
        } else if (wide) {
            for (int c = 0; c < 3; ++c) {
                const uint32_t v = (t[c] * s) >> 7;
                p[c] = static_cast<uint8_t>(v > 255 ? 255 : v);
            }
        } else {
            for (int c = 0; c < 3; ++c) p[c] = static_cast<uint8_t>((t[c] * s) >> 8);
        }
    }
}

}  // namespace

bool EmbossImage(const uint8_t* heightMap, uint32_t width, uint32_t height, uint32_t heightStride, double azimuth,
                 double elevation, uint32_t depth, const uint8_t* texture, uint32_t textureStride,
                 uint8_t* destination, uint32_t destinationStride, const uint8_t* mask, uint32_t maskStride,
                 uint32_t flags, OperationStatus& st) {
    OperationScope operation;
    if (!heightMap || !destination || width < 4 || height < 4 || depth == 0) return SetError(st, PX_ERR_BADARG);
    const EmbossLight light(azimuth, elevation, depth);
    PXArray<uint8_t> shadeRow;
    if (!ScratchResize(shadeRow, width)) return SetError(st, PX_ERR_OUTOFMEMORY);
    uint8_t* shade = shadeRow.Data();
    const EmbossShadeRowFn interior = PickRowFn(SimdKind::kAvx2, EmbossShadeRowAvx2, EmbossShadeRowScalar);
    const EmbossGreyRowFn grey = PickRowFn(SimdKind::kAvx2, EmbossGreyRowAvx2, EmbossGreyRowScalar);
    const bool wide = (flags & 1) != 0;
    const bool border = (flags & 2) != 0;
    const uint32_t x0 = border ? 0 : 1, x1 = border ? width : width - 1;
    const uint32_t y0 = border ? 0 : 1, y1 = border ? height : height - 1;
    RowProgress progress(height);
    for (uint32_t y = y0; y < y1; ++y) {
        const uint8_t* s2 = RowAt(heightMap, heightStride, y);
        const uint8_t* s1 = y > 0 ? s2 - heightStride : s2;
        const uint8_t* s3 = y + 1 < height ? s2 + heightStride : s2;
        interior(s1, s2, s3, 1, width - 1, light, shade);
        if (border) {
            shade[0] = light.Shade(s1, s2, s3, 0, 1);
            const uint32_t last = width - 1;
            shade[last] = light.Shade(s1 + last, s2 + last, s3 + last, 1, 0);
        }
        uint8_t* out = RowAt(destination, destinationStride, y);
        if (texture)
            WriteTexturedShades(shade, x0, x1, RowAt(texture, textureStride, y),
                                mask ? RowAt(mask, maskStride, y) : nullptr, wide, out);
        else
            grey(shade + x0, x1 - x0, out + static_cast<size_t>(x0) * 3);
        if (!progress.Continue(y + 1, st)) return false;
    }
    return true;
}

}  // namespace px
