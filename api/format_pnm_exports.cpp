// Exports of the PNM (PBM, PGM, PPM) reader and writer over netpbm.
#include "api/export_path.h"
#include "api/format_export.h"
#include "core/dword_out.h"
#include "formats/format_frame.h"
#include "formats/pnm/pnm_codec.h"
#include "px6/px6_formats.h"

// Reports the header values of a PNM source, decodes it into a memory block and writes pixels back
// out. Each call stands alone, with the handle checked first, then the required pointers, then the
// codec run.
PX6_EXPORT BOOL PX6_CALL px6_GetPNMDims(HPXIO source, DWORD* width, DWORD* height, DWORD* maxValue, DWORD* format,
                                        DWORD /*reserved*/) {
    return px::FormatExport(__func__, FALSE, source, [&](CPXIO& io, OperationStatus& st) -> BOOL {
        // All four outputs are required, so even a caller after the size alone must supply
        // maxValue and format.
        if (!width || !height || !maxValue || !format) return px::SetError(st, PX_ERR_BADARG);
        return px::GetPnmDims(io, px::DwordOut(width), px::DwordOut(height), px::DwordOut(maxValue),
                              px::DwordOut(format), st);
    });
}

PX6_EXPORT HGLOBAL PX6_CALL px6_ReadPNM(HPXIO source, DWORD* width, DWORD* height, DWORD bitsPerPixel, DWORD flags) {
    return px::FormatExport(__func__, static_cast<HGLOBAL>(nullptr), source,
                            [&](CPXIO& io, OperationStatus& st) -> HGLOBAL {
        if (!width || !height) return px::FailNull(st, PX_ERR_BADARG);
        // bitsPerPixel is the caller's request and goes to the codec unchecked.
        return px::ReadPnm(io, px::DwordOut(width), px::DwordOut(height), bitsPerPixel, flags, st);
    });
}

PX6_EXPORT DWORD PX6_CALL px6_WritePNM(HPXIO dest, const BYTE* pixels, DWORD width, DWORD height, DWORD bitsPerPixel,
                                       DWORD rowStride, DWORD maxValue, DWORD flags) {
    return px::FormatExport(__func__, static_cast<DWORD>(0), dest, [&](CPXIO& io, OperationStatus& st) -> DWORD {
        // A null pixel pointer is stopped before the codec runs; SetError's result becomes the 0
        // that stands for failure in the returned DWORD.
        if (!pixels) return px::SetError(st, PX_ERR_BADARG);
        return px::WritePnm(io, pixels, width, height, bitsPerPixel, rowStride, maxValue, flags, st);
    });
}
