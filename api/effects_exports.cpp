// Exports of the effects family.
#include "api/export_path.h"
#include "core/dword_out.h"
#include "px6.h"
#include "render/effects/cell_effects.h"
#include "render/effects/layer_effects.h"
#include "render/effects/tonal_effects.h"

// ---- tonal, cell and layer-style effects ----
// The tonal and cell bodies raise the depth themselves where they report
// (or silence) progress, so their exports run them at the caller's depth.

PX6_EXPORT BOOL PX6_CALL px6_InvertImage(BYTE* image, DWORD width, DWORD height, DWORD bytesPerPixel, DWORD stride,
                                         DWORD flags) {
    // Depth::Body leaves the depth as the caller has it, and the same argument does so in the
    // exports below that pass it. Dropping it would make RunExport raise the depth and so change
    // whether the body's progress reaches the caller.
    return px::RunExport<BOOL>(__func__, FALSE, px::Depth::Body, [&](OperationStatus& st) {
        // image is both input and output, and there is no second buffer, so a caller who needs the
        // original pixels must copy them first. A null pointer or a zero size is not tested here
        // but goes to the body.
        return px::InvertImage(image, width, height, bytesPerPixel, stride, flags, st);
    });
}

// Follows the same path as the inversion and also overwrites the image. No threshold is passed;
// flags is the only setting.
PX6_EXPORT BOOL PX6_CALL px6_SolarizeImage(BYTE* image, DWORD width, DWORD height, DWORD bytesPerPixel, DWORD stride,
                                           DWORD flags) {
    return px::RunExport<BOOL>(__func__, FALSE, px::Depth::Body, [&](OperationStatus& st) {
        return px::SolarizeImage(image, width, height, bytesPerPixel, stride, flags, st);
    });
}

// Has no argument for a number of levels, so apart from the image itself the body has only flags
// to go by.
PX6_EXPORT BOOL PX6_CALL px6_PosterizeImage(BYTE* image, DWORD width, DWORD height, DWORD bytesPerPixel,
                                            DWORD stride, DWORD flags) {
    return px::RunExport<BOOL>(__func__, FALSE, px::Depth::Body, [&](OperationStatus& st) {
        return px::PosterizeImage(image, width, height, bytesPerPixel, stride, flags, st);
    });
}

// Packs nine signed amounts into one structure and passes the tenth, midtoneDarkening, beside it.
PX6_EXPORT BOOL PX6_CALL px6_AdjustImageColorBalance(BYTE* image, DWORD width, DWORD height, DWORD bytesPerPixel,
                                                     DWORD stride, INT midtoneRed, INT midtoneGreen, INT midtoneBlue,
                                                     INT shadowRed, INT shadowGreen, INT shadowBlue,
                                                     INT highlightRed, INT highlightGreen, INT highlightBlue,
                                                     INT midtoneDarkening, DWORD flags) {
    return px::RunExport<BOOL>(__func__, FALSE, px::Depth::Body, [&](OperationStatus& st) {
        // The braces fill the structure by position: midtones first, then shadows, then
        // highlights, each as red, green, blue. This matches the parameter order above, not a
        // dark-to-light order. All nine are INT, so swapping two rows would compile and silently
        // shift the wrong tones.
        const px::ColorBalanceRanges ranges{{midtoneRed, midtoneGreen, midtoneBlue},
                                            {shadowRed, shadowGreen, shadowBlue},
                                            {highlightRed, highlightGreen, highlightBlue}};
        return px::AdjustImageColorBalance(image, width, height, bytesPerPixel, stride, ranges, midtoneDarkening,
                                           flags, st);
    });
}

// angle is signed and goes on as given: -30 or 400 is neither refused nor wrapped at this level.
PX6_EXPORT BOOL PX6_CALL px6_AdjustTint(BYTE* image, DWORD width, DWORD height, DWORD bytesPerPixel, DWORD stride,
                                        INT angle, DWORD flags) {
    return px::RunExport<BOOL>(__func__, FALSE, px::Depth::Body, [&](OperationStatus& st) {
        return px::AdjustTint(image, width, height, bytesPerPixel, stride, angle, flags, st);
    });
}

// A COLORREF keeps red in its lowest byte, as 0x00BBGGRR, so pure red is 0x000000FF. This is the
// reverse of the blue-first byte order of RGBQUAD, so the two must not be mixed when a colour is
// passed on.
PX6_EXPORT BOOL PX6_CALL px6_DuotoneImage(BYTE* image, DWORD width, DWORD height, DWORD bytesPerPixel, DWORD stride,
                                          COLORREF colour, DWORD flags) {
    return px::RunExport<BOOL>(__func__, FALSE, px::Depth::Body, [&](OperationStatus& st) {
        return px::DuotoneImage(image, width, height, bytesPerPixel, stride, colour, flags, st);
    });
}

// Reads one buffer and writes another. Only the destination has a pixel size argument; the gray
// source is described by its stride alone. Both share width and height, so nothing is scaled.
PX6_EXPORT BOOL PX6_CALL px6_TintGrayscale(const BYTE* gray, DWORD width, DWORD height, DWORD grayStride, BYTE* dst,
                                           DWORD dstBytesPerPixel, DWORD dstStride, COLORREF colour, DWORD flags) {
    return px::RunExport<BOOL>(__func__, FALSE, px::Depth::Body, [&](OperationStatus& st) {
        return px::TintGrayscale(gray, width, height, grayStride, dst, dstBytesPerPixel, dstStride, colour, flags,
                                 st);
    });
}

// Has neither a pixel size nor flags: the body is told only the stride, the two limits and method.
// low and high are unsigned, and their order is not compared here.
PX6_EXPORT BOOL PX6_CALL px6_AutoBrightnessRGB(BYTE* image, DWORD width, DWORD height, DWORD stride, UINT low,
                                               UINT high, DWORD method) {
    return px::RunExport<BOOL>(__func__, FALSE, px::Depth::Body, [&](OperationStatus& st) {
        return px::AutoBrightnessRGB(image, width, height, stride, low, high, method, st);
    });
}

// text is memory of the caller that the body fills. columns and rows are the only measure of it
// that is passed on, so the buffer must be large enough for what they ask. ramp is only read, and
// the flags argument is ignored.
PX6_EXPORT BOOL PX6_CALL px6_ASCIIizeGrayscaleImage(const BYTE* gray, DWORD width, DWORD height, DWORD stride,
                                                    char* text, DWORD columns, DWORD rows, const char* ramp,
                                                    DWORD /*flags*/) {
    return px::RunExport<BOOL>(__func__, FALSE, px::Depth::Body, [&](OperationStatus& st) {
        return px::AsciiizeGrayscaleImage(gray, width, height, stride, text, columns, rows, ramp, st);
    });
}

// The last argument is a DWORD of its own, smooth, and not a set of flags as in most neighbours.
// cellSize is passed on unchecked, 0 included.
PX6_EXPORT BOOL PX6_CALL px6_HalftoneImage(BYTE* image, DWORD width, DWORD height, DWORD bytesPerPixel, DWORD stride,
                                           DWORD cellSize, DWORD smooth) {
    return px::RunExport<BOOL>(__func__, FALSE, px::Depth::Body, [&](OperationStatus& st) {
        return px::HalftoneImage(image, width, height, bytesPerPixel, stride, cellSize, smooth, st);
    });
}

// Changes the image in place with cellSize as its only setting; a cell of 0 or one larger than the
// image is left to the body to handle.
PX6_EXPORT BOOL PX6_CALL px6_MosaicImage(BYTE* image, DWORD width, DWORD height, DWORD bytesPerPixel, DWORD stride,
                                         DWORD cellSize) {
    return px::RunExport<BOOL>(__func__, FALSE, px::Depth::Body, [&](OperationStatus& st) {
        return px::MosaicImage(image, width, height, bytesPerPixel, stride, cellSize, st);
    });
}

// Writes to a separate destination with its own stride, unlike the halftone and the mosaic, and
// leaves the source const.
PX6_EXPORT BOOL PX6_CALL px6_OilPaintRGB(const BYTE* src, DWORD width, DWORD height, DWORD srcStride, BYTE* dst,
                                         DWORD dstStride, DWORD radius, DWORD levels, DWORD flags) {
    return px::RunExport<BOOL>(__func__, FALSE, px::Depth::Body, [&](OperationStatus& st) {
        return px::OilPaintRGB(src, width, height, srcStride, dst, dstStride, radius, levels, flags, st);
    });
}

// The emboss and the shaded bevel report progress and raise the depth
// themselves; the drop shadow and the glows run one level below the export
// so that the blurs and overlays they call stay silent.

PX6_EXPORT BOOL PX6_CALL px6_DropShadow(const BYTE* image, DWORD width, DWORD height, DWORD channels, DWORD stride,
                                        BYTE** result, DWORD* resultWidth, DWORD* resultHeight, INT distance,
                                        INT softness, COLORREF backgroundColour, COLORREF shadowColour, INT angle,
                                        POINT* imagePosition, POINT* shadowPosition, DWORD flags) {
    return px::RunExport<BOOL>(__func__, FALSE, [&](OperationStatus& st) {
        // The result comes back through pointers: the image through result and its size through
        // the two DWORD outputs, so the caller must take the new size from there and not assume
        // width and height. On Windows a DWORD is an unsigned long, and a pointer to it does not
        // convert implicitly to uint32_t*, which is why the outputs go through DwordOut while the
        // plain sizes need no help. This wrapper neither allocates nor frees the image.
        return px::DropShadow(image, width, height, channels, stride, result, px::DwordOut(resultWidth),
                              px::DwordOut(resultHeight), distance, softness, backgroundColour, shadowColour, angle,
                              imagePosition, shadowPosition, flags, st);
    });
}

// Three read-only images feed one output: height map, texture and mask. Each has its own stride,
// but a single width and height covers them all, so they must have the same dimensions. Null
// pointers are not sorted out here; texture and mask reach EmbossImage as given.
PX6_EXPORT BOOL PX6_CALL px6_EmbossRGB(const BYTE* heightMap, DWORD width, DWORD height, DWORD heightStride,
                                       double azimuth, double elevation, DWORD depth, const BYTE* texture,
                                       DWORD textureStride, BYTE* destination, DWORD destinationStride,
                                       const BYTE* mask, DWORD maskStride, DWORD flags) {
    return px::RunExport<BOOL>(__func__, FALSE, px::Depth::Body, [&](OperationStatus& st) {
        return px::EmbossImage(heightMap, width, height, heightStride, azimuth, elevation, depth, texture,
                               textureStride, destination, destinationStride, mask, maskStride, flags, st);
    });
}

// The glow is drawn into the image it is given. The last argument is unnamed and ignored. Because
// Depth::Body is absent, RunExport supplies the extra level that keeps the inner services quiet.
PX6_EXPORT BOOL PX6_CALL px6_InnerGlowRGBA(BYTE* image, DWORD width, DWORD height, DWORD stride, DWORD size,
                                           double opacity, COLORREF colour, const BYTE* table, DWORD /*reserved*/) {
    return px::RunExport<BOOL>(__func__, FALSE, [&](OperationStatus& st) {
        return px::InnerGlowRGBA(image, width, height, stride, size, opacity, colour, table, st);
    });
}

// Takes the same arguments in the same order as the inner glow. No larger image can be returned,
// since neither a new buffer nor a new size is passed back, so the outer glow has only the
// existing width and height to work in.
PX6_EXPORT BOOL PX6_CALL px6_OuterGlowRGBA(BYTE* image, DWORD width, DWORD height, DWORD stride, DWORD size,
                                           double opacity, COLORREF colour, const BYTE* table, DWORD /*reserved*/) {
    return px::RunExport<BOOL>(__func__, FALSE, [&](OperationStatus& st) {
        return px::OuterGlowRGBA(image, width, height, stride, size, opacity, colour, table, st);
    });
}

// channels follows bevelSize here instead of standing before the stride as in most exports, and
// flags comes before the levels. The four levels run left, top, right, bottom, with softness last.
// These five are all doubles, so a wrong order would compile unnoticed.
PX6_EXPORT BOOL PX6_CALL px6_ShadeBevelEdge(BYTE* image, DWORD width, DWORD height, DWORD stride, DWORD bevelSize,
                                            DWORD channels, DWORD flags, double leftLevel, double topLevel,
                                            double rightLevel, double bottomLevel, double softness) {
    return px::RunExport<BOOL>(__func__, FALSE, px::Depth::Body, [&](OperationStatus& st) {
        return px::ShadeBevelEdge(image, width, height, stride, bevelSize, channels, flags, leftLevel, topLevel,
                                  rightLevel, bottomLevel, softness, st);
    });
}

// Takes two colours in place of the four levels and, unlike the shaded bevel, runs one level
// inside the export because it passes no Depth::Body.
PX6_EXPORT BOOL PX6_CALL px6_SolidBevelEdgeRGB(BYTE* image, DWORD width, DWORD height, DWORD stride,
                                               COLORREF lightColour, COLORREF darkColour) {
    return px::RunExport<BOOL>(__func__, FALSE, [&](OperationStatus& st) {
        return px::SolidBevelEdgeRGB(image, width, height, stride, lightColour, darkColour, st);
    });
}



// ---- coloured noise and segmented colourisation ----
// The coloured noise runs one level inside the export, so its generators
// report nothing; the colourisation raises the depth itself and reports
// each colour, its services running a level further in.
#include "render/effects/coloured_noise.h"
#include "render/effects/segmented_colorize.h"

// colour is declared as a plain DWORD, not as a COLORREF like the glow and bevel colours, so the
// type gives no hint of its byte order; check FillColoredNoise before passing a value from one to
// the other.
PX6_EXPORT BOOL PX6_CALL px6_GenerateColoredNoise(BYTE* image, DWORD width, DWORD height, DWORD stride, DWORD colour,
                                                  DWORD amount, DWORD kind) {
    return px::RunExport<BOOL>(__func__, FALSE, [&](OperationStatus& st) -> BOOL {
        return FillColoredNoise(image, width, height, stride, colour, amount, kind, st);
    });
}

// palette is not const, unlike the one of px6_DrawEllipseOnImage, so callers must hand over
// writable memory with room for paletteSize entries and should not count on it being unchanged
// afterwards.
PX6_EXPORT BOOL PX6_CALL px6_SegmentedColorizeRGB(const BYTE* src, DWORD width, DWORD height, DWORD srcStride,
                                                  BYTE* dst, DWORD dstStride, RGBQUAD* palette, DWORD paletteSize,
                                                  DWORD cleanup, DWORD elementKind, DWORD flags) {
    return px::RunExport<BOOL>(__func__, FALSE, px::Depth::Body, [&](OperationStatus& st) -> BOOL {
        return SegmentedColorizeRGB(src, width, height, srcStride, dst, dstStride, palette, paletteSize, cleanup,
                                    elementKind, flags, st);
    });
}



// ---- blur-and-blend and texture effects ----
// The contrast mask and the gauze raise the depth for their whole run, so
// the grey, blur, sharpen and overlay services inside report nothing.
#include "render/effects/blend_effects.h"

// Works in place with mode and sigma as its settings. flags is accepted but dropped, so setting
// bits in it changes nothing.
PX6_EXPORT BOOL PX6_CALL px6_ContrastMaskImage(BYTE* image, DWORD width, DWORD height, DWORD bytesPerPixel,
                                               DWORD stride, DWORD mode, double sigma, DWORD flags) {
    (void)flags;
    // With no Depth::Body the extra level spans the whole lambda, and so every service that
    // ContrastMaskImage calls.
    return px::RunExport<BOOL>(__func__, FALSE, [&](OperationStatus& st) -> BOOL {
        return px::ContrastMaskImage(image, width, height, bytesPerPixel, stride, mode, sigma, st);
    });
}

// Detail enhancement raises no depth: its filter and overlays report
// their own runs.
PX6_EXPORT BOOL PX6_CALL px6_EnhanceDetails(const BYTE* src, DWORD width, DWORD height, DWORD channels,
                                            DWORD srcStride, BYTE* dst, DWORD dstStride, int windowSize,
                                            double sigma, DWORD flags) {
    (void)flags;
    return px::RunExport<BOOL>(__func__, FALSE, px::Depth::Body, [&](OperationStatus& st) -> BOOL {
        // The body gets channels, windowSize and sigma but not flags, which is discarded above.
        // windowSize is a signed int and goes on unchecked, so zero, negative and even values are
        // for the body to deal with.
        return px::EnhanceDetails(src, width, height, channels, srcStride, dst, dstStride, windowSize, sigma, st);
    });
}

// Here flags does reach the body, unlike in the two exports before it. The call runs at the raised
// depth, as the contrast mask does.
PX6_EXPORT BOOL PX6_CALL px6_WatercolorTintRGB(const BYTE* src, DWORD width, DWORD height, DWORD srcStride,
                                               BYTE* dst, DWORD dstStride, double amount, DWORD flags) {
    return px::RunExport<BOOL>(__func__, FALSE, [&](OperationStatus& st) -> BOOL {
        return px::WatercolorTintRGB(src, width, height, srcStride, dst, dstStride, amount, flags, st);
    });
}

// softness, detail and opacity are three doubles in a row, so the order of the call must follow
// the signature exactly. The closing DWORD is mode, not flags.
PX6_EXPORT BOOL PX6_CALL px6_GauzyImage(const BYTE* src, DWORD width, DWORD height, DWORD bytesPerPixel,
                                        DWORD srcStride, BYTE* dst, DWORD dstStride, double softness, double detail,
                                        double opacity, DWORD mode) {
    return px::RunExport<BOOL>(__func__, FALSE, [&](OperationStatus& st) -> BOOL {
        return px::GauzyImage(src, width, height, bytesPerPixel, srcStride, dst, dstStride, softness, detail,
                              opacity, mode, st);
    });
}

// Crackle, fingerprint and scribble raise the depth in their bodies, so the
// services inside report nothing.
#include "render/effects/texture_effects.h"

// sharpen is a signed int between two DWORDs, morphology and flags. A negative amount therefore
// arrives as negative and is not turned into a huge unsigned number on the way.
PX6_EXPORT BOOL PX6_CALL px6_CrackleRGB(const BYTE* src, DWORD width, DWORD height, DWORD srcStride, BYTE* dst,
                                        DWORD dstStride, DWORD morphology, int sharpen, DWORD flags) {
    return px::RunExport<BOOL>(__func__, FALSE, [&](OperationStatus& st) -> BOOL {
        return px::CrackleRGB(src, width, height, srcStride, dst, dstStride, morphology, sharpen, flags, st);
    });
}

// blur is a double and kernelSize an int. Swapping them would still compile through implicit
// conversion, with 1.5 cut to 1, so keep the order when editing the call.
PX6_EXPORT BOOL PX6_CALL px6_Fingerprint(const BYTE* src, DWORD width, DWORD height, DWORD srcStride, BYTE* dst,
                                         DWORD dstStride, double blur, int kernelSize, DWORD flags) {
    return px::RunExport<BOOL>(__func__, FALSE, [&](OperationStatus& st) -> BOOL {
        return px::Fingerprint(src, width, height, srcStride, dst, dstStride, blur, kernelSize, flags, st);
    });
}

// There is no flags argument. style and filterFirst are separate DWORDs, and filterFirst is handed
// on as a number without being reduced to 0 or 1.
PX6_EXPORT BOOL PX6_CALL px6_Scribble(const BYTE* src, DWORD width, DWORD height, DWORD srcStride, BYTE* dst,
                                      DWORD dstStride, DWORD style, DWORD filterFirst, double opacity) {
    return px::RunExport<BOOL>(__func__, FALSE, [&](OperationStatus& st) -> BOOL {
        return px::Scribble(src, width, height, srcStride, dst, dstStride, style, filterFirst, opacity, st);
    });
}

// The stipple's own pixel loop reports at the export's level; its noise
// and filter run silent one level further in.
PX6_EXPORT BOOL PX6_CALL px6_Stipple(const BYTE* src, DWORD width, DWORD height, DWORD bytesPerPixel,
                                     DWORD srcStride, BYTE* dst, DWORD dstStride, DWORD density, DWORD filterKind,
                                     DWORD flags) {
    return px::RunExport<BOOL>(__func__, FALSE, [&](OperationStatus& st) -> BOOL {
        // density and filterKind are passed on unchecked, and source and destination keep separate
        // strides while sharing one bytesPerPixel, so both buffers must use the same pixel format.
        return px::Stipple(src, width, height, bytesPerPixel, srcStride, dst, dstStride, density, filterKind, flags,
                           st);
    });
}
