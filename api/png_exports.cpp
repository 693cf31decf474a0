// Exports of the PNG family: header queries, line reader, whole-image
// reader, writers, text chunks and the per-thread PNG settings.
#include <cstring>

#include "api/export_path.h"
#include "codecs/png/png_glue.h"
#include "codecs/png/png_image_reader.h"
#include "codecs/png/png_line_reader.h"
#include "codecs/png/png_read_setup.h"
#include "codecs/png/png_text.h"
#include "codecs/png/png_writer.h"
#include "core/io/io_registry.h"
#include "px6.h"

namespace {

// A zero-terminated copy of text in a zero-filled global block.
HGLOBAL CopyToGlobal(const std::string& text) {
    // The size is widened to 64 bits before 1 is added for the terminator. "abc" asks for 4 bytes
    // and copies 3, leaving the zero fill to end the string; an empty text gives a one-byte block
    // holding just the terminator. The handle is used directly as a pointer, which works for fixed
    // global memory but not for movable blocks. A failed allocation comes back as null for the
    // caller to test.
    HGLOBAL block = px::AllocGlobalZeroed(static_cast<uint64_t>(text.size()) + 1);
    if (block && !text.empty()) std::memcpy(block, text.data(), text.size());
    return block;
}

}  // namespace

// ---- header queries and the line reader ----

PX6_EXPORT BOOL PX6_CALL px6_GetPNGDims(HPXIO source, DWORD* width, DWORD* height, DWORD* bitDepth,
                                        DWORD* colorType, DWORD* interlaceType, INT* transparentIndex,
                                        INT* transparentRed, INT* transparentGreen, INT* transparentBlue,
                                        INT* transparentGray, ResolutionInfo* resolution, DWORD) {
    return px::RunExport(__func__, FALSE, [&](OperationStatus& st) -> BOOL {
        // transparentIndex and resolution are left out of this test because they are optional and
        // are skipped below when null. The other outputs are written without a further test.
        if (!width || !height || !bitDepth || !colorType || !interlaceType || !transparentRed || !transparentGreen ||
            !transparentBlue || !transparentGray) {
            st.error = PX_ERR_BADARG;
            return FALSE;
        }
        if (!px::CheckIOArgument(source, st)) return FALSE;
        PngHeaderInfo h;
        // The palette and its count are there to fill the reader's parameters; neither reaches the
        // caller, who gets them from px6_GetPNGPalette.
        RGBQUAD palette[256];
        uint32_t count = 0;
        // The result is held back until the outputs are copied, so they are written on failure too
        // and then show whatever h contains. Callers must go by the return value, not by the
        // numbers.
        const BOOL ok = ReadPngHeader(source, h, &count, palette, st);
        *width = h.width;
        *height = h.height;
        *bitDepth = h.bitDepth;
        *colorType = h.colorType;
        *interlaceType = h.interlaceType;
        if (transparentIndex) *transparentIndex = h.transparentIndex;
        *transparentRed = h.transparentRed;
        *transparentGreen = h.transparentGreen;
        *transparentBlue = h.transparentBlue;
        *transparentGray = h.transparentGray;
        if (resolution) *resolution = h.resolution;
        return ok;
    });
}

// count works both ways: its value on entry is handed to the reader, and the reader's value
// replaces it afterwards, even on failure. It must therefore be set before the call. Entries go
// straight into the caller's palette.
PX6_EXPORT BOOL PX6_CALL px6_GetPNGPalette(HPXIO source, DWORD* count, RGBQUAD* palette, DWORD) {
    return px::RunExport(__func__, FALSE, [&](OperationStatus& st) -> BOOL {
        if (!count || !palette) {
            st.error = PX_ERR_BADARG;
            return FALSE;
        }
        if (!px::CheckIOArgument(source, st)) return FALSE;
        PngHeaderInfo h;
        // A local is needed because DWORD and uint32_t are distinct types on Windows, so a DWORD
        // pointer cannot be passed where the reader wants a uint32_t pointer.
        uint32_t n = *count;
        const BOOL ok = ReadPngHeader(source, h, &n, palette, st);
        *count = n;
        return ok;
    });
}

// Starts a row-by-row read: the handle returned goes to px6_ReadNextPNGLine for the rows and
// finally to px6_DestroyReadPNGLines. The palette pointer is passed on untested.
PX6_EXPORT HPNGREADLINES PX6_CALL px6_InitReadPNGLines(HPXIO source, DWORD* width, DWORD* height, RGBQUAD* palette,
                                                       DWORD flags) {
    return px::RunExport(__func__, HPNGREADLINES{nullptr}, [&](OperationStatus& st) -> HPNGREADLINES {
        if (!px::CheckIOArgument(source, st)) return nullptr;
        if (!width || !height) return px::FailNull(st, PX_ERR_BADARG);
        // Both start at zero and are copied out even when no handle results, so after a failure
        // width and height read 0 unless the reader had already set them.
        uint32_t w = 0, h = 0;
        PngReadLinesHandle* handle = InitReadPngLines(source, &w, &h, palette, flags, st);
        *width = w;
        *height = h;
        return handle;
    });
}

// The row buffer comes without a size, so the caller must make it large enough from what
// px6_InitReadPNGLines reported. rowsRead is updated on failure as well as on success.
PX6_EXPORT BOOL PX6_CALL px6_ReadNextPNGLine(HPNGREADLINES handle, BYTE* row, DWORD* rowsRead) {
    return px::RunExport(__func__, FALSE, [&](OperationStatus& st) -> BOOL {
        if (!handle || !row || !rowsRead) {
            st.error = PX_ERR_BADARG;
            return FALSE;
        }
        uint32_t n = 0;
        // The cast takes it on trust that the handle came from px6_InitReadPNGLines; null is the
        // one wrong value caught above.
        const BOOL ok = ReadNextPngLine(static_cast<PngReadLinesHandle*>(handle), row, &n, st);
        *rowsRead = n;
        return ok;
    });
}

// The handle arrives by value, so the caller's variable still holds it afterwards and should be
// cleared there.
PX6_EXPORT BOOL PX6_CALL px6_DestroyReadPNGLines(HPNGREADLINES handle) {
    return px::RunExport(__func__, FALSE, [&](OperationStatus& st) -> BOOL {
        if (!handle) {
            st.error = PX_ERR_BADARG;
            return FALSE;
        }
        return DestroyReadPngLines(static_cast<PngReadLinesHandle*>(handle), st);
    });
}

// ---- whole-image reader ----

PX6_EXPORT HGLOBAL PX6_CALL px6_ReadPNG(HPXIO source, DWORD* width, DWORD* height, DWORD bitsPerPixel,
                                        RGBQUAD* palette, DWORD flags) {
    return px::RunExport(__func__, HGLOBAL{nullptr}, [&](OperationStatus& st) -> HGLOBAL {
        if (!px::CheckIOArgument(source, st)) return nullptr;
        if (!width || !height) return px::FailNull(st, PX_ERR_BADARG);
        uint32_t w = 0, h = 0;
        HGLOBAL block = ReadPngImage(source, &w, &h, bitsPerPixel, palette, flags, st);
        // Width and height are written only together with a block, so a failed read leaves the
        // caller's variables as they were. px6_InitReadPNGLines behaves differently and overwrites
        // them.
        if (block) {
            *width = w;
            *height = h;
        }
        return block;
    });
}

// ---- writers ----

PX6_EXPORT DWORD PX6_CALL px6_WritePNG(HPXIO dest, const BYTE* pixels, DWORD width, DWORD height, DWORD rowStride,
                                       DWORD bitDepth, DWORD paletteCount, const RGBQUAD* palette, DWORD colorType,
                                       double gamma, const ResolutionInfo* resolution, DWORD flags) {
    // The return value is the size reported by the writer, with 0 standing for failure in the
    // argument checks.
    return px::RunExport(__func__, DWORD{0}, [&](OperationStatus& st) -> DWORD {
        if (!pixels) {
            st.error = PX_ERR_BADARG;
            return 0;
        }
        if (!px::CheckIOArgument(dest, st)) return 0;
        // The writer reports through a PngOperation instead of the export's status. The resolution
        // has to be set on it before the write, since it is not among the writer's arguments.
        PngOperation op;
        op.SetResolution(resolution);
        const DWORD size = WritePngImage(dest, pixels, width, height, rowStride, bitDepth, paletteCount, palette,
                                         colorType, gamma, flags, op);
        // Without this copy an error of the writer would stay in op and never reach the export's
        // record.
        st.error = op.error;
        return size;
    });
}

// The unnamed DWORD after height is accepted and ignored; no row stride is needed because rows
// arrive one at a time through px6_WriteNextPNGLine.
PX6_EXPORT HPNGWRITELINES PX6_CALL px6_InitWritePNGLines(HPXIO dest, DWORD width, DWORD height, DWORD,
                                                         DWORD bitDepth, DWORD paletteCount, const RGBQUAD* palette,
                                                         DWORD colorType, double gamma,
                                                         const ResolutionInfo* resolution, DWORD flags) {
    return px::RunExport(__func__, HPNGWRITELINES{nullptr}, [&](OperationStatus& st) -> HPNGWRITELINES {
        if (!px::CheckIOArgument(dest, st)) return nullptr;
        // op ends with this lambda while the handle lives on across later calls, so nothing kept
        // in the handle may point into op.
        PngOperation op;
        op.SetResolution(resolution);
        PngWriteLinesHandle* handle =
            InitWritePngLines(dest, width, height, bitDepth, paletteCount, palette, colorType, gamma, flags, op);
        st.error = op.error;
        return handle;
    });
}

// No row length is passed, so row must hold a full line for the width, bit depth and colour type
// given to px6_InitWritePNGLines. Rows go in between that call and px6_DestroyWritePNGLines.
PX6_EXPORT BOOL PX6_CALL px6_WriteNextPNGLine(HPNGWRITELINES handle, const BYTE* row) {
    return px::RunExport(__func__, FALSE, [&](OperationStatus& st) -> BOOL {
        if (!handle || !row) {
            st.error = PX_ERR_BADARG;
            return FALSE;
        }
        return WriteNextPngLine(static_cast<PngWriteLinesHandle*>(handle), row, st);
    });
}

// Ends the sequence and has a result of its own, so a caller should test it even when all rows
// were written successfully.
PX6_EXPORT BOOL PX6_CALL px6_DestroyWritePNGLines(HPNGWRITELINES handle) {
    return px::RunExport(__func__, FALSE, [&](OperationStatus& st) -> BOOL {
        if (!handle) {
            st.error = PX_ERR_BADARG;
            return FALSE;
        }
        return DestroyWritePngLines(static_cast<PngWriteLinesHandle*>(handle), st);
    });
}

// ---- text chunks and per-thread settings ----

PX6_EXPORT BOOL PX6_CALL px6_AddPNGOutputText(const char* text, const char* key, DWORD compressed) {
    return px::RunExport(__func__, FALSE, [&](OperationStatus& st) -> BOOL {
        // An empty key is refused because a PNG keyword needs at least one character; an empty
        // text is allowed.
        if (!text || !key || !*key) {
            st.error = PX_ERR_BADARG;
            return FALSE;
        }
        PngTextRecord r;
        r.text = text;
        r.key = key;
        r.compressed = compressed;
        // The record joins the calling thread's list with no search for the key, so adding the
        // same key twice keeps two records. Texts added on one thread are not seen by a write on
        // another.
        GetThreadState()->png.outputTexts.push_back(std::move(r));
        return TRUE;
    });
}

PX6_EXPORT BOOL PX6_CALL px6_DeletePNGText(const char* text, const char* key, BOOL fromInput, DWORD matchMode) {
    return px::RunExport(__func__, FALSE, [&](OperationStatus& st) -> BOOL {
        // Only the strings the mode compares must be given.
        const bool needKey = matchMode == 0 || matchMode == 1;
        const bool needText = matchMode == 0 || matchMode == 2;
        // Mode 0 needs both strings, mode 1 the key and mode 2 the text. Mode 1 with key "Title"
        // and a null text passes, mode 2 with the same arguments fails, and mode 3 fails whatever
        // is given.
        if (matchMode > 2 || (needKey && !key) || (needText && !text)) {
            st.error = PX_ERR_BADARG;
            return FALSE;
        }
        // This must be a reference: a copy would lose the deletions. TRUE comes back even if no
        // record matched.
        PngThreadSettings& png = GetThreadState()->png;
        px::DeletePngTexts(fromInput ? png.inputTexts : png.outputTexts, text ? text : "", key ? key : "",
                           matchMode);
        return TRUE;
    });
}

// On success the caller owns two global blocks, one for the key and one for the text, and frees
// both with GlobalFree.
PX6_EXPORT BOOL PX6_CALL px6_GetPNGInputText(DWORD index, HGLOBAL* key, HGLOBAL* text, DWORD* compressed) {
    // Success records nothing: the thread's last error stays as it was.
    return px::RunExportRecordingFailures(__func__, FALSE, [&](OperationStatus& st) -> BOOL {
        const std::vector<PngTextRecord>& list = GetThreadState()->png.inputTexts;
        // Valid indices run from 0 to px6_GetPNGInputTextCount less one: with three records index
        // 3 is refused, and with an empty list any index is.
        if (!key || !text || !compressed || index >= list.size()) return px::SetError(st, PX_ERR_BADARG);
        HGLOBAL textBlock = CopyToGlobal(list[index].text);
        // The key is copied only once the text has its block, so a null keyBlock stands for either
        // allocation failing. The text block is then released if it exists, and the outputs are
        // set only when both copies are complete.
        HGLOBAL keyBlock = textBlock ? CopyToGlobal(list[index].key) : nullptr;
        if (!keyBlock) {
            if (textBlock) GlobalFree(textBlock);
            return px::SetError(st, PX_ERR_OUTOFMEMORY);
        }
        *key = keyBlock;
        *text = textBlock;
        *compressed = list[index].compressed;
        return TRUE;
    });
}

PX6_EXPORT DWORD PX6_CALL px6_GetPNGInputTextCount(void) {
    return px::RunExport(__func__, DWORD{0}, [&](OperationStatus&) -> DWORD {
        return static_cast<DWORD>(GetThreadState()->png.inputTexts.size());
    });
}

PX6_EXPORT BOOL PX6_CALL px6_ClearPNGInputText(void) {
    return px::RunExport(__func__, FALSE, [&](OperationStatus&) -> BOOL {
        px::ClearPngInputTexts(GetThreadState()->png);
        return TRUE;
    });
}

PX6_EXPORT BOOL PX6_CALL px6_ClearPNGOutputText(void) {
    return px::RunExport(__func__, FALSE, [&](OperationStatus&) -> BOOL {
        px::ClearPngOutputTexts(GetThreadState()->png);
        return TRUE;
    });
}

PX6_EXPORT void PX6_CALL px6_CopyPNGInputMetadataToOutputMetadata(void) {
    px::RunExportVoid(__func__, [&](OperationStatus&) {
        PngThreadSettings& png = GetThreadState()->png;
        // The assignment replaces the whole output list, so texts added earlier with
        // px6_AddPNGOutputText are lost. Copy first, then add. The input list keeps its records.
        png.outputTexts = png.inputTexts;
    });
}

PX6_EXPORT BOOL PX6_CALL px6_PNGReadPNGText(HPXIO source, DWORD) {
    return px::RunExport(__func__, FALSE, [&](OperationStatus& st) -> BOOL {
        // Clearing comes before the source is even checked, so after any failure the list is empty
        // and texts of a previous file cannot be mistaken for this one's.
        px::ClearPngInputTexts(GetThreadState()->png);
        if (!px::CheckIOArgument(source, st)) return FALSE;
        // Chunks are gathered in a local list and moved to the thread only on success, so records
        // found before a read error are not published.
        std::vector<PngTextRecord> found;
        const BOOL ok = ReadPngTextChunks(source, found, st);
        if (ok) GetThreadState()->png.inputTexts = std::move(found);
        return ok;
    });
}

PX6_EXPORT void PX6_CALL px6_PNGGetLastBackground(DWORD* index, DWORD* red, DWORD* green, DWORD* blue,
                                                  DWORD* gray) {
    px::RunExportVoid(__func__, [&](OperationStatus& st) {
        if (!index || !red || !green || !blue || !gray) {
            st.error = PX_ERR_BADARG;
            return;
        }
        // This reads lastBackground, a different field from the background that
        // px6_PNGSetDefBackground stores, so a colour set there does not come back here by that
        // call alone.
        const PngColor16& c = GetThreadState()->png.lastBackground;
        *index = c.index;
        *red = c.red;
        *green = c.green;
        *blue = c.blue;
        *gray = c.gray;
    });
}

PX6_EXPORT void PX6_CALL px6_PNGSetDefBackground(BYTE index, WORD red, WORD green, WORD blue, WORD gray) {
    px::RunExportVoid(__func__, [&](OperationStatus&) {
        // Index, RGB and gray forms are all stored because the PNG colour type that decides which
        // one applies is not known here.
        PngColor16& c = GetThreadState()->png.background;
        c.index = index;
        c.red = red;
        c.green = green;
        c.blue = blue;
        c.gray = gray;
    });
}

PX6_EXPORT void PX6_CALL px6_PNGSetScreenGamma(double screenGamma) {
    px::RunExportVoid(__func__, [&](OperationStatus&) { GetThreadState()->png.screenGamma = screenGamma; });
}

PX6_EXPORT void PX6_CALL px6_PNGSetTransparencyIndex(BOOL enable, BYTE index, WORD red, WORD green, WORD blue,
                                                     WORD gray) {
    px::RunExportVoid(__func__, [&](OperationStatus&) {
        PngThreadSettings& png = GetThreadState()->png;
        if (!enable) {
            // Switching off clears just the flag and ignores the other arguments. The old colour
            // stays stored, but switching on again overwrites it, so the caller must pass the
            // values each time.
            png.transparentSet = 0;
            return;
        }
        png.transparent.index = index;
        png.transparent.red = red;
        png.transparent.green = green;
        png.transparent.blue = blue;
        png.transparent.gray = gray;
        png.transparentSet = 1;
    });
}

PX6_EXPORT void PX6_CALL px6_PNGSetCompressionOptions(DWORD level, DWORD memLevel, DWORD strategy,
                                                      DWORD windowBits, DWORD filters, DWORD mask, DWORD) {
    px::RunExportVoid(__func__, [&](OperationStatus&) {
        // The options are replaced as a set and stored as given; to change one, a caller must
        // repeat the others. The unnamed last argument has no effect.
        PngThreadSettings& png = GetThreadState()->png;
        png.compressionLevel = level;
        png.compressionMemLevel = memLevel;
        png.compressionStrategy = strategy;
        png.compressionWindowBits = windowBits;
        png.compressionFilters = filters;
        png.compressionMask = mask;
    });
}
