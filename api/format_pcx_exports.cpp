// Exports of the PCX reader and writer.
#include "api/export_path.h"
#include "api/format_export.h"
#include "core/dword_out.h"
#include "formats/format_frame.h"
#include "formats/pcx/pcx_codec.h"
#include "px6/px6_formats.h"

// Reads and writes PCX images, either whole or one row at a time. The whole-image calls finish in
// one step, while the row calls form two sequences, one for reading and one for writing: init
// returns a handle, the next-line call is repeated, and destroy ends it. The source or destination
// is given and checked at init, and the row calls carry just the handle.
PX6_EXPORT BOOL PX6_CALL px6_GetPCXDims(HPXIO source, DWORD* width, DWORD* height, DWORD* bitsPerPixel,
                                        ResolutionInfo* resolution, DWORD /*flags*/) {
    return px::FormatExport(__func__, FALSE, source, [&](CPXIO& io, OperationStatus& st) -> BOOL {
        if (!width || !height || !bitsPerPixel) return px::SetError(st, PX_ERR_BADARG);
        // resolution may arrive here as null; the three required outputs cannot.
        return px::GetPcxDims(io, px::DwordOut(width), px::DwordOut(height), px::DwordOut(bitsPerPixel), resolution,
                              st);
    });
}

PX6_EXPORT BOOL PX6_CALL px6_GetPCXPalette(HPXIO source, DWORD* colourCount, RGBQUAD* palette, DWORD /*flags*/) {
    return px::FormatExport(__func__, FALSE, source, [&](CPXIO& io, OperationStatus& st) -> BOOL {
        // Both the count and the palette are needed, so a caller cannot ask for the count alone.
        if (!colourCount || !palette) return px::SetError(st, PX_ERR_BADARG);
        return px::GetPcxPalette(io, px::DwordOut(colourCount), palette, st);
    });
}

PX6_EXPORT HGLOBAL PX6_CALL px6_ReadPCX(HPXIO source, DWORD* width, DWORD* height, DWORD bitsPerPixel,
                                        RGBQUAD* palette, DWORD flags) {
    return px::FormatExport(__func__, static_cast<HGLOBAL>(nullptr), source,
                            [&](CPXIO& io, OperationStatus& st) -> HGLOBAL {
        if (!width || !height) return px::FailNull(st, PX_ERR_BADARG);
        // Whether a null palette suits the requested bitsPerPixel is left to the codec, as nothing
        // is tested here.
        return px::ReadPcx(io, px::DwordOut(width), px::DwordOut(height), bitsPerPixel, palette, flags, st);
    });
}

PX6_EXPORT HPXPCXREADLINES PX6_CALL px6_InitReadPCXLines(HPXIO source, DWORD* width, DWORD* height,
                                                         RGBQUAD* palette) {
    return px::FormatExport(__func__, static_cast<HPXPCXREADLINES>(nullptr), source,
                            [&](CPXIO& io, OperationStatus& st) -> HPXPCXREADLINES {
        if (!width || !height) return px::FailNull(st, PX_ERR_BADARG);
        // The reader pointer itself becomes the handle. If the codec returns null, the caller gets
        // a null handle with the code the codec left in st.
        return reinterpret_cast<HPXPCXREADLINES>(
            px::InitReadPcxLines(io, px::DwordOut(width), px::DwordOut(height), palette, st));
    });
}

PX6_EXPORT BOOL PX6_CALL px6_ReadNextPCXLine(HPXPCXREADLINES handle, BYTE* row, DWORD* lineIndex) {
    // There is no HPXIO to check, so the plain export path is enough; a bad handle is the codec's
    // to handle.
    return px::RunExport(__func__, FALSE, [&](OperationStatus& st) -> BOOL {
        return px::ReadNextPcxLine(handle, row, px::DwordOut(lineIndex), st);
    });
}

PX6_EXPORT BOOL PX6_CALL px6_DestroyReadPCXLines(HPXPCXREADLINES handle) {
    // Ends a sequence begun by px6_InitReadPCXLines. The reading and writing handles have separate
    // types and separate destroy calls, and one must not be passed to the other.
    return px::RunExport(__func__, FALSE, [&](OperationStatus& st) { return px::DestroyReadPcxLines(handle, st); });
}

PX6_EXPORT DWORD PX6_CALL px6_WritePCX(HPXIO dest, const BYTE* pixels, DWORD width, DWORD height, DWORD bitsPerPixel,
                                       DWORD rowBytes, const RGBQUAD* palette, const ResolutionInfo* resolution,
                                       DWORD flags) {
    return px::FormatExport(__func__, static_cast<DWORD>(0), dest, [&](CPXIO& io, OperationStatus& st) -> DWORD {
        // The argument order puts bitsPerPixel before rowBytes, the reverse of nothing else in the
        // PCX calls but easy to swap, since both are DWORD and the compiler would not object.
        return px::WritePcx(io, pixels, width, height, bitsPerPixel, rowBytes, palette, resolution, flags, st);
    });
}

PX6_EXPORT HPXPCXWRITELINES PX6_CALL px6_InitWritePCXLines(HPXIO dest, DWORD width, DWORD height,
                                                           DWORD bitsPerPixel, const RGBQUAD* palette, DWORD flags) {
    // The typed null is what the caller receives when the destination is rejected, matching the
    // null of a failed init.
    return px::FormatExport(__func__, static_cast<HPXPCXWRITELINES>(nullptr), dest,
                            [&](CPXIO& io, OperationStatus& st) -> HPXPCXWRITELINES {
        return reinterpret_cast<HPXPCXWRITELINES>(
            px::InitWritePcxLines(io, width, height, bitsPerPixel, palette, flags, st));
    });
}

PX6_EXPORT BOOL PX6_CALL px6_WriteNextPCXLine(HPXPCXWRITELINES handle, const BYTE* row) {
    // The row length is not passed: it has to follow from the width and bitsPerPixel given at
    // init, so row must point to a full row of that size.
    return px::RunExport(__func__, FALSE, [&](OperationStatus& st) { return px::WriteNextPcxLine(handle, row, st); });
}

PX6_EXPORT BOOL PX6_CALL px6_DestroyWritePCXLines(HPXPCXWRITELINES handle) {
    // Takes the handle from px6_InitWritePCXLines; no further rows may be written with it
    // afterwards.
    return px::RunExport(__func__, FALSE, [&](OperationStatus& st) { return px::DestroyWritePcxLines(handle, st); });
}
