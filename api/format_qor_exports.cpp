// Exports of the QOR format: dimensions, palette, the texts of the last file
// read, and the readers and writers over data sources and destinations.
#include <new>
#include <vector>

#include "api/export_path.h"
#include "api/format_export.h"
#include "formats/format_frame.h"
#include "formats/qor/qor_codec.h"
#include "px6/px6_formats.h"

namespace {

// The text lengths as the bodies take them (DWORD is not uint32_t everywhere).
bool TextLengths(const DWORD* lengths, DWORD count, std::vector<uint32_t>* out, OperationStatus& st) {
    // Having no lengths is a valid case, not an error: the vector stays as it was and the call
    // succeeds.
    if (!lengths || count == 0) return true;
    try {
        // assign converts each DWORD to uint32_t as it copies, which a pointer cast could not do
        // where the two types differ in size.
        out->assign(lengths, lengths + count);
    } catch (const std::bad_alloc&) {
        // Allocation failure is turned into a status code here, so the caller sees an ordinary
        // failed call.
        st.error = PX_ERR_OUTOFMEMORY;
        return false;
    }
    return true;
}

// The write options of both writers from the export's arguments; the text
// lengths are copied to `lengths`, which must outlive the options. False
// (code set) when the copy cannot be made.
bool WriteOptions(DWORD rowsPerStrip, DWORD filters, DWORD paletteCount, const RGBQUAD* palette, const char* password,
                  const BYTE* const* texts, const DWORD* textLengths, DWORD textCount, DWORD flags,
                  std::vector<uint32_t>& lengths, px::QorWriteOptions* o, OperationStatus& st) {
    // Runs before any option is set: the vector must have its final storage before its address is
    // taken, and a failure leaves the options unchanged.
    if (!TextLengths(textLengths, textCount, &lengths, st)) return false;
    o->rowsPerStrip = static_cast<uint32_t>(rowsPerStrip);
    o->filters = static_cast<uint32_t>(filters);
    o->paletteCount = static_cast<uint32_t>(paletteCount);
    // The palette, password and texts are borrowed pointers, so the caller's memory has to stay
    // valid while the options are in use.
    o->palette = palette;
    o->password = password;
    o->texts = texts;
    // A null input stays null, so the writer can tell missing lengths from given ones. Otherwise
    // this points into the vector, which must not be resized afterwards. With a non-null array and
    // count 0 the vector is empty, and the pointer must not be read.
    o->textLengths = textLengths ? lengths.data() : nullptr;
    o->textCount = static_cast<uint32_t>(textCount);
    o->flags = static_cast<uint32_t>(flags);
    return true;
}

}  // namespace

PX6_EXPORT BOOL PX6_CALL px6_GetQORDims(HPXIO source, DWORD* width, DWORD* height, DWORD* bitsPerPixel,
                                        const char* password, DWORD /*reserved*/) {
    return px::FormatExport("px6_GetQORDims", FALSE, source, [&](CPXIO& io, OperationStatus& st) -> BOOL {
        if (!width || !height || !bitsPerPixel) return px::SetError(st, PX_ERR_BADARG);
        // Separate uint32_t variables are needed since a DWORD pointer may not be a uint32_t
        // pointer; they also keep the caller's values intact if the read fails.
        uint32_t w = 0, h = 0, bits = 0;
        if (!px::GetQorDims(io, &w, &h, &bits, password, st)) return FALSE;
        *width = w;
        *height = h;
        *bitsPerPixel = bits;
        return TRUE;
    });
}

PX6_EXPORT BOOL PX6_CALL px6_GetQORPalette(HPXIO source, const char* password, DWORD* paletteCount,
                                           RGBQUAD* palette, DWORD /*reserved*/) {
    return px::FormatExport(__func__, FALSE, source, [&](CPXIO& io, OperationStatus& st) -> BOOL {
        // The count is mandatory, while palette is passed through even when null.
        if (!paletteCount) return px::SetError(st, PX_ERR_BADARG);
        uint32_t n = 0;
        // The count is stored after success, but the palette pointer goes straight to the codec,
        // so its contents carry no such promise on failure.
        if (!px::GetQorPalette(io, password, &n, palette, st)) return FALSE;
        *paletteCount = n;
        return TRUE;
    });
}

PX6_EXPORT DWORD PX6_CALL px6_GetQORInputTagCount(void) {
    // Takes no source: the count concerns the texts kept from the last file read, so a read has to
    // come first.
    return px::RunExport(__func__, static_cast<DWORD>(0),
                         [&](OperationStatus&) -> DWORD { return px::GetQorInputTagCount(); });
}

PX6_EXPORT BOOL PX6_CALL px6_GetQORInputTag(DWORD index, HGLOBAL* data, DWORD* size) {
    return px::RunExport(__func__, FALSE, [&](OperationStatus& st) -> BOOL {
        // Only size is required at this level; data goes on to the codec as given.
        if (!size) return px::SetError(st, PX_ERR_BADARG);
        uint32_t n = 0;
        // On failure, such as an index the codec refuses, size keeps the caller's value.
        if (!px::GetQorInputTag(static_cast<uint32_t>(index), data, &n, st)) return FALSE;
        *size = n;
        return TRUE;
    });
}

PX6_EXPORT HGLOBAL PX6_CALL px6_ReadQOR(HPXIO source, DWORD* width, DWORD* height, const char* password,
                                        DWORD outputBytesPerPixel, RGBQUAD* palette, DWORD flags) {
    return px::FormatExport(__func__, static_cast<HGLOBAL>(nullptr), source,
                            [&](CPXIO& io, OperationStatus& st) -> HGLOBAL {
        if (!width || !height) return px::FailNull(st, PX_ERR_BADARG);
        uint32_t w = 0, h = 0;
        // Unlike px6_InitReadQORLines, the sizes are stored below whether or not a block came
        // back. After a failure the caller finds 0, or whatever the codec had set by then, so the
        // returned handle and not the size shows success.
        HGLOBAL block = px::ReadQorImage(io, &w, &h, password, static_cast<uint32_t>(outputBytesPerPixel), palette,
                                         static_cast<uint32_t>(flags), st);
        *width = w;
        *height = h;
        return block;
    });
}

PX6_EXPORT HPXQORREADLINES PX6_CALL px6_InitReadQORLines(HPXIO source, DWORD* width, DWORD* height,
                                                         DWORD outputBytesPerPixel, RGBQUAD* palette,
                                                         const char* password) {
    return px::FormatExport(__func__, static_cast<HPXQORREADLINES>(nullptr), source,
                            [&](CPXIO& io, OperationStatus& st) -> HPXQORREADLINES {
        if (!width || !height) return px::FailNull(st, PX_ERR_BADARG);
        uint32_t w = 0, h = 0;
        // The palette and password are handed over at init, and the row calls that follow carry
        // only the handle.
        px::QorLineReader* r = px::InitReadQorLines(io, &w, &h, static_cast<uint32_t>(outputBytesPerPixel), palette,
                                                    password, st);
        // Returning early keeps the caller's width and height unchanged when no reader was made.
        if (!r) return nullptr;
        *width = w;
        *height = h;
        return reinterpret_cast<HPXQORREADLINES>(r);
    });
}

PX6_EXPORT BOOL PX6_CALL px6_ReadNextQORLine(HPXQORREADLINES handle, BYTE* row, DWORD* rowIndex) {
    return px::RunExport(__func__, FALSE, [&](OperationStatus& st) -> BOOL {
        uint32_t index = 0;
        // A FALSE result leaves rowIndex untouched, so it still holds the number from the last row
        // that was read.
        if (!px::ReadNextQorLine(handle, row, &index, st)) return FALSE;
        // The row number is optional, for callers that simply read in sequence.
        if (rowIndex) *rowIndex = index;
        return TRUE;
    });
}

PX6_EXPORT BOOL PX6_CALL px6_DestroyReadQORLines(HPXQORREADLINES handle) {
    // Closes a sequence begun by px6_InitReadQORLines; the handle must not be used for further
    // rows.
    return px::RunExport(__func__, FALSE, [&](OperationStatus& st) { return px::DestroyReadQorLines(handle, st); });
}

PX6_EXPORT DWORD PX6_CALL px6_WriteQOR(HPXIO dest, const BYTE* pixels, DWORD width, DWORD height, DWORD bitsPerPixel,
                                       DWORD rowBytes, DWORD rowsPerStrip, DWORD filters, DWORD paletteCount,
                                       const RGBQUAD* palette, const char* password, const BYTE* const* texts,
                                       const DWORD* textLengths, DWORD textCount, DWORD flags) {
    return px::FormatExport(__func__, static_cast<DWORD>(0), dest, [&](CPXIO& io, OperationStatus& st) -> DWORD {
        // Declared before the options because they point into it: locals are destroyed in reverse
        // order, so the vector outlasts them.
        std::vector<uint32_t> lengths;
        px::QorWriteOptions o;
        // The code is already set when this fails, so returning 0 is enough. It fails only if the
        // lengths cannot be copied; the option values themselves are not judged here.
        if (!WriteOptions(rowsPerStrip, filters, paletteCount, palette, password, texts, textLengths, textCount, flags,
                          lengths, &o, st))
            return 0;
        // The explicit casts narrow DWORD to uint32_t where it is wider, so a value above 32 bits
        // would lose its upper part.
        return px::WriteQorImage(io, pixels, static_cast<uint32_t>(width), static_cast<uint32_t>(height),
                                 static_cast<uint32_t>(bitsPerPixel), static_cast<uint32_t>(rowBytes), o, st);
    });
}

PX6_EXPORT HPXQORWRITELINES PX6_CALL px6_InitWriteQORLines(HPXIO dest, DWORD width, DWORD height,
                                                           const char* password, DWORD bytesPerPixel,
                                                           DWORD rowsPerStrip, DWORD filters, DWORD paletteCount,
                                                           const RGBQUAD* palette, const BYTE* const* texts,
                                                           const DWORD* textLengths, DWORD textCount, DWORD flags) {
    return px::FormatExport(__func__, static_cast<HPXQORWRITELINES>(nullptr), dest,
                            [&](CPXIO& io, OperationStatus& st) -> HPXQORWRITELINES {
        // The vector ends with this lambda, so the textLengths pointer in the options holds during
        // the init call and not for the row calls after it.
        std::vector<uint32_t> lengths;
        px::QorWriteOptions o;
        if (!WriteOptions(rowsPerStrip, filters, paletteCount, palette, password, texts, textLengths, textCount, flags,
                          lengths, &o, st))
            return nullptr;
        // Here the depth is given in bytes per pixel, while px6_WriteQOR takes bits: a 24-bit
        // image is 3 in this call and 24 in that one.
        return reinterpret_cast<HPXQORWRITELINES>(px::InitWriteQorLines(
            io, static_cast<uint32_t>(width), static_cast<uint32_t>(height), static_cast<uint32_t>(bytesPerPixel), o,
            st));
    });
}

PX6_EXPORT BOOL PX6_CALL px6_WriteNextQORLine(HPXQORWRITELINES handle, const BYTE* row) {
    // No row length or index is passed, so rows have to be supplied in sequence and in the size
    // that the init arguments imply.
    return px::RunExport(__func__, FALSE, [&](OperationStatus& st) { return px::WriteNextQorLine(handle, row, st); });
}

PX6_EXPORT BOOL PX6_CALL px6_DestroyWriteQORLines(HPXQORWRITELINES handle) {
    // Takes a handle from px6_InitWriteQORLines, whose type differs from the reading one, and its
    // result reports whether the codec ended the sequence successfully.
    return px::RunExport(__func__, FALSE, [&](OperationStatus& st) { return px::DestroyWriteQorLines(handle, st); });
}
