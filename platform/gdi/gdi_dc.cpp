// Device contexts of the software GDI: the screen DC, memory DCs, object
// selection and device capabilities.
#include "common/fail_hooks.h"
#include "gdi/gdi_internal.h"

using namespace w32gdi;

namespace {

HDC MakeDC(bool memory) {
    State& s = State::Instance();
    auto dc = std::make_unique<DC>();
    dc->memory = memory;
    dc->bitmap = memory ? s.DefaultBitmap() : nullptr;
    dc->palette = static_cast<HPALETTE>(s.Stock(DEFAULT_PALETTE));
    dc->brush = static_cast<HBRUSH>(s.Stock(WHITE_BRUSH));
    dc->pen = static_cast<HPEN>(s.Stock(BLACK_PEN));
    dc->font = nullptr;
    for (HGDIOBJ h : {static_cast<HGDIOBJ>(dc->bitmap), static_cast<HGDIOBJ>(dc->palette),
                      static_cast<HGDIOBJ>(dc->brush), static_cast<HGDIOBJ>(dc->pen)}) {
        if (Object* o = s.Find(h)) ++o->selectCount;
    }
    return static_cast<HDC>(s.Add(std::move(dc)));
}

// Lets go of everything a DC holds and frees it.
void FreeDC(HDC handle, DC* dc) {
    State& s = State::Instance();
    for (HGDIOBJ h : {static_cast<HGDIOBJ>(dc->bitmap), static_cast<HGDIOBJ>(dc->palette),
                      static_cast<HGDIOBJ>(dc->brush), static_cast<HGDIOBJ>(dc->pen),
                      static_cast<HGDIOBJ>(dc->font)}) {
        Object* o = s.Find(h);
        if (!o) continue;
        if (o->selectCount > 0) --o->selectCount;
        if (o->kind == Kind::Bitmap && static_cast<Bitmap*>(o)->selectedInto == handle)
            static_cast<Bitmap*>(o)->selectedInto = nullptr;
    }
    s.Remove(handle);
}

// Moves a slot from its old object to a new one; returns the old handle.
template <typename H>
H Swap(H& slot, HGDIOBJ next) {
    State& s = State::Instance();
    H previous = slot;
    if (Object* o = s.Find(previous))
        if (o->selectCount > 0) --o->selectCount;
    if (Object* o = s.Find(next)) ++o->selectCount;
    slot = static_cast<H>(next);
    return previous;
}

}  // namespace

extern "C" {

W32API HDC WINAPI GetDC(HWND window) {
    if (window) return nullptr;
    if (w32::ConsumeFailure("GetDC")) return nullptr;
    State& s = State::Instance();
    Guard g(s.lock);
    return MakeDC(false);
}

W32API int WINAPI ReleaseDC(HWND, HDC handle) {
    State& s = State::Instance();
    Guard g(s.lock);
    DC* dc = s.FindAs<DC>(handle, Kind::DC);
    if (!dc || dc->memory) return 0;
    FreeDC(handle, dc);
    return 1;
}

W32API HDC WINAPI CreateCompatibleDC(HDC handle) {
    if (w32::ConsumeFailure("CreateCompatibleDC")) return nullptr;
    State& s = State::Instance();
    Guard g(s.lock);
    if (handle && !s.FindAs<DC>(handle, Kind::DC)) return nullptr;
    return MakeDC(true);
}

W32API BOOL WINAPI DeleteDC(HDC handle) {
    State& s = State::Instance();
    Guard g(s.lock);
    DC* dc = s.FindAs<DC>(handle, Kind::DC);
    if (!dc || !dc->memory) return FALSE;
    FreeDC(handle, dc);
    return TRUE;
}

W32API HGDIOBJ WINAPI SelectObject(HDC handle, HGDIOBJ object) {
    if (w32::ConsumeFailure("SelectObject")) return nullptr;
    State& s = State::Instance();
    Guard g(s.lock);
    DC* dc = s.FindAs<DC>(handle, Kind::DC);
    Object* o = s.Find(object);
    if (!dc || !o) return nullptr;
    switch (o->kind) {
    case Kind::Bitmap: {
        if (!dc->memory) return nullptr;
        Bitmap* b = static_cast<Bitmap*>(o);
        if (object == dc->bitmap) return object;
        if (!b->stock && b->selectedInto) return nullptr;  // in another DC
        Bitmap* old = s.FindAs<Bitmap>(dc->bitmap, Kind::Bitmap);
        if (old && old->selectedInto == handle) old->selectedInto = nullptr;
        if (!b->stock) b->selectedInto = handle;
        return Swap(dc->bitmap, object);
    }
    case Kind::Brush:
        return Swap(dc->brush, object);
    case Kind::Pen:
        return Swap(dc->pen, object);
    case Kind::Font:
        return Swap(dc->font, object);
    default:
        return nullptr;  // palettes go through SelectPalette
    }
}

W32API int WINAPI GetDeviceCaps(HDC handle, int index) {
    State& s = State::Instance();
    Guard g(s.lock);
    if (!s.FindAs<DC>(handle, Kind::DC)) return 0;
    const ScreenConfig& c = s.screen;
    const bool paletteDevice = s.PaletteDevice();
    switch (index) {
    case HORZSIZE:
        return static_cast<int>((c.width * 254 + c.dpiX * 5) / (c.dpiX * 10));
    case VERTSIZE:
        return static_cast<int>((c.height * 254 + c.dpiY * 5) / (c.dpiY * 10));
    case HORZRES:
        return c.width;
    case VERTRES:
        return c.height;
    case BITSPIXEL:
        return c.bitsPerPixel;
    case PLANES:
        return 1;
    case NUMCOLORS:
        return paletteDevice ? 20 : (c.bitsPerPixel <= 8 ? (1 << c.bitsPerPixel) : -1);
    case RASTERCAPS:
        if (c.rasterCapsOverride != 0xFFFFFFFFu) return static_cast<int>(c.rasterCapsOverride);
        return RC_BITBLT | RC_BITMAP64 | RC_DI_BITMAP | (paletteDevice ? RC_PALETTE : 0);
    case LOGPIXELSX:
        return c.dpiX;
    case LOGPIXELSY:
        return c.dpiY;
    case SIZEPALETTE:
        return paletteDevice ? 256 : 0;
    default:
        return 0;
    }
}

W32API void Win32CompatSetScreen(int width, int height, int bitsPerPixel, BOOL palettized) {
    State& s = State::Instance();
    Guard g(s.lock);
    if (width > 0 && height > 0) {
        s.screen.width = width;
        s.screen.height = height;
    }
    if (bitsPerPixel == 8 || bitsPerPixel == 16 || bitsPerPixel == 24 || bitsPerPixel == 32)
        s.screen.bitsPerPixel = bitsPerPixel;
    s.screen.palettized = palettized && s.screen.bitsPerPixel == 8;
    s.ResetScreen();
}

W32API void Win32CompatSetScreenDpi(int dpiX, int dpiY) {
    State& s = State::Instance();
    Guard g(s.lock);
    if (dpiX > 0) s.screen.dpiX = dpiX;
    if (dpiY > 0) s.screen.dpiY = dpiY;
}

W32API void Win32CompatSetRasterCaps(DWORD caps) {
    State& s = State::Instance();
    Guard g(s.lock);
    s.screen.rasterCapsOverride = caps;
}

}  // extern "C"
