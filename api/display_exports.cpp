// Exports of the display family: drawing images onto device contexts.
#include "api/export_path.h"
#include "px6.h"
#include "render/display/display_draw.h"

// Draws bitmaps, raw pixel rows and DIBs onto a device context by forwarding to the render
// functions. Each drawing export runs in px::RunExport with FALSE as the fallback and hands the
// body an OperationStatus for errors, without testing its arguments first. Plain, cropped, scaled,
// transparent and stretched variants differ in the body they call and in the geometry they pass.
// The last export draws nothing: it reads a bitmap's size, checks its own arguments and records
// only failures.
PX6_EXPORT BOOL PX6_CALL px6_DrawHBITMAP(HDC dc, HBITMAP bitmap, LONG x, LONG y, LONG width, LONG height,
                                         HPALETTE palette) {
    return px::RunExport<BOOL>(__func__, FALSE, [&](OperationStatus& st) {
        // The two zeros are the source offset, so this is the cropped draw below starting at the
        // bitmap's origin.
        return BlitHBITMAPToDC(dc, bitmap, x, y, 0, 0, width, height, palette, st);
    });
}

PX6_EXPORT BOOL PX6_CALL px6_DrawHBITMAPCropped(HDC dc, HBITMAP bitmap, LONG x, LONG y, LONG sourceX, LONG sourceY,
                                                LONG width, LONG height, HPALETTE palette) {
    return px::RunExport<BOOL>(__func__, FALSE, [&](OperationStatus& st) {
        // The destination position comes before the source position, and all are LONGs, so a
        // mixed-up order would compile unnoticed.
        return BlitHBITMAPToDC(dc, bitmap, x, y, sourceX, sourceY, width, height, palette, st);
    });
}

PX6_EXPORT BOOL PX6_CALL px6_Draw1Bit(HDC dc, const BYTE* pixels, DWORD width, DWORD height, DWORD stride,
                                      const RGBQUAD* palette2, LONG x, LONG y, HPALETTE palette) {
    return px::RunExport<BOOL>(__func__, FALSE, [&](OperationStatus& st) {
        // Two different palettes are involved: palette2 is the RGBQUAD table giving the colours of
        // the pixel values, while palette is a GDI palette handle.
        return px::Draw1BitRows(dc, pixels, width, height, stride, palette2, x, y, palette, st);
    });
}

PX6_EXPORT BOOL PX6_CALL px6_Draw8Bit(HDC dc, const BYTE* pixels, DWORD width, DWORD height, DWORD stride,
                                      const RGBQUAD* palette256, LONG x, LONG y, HPALETTE palette) {
    return px::RunExport<BOOL>(__func__, FALSE, [&](OperationStatus& st) {
        // As with 1-bit rows, the colour table goes before the position and the GDI palette handle
        // after it. An 8-bit pixel can name any of 256 entries, so a shorter table risks reads
        // past its end.
        return px::Draw8BitRows(dc, pixels, width, height, stride, palette256, x, y, palette, st);
    });
}

PX6_EXPORT BOOL PX6_CALL px6_DrawRGB(HDC dc, const BYTE* pixels, DWORD width, DWORD height, DWORD stride, LONG x,
                                     LONG y, HPALETTE palette) {
    return px::RunExport<BOOL>(__func__, FALSE, [&](OperationStatus& st) {
        // RGB rows carry their own colours, so there is no colour table; the remaining palette is
        // the GDI handle.
        return px::DrawRGBRows(dc, pixels, width, height, stride, x, y, palette, st);
    });
}

PX6_EXPORT BOOL PX6_CALL px6_DrawRGBA(HDC dc, const BYTE* pixels, DWORD width, DWORD height, DWORD stride, LONG x,
                                      LONG y, HPALETTE palette, DWORD flags) {
    return px::RunExport<BOOL>(__func__, FALSE, [&](OperationStatus& st) {
        // Of the unscaled row draws, this is the one that takes flags, and they are forwarded
        // unread.
        return px::DrawRGBARows(dc, pixels, width, height, stride, x, y, palette, flags, st);
    });
}

PX6_EXPORT BOOL PX6_CALL px6_DrawRGBAScaled(HDC dc, const BYTE* pixels, DWORD width, DWORD height, DWORD stride,
                                            LONG x, LONG y, double scale, HPALETTE palette, DWORD flags) {
    return px::RunExport<BOOL>(__func__, FALSE, [&](OperationStatus& st) {
        // One factor serves both axes, so the proportions are kept; px6_StretchDrawRGB takes a
        // separate width and height instead. The factor is not range-checked here, so zero or
        // negative values reach the body.
        return px::DrawRGBAScaledRows(dc, pixels, width, height, stride, x, y, scale, palette, flags, st);
    });
}

PX6_EXPORT BOOL PX6_CALL px6_DrawTransparentBitmap(HDC dc, HBITMAP bitmap, LONG x, LONG y, COLORREF transparent) {
    return px::RunExport<BOOL>(__func__, FALSE, [&](OperationStatus& st) {
        // A COLORREF holds red in its low byte, as 0x00BBGGRR: pure red is 0x000000FF and pure
        // blue is 0x00FF0000.
        return DrawTransparentHBITMAP(dc, bitmap, x, y, transparent, st);
    });
}

PX6_EXPORT BOOL PX6_CALL px6_DrawTransparentRGB(HDC dc, const BYTE* pixels, DWORD width, DWORD height, DWORD stride,
                                                LONG x, LONG y, COLORREF transparent) {
    return px::RunExport<BOOL>(__func__, FALSE, [&](OperationStatus& st) {
        // The key colour is a COLORREF here too, although the image comes as bytes; matching the
        // two channel orders is left to the body.
        return px::DrawTransparentRGBRows(dc, pixels, width, height, stride, x, y, transparent, st);
    });
}

PX6_EXPORT BOOL PX6_CALL px6_StretchDraw1Bit(HDC dc, const BYTE* pixels, DWORD width, DWORD height, DWORD stride,
                                             const RGBQUAD* palette2, LONG destX, LONG destY, LONG destWidth,
                                             LONG destHeight) {
    return px::RunExport<BOOL>(__func__, FALSE, [&](OperationStatus& st) {
        // The source size is unsigned, but the destination rectangle is made of signed LONGs, so
        // negative values pass through unchanged. The stretch exports take no GDI palette handle.
        return px::StretchDraw1BitRows(dc, pixels, width, height, stride, palette2, destX, destY, destWidth,
                                       destHeight, st);
    });
}

PX6_EXPORT BOOL PX6_CALL px6_StretchDraw8Bit(HDC dc, const BYTE* pixels, DWORD width, DWORD height, DWORD stride,
                                             const RGBQUAD* palette256, LONG destX, LONG destY, LONG destWidth,
                                             LONG destHeight) {
    return px::RunExport<BOOL>(__func__, FALSE, [&](OperationStatus& st) {
        // Same order as the 1-bit stretch, with the 256-colour table in place of the two-colour
        // one.
        return px::StretchDraw8BitRows(dc, pixels, width, height, stride, palette256, destX, destY, destWidth,
                                       destHeight, st);
    });
}

PX6_EXPORT BOOL PX6_CALL px6_StretchDrawRGB(HDC dc, const BYTE* pixels, DWORD width, DWORD height, DWORD stride,
                                            LONG destX, LONG destY, LONG destWidth, LONG destHeight) {
    return px::RunExport<BOOL>(__func__, FALSE, [&](OperationStatus& st) {
        return px::StretchDrawRGBRows(dc, pixels, width, height, stride, destX, destY, destWidth, destHeight, st);
    });
}

PX6_EXPORT BOOL PX6_CALL px6_StretchDrawDIB(HDC dc, const BITMAPINFOHEADER* dib, LONG x, LONG y, LONG width,
                                            LONG height) {
    return px::RunExport<BOOL>(__func__, FALSE, [&](OperationStatus& st) {
        // Stretches the whole image, so only a destination is given, as a position and a size.
        return px::StretchWholeDIBToDC(dc, dib, x, y, width, height, st);
    });
}

PX6_EXPORT BOOL PX6_CALL px6_StretchDrawDIBCropped(HDC dc, const BITMAPINFOHEADER* dib, const RECT* source,
                                                   const RECT* destination) {
    return px::RunExport<BOOL>(__func__, FALSE, [&](OperationStatus& st) {
        // Both areas are RECTs, which hold edges rather than sizes: left 10 and right 110 mean a
        // width of 100. Source comes before destination, and both have the same type, so the
        // compiler will not catch a swap.
        return StretchDIBToDC(dc, dib, source, destination, st);
    });
}

// Records only its failures: a successful call leaves the thread's last
// error as it was.
PX6_EXPORT BOOL PX6_CALL px6_GetHBITMAPDimensions(HBITMAP bitmap, DWORD* width, DWORD* height) {
    return px::RunExportRecordingFailures<BOOL>(__func__, FALSE, [&](OperationStatus& st) -> BOOL {
        // All three pointers are required, and this runs before anything is written, so a bad
        // argument leaves both outputs as they were.
        if (!bitmap || !width || !height) return px::SetError(st, PX_ERR_BADARG);
        // The size is read into uint32_t locals first, as DWORD may be another type. The caller's
        // values change only after success.
        uint32_t w = 0, h = 0;
        // A handle that is not null but yields no dimensions gets a different error from a missing
        // argument, so callers can tell the two cases apart.
        if (!px::BitmapDimensions(bitmap, &w, &h)) return px::SetError(st, PX_ERR_UNSUPPORTED);
        *width = w;
        *height = h;
        return TRUE;
    });
}
