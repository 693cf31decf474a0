// Shapes of the software GDI: Rectangle, Ellipse, Polygon, PolyPolygon,
// Polyline, MoveToEx/LineTo and FillRect.
#include "common/fail_hooks.h"
#include "gdi/gdi_internal.h"

using namespace w32gdi;

namespace {

DC* FindDC(HDC handle) { return State::Instance().FindAs<DC>(handle, Kind::DC); }

}  // namespace

extern "C" {

W32API BOOL WINAPI Rectangle(HDC handle, int left, int top, int right, int bottom) {
    State& s = State::Instance();
    Guard g(s.lock);
    DC* dc = FindDC(handle);
    if (!dc) return FALSE;
    if (dc->recorder) return dc->recorder->Rectangle(left, top, right, bottom);
    return FALSE;
}

W32API BOOL WINAPI Ellipse(HDC handle, int left, int top, int right, int bottom) {
    State& s = State::Instance();
    Guard g(s.lock);
    DC* dc = FindDC(handle);
    if (!dc) return FALSE;
    if (dc->recorder) return dc->recorder->Ellipse(left, top, right, bottom);
    return FALSE;
}

W32API BOOL WINAPI Polygon(HDC handle, const POINT* points, int count) {
    State& s = State::Instance();
    Guard g(s.lock);
    DC* dc = FindDC(handle);
    if (!dc || !points || count < 2) return FALSE;
    if (dc->recorder) return dc->recorder->Polygon(points, count);
    return FALSE;
}

W32API BOOL WINAPI PolyPolygon(HDC handle, const POINT* points, const INT* counts, int polygons) {
    State& s = State::Instance();
    Guard g(s.lock);
    DC* dc = FindDC(handle);
    if (!dc || !points || !counts || polygons <= 0) return FALSE;
    if (dc->recorder) return dc->recorder->PolyPolygon(points, counts, polygons);
    return FALSE;
}

W32API BOOL WINAPI Polyline(HDC handle, const POINT* points, int count) {
    State& s = State::Instance();
    Guard g(s.lock);
    DC* dc = FindDC(handle);
    if (!dc || !points || count < 2) return FALSE;
    if (dc->recorder) return dc->recorder->Polyline(points, count);
    return FALSE;
}

W32API BOOL WINAPI MoveToEx(HDC handle, int x, int y, LPPOINT old) {
    State& s = State::Instance();
    Guard g(s.lock);
    DC* dc = FindDC(handle);
    if (!dc) return FALSE;
    if (dc->recorder && !dc->recorder->MoveToEx(x, y)) return FALSE;
    if (old) *old = dc->attributes.position;
    dc->attributes.position = POINT{x, y};
    return TRUE;
}

W32API BOOL WINAPI LineTo(HDC handle, int x, int y) {
    State& s = State::Instance();
    Guard g(s.lock);
    DC* dc = FindDC(handle);
    if (!dc) return FALSE;
    if (dc->recorder && !dc->recorder->LineTo(x, y)) return FALSE;
    dc->attributes.position = POINT{x, y};
    return TRUE;
}

W32API int WINAPI FillRect(HDC handle, const RECT* rect, HBRUSH brush) {
    State& s = State::Instance();
    Guard g(s.lock);
    DC* dc = FindDC(handle);
    if (!dc || !rect || !s.FindAs<Brush>(brush, Kind::Brush)) return 0;
    if (dc->recorder) return dc->recorder->FillRect(*rect, DescribeObject(brush)) ? 1 : 0;
    return 0;
}

}  // extern "C"
