// Colour reduction exports: the palette of an RGB image, RGB to 8-bit
// palette images (quantised, dithered onto a given palette, or nearest
// entry) and to 1-bit. The quantisers and mappers raise the operation depth
// themselves, so these exports leave it to their bodies.
#include "api/export_path.h"
#include "colour/median_cut.h"
#include "colour/palette_map.h"
#include "core/dword_out.h"
#include "px6.h"

namespace {

// Palette sizes outside 1..256 are taken as the nearest of the two.
uint32_t PaletteSize(DWORD colors) { return colors == 0 ? 1u : colors > 256 ? 256u : static_cast<uint32_t>(colors); }

}  // namespace

// The requested size is clamped, not refused: colors of 0 asks for 1 entry and 300 for 256. The
// palette is an output and no final count is returned, unlike in px6_QuantizeRGBATo8Bit.
PX6_EXPORT BOOL PX6_CALL px6_QuantizeRGBTo8Bit(const BYTE* src, DWORD width, DWORD height, DWORD srcStride,
                                               BYTE* dst, DWORD dstStride, DWORD colors, RGBQUAD* palette,
                                               DWORD dither, DWORD ditherLimit, DWORD flags) {
    return px::RunExport<BOOL>(__func__, FALSE, px::Depth::Body, [&](OperationStatus& st) -> BOOL {
        // The quantiser gets the address of st.error and writes its code there itself. It takes
        // both image pointers before the sizes, whereas the export lists src with its dimensions
        // first.
        return px::QuantizeToPalette(&st.error, src, dst, width, height, srcStride, dstStride, PaletteSize(colors),
                                     palette, dither, ditherLimit, flags);
    });
}

PX6_EXPORT BOOL PX6_CALL px6_Get8BitPaletteFromRGB(const BYTE* src, DWORD width, DWORD height, DWORD stride,
                                                   DWORD colors, RGBQUAD* palette, DWORD* count, DWORD flags) {
    return px::RunExport<BOOL>(__func__, FALSE, px::Depth::Body, [&](OperationStatus& st) -> BOOL {
        // count is tested before it is wrapped for output, so a missing pointer ends the call
        // before any colour work starts.
        if (!count) return px::SetError(st, PX_ERR_BADARG);
        return px::ComputePalette(&st.error, src, width, height, stride, PaletteSize(colors), palette,
                                  px::DwordOut(count), flags);
    });
}

// count describes a palette the caller already has, so it is passed on unclamped: raising 0 to 1
// would claim an entry that may not exist.
PX6_EXPORT BOOL PX6_CALL px6_RGBTo8BitDithered(const BYTE* src, DWORD width, DWORD height, DWORD srcStride,
                                               BYTE* dst, DWORD dstStride, DWORD count, const RGBQUAD* palette,
                                               DWORD dither, DWORD ditherLimit, DWORD flags) {
    return px::RunExport<BOOL>(__func__, FALSE, px::Depth::Body, [&](OperationStatus& st) -> BOOL {
        return px::MapToPalette(&st.error, src, dst, width, height, srcStride, dstStride, count, palette, dither,
                                ditherLimit, flags);
    });
}

// Takes no dither arguments; px6_RGBTo8BitDithered is the export to use with the same kind of
// fixed palette when error spreading is wanted.
PX6_EXPORT BOOL PX6_CALL px6_RGBTo8BitBestFit(const BYTE* src, DWORD width, DWORD height, DWORD srcStride, BYTE* dst,
                                              DWORD dstStride, DWORD count, const RGBQUAD* palette, DWORD flags) {
    return px::RunExport<BOOL>(__func__, FALSE, px::Depth::Body, [&](OperationStatus& st) -> BOOL {
        return px::RGBTo8BitBestFit(src, width, height, srcStride, dst, dstStride, count, palette, flags, st);
    });
}

PX6_EXPORT BOOL PX6_CALL px6_RGBTo1Bit(const BYTE* src, DWORD width, DWORD height, DWORD srcStride, BYTE* dst,
                                       DWORD dstStride, DWORD threshold, DWORD flags) {
    // No px::Depth argument is given here, so the wrapper's default applies, unlike the other
    // exports of this group.
    return px::RunExport<BOOL>(__func__, FALSE, [&](OperationStatus& st) -> BOOL {
        return px::RGBTo1Bit(src, width, height, srcStride, dst, dstStride, threshold, flags, st);
    });
}

PX6_EXPORT BOOL PX6_CALL px6_QuantizeRGBATo8Bit(const BYTE* src, DWORD width, DWORD height, DWORD srcStride,
                                                BYTE* dst, DWORD dstStride, DWORD colors, RGBQUAD* palette,
                                                DWORD dither, DWORD* colorsOut, DWORD flags) {
    return px::RunExport<BOOL>(__func__, FALSE, px::Depth::Body, [&](OperationStatus& st) -> BOOL {
        // colors goes through without PaletteSize, so the median cut routine sees 0 or 300 as
        // such. The number of colours comes back through colorsOut.
        return px::QuantizeRGBAMedianCut(src, width, height, srcStride, dst, dstStride, colors, palette, dither,
                                         px::DwordOut(colorsOut), flags, st);
    });
}
