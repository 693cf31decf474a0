// A bitmap drawn with one colour left out, through two monochrome masks and
// the raster operations NOTSRCCOPY, SRCAND and SRCPAINT: the mask is 1 where
// the bitmap has the transparent colour, the DC's content is cleared where
// the bitmap shows, the bitmap is cleared where it is transparent, and the
// two are ORed. The caller's bitmap is used as a work surface and restored
// from a copy at the end.
#include <cstring>

#include "core/bitmap/bitmap_handles.h"
#include "core/bitmap/gdi_scope.h"
#include "render/display/display_draw.h"

namespace {

// An object selected into a DC, the DC's previous object selected back on
// destruction.
class Selection {
public:
    Selection() = default;
    Selection(const Selection&) = delete;
    Selection& operator=(const Selection&) = delete;
    ~Selection() {
        if (previous_) SelectObject(dc_, previous_);
    }
    bool Select(HDC dc, HGDIOBJ object) {
        dc_ = dc;
        previous_ = SelectObject(dc, object);
        return previous_ != nullptr;
    }

private:
    HDC dc_ = nullptr;
    HGDIOBJ previous_ = nullptr;
};

// A memory DC with a bitmap of its own selected; both released on
// destruction (the bitmap deselected first).
struct WorkSurface {
    px::DeviceContext dc;
    px::GdiObject<HBITMAP> bitmap;
    Selection selection;
};

// Makes the DC (10 when it cannot be had), the bitmap (23) and selects it (37).
bool MakeSurface(WorkSurface& s, HDC compatibleWith, HBITMAP bitmap, OperationStatus& st) {
    s.dc = px::DeviceContext::Memory(compatibleWith);
    s.bitmap.Reset(bitmap);
    if (!s.dc) return px::SetError(st, PX_ERR_CREATEDC);
    if (!s.bitmap) return px::SetError(st, PX_ERR_CREATECOMPATBITMAP);
    if (!s.selection.Select(s.dc.Get(), s.bitmap.Get())) return px::SetError(st, PX_ERR_SELECTOBJECT);
    return true;
}

}  // namespace

bool DrawTransparentHBITMAP(HDC dc, HBITMAP bitmap, int32_t x, int32_t y, COLORREF transparent, OperationStatus& st) {
    const int caps = dc ? GetDeviceCaps(dc, RASTERCAPS) : 0;
    if ((caps & (RC_BITBLT | RC_BITMAP64)) != (RC_BITBLT | RC_BITMAP64)) return px::SetError(st, PX_ERR_DEVICECAPS);
    px::DeviceContext source = px::DeviceContext::Memory(dc);
    if (!source) return px::SetError(st, PX_ERR_CREATEDC);
    Selection callerBitmap;
    const bool selected = callerBitmap.Select(source.Get(), bitmap);
    BITMAP bm;
    std::memset(&bm, 0, sizeof bm);
    if (GetObjectA(bitmap, static_cast<int>(sizeof(BITMAP)), &bm) != static_cast<int>(sizeof(BITMAP)))
        return px::SetError(st, PX_ERR_CREATEDC);
    // A bitmap that could not be selected (one selected elsewhere) would
    // leave the steps below drawing from and into the DC's default bitmap.
    if (!selected) return px::SetError(st, PX_ERR_SELECTOBJECT);
    POINT size = {bm.bmWidth, bm.bmHeight};
    DPtoLP(source.Get(), &size, 1);
    const int w = size.x, h = size.y;

    // Declared after the source DC's selection, so released before it.
    WorkSurface back, object, memory, save;
    if (!MakeSurface(back, dc, CreateBitmap(w, h, 1, 1, nullptr), st) ||
        !MakeSurface(object, dc, CreateBitmap(w, h, 1, 1, nullptr), st) ||
        !MakeSurface(memory, dc, CreateCompatibleBitmap(dc, w, h), st) ||
        !MakeSurface(save, dc, CreateCompatibleBitmap(dc, w, h), st))
        return false;
    SetMapMode(source.Get(), GetMapMode(dc));

    // The copy of the caller's bitmap first: without it nothing is drawn.
    // After it every step runs even when one fails, so that the last one
    // restores the caller's bitmap.
    if (!BitBlt(save.dc.Get(), 0, 0, w, h, source.Get(), 0, 0, SRCCOPY)) return px::SetError(st, PX_ERR_BITBLT);
    bool blitted = true;
    auto blit = [&](HDC to, int tx, int ty, HDC from, int fx, int fy, DWORD rop) {
        if (!BitBlt(to, tx, ty, w, h, from, fx, fy, rop)) blitted = false;
    };
    const COLORREF previousBk = SetBkColor(source.Get(), transparent);
    blit(object.dc.Get(), 0, 0, source.Get(), 0, 0, SRCCOPY);  // the mask: 1 where transparent
    SetBkColor(source.Get(), previousBk);
    blit(back.dc.Get(), 0, 0, object.dc.Get(), 0, 0, NOTSRCCOPY);  // the inverse mask
    blit(memory.dc.Get(), 0, 0, dc, x, y, SRCCOPY);                 // what the DC shows there
    blit(memory.dc.Get(), 0, 0, object.dc.Get(), 0, 0, SRCAND);     // cleared where the bitmap shows
    blit(source.Get(), 0, 0, back.dc.Get(), 0, 0, SRCAND);          // the bitmap's transparent pixels cleared
    blit(memory.dc.Get(), 0, 0, source.Get(), 0, 0, SRCPAINT);      // combined
    blit(dc, x, y, memory.dc.Get(), 0, 0, SRCCOPY);
    blit(source.Get(), 0, 0, save.dc.Get(), 0, 0, SRCCOPY);  // the caller's bitmap restored
    if (!blitted) return px::SetError(st, PX_ERR_BITBLT);
    return true;
}

namespace px {

bool DrawTransparentRGBRows(HDC dc, const uint8_t* pixels, uint32_t width, uint32_t height, uint32_t stride,
                            int32_t x, int32_t y, COLORREF transparent, OperationStatus& st) {
    GdiObject<HBITMAP> bitmap(RGBToHBITMAP(st, pixels, width, height, stride, nullptr, 0, dc));
    if (!bitmap) return false;
    return DrawTransparentHBITMAP(dc, bitmap.Get(), x, y, transparent, st);
}

}  // namespace px
