// Exports of the drawing family: scan conversion, lines, polygon fills, thick
// lines, ellipses, flood fills, colour-match masks and gradients.
#include "api/export_path.h"
#include "core/dword_out.h"
#include "geometry/scan_convert.h"
#include "px6/px6_errors.h"
#include "render/lines.h"
#include "render/polygon_fill.h"
#include "render/thick_line.h"
#include "px6.h"

// ---- scan conversion, lines, polygon fills, thick lines ----
// Vertices come as (x, y) double pairs, read as PolygonVertex records.

PX6_EXPORT BOOL PX6_CALL px6_GetPolygonScanlineArray(const double* vertices, INT count, INT** rows, double** lefts,
                                                     double** rights, DWORD* spanCount, DWORD /*reserved*/) {
    return px::RunExport<BOOL>(__func__, FALSE, [&](OperationStatus& st) -> BOOL {
        return px::GetPolygonScanlineArrays(vertices, count, reinterpret_cast<int32_t**>(rows), lefts, rights,
                                            px::DwordOut(spanCount), st);
    });
}

PX6_EXPORT BOOL PX6_CALL px6_DrawLineOn1Bit(BYTE* image, DWORD width, DWORD height, DWORD stride, DWORD value,
                                            const POINT* p1, const POINT* p2, DWORD flags) {
    return px::RunExport<BOOL>(__func__, FALSE, px::Depth::Body, [&](OperationStatus& st) -> BOOL {
        if (!p1 || !p2) return px::SetError(st, PX_ERR_BADARG);
        return DrawLine1Bit(image, width, height, stride, value, p1->x, p1->y, p2->x, p2->y, flags, st);
    });
}

PX6_EXPORT BOOL PX6_CALL px6_DrawLineOnImage(BYTE* image, DWORD width, DWORD height, DWORD bytesPerPixel,
                                             DWORD stride, DWORD colour, const POINT* p1, const POINT* p2,
                                             DWORD flags) {
    return px::RunExport<BOOL>(__func__, FALSE, px::Depth::Body, [&](OperationStatus& st) -> BOOL {
        if (!p1 || !p2) return px::SetError(st, PX_ERR_BADARG);
        return DrawLineImage(image, width, height, bytesPerPixel, stride, colour, p1->x, p1->y, p2->x, p2->y, flags,
                             st);
    });
}

PX6_EXPORT BOOL PX6_CALL px6_PolygonFill1Bit(BYTE* image, DWORD width, DWORD height, DWORD stride,
                                             const double* vertices, DWORD count, DWORD value, DWORD flags) {
    return px::RunExport<BOOL>(__func__, FALSE, px::Depth::Body, [&](OperationStatus& st) -> BOOL {
        return FillPolygon1Bit(image, width, height, stride, reinterpret_cast<const PolygonVertex*>(vertices), count,
                               value, flags, st);
    });
}

PX6_EXPORT BOOL PX6_CALL px6_PolygonFillImage(BYTE* image, DWORD width, DWORD height, DWORD bytesPerPixel,
                                              DWORD stride, const double* vertices, DWORD count, const BYTE* pattern,
                                              DWORD patternWidth, DWORD patternHeight, DWORD patternStride,
                                              DWORD colour, double opacity, const RGBQUAD* palette,
                                              DWORD paletteCount, DWORD flags) {
    return px::RunExport<BOOL>(__func__, FALSE, px::Depth::Body, [&](OperationStatus& st) -> BOOL {
        return FillPolygonImage(image, width, height, bytesPerPixel, stride,
                                reinterpret_cast<const PolygonVertex*>(vertices), count, pattern, patternWidth,
                                patternHeight, patternStride, colour, opacity, palette, paletteCount, flags, st);
    });
}

PX6_EXPORT BOOL PX6_CALL px6_PolygonFillImage_16(WORD* image, DWORD width, DWORD height, DWORD channels, DWORD stride,
                                                 const double* vertices, DWORD count, const WORD* colour,
                                                 double opacity, DWORD flags) {
    return px::RunExport<BOOL>(__func__, FALSE, px::Depth::Body, [&](OperationStatus& st) -> BOOL {
        return FillPolygonImage16(image, width, height, channels, stride,
                                  reinterpret_cast<const PolygonVertex*>(vertices), count, colour, opacity, flags, st);
    });
}

PX6_EXPORT BOOL PX6_CALL px6_DrawThickLineOnImage(BYTE* image, DWORD width, DWORD height, DWORD bytesPerPixel,
                                                  DWORD stride, DWORD colour, const RGBQUAD* palette,
                                                  DWORD paletteCount, double opacity, const double* p1,
                                                  const double* p2, double lineWidth, DWORD startCap, DWORD endCap,
                                                  DWORD capLength, DWORD capWidth, DWORD flags) {
    return px::RunExport<BOOL>(__func__, FALSE, px::Depth::Body, [&](OperationStatus& st) -> BOOL {
        const ThickLineCap start{startCap, static_cast<double>(capLength), static_cast<double>(capWidth)};
        const ThickLineCap end{endCap, static_cast<double>(capLength), static_cast<double>(capWidth)};
        return DrawThickLine(image, width, height, bytesPerPixel, stride, colour, palette, paletteCount, opacity, p1,
                             p2, lineWidth, start, end, flags, st);
    });
}



// ---- ellipses, flood fills, colour-match masks, gradients ----


