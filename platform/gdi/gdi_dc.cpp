// Device contexts of the software GDI: the screen DC, memory DCs, object
// selection and device capabilities.
#include "common/fail_hooks.h"
#include "gdi/gdi_internal.h"

using namespace w32gdi;

namespace w32gdi {

// Gives back what the DC holds before the DC itself goes: one selection count for each filled slot
// and for each object kept by a SaveDC level that was never restored. It takes no lock, so the
// caller must already hold the one in State, as ReleaseDC, DeleteDC and CloseRecordingDC do.
void FreeDC(HDC handle, DC* dc) {
    State& s = State::Instance();
    auto release = [&](HGDIOBJ h) {
        Object* o = s.Find(h);
        if (!o) return;
        if (o->selectCount > 0) --o->selectCount;
        // Only a bitmap that names this DC is detached. SelectObject leaves selectedInto unset on
        // stock bitmaps, which several DCs may hold at once.
        if (o->kind == Kind::Bitmap && static_cast<Bitmap*>(o)->selectedInto == handle)
            static_cast<Bitmap*>(o)->selectedInto = nullptr;
    };
    for (HGDIOBJ h : {static_cast<HGDIOBJ>(dc->bitmap), static_cast<HGDIOBJ>(dc->palette),
                      static_cast<HGDIOBJ>(dc->brush), static_cast<HGDIOBJ>(dc->pen),
                      static_cast<HGDIOBJ>(dc->font)})
        release(h);
    // Saved levels took their own counts in SaveDC and hold no bitmap, so four handles per level
    // are released here against five for the live slots.
    for (const SavedDCState& level : dc->saved)
        for (HGDIOBJ h : {static_cast<HGDIOBJ>(level.palette), static_cast<HGDIOBJ>(level.brush),
                          static_cast<HGDIOBJ>(level.pen), static_cast<HGDIOBJ>(level.font)})
            release(h);
    // This comes last because the loops above still read dc and its saved levels.
    s.Remove(handle);
}

// Moves one selection count from the old object to the new one and hands back the old handle, so
// the caller can select it again later. Selecting the object already in the slot leaves its count
// unchanged: 1 drops to 0 and rises to 1 again.
HGDIOBJ SwapSlot(HGDIOBJ& slot, HGDIOBJ next) {
    State& s = State::Instance();
    HGDIOBJ previous = slot;
    if (Object* o = s.Find(previous))
        if (o->selectCount > 0) --o->selectCount;
    if (Object* o = s.Find(next)) ++o->selectCount;
    slot = next;
    return previous;
}

}  // namespace w32gdi

namespace {

// Builds a DC with the stock objects selected and registers it under a new handle. Only memory DCs
// get a bitmap; the memory, display and recorder fields later decide which call may free the DC.
// The caller holds the lock.
HDC MakeDC(bool memory, std::unique_ptr<GdiRecorder> recorder = nullptr, bool display = false) {
    State& s = State::Instance();
    auto dc = std::make_unique<DC>();
    dc->memory = memory;
    dc->display = display;
    dc->recorder = std::move(recorder);
    dc->bitmap = memory ? s.DefaultBitmap() : nullptr;
    dc->palette = static_cast<HPALETTE>(s.Stock(DEFAULT_PALETTE));
    dc->brush = static_cast<HBRUSH>(s.Stock(WHITE_BRUSH));
    dc->pen = static_cast<HPEN>(s.Stock(BLACK_PEN));
    dc->font = static_cast<HFONT>(s.Stock(SYSTEM_FONT));
    // Each default counts as a selection, which balances the release of the same five slots in
    // FreeDC.
    for (HGDIOBJ h : {static_cast<HGDIOBJ>(dc->bitmap), static_cast<HGDIOBJ>(dc->palette),
                      static_cast<HGDIOBJ>(dc->brush), static_cast<HGDIOBJ>(dc->pen),
                      static_cast<HGDIOBJ>(dc->font)}) {
        if (Object* o = s.Find(h)) ++o->selectCount;
    }
    return static_cast<HDC>(s.Add(std::move(dc)));
}

}  // namespace

extern "C" {

W32API HDC WINAPI GetDC(HWND window) {
    // Window DCs are not provided. This test comes before the failure hook, so such a call does
    // not use up a planned failure.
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
    // Only a DC from GetDC has none of these three marks. DeleteDC tests for the opposite, so each
    // DC can be freed by just one of the two calls.
    if (!dc || dc->memory || dc->display || dc->recorder) return 0;
    FreeDC(handle, dc);
    return 1;
}

W32API HDC WINAPI CreateCompatibleDC(HDC handle) {
    if (w32::ConsumeFailure("CreateCompatibleDC")) return nullptr;
    State& s = State::Instance();
    Guard g(s.lock);
    // The reference DC is only checked for being valid, and nothing is copied from it. Null is
    // accepted too.
    if (handle && !s.FindAs<DC>(handle, Kind::DC)) return nullptr;
    return MakeDC(true);
}

W32API BOOL WINAPI DeleteDC(HDC handle) {
    State& s = State::Instance();
    Guard g(s.lock);
    DC* dc = s.FindAs<DC>(handle, Kind::DC);
    if (!dc || !(dc->memory || dc->display || dc->recorder)) return FALSE;
    FreeDC(handle, dc);
    return TRUE;
}

W32API HDC WINAPI CreateDCA(LPCSTR driver, LPCSTR device, LPCSTR, const DEVMODEA*) {
    if (w32::ConsumeFailure("CreateDCA")) return nullptr;
    const char* name = driver ? driver : device;
    if (!name) return nullptr;
    const char* display = "DISPLAY";
    // Compares without regard to ASCII case and includes the terminator, so "display" matches,
    // "DISP" fails at its end and "DISPLAY1" fails at the digit. The first difference ends the
    // loop, so neither string is read past its end.
    for (int i = 0;; ++i) {
        const char a = name[i] >= 'a' && name[i] <= 'z' ? static_cast<char>(name[i] - 32) : name[i];
        if (a != display[i]) return nullptr;
        if (!a) break;
    }
    State& s = State::Instance();
    Guard g(s.lock);
    return MakeDC(false, nullptr, true);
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
        if (!dc->memory || dc->recorder) return nullptr;
        Bitmap* b = static_cast<Bitmap*>(o);
        // Selecting the same bitmap again must return before the next test, which would otherwise
        // find it in use by this very DC and refuse it.
        if (object == dc->bitmap) return object;
        if (!b->stock && b->selectedInto) return nullptr;  // in another DC
        Bitmap* old = s.FindAs<Bitmap>(dc->bitmap, Kind::Bitmap);
        // The old bitmap is detached before the swap, so that it can be selected into another DC
        // afterwards.
        if (old && old->selectedInto == handle) old->selectedInto = nullptr;
        if (!b->stock) b->selectedInto = handle;
        return Swap(dc->bitmap, object);
    }
    case Kind::Brush:
    case Kind::Pen: {
        // The recorder is asked first. If it refuses, the slot and the counts stay as they were.
        if (dc->recorder && !dc->recorder->SelectObject(DescribeObject(object))) return nullptr;
        if (o->kind == Kind::Brush) return Swap(dc->brush, object);
        return Swap(dc->pen, object);
    }
    case Kind::Font:
        return Swap(dc->font, object);
    default:
        return nullptr;  // palettes go through SelectPalette
    }
}

}  // extern "C"

namespace w32gdi {

// Takes ownership of the recorder, which is destroyed if the reference DC turns out to be invalid.
// The DC made here has no bitmap, and SelectObject refuses to give it one.
HDC CreateRecordingDC(HDC referenceDC, std::unique_ptr<GdiRecorder> recorder) {
    State& s = State::Instance();
    Guard g(s.lock);
    if (!recorder) return nullptr;
    if (referenceDC && !s.FindAs<DC>(referenceDC, Kind::DC)) return nullptr;
    return MakeDC(false, std::move(recorder));
}

// The pointer is borrowed: the DC still owns the recorder, and the lock is released on return. It
// must not be used after the DC is deleted, and after CloseRecordingDC it is valid only as long as
// the returned owner.
GdiRecorder* RecorderOf(HDC handle) {
    State& s = State::Instance();
    Guard g(s.lock);
    DC* dc = s.FindAs<DC>(handle, Kind::DC);
    return dc ? dc->recorder.get() : nullptr;
}

std::unique_ptr<GdiRecorder> CloseRecordingDC(HDC handle) {
    State& s = State::Instance();
    Guard g(s.lock);
    DC* dc = s.FindAs<DC>(handle, Kind::DC);
    if (!dc || !dc->recorder) return nullptr;
    // The recorder is moved out before FreeDC removes the DC that owns it.
    std::unique_ptr<GdiRecorder> recorder = std::move(dc->recorder);
    FreeDC(handle, dc);
    return recorder;
}

}  // namespace w32gdi

extern "C" {

W32API int WINAPI GetDeviceCaps(HDC handle, int index) {
    State& s = State::Instance();
    Guard g(s.lock);
    // The handle is only validated. The answers come from the shared screen settings, so memory
    // and recording DCs report the same values as the screen.
    if (!s.FindAs<DC>(handle, Kind::DC)) return 0;
    const ScreenConfig& c = s.screen;
    const bool paletteDevice = s.PaletteDevice();
    switch (index) {
    case HORZSIZE:
        return static_cast<int>(ScreenMillimetres().cx);
    case VERTSIZE:
        return static_cast<int>(ScreenMillimetres().cy);
    case HORZRES:
        return c.width;
    case VERTRES:
        return c.height;
    case BITSPIXEL:
        return c.bitsPerPixel;
    case PLANES:
        return 1;
    case NUMCOLORS:
        // Without a palette, 8 bits give 1 << 8 = 256 colours, and depths above 8 give -1.
        return paletteDevice ? 20 : (c.bitsPerPixel <= 8 ? (1 << c.bitsPerPixel) : -1);
    case RASTERCAPS:
        // The value 0xFFFFFFFF means that no override is set, so an override of 0 does report no
        // capabilities at all.
        if (c.rasterCapsOverride != 0xFFFFFFFFu) return static_cast<int>(c.rasterCapsOverride);
        return RC_BITBLT | RC_BITMAP64 | RC_DI_BITMAP | RC_DIBTODEV | RC_STRETCHBLT | RC_STRETCHDIB |
               (paletteDevice ? RC_PALETTE : 0);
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
    // Width and height change together or not at all. An unsupported depth below is likewise
    // ignored and the old one kept.
    if (width > 0 && height > 0) {
        s.screen.width = width;
        s.screen.height = height;
    }
    if (bitsPerPixel == 8 || bitsPerPixel == 16 || bitsPerPixel == 24 || bitsPerPixel == 32)
        s.screen.bitsPerPixel = bitsPerPixel;
    // Tested against the stored depth, not the argument, so a palette can be set only while the
    // screen really has 8 bits.
    s.screen.palettized = palettized && s.screen.bitsPerPixel == 8;
    s.ResetScreen();
}

W32API void Win32CompatSetScreenDpi(int dpiX, int dpiY) {
    State& s = State::Instance();
    Guard g(s.lock);
    // Each axis is set on its own. Values of zero or below are ignored, since ScreenMillimetres
    // divides by the resolution.
    if (dpiX > 0) s.screen.dpiX = dpiX;
    if (dpiY > 0) s.screen.dpiY = dpiY;
}

W32API void Win32CompatSetRasterCaps(DWORD caps) {
    State& s = State::Instance();
    Guard g(s.lock);
    s.screen.rasterCapsOverride = caps;
}

}  // extern "C"
