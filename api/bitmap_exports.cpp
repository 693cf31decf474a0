// Exports of the bitmap-handle family.
#include "api/export_path.h"
#include "core/bitmap/bitmap_handles.h"
#include "px6.h"

// Converts between DIBs, GDI bitmaps, device contexts and plain pixel buffers, each call under the
// error record that px::RunExport keeps. Exports that return a handle fail with null, those that
// fill a buffer with FALSE. The only setting kept between calls is the creation method, stored in
// the thread state, so it has to be set on each thread that needs it.
PX6_EXPORT void PX6_CALL px6_SetHBITMAPCreateMethod(DWORD method) {
    px::RunExportVoid(__func__, [&](OperationStatus&) {
        // Anything but kCreateMethodDIBSection is stored as kCreateMethodDDB, so the field never
        // holds a third value and an unknown method raises no error.
        GetThreadState()->bitmapCreationMethod = method == kCreateMethodDIBSection ? kCreateMethodDIBSection
                                                                                   : kCreateMethodDDB;
    });
}

PX6_EXPORT HBITMAP PX6_CALL px6_DIBToHBITMAP(const void* dib, HPALETTE palette, HDC dc) {
    return px::RunExport<HBITMAP>(__func__, nullptr,
                                  [&](OperationStatus& st) { return DIBToHBITMAP(st, dib, palette, dc); });
}

// BI_RGB is fixed, so the caller can't ask for a compressed DIB. The result is a global memory
// handle that nothing here keeps or frees.
PX6_EXPORT HGLOBAL PX6_CALL px6_HBITMAPToDIB(HBITMAP bitmap, HPALETTE palette) {
    return px::RunExport<HGLOBAL>(__func__, nullptr,
                                  [&](OperationStatus& st) { return HBITMAPToDIB(st, bitmap, BI_RGB, palette); });
}

// No buffer size or row length is passed, so out must already have room for the whole converted
// bitmap.
PX6_EXPORT BOOL PX6_CALL px6_HBITMAPToRGB(HBITMAP bitmap, HDC dc, HPALETTE palette, BYTE* out) {
    return px::RunExport<BOOL>(__func__, FALSE,
                               [&](OperationStatus& st) { return HBITMAPToRGB(st, bitmap, dc, palette, out); });
}

PX6_EXPORT BOOL PX6_CALL px6_HBITMAPToRGBA(HBITMAP bitmap, HDC dc, HPALETTE palette, DWORD alpha, BYTE* out) {
    return px::RunExport<BOOL>(
        __func__, FALSE, [&](OperationStatus& st) { return HBITMAPToRGBA(st, bitmap, dc, palette, alpha, out); });
}

PX6_EXPORT BOOL PX6_CALL px6_DCToRGB(HDC dc, LONG x, LONG y, LONG width, LONG height, BYTE* out) {
    return px::RunExport<BOOL>(__func__, FALSE,
                               [&](OperationStatus& st) { return DCToRGB(st, dc, x, y, width, height, out); });
}

// The argument before dc is fixed at 0, and the export offers no parameter for it.
PX6_EXPORT HBITMAP PX6_CALL px6_RGBToHBITMAP(const BYTE* rgb, DWORD width, DWORD height, DWORD rowBytes,
                                             HPALETTE palette, HDC dc) {
    return px::RunExport<HBITMAP>(__func__, nullptr, [&](OperationStatus& st) {
        return RGBToHBITMAP(st, rgb, width, height, rowBytes, palette, 0, dc);
    });
}

// The two palettes differ in kind: palette with its count colours is a plain colour table, hpal is
// a GDI palette handle. The last argument is ignored.
PX6_EXPORT HBITMAP PX6_CALL px6_ImageToHBITMAP(const BYTE* pixels, DWORD width, DWORD height, DWORD rowBytes,
                                               DWORD bitsPerPixel, const RGBQUAD* palette, DWORD colours,
                                               const RECT* area, HPALETTE hpal, HDC dc, DWORD /*reserved*/) {
    return px::RunExport<HBITMAP>(__func__, nullptr, [&](OperationStatus& st) {
        return ImageToHBITMAP(st, pixels, width, height, rowBytes, bitsPerPixel, palette, colours, area, hpal, dc);
    });
}

PX6_EXPORT HBITMAP PX6_CALL px6_LoadResourceBitmap(HMODULE module, const char* name, HPALETTE palette) {
    return px::RunExport<HBITMAP>(__func__, nullptr,
                                  [&](OperationStatus& st) { return LoadResourceBitmap(st, module, name, palette); });
}

// Calls the same function name as the narrow export; the type of name alone selects the overload.
PX6_EXPORT HBITMAP PX6_CALL px6_LoadResourceBitmapW(HMODULE module, const WCHAR* name, HPALETTE palette) {
    return px::RunExport<HBITMAP>(__func__, nullptr,
                                  [&](OperationStatus& st) { return LoadResourceBitmap(st, module, name, palette); });
}

PX6_EXPORT HPALETTE PX6_CALL px6_RGBQUADToHPALETTE(const RGBQUAD* entries, DWORD count) {
    return px::RunExport<HPALETTE>(__func__, nullptr,
                                   [&](OperationStatus& st) { return RGBQUADToHPALETTE(st, entries, count); });
}
