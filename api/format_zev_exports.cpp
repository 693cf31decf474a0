// Exports of the ZEV format: the thread's identifier, texts and tags, and
// the readers and writers over data sources and destinations.
#include "api/export_path.h"
#include "api/format_export.h"
#include "formats/format_frame.h"
#include "formats/zev/zev_codec.h"
#include "px6/px6_formats.h"

// Passes ZEV requests to the codec and decides which results reach the caller when one fails. The
// output texts and tags are set in calls of their own, without a destination, so they must be in
// place before the write that is to use them; the input texts and tags are likewise fetched apart
// from the read. Whole images go through one call, while line access starts with a call that
// returns a handle, continues row by row on it and ends with the matching destroy call. Codec
// sizes land in local variables first, and each function has its own rule for copying them out.
PX6_EXPORT BOOL PX6_CALL px6_AddZEVOutputTag(const char* tagId, const BYTE* data, DWORD size) {
    return px::RunExport(__func__, FALSE, [&](OperationStatus& st) -> BOOL {
        return px::AddZevOutputTag(tagId, data, static_cast<uint32_t>(size), st);
    });
}

// The clearing call takes no argument and reports no result, so the status goes unused and the
// caller gets nothing back.
PX6_EXPORT void PX6_CALL px6_ClearZEVOutputTags(void) {
    px::RunExportVoid(__func__, [&](OperationStatus&) { px::ClearZevOutputTags(); });
}

// Records only a refusal.
PX6_EXPORT BOOL PX6_CALL px6_SetZEVOutputInfo(const char* text1, const char* text2, const BYTE* info) {
    return px::RunExportRecordingFailures(__func__, FALSE, [&](OperationStatus& st) -> BOOL {
        // All three pointers are required. A refusal returns before the setter, so the texts and
        // info stored earlier stay as they were.
        if (!text1 || !text2 || !info) return px::SetError(st, PX_ERR_BADARG);
        px::SetZevOutputInfo(text1, text2, info);
        return TRUE;
    });
}

// Needs no source, because the identifier is made from the two texts. The pointers are not checked
// here but go to MakeZevIdBody as given.
PX6_EXPORT BOOL PX6_CALL px6_MakeZEVID(const char* text1, const char* text2, BYTE* id) {
    return px::RunExport(__func__, FALSE, [&](OperationStatus& st) -> BOOL {
        return px::MakeZevIdBody(text1, text2, id, st);
    });
}

PX6_EXPORT BOOL PX6_CALL px6_GetZEVID(HPXIO source, BYTE* id) {
    return px::FormatExport(__func__, FALSE, source, [&](CPXIO& io, OperationStatus& st) -> BOOL {
        return px::GetZevId(io, id, st);
    });
}

PX6_EXPORT BOOL PX6_CALL px6_GetZEVDims(HPXIO source, DWORD* width, DWORD* height, DWORD* bitsPerPixel,
                                        const char* password, DWORD /*reserved*/) {
    return px::FormatExport(__func__, FALSE, source, [&](CPXIO& io, OperationStatus& st) -> BOOL {
        if (!width || !height || !bitsPerPixel) return px::SetError(st, PX_ERR_BADARG);
        // The codec fills these locals, and they are copied out only after success. A failed call,
        // such as one the codec refuses over the password, leaves all three of the caller's values
        // untouched.
        uint32_t w = 0, h = 0, bits = 0;
        if (!px::GetZevDims(io, &w, &h, &bits, password, st)) return FALSE;
        *width = w;
        *height = h;
        *bitsPerPixel = bits;
        return TRUE;
    });
}

PX6_EXPORT BOOL PX6_CALL px6_GetZEVPalette(HPXIO source, const char* password, DWORD* colourCount, RGBQUAD* palette,
                                           DWORD /*reserved*/) {
    return px::FormatExport(__func__, FALSE, source, [&](CPXIO& io, OperationStatus& st) -> BOOL {
        // Only the count pointer is required. A null palette is passed on to GetZevPalette.
        if (!colourCount) return px::SetError(st, PX_ERR_BADARG);
        uint32_t n = 0;
        // The result is held so that the count is stored on success and failure alike. As n starts
        // at 0, a failure that sets no count gives the caller 0, not an old value.
        const BOOL ok = px::GetZevPalette(io, password, &n, palette, st);
        *colourCount = n;
        return ok;
    });
}

// Records only a refusal.
PX6_EXPORT BOOL PX6_CALL px6_GetZEVInputInfo(char* text1, char* text2, BYTE* info) {
    return px::RunExportRecordingFailures(__func__, FALSE, [&](OperationStatus& st) -> BOOL {
        if (!text1 || !text2 || !info) return px::SetError(st, PX_ERR_BADARG);
        px::GetZevInputInfo(text1, text2, info);
        return TRUE;
    });
}

PX6_EXPORT DWORD PX6_CALL px6_GetZEVInputTagCount(void) {
    return px::RunExport(__func__, static_cast<DWORD>(0),
                         [&](OperationStatus&) -> DWORD { return px::GetZevInputTagCount(); });
}

// Records a refusal of its pointers or a block that cannot be made, nothing else.
PX6_EXPORT BOOL PX6_CALL px6_GetZEVInputTag(DWORD index, char* tagId, HGLOBAL* data, DWORD* size) {
    return px::RunExportRecordingFailures(__func__, FALSE, [&](OperationStatus& st) -> BOOL {
        if (!tagId || !data || !size) return px::SetError(st, PX_ERR_BADARG);
        uint32_t n = 0;
        const BOOL ok = px::GetZevInputTag(static_cast<uint32_t>(index), tagId, data, &n, st);
        // Size is stored only with a TRUE result; after FALSE it still holds what the caller had
        // there. FALSE may also come without a recorded code, so the return value is the one to
        // test.
        if (ok) *size = n;
        return ok;
    });
}

PX6_EXPORT HGLOBAL PX6_CALL px6_ReadZEV(HPXIO source, DWORD* width, DWORD* height, DWORD bitsPerPixel,
                                        RGBQUAD* palette, const char* password, DWORD flags) {
    return px::FormatExport(__func__, static_cast<HGLOBAL>(nullptr), source,
                            [&](CPXIO& io, OperationStatus& st) -> HGLOBAL {
        // Only 8 and 24 bits per pixel are accepted for a whole image; 32, for example, is refused
        // before the source is read. px6_InitReadZEVLines makes no such check and leaves the depth
        // to the codec.
        if (!width || !height || (bitsPerPixel != 8 && bitsPerPixel != 24)) return px::FailNull(st, PX_ERR_BADARG);
        uint32_t w = 0, h = 0;
        // The block is held until the sizes are stored, which happens even when it is null. Unlike
        // px6_GetZEVDims, a failed read thus overwrites width and height, with 0 unless the codec
        // had already set them.
        HGLOBAL block = px::ReadZevImage(io, &w, &h, static_cast<uint32_t>(bitsPerPixel), palette, password,
                                         static_cast<uint32_t>(flags), st);
        *width = w;
        *height = h;
        return block;
    });
}

PX6_EXPORT DWORD PX6_CALL px6_WriteZEV(HPXIO dest, const BYTE* pixels, DWORD width, DWORD height, DWORD rowBytes,
                                       const char* password, DWORD cipherMode, DWORD bitsPerPixel,
                                       const RGBQUAD* palette, DWORD flags) {
    return px::FormatExport(__func__, static_cast<DWORD>(0), dest, [&](CPXIO& io, OperationStatus& st) -> DWORD {
        return px::WriteZevImage(io, pixels, static_cast<uint32_t>(width), static_cast<uint32_t>(height),
                                 static_cast<uint32_t>(rowBytes), password, static_cast<uint32_t>(cipherMode),
                                 static_cast<uint32_t>(bitsPerPixel), palette, static_cast<uint32_t>(flags), st);
    });
}

PX6_EXPORT HPXZEVREADLINES PX6_CALL px6_InitReadZEVLines(HPXIO source, DWORD* width, DWORD* height,
                                                         DWORD bitsPerPixel, RGBQUAD* palette, const char* password) {
    return px::FormatExport(__func__, static_cast<HPXZEVREADLINES>(nullptr), source,
                            [&](CPXIO& io, OperationStatus& st) -> HPXZEVREADLINES {
        if (!width || !height) return px::FailNull(st, PX_ERR_BADARG);
        uint32_t w = 0, h = 0;
        px::ZevLineReader* r =
            px::InitReadZevLines(io, &w, &h, static_cast<uint32_t>(bitsPerPixel), palette, password, st);
        // Returning here keeps the caller's width and height unchanged when no reader could be
        // made.
        if (!r) return nullptr;
        *width = w;
        *height = h;
        return reinterpret_cast<HPXZEVREADLINES>(r);
    });
}

PX6_EXPORT BOOL PX6_CALL px6_ReadNextZEVLine(HPXZEVREADLINES handle, BYTE* row, DWORD /*reserved*/) {
    return px::RunExport(__func__, FALSE, [&](OperationStatus& st) { return px::ReadNextZevLine(handle, row, st); });
}

// Ends a read begun by px6_InitReadZEVLines. Handles of the line writer have their own type and
// their own destroy call.
PX6_EXPORT BOOL PX6_CALL px6_DestroyReadZEVLines(HPXZEVREADLINES handle) {
    return px::RunExport(__func__, FALSE, [&](OperationStatus& st) { return px::DestroyReadZevLines(handle, st); });
}

// Here palette and bitsPerPixel come before password and cipherMode, while px6_WriteZEV takes them
// after. Both bitsPerPixel and cipherMode are DWORDs, so the compiler does not catch the two being
// exchanged.
PX6_EXPORT HPXZEVWRITELINES PX6_CALL px6_InitWriteZEVLines(HPXIO dest, DWORD width, DWORD height,
                                                           const RGBQUAD* palette, DWORD bitsPerPixel,
                                                           const char* password, DWORD cipherMode, DWORD flags) {
    return px::FormatExport(__func__, static_cast<HPXZEVWRITELINES>(nullptr), dest,
                            [&](CPXIO& io, OperationStatus& st) -> HPXZEVWRITELINES {
        return reinterpret_cast<HPXZEVWRITELINES>(px::InitWriteZevLines(
            io, static_cast<uint32_t>(width), static_cast<uint32_t>(height), palette,
            static_cast<uint32_t>(bitsPerPixel), password, static_cast<uint32_t>(cipherMode),
            static_cast<uint32_t>(flags), st));
    });
}

PX6_EXPORT BOOL PX6_CALL px6_WriteNextZEVLine(HPXZEVWRITELINES handle, const BYTE* row) {
    return px::RunExport(__func__, FALSE, [&](OperationStatus& st) { return px::WriteNextZevLine(handle, row, st); });
}

PX6_EXPORT BOOL PX6_CALL px6_DestroyWriteZEVLines(HPXZEVWRITELINES handle) {
    return px::RunExport(__func__, FALSE, [&](OperationStatus& st) { return px::DestroyWriteZevLines(handle, st); });
}
