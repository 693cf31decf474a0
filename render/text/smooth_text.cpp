// Smooth text: the text is rendered `factor` times larger and shrunk by box
// averaging, so that a hard-edged render gives graded edges. The box method
// renders the whole rectangle and lets DrawTextEx align and clip; the
// measured method renders a tight grey mask and places it like plain text.
#include <climits>

#include "compose/overlay_engine.h"
#include "core/buffer/row_ops.h"
#include "core/checked_size.h"
#include "core/thread_state.h"
#include "geometry/resize/resize_image.h"
#include "px6/px6_errors.h"
#include "render/text/text_render.h"

namespace px {

namespace {

// a * b as a positive int, false when it does not fit.
bool ScaledInt(int64_t a, uint32_t b, int32_t* out) {
    const int64_t v = a * static_cast<int64_t>(b);
    if (a != 0 && v / a != static_cast<int64_t>(b)) return false;
    // Negative products pass as well, which ScaledFont relies on: a LOGFONT height below zero asks
    // for a character height, and -12 times 4 must give -48. On failure *out is left unset.
    if (v > INT_MAX || v < INT_MIN) return false;
    *out = static_cast<int32_t>(v);
    return true;
}

// The font with its height times the factor (5 when it does not fit).
bool ScaledFont(const LOGFONTA& font, uint32_t factor, LOGFONTA* out, OperationStatus& st) {
    *out = font;
    int32_t h;
    if (!ScaledInt(font.lfHeight, factor, &h)) return SetError(st, PX_ERR_BADARG);
    // The other fields stay as copied. A zero lfWidth lets GDI choose a width that suits the new
    // height.
    out->lfHeight = h;
    return true;
}

uint32_t SwapRedBlue(uint32_t colour) {
    // The top byte and green stay in place: 0x80112233 becomes 0x80332211.
    return (colour & 0xFF00FF00u) | ((colour & 0xFFu) << 16) | ((colour >> 16) & 0xFFu);
}

// The keep-alpha flag counts only for 4-channel images; an RGB image gets mode 2 whatever the
// flags say.
uint32_t BlendMode(uint32_t channels, uint32_t flags) { return (channels == 4 && (flags & kTextKeepAlpha)) ? 0 : 2; }

// The mask must be packed, one byte per pixel, since maskWidth is also passed as its stride. The
// red and blue swap happens here, so callers hand over the colour as they received it.
bool Blend(uint8_t* image, uint32_t width, uint32_t height, uint32_t channels, uint32_t stride, const uint8_t* mask,
           uint32_t maskWidth, uint32_t maskHeight, uint32_t colour, int32_t x, int32_t y, uint32_t flags,
           OperationStatus& st) {
    if (flags & kTextSwapRedBlue) colour = SwapRedBlue(colour);
    CPXImgOverlay overlay;
    const bool ok = overlay.AlphaBlendColor(image, width, height, channels, stride, mask, maskWidth, maskHeight,
                                            maskWidth, colour, x, y, BlendMode(channels, flags));
    return ok ? true : SetError(st, overlay.error ? overlay.error : PX_ERR_UNSUPPORTED);
}

// Both masks are single-channel with packed rows, so each width doubles as the stride.
bool ShrinkMask(const uint8_t* source, uint32_t sourceWidth, uint32_t sourceHeight, uint8_t* dest,
                uint32_t destWidth, uint32_t destHeight, uint32_t flags, OperationStatus& st) {
    // The resize runs inside this operation and reports no progress.
    OperationScope depth;
    return ResizeImageTyped<uint8_t>(source, sourceWidth, sourceHeight, dest, 1, destWidth, destHeight, sourceWidth,
                                     destWidth, kResizeBox, flags, st);
}

}  // namespace

bool DrawSmoothTextInBox(uint8_t* image, uint32_t width, uint32_t height, uint32_t channels, uint32_t stride,
                         const void* text, const LOGFONTA* font, uint32_t factor, RECT rect, uint32_t format,
                         uint32_t flags, uint32_t colour, OperationStatus& st) {
    if (!image || !font || (channels != 3 && channels != 4)) return SetError(st, PX_ERR_BADARG);
    if (rect.left > rect.right || rect.top > rect.bottom) return SetError(st, PX_ERR_BADARG);
    // Null text counts as nothing to draw and succeeds, whereas DrawSmoothTextMeasured refuses it.
    if (!text || factor == 0 || TextLength(text, flags) == 0) return true;
    LOGFONTA big;
    if (!ScaledFont(*font, factor, &big, st)) return false;
    // Taken in 64 bits because right - left can overflow an int when the two have opposite signs.
    const int64_t boxWidth = static_cast<int64_t>(rect.right) - rect.left;
    const int64_t boxHeight = static_cast<int64_t>(rect.bottom) - rect.top;
    int32_t bigWidth, bigHeight;
    if (!ScaledInt(boxWidth, factor, &bigWidth) || !ScaledInt(boxHeight, factor, &bigHeight))
        return SetError(st, PX_ERR_BADARG);
    if (bigWidth == 0 || bigHeight == 0) return true;
    int32_t space = 0;
    // Measured with the unscaled font and without asking for the text box: only the space width is
    // needed, and it is already in final pixels. A space of 3 with factor 4 gives a margin of 3
    // and a bigMargin of 12.
    if (!MeasureText(text, *font, rect, nullptr, &space, format, flags, st)) return false;
    if (space < 0) return SetError(st, PX_ERR_BADARG);
    const uint32_t margin = static_cast<uint32_t>(space);
    int32_t bigMargin;
    if (!ScaledInt(margin, factor, &bigMargin)) return SetError(st, PX_ERR_BADARG);
    uint32_t renderWidth, renderHeight;
    PXArray<uint8_t> render;
    if (!RenderTextMask1Bit(text, big, static_cast<uint32_t>(bigWidth), static_cast<uint32_t>(bigHeight),
                            static_cast<uint32_t>(bigMargin), format, flags, &renderWidth, &renderHeight, &render,
                            true, st))
        return false;
    uint32_t bytes;
    if (!CheckedMul(renderWidth, renderHeight, &bytes)) return SetError(st, PX_ERR_BADARG);
    PXArray<uint8_t> grey;
    if (!grey.Resize(bytes) || !grey.Data()) return SetError(st, PX_ERR_OUTOFMEMORY);
    // Transparency goes in before the shrink, so the averaged edges come out already scaled and no
    // later pass is needed. A transparency of 0.5 gives 127.
    const uint8_t on = static_cast<uint8_t>(255.0 * ThreadTextTransparency());
    // Mask rows are padded to whole bytes: 100 pixels take 13 bytes.
    const uint32_t rowBytes = (renderWidth + 7) / 8;
    for (uint32_t r = 0; r < renderHeight; ++r) {
        uint8_t* row = grey.Data() + static_cast<size_t>(r) * renderWidth;
        UnpackRowTo8Bit(render.Data() + static_cast<size_t>(r) * rowBytes, renderWidth, 1, row);
        // Any nonzero unpacked value becomes the text level, so the result does not depend on
        // which value stands for a set bit.
        for (uint32_t i = 0; i < renderWidth; ++i) row[i] = row[i] ? on : 0;
    }
    // The 1-bit mask is no longer needed, and letting it go here keeps it from adding to the
    // memory of the small mask.
    render.Release();
    // The margin widens the mask on both sides but adds no rows: a 200 x 40 box with margin 3
    // gives a 206 x 40 mask.
    uint64_t smallWidth64 = static_cast<uint64_t>(boxWidth) + 2ull * margin;
    if (smallWidth64 > INT_MAX) return SetError(st, PX_ERR_BADARG);
    const uint32_t smallWidth = static_cast<uint32_t>(smallWidth64), smallHeight = static_cast<uint32_t>(boxHeight);
    uint32_t smallBytes;
    PXArray<uint8_t> small;
    if (!CheckedMul(smallWidth, smallHeight, &smallBytes)) return SetError(st, PX_ERR_BADARG);
    if (!small.Resize(smallBytes) || !small.Data()) return SetError(st, PX_ERR_OUTOFMEMORY);
    if (!ShrinkMask(grey.Data(), renderWidth, renderHeight, small.Data(), smallWidth, smallHeight, 14, st))
        return false;
    // The mask starts one margin left of the rectangle, so x may be negative: left 50 with margin
    // 3 gives 47.
    const int32_t x = static_cast<int32_t>(static_cast<int64_t>(rect.left) - margin);
    // In a bottom-up image the rectangle's last row comes first in memory. With height 480, top 10
    // and a box of 40 rows, the mask starts at row 480 - 40 - 10 = 430.
    const int32_t y = (flags & kTextBottomUp)
                          ? static_cast<int32_t>(static_cast<int64_t>(height) - boxHeight - rect.top)
                          : rect.top;
    return Blend(image, width, height, channels, stride, small.Data(), smallWidth, smallHeight, colour, x, y, flags,
                 st);
}

bool DrawSmoothTextMeasured(uint8_t* image, uint32_t width, uint32_t height, uint32_t channels, uint32_t stride,
                            const void* text, const LOGFONTA* font, RECT rect, uint32_t factor, uint32_t format,
                            uint32_t flags, uint32_t colour, OperationStatus& st) {
    if (rect.left > rect.right || rect.top > rect.bottom || !text || !font || !image)
        return SetError(st, PX_ERR_BADARG);
    if (channels != 3 && channels != 4) return SetError(st, PX_ERR_BADARG);
    // Nothing to draw is a success. Ruling out factor 0 here also protects the divisions by factor
    // further down.
    if (static_cast<int64_t>(rect.left) > width || static_cast<int64_t>(rect.top) > height || rect.right < 0 ||
        rect.bottom < 0 || TextLength(text, flags) == 0 || factor == 0)
        return true;
    // With DT_CALCRECT set, DrawTextEx would only measure and draw no text.
    format &= ~static_cast<uint32_t>(DT_CALCRECT);
    LOGFONTA big;
    if (!ScaledFont(*font, factor, &big, st)) return false;
    int32_t bigBoxWidth, bigBoxHeight;
    // Only the size is scaled while the corner stays put, and the sums are checked so that bigRect
    // cannot overflow. With factor 4, (100, 50)-(300, 90) becomes (100, 50)-(900, 210).
    if (!ScaledInt(static_cast<int64_t>(rect.right) - rect.left, factor, &bigBoxWidth) ||
        !ScaledInt(static_cast<int64_t>(rect.bottom) - rect.top, factor, &bigBoxHeight) ||
        static_cast<int64_t>(rect.left) + bigBoxWidth > INT_MAX ||
        static_cast<int64_t>(rect.top) + bigBoxHeight > INT_MAX)
        return SetError(st, PX_ERR_BADARG);
    const RECT bigRect{rect.left, rect.top, rect.left + bigBoxWidth, rect.top + bigBoxHeight};
    RECT measured{0, 0, 0, 0};
    int32_t space = 0;
    // Unlike the box method, this measures with the enlarged font, so the text box and the space
    // are both in enlarged pixels.
    if (!MeasureText(text, big, bigRect, &measured, &space, format, flags, st)) return false;
    const int64_t bigWidth = static_cast<int64_t>(measured.right) - measured.left;
    const int64_t bigHeight = static_cast<int64_t>(measured.bottom) - measured.top;
    if (bigWidth <= 0 || bigHeight <= 0 || space < 0) return true;
    if (bigWidth > INT_MAX || bigHeight > INT_MAX) return SetError(st, PX_ERR_BADARG);
    // Rounded down to whole final pixels and then scaled up again, so the rendered margin is an
    // exact multiple of the factor: a space of 14 with factor 4 gives margin 3 and bigMargin 12,
    // not 14.
    const uint32_t margin = static_cast<uint32_t>(space) / factor;
    int32_t bigMargin;
    if (!ScaledInt(margin, factor, &bigMargin)) return SetError(st, PX_ERR_BADARG);
    uint32_t renderWidth, renderHeight;
    PXArray<uint8_t> render;
    if (!RenderTextMask8Bit(text, big, static_cast<uint32_t>(bigWidth), static_cast<uint32_t>(bigHeight),
                            static_cast<uint32_t>(bigMargin), format, flags, &renderWidth, &renderHeight, &render,
                            st))
        return false;
    // A remainder is dropped from the size, not from the picture: a text 403 wide with factor 4
    // gets 100 columns, and the resize still takes in the full render.
    const uint32_t textWidth = static_cast<uint32_t>(bigWidth) / factor;
    const uint64_t smallWidth64 = static_cast<uint64_t>(textWidth) + 2ull * margin;
    const uint32_t smallHeight = static_cast<uint32_t>(bigHeight) / factor;
    if (smallWidth64 > INT_MAX) return SetError(st, PX_ERR_BADARG);
    const uint32_t smallWidth = static_cast<uint32_t>(smallWidth64);
    uint32_t smallBytes;
    PXArray<uint8_t> small;
    if (!CheckedMul(smallWidth, smallHeight, &smallBytes)) return SetError(st, PX_ERR_BADARG);
    if (smallBytes == 0 || !small.Resize(smallBytes) || !small.Data()) return SetError(st, PX_ERR_OUTOFMEMORY);
    if (!ShrinkMask(render.Data(), renderWidth, renderHeight, small.Data(), smallWidth, smallHeight, 0, st))
        return false;
    render.Release();
    int32_t x, y;
    // Alignment works in final pixels, with the text width and the margin passed separately.
    AlignTextBox(&x, &y, rect, static_cast<int32_t>(margin), static_cast<int32_t>(textWidth),
                 static_cast<int32_t>(smallHeight), format);
    // Replaces the y just computed, so it has to follow AlignTextBox.
    if (flags & kTextBottomUp) y = static_cast<int32_t>(static_cast<int64_t>(height) - smallHeight - rect.top);
    uint32_t maskWidth = smallWidth, maskHeight = smallHeight;
    if (!(format & DT_NOCLIP)) {
        RECT clipped;
        PXArray<uint8_t> part;
        // Returns an error code rather than a bool, with 0 for success.
        const uint32_t code = ClipTextMask8Bit(x, y, ClipRectInRows(rect, height, flags), &clipped, small,
                                               smallWidth, smallHeight, &part);
        if (code) return SetError(st, code);
        // From here small holds the clipped mask, so x, y and both mask sizes must change with it;
        // the old width would be the wrong stride for the new rows.
        small.SwapStorage(part);
        x = AlignClippedTextBox(rect, clipped, format);
        y = clipped.top;  // as the plain text: rows cut at the top move the mask down
        maskWidth = static_cast<uint32_t>(clipped.right - clipped.left);
        maskHeight = static_cast<uint32_t>(clipped.bottom - clipped.top);
    }
    // The mask was rendered at full strength, so transparency is applied here, after clipping, to
    // the rows and columns that are left.
    ScaleMaskByTransparency(small.Data(), maskWidth, maskHeight, maskWidth, ThreadTextTransparency());
    return Blend(image, width, height, channels, stride, small.Data(), maskWidth, maskHeight, colour, x, y, flags, st);
}

}  // namespace px
