// Unscaled drawing onto a DC: a bitmap handle through a memory DC, and 1-bit,
// 8-bit and RGB rows made into a bitmap first.
#include <cstring>

#include "core/bitmap/bitmap_handles.h"
#include "core/bitmap/gdi_scope.h"
#include "core/dib/dib_builders.h"
#include "render/display/display_draw.h"

namespace {

// A palette selected into a DC (without realizing it), selected back on
// destruction.
class PlainPaletteSelection {
public:
    // SelectPalette returns the palette it displaced, or null on failure; in that case the
    // destructor has nothing to put back.
    PlainPaletteSelection(HDC dc, HPALETTE palette) : dc_(dc), old_(SelectPalette(dc, palette, FALSE)) {}
    // Not copyable, since a copy would restore the old palette a second time.
    PlainPaletteSelection(const PlainPaletteSelection&) = delete;
    PlainPaletteSelection& operator=(const PlainPaletteSelection&) = delete;
    ~PlainPaletteSelection() {
        if (old_) SelectPalette(dc_, old_, FALSE);
    }

private:
    HDC dc_;
    HPALETTE old_;
};

// Draws a bitmap that the call made and deletes it.
bool BlitOwnedBitmap(HDC dc, HBITMAP bitmap, uint32_t width, uint32_t height, int32_t x, int32_t y,
                     HPALETTE palette, OperationStatus& st) {
    // Takes ownership whether or not the blit succeeds. Deletion comes on return, after
    // BlitHBITMAPToDC has selected the bitmap out of its memory DC; GDI does not delete a bitmap
    // that is still selected.
    px::GdiObject<HBITMAP> owned(bitmap);
    return BlitHBITMAPToDC(dc, owned.Get(), x, y, 0, 0, static_cast<int32_t>(width), static_cast<int32_t>(height),
                           palette, st);
}

// A packed DIB (a block the call made) to a bitmap; the block is freed at once.
HBITMAP BitmapOfDib(HGLOBAL dib, HPALETTE palette, HDC device, OperationStatus& st) {
    px::GlobalBlock block(dib);
    return DIBToHBITMAP(st, block.Get(), palette, device);
}

}  // namespace

bool BlitHBITMAPToDC(HDC dc, HBITMAP bitmap, int32_t x, int32_t y, int32_t sourceX, int32_t sourceY, int32_t width,
                     int32_t height, HPALETTE palette, OperationStatus& st) {
    if (!bitmap) return px::SetError(st, PX_ERR_BADARG);
    // A null dc counts as having no capabilities, so it is reported as PX_ERR_DEVICECAPS rather
    // than PX_ERR_BADARG.
    const int caps = dc ? GetDeviceCaps(dc, RASTERCAPS) : 0;
    if (!(caps & RC_BITBLT)) return px::SetError(st, PX_ERR_DEVICECAPS);
    // The same palette goes into both the target and the memory DC; without one from the caller,
    // the stock palette serves for both.
    HPALETTE used = palette ? palette : static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE));
    px::PaletteSelection dcPalette;
    dcPalette.Select(dc, used);
    px::DeviceContext memory = px::DeviceContext::Memory(dc);
    if (!memory) return px::SetError(st, PX_ERR_CREATEDC);
    // Declared after the memory DC and so destroyed before it: the old palette goes back while
    // that DC still exists.
    PlainPaletteSelection memoryPalette(memory.Get(), used);
    // Fails, for example, when the bitmap is already selected into another DC, as GDI allows only
    // one at a time.
    HGDIOBJ previous = SelectObject(memory.Get(), bitmap);
    // Without RC_BITMAP64 the device does not promise bitmaps over 64 KB, so the failure is put
    // down to the device instead of the selection.
    if (!previous) return px::SetError(st, (caps & RC_BITMAP64) ? PX_ERR_SELECTOBJECT : PX_ERR_DEVICECAPS);
    const BOOL blitted = BitBlt(dc, x, y, width, height, memory.Get(), sourceX, sourceY, SRCCOPY);
    // Done before the result is checked, so the bitmap is released from the memory DC on the
    // failure path too and its owner can delete it.
    SelectObject(memory.Get(), previous);
    if (!blitted) return px::SetError(st, PX_ERR_BITBLT);
    return true;
}

namespace px {

bool Draw1BitRows(HDC dc, const uint8_t* pixels, uint32_t width, uint32_t height, uint32_t stride,
                  const RGBQUAD* palette2, int32_t x, int32_t y, HPALETTE palette, OperationStatus& st) {
    if (!pixels || !dc || !palette2) return SetError(st, PX_ERR_BADARG);
    // The rows go through three steps: a packed DIB, a bitmap made from it, then the blit. A
    // failed step returns false at once, and the helpers dispose of the intermediate block and
    // bitmap.
    HGLOBAL dib = OneBitToDIB(st, pixels, width, height, stride, palette2, nullptr);
    if (!dib) return false;
    // No device: a 1-bit DIB becomes a monochrome bitmap.
    HBITMAP bitmap = BitmapOfDib(dib, palette, nullptr, st);
    if (!bitmap) return false;
    return BlitOwnedBitmap(dc, bitmap, width, height, x, y, palette, st);
}

bool Draw8BitRows(HDC dc, const uint8_t* pixels, uint32_t width, uint32_t height, uint32_t stride,
                  const RGBQUAD* palette256, int32_t x, int32_t y, HPALETTE palette, OperationStatus& st) {
    if (!pixels || !dc || !palette256) return SetError(st, PX_ERR_BADARG);
    // Builds an 8-bit DIB with a full table of 256 colours, so palette256 must point to that many
    // entries.
    HGLOBAL dib = IndexedToDIB(st, pixels, width, height, stride, 256, 8, palette256, nullptr);
    if (!dib) return false;
    // Unlike the 1-bit case, the target DC is passed on as the device for the bitmap.
    HBITMAP bitmap = BitmapOfDib(dib, palette, dc, st);
    if (!bitmap) return false;
    return BlitOwnedBitmap(dc, bitmap, width, height, x, y, palette, st);
}

bool DrawRGBRows(HDC dc, const uint8_t* pixels, uint32_t width, uint32_t height, uint32_t stride, int32_t x,
                 int32_t y, HPALETTE palette, OperationStatus& st) {
    if (!pixels || !dc) return SetError(st, PX_ERR_BADARG);
    // Flags of 0 ask for neither the red/blue exchange nor bottom-up order. No DIB block is needed
    // here, as the rows become a bitmap directly.
    HBITMAP bitmap = RGBToHBITMAP(st, pixels, width, height, stride, palette, 0, dc);
    if (!bitmap) return false;
    return BlitOwnedBitmap(dc, bitmap, width, height, x, y, palette, st);
}

bool BitmapDimensions(HBITMAP bitmap, uint32_t* width, uint32_t* height) {
    BITMAP bm;
    std::memset(&bm, 0, sizeof bm);
    // GetObjectA returns the number of bytes it stored, so anything but a full BITMAP means the
    // handle is not a usable bitmap. The outputs are then left untouched.
    if (GetObjectA(bitmap, static_cast<int>(sizeof(BITMAP)), &bm) != static_cast<int>(sizeof(BITMAP))) return false;
    *width = static_cast<uint32_t>(bm.bmWidth);
    *height = static_cast<uint32_t>(bm.bmHeight);
    return true;
}

}  // namespace px
