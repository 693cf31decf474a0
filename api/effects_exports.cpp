// Exports of the effects family.
#include "api/export_path.h"
#include "px6.h"

// ---- tonal, cell and layer-style effects ----



// ---- coloured noise and segmented colourisation ----
// Both bodies raise the operation depth themselves: the services they call
// report nothing, and the colourisation reports its own progress.
#include "render/effects/coloured_noise.h"
#include "render/effects/segmented_colorize.h"

PX6_EXPORT BOOL PX6_CALL px6_GenerateColoredNoise(BYTE* image, DWORD width, DWORD height, DWORD stride, DWORD colour,
                                                  DWORD amount, DWORD kind) {
    return px::RunExport<BOOL>(__func__, FALSE, px::Depth::Body, [&](OperationStatus& st) -> BOOL {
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


