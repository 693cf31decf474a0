// Exports of the packed-DIB family: sizes, builders, queries and readers.
#include <cstring>

#include "api/export_path.h"
#include "core/dib/dib_builders.h"
#include "core/dib/dib_layout.h"
#include "core/dib/dib_reader.h"
#include "px6.h"

namespace {


// The three field queries: NULL arguments and foreign headers are error 5
// (the field then reads 0).
template <typename T, typename Field>
BOOL QueryField(const char* name, const void* dib, T* value, Field field) {
    // The name is a parameter because __func__ in here would give QueryField instead of the export
    // that was called. The result type follows from the fallback, and FALSE is an int like BOOL.
    return px::RunExport(name, FALSE, [&](OperationStatus& st) -> BOOL {
        // Tested apart from the header, since with no output there is nowhere to store the 0.
        if (!value) {
            st.error = PX_ERR_BADARG;
            return FALSE;
        }
        BITMAPINFOHEADER h;
        // The header is loaded into a local, and the field is read from it only after this
        // succeeds.
        if (!px::LoadDibHeader(dib, &h)) {
            *value = 0;
            st.error = PX_ERR_BADARG;
            return FALSE;
        }
        *value = static_cast<T>(field(h));
        return TRUE;
    });
}

}  // namespace

PX6_EXPORT DWORD PX6_CALL px6_GetPXDIBSize(DWORD width, DWORD height, DWORD bitCount, DWORD colours) {
    // The fallback's type sets the result type, so it is spelled DWORD{0}; a bare 0 would make it
    // int.
    return px::RunExport(__func__, DWORD{0},
                         [&](OperationStatus& st) { return GetDIBSize(st, width, height, bitCount, colours); });
}

PX6_EXPORT HGLOBAL PX6_CALL px6_1BitToDIB(const BYTE* rows, DWORD width, DWORD height, DWORD srcRowBytes,
                                          const RGBQUAD* palette, HGLOBAL destination, DWORD) {
    // HGLOBAL{nullptr} fixes the result type in the same way, as a plain nullptr would deduce
    // nullptr_t. The unnamed last DWORD of the export is ignored.
    return px::RunExport(__func__, HGLOBAL{nullptr}, [&](OperationStatus& st) {
        return OneBitToDIB(st, rows, width, height, srcRowBytes, palette, destination);
    });
}

PX6_EXPORT HGLOBAL PX6_CALL px6_8BitToDIB(const BYTE* indices, DWORD width, DWORD height, DWORD srcRowBytes,
                                          DWORD colours, DWORD bitCount, const RGBQUAD* palette, HGLOBAL destination,
                                          DWORD) {
    return px::RunExport(__func__, HGLOBAL{nullptr}, [&](OperationStatus& st) {
        return IndexedToDIB(st, indices, width, height, srcRowBytes, colours, bitCount, palette, destination);
    });
}

PX6_EXPORT HGLOBAL PX6_CALL px6_RGB16ToDIB(const WORD* rows, DWORD width, DWORD height, DWORD srcRowBytes,
                                           HGLOBAL destination, DWORD) {
    return px::RunExport(__func__, HGLOBAL{nullptr}, [&](OperationStatus& st) {
        // The rows are 16-bit units but srcRowBytes is passed on unscaled, so it must not be given
        // in pixels.
        return RGB16ToDIB(st, rows, width, height, srcRowBytes, destination);
    });
}

PX6_EXPORT HGLOBAL PX6_CALL px6_RGBAToDIB(const BYTE* rows, DWORD width, DWORD height, DWORD srcRowBytes,
                                          HGLOBAL destination, DWORD) {
    return px::RunExport(__func__, HGLOBAL{nullptr}, [&](OperationStatus& st) {
        return RGBAToDIB(st, rows, width, height, srcRowBytes, destination);
    });
}

PX6_EXPORT HGLOBAL PX6_CALL px6_RGBToDIB(const BYTE* rows, DWORD width, DWORD height, DWORD srcRowBytes,
                                         HGLOBAL destination, DWORD) {
    return px::RunExport(__func__, HGLOBAL{nullptr}, [&](OperationStatus& st) {
        // The body takes one more argument than its siblings. It gets a constant 0, not the
        // caller's ignored DWORD.
        return RGBToDIB(st, rows, width, height, srcRowBytes, destination, 0);
    });
}

PX6_EXPORT BOOL PX6_CALL px6_DIBWidth(const void* dib, INT* width) {
    return QueryField(__func__, dib, width, [](const BITMAPINFOHEADER& h) { return h.biWidth; });
}

PX6_EXPORT BOOL PX6_CALL px6_DIBHeight(const void* dib, INT* height) {
    // The sign is kept. A top-down DIB stores a negative height, so a header with -480 yields -480
    // and callers must take the absolute value for a row count.
    return QueryField(__func__, dib, height, [](const BITMAPINFOHEADER& h) { return h.biHeight; });
}

PX6_EXPORT BOOL PX6_CALL px6_DIBBitCount(const void* dib, DWORD* bitCount) {
    return QueryField(__func__, dib, bitCount, [](const BITMAPINFOHEADER& h) { return h.biBitCount; });
}

PX6_EXPORT void* PX6_CALL px6_DIBPixelStart(const void* dib) {
    // The return type is written out so that the lambda matches the void* fallback whatever
    // pointer type the body returns.
    return px::RunExport(__func__, static_cast<void*>(nullptr),
                         [&](OperationStatus& st) -> void* { return GetDIBPixelStart(st, dib); });
}

// Records only a failure; a success leaves the thread's last error alone.
PX6_EXPORT RGBQUAD* PX6_CALL px6_GetDIBPalette(const void* dib, DWORD* count) {
    return px::RunExportRecordingFailures(__func__, static_cast<RGBQUAD*>(nullptr), [&](OperationStatus& st) {
        // The count works in both directions: the caller's value is passed in, so it must be
        // initialised before the call.
        uint32_t entries = count ? static_cast<uint32_t>(*count) : 0;  // DWORD is not uint32_t everywhere
        // A missing count is passed on as null, which keeps it distinct from a count of 0.
        RGBQUAD* table = GetDIBColorTable(st, dib, count ? &entries : nullptr);
        // Written back even if the table is null, so the count may change on a failed call.
        if (count) *count = entries;
        return table;
    });
}

PX6_EXPORT DWORD PX6_CALL px6_GetDIBRowStride(DWORD width, DWORD bitCount) {
    return px::RunExport(__func__, DWORD{0}, [&](OperationStatus& st) -> DWORD {
        // Left unset until DibRowBytes succeeds; the failure path returns without reading it. DIB
        // rows are padded to 4 bytes, so 10 pixels of 24 bits take 30 bytes of data and a stride
        // of 32.
        uint32_t stride;
        if (!px::DibRowBytes(width, bitCount, &stride)) {
            st.error = PX_ERR_BADARG;
            return 0;
        }
        return stride;
    });
}

PX6_EXPORT BOOL PX6_CALL px6_DIBToRGB(const void* dib, BYTE* out) {
    return px::RunExport(__func__, FALSE, [&](OperationStatus& st) { return DIBToRGB(st, dib, out); });
}

PX6_EXPORT BOOL PX6_CALL px6_DIBPartsToRGB(const void* bits, const BITMAPINFOHEADER* header, const RGBQUAD* palette,
                                           BYTE* out) {
    // Takes pixels, header and palette through separate pointers, for images that are not one
    // packed block as px6_DIBToRGB expects.
    return px::RunExport(__func__, FALSE,
                         [&](OperationStatus& st) { return DIBPartsToRGB(st, bits, header, palette, out); });
}

PX6_EXPORT BOOL PX6_CALL px6_DIBToRGBA(const void* dib, DWORD alpha, BYTE* out) {
    return px::RunExport(__func__, FALSE, [&](OperationStatus& st) {
        // Only the low 8 bits of alpha are kept: 255 stays 255, but 256 becomes 0.
        return DIBToRGBA(st, dib, static_cast<uint8_t>(alpha), out);
    });
}

PX6_EXPORT BOOL PX6_CALL px6_DIBToColormapped(const void* dib, DWORD outBits, DWORD* count, RGBQUAD* palette,
                                              BYTE* out) {
    return px::RunExport(__func__, FALSE, [&](OperationStatus& st) {
        // The same two-way count as in px6_GetDIBPalette: the caller's value goes in, null stays
        // null, and the result is stored whether or not the conversion succeeds.
        uint32_t entries = count ? static_cast<uint32_t>(*count) : 0;
        BOOL ok = DIBToColormapped(st, dib, outBits, count ? &entries : nullptr, palette, out);
        if (count) *count = entries;
        return ok;
    });
}
