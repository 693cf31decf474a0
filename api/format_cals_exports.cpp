// Exports of the CALS reader.
#include "api/export_path.h"
#include "api/format_export.h"
#include "core/dword_out.h"
#include "formats/cals/cals_reader.h"
#include "formats/format_frame.h"
#include "px6/px6_formats.h"

// Reports the size of a CALS source and decodes it into a memory block. Both calls run through
// FormatExport, so a bad source handle is reported before a null width or height.
PX6_EXPORT BOOL PX6_CALL px6_GetCALSDims(HPXIO source, DWORD* width, DWORD* height, ResolutionInfo* resolution,
                                         DWORD /*flags*/) {
    return px::FormatExport(__func__, FALSE, source, [&](CPXIO& io, OperationStatus& st) -> BOOL {
        if (!width || !height) return px::SetError(st, PX_ERR_BADARG);
        // resolution is handed on unchecked, unlike the two sizes.
        return px::GetCalsDims(io, px::DwordOut(width), px::DwordOut(height), resolution, st);
    });
}

PX6_EXPORT HGLOBAL PX6_CALL px6_ReadCALS(HPXIO source, DWORD* width, DWORD* height, DWORD /*flags*/) {
    // The cast makes R deduce as HGLOBAL; a bare nullptr would deduce std::nullptr_t.
    return px::FormatExport(__func__, static_cast<HGLOBAL>(nullptr), source,
                            [&](CPXIO& io, OperationStatus& st) -> HGLOBAL {
        if (!width || !height) return px::FailNull(st, PX_ERR_BADARG);
        return px::ReadCals(io, px::DwordOut(width), px::DwordOut(height), st);
    });
}
