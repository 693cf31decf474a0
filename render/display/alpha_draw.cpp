// R, G, B, A rows alpha-blended onto what a DC shows: the DC's area is read
// into R, G, B rows, the image blended onto them by its own alpha, and the
// result made into a bitmap and blitted back. The scaled form resizes the
// image bilinearly first.
#include "compose/overlay_engine.h"
#include "core/bitmap/bitmap_handles.h"
#include "core/bitmap/gdi_scope.h"
#include "core/checked_size.h"
#include "core/containers.h"
#include "core/scratch_alloc.h"
#include "geometry/resize/resize_image.h"
#include "render/display/display_draw.h"

namespace {

// Flags bits the composed rows' bitmap takes (red/blue exchange, bottom-up).
constexpr uint32_t kBitmapFlags = kRgbSourceBgr | kRgbSourceBottomUp;

// The drawn length of a side: length x scale truncated toward zero; 0 for
// a scale that is not positive or not a number; false when it does not fit
// in 32 bits.
bool ScaledLength(uint32_t length, double scale, uint32_t* out) {
    const double v = static_cast<double>(length) * scale;
    if (!(v >= 1.0)) {
        *out = 0;
        return true;
    }
    if (v >= 4294967296.0) return false;
    *out = static_cast<uint32_t>(v);
    return true;
}

// Reads the DC's area (x, y, width, height) into `background` (R, G, B
// rows, stride width x 3).
bool ReadBackground(HDC dc, int32_t x, int32_t y, uint32_t width, uint32_t height, uint8_t* background,
                    OperationStatus& st) {
    return DCToRGB(st, dc, x, y, static_cast<int32_t>(width), static_cast<int32_t>(height), background) != FALSE;
}

// Blends `image` (R, G, B, A rows) onto `background` and draws the result
// at (x, y).
bool ComposeOnDC(HDC dc, uint8_t* background, const uint8_t* image, uint32_t width, uint32_t height,
                 uint32_t imageStride, int32_t x, int32_t y, HPALETTE palette, uint32_t blendFlags,
                 uint32_t bitmapFlags, OperationStatus& st) {
    {
        CPXImgOverlay overlay;
        CPXImgBufExtern<unsigned char> bottom = px::MakeView(background, width, height, 3, width * 3);
        CPXImgBufExternConst<unsigned char> top = px::MakeConstView(image, width, height, 4, imageStride);
        if (!overlay.AlphaBlendRGBA(&bottom, &top, 0, 0, 1.0, 0, blendFlags)) return px::SetError(st, overlay.error);
    }
    px::GdiObject<HBITMAP> bitmap(RGBToHBITMAP(st, background, width, height, width * 3, palette, bitmapFlags, dc));
    if (!bitmap) return false;
    return BlitHBITMAPToDC(dc, bitmap.Get(), x, y, 0, 0, static_cast<int32_t>(width), static_cast<int32_t>(height),
                           palette, st);
}

}  // namespace

namespace px {

bool DrawRGBARows(HDC dc, const uint8_t* pixels, uint32_t width, uint32_t height, uint32_t stride, int32_t x,
                  int32_t y, HPALETTE palette, uint32_t flags, OperationStatus& st) {
    if (!pixels || !dc) return SetError(st, PX_ERR_BADARG);
    uint32_t bytes;
    if (!CheckedProduct32(width, 3, height, &bytes)) return SetError(st, PX_ERR_BADARG);
    if (bytes == 0) return false;  // nothing to draw: false, no error
    PXArray<uint8_t> background;
    if (!ScratchResize(background, bytes)) return SetError(st, PX_ERR_OUTOFMEMORY);
    if (!ReadBackground(dc, x, y, width, height, background.Data(), st)) return false;
    return ComposeOnDC(dc, background.Data(), pixels, width, height, stride, x, y, palette, flags,
                       flags & kBitmapFlags, st);
}

bool DrawRGBAScaledRows(HDC dc, const uint8_t* pixels, uint32_t width, uint32_t height, uint32_t stride, int32_t x,
                        int32_t y, double scale, HPALETTE palette, uint32_t flags, OperationStatus& st) {
    if (!pixels || !dc) return SetError(st, PX_ERR_BADARG);
    uint32_t scaledWidth, scaledHeight, backgroundBytes, scaledBytes;
    if (!ScaledLength(width, scale, &scaledWidth) || !ScaledLength(height, scale, &scaledHeight) ||
        !CheckedProduct32(scaledWidth, 3, scaledHeight, &backgroundBytes) ||
        !CheckedProduct32(scaledWidth, 4, scaledHeight, &scaledBytes))
        return SetError(st, PX_ERR_BADARG);
    if (backgroundBytes == 0) return false;  // a size truncated to 0: false, no error
    PXArray<uint8_t> background, scaled;
    if (!ScratchResize(background, backgroundBytes) || !ScratchResize(scaled, scaledBytes))
        return SetError(st, PX_ERR_OUTOFMEMORY);
    if (!ReadBackground(dc, x, y, scaledWidth, scaledHeight, background.Data(), st)) return false;
    if (!ResizeImageTyped<uint8_t>(pixels, width, height, scaled.Data(), 4, scaledWidth, scaledHeight, stride,
                                   scaledWidth * 4, kResizeBilinear, 0, st))
        return false;
    return ComposeOnDC(dc, background.Data(), scaled.Data(), scaledWidth, scaledHeight, scaledWidth * 4, x, y,
                       palette, 0, flags & kBitmapFlags, st);
}

}  // namespace px
