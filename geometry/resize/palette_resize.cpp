/*
 * Rescales images of palette indices by mixing the colours behind the indices rather than the
 * index numbers. Two templates hold the loops, one for box averaging and one for bilinear
 * blending; each passes its mixed channels to an output functor that writes a palette index or
 * three bytes. The public routines load the palette into a table first, and those that produce
 * indices also give it to a matcher before the loop starts. Table and matcher belong to the public
 * routine and live until its loop has returned.
 */
#include "geometry/resize/palette_resize.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "core/color_match.h"
#include "core/palette_table.h"
#include "core/row_loop.h"
#include "core/thread_state.h"
#include "geometry/resize/bilinear_rows.h"
#include "geometry/resize/box_rows.h"
#include "px6.h"

namespace px {

namespace {

// Writes one destination pixel from its mixed channels: an index of the
// nearest entry, or three bytes.
struct IndexOut {
    // Borrowed: the unique_ptr in the calling routine owns the matcher and must outlive this
    // functor.
    CPXImgColorMatch* match;
    void operator()(uint8_t* row, uint32_t x, uint32_t r, uint32_t g, uint32_t b) const {
        row[x] = static_cast<uint8_t>(match->FindClosestColor(r, g, b));
    }
};

// Green stays in the middle byte in both orders; only red and blue trade places.
struct ColourOut {
    bool bgr;
    void operator()(uint8_t* row, uint32_t x, uint32_t r, uint32_t g, uint32_t b) const {
        uint8_t* p = row + 3 * static_cast<size_t>(x);
        p[0] = static_cast<uint8_t>(bgr ? b : r);
        p[1] = static_cast<uint8_t>(g);
        p[2] = static_cast<uint8_t>(bgr ? r : b);
    }
};

// Checks its own arguments, unlike the bilinear template, whose callers check first. dstRowBytes
// carries the difference between one and three bytes a pixel.
template <typename Out>
bool BoxPalette(const uint8_t* src, uint32_t srcWidth, uint32_t srcHeight, uint32_t srcStride, uint8_t* dst,
                uint32_t dstWidth, uint32_t dstHeight, uint32_t dstStride, uint64_t dstRowBytes,
                const PaletteTable& pal, const Out& out, OperationStatus& st) {
    // An empty source fails here too, being smaller than a destination of at least one pixel.
    if (!src || !dst || !dstWidth || !dstHeight || srcWidth < dstWidth || srcHeight < dstHeight)
        return SetError(st, PX_ERR_BADARG);
    if (srcStride < srcWidth || dstStride < dstRowBytes) return SetError(st, PX_ERR_BADARG);
    BoxCoveragePlan plan;
    if (!plan.Build(srcWidth, srcHeight, dstWidth, dstHeight)) return SetError(st, PX_ERR_OUTOFMEMORY);
    return ForEachRow(dstHeight, st, [&](uint32_t y) {
        uint32_t r0, n;
        double rowSum;
        plan.Rows(y, &r0, &n, &rowSum);
        uint8_t* d = RowAt(dst, dstStride, y);
        for (uint32_t x = 0; x < dstWidth; ++x) {
            double sr = 0.0, sg = 0.0, sb = 0.0;
            for (uint32_t j = 0; j < n; ++j) {
                const uint8_t* s = RowAt(src, srcStride, r0 + j);
                const double wr = plan.rowWeight[j];
                for (uint32_t c = plan.first[x]; c < plan.end[x]; ++c) {
                    // A source byte can be any value up to 255 whatever the colour count, so the
                    // lookup relies on the table having all 256 entries.
                    const RGBQUAD& e = pal.entries[s[c]];
                    // A cell's weight is its column coverage times its row coverage, so a cell
                    // half covered both ways counts a quarter.
                    const double w = plan.ColumnWeight(x, c) * wr;
                    sr += e.rgbRed * w;
                    sg += e.rgbGreen * w;
                    sb += e.rgbBlue * w;
                }
            }
            // Normalises by the whole covered weight. Red 200 at weight 1 and red 80 at weight 0.5
            // give 240 / 1.5 = 160.
            const double total = plan.total[x] * rowSum;
            out(d, x, static_cast<uint32_t>(sr / total) & 0xFF, static_cast<uint32_t>(sg / total) & 0xFF,
                static_cast<uint32_t>(sb / total) & 0xFF);
        }
    });
}

// Expects arguments that BilinearArgumentsUsable has accepted; it tests nothing itself.
template <typename Out>
bool BilinearPalette(const uint8_t* src, uint32_t srcWidth, uint32_t srcHeight, uint32_t srcStride, uint8_t* dst,
                     uint32_t dstWidth, uint32_t dstHeight, uint32_t dstStride, const PaletteTable& pal,
                     const Out& out, OperationStatus& st) {
    return ForEachBilinearRow(src, srcWidth, srcHeight, srcStride, dst, dstWidth, dstHeight, dstStride, st,
                              [&](const BilinearRowPair& rows, const BilinearColumns& columns) {
        const uint8_t *r0 = rows.r0, *r1 = rows.r1;
        const double fy = rows.fy;
        uint8_t* d = rows.dst;
        for (uint32_t x = 0; x < dstWidth; ++x) {
            const uint32_t x0 = columns.ix[x], x1 = columns.X1(x0);
            const double f = columns.fx[x];
            // Computed once per pixel and shared by the three channels; the first digit is the
            // column and the second the row. With f = 0.5 and fy = 0.25 they are 0.375, 0.375,
            // 0.125 and 0.125, summing to 1.
            const double w00 = (1 - f) * (1 - fy), w10 = f * (1 - fy), w01 = (1 - f) * fy, w11 = f * fy;
            const RGBQUAD &a = pal.entries[r0[x0]], &b = pal.entries[r0[x1]];
            const RGBQUAD &c = pal.entries[r1[x0]], &e = pal.entries[r1[x1]];
            // The member pointer selects the channel, so red, green and blue go through the same
            // formula and the same truncation. With the weights above, 100 in both left pixels and
            // 200 in both right ones give 150.
            const auto mix = [&](uint8_t RGBQUAD::*m) {
                return static_cast<uint32_t>(w00 * a.*m + w10 * b.*m + w01 * c.*m + w11 * e.*m);
            };
            out(d, x, mix(&RGBQUAD::rgbRed), mix(&RGBQUAD::rgbGreen), mix(&RGBQUAD::rgbBlue));
        }
    });
}

// Sizes may grow or shrink, so only zero sizes are refused. Equal pointers are refused because
// written rows could replace source pixels that later rows still blend.
bool BilinearArgumentsUsable(const uint8_t* src, uint32_t srcWidth, uint32_t srcHeight, uint32_t srcStride,
                             const uint8_t* dst, uint32_t dstWidth, uint32_t dstHeight, uint32_t dstStride,
                             uint64_t dstRowBytes) {
    if (!src || !dst || !srcWidth || !srcHeight || !dstWidth || !dstHeight || src == dst) return false;
    return srcStride >= srcWidth && dstStride >= dstRowBytes;
}

}  // namespace

bool AreaResizePalette(const uint8_t* src, uint32_t srcWidth, uint32_t srcHeight, uint32_t srcStride, uint8_t* dst,
                       uint32_t dstWidth, uint32_t dstHeight, uint32_t dstStride, const RGBQUAD* palette,
                       uint32_t colourCount, OperationStatus& st) {
    OperationScope scope;
    auto pal = std::make_unique<PaletteTable>();
    // The palette is loaded before the image arguments are checked, so a palette failure is
    // reported first.
    if (!LoadPaletteTable(palette, colourCount, pal.get())) return SetError(st, PX_ERR_BADARG);
    auto match = std::make_unique<CPXImgColorMatch>();
    // Passes the real colour count, not 256, which keeps the table's black filler entries from
    // being offered as matches.
    match->SetPalette(pal->entries, colourCount);
    // Even at equal sizes each pixel goes through the matcher, so an index whose colour also
    // appears earlier in the palette can come out as the earlier one.
    return BoxPalette(src, srcWidth, srcHeight, srcStride, dst, dstWidth, dstHeight, dstStride, dstWidth, *pal,
                      IndexOut{match.get()}, st);
}

bool AreaResizePaletteTo24(const uint8_t* src, uint32_t srcWidth, uint32_t srcHeight, uint32_t srcStride,
                           uint8_t* dst, uint32_t dstWidth, uint32_t dstHeight, uint32_t dstStride,
                           const RGBQUAD* palette, uint32_t colourCount, bool bgr, OperationStatus& st) {
    OperationScope scope;
    auto pal = std::make_unique<PaletteTable>();
    if (!LoadPaletteTable(palette, colourCount, pal.get())) return SetError(st, PX_ERR_BADARG);
    // 3ull makes the row size 64-bit; in 32 bits a width of 1431655766 would wrap to 2 bytes and
    // pass the stride check.
    return BoxPalette(src, srcWidth, srcHeight, srcStride, dst, dstWidth, dstHeight, dstStride, 3ull * dstWidth,
                      *pal, ColourOut{bgr}, st);
}

bool BilinearResizePalette(const uint8_t* src, uint32_t srcWidth, uint32_t srcHeight, uint32_t srcStride,
                           uint8_t* dst, uint32_t dstWidth, uint32_t dstHeight, uint32_t dstStride,
                           const RGBQUAD* palette, uint32_t colourCount, OperationStatus& st) {
    OperationScope scope;
    auto pal = std::make_unique<PaletteTable>();
    if (!LoadPaletteTable(palette, colourCount, pal.get())) return SetError(st, PX_ERR_BADARG);
    if (!BilinearArgumentsUsable(src, srcWidth, srcHeight, srcStride, dst, dstWidth, dstHeight, dstStride, dstWidth))
        return SetError(st, PX_ERR_BADARG);
    // Copying keeps indices that matching could change when two entries share a colour. Equal
    // sizes with different strides do not qualify and take the blending path.
    if (dstWidth == srcWidth && dstHeight == srcHeight && dstStride == srcStride) {
        // Copies srcWidth bytes a row, leaving any stride padding in the destination untouched.
        // This path does not go through the row loop.
        for (uint32_t y = 0; y < srcHeight; ++y) std::memcpy(RowAt(dst, dstStride, y), RowAt(src, srcStride, y), srcWidth);
        return true;
    }
    // Created after the copy path, which has no use for a matcher.
    auto match = std::make_unique<CPXImgColorMatch>();
    match->SetPalette(pal->entries, colourCount);
    return BilinearPalette(src, srcWidth, srcHeight, srcStride, dst, dstWidth, dstHeight, dstStride, *pal,
                           IndexOut{match.get()}, st);
}

bool BilinearResizePaletteTo24(const uint8_t* src, uint32_t srcWidth, uint32_t srcHeight, uint32_t srcStride,
                               uint8_t* dst, uint32_t dstWidth, uint32_t dstHeight, uint32_t dstStride,
                               const RGBQUAD* palette, uint32_t colourCount, bool bgr, OperationStatus& st) {
    // There is no shortcut for equal sizes, since the indices still have to be turned into
    // colours.
    OperationScope scope;
    auto pal = std::make_unique<PaletteTable>();
    if (!LoadPaletteTable(palette, colourCount, pal.get())) return SetError(st, PX_ERR_BADARG);
    if (!BilinearArgumentsUsable(src, srcWidth, srcHeight, srcStride, dst, dstWidth, dstHeight, dstStride,
                                 3ull * dstWidth))
        return SetError(st, PX_ERR_BADARG);
    // No matcher is needed, as the mixed channels are stored directly.
    return BilinearPalette(src, srcWidth, srcHeight, srcStride, dst, dstWidth, dstHeight, dstStride, *pal,
                           ColourOut{bgr}, st);
}

}  // namespace px
