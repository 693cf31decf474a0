// The smaller compositing operations: a solid colour blended into a
// rectangle, a rectangular fade mask, and masks painted onto images in one
// or two colours (the text drawing renders glyphs into 1-bit or 8-bit
// coverage masks and puts them in place through these).
#include <cmath>
#include <cstring>

#include "compose/overlay_engine.h"
#include "compose/overlay_rows.h"
#include "compose/row_blend.h"
#include "core/banding.h"
#include "core/checked_size.h"
#include "core/color_match.h"
#include "core/thread_state.h"
#include "px6/px6_errors.h"

namespace {

// (v*alpha + p*(255 - alpha)) / 255, truncating.
inline uint8_t MaskBlend(uint32_t p, uint32_t v, uint32_t alpha) {
    // The weights add up to 255, so the quotient stays within a byte, and alpha 0 returns p and
    // alpha 255 returns v exactly. For p = 200, v = 100, alpha = 128 the sum is 12800 + 25400 =
    // 38200, which gives 149.
    return static_cast<uint8_t>((v * alpha + p * (255u - alpha)) / 255u);
}

// The highest bit of a byte is the leftmost pixel: X = 10 reads byte 1 shifted right by 5. X
// counts from the mask's own left edge and must not be negative.
inline uint32_t MaskBit(const uint8_t* row, int64_t X) { return (row[X >> 3] >> (7 - (X & 7))) & 1u; }

// The three colour bytes of a colour word (c0 lowest), c0 and c2 exchanged
// when swap is set, and its fourth byte.
struct SplitColour {
    uint8_t c[3];
    uint8_t c3;
    // For example, 0x04030201 gives c = {1, 2, 3} and c3 = 4, or c = {3, 2, 1} with swap set. The
    // fourth byte is not affected by swap.
    SplitColour(uint32_t colour, bool swap) {
        const uint8_t c0 = static_cast<uint8_t>(colour), c2 = static_cast<uint8_t>(colour >> 16);
        c[0] = swap ? c2 : c0;
        c[1] = static_cast<uint8_t>(colour >> 8);
        c[2] = swap ? c0 : c2;
        c3 = static_cast<uint8_t>(colour >> 24);
    }
};

// The rows of the two-colour mask overlay on 3- or 4-channel images, on
// one band of the overlap; the operation depth is the caller's.
uint32_t TextMaskRGBRows(CPXImgBufExtern<unsigned char>* image, const CPXImgBufExternConst<unsigned char>* mask,
                         int32_t x, int32_t y, const TextMaskColorEntry* entries, uint32_t flags, const RECT* band) {
    // Failures come back as a return value and no object state is touched, so several bands can
    // each call this function and report their own result.
    if (!image || !mask || !entries) return PX_ERR_BADARG;
    uint8_t* pixels = image->Data();
    const uint8_t* bits = mask->ConstData();
    if (!pixels || !bits || static_cast<const void*>(pixels) == bits) return PX_ERR_BADARG;
    const uint32_t channels = image->channels;
    if (channels != 3 && channels != 4) return PX_ERR_BADARG;
    px::OverlayArea area = px::OverlapOf(image->width, image->height, mask->width, mask->height, x, y);
    if (area.Empty()) return 0;
    if (band) {
        RECT overlap{area.left, area.top, area.right, area.bottom}, part;
        // The band is in image coordinates and is cut down to the overlap. A band that misses the
        // overlap is an error, unlike an empty overlap, which returned 0 above.
        if (!IntersectRect(&part, &overlap, band)) return PX_ERR_BADARG;
        area.left = part.left;
        area.top = part.top;
        area.right = part.right;
        area.bottom = part.bottom;
    }
    // The entries' colours in the image's byte order.
    const bool bgr = (flags & 1u) != 0;
    // The first index is the mask bit: entry 0 paints where the bit is clear, entry 1 where it is
    // set.
    uint8_t colour[2][4];
    for (int b = 0; b < 2; ++b) {
        colour[b][0] = bgr ? entries[b].blue : entries[b].red;
        colour[b][1] = entries[b].green;
        colour[b][2] = bgr ? entries[b].red : entries[b].blue;
        colour[b][3] = entries[b].alpha;
    }
    enum { kBlend, kAlphaOnly, kSet, kBlendKeepAlpha, kBlendSetAlpha } kind;
    // The order of the tests is the precedence of the flags: 2 wins over 8, and 8 over 16.
    // Three-channel images always take kBlend, which keeps the loop from writing d[3], a byte of
    // the next pixel there.
    if (channels == 3)
        kind = kBlend;
    else if (flags & 2u)
        kind = kAlphaOnly;
    else if (flags & 8u)
        kind = kSet;
    else if (flags & 16u)
        kind = kBlendKeepAlpha;
    else
        kind = kBlendSetAlpha;
    // Read by kAlphaOnly alone. With flag 2 set and flag 4 clear, the rows leave every pixel of a
    // four-channel image as it was.
    const bool alphaFromBit1 = (flags & 4u) != 0;
    const uint32_t stride = image->stride, maskStride = mask->stride;
    return px::ForEachAreaRow(area, [&](int32_t Y) {
        uint8_t* d = px::RowAt(pixels, stride, Y) + static_cast<size_t>(area.left) * channels;
        // This pointer stays at the start of the mask row, because MaskBit takes a bit position;
        // only d is advanced to the area's first column.
        const uint8_t* m = px::RowAt(bits, maskStride, static_cast<int64_t>(Y) - y);
        for (int64_t X = area.left; X < area.right; ++X, d += channels) {
            const uint32_t bit = MaskBit(m, X - x);
            const uint8_t* e = colour[bit];
            switch (kind) {
                case kAlphaOnly:
                    if (alphaFromBit1 && bit) d[3] = e[3];
                    break;
                case kSet:
                    std::memcpy(d, e, 4);
                    break;
                // Covers the three blending kinds. The entry's alpha is the weight for clear bits
                // too, so the background stays visible only as far as entry 0's alpha allows. With
                // alpha 0 the colours are kept, but kBlendSetAlpha still stores that 0 in d[3].
                default:
                    d[0] = MaskBlend(d[0], e[0], e[3]);
                    d[1] = MaskBlend(d[1], e[1], e[3]);
                    d[2] = MaskBlend(d[2], e[2], e[3]);
                    if (kind == kBlendSetAlpha) d[3] = e[3];
                    break;
            }
        }
    });
}

}  // namespace

BOOL CPXImgOverlay::FillTransparentRectOnImage(uint8_t* image, uint32_t width, uint32_t height,
                                               uint32_t bytesPerPixel, uint32_t stride, LONG left, LONG top,
                                               LONG right, LONG bottom, uint32_t colour, double opacity,
                                               uint32_t flags) {
    error = 0;
    OperationScope scope;
    // An opacity outside 0..1 would weight bytes out of their range.
    if (!image || (bytesPerPixel != 3 && bytesPerPixel != 4) || !(opacity >= 0.0 && opacity <= 1.0)) {
        error = PX_ERR_BADARG;
        return FALSE;
    }
    // Limits a coordinate to [0, limit], comparing in 64 bits so that signed and unsigned values
    // do not mix. A rectangle that lies outside the image or has its edges reversed leaves the
    // loops nothing to paint, and the call succeeds.
    auto clampTo = [](LONG v, uint32_t limit) -> int64_t {
        return v < 0 ? 0 : (static_cast<int64_t>(v) > static_cast<int64_t>(limit) ? limit : v);
    };
    const int64_t l = clampTo(left, width), r = clampTo(right, width);
    const int64_t t = clampTo(top, height), b = clampTo(bottom, height);
    const SplitColour c(colour, (flags & 1u) != 0);
    double forward[256], inverse[256];
    // Both tables are indexed by a byte value, inverse by the image's old sample and forward by
    // the fill colour's, so the pixel loop needs only lookups and one addition per channel.
    px::BuildOpacityTables<unsigned char>(opacity, forward, inverse, nullptr, nullptr, 256);
    const bool four = bytesPerPixel == 4;
    const bool keepAlpha = (flags & 2u) != 0, blendAlpha = (flags & 4u) != 0;
    // Progress counts the image's rows (row Y of height), not the rectangle's.
    px::RowProgress progress(height);
    OperationStatus st;
    for (int64_t Y = t; Y < b; ++Y) {
        uint8_t* d = px::RowAt(image, stride, Y) + static_cast<size_t>(l) * bytesPerPixel;
        for (int64_t X = l; X < r; ++X, d += bytesPerPixel) {
            d[0] = static_cast<uint8_t>(inverse[d[0]] + forward[c.c[0]]);
            d[1] = static_cast<uint8_t>(inverse[d[1]] + forward[c.c[1]]);
            d[2] = static_cast<uint8_t>(inverse[d[2]] + forward[c.c[2]]);
            // Flag 2 leaves the alpha byte alone and wins over flag 4, which blends it like the
            // colours. With neither, the colour word's fourth byte replaces it unweighted.
            if (four && !keepAlpha) d[3] = blendAlpha ? static_cast<uint8_t>(inverse[d[3]] + forward[c.c3]) : c.c3;
        }
        // Stopping here returns FALSE with the rows up to and including Y already painted; nothing
        // is restored.
        if (!progress.Continue(static_cast<uint32_t>(Y), st)) {
            error = st.error;
            return FALSE;
        }
    }
    return TRUE;
}

BOOL CPXImgOverlay::MakeRectFadeMask(uint8_t* mask, uint32_t width, uint32_t height, double fraction) {
    error = 0;
    size_t bytes;
    // Written as a negated range test so that a fraction that is not a number is refused too. The
    // mask is packed, one byte per pixel with rows exactly width bytes apart, so the checked
    // product is its whole size.
    if (!(fraction > 0.0 && fraction < 0.5) || !mask || !px::CheckedMul<size_t>(width, height, &bytes)) {
        error = PX_ERR_BADARG;
        return FALSE;
    }
    std::memset(mask, 255, bytes);
    // The height alone sets the fade's width, for the left and right edges as well. With height 40
    // and fraction 0.25, n is 10 and step 25.5, so the outermost pixels get 0 and those at
    // distance 3 get 76. When n truncates to 0 the mask stays at 255 throughout, and the division
    // below is avoided.
    const int64_t n = static_cast<int64_t>(fraction * height);
    if (n == 0) return TRUE;
    const double step = 255.0 / static_cast<double>(n);
    const int64_t w = width, h = height;
    // Pixels nearer than n to an edge get trunc(d * 255 / n), d the distance
    // to the nearest edge; the corners form mitred diagonals.
    for (int64_t Y = 0; Y < h; ++Y) {
        uint8_t* row = mask + static_cast<size_t>(Y) * width;
        const int64_t dy = Y < h - 1 - Y ? Y : h - 1 - Y;
        auto put = [&](int64_t X) {
            const int64_t dx = X < w - 1 - X ? X : w - 1 - X;
            const int64_t d = dx < dy ? dx : dy;
            // Pixels at distance n or more keep the 255 written by memset.
            if (d < n) row[X] = static_cast<uint8_t>(static_cast<double>(d) * step);
        };
        // Near the top or bottom every column can be in the fade; in the other rows only the
        // columns at the two sides can, so the middle is skipped.
        if (dy < n) {
            for (int64_t X = 0; X < w; ++X) put(X);
        } else {
            const int64_t edge = n < w ? n : w;
            for (int64_t X = 0; X < edge; ++X) put(X);
            // Starting at the larger of w - edge and edge avoids visiting columns twice in a
            // narrow mask: with w = 15 and n = 10 the first loop covers 0 to 9 and this one starts
            // at 10, not 5.
            for (int64_t X = w - edge > edge ? w - edge : edge; X < w; ++X) put(X);
        }
    }
    return TRUE;
}

BOOL CPXImgOverlay::OverlayTextMask8Bit(uint8_t* image, uint32_t width, uint32_t height, uint32_t stride,
                                        const uint8_t* mask, uint32_t maskWidth, uint32_t maskHeight,
                                        uint32_t maskStride, int32_t x, int32_t y, uint32_t paletteCount,
                                        const RGBQUAD* palette, const TextMaskColorEntry* entries) {
    error = 0;
    OperationScope scope;
    // The palette holds at most 256 entries; a larger count is refused
    // rather than read past the table.
    if (!image || !mask || static_cast<const void*>(image) == mask || !palette || paletteCount > 256 || !entries) {
        error = PX_ERR_BADARG;
        return FALSE;
    }
    const px::OverlayArea area = px::OverlapOf(width, height, maskWidth, maskHeight, x, y);
    if (area.Empty()) return TRUE;
    RGBQUAD pal[256] = {};  // indices past the count read as black
    // The copy has a full 256 entries, so any image byte can index it, even one at or above
    // paletteCount.
    if (paletteCount) std::memcpy(pal, palette, paletteCount * sizeof(RGBQUAD));
    CPXImgColorMatch matcher;
    matcher.SetPalette(pal, paletteCount);
    // The result depends only on the image index and the mask bit: each of
    // the 512 pairs is matched once.
    int32_t memo[2][256];
    // Filling with 0xFF bytes makes every entry -1, the mark for a pair not matched yet.
    std::memset(memo, 0xFF, sizeof memo);
    error = px::ForEachAreaRow(area, [&](int32_t Y) {
        uint8_t* d = px::RowAt(image, stride, Y);
        const uint8_t* m = px::RowAt(mask, maskStride, static_cast<int64_t>(Y) - y);
        for (int64_t X = area.left; X < area.right; ++X) {
            const uint32_t bit = MaskBit(m, X - x);
            int32_t& out = memo[bit][d[X]];
            if (out < 0) {
                const TextMaskColorEntry& e = entries[bit];
                const RGBQUAD& p = pal[d[X]];
                // The pixel's palette colour is blended with the entry chosen by the mask bit,
                // weighted by the entry's alpha, and the nearest palette index is stored. Palette
                // and entries do not change during the call, so the memo stays valid for all rows.
                out = static_cast<int32_t>(matcher.FindClosestColor(MaskBlend(p.rgbRed, e.red, e.alpha),
                                                                    MaskBlend(p.rgbGreen, e.green, e.alpha),
                                                                    MaskBlend(p.rgbBlue, e.blue, e.alpha)));
            }
            d[X] = static_cast<uint8_t>(out);
        }
    });
    return error == 0;
}

BOOL CPXImgOverlay::OverlayTextMaskRGB(CPXImgBufExtern<unsigned char>* image,
                                       const CPXImgBufExternConst<unsigned char>* mask, int32_t x, int32_t y,
                                       const TextMaskColorEntry* entries, uint32_t flags) {
    error = 0;
    // Only what the overlap needs is checked here. The entries, channel count and data pointers
    // are checked in TextMaskRGBRows, so they go unexamined when the overlap is empty.
    if (!image || !mask) {
        error = PX_ERR_BADARG;
        return FALSE;
    }
    const px::OverlayArea area = px::OverlapOf(image->width, image->height, mask->width, mask->height, x, y);
    if (area.Empty()) return TRUE;
    // Raised for the whole run: the rows report per row on the calling
    // thread, and the pool reports the bands' mean progress.
    OperationScope scope;
    error = px::RunBanded(flags, area.Columns(), area.Rows(), [&](const RECT& band) -> uint32_t {
        // Bands count from the overlap's corner, while the rows function expects image
        // coordinates. With area.top = 10, band rows 0 to 50 become 10 to 60.
        RECT moved = band;
        OffsetRect(&moved, area.left, area.top);
        // The free function is called rather than OverlayTextMaskRGBRows, which would have each
        // band write the object's error member and raise its own operation scope.
        return TextMaskRGBRows(image, mask, x, y, entries, flags, &moved);
    });
    return error == 0;
}

// Paints one band on its own, for a caller that does the splitting. The band is in image
// coordinates, and a null band means the whole overlap.
BOOL CPXImgOverlay::OverlayTextMaskRGBRows(CPXImgBufExtern<unsigned char>* image,
                                           const CPXImgBufExternConst<unsigned char>* mask, int32_t x, int32_t y,
                                           const TextMaskColorEntry* entries, uint32_t flags, const RECT* band) {
    error = 0;
    OperationScope scope;
    error = TextMaskRGBRows(image, mask, x, y, entries, flags, band);
    return error == 0;
}

// The image must have four bytes per pixel, as the row code steps by 4 without checking. Unlike
// the other text masks here, this one holds a coverage byte per pixel, used directly as the blend
// weight.
BOOL CPXImgOverlay::OverlayTextMaskAlpha(uint8_t* image, uint32_t width, uint32_t height, uint32_t stride,
                                         const uint8_t* mask, uint32_t maskWidth, uint32_t maskHeight,
                                         uint32_t maskStride, uint32_t colour, int32_t x, int32_t y, uint32_t flags) {
    error = 0;
    OperationScope scope;
    if (!image || !mask || static_cast<const void*>(image) == mask) {
        error = PX_ERR_BADARG;
        return FALSE;
    }
    const px::OverlayArea area = px::OverlapOf(width, height, maskWidth, maskHeight, x, y);
    if (area.Empty()) return TRUE;
    // Only the three colour bytes are used below; alpha comes from the coverage, never from the
    // colour word's fourth byte.
    const SplitColour c(colour, (flags & 1u) != 0);
    // Flag 2 wins over 8, and 8 over 16. Kind 2 blends the colours and keeps the alpha; kind 3,
    // the default, blends them and then stores the coverage as alpha.
    const int kind = (flags & 2u) ? 0 : (flags & 8u) ? 1 : (flags & 16u) ? 2 : 3;
    error = px::ForEachAreaRow(area, [&](int32_t Y) {
        uint8_t* d = px::RowAt(image, stride, Y) + static_cast<size_t>(area.left) * 4;
        const uint8_t* m = px::RowAt(mask, maskStride, static_cast<int64_t>(Y) - y) +
                           (static_cast<int64_t>(area.left) - x);
        for (uint32_t i = 0; i < area.Columns(); ++i, d += 4) {
            const uint8_t cov = m[i];
            // Handled before the zero test, so uncovered pixels are overwritten too, with the
            // colour and alpha 0.
            if (kind == 1) {  // colour and coverage everywhere
                d[0] = c.c[0];
                d[1] = c.c[1];
                d[2] = c.c[2];
                d[3] = cov;
                continue;
            }
            // A blend with weight 0 would not change the colours, but kinds 0 and 3 would go on to
            // store 0 as alpha and so erase the image around the glyphs.
            if (cov == 0) continue;
            if (kind == 0) {  // coverage into alpha only
                d[3] = cov;
                continue;
            }
            d[0] = MaskBlend(d[0], c.c[0], cov);
            d[1] = MaskBlend(d[1], c.c[1], cov);
            d[2] = MaskBlend(d[2], c.c[2], cov);
            if (kind == 3) d[3] = cov;
        }
    });
    return error == 0;
}
