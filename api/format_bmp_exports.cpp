// Exports of the BMP reader and writer.
#include "api/export_path.h"
#include "api/format_export.h"
#include "formats/bmp/bmp_codec.h"
#include "formats/format_frame.h"
#include "px6/px6_formats.h"

namespace {

// Checks the caller's pointers and passes the work to the BMP codec, which reports through the
// status. Exports that take a source or destination run inside FormatExport, which supplies the IO
// object, while those that take a line handle use plain RunExport. Sizes are collected in locals
// and copied out once the codec has succeeded. Line-wise work starts with an init export, goes on
// with one call per row and ends with the matching destroy export.
template <typename T>
bool Required(const T* p, OperationStatus& st) {
    if (!p) st.error = PX_ERR_BADARG;
    return p != nullptr;
}

}  // namespace

PX6_EXPORT BOOL PX6_CALL px6_GetBMPDims(HPXIO source, LONG* width, LONG* height, DWORD* bitsPerPixel,
                                        ResolutionInfo* resolution, DWORD /*flags*/) {
    return px::FormatExport(__func__, FALSE, source, [&](CPXIO& io, OperationStatus& st) -> BOOL {
        // The tests stop at the first null pointer. The resolution pointer is not tested here and
        // goes to the codec as given.
        if (!Required(width, st) || !Required(height, st) || !Required(bitsPerPixel, st)) return FALSE;
        // LONG is a different type from int32_t on Windows, so locals are needed for the call;
        // they also keep the caller's values intact when it fails.
        int32_t w = 0, h = 0;
        uint32_t bits = 0;
        if (!px::GetBmpDims(io, &w, &h, &bits, resolution, st)) return FALSE;
        *width = w;
        *height = h;
        *bitsPerPixel = bits;
        return TRUE;
    });
}

PX6_EXPORT BOOL PX6_CALL px6_GetBMPPalette(HPXIO source, DWORD* colourCount, RGBQUAD* palette, DWORD /*flags*/) {
    return px::FormatExport(__func__, FALSE, source, [&](CPXIO& io, OperationStatus& st) -> BOOL {
        if (!Required(colourCount, st)) return FALSE;
        uint32_t n = 0;
        const BOOL ok = px::GetBmpPalette(io, &n, palette, st);
        // The count is also handed out when the codec fails with the bit-depth code, so FALSE does
        // not always mean that the count was left unchanged. After any other failure it keeps its
        // old value.
        if (ok || st.error == PX_ERR_BITDEPTH) *colourCount = n;
        return ok;
    });
}

PX6_EXPORT HGLOBAL PX6_CALL px6_ReadBMP(HPXIO source, DWORD* width, DWORD* height, DWORD bitsPerPixel,
                                        RGBQUAD* palette, DWORD flags) {
    return px::FormatExport(__func__, static_cast<HGLOBAL>(nullptr), source,
                            [&](CPXIO& io, OperationStatus& st) -> HGLOBAL {
        if (!Required(width, st) || !Required(height, st)) return nullptr;
        // With the DIB flag set, neither the bit depth nor the palette is tested here; both go to
        // the codec as given.
        if (!(flags & px::kFormatFlagDib)) {
            const bool indexed = bitsPerPixel == 1 || bitsPerPixel == 8;
            // Accepted depths are 1, 8, 24 and 32, and the indexed ones also need somewhere to put
            // the palette. So 24 with a null palette passes, while 8 with a null palette and 4
            // with any palette are bad arguments.
            if ((!indexed && bitsPerPixel != 24 && bitsPerPixel != 32) || (indexed && !palette)) {
                return px::FailNull(st, PX_ERR_BADARG);
            }
        }
        uint32_t w = 0, h = 0;
        HGLOBAL block = px::ReadBmp(io, &w, &h, bitsPerPixel, palette, flags, st);
        // A non-null block is the sign of success; without one, width and height keep the caller's
        // values.
        if (block) {
            *width = w;
            *height = h;
        }
        return block;
    });
}

PX6_EXPORT HPXBMPREADLINES PX6_CALL px6_InitReadBMPLines(HPXIO source, DWORD* width, DWORD* height,
                                                         RGBQUAD* palette) {
    return px::FormatExport(__func__, static_cast<HPXBMPREADLINES>(nullptr), source,
                            [&](CPXIO& io, OperationStatus& st) -> HPXBMPREADLINES {
        if (!Required(width, st) || !Required(height, st)) return nullptr;
        uint32_t w = 0, h = 0;
        px::BmpLineReader* r = px::InitReadBmpLines(io, &w, &h, palette, st);
        // The codec has been given st, so its code is already in place and only the null handle is
        // returned here.
        if (!r) return nullptr;
        *width = w;
        *height = h;
        return reinterpret_cast<HPXBMPREADLINES>(r);
    });
}

PX6_EXPORT BOOL PX6_CALL px6_ReadNextBMPLine(HPXBMPREADLINES handle, BYTE* row, DWORD* linesLeft) {
    return px::RunExport(__func__, FALSE, [&](OperationStatus& st) -> BOOL {
        uint32_t left = 0;
        const BOOL ok = px::ReadNextBmpLine(handle, row, &left, st);
        // The remaining-line count is optional, so a null pointer is accepted, and it is written
        // only after a row was read.
        if (ok && linesLeft) *linesLeft = left;
        return ok;
    });
}

PX6_EXPORT BOOL PX6_CALL px6_DestroyReadBMPLines(HPXBMPREADLINES handle) {
    return px::RunExport(__func__, FALSE, [&](OperationStatus& st) { return px::DestroyReadBmpLines(handle, st); });
}

PX6_EXPORT DWORD PX6_CALL px6_WriteBMP(HPXIO dest, const BYTE* pixels, DWORD width, DWORD height, DWORD bitsPerPixel,
                                       DWORD rowBytes, DWORD paletteCount, const RGBQUAD* palette,
                                       const ResolutionInfo* resolution, DWORD flags) {
    // The typed zero matches the export's DWORD result; a bare 0 would be an int.
    return px::FormatExport(__func__, static_cast<DWORD>(0), dest, [&](CPXIO& io, OperationStatus& st) -> DWORD {
        return px::WriteBmp(io, pixels, width, height, bitsPerPixel, rowBytes, paletteCount, palette, resolution,
                            flags, st);
    });
}

PX6_EXPORT HPXBMPWRITELINES PX6_CALL px6_InitWriteBMPLines(HPXIO dest, DWORD width, DWORD height,
                                                           DWORD bitsPerPixel, DWORD paletteCount,
                                                           const RGBQUAD* palette, const ResolutionInfo* resolution,
                                                           DWORD flags) {
    return px::FormatExport(__func__, static_cast<HPXBMPWRITELINES>(nullptr), dest,
                            [&](CPXIO& io, OperationStatus& st) -> HPXBMPWRITELINES {
        // A null pointer stays null through the cast, so a failed init returns a null handle with
        // the codec's code in st. There are no output pointers to check first.
        return reinterpret_cast<HPXBMPWRITELINES>(px::InitWriteBmpLines(io, width, height, bitsPerPixel, paletteCount,
                                                                        palette, resolution, flags, st));
    });
}

PX6_EXPORT BOOL PX6_CALL px6_WriteNextBMPLine(HPXBMPWRITELINES handle, const BYTE* row) {
    return px::RunExport(__func__, FALSE, [&](OperationStatus& st) { return px::WriteNextBmpLine(handle, row, st); });
}

PX6_EXPORT BOOL PX6_CALL px6_DestroyWriteBMPLines(HPXBMPWRITELINES handle) {
    // The codec's result is returned as it is, so a failure while ending the write reaches the
    // caller.
    return px::RunExport(__func__, FALSE, [&](OperationStatus& st) { return px::DestroyWriteBmpLines(handle, st); });
}
