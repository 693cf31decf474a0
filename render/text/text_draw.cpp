// The plain text drawing into 1-bit, 8-bit, RGB and RGBA images: measure,
// render a mask of the measured box plus a space's margin on each side,
// place and clip it, composite it through the overlay engine.
#include <utility>

#include "compose/overlay_engine.h"
#include "core/img_buf.h"
#include "px6/px6_errors.h"
#include "render/text/text_render.h"

namespace px {

namespace {

// Masks smaller than this are composited without the worker pool.
constexpr uint64_t kPoolMaskPixels = 1u << 20;

// A mask ready to be composited at (x, y).
struct PlacedMask {
    PXArray<uint8_t> bits;
    uint32_t width = 0;
    uint32_t height = 0;
    int32_t x = 0;
    int32_t y = 0;
};

bool RectOutside(const RECT& rect, uint32_t width, uint32_t height) {
    return static_cast<int64_t>(rect.left) > width || static_cast<int64_t>(rect.top) > height || rect.right < 0 ||
           rect.bottom < 0;
}

// Steps 1 to 6 of every body; *drawn false when there is nothing to draw
// (a success).
bool PrepareMask(const uint8_t* image, uint32_t width, uint32_t height, const void* text, const LOGFONTA* font,
                 const RECT& rect, uint32_t format, uint32_t flags, PlacedMask* out, bool* drawn,
                 OperationStatus& st) {
    *drawn = false;
    if (!image || !text || !font || rect.left > rect.right || rect.top > rect.bottom)
        return SetError(st, PX_ERR_BADARG);
    if (RectOutside(rect, width, height) || TextLength(text, flags) == 0) return true;
    RECT measured{0, 0, 0, 0};
    int32_t space = 0;
    if (!MeasureText(text, *font, rect, &measured, &space, format, flags, st)) return false;
    const int64_t textWidth = static_cast<int64_t>(measured.right) - measured.left;
    const int64_t textHeight = static_cast<int64_t>(measured.bottom) - measured.top;
    if (textWidth < 0 || textHeight < 0 || textWidth > INT32_MAX || textHeight > INT32_MAX || space < 0)
        return SetError(st, PX_ERR_BADARG);
    const uint32_t margin = static_cast<uint32_t>(space);
    if (!RenderTextMask(text, *font, static_cast<uint32_t>(textWidth), static_cast<uint32_t>(textHeight), margin,
                        format, flags, &out->width, &out->height, &out->bits, st))
        return false;
    AlignTextBox(&out->x, &out->y, rect, static_cast<int32_t>(margin), static_cast<int32_t>(textWidth),
                 static_cast<int32_t>(textHeight), format);
    if (flags & kTextBottomUp)
        out->y = static_cast<int32_t>(static_cast<int64_t>(height) - out->height - rect.top);
    if (!(format & DT_NOCLIP)) {
        RECT clipped;
        PXArray<uint8_t> part;
        const RECT clipTo = ClipRectInRows(rect, height, flags);
        const uint32_t code =
            (flags & kTextGreyMask)
                ? ClipTextMask8Bit(out->x, out->y, clipTo, &clipped, out->bits, out->width, out->height, &part)
                : ClipTextMask1Bit(out->x, out->y, clipTo, &clipped, out->bits, out->width, out->height, &part);
        if (code) return SetError(st, code);
        out->bits.SwapStorage(part);
        out->x = AlignClippedTextBox(rect, clipped, format);
        // Rows cut off at the top move the mask down with them, so that the
        // clipped text stays inside the rectangle (rows of memory order for
        // bottom-up images).
        out->y = clipped.top;
        out->width = static_cast<uint32_t>(clipped.right - clipped.left);
        out->height = static_cast<uint32_t>(clipped.bottom - clipped.top);
    }
    *drawn = true;
    return true;
}

uint32_t SwapRedBlue(uint32_t colour) {
    return (colour & 0xFF00FF00u) | ((colour & 0xFFu) << 16) | ((colour >> 16) & 0xFFu);
}

// The pair of the two-colour mask overlays: nothing for mask bit 0, the
// colour's three bytes (byte 0 first) with `alpha` for bit 1.
void TextPair(uint32_t colour, uint8_t alpha, TextMaskColorEntry pair[2]) {
    pair[0] = TextMaskColorEntry{0, 0, 0, 0};
    pair[1].red = static_cast<uint8_t>(colour);
    pair[1].green = static_cast<uint8_t>(colour >> 8);
    pair[1].blue = static_cast<uint8_t>(colour >> 16);
    pair[1].alpha = alpha;
}

bool OverlayPair(uint8_t* image, uint32_t width, uint32_t height, uint32_t channels, uint32_t stride,
                 const PlacedMask& m, const TextMaskColorEntry pair[2], uint32_t mode, OperationStatus& st) {
    CPXImgBufExtern<unsigned char> view = MakeView(image, width, height, channels, stride);
    CPXImgBufExternConst<unsigned char> maskView = MakeConstView(m.bits.Data(), m.width, m.height, 1, (m.width + 7) / 8);
    // A mask of a line or a paragraph is composited on the calling thread:
    // handing it to the pool costs more than the blend.
    const uint32_t noPool = static_cast<uint64_t>(m.width) * m.height < kPoolMaskPixels ? 0x100000u : 0u;
    CPXImgOverlay overlay;
    const bool ok = overlay.OverlayTextMaskRGB(&view, &maskView, m.x, m.y, pair, mode | noPool);
    return ok ? true : SetError(st, overlay.error ? overlay.error : PX_ERR_UNSUPPORTED);
}

bool BlendGrey(uint8_t* image, uint32_t width, uint32_t height, uint32_t channels, uint32_t stride, PlacedMask& m,
               uint32_t colour, uint32_t mode, OperationStatus& st) {
    ScaleMaskByTransparency(m.bits.Data(), m.width, m.height, m.width, ThreadTextTransparency());
    CPXImgOverlay overlay;
    const bool ok = overlay.AlphaBlendColor(image, width, height, channels, stride, m.bits.Data(), m.width, m.height,
                                            m.width, colour, m.x, m.y, mode);
    return ok ? true : SetError(st, overlay.error ? overlay.error : PX_ERR_UNSUPPORTED);
}

}  // namespace

bool DrawTextOn1Bit(uint8_t* image, uint32_t width, uint32_t height, uint32_t stride, const void* text,
                    const LOGFONTA* font, const RECT& rect, uint32_t format, uint32_t flags, uint32_t colour,
                    OperationStatus& st) {
    PlacedMask m;
    bool drawn;
    flags &= ~kTextGreyMask;
    if (!PrepareMask(image, width, height, text, font, rect, format, flags, &m, &drawn, st) || !drawn)
        return st.error == 0;
    const uint32_t rowBytes = (m.width + 7) / 8;
    uint32_t paint = 3;  // a mask 1 sets the image bit
    if (colour == 0) {
        for (uint32_t i = 0; i < m.bits.Count(); ++i) m.bits.Data()[i] = static_cast<uint8_t>(~m.bits.Data()[i]);
        paint = 1;  // a mask 0 (the text, inverted) clears it
    }
    CPXImgOverlay overlay;
    if (!overlay.Overlay1Bit(image, width, height, stride, m.bits.Data(), m.width, m.height, rowBytes, m.x, m.y, paint))
        return SetError(st, overlay.error ? overlay.error : PX_ERR_UNSUPPORTED);
    return true;
}

bool DrawTextOn8Bit(uint8_t* image, uint32_t width, uint32_t height, uint32_t stride, const void* text,
                    const LOGFONTA* font, const RECT& rect, uint32_t format, uint32_t flags, uint32_t colourIndex,
                    const RGBQUAD* palette, uint32_t colourCount, OperationStatus& st) {
    // The palette is read at colourIndex: a missing palette or an index past
    // it is refused rather than read out of bounds.
    if (image && text && font && (!palette || colourIndex >= colourCount || colourCount > 256))
        return SetError(st, PX_ERR_BADARG);
    PlacedMask m;
    bool drawn;
    flags &= ~kTextGreyMask;
    if (!PrepareMask(image, width, height, text, font, rect, format, flags, &m, &drawn, st) || !drawn)
        return st.error == 0;
    TextMaskColorEntry pair[2];
    pair[0] = TextMaskColorEntry{0, 0, 0, 0};
    pair[1] = TextMaskColorEntry{palette[colourIndex].rgbBlue, palette[colourIndex].rgbGreen,
                                 palette[colourIndex].rgbRed, TransparencyAlpha()};
    CPXImgOverlay overlay;
    if (!overlay.OverlayTextMask8Bit(image, width, height, stride, m.bits.Data(), m.width, m.height,
                                     (m.width + 7) / 8, m.x, m.y, colourCount, palette, pair))
        return SetError(st, overlay.error ? overlay.error : PX_ERR_UNSUPPORTED);
    return true;
}

bool DrawTextOnRGB(uint8_t* image, uint32_t width, uint32_t height, uint32_t stride, const void* text,
                   const LOGFONTA* font, const RECT& rect, uint32_t format, uint32_t flags, uint32_t colour,
                   OperationStatus& st) {
    PlacedMask m;
    bool drawn;
    if (!PrepareMask(image, width, height, text, font, rect, format, flags, &m, &drawn, st) || !drawn)
        return st.error == 0;
    if (flags & kTextSwapRedBlue) colour = SwapRedBlue(colour);
    if (flags & kTextGreyMask) return BlendGrey(image, width, height, 3, stride, m, colour, 0, st);
    TextMaskColorEntry pair[2];
    TextPair(colour, TransparencyAlpha(), pair);
    return OverlayPair(image, width, height, 3, stride, m, pair, 0, st);
}

bool DrawTextOnRGBA(uint8_t* image, uint32_t width, uint32_t height, uint32_t stride, const void* text,
                    const LOGFONTA* font, const RECT& rect, uint32_t format, uint32_t flags, uint32_t colour,
                    OperationStatus& st) {
    PlacedMask m;
    bool drawn;
    if (!PrepareMask(image, width, height, text, font, rect, format, flags, &m, &drawn, st) || !drawn)
        return st.error == 0;
    if (flags & kTextSwapRedBlue) colour = SwapRedBlue(colour);
    const uint32_t treatment = flags & kTextAlphaTreatment;
    if (flags & kTextGreyMask) {
        static const uint32_t kModes[4] = {0, 2, 8, 16};
        ScaleMaskByTransparency(m.bits.Data(), m.width, m.height, m.width, ThreadTextTransparency());
        CPXImgOverlay overlay;
        if (!overlay.OverlayTextMaskAlpha(image, width, height, stride, m.bits.Data(), m.width, m.height, m.width,
                                          colour, m.x, m.y, kModes[treatment >> 3]))
            return SetError(st, overlay.error ? overlay.error : PX_ERR_UNSUPPORTED);
        return true;
    }
    const uint8_t topByte = static_cast<uint8_t>(colour >> 24);
    TextMaskColorEntry pair[2];
    switch (treatment) {
        case 0x8:
            TextPair(colour, topByte, pair);
            return OverlayPair(image, width, height, 4, stride, m, pair, 6, st);
        case 0x10:
            TextPair(colour, topByte, pair);
            return OverlayPair(image, width, height, 4, stride, m, pair, 8, st);
        case 0x18:
            TextPair(colour, TransparencyAlpha(), pair);
            return OverlayPair(image, width, height, 4, stride, m, pair, 16, st);
        default:
            // Colour and alpha: text pixels are blended toward the colour and
            // given the alpha; the other pixels of the mask box keep their
            // colour and alpha (the blend with alpha, then the alpha alone).
            TextPair(colour, TransparencyAlpha(), pair);
            if (!OverlayPair(image, width, height, 4, stride, m, pair, 16, st)) return false;
            return OverlayPair(image, width, height, 4, stride, m, pair, 6, st);
    }
}

}  // namespace px
