/*
 * Bilinear resizes that keep a mask index or colour from being mixed into its neighbours. The
 * palette and the four-neighbour versions supply a per-row callback to ForEachBilinearRow, which
 * delivers two source rows, column positions and fractions. The separable version computes its own
 * positions, interpolates two source rows into doubles and then combines them. Where a mask value
 * takes part, the nearer pixel is taken whole, so mask edges stay hard; elsewhere the usual
 * weights apply.
 */
#include "geometry/resize/masked_resize.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "core/color_match.h"
#include "core/palette_table.h"
#include "core/row_loop.h"
#include "core/thread_state.h"
#include "geometry/resize/bilinear_rows.h"
#include "geometry/resize/bilinear_store.h"
#include "px6.h"

namespace px {

namespace {

// Combines two palette indices with weights 1 - f and f.
struct MaskedPair {
    // Both pointers are borrowed from the objects ResizePaletteMasked holds, which must outlive
    // the row loop.
    const PaletteTable* pal;
    CPXImgColorMatch* match;
    uint32_t mask;

    // Mixes the colours, not the indices, then maps the result back to a palette entry. Channels
    // are truncated: red 10 and 20 with f = 0.25 give 12.5, stored as 12.
    uint32_t Blend(uint32_t p, uint32_t q, double f) const {
        const RGBQUAD &a = pal->entries[p], &b = pal->entries[q];
        const auto r = static_cast<uint32_t>(a.rgbRed * (1 - f) + b.rgbRed * f);
        const auto g = static_cast<uint32_t>(a.rgbGreen * (1 - f) + b.rgbGreen * f);
        const auto bl = static_cast<uint32_t>(a.rgbBlue * (1 - f) + b.rgbBlue * f);
        return match->FindClosestColor(r, g, bl);
    }
    // With one masked side the nearer index wins: p masked and f = 0.3 gives the mask, f = 0.7
    // gives q. At exactly 0.5 neither is nearer, and the two palette colours are mixed.
    uint32_t operator()(uint32_t p, uint32_t q, double f) const {
        const bool pm = p == mask, qm = q == mask;
        if (pm && qm) return mask;
        if (pm) return f < 0.5 ? mask : (f > 0.5 ? q : Blend(p, q, f));
        if (qm) return f > 0.5 ? mask : (f < 0.5 ? p : Blend(p, q, f));
        return Blend(p, q, f);
    }
};

// Packs byte 0 lowest, so bytes 0x11, 0x22, 0x33 give 0x332211, and a mask colour must use that
// order. Without the fourth byte the top 8 bits are 0, so a mask colour with any of them set
// cannot match.
inline uint32_t PixelKey(const uint8_t* p, uint32_t channels, bool colourOnly) {
    uint32_t key = p[0] | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16);
    if (channels == 4 && !colourOnly) key |= uint32_t{p[3]} << 24;
    return key;
}

}  // namespace

bool ResizePaletteMasked(uint32_t dstWidth, uint32_t dstHeight, uint32_t srcWidth, uint32_t srcHeight,
                         const uint8_t* src, uint32_t colourCount, const RGBQUAD* palette, uint8_t* dst,
                         uint32_t srcStride, uint32_t dstStride, uint32_t maskIndex, OperationStatus& st) {
    OperationScope scope;
    // Source and destination must differ, because source rows are still read after destination
    // rows have been written.
    if (!src || !dst || !palette || !srcWidth || !srcHeight || !dstWidth || !dstHeight || src == dst ||
        srcStride < srcWidth || dstStride < dstWidth)
        return SetError(st, PX_ERR_BADARG);
    auto pal = std::make_unique<PaletteTable>();
    if (!LoadPaletteTable(palette, colourCount, pal.get())) return SetError(st, PX_ERR_BADARG);
    // An equal size needs no matching, so indices are copied unchanged, row padding excluded. With
    // differing strides the bilinear loop is used even at equal size.
    if (dstWidth == srcWidth && dstHeight == srcHeight && dstStride == srcStride) {
        for (uint32_t y = 0; y < srcHeight; ++y) std::memcpy(RowAt(dst, dstStride, y), RowAt(src, srcStride, y), srcWidth);
        return true;
    }
    auto match = std::make_unique<CPXImgColorMatch>();
    match->SetPalette(pal->entries, colourCount);
    // Reduced to a byte so it can equal a stored index; 261 acts as 5.
    const MaskedPair pair{pal.get(), match.get(), maskIndex & 0xFF};
    return ForEachBilinearRow(src, srcWidth, srcHeight, srcStride, dst, dstWidth, dstHeight, dstStride, st,
                              [&](const BilinearRowPair& rows, const BilinearColumns& columns) {
        for (uint32_t x = 0; x < dstWidth; ++x) {
            const uint32_t x0 = columns.ix[x], x1 = columns.X1(x0);
            // The mask index survives the horizontal step as itself, which lets the vertical step
            // apply the same rule to top and bottom.
            const uint32_t top = pair(rows.r0[x0], rows.r0[x1], columns.fx[x]);
            const uint32_t bottom = pair(rows.r1[x0], rows.r1[x1], columns.fx[x]);
            rows.dst[x] = static_cast<uint8_t>(pair(top, bottom, rows.fy));
        }
    });
}

bool ResizeImageMasked(const uint8_t* src, uint32_t srcWidth, uint32_t srcHeight, uint8_t* dst, uint32_t dstWidth,
                       uint32_t dstHeight, uint32_t srcStride, uint32_t dstStride, uint32_t maskColour,
                       uint32_t channels, uint32_t flags, OperationStatus& st) {
    OperationScope scope;
    if (!src || !dst || !srcWidth || !srcHeight || !dstWidth || !dstHeight || (channels != 3 && channels != 4))
        return SetError(st, PX_ERR_BADARG);
    // Computed in 64 bits, as four times a large width could wrap in 32 and pass the check.
    if (srcStride < static_cast<uint64_t>(channels) * srcWidth || dstStride < static_cast<uint64_t>(channels) * dstWidth)
        return SetError(st, PX_ERR_BADARG);
    // Bit 1 of the flags leaves the fourth byte out of the comparison; it is still resized or
    // copied with the pixel.
    const bool colourOnly = flags & 2;
    return ForEachBilinearRow(src, srcWidth, srcHeight, srcStride, dst, dstWidth, dstHeight, dstStride, st,
                              [&](const BilinearRowPair& rows, const BilinearColumns& columns) {
        const uint8_t *r0 = rows.r0, *r1 = rows.r1;
        const double fy = rows.fy;
        uint8_t* d = rows.dst;
        for (uint32_t x = 0; x < dstWidth; ++x, d += channels) {
            const uint32_t x0 = columns.ix[x], x1 = columns.X1(x0);
            const double f = columns.fx[x];
            const uint8_t* p00 = r0 + static_cast<size_t>(x0) * channels;
            const uint8_t* p10 = r0 + static_cast<size_t>(x1) * channels;
            const uint8_t* p01 = r1 + static_cast<size_t>(x0) * channels;
            const uint8_t* p11 = r1 + static_cast<size_t>(x1) * channels;
            // A masked neighbour counts even when its weight is 0. With f = 0 and fy = 0.4, a
            // masked right neighbour makes the pixel a copy of the upper left one instead of a mix
            // of two rows.
            const bool masked = PixelKey(p00, channels, colourOnly) == maskColour ||
                                PixelKey(p10, channels, colourOnly) == maskColour ||
                                PixelKey(p01, channels, colourOnly) == maskColour ||
                                PixelKey(p11, channels, colourOnly) == maskColour;
            if (masked) {
                // Ties at 0.5 go to the upper row and left column. For f = 0.7 and fy = 0.2 the
                // upper right pixel is copied.
                const uint8_t* row = fy <= 0.5 ? r0 : r1;
                std::memcpy(d, row + static_cast<size_t>(f <= 0.5 ? x0 : x1) * channels, channels);
                continue;
            }
            // The four weights sum to 1: f = 0.25 and fy = 0.5 give 0.375, 0.125, 0.375 and 0.125.
            const double w00 = (1 - f) * (1 - fy), w10 = f * (1 - fy), w01 = (1 - f) * fy, w11 = f * fy;
            for (uint32_t c = 0; c < channels; ++c)
                d[c] = BilinearStore<uint8_t>(w00 * p00[c] + w10 * p10[c] + w01 * p01[c] + w11 * p11[c]);
        }
    });
}

namespace {

void BuildMaskedPositions(uint32_t srcSize, uint32_t dstSize, double* positions) {
    for (uint32_t i = 0; i < dstSize; ++i)
        positions[i] = std::min(std::max(static_cast<double>(i) * srcSize / dstSize, 0.0),
                                static_cast<double>(srcSize - 1));
}

// Writes three doubles per destination pixel, left unrounded for the vertical step.
void InterpolateMaskedRow(uint32_t srcWidth, uint32_t dstWidth, const uint8_t* sourceRow, double* out,
                          uint32_t maskColour, const double* positions) {
    // All ones switches masking off.
    const bool useMask = maskColour != 0xFFFFFFFFu;
    for (uint32_t x = 0; x < dstWidth; ++x) {
        const auto i = static_cast<uint32_t>(positions[x]);
        // At the last sample both neighbours are the same pixel; its position is whole there, so
        // the weights are 1 and 0.
        const uint32_t i1 = std::min(i + 1, srcWidth - 1);
        const double w0 = (i + 1) - positions[x], w1 = positions[x] - i;
        const uint8_t* p = sourceRow + 3 * static_cast<size_t>(i);
        const uint8_t* q = sourceRow + 3 * static_cast<size_t>(i1);
        double* o = out + 3 * static_cast<size_t>(x);
        if (useMask && (PixelKey(p, 3, true) == maskColour || PixelKey(q, 3, true) == maskColour)) {
            // A tie takes the right pixel, unlike ResizeImageMasked, where it takes the left.
            // Copying the pixel whole lets a mask colour reach the vertical step exact enough to
            // be recognised.
            const uint8_t* keep = w0 > 0.5 ? p : q;
            for (int c = 0; c < 3; ++c) o[c] = keep[c];
        } else {
            for (int c = 0; c < 3; ++c) o[c] = p[c] * w0 + q[c] * w1;
        }
    }
}

}  // namespace

// Works on three-byte pixels only, as the stride checks and the fixed factor of 3 show.
bool ResizeImageMaskedSeparable(const uint8_t* src, uint32_t srcWidth, uint32_t srcHeight, uint32_t srcStride,
                                uint8_t* dst, uint32_t dstWidth, uint32_t dstHeight, uint32_t dstStride,
                                uint32_t maskColour, OperationStatus& st) {
    if (!src || !dst || !srcWidth || !srcHeight || !dstWidth || !dstHeight) return SetError(st, PX_ERR_BADARG);
    if (srcStride < 3ull * srcWidth || dstStride < 3ull * dstWidth) return SetError(st, PX_ERR_BADARG);
    std::vector<double> positions, rowA, rowB;
    try {
        positions.resize(dstWidth);
        rowA.resize(3 * static_cast<size_t>(dstWidth));
        rowB.resize(3 * static_cast<size_t>(dstWidth));
    } catch (...) {
        return SetError(st, PX_ERR_OUTOFMEMORY);
    }
    // Column positions are the same for all rows, so they are computed once.
    BuildMaskedPositions(srcWidth, dstWidth, positions.data());
    const bool useMask = maskColour != 0xFFFFFFFFu;
    for (uint32_t y = 0; y < dstHeight; ++y) {
        const double pos = std::min(std::max(static_cast<double>(y) * srcHeight / dstHeight, 0.0),
                                    static_cast<double>(srcHeight - 1));
        const auto r0 = static_cast<uint32_t>(pos);
        const uint32_t r1 = std::min(r0 + 1, srcHeight - 1);
        const double wA = (r0 + 1) - pos, wB = pos - r0;
        // Both source rows are interpolated anew for each destination row. On the last source row
        // r1 equals r0, and the two results are the same.
        InterpolateMaskedRow(srcWidth, dstWidth, RowAt(src, srcStride, r0), rowA.data(), maskColour, positions.data());
        InterpolateMaskedRow(srcWidth, dstWidth, RowAt(src, srcStride, r1), rowB.data(), maskColour, positions.data());
        uint8_t* d = RowAt(dst, dstStride, y);
        for (uint32_t x = 0; x < dstWidth; ++x) {
            const double* a = rowA.data() + 3 * static_cast<size_t>(x);
            const double* b = rowB.data() + 3 * static_cast<size_t>(x);
            uint8_t ta[3], tb[3];
            // The byte versions serve the mask comparison and the copied result; the blend below
            // goes back to the unrounded doubles, so rounding happens once.
            for (int c = 0; c < 3; ++c) {
                ta[c] = BilinearStore<uint8_t>(a[c]);
                tb[c] = BilinearStore<uint8_t>(b[c]);
            }
            uint8_t* o = d + 3 * static_cast<size_t>(x);
            if (useMask && (PixelKey(ta, 3, true) == maskColour || PixelKey(tb, 3, true) == maskColour)) {
                // The nearer row wins whole, and a tie at 0.5 takes the lower one.
                std::memcpy(o, wA > 0.5 ? ta : tb, 3);
            } else {
                for (int c = 0; c < 3; ++c) o[c] = BilinearStore<uint8_t>(b[c] * wB + a[c] * wA);
            }
        }
    }
    return true;
}

}  // namespace px
