// Exports of the effects family.
#include "api/export_path.h"
#include "px6.h"

// ---- tonal, cell and layer-style effects ----



// ---- coloured noise and segmented colourisation ----
// The coloured noise runs one level inside the export, so its generators
// report nothing; the colourisation raises the depth itself and reports
// each colour, its services running a level further in.
#include "render/effects/coloured_noise.h"
#include "render/effects/segmented_colorize.h"

PX6_EXPORT BOOL PX6_CALL px6_GenerateColoredNoise(BYTE* image, DWORD width, DWORD height, DWORD stride, DWORD colour,
                                                  DWORD amount, DWORD kind) {
    return px::RunExport<BOOL>(__func__, FALSE, [&](OperationStatus& st) -> BOOL {
        return FillColoredNoise(image, width, height, stride, colour, amount, kind, st);
    });
}

PX6_EXPORT BOOL PX6_CALL px6_SegmentedColorizeRGB(const BYTE* src, DWORD width, DWORD height, DWORD srcStride,
                                                  BYTE* dst, DWORD dstStride, RGBQUAD* palette, DWORD paletteSize,
                                                  DWORD cleanup, DWORD elementKind, DWORD flags) {
    return px::RunExport<BOOL>(__func__, FALSE, px::Depth::Body, [&](OperationStatus& st) -> BOOL {
        return SegmentedColorizeRGB(src, width, height, srcStride, dst, dstStride, palette, paletteSize, cleanup,
                                    elementKind, flags, st);
    });
}



// ---- blur-and-blend and texture effects ----


