// Colour replacement, masks and colour counting: argument plumbing into
// colour/colour_sets. The bodies that report progress raise the operation
// depth themselves.
#include <cstdint>

#include "api/export_path.h"
#include "colour/colour_sets.h"
#include "px6.h"

// Forwards colour replacement, mask building and colour counting from the C interface to bodies in
// the px namespace. Each call runs in px::RunExport, which receives the export's name, a fallback
// result (FALSE or 0) and a lambda that hands the body an OperationStatus for errors. Arguments
// pass through unchanged, apart from the count table of px6_FindColorsUsedIn8BitImage, which is
// checked and copied here. Exports wrapped with Depth::Body leave raising the operation depth to
// the body.
PX6_EXPORT BOOL PX6_CALL px6_ColorReplaceImage(BYTE* pixels, DWORD width, DWORD height, DWORD bytesPerPixel,
                                               DWORD stride, DWORD oldColor, DWORD newColor, DWORD tolerance,
                                               DWORD flags) {
    return px::RunExport<BOOL>(__func__, FALSE, px::Depth::Body, [&](OperationStatus& st) -> BOOL {
        return px::ColorReplaceImage(pixels, width, height, bytesPerPixel, stride, oldColor, newColor, tolerance,
                                     flags, st);
    });
}

// The colours and the tolerance arrive as byte pointers here, where px6_ColorReplaceImage takes
// one DWORD for each. None of the pointers is tested before the call.
PX6_EXPORT BOOL PX6_CALL px6_ColorReplaceImageRangeSpecified(BYTE* pixels, DWORD width, DWORD height,
                                                             DWORD bytesPerPixel, DWORD stride, const BYTE* target,
                                                             const BYTE* replacement, const BYTE* tolerance,
                                                             BYTE channelMask, DWORD flags) {
    return px::RunExport<BOOL>(__func__, FALSE, px::Depth::Body, [&](OperationStatus& st) -> BOOL {
        return px::ColorReplaceImageRangeSpecified(pixels, width, height, bytesPerPixel, stride, target, replacement,
                                                   tolerance, channelMask, flags, st);
    });
}

PX6_EXPORT BOOL PX6_CALL px6_Create1BitMaskFromColor(const BYTE* src, DWORD width, DWORD height, DWORD srcStride,
                                                     BYTE* mask, DWORD maskStride, BYTE index, DWORD flags) {
    // The match is by index, not by colour: the body is Create1BitMaskFromIndex, and no palette or
    // channel count is taken.
    return px::RunExport<BOOL>(__func__, FALSE, px::Depth::Body, [&](OperationStatus& st) -> BOOL {
        return px::Create1BitMaskFromIndex(src, width, height, srcStride, mask, maskStride, index, flags, st);
    });
}

PX6_EXPORT BOOL PX6_CALL px6_Create8BitMaskFromColor(const BYTE* src, DWORD width, DWORD height, DWORD channels,
                                                     DWORD srcStride, BYTE* mask, DWORD maskStride, DWORD color,
                                                     DWORD tolerance, BYTE value, DWORD flags) {
    return px::RunExport<BOOL>(__func__, FALSE, px::Depth::Body, [&](OperationStatus& st) -> BOOL {
        // The tolerance comes before the mask value in this call. The two have different integer
        // types that convert silently, so swapping them would still compile.
        return px::MarkColorMatches(src, width, height, channels, srcStride, mask, maskStride, color, tolerance,
                                    value, flags, st);
    });
}

PX6_EXPORT DWORD PX6_CALL px6_CountImageColors(const BYTE* pixels, DWORD width, DWORD height, DWORD bytesPerPixel,
                                               DWORD stride, DWORD flags) {
    return px::RunExport<DWORD>(__func__, 0, px::Depth::Body, [&](OperationStatus& st) -> DWORD {
        return px::CountImageColors(pixels, width, height, bytesPerPixel, stride, flags, st);
    });
}

PX6_EXPORT BOOL PX6_CALL px6_FindColorsUsedIn8BitImage(const BYTE* pixels, DWORD width, DWORD height, DWORD stride,
                                                       DWORD* counts) {
    // The wrapper is called without Depth::Body here, as in px6_SwapPaletteEntriesIn8Bit.
    return px::RunExport<BOOL>(__func__, FALSE, [&](OperationStatus& st) -> BOOL {
        // The test must come before the copy loop, which reads the table. The pixel pointer is
        // left to the body.
        if (!counts) return px::SetError(st, PX_ERR_BADARG);
        // DWORD is another 32-bit type on Windows: the counts go through a
        // local table of the body's type.
        uint32_t local[256];
        // The caller's table needs 256 entries, and its old values go in first. An entry holding 3
        // that the body does not touch therefore comes back as 3, not as garbage from the stack.
        for (int i = 0; i < 256; ++i) local[i] = static_cast<uint32_t>(counts[i]);
        const bool ok = px::FindColorsUsedIn8BitImage(pixels, width, height, stride, local, st);
        // The copy back does not depend on ok, so the caller's table is rewritten after a failure
        // too.
        for (int i = 0; i < 256; ++i) counts[i] = local[i];
        return ok;
    });
}

PX6_EXPORT DWORD PX6_CALL px6_FindFirstUnusedRGBColor(const BYTE* pixels, DWORD width, DWORD height,
                                                      DWORD bytesPerPixel, DWORD stride, DWORD flags) {
    // The fallback 0 also fits the range of a DWORD colour, so the result alone does not prove
    // success.
    return px::RunExport<DWORD>(__func__, 0, px::Depth::Body, [&](OperationStatus& st) -> DWORD {
        return px::FindFirstUnusedRGBColor(pixels, width, height, bytesPerPixel, stride, flags, st);
    });
}

PX6_EXPORT DWORD PX6_CALL px6_GetFirstNColorsInRGB(const BYTE* pixels, DWORD width, DWORD height, DWORD stride,
                                                   DWORD maxColors, RGBQUAD* palette, DWORD flags) {
    return px::RunExport<DWORD>(__func__, 0, px::Depth::Body, [&](OperationStatus& st) -> DWORD {
        // Nothing here compares maxColors with the room behind palette; the caller has to keep the
        // two in step.
        return px::GetFirstNColorsInRGB(pixels, width, height, stride, maxColors, palette, flags, st);
    });
}

PX6_EXPORT BOOL PX6_CALL px6_SwapPaletteEntriesIn8Bit(BYTE* pixels, DWORD width, DWORD height, RGBQUAD* palette,
                                                      BYTE a, BYTE b) {
    return px::RunExport<BOOL>(__func__, FALSE, [&](OperationStatus& st) -> BOOL {
        // Both entry numbers are bytes, so they stay within 0 to 255.
        return px::SwapPaletteEntriesIn8Bit(pixels, width, height, palette, a, b, st);
    });
}
