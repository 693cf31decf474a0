/*
 * Makes palettes and turns images into palette indices or packed one-bit rows. QuantizeToPalette
 * chains the palette search and the mapping; RGBTo1Bit uses a two-entry palette or thresholds gray
 * values through a lookup table, then packs one scratch byte per pixel. Functions with an error
 * pointer hand out the quantizer's own code, the others report through OperationStatus, and
 * RGBTo1Bit joins the two by passing &st.error.
 */
#include "colour/palette_map.h"

#include <cstring>
#include <vector>

#include "colour/grayscale.h"
#include "colour/lut.h"
#include "colour/quantize_cube.h"
#include "colour/quantize_octree.h"
#include "core/buffer/bit_packing.h"
#include "core/color_match.h"
#include "core/containers.h"
#include "core/progress.h"
#include "core/row_loop.h"
#include "core/scratch_alloc.h"
#include "core/thread_state.h"
#include "px6/px6_errors.h"

namespace px {

bool ComputePalette(uint32_t* error, const uint8_t* src, uint32_t width, uint32_t height, uint32_t stride,
                    uint32_t colors, RGBQUAD* palette, uint32_t* count, uint32_t flags) {
    uint32_t found;
    uint32_t code;
    // Bit 2 of flags picks the octree. Either way count and error are written on failure too, so a
    // caller must go by the return value.
    if (flags & 4) {
        CPXOctreeQuantizer octree;
        found = octree.Quantize(src, width, height, stride, colors, palette, flags);
        code = octree.error;
    } else {
        CPXColorQuantizer cube;
        found = cube.Quantize(src, width, height, stride, colors, palette, flags);
        code = cube.error;
    }
    if (count) *count = found;
    if (error) *error = code;
    return code == 0;
}

bool MapToPalette(uint32_t* error, const uint8_t* src, uint8_t* dst, uint32_t width, uint32_t height,
                  uint32_t srcStride, uint32_t dstStride, uint32_t count, const RGBQUAD* palette, uint32_t dither,
                  uint32_t ditherLimit, uint32_t flags) {
    CPXColorQuantizer quantizer;
    // Capped before the cast, which would otherwise turn 300 into 44.
    quantizer.SetDitherLimit(static_cast<uint8_t>(ditherLimit > 255 ? 255 : ditherLimit));
    quantizer.dither = dither;
    quantizer.MapImage(src, dst, width, height, srcStride, dstStride, count, palette, flags);
    if (error) *error = quantizer.error;
    return quantizer.error == 0;
}

bool QuantizeToPalette(uint32_t* error, const uint8_t* src, uint8_t* dst, uint32_t width, uint32_t height,
                       uint32_t srcStride, uint32_t dstStride, uint32_t colors, RGBQUAD* palette, uint32_t dither,
                       uint32_t ditherLimit, uint32_t flags) {
    uint32_t found = 0;
    {
        // The inner block ends this scope once the palette is found, so it does not cover the
        // mapping that follows.
        OperationScope silent;
        if (!ComputePalette(error, src, width, height, srcStride, colors, palette, &found, flags)) return false;
    }
    return MapToPalette(error, src, dst, width, height, srcStride, dstStride, found, palette, dither, ditherLimit,
                        flags);
}

bool RGBTo8BitBestFit(const uint8_t* src, uint32_t width, uint32_t height, uint32_t srcStride, uint8_t* dst,
                      uint32_t dstStride, uint32_t count, const RGBQUAD* palette, uint32_t flags,
                      OperationStatus& st) {
    OperationScope depth;
    // An index must fit one byte of dst, hence at most 256 entries.
    if (!src || !dst || !palette || count > 256) return SetError(st, PX_ERR_BADARG);
    CPXImgColorMatch matcher;
    matcher.SetPalette(palette, count);
    // r and b are byte positions within a pixel: 0 and 2, or 2 and 0 when bit 0 of flags is set.
    const uint32_t r = (flags & 1) ? 2 : 0;
    const uint32_t b = 2 - r;
    return ForEachRow(height, st, [&](uint32_t y) {
        const uint8_t* p = RowAt(src, srcStride, y);
        uint8_t* out = RowAt(dst, dstStride, y);
        for (uint32_t x = 0; x < width; ++x, p += 3)
            out[x] = static_cast<uint8_t>(matcher.FindClosestColor(p[r], p[1], p[b]));
    });
}

namespace {

// Gray (306 R + 601 G + 117 B) >> 10 of a palette entry.
uint32_t GrayOf(const RGBQUAD& entry) {
    // The weights add up to 1024, so the shift brings white to exactly 255.
    return (601u * entry.rgbGreen + 306u * entry.rgbRed + 117u * entry.rgbBlue) >> 10;
}

}  // namespace

// Each path first puts a 0 or 1 per pixel into scratch, with 1 for the darker side. threshold is a
// gray limit in the plain path and the dither limit in the two palette paths.
bool RGBTo1Bit(const uint8_t* src, uint32_t width, uint32_t height, uint32_t srcStride, uint8_t* dst,
               uint32_t dstStride, uint32_t threshold, uint32_t flags, OperationStatus& st) {
    if (!src || !dst) return SetError(st, PX_ERR_BADARG);
    const uint64_t pixels = static_cast<uint64_t>(width) * height;
    PXArray<uint8_t> scratch;
    if (pixels > 0xFFFFFFFFu || !ScratchResize(scratch, static_cast<uint32_t>(pixels)))
        return SetError(st, PX_ERR_OUTOFMEMORY);
    if (pixels == 0) return true;
    uint8_t* values = scratch.Data();
    if (!(flags & 2)) {
        if (!ImageToGrayScaleSingle<uint8_t>(src, width, height, 3, srcStride, values, width, flags & 1, st))
            return false;
        uint8_t table[256];
        // Gray equal to the threshold counts as dark: with a threshold of 128, gray 128 gives 1
        // and 129 gives 0.
        for (uint32_t v = 0; v < 256; ++v) table[v] = v <= threshold ? 1 : 0;
        uint8_t* const tables[1] = {table};
        if (!ApplyChannelLuts<uint8_t>(values, width, height, 1, width, tables, st)) return false;
    } else if (flags & 4) {
        RGBQUAD palette[2] = {};
        // Entry 1 stays black from the initialiser, so index 1 means dark here as in the table
        // above.
        palette[0].rgbRed = palette[0].rgbGreen = palette[0].rgbBlue = 255;
        if (!MapToPalette(&st.error, src, values, width, height, srcStride, width, 2, palette, flags & 8, threshold,
                          flags & 1))
            return false;
    } else {
        RGBQUAD palette[2] = {};
        if (!QuantizeToPalette(&st.error, src, values, width, height, srcStride, width, 2, palette, flags & 8,
                               threshold, flags & 1))
            return false;
        // The found palette may hold its two colours in either order; flipping when entry 0 is the
        // darker makes 1 the dark value again. Equal grays are left as they are.
        if (GrayOf(palette[0]) < GrayOf(palette[1]))
            for (uint32_t i = 0; i < pixels; ++i) values[i] ^= 1;
    }
    return Pack8BitBuffer(values, width, height, width, dst, 1, true, dstStride, st);
}

}  // namespace px
