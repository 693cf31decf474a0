// Blends through masks and alpha bytes: a colour through an 8-bit mask
// (AlphaBlendColor), a gray+alpha overlay (AlphaBlend8BitGray), an RGB
// image through a mask with an opacity (AlphaBlendRGB) and a colour by the
// pixel's own alpha (AlphaBlendSolidColor). All in place on the calling
// thread, integer arithmetic with truncating division by 255, progress per
// row. The sizes, strides and pixel sizes are checked before anything is
// read.
#include <cstdint>
#include <utility>

#include "compose/alpha_blend.h"
#include "compose/overlay_clip.h"
#include "compose/overlay_engine.h"
#include "core/row_loop.h"
#include "core/simd.h"
#include "core/thread_state.h"
#include "px6/px6_errors.h"

namespace px {

// Handles rows when SSE4.1 is not picked, and the last count % 16 pixels of ColourMaskRowSse41.
// The mask 0 and 255 branches are shortcuts only: the formula gives p * 255 / 255 = p and c * 255
// / 255 = c, so the bytes match the vector code, which has no such branches.
void ColourMaskRowScalar(uint8_t* pixels, const uint8_t* mask, uint32_t count, uint32_t colour) {
    const uint8_t c[3] = {static_cast<uint8_t>(colour), static_cast<uint8_t>(colour >> 8),
                          static_cast<uint8_t>(colour >> 16)};
    for (uint32_t i = 0; i < count; ++i, pixels += 3) {
        const uint32_t m = mask[i];
        if (m == 0) continue;
        // With pixel byte 200, colour byte 100 and m = 128 the sum is 200 * 127 + 100 * 128 =
        // 38200, and 38200 / 255 truncates to 149. The two weights add up to 255, so the sum stays
        // within 65025 and the quotient fits a byte.
        for (int k = 0; k < 3; ++k)
            pixels[k] = m == 255 ? c[k] : static_cast<uint8_t>(Div255(pixels[k] * (255 - m) + c[k] * m));
    }
}

}  // namespace px

bool AlphaBlendColorRowSSE(uint32_t* error, uint8_t* pixels, const uint8_t* mask, uint32_t count, uint32_t colour) {
    uint32_t ignored = 0;
    // A null error pointer is redirected to a local, so the failure paths can write through it
    // without a test. On success *error is left as the caller had it.
    if (!error) error = &ignored;
    // Tested before the pointers, so a null row on a machine without SSE4.1 reports PX_ERR_NOSIMD
    // and not PX_ERR_BADARG.
    if (!px::SimdAvailable(px::SimdKind::kColourBlendRow)) {
        *error = PX_ERR_NOSIMD;
        return false;
    }
    if (!pixels || !mask) {
        *error = PX_ERR_BADARG;
        return false;
    }
    px::ColourMaskRowSse41(pixels, mask, count, colour);
    return true;
}

namespace {

// Moves p toward v by m / 255: m = 0 returns p, m = 255 returns v. All three arguments must be 0
// to 255, otherwise 255 - m wraps or the cast drops bits.
inline uint8_t Toward(uint32_t p, uint32_t v, uint32_t m) {
    return static_cast<uint8_t>(px::Div255(p * (255 - m) + v * m));
}

// Rows of `width` items of `itemSize` bytes fit `stride` apart (one row
// needs no stride).
inline bool RowsFit(uint32_t width, uint32_t height, uint32_t itemSize, uint32_t stride) {
    // The product is taken in 64 bits because it can wrap in 32: a width of 0x40000000 with 4-byte
    // items would come out as 0 and pass for any stride.
    return height <= 1 || static_cast<uint64_t>(width) * itemSize <= stride;
}

inline bool IsEmpty(const RECT& r) {
    return r.right <= r.left || r.bottom <= r.top;
}

// Splits the colour into c[0..3]; flags bit 0 exchanges c0 and c2.
void SplitColour(uint32_t colour, uint32_t flags, uint8_t c[4]) {
    // Lowest byte first: 0x80112233 gives c = 33, 22, 11, 80 in hex, and the exchange then makes
    // it 11, 22, 33, 80. c[3] takes no part in the exchange; only alpha treatments 1 and 2 read
    // it.
    for (int i = 0; i < 4; ++i) c[i] = static_cast<uint8_t>(colour >> (8 * i));
    if (flags & 1) std::swap(c[0], c[2]);
}

// The alpha treatment of 4-byte pixels: the highest of flags bits 1-5.
uint32_t AlphaTreatment(uint32_t flags) {
    // Searching downward makes the higher bit win: flags 0x14 has bits 2 and 4 set and yields 4.
    // Bit 0 is not examined, as it belongs to SplitColour. A result of 0 means the pixel's alpha
    // byte is kept.
    for (uint32_t t = 5; t >= 1; --t)
        if (flags & (1u << t)) return t;
    return 0;
}

// Treatment 4 overwrites colour and alpha whatever m is, even 0. Treatment 5 blends the colour
// with a weight corrected for the pixel's alpha. The others blend the colour by m; then 1 blends
// the alpha toward c[3], while 2 and 3 replace it with c[3] or m, but only where m is not 0.
void BlendColourPixel4(uint8_t* p, uint32_t m, const uint8_t c[4], uint32_t treatment) {
    switch (treatment) {
        case 4:
            p[0] = c[0], p[1] = c[1], p[2] = c[2], p[3] = static_cast<uint8_t>(m);
            return;
        case 5: {
            const uint32_t a = p[3];
            if (a == 0) return;
            // a2 is the alpha of m laid over a, and w is the share of the new colour in it. For a
            // = 128 and m = 128, a2 = 63 + 128 = 191 and w = 32640 / 191 = 170. Since a2 is at
            // least m, w never exceeds 255. The alpha byte itself is not written here.
            const uint32_t a2 = px::Div255((255 - m) * a) + m;
            const uint32_t w = a2 ? (m * 255) / a2 : 0;
            for (int k = 0; k < 3; ++k) p[k] = Toward(p[k], c[k], w);
            return;
        }
        default: break;
    }
    for (int k = 0; k < 3; ++k) p[k] = Toward(p[k], c[k], m);
    if (treatment == 1) p[3] = Toward(p[3], c[3], m);
    else if (treatment == 2 && m != 0) p[3] = c[3];
    else if (treatment == 3 && m != 0) p[3] = static_cast<uint8_t>(m);
}

}  // namespace

BOOL CPXImgOverlay::AlphaBlendColor(uint8_t* image, uint32_t width, uint32_t height, uint32_t bytesPerPixel,
                                    uint32_t stride, const uint8_t* mask, uint32_t maskWidth, uint32_t maskHeight,
                                    uint32_t maskStride, uint32_t colour, int32_t x, int32_t y, uint32_t flags) {
    error = 0;
    OperationScope scope;
    if (!image || !mask || (bytesPerPixel != 1 && bytesPerPixel != 3 && bytesPerPixel != 4) ||
        !RowsFit(width, height, bytesPerPixel, stride) || !RowsFit(maskWidth, maskHeight, 1, maskStride)) {
        error = PX_ERR_BADARG;
        return FALSE;
    }
    const RECT r = ClipOverlayRect(width, height, maskWidth, maskHeight, x, y);
    // A mask that misses the image is not an error: nothing is drawn and the call succeeds.
    if (IsEmpty(r)) return TRUE;
    uint8_t c[4];
    SplitColour(colour, flags, c);
    // Packed again after SplitColour, so the 3-byte row functions see the exchanged channel order
    // too.
    const uint32_t packed = c[0] | (c[1] << 8) | (c[2] << 16);
    const uint32_t treatment = AlphaTreatment(flags);
    const auto count = static_cast<uint32_t>(r.right - r.left);
    // First mask column that meets the image: with x = -10 and r.left = 0 it is 10. Widening to 64
    // bits first keeps the subtraction from overflowing for extreme x.
    const size_t maskColumn = static_cast<size_t>(static_cast<int64_t>(r.left) - x);
    const px::ColourMaskRowFn rgbRow =
        px::PickRowFn(px::SimdKind::kColourBlendRow, px::ColourMaskRowSse41, px::ColourMaskRowScalar);
    OperationStatus st;
    px::ForEachRow(static_cast<uint32_t>(r.bottom - r.top), st, [&](uint32_t i) {
        const int64_t Y = r.top + static_cast<int64_t>(i);
        uint8_t* p = px::RowAt(image, stride, static_cast<size_t>(Y)) + static_cast<size_t>(r.left) * bytesPerPixel;
        const uint8_t* m = px::RowAt(mask, maskStride, static_cast<size_t>(Y - y)) + maskColumn;
        // Leaves only this row's lambda, not the method. Pixels of 3 bytes have no alpha, so the
        // treatment plays no part.
        if (bytesPerPixel == 3) return rgbRow(p, m, count, packed);
        // One-byte images use c[0] alone, which is the third colour byte when flags bit 0 is set.
        for (uint32_t X = 0; X < count; ++X, p += bytesPerPixel) {
            if (bytesPerPixel == 1)
                p[0] = Toward(p[0], c[0], m[X]);
            else
                BlendColourPixel4(p, m[X], c, treatment);
        }
    });
    error = st.error;
    return error == 0;
}

BOOL CPXImgOverlay::AlphaBlend8BitGray(uint8_t* image, uint32_t width, uint32_t height, uint32_t stride,
                                       const uint8_t* overlay, uint32_t overlayWidth, uint32_t overlayHeight,
                                       uint32_t overlayStride, int32_t x, int32_t y, uint32_t flags) {
    error = 0;
    OperationScope scope;
    // With flags bit 0 set the image has two bytes per pixel; the first is blended and the second
    // is stepped over unchanged.
    const uint32_t step = (flags & 1) ? 2 : 1;
    if (!image || !overlay || image == overlay || !RowsFit(width, height, step, stride) ||
        !RowsFit(overlayWidth, overlayHeight, 2, overlayStride)) {
        error = PX_ERR_BADARG;
        return FALSE;
    }
    const RECT r = ClipOverlayRect(width, height, overlayWidth, overlayHeight, x, y);
    if (IsEmpty(r)) return TRUE;
    const auto count = static_cast<uint32_t>(r.right - r.left);
    const size_t column = static_cast<size_t>(static_cast<int64_t>(r.left) - x) * 2;
    OperationStatus st;
    px::ForEachRow(static_cast<uint32_t>(r.bottom - r.top), st, [&](uint32_t i) {
        const int64_t Y = r.top + static_cast<int64_t>(i);
        uint8_t* d = px::RowAt(image, stride, static_cast<size_t>(Y)) + static_cast<size_t>(r.left) * step;
        const uint8_t* o = px::RowAt(overlay, overlayStride, static_cast<size_t>(Y - y)) + column;
        // Each overlay pixel is a gray value followed by its weight, hence the step of 2 and the
        // doubled column offset.
        for (uint32_t X = 0; X < count; ++X, d += step, o += 2) *d = Toward(*d, o[0], o[1]);
    });
    error = st.error;
    return error == 0;
}

BOOL CPXImgOverlay::AlphaBlendRGB(uint8_t* image, uint32_t width, uint32_t height, uint32_t stride,
                                  const uint8_t* source, uint32_t sourceWidth, uint32_t sourceHeight,
                                  uint32_t sourceStride, const uint8_t* mask, int32_t x, int32_t y, double opacity) {
    error = 0;
    OperationScope scope;
    if (!image || !source || !mask || image == source || !RowsFit(width, height, 3, stride) ||
        !RowsFit(sourceWidth, sourceHeight, 3, sourceStride)) {
        error = PX_ERR_BADARG;
        return FALSE;
    }
    const RECT r = ClipOverlayRect(width, height, sourceWidth, sourceHeight, x, y);
    if (IsEmpty(r)) return TRUE;
    const bool full = opacity == 1.0;
    uint8_t table[256];
    // The negated test also sends NaN to 0, since every comparison with NaN is false; converting a
    // NaN product to a byte would be undefined.
    const double a = !(opacity > 0.0) ? 0.0 : (opacity > 1.0 ? 1.0 : opacity);
    // Scaled weights are truncated: at opacity 0.5 a mask byte of 255 becomes 127.
    for (int i = 0; i < 256; ++i) table[i] = static_cast<uint8_t>(i * a);
    const auto count = static_cast<uint32_t>(r.right - r.left);
    const size_t column = static_cast<size_t>(static_cast<int64_t>(r.left) - x);
    OperationStatus st;
    px::ForEachRow(static_cast<uint32_t>(r.bottom - r.top), st, [&](uint32_t i) {
        const int64_t Y = r.top + static_cast<int64_t>(i);
        const auto sourceRow = static_cast<size_t>(Y - y);
        uint8_t* d = px::RowAt(image, stride, static_cast<size_t>(Y)) + static_cast<size_t>(r.left) * 3;
        const uint8_t* s = px::RowAt(source, sourceStride, sourceRow) + column * 3;
        // The mask has no stride of its own: its rows are packed at sourceWidth bytes and it
        // covers the same pixels as the source, so one row and column index serves both.
        const uint8_t* m = mask + sourceRow * sourceWidth + column;
        for (uint32_t X = 0; X < count; ++X, d += 3, s += 3) {
            const uint32_t w = full ? m[X] : table[m[X]];
            for (int k = 0; k < 3; ++k) d[k] = Toward(d[k], s[k], w);
        }
    });
    error = st.error;
    return error == 0;
}

BOOL CPXImgOverlay::AlphaBlendSolidColor(uint8_t* image, uint32_t width, uint32_t height, uint32_t stride,
                                         uint32_t colour, uint32_t flags) {
    error = 0;
    OperationScope scope;
    if (!image || !RowsFit(width, height, 4, stride)) {
        error = PX_ERR_BADARG;
        return FALSE;
    }
    uint8_t c[4];
    SplitColour(colour, flags, c);
    OperationStatus st;
    // A zero width asks for zero rows, so an image without pixels succeeds without any row being
    // visited.
    px::ForEachRow(width ? height : 0, st, [&](uint32_t Y) {
        uint8_t* p = px::RowAt(image, stride, Y);
        // The weight is read from p[3] for each channel, which works because k stops at 2 and the
        // alpha never changes. Pixels with alpha 0 keep their colour, those with 255 take c fully.
        for (uint32_t X = 0; X < width; ++X, p += 4)
            for (int k = 0; k < 3; ++k) p[k] = Toward(p[k], c[k], p[3]);
    });
    error = st.error;
    return error == 0;
}
