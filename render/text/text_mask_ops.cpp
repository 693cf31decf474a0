// Placing, clipping and scaling text masks, and the thread's transparency.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "colour/lut.h"
#include "core/checked_size.h"
#include "core/buffer/byte_buffer_ops.h"
#include "core/thread_state.h"
#include "px6/px6_errors.h"
#include "render/text/text_render.h"

namespace px {

// The margin is taken off x so that the text, not the mask's edge, lines up with rect. For rect 10
// to 110, width 60 and margin 4, centring gives x = 26 and right alignment 46, which puts the text
// at 30 and 50.
void AlignTextBox(int32_t* x, int32_t* y, const RECT& rect, int32_t margin, int32_t width, int32_t height,
                  uint32_t format) {
    // 64-bit arithmetic, then back to 32 bits: the C division truncates
    // toward zero as the placement wants.
    int64_t nx = static_cast<int64_t>(rect.left) - margin, ny = rect.top;
    // DT_CENTER wins when DT_RIGHT is set too. For text wider than rect the difference is
    // negative: width 105 in 100 gives -5 / 2 = -2.
    if (format & DT_CENTER)
        nx = (static_cast<int64_t>(rect.right) - rect.left - width) / 2 - margin + rect.left;
    else if (format & DT_RIGHT)
        nx = static_cast<int64_t>(rect.right) - margin - width;
    // Vertical alignment counts only with DT_SINGLELINE, as in DrawText itself; other text stays
    // at rect.top. DT_BOTTOM wins over DT_VCENTER.
    if (format & DT_SINGLELINE) {
        if (format & DT_BOTTOM)
            ny = static_cast<int64_t>(rect.bottom) - height;
        else if (format & DT_VCENTER)
            ny = (static_cast<int64_t>(rect.bottom) - rect.top - height) / 2 + rect.top;
    }
    *x = static_cast<int32_t>(nx);
    *y = static_cast<int32_t>(ny);
}

// Only the width of clipped is used, not its position. With rect 10 to 110 and a clipped width of
// 40, centring gives 40 and right alignment 70.
int32_t AlignClippedTextBox(const RECT& rect, const RECT& clipped, uint32_t format) {
    const int64_t clippedWidth = static_cast<int64_t>(clipped.right) - clipped.left;
    if (format & DT_CENTER)
        return static_cast<int32_t>(rect.left + ((static_cast<int64_t>(rect.right) - rect.left) - clippedWidth) / 2);
    if (format & DT_RIGHT) return static_cast<int32_t>(rect.right - clippedWidth);
    return rect.left;
}

namespace {

// The part of the mask box at (x, y) inside rect; false when none.
bool ClipBox(int32_t x, int32_t y, const RECT& rect, uint32_t w, uint32_t h, RECT* clipped) {
    // The edges are computed in 64 bits because x + w can pass the 32-bit range. After clipping to
    // rect they fit a LONG again.
    const int64_t l = std::max<int64_t>(x, rect.left), t = std::max<int64_t>(y, rect.top);
    const int64_t r = std::min<int64_t>(static_cast<int64_t>(x) + w, rect.right);
    const int64_t b = std::min<int64_t>(static_cast<int64_t>(y) + h, rect.bottom);
    // Right and bottom edges are exclusive, so a mask that merely touches rect, or has no width or
    // height, counts as outside.
    if (l >= r || t >= b) {
        *clipped = RECT{0, 0, 0, 0};
        return false;
    }
    *clipped = RECT{static_cast<LONG>(l), static_cast<LONG>(t), static_cast<LONG>(r), static_cast<LONG>(b)};
    return true;
}

uint32_t ClipMask(int32_t x, int32_t y, const RECT& rect, RECT* clipped, const PXArray<uint8_t>& source,
                  uint32_t sourceWidth, uint32_t sourceHeight, PXArray<uint8_t>* dest, bool oneBit) {
    if (!clipped || !dest || !source.Data()) return PX_ERR_BADARG;
    if (!ClipBox(x, y, rect, sourceWidth, sourceHeight, clipped)) return PX_ERR_OUTOFMEMORY;
    const uint32_t w = static_cast<uint32_t>(clipped->right - clipped->left);
    const uint32_t h = static_cast<uint32_t>(clipped->bottom - clipped->top);
    // The offset of the kept part inside the mask. A 20-pixel mask at x = -4 in a rect from 0 to
    // 10 keeps 10 pixels from mask column 4; as 1-bit rows that is 2 bytes out of 3. ClipBox
    // guarantees that the offsets are not negative and that w and h are at least 1.
    const uint32_t left = static_cast<uint32_t>(static_cast<int64_t>(clipped->left) - x);
    const uint32_t top = static_cast<uint32_t>(static_cast<int64_t>(clipped->top) - y);
    const uint32_t rowBytes = oneBit ? (w + 7) / 8 : w;
    const uint32_t sourceRowBytes = oneBit ? (sourceWidth + 7) / 8 : sourceWidth;
    uint32_t bytes;
    if (!CheckedMul(rowBytes, h, &bytes) || !dest->Resize(bytes) || !dest->Data()) return PX_ERR_OUTOFMEMORY;
    // Cleared first so that the unused bits at the end of a 1-bit row do not hold leftover data.
    std::memset(dest->Data(), 0, bytes);
    // Callers get a plain code instead of a status object, so the crop's error is collected
    // locally and returned.
    OperationStatus st;
    if (oneBit)
        Crop1Bit(source.Data(), dest->Data(), sourceWidth, sourceHeight, left, top, w, h, sourceRowBytes, rowBytes, st);
    else
        CropImage(source.Data(), dest->Data(), sourceWidth, sourceHeight, 1, left, top, w, h, sourceRowBytes,
                  rowBytes, st);
    return st.error;
}

}  // namespace

uint32_t ClipTextMask1Bit(int32_t x, int32_t y, const RECT& rect, RECT* clipped, const PXArray<uint8_t>& source,
                          uint32_t sourceWidth, uint32_t sourceHeight, PXArray<uint8_t>* dest) {
    return ClipMask(x, y, rect, clipped, source, sourceWidth, sourceHeight, dest, true);
}

uint32_t ClipTextMask8Bit(int32_t x, int32_t y, const RECT& rect, RECT* clipped, const PXArray<uint8_t>& source,
                          uint32_t sourceWidth, uint32_t sourceHeight, PXArray<uint8_t>* dest) {
    return ClipMask(x, y, rect, clipped, source, sourceWidth, sourceHeight, dest, false);
}

// The flip swaps the two edges: at height 100, rows 10 to 30 become 70 to 90, so top stays above
// bottom. Extreme coordinates are clamped to the LONG range instead of wrapping.
RECT ClipRectInRows(const RECT& rect, uint32_t height, uint32_t flags) {
    if (!(flags & kTextBottomUp)) return rect;
    auto clampLong = [](int64_t v) { return static_cast<LONG>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
    return RECT{rect.left, clampLong(static_cast<int64_t>(height) - rect.bottom), rect.right,
                clampLong(static_cast<int64_t>(height) - rect.top)};
}

void ScaleMaskByTransparency(uint8_t* mask, uint32_t width, uint32_t height, uint32_t stride, double transparency) {
    if (transparency == 1.0 || !mask) return;
    uint8_t table[256];
    // The products must fit a byte, so the transparency has to lie between 0 and 1. At 0.5 a full
    // 255 becomes 127.
    for (int i = 0; i < 256; ++i) table[i] = static_cast<uint8_t>(static_cast<double>(i) * transparency);
    // Silent: only the compositing that follows reports progress.
    OperationScope depth;
    OperationStatus st;
    ApplyLutToChannel<uint8_t>(mask, width, height, 1, stride, table, 0, st);
}

double ThreadTextTransparency() {
    const ThreadState* ts = GetThreadState();
    return ts ? ts->textTransparency : 1.0;
}

// Truncates just as the table in ScaleMaskByTransparency does, so at 0.5 this alpha and a scaled
// full mask byte are both 127.
uint8_t TransparencyAlpha() { return static_cast<uint8_t>(255.0 * ThreadTextTransparency()); }

}  // namespace px
