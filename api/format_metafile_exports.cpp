// Exports of the metafile reader and writer.
#include "api/export_path.h"
#include "api/format_export.h"
#include "core/dword_out.h"
#include "formats/format_frame.h"
#include "formats/metafile/metafile_codec.h"
#include "px6/px6_formats.h"

// Renders a metafile, from a path or from an open handle, into a memory block, and writes RGB
// pixels out as a metafile. The two readers create a MetafileOperation for the duration of the
// call and leave the operation depth to the body; the writer takes a destination and uses the
// ordinary format path.
PX6_EXPORT HGLOBAL PX6_CALL px6_ReadMetafile(const char* path, DWORD* width, DWORD* height, DWORD widthOrPercent,
                                             DWORD heightOrPercent, COLORREF background, DWORD flags) {
    return px::RunExport(__func__, static_cast<HGLOBAL>(nullptr), px::Depth::Body,
                         [&](OperationStatus& st) -> HGLOBAL {
        // Lives until the lambda returns, so it covers the whole read and is destroyed on each way
        // out.
        px::MetafileOperation op;
        return px::ReadMetafileFile(op, path, px::DwordOut(width), px::DwordOut(height), widthOrPercent,
                                    heightOrPercent, background, flags, st);
    });
}

PX6_EXPORT HGLOBAL PX6_CALL px6_ReadMetafileHandle(HENHMETAFILE metafile, DWORD* width, DWORD* height,
                                                   DWORD widthOrPercent, DWORD heightOrPercent, COLORREF background,
                                                   DWORD flags) {
    return px::RunExport(__func__, static_cast<HGLOBAL>(nullptr), px::Depth::Body,
                         [&](OperationStatus& st) -> HGLOBAL {
        // Zeroing precedes the argument check, so a call that fails on a null metafile or on one
        // missing size still leaves 0 in whichever size was supplied.
        if (width) *width = 0;
        if (height) *height = 0;
        if (!metafile || !width || !height) return px::FailNull(st, PX_ERR_BADARG);
        // Created after the arguments pass, so a rejected call starts no operation.
        px::MetafileOperation op;
        return px::RenderEnhMetafile(op, metafile, px::DwordOut(width), px::DwordOut(height), widthOrPercent,
                                     heightOrPercent, background, flags, st);
    });
}

PX6_EXPORT DWORD PX6_CALL px6_WriteRGBToMetafile(HPXIO dest, const BYTE* pixels, DWORD width, DWORD height,
                                                 DWORD rowBytes, DWORD kind, DWORD flags) {
    return px::FormatExport(__func__, static_cast<DWORD>(0), dest, [&](CPXIO& io, OperationStatus& st) -> DWORD {
        return px::WriteRGBToMetafile(io, pixels, width, height, rowBytes, kind, flags, st);
    });
}
