// Exports of the Photo CD reader.
#include "api/export_path.h"
#include "api/format_export.h"
#include "core/dword_out.h"
#include "formats/format_frame.h"
#include "formats/pcd/pcd_reader.h"
#include "px6/px6_formats.h"

// Counts the images of a Photo CD index and decodes either a picture at a chosen resolution or one
// image of an index. Each call takes the source afresh and holds no state here between calls, so
// the count can be used to bound the index given to px6_ReadPCDIndex.
PX6_EXPORT DWORD PX6_CALL px6_GetPCDIndexImageCount(HPXIO source, DWORD /*reserved*/) {
    return px::FormatExport(__func__, static_cast<DWORD>(0), source, [&](CPXIO& io, OperationStatus& st) -> DWORD {
        return px::GetPcdIndexImageCount(io, st);
    });
}

PX6_EXPORT HGLOBAL PX6_CALL px6_ReadPCD(HPXIO source, DWORD* width, DWORD* height, DWORD resolution, DWORD flags) {
    return px::FormatExport(__func__, static_cast<HGLOBAL>(nullptr), source,
                            [&](CPXIO& io, OperationStatus& st) -> HGLOBAL {
        if (!width || !height) return px::FailNull(st, PX_ERR_BADARG);
        // resolution is not range-checked before the reader gets it.
        return px::ReadPcd(io, px::DwordOut(width), px::DwordOut(height), resolution, flags, st);
    });
}

PX6_EXPORT HGLOBAL PX6_CALL px6_ReadPCDIndex(HPXIO source, DWORD* width, DWORD* height, DWORD index, DWORD flags) {
    return px::FormatExport(__func__, static_cast<HGLOBAL>(nullptr), source,
                            [&](CPXIO& io, OperationStatus& st) -> HGLOBAL {
        // A null size is refused before the index is looked at.
        if (!width || !height) return px::FailNull(st, PX_ERR_BADARG);
        return px::ReadPcdIndex(io, px::DwordOut(width), px::DwordOut(height), index, flags, st);
    });
}
