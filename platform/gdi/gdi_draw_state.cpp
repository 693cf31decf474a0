// DC attributes of the software GDI: pens and brushes, colours and modes,
// SaveDC/RestoreDC, CreateDCA and the mapping modes (window and viewport
// extents and origins, LPtoDP, DPtoLP).
#include <cmath>

#include "common/fail_hooks.h"
#include "gdi/gdi_internal.h"

namespace w32gdi {

// Converts pixels to millimetres at 25.4 per inch in whole numbers, rounded to nearest by adding
// half the divisor. For 1024 pixels at 96 dpi this is (260096 + 480) / 960 = 271. The settings are
// read without locking here, so callers should hold the lock.
SIZE ScreenMillimetres() {
    const ScreenConfig& c = State::Instance().screen;
    SIZE mm;
    mm.cx = static_cast<LONG>((c.width * 254 + c.dpiX * 5) / (c.dpiX * 10));
    mm.cy = static_cast<LONG>((c.height * 254 + c.dpiY * 5) / (c.dpiY * 10));
    return mm;
}

// Device pixels per logical unit, negative when the axis is flipped. The window extent must not be
// zero, which SetExtent ensures by refusing zero.
double ScaleX(const DrawAttributes& a) {
    return static_cast<double>(a.viewportExt.cx) / static_cast<double>(a.windowExt.cx);
}
double ScaleY(const DrawAttributes& a) {
    return static_cast<double>(a.viewportExt.cy) / static_cast<double>(a.windowExt.cy);
}

namespace {

// Halves round towards positive infinity, so 2.5 gives 3 and -2.5 gives -2. Values outside the
// range of LONG are clamped, because converting them directly would be undefined.
LONG RoundToLong(double v) {
    v = std::floor(v + 0.5);
    if (v > 2147483647.0) return 2147483647;
    if (v < -2147483648.0) return static_cast<LONG>(-2147483647 - 1);
    return static_cast<LONG>(v);
}

}  // namespace

// The mapping is kept as gdi32 keeps it, a transform of single-precision
// scales and offsets (device = logical * scale + offset), applied in
// double precision and rounded; the halves that single precision moves
// round the same way as there.
namespace {

struct AxisTransform {
    float scale, offset;
};

// The offset is worked out from the scale already narrowed to float, so both carry the same
// rounding. With window origin 10 and extent 100, and viewport origin 5 and extent 200, the scale
// is 2 and the offset 5 - 20 = -15, which takes logical 10 to device 5.
AxisTransform Forward(LONG windowOrg, LONG windowExt, LONG viewportOrg, LONG viewportExt) {
    const float scale = static_cast<float>(static_cast<double>(viewportExt) / static_cast<double>(windowExt));
    const float offset = static_cast<float>(viewportOrg - static_cast<double>(windowOrg) * scale);
    return AxisTransform{scale, offset};
}

// Inverts the narrowed forward transform rather than starting again from the extents. A scale of 2
// with offset -15 becomes 0.5 with offset 7.5, and device 5 returns to logical 10. The scale must
// not be zero, so viewport extents have to stay nonzero as well.
AxisTransform Inverse(const AxisTransform& t) {
    const float scale = static_cast<float>(1.0 / static_cast<double>(t.scale));
    const float offset = static_cast<float>(-static_cast<double>(t.offset) * scale);
    return AxisTransform{scale, offset};
}

LONG Apply(const AxisTransform& t, double v) {
    return RoundToLong(v * static_cast<double>(t.scale) + static_cast<double>(t.offset));
}

}  // namespace

// Each axis is mapped on its own and rounded only once, at the end. The coordinates are doubles,
// so a caller may pass fractions.
POINT LogicalToDevice(const DrawAttributes& a, double x, double y) {
    POINT p;
    p.x = Apply(Forward(a.windowOrg.x, a.windowExt.cx, a.viewportOrg.x, a.viewportExt.cx), x);
    p.y = Apply(Forward(a.windowOrg.y, a.windowExt.cy, a.viewportOrg.y, a.viewportExt.cy), y);
    return p;
}

// Does not always undo LogicalToDevice exactly: when the scale is below 1, several logical values
// share one pixel, and only one of them can come back.
POINT DeviceToLogical(const DrawAttributes& a, double x, double y) {
    POINT p;
    p.x = Apply(Inverse(Forward(a.windowOrg.x, a.windowExt.cx, a.viewportOrg.x, a.viewportExt.cx)), x);
    p.y = Apply(Inverse(Forward(a.windowOrg.y, a.windowExt.cy, a.viewportOrg.y, a.viewportExt.cy)), y);
    return p;
}

}  // namespace w32gdi

using namespace w32gdi;

namespace {

// Takes no lock. The caller must hold it for as long as the returned pointer is used.
DC* FindDC(HDC handle) { return State::Instance().FindAs<DC>(handle, Kind::DC); }

// The extents a fixed mapping mode gives (MM_ISOTROPIC starts as
// MM_LOMETRIC); MM_ANISOTROPIC keeps what the DC has. The window extent is
// the screen's size in the mode's units (rounded), the viewport extent its
// size in pixels with y growing upwards.
void SetFixedExtents(DrawAttributes& a, int mode) {
    const ScreenConfig& c = State::Instance().screen;
    const SIZE mm = ScreenMillimetres();
    // The ratio keeps inch-based modes exact in whole numbers, as an inch is 254 tenths of a
    // millimetre. MM_LOENGLISH has 100 units per inch, hence 1000 / 254 per millimetre, and
    // MM_TWIPS has 1440, hence 14400 / 254.
    int64_t perMm = 0, divisor = 1;  // logical units per millimetre: perMm / divisor
    switch (mode) {
    case MM_TEXT:
        a.windowExt = SIZE{1, 1};
        a.viewportExt = SIZE{1, 1};
        return;
    case MM_LOMETRIC:
    case MM_ISOTROPIC:
        perMm = 10;
        break;
    case MM_HIMETRIC:
        perMm = 100;
        break;
    case MM_LOENGLISH:
        perMm = 1000, divisor = 254;
        break;
    case MM_HIENGLISH:
        perMm = 10000, divisor = 254;
        break;
    case MM_TWIPS:
        perMm = 14400, divisor = 254;
        break;
    default:
        return;  // MM_ANISOTROPIC
    }
    // Doubling both sides and adding the divisor rounds to nearest. A width of 271 mm in
    // MM_LOENGLISH gives (542000 + 254) / 508 = 1067 units.
    a.windowExt.cx = static_cast<LONG>((mm.cx * perMm * 2 + divisor) / (2 * divisor));
    a.windowExt.cy = static_cast<LONG>((mm.cy * perMm * 2 + divisor) / (2 * divisor));
    a.viewportExt.cx = c.width;
    a.viewportExt.cy = -c.height;
}

// MM_ISOTROPIC: one logical unit covers the same distance along both axes;
// the viewport extent of the axis with the larger scale is reduced.
void FixIsotropic(DrawAttributes& a) {
    const ScreenConfig& c = State::Instance().screen;
    const SIZE mm = ScreenMillimetres();
    // Millimetres covered by one logical unit: pixels per unit times millimetres per pixel.
    // Comparing these instead of the plain scales allows for pixels that are not square. The signs
    // are dropped, since a flipped axis covers the same distance.
    const double xmm = std::fabs(ScaleX(a)) * mm.cx / c.width;
    const double ymm = std::fabs(ScaleY(a)) * mm.cy / c.height;
    if (xmm > ymm) {
        // The sign is taken before scaling, because a small extent can round to 0. It then becomes
        // 1 or -1, which keeps the direction of the axis and avoids a zero scale. With square
        // pixels, a window of 100 by 100 and a viewport of 200 by 100, this branch reduces the 200
        // to 100.
        const LONG sign = a.viewportExt.cx >= 0 ? 1 : -1;
        a.viewportExt.cx = static_cast<LONG>(std::floor(a.viewportExt.cx * ymm / xmm + 0.5));
        if (!a.viewportExt.cx) a.viewportExt.cx = sign;
    } else if (ymm > xmm) {
        const LONG sign = a.viewportExt.cy >= 0 ? 1 : -1;
        a.viewportExt.cy = static_cast<LONG>(std::floor(a.viewportExt.cy * xmm / ymm + 0.5));
        if (!a.viewportExt.cy) a.viewportExt.cy = sign;
    }
}

// The modes in which SetExtent may change the extents; in the others they follow from the mode
// alone.
bool FreeExtents(int mode) { return mode == MM_ISOTROPIC || mode == MM_ANISOTROPIC; }

// Shared body of the mode setters: slot names the attribute and record the matching recorder call.
// Both bounds are inclusive. The result is the previous mode, or 0 on failure, which no caller's
// range includes.
int SetMode(HDC handle, int mode, int lowest, int highest, int DrawAttributes::*slot,
            bool (GdiRecorder::*record)(int)) {
    State& s = State::Instance();
    Guard g(s.lock);
    DC* dc = FindDC(handle);
    if (!dc || mode < lowest || mode > highest) return 0;
    // A recording DC must accept the change first, so a refusal leaves the attribute in step with
    // what was recorded.
    if (dc->recorder && !(dc->recorder.get()->*record)(mode)) return 0;
    const int previous = dc->attributes.*slot;
    dc->attributes.*slot = mode;
    return previous;
}

int GetMode(HDC handle, int DrawAttributes::*slot) {
    State& s = State::Instance();
    Guard g(s.lock);
    DC* dc = FindDC(handle);
    return dc ? dc->attributes.*slot : 0;
}

// Works like SetMode for the two colours, which are fields of the DC itself and not of
// DrawAttributes. No range is checked, and failure is reported as CLR_INVALID because 0 is a valid
// colour, black.
COLORREF SetColor(HDC handle, COLORREF color, COLORREF DC::*slot, bool (GdiRecorder::*record)(COLORREF)) {
    State& s = State::Instance();
    Guard g(s.lock);
    DC* dc = FindDC(handle);
    if (!dc) return CLR_INVALID;
    if (dc->recorder && !(dc->recorder.get()->*record)(color)) return CLR_INVALID;
    const COLORREF previous = dc->*slot;
    dc->*slot = color;  // kept as given, as gdi32 keeps it
    return previous;
}

COLORREF GetColor(HDC handle, COLORREF DC::*slot) {
    State& s = State::Instance();
    Guard g(s.lock);
    DC* dc = FindDC(handle);
    return dc ? dc->*slot : CLR_INVALID;
}

// Copies one attribute out under the lock. The type V lets the same code serve extents and points.
// On failure the output is left untouched.
template <typename V>
BOOL Query(HDC handle, V* out, V DrawAttributes::*slot) {
    State& s = State::Instance();
    Guard g(s.lock);
    DC* dc = FindDC(handle);
    if (!dc || !out) return FALSE;
    *out = dc->attributes.*slot;
    return TRUE;
}

BOOL SetExtent(HDC handle, int x, int y, LPSIZE old, bool window) {
    State& s = State::Instance();
    Guard g(s.lock);
    DC* dc = FindDC(handle);
    if (!dc) return FALSE;
    DrawAttributes& a = dc->attributes;
    SIZE& ext = window ? a.windowExt : a.viewportExt;
    // The old extent is written before the checks below, so the caller receives it even when the
    // call then changes nothing or fails.
    if (old) *old = ext;
    // In a fixed mode the call succeeds without any effect, even for a zero extent, because this
    // test comes before the one for zero.
    if (!FreeExtents(a.mapMode)) return TRUE;
    // Both extents end up as divisors, the window extent in the forward scale and the viewport
    // extent in its inverse.
    if (x == 0 || y == 0) return FALSE;
    if (dc->recorder && !(window ? dc->recorder->SetWindowExtEx(x, y) : dc->recorder->SetViewportExtEx(x, y)))
        return FALSE;
    ext.cx = x;
    ext.cy = y;
    // Runs after either extent is stored, so setting the window extent can shrink the viewport
    // extent too. The recorder has been given the values as passed, not the adjusted ones.
    if (a.mapMode == MM_ISOTROPIC) FixIsotropic(a);
    return TRUE;
}

// Unlike extents, origins can be set in every mapping mode, and zero is allowed.
BOOL SetOrigin(HDC handle, int x, int y, LPPOINT old, bool window) {
    State& s = State::Instance();
    Guard g(s.lock);
    DC* dc = FindDC(handle);
    if (!dc) return FALSE;
    POINT& org = window ? dc->attributes.windowOrg : dc->attributes.viewportOrg;
    if (dc->recorder && !(window ? dc->recorder->SetWindowOrgEx(x, y) : dc->recorder->SetViewportOrgEx(x, y)))
        return FALSE;
    // Written only once the recorder has agreed, so a refused call leaves the caller's point
    // alone, unlike in SetExtent.
    if (old) *old = org;
    org.x = x;
    org.y = y;
    return TRUE;
}

}  // namespace

extern "C" {

W32API HPEN WINAPI CreatePen(int style, int width, COLORREF color) {
    if (w32::ConsumeFailure("CreatePen")) return nullptr;
    if (style != PS_SOLID && style != PS_NULL) return nullptr;
    State& s = State::Instance();
    Guard g(s.lock);
    auto p = std::make_unique<Pen>();
    p->logPen.lopnStyle = static_cast<UINT>(style);
    // A negative width is stored as its absolute value, so -3 gives a pen of width 3.
    p->logPen.lopnWidth.x = width < 0 ? -width : width;
    p->logPen.lopnWidth.y = 0;
    p->logPen.lopnColor = color;
    return static_cast<HPEN>(s.Add(std::move(p)));
}

W32API HBRUSH WINAPI CreateSolidBrush(COLORREF color) {
    if (w32::ConsumeFailure("CreateSolidBrush")) return nullptr;
    State& s = State::Instance();
    Guard g(s.lock);
    auto b = std::make_unique<Brush>();
    b->logBrush.lbStyle = BS_SOLID;
    b->logBrush.lbColor = color;
    b->logBrush.lbHatch = 0;
    return static_cast<HBRUSH>(s.Add(std::move(b)));
}

W32API COLORREF WINAPI SetBkColor(HDC dc, COLORREF color) {
    return SetColor(dc, color, &DC::backgroundColor, &GdiRecorder::SetBkColor);
}
W32API COLORREF WINAPI GetBkColor(HDC dc) { return GetColor(dc, &DC::backgroundColor); }
W32API COLORREF WINAPI SetTextColor(HDC dc, COLORREF color) {
    return SetColor(dc, color, &DC::textColor, &GdiRecorder::SetTextColor);
}
W32API COLORREF WINAPI GetTextColor(HDC dc) { return GetColor(dc, &DC::textColor); }

W32API int WINAPI SetBkMode(HDC dc, int mode) {
    return SetMode(dc, mode, TRANSPARENT, OPAQUE, &DrawAttributes::bkMode, &GdiRecorder::SetBkMode);
}
W32API int WINAPI GetBkMode(HDC dc) { return GetMode(dc, &DrawAttributes::bkMode); }
W32API int WINAPI SetPolyFillMode(HDC dc, int mode) {
    return SetMode(dc, mode, ALTERNATE, WINDING, &DrawAttributes::polyFillMode, &GdiRecorder::SetPolyFillMode);
}
W32API int WINAPI GetPolyFillMode(HDC dc) { return GetMode(dc, &DrawAttributes::polyFillMode); }
W32API int WINAPI SetStretchBltMode(HDC dc, int mode) {
    return SetMode(dc, mode, BLACKONWHITE, HALFTONE, &DrawAttributes::stretchMode,
                         &GdiRecorder::SetStretchBltMode);
}
W32API int WINAPI GetStretchBltMode(HDC dc) { return GetMode(dc, &DrawAttributes::stretchMode); }

W32API int WINAPI SaveDC(HDC handle) {
    if (w32::ConsumeFailure("SaveDC")) return 0;
    State& s = State::Instance();
    Guard g(s.lock);
    DC* dc = FindDC(handle);
    if (!dc) return 0;
    // The recorder goes first, so that its levels and those of the DC stay equal in number if it
    // refuses.
    if (dc->recorder && !dc->recorder->SaveDC()) return 0;
    SavedDCState level;
    level.palette = dc->palette;
    level.brush = dc->brush;
    level.pen = dc->pen;
    level.font = dc->font;
    level.textColor = dc->textColor;
    level.backgroundColor = dc->backgroundColor;
    level.attributes = dc->attributes;
    // The level counts as a second holder of each object: a brush selected only here goes from 1
    // to 2. Selecting another brush afterwards still leaves it 1, so it remains marked as in use
    // until the level is dropped.
    for (HGDIOBJ h : {static_cast<HGDIOBJ>(level.palette), static_cast<HGDIOBJ>(level.brush),
                      static_cast<HGDIOBJ>(level.pen), static_cast<HGDIOBJ>(level.font)})
        if (Object* o = s.Find(h)) ++o->selectCount;
    dc->saved.push_back(level);
    // Levels are numbered from 1, so the new depth is also the number RestoreDC accepts for this
    // level.
    return static_cast<int>(dc->saved.size());
}

W32API BOOL WINAPI RestoreDC(HDC handle, int saved) {
    State& s = State::Instance();
    Guard g(s.lock);
    DC* dc = FindDC(handle);
    if (!dc) return FALSE;
    const int levels = static_cast<int>(dc->saved.size());
    // Negative numbers count back from the newest level. With 3 levels, -1 gives 3 and -3 gives 1,
    // while -4 gives 0 and is refused below, as is a plain 0. The sum is 64-bit so that a very
    // negative argument cannot overflow.
    const int64_t target = saved < 0 ? static_cast<int64_t>(levels) + saved + 1 : saved;
    if (target < 1 || target > levels) return FALSE;
    if (dc->recorder && !dc->recorder->RestoreDC(saved)) return FALSE;
    // Copied, because the level itself is removed from the list further down.
    SavedDCState level = dc->saved[static_cast<size_t>(target - 1)];
    // The level's own counts move to the DC's slots.
    Swap(dc->palette, level.palette);
    // The swaps come before the levels are dropped, so a restored object gains the DC's count
    // before it loses the one the level held. The selected bitmap is not part of a level and stays
    // as it is.
    Swap(dc->brush, level.brush);
    Swap(dc->pen, level.pen);
    Swap(dc->font, level.font);
    dc->textColor = level.textColor;
    dc->backgroundColor = level.backgroundColor;
    dc->attributes = level.attributes;
    // Drops the restored level and every newer one, each with its own counts. With 3 levels and
    // target 2, levels 3 and 2 go and one remains.
    for (int i = levels; i >= target; --i) {
        const SavedDCState& drop = dc->saved[static_cast<size_t>(i - 1)];
        for (HGDIOBJ h : {static_cast<HGDIOBJ>(drop.palette), static_cast<HGDIOBJ>(drop.brush),
                          static_cast<HGDIOBJ>(drop.pen), static_cast<HGDIOBJ>(drop.font)})
            if (Object* o = s.Find(h))
                if (o->selectCount > 0) --o->selectCount;
    }
    dc->saved.resize(static_cast<size_t>(target - 1));
    return TRUE;
}

W32API int WINAPI SetMapMode(HDC handle, int mode) {
    State& s = State::Instance();
    Guard g(s.lock);
    DC* dc = FindDC(handle);
    if (!dc || mode < MM_TEXT || mode > MM_ANISOTROPIC) return 0;
    // Asked before anything changes, so a refusal keeps both the mode and the extents. The origins
    // are not touched by a change of mode.
    if (dc->recorder && !dc->recorder->SetMapMode(mode)) return 0;
    const int previous = dc->attributes.mapMode;
    // Setting the mode the DC already has keeps its extents.
    if (mode != previous) SetFixedExtents(dc->attributes, mode);
    dc->attributes.mapMode = mode;
    return previous;
}
W32API int WINAPI GetMapMode(HDC dc) { return GetMode(dc, &DrawAttributes::mapMode); }

// The last argument of SetExtent and SetOrigin chooses the side: true for the window, false for
// the viewport.
W32API BOOL WINAPI SetWindowExtEx(HDC dc, int x, int y, LPSIZE old) { return SetExtent(dc, x, y, old, true); }
W32API BOOL WINAPI SetViewportExtEx(HDC dc, int x, int y, LPSIZE old) { return SetExtent(dc, x, y, old, false); }
W32API BOOL WINAPI SetWindowOrgEx(HDC dc, int x, int y, LPPOINT old) { return SetOrigin(dc, x, y, old, true); }
W32API BOOL WINAPI SetViewportOrgEx(HDC dc, int x, int y, LPPOINT old) { return SetOrigin(dc, x, y, old, false); }
W32API BOOL WINAPI GetWindowExtEx(HDC dc, LPSIZE size) { return Query(dc, size, &DrawAttributes::windowExt); }
W32API BOOL WINAPI GetViewportExtEx(HDC dc, LPSIZE size) { return Query(dc, size, &DrawAttributes::viewportExt); }
W32API BOOL WINAPI GetWindowOrgEx(HDC dc, LPPOINT point) { return Query(dc, point, &DrawAttributes::windowOrg); }
W32API BOOL WINAPI GetViewportOrgEx(HDC dc, LPPOINT point) { return Query(dc, point, &DrawAttributes::viewportOrg); }
W32API BOOL WINAPI GetCurrentPositionEx(HDC dc, LPPOINT point) { return Query(dc, point, &DrawAttributes::position); }

W32API BOOL WINAPI LPtoDP(HDC handle, LPPOINT points, int count) {
    State& s = State::Instance();
    Guard g(s.lock);
    DC* dc = FindDC(handle);
    // A count of 0 succeeds even without an array, while a negative count fails. The points are
    // converted in place, so the caller's logical values are overwritten.
    if (!dc || (count > 0 && !points) || count < 0) return FALSE;
    for (int i = 0; i < count; ++i) points[i] = LogicalToDevice(dc->attributes, points[i].x, points[i].y);
    return TRUE;
}

W32API BOOL WINAPI DPtoLP(HDC handle, LPPOINT points, int count) {
    State& s = State::Instance();
    Guard g(s.lock);
    DC* dc = FindDC(handle);
    if (!dc || (count > 0 && !points) || count < 0) return FALSE;
    // Both coordinates are passed by value before the result is stored, so overwriting the same
    // element is fine.
    for (int i = 0; i < count; ++i) points[i] = DeviceToLogical(dc->attributes, points[i].x, points[i].y);
    return TRUE;
}

}  // extern "C"
