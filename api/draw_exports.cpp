// Exports of the drawing family: scan conversion, lines, polygon fills, thick
// lines, ellipses, flood fills, colour-match masks and gradients.
#include "api/export_path.h"
#include "px6.h"

// ---- scan conversion, lines, polygon fills, thick lines ----



// ---- ellipses, flood fills, colour-match masks, gradients ----

#include "render/ellipse.h"
#include "render/flood_fill.h"
#include "render/gradient.h"
#include "render/hsv_mask.h"

// The ellipse bodies raise the operation depth themselves, so that their
// progress reaches the caller.
PX6_EXPORT BOOL PX6_CALL px6_DrawEllipseOn1Bit(BYTE* image, DWORD width, DWORD height, DWORD stride, DWORD value,
                                               const POINT* centre, INT rx, INT ry, DWORD fill, DWORD flags) {
    return px::RunExport<BOOL>(__func__, FALSE, px::Depth::Body, [&](OperationStatus& st) -> BOOL {
        // The centre has to be tested before the next line reads it, and a null image is refused
        // in the same step, so neither renderer starts with a null for either. Size, stride and
        // radii are not examined here: a zero or negative rx or ry goes on to the renderer as it
        // came.
        if (!image || !centre) return px::SetError(st, PX_ERR_BADARG);
        // The coordinates stay signed, so a centre left of or above the image is passed on: x = -5
        // arrives as -5.
        const int32_t cx = centre->x, cy = centre->y;
        // Any nonzero fill selects the filled form. Only that form receives flags, so with fill =
        // 0 its bits have no effect here.
        if (fill) return px::FillEllipse1Bit(image, width, height, stride, value, cx, cy, rx, ry, flags, st);
        return px::DrawEllipseOutline1Bit(image, width, height, stride, value, cx, cy, rx, ry, st);
    });
}

// Picks one of three renderers from fill and one bit of flags. opacity reaches the two filled
// forms, while palette and paletteCount reach only the plain fill. As with the 1-bit export, the
// depth is left to the renderer.
PX6_EXPORT BOOL PX6_CALL px6_DrawEllipseOnImage(BYTE* image, DWORD width, DWORD height, DWORD bytesPerPixel,
                                                DWORD stride, DWORD colour, const POINT* centre, INT rx, INT ry,
                                                DWORD fill, double opacity, const RGBQUAD* palette,
                                                DWORD paletteCount, DWORD flags) {
    return px::RunExport<BOOL>(__func__, FALSE, px::Depth::Body, [&](OperationStatus& st) -> BOOL {
        if (!image || !centre) return px::SetError(st, PX_ERR_BADARG);
        const int32_t cx = centre->x, cy = centre->y;
        // The outline is decided first, so fill = 0 together with kEllipseAntialiased still ends
        // in DrawEllipseOutline. That function is handed flags and can read the bit itself, but it
        // gets no opacity.
        if (!fill)
            return px::DrawEllipseOutline(image, width, height, bytesPerPixel, stride, colour, cx, cy, rx, ry, flags,
                                          st);
        // Reached only with fill nonzero, so this bit chooses between two ways of filling. The
        // antialiased one takes no palette.
        if (flags & px::kEllipseAntialiased)
            return px::DrawEllipseAntialiased(image, width, height, bytesPerPixel, stride, colour, cx, cy, rx, ry,
                                              opacity, flags, st);
        return px::FillEllipse(image, width, height, bytesPerPixel, stride, colour, cx, cy, rx, ry, opacity, palette,
                               paletteCount, flags, st);
    });
}

// A seed outside the image is refused (5) before anything is touched.
PX6_EXPORT BOOL PX6_CALL px6_FloodFillImage(BYTE* image, DWORD width, DWORD height, DWORD bytesPerPixel, DWORD stride,
                                            const POINT* seed, DWORD colour, DWORD mode, DWORD tolerance,
                                            DWORD flags) {
    // No Depth::Body here, so RunExport raises the depth and the fill runs one level inside the
    // export, unlike the ellipses above.
    return px::RunExport<BOOL>(__func__, FALSE, [&](OperationStatus& st) -> BOOL {
        // The order matters: seed is tested for null before its members are read, and the signs
        // are tested before the casts below. Without the sign test, x = -1 would turn into
        // 4294967295 as uint32_t. Only negative coordinates are caught on this line; width and
        // height go to the fill along with the seed.
        if (!image || !seed || seed->x < 0 || seed->y < 0) return px::SetError(st, PX_ERR_BADARG);
        const auto x = static_cast<uint32_t>(seed->x), y = static_cast<uint32_t>(seed->y);
        // Exactly 1 byte per pixel takes the 8-bit fill, which needs no pixel size. Any other
        // value, 0 and 2 included, goes to the RGB fill, which is handed bytesPerPixel to judge.
        if (bytesPerPixel == 1)
            return px::FloodFill8(image, width, height, stride, x, y, colour, mode, tolerance, flags, st);
        return px::FloodFillRGB(image, width, height, bytesPerPixel, stride, x, y, colour, mode, tolerance, flags,
                                st);
    });
}

// The selecting twin of px6_FloodFillImage: seed, colour, mode, tolerance and flags have the same
// order, but the image is const and the result goes to mask, which has its own stride.
PX6_EXPORT BOOL PX6_CALL px6_GetColorMatchMaskFromImage(const BYTE* image, DWORD width, DWORD height,
                                                        DWORD bytesPerPixel, DWORD stride, BYTE* mask,
                                                        DWORD maskStride, const POINT* seed, DWORD colour, DWORD mode,
                                                        DWORD tolerance, DWORD flags) {
    return px::RunExport<BOOL>(__func__, FALSE, [&](OperationStatus& st) -> BOOL {
        // The same seed rule as in the flood fill, with mask added to the null tests because it is
        // the output.
        if (!image || !mask || !seed || seed->x < 0 || seed->y < 0) return px::SetError(st, PX_ERR_BADARG);
        const auto x = static_cast<uint32_t>(seed->x), y = static_cast<uint32_t>(seed->y);
        // The split by pixel size matches the flood fill, so an image that takes the 8-bit path
        // there takes it here too.
        if (bytesPerPixel == 1)
            return px::ColorMatchMask8(image, width, height, stride, mask, maskStride, x, y, colour, mode, tolerance,
                                       flags, st);
        return px::ColorMatchMaskRGB(image, width, height, bytesPerPixel, stride, mask, maskStride, x, y, colour,
                                     mode, tolerance, flags, st);
    });
}

// The gradient fill raises the operation depth itself and reports each row.
PX6_EXPORT BOOL PX6_CALL px6_GradientFillImageLinear(BYTE* image, DWORD width, DWORD height, DWORD bytesPerPixel,
                                                     DWORD stride, double x1, double y1, double x2, double y2,
                                                     const BYTE* colours, const double* positions, DWORD count,
                                                     DWORD mode, double exponent, DWORD flags) {
    return px::RunExport<BOOL>(__func__, FALSE, px::Depth::Body, [&](OperationStatus& st) -> BOOL {
        // Nothing is checked at this level: image, colours and positions go on even when null, and
        // count goes on even when 0. count is the only length passed for both arrays, so they must
        // agree in their number of entries.
        return px::GradientFillLinear(image, width, height, bytesPerPixel, stride, x1, y1, x2, y2, colours,
                                      positions, count, mode, exponent, flags, st);
    });
}

// mode is unnamed and has no effect here, although the linear export passes its own on. The centre
// comes as two signed INTs instead of a POINT, so there is no pointer to test before the call.
PX6_EXPORT BOOL PX6_CALL px6_GradientFillImageRadial(BYTE* image, DWORD width, DWORD height, DWORD bytesPerPixel,
                                                     DWORD stride, double radius, INT centreX, INT centreY,
                                                     const BYTE* colours, const double* positions, DWORD count,
                                                     DWORD /*mode*/, double exponent, DWORD flags) {
    return px::RunExport<BOOL>(__func__, FALSE, px::Depth::Body, [&](OperationStatus& st) -> BOOL {
        return px::GradientFillRadial(image, width, height, bytesPerPixel, stride, radius, centreX, centreY, colours,
                                      positions, count, exponent, flags, st);
    });
}

// Works on an image of doubles. x and y are already unsigned, so the sign test and casts of the
// other mask export are not needed. Three target values and three tolerances stand in the order
// hue, saturation, value; all are doubles, so a swapped pair would still compile.
PX6_EXPORT BOOL PX6_CALL px6_GetHSVColorMatchMaskFromImage(const double* hsv, DWORD width, DWORD height, DWORD stride,
                                                           BYTE* mask, DWORD maskStride, DWORD x, DWORD y, double hue,
                                                           double saturation, double value, DWORD mode,
                                                           double hueTolerance, double saturationTolerance,
                                                           double valueTolerance, DWORD flags) {
    return px::RunExport<BOOL>(__func__, FALSE, px::Depth::Body, [&](OperationStatus& st) -> BOOL {
        return px::GetHSVColorMatchMask(hsv, width, height, stride, mask, maskStride, x, y, hue, saturation, value,
                                        mode, hueTolerance, saturationTolerance, valueTolerance, flags, st);
    });
}


