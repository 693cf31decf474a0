// Exports of the WBMP reader and writer.
#include "api/export_path.h"
#include "api/format_export.h"
#include "core/dword_out.h"
#include "formats/format_frame.h"
#include "formats/wbmp/wbmp_codec.h"
#include "px6/px6_formats.h"

// Gets the size or the pixels of a WBMP source, or writes pixels to a destination, each in a
// single FormatExport call that supplies the codec with a CPXIO. The two reading calls refuse null
// size pointers before the codec starts, while the writer leaves its arguments to the codec. No
// handle passes from one call to the next.
PX6_EXPORT BOOL PX6_CALL px6_GetWBMPDims(HPXIO source, DWORD* width, DWORD* height, DWORD /*reserved*/) {
    return px::FormatExport(__func__, FALSE, source, [&](CPXIO& io, OperationStatus& st) -> BOOL {
        if (!width || !height) return px::SetError(st, PX_ERR_BADARG);
        return px::GetWbmpDims(io, px::DwordOut(width), px::DwordOut(height), st);
    });
}

// Takes palette before bitsPerPixel, the reverse of px6_ReadTGA.
PX6_EXPORT HGLOBAL PX6_CALL px6_ReadWBMP(HPXIO source, DWORD* width, DWORD* height, RGBQUAD* palette,
                                         DWORD bitsPerPixel, DWORD flags) {
    return px::FormatExport(__func__, static_cast<HGLOBAL>(nullptr), source,
                            [&](CPXIO& io, OperationStatus& st) -> HGLOBAL {
        if (!width || !height) return px::FailNull(st, PX_ERR_BADARG);
        return px::ReadWbmp(io, px::DwordOut(width), px::DwordOut(height), palette, bitsPerPixel, flags, st);
    });
}

PX6_EXPORT DWORD PX6_CALL px6_WriteWBMP(HPXIO dest, const BYTE* pixels, DWORD width, DWORD height, DWORD rowBytes,
                                        DWORD flags) {
    return px::FormatExport(__func__, static_cast<DWORD>(0), dest, [&](CPXIO& io, OperationStatus& st) -> DWORD {
        return px::WriteWbmp(io, pixels, width, height, rowBytes, flags, st);
    });
}
