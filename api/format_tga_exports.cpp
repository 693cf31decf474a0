// Exports of the TGA reader and writer.
#include "api/export_path.h"
#include "api/format_export.h"
#include "core/dword_out.h"
#include "formats/format_frame.h"
#include "formats/tga/tga_codec.h"
#include "px6/px6_formats.h"

// Checks the output pointers of the reading calls, then hands each request to the TGA codec inside
// a wrapper that gives the body an OperationStatus for its error code. Calls that take a source or
// destination handle go through FormatExport, which supplies the CPXIO the codec works on. Writing
// line by line spans several calls: the first returns a handle, and the row and destroy calls take
// that handle alone and run under RunExport. A caller therefore initialises once, writes its rows
// in turn and destroys the handle last.
PX6_EXPORT BOOL PX6_CALL px6_GetTGADims(HPXIO source, DWORD* width, DWORD* height, DWORD* bitsPerPixel,
                                        DWORD /*reserved*/) {
    return px::FormatExport(__func__, FALSE, source, [&](CPXIO& io, OperationStatus& st) -> BOOL {
        if (!width || !height || !bitsPerPixel) return px::SetError(st, PX_ERR_BADARG);
        return px::GetTgaDims(io, px::DwordOut(width), px::DwordOut(height), px::DwordOut(bitsPerPixel), st);
    });
}

PX6_EXPORT BOOL PX6_CALL px6_GetTGAPalette(HPXIO source, DWORD* colourCount, RGBQUAD* palette, DWORD /*reserved*/) {
    return px::FormatExport(__func__, FALSE, source, [&](CPXIO& io, OperationStatus& st) -> BOOL {
        // Both pointers are required here, whereas px6_ReadTGA passes a null palette on to the
        // codec.
        if (!colourCount || !palette) return px::SetError(st, PX_ERR_BADARG);
        return px::GetTgaPalette(io, px::DwordOut(colourCount), palette, st);
    });
}

PX6_EXPORT HGLOBAL PX6_CALL px6_ReadTGA(HPXIO source, DWORD* width, DWORD* height, DWORD bitsPerPixel,
                                        RGBQUAD* palette, DWORD flags) {
    return px::FormatExport(__func__, static_cast<HGLOBAL>(nullptr), source,
                            [&](CPXIO& io, OperationStatus& st) -> HGLOBAL {
        // Checked before the codec runs, so a refused call has read nothing and written neither
        // output.
        if (!width || !height) return px::FailNull(st, PX_ERR_BADARG);
        return px::ReadTga(io, px::DwordOut(width), px::DwordOut(height), bitsPerPixel, palette, flags, st);
    });
}

PX6_EXPORT DWORD PX6_CALL px6_WriteTGA(HPXIO dest, const BYTE* pixels, DWORD width, DWORD height,
                                       DWORD bitsPerPixel, DWORD rowBytes, const RGBQUAD* palette,
                                       DWORD /*reserved*/, DWORD flags) {
    return px::FormatExport(__func__, static_cast<DWORD>(0), dest, [&](CPXIO& io, OperationStatus& st) -> DWORD {
        return px::WriteTga(io, pixels, width, height, bitsPerPixel, rowBytes, palette, flags, st);
    });
}

PX6_EXPORT HPXTGAWRITELINES PX6_CALL px6_InitWriteTGALines(HPXIO dest, DWORD width, DWORD height,
                                                           DWORD bitsPerPixel, const RGBQUAD* palette,
                                                           DWORD flags) {
    return px::FormatExport(__func__, static_cast<HPXTGAWRITELINES>(nullptr), dest,
                            [&](CPXIO& io, OperationStatus& st) -> HPXTGAWRITELINES {
        // The caller sees the codec's line writer only as an opaque handle. It must be given back
        // unchanged, since the later calls receive neither the destination nor the image size
        // again.
        return reinterpret_cast<HPXTGAWRITELINES>(
            px::InitWriteTgaLines(io, width, height, bitsPerPixel, palette, flags, st));
    });
}

PX6_EXPORT BOOL PX6_CALL px6_WriteNextTGALine(HPXTGAWRITELINES handle, const BYTE* row) {
    return px::RunExport(__func__, FALSE, [&](OperationStatus& st) { return px::WriteNextTgaLine(handle, row, st); });
}

PX6_EXPORT BOOL PX6_CALL px6_DestroyWriteTGALines(HPXTGAWRITELINES handle) {
    return px::RunExport(__func__, FALSE, [&](OperationStatus& st) { return px::DestroyWriteTgaLines(handle, st); });
}
