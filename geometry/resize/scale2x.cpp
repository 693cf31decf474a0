/*
 * Doubles an image in both directions, writing each source pixel as a 2 x 2 block of whole pixels.
 * ScaleImage2X checks buffers and strides, picks a row function compiled for 1, 3 or 4 bytes a
 * pixel or the run-time one, and calls it once per source row with the rows above and below. Each
 * call reads source rows and fills two destination rows, so no row depends on the result of
 * another.
 */
#include "geometry/resize/scale2x.h"

#include <cstring>

#include "core/row_loop.h"
#include "px6.h"

namespace px {

namespace {

// One source row for pixels of N bytes (N = 0: n bytes, read at run time).
template <uint32_t N>
void Scale2xRow(const uint8_t* above, const uint8_t* row, const uint8_t* below, uint32_t width, uint32_t n,
                uint8_t* out0, uint8_t* out1) {
    const uint32_t bpp = N ? N : n;
    const auto same = [bpp](const uint8_t* a, const uint8_t* b) { return std::memcmp(a, b, bpp) == 0; };
    for (uint32_t x = 0; x < width; ++x) {
        const size_t at = static_cast<size_t>(x) * bpp;
        const uint8_t* e = row + at;
        const uint8_t* b = above + at;
        const uint8_t* h = below + at;
        const uint8_t* d = x ? e - bpp : e;
        const uint8_t* f = x + 1 < width ? e + bpp : e;
        const uint8_t *e0 = e, *e1 = e, *e2 = e, *e3 = e;
        // With equal vertical or equal horizontal neighbours all four outputs stay e. In a one-row
        // image b and h are the same pixel, so the image is simply doubled; one column behaves
        // alike.
        if (!same(b, h) && !same(d, f)) {
            if (same(d, b)) e0 = d;
            if (same(b, f)) e1 = f;
            if (same(d, h)) e2 = d;
            if (same(h, f)) e3 = f;
        }
        // Pixel 3 of a 3-byte row has at = 9 and fills bytes 18 to 23 of both output rows.
        uint8_t* o0 = out0 + 2 * at;
        uint8_t* o1 = out1 + 2 * at;
        std::memcpy(o0, e0, bpp);
        std::memcpy(o0 + bpp, e1, bpp);
        std::memcpy(o1, e2, bpp);
        std::memcpy(o1 + bpp, e3, bpp);
    }
}

}  // namespace

bool ScaleImage2X(const uint8_t* src, uint32_t width, uint32_t height, uint32_t srcStride, uint32_t bytesPerPixel,
                  uint8_t* dst, uint32_t dstStride, OperationStatus& st) {
    if (!src || !dst) return SetError(st, PX_ERR_BADARG);
    // An empty height succeeds even with zero width, because this test comes first.
    if (height == 0) return true;
    if (!width || !bytesPerPixel) return SetError(st, PX_ERR_BADARG);
    const uint64_t rowBytes = static_cast<uint64_t>(width) * bytesPerPixel;
    if (srcStride < rowBytes || dstStride < 2 * rowBytes) return SetError(st, PX_ERR_BADARG);
    auto rowFn = Scale2xRow<0>;
    if (bytesPerPixel == 1) rowFn = Scale2xRow<1>;
    if (bytesPerPixel == 3) rowFn = Scale2xRow<3>;
    if (bytesPerPixel == 4) rowFn = Scale2xRow<4>;
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* row = RowAt(src, srcStride, y);
        const uint8_t* above = y ? row - srcStride : row;
        const uint8_t* below = y + 1 < height ? row + srcStride : row;
        uint8_t* out0 = RowAt(dst, dstStride, 2 * static_cast<size_t>(y));
        rowFn(above, row, below, width, bytesPerPixel, out0, out0 + dstStride);
    }
    return true;
}

}  // namespace px
