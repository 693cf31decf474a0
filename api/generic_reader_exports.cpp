#include "api/export_path.h"
#include "core/bitmap/bitmap_handles.h"
#include "formats/format_frame.h"
#include "formats/generic_reader.h"
#include "px6.h"

// The readers record their own codes under their own names as they go;
// px6_ReadImage records the final code last. The operation depth is not
// raised here, so a format reader run by the generic reader reports its
// progress as it would when called alone.
namespace {

HGLOBAL ReadImageBody(HPXIO source, DWORD* width, DWORD* height, DWORD mode, DWORD flags, OperationStatus& st) {
    if (width && height) *width = *height = 0;
    if (!source || !width || !height) return px::FailNull(st, PX_ERR_BADARG);
    if (!px::IsRegisteredValidIO(source)) return px::FailNull(st, PX_ERR_INVALIDIO);
    uint32_t w = 0, h = 0;
    HGLOBAL block = px::ReadImageAnyFormat(source, &w, &h, mode, flags, st);
    *width = w;
    *height = h;
    return block;
}

}  // namespace

PX6_EXPORT HGLOBAL PX6_CALL px6_ReadImage(HPXIO source, DWORD* width, DWORD* height, DWORD mode, DWORD flags) {
    return px::RunExport(__func__, static_cast<HGLOBAL>(nullptr), px::Depth::Body, [&](OperationStatus& st) {
        return ReadImageBody(source, width, height, mode, flags, st);
    });
}

PX6_EXPORT HBITMAP PX6_CALL px6_ReadImageToHBITMAP(HPXIO source, DWORD reserved1, DWORD reserved2, DWORD reserved3) {
    (void)reserved1, (void)reserved2, (void)reserved3;
    return px::RunExport("px6_ReadImage", static_cast<HBITMAP>(nullptr), px::Depth::Body,
                         [&](OperationStatus& st) -> HBITMAP {
        DWORD w = 0, h = 0;
        HGLOBAL dib = ReadImageBody(source, &w, &h, px::kGenericModeDib, 0, st);
        if (!dib) return nullptr;
        HDC screen = GetDC(nullptr);
        OperationStatus convert;
        HBITMAP bitmap = DIBToHBITMAP(convert, static_cast<const void*>(dib), nullptr, screen);
        if (screen) ReleaseDC(nullptr, screen);
        GlobalFree(dib);
        if (!bitmap) st.error = convert.error ? convert.error : PX_ERR_BADARG;
        return bitmap;
    });
}

PX6_EXPORT void PX6_CALL px6_SetDefaultMetafileInfo(DWORD backgroundColour, DWORD width, DWORD height) {
    px::RunExport(__func__, 0, [&](OperationStatus&) {
        ThreadState* ts = GetThreadState();
        ts->metafileInfo[0] = backgroundColour;
        ts->metafileInfo[1] = width;
        ts->metafileInfo[2] = height;
        return 0;
    });
}
