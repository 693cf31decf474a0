// Exports of the JPEG settings, header query, line reader, writer, marker
// and comment lists, and the output ICC profile.
#include <algorithm>

#include "api/export_path.h"
#include "core/dword_out.h"
#include "codecs/jpeg/jpeg_icc_chunks.h"
#include "codecs/jpeg/jpeg_markers.h"
#include "codecs/jpeg/jpeg_reader.h"
#include "codecs/jpeg/jpeg_writer.h"
#include "core/io/cpxio.h"
#include "core/io/io_registry.h"
#include "px6/px6_jpeg.h"

namespace {

// Setters of the JPEG group: record 0 (or 5), change the group.
template <typename Body>
void SetJpegGroup(const char* name, Body&& body) {
    // The settings belong to the calling thread, so they must be set on the thread that will read
    // or write the JPEG. The name is a parameter because __func__ in here would give SetJpegGroup,
    // not the export.
    px::RunExportVoid(name, [&](OperationStatus& st) { body(GetThreadState()->jpeg, st); });
}

// Keeps a factor within 1 to 4, the range JPEG allows: 0 and 1 give 1, 3 stays 3, and 7 gives 4.
uint32_t ClampSamplingFactor(uint32_t f) { return f < 2 ? 1 : (f > 4 ? 4 : f); }

// Typed nulls, used as failure values so that RunExport sees the same type the body returns.
constexpr JpegReadHandle* kNoReader = nullptr;
constexpr JpegWriteHandle* kNoWriter = nullptr;
constexpr HGLOBAL kNoBlock = nullptr;

}  // namespace

// ---- settings ----

PX6_EXPORT void PX6_CALL px6_SetJPGDCT(DWORD method) {
    SetJpegGroup(__func__, [&](JpegThreadSettings& g, OperationStatus&) { g.dctMethod = method; });
}

PX6_EXPORT void PX6_CALL px6_SetJPGSmoothingFactor(DWORD factor) {
    // Values above 100, the top of libjpeg's smoothing range, are stored as 100 without an error:
    // 250 becomes 100.
    SetJpegGroup(__func__, [&](JpegThreadSettings& g, OperationStatus&) { g.smoothing = std::min<DWORD>(factor, 100); });
}

PX6_EXPORT void PX6_CALL px6_SetJPGDCTScaleFactors(DWORD numerator, DWORD denominator) {
    SetJpegGroup(__func__, [&](JpegThreadSettings& g, OperationStatus&) {
        // The two numbers make up one fraction and are stored as given, so a change to either
        // needs both passed again.
        g.scaleNumerator = numerator;
        g.scaleDenominator = denominator;
    });
}

PX6_EXPORT void PX6_CALL px6_SetJPGDownsampleFactors(const DWORD* horizontal, const DWORD* vertical) {
    SetJpegGroup(__func__, [&](JpegThreadSettings& g, OperationStatus& st) {
        if (!horizontal || !vertical) {
            // The writer goes back to libjpeg's factors; the NULL is reported.
            g.factorsSet = 0;
            st.error = PX_ERR_BADARG;
            return;
        }
        // Each array must hold as many entries as factorCount, but no more than 10 are read. With
        // a factorCount of 3, entries 0 to 2 are used and the rest of the caller's array is not
        // touched.
        for (uint32_t i = 0; i < g.factorCount && i < 10; ++i) {
            g.downsampleFirst[i] = ClampSamplingFactor(horizontal[i]);
            g.downsampleSecond[i] = ClampSamplingFactor(vertical[i]);
        }
        // Raised only after the factors are stored; the null branch above lowers it and leaves the
        // old factors in place, unused.
        g.factorsSet = 1;
    });
}

PX6_EXPORT void PX6_CALL px6_SetJPGProgressiveReadCallback(JpegProgressiveReadCallback callback, UINT_PTR user) {
    SetJpegGroup(__func__, [&](JpegThreadSettings& g, OperationStatus&) {
        // Kept as an untyped pointer, so whoever calls it must first cast it back to
        // JpegProgressiveReadCallback. Both values stay in the thread's settings after this call,
        // so what user refers to has to live as long as they may be used.
        g.progressiveCallback = reinterpret_cast<void*>(callback);
        g.progressiveUser = user;
    });
}

// ---- header query and line reader ----

PX6_EXPORT BOOL PX6_CALL px6_GetJPGDims(HPXIO source, DWORD* width, DWORD* height, DWORD* bitsPerPixel,
                                        DWORD* colorSpace, DWORD* coding, ResolutionInfo* resolution,
                                        DWORD /*reserved*/) {
    return px::RunExport<BOOL>(__func__, FALSE, [&](OperationStatus& st) -> BOOL {
        // Only these three outputs are required here. Null for colorSpace, coding or resolution is
        // not refused at this level.
        if (!width || !height || !bitsPerPixel) {
            st.error = PX_ERR_BADARG;
            return FALSE;
        }
        // CheckIOArgument is given st to record its own error code, which is why nothing is set
        // before returning.
        if (!px::CheckIOArgument(source, st)) return FALSE;
        return px::GetJpegDims(source, px::DwordOut(width), px::DwordOut(height), px::DwordOut(bitsPerPixel),
                               px::DwordOut(colorSpace), px::DwordOut(coding), resolution, st);
    });
}

// Starts a line-by-line read. The returned handle goes to px6_ReadNextJPGLine for the rows and at
// the end to px6_DestroyReadJPGLines, also when reading stops early.
PX6_EXPORT JpegReadHandle* PX6_CALL px6_InitReadJPGLines(HPXIO source, DWORD* width, DWORD* height,
                                                         DWORD bitsPerPixel, DWORD flags) {
    return px::RunExport(__func__, kNoReader, [&](OperationStatus& st) -> JpegReadHandle* {
        if (!width || !height) return px::FailNull(st, PX_ERR_BADARG);
        if (!px::CheckIOArgument(source, st)) return nullptr;
        // The depth-from-file choice belongs to the whole-image reader, and
        // only it runs the passes of progressive display.
        const DWORD lineFlags = flags & ~(kJpegReadFileDepth | kJpegReadBuffered);
        return px::InitReadJpegLines(source, px::DwordOut(width), px::DwordOut(height), bitsPerPixel, lineFlags, st);
    });
}

// The row buffer comes without a length, so the caller must make it large enough for a full line
// at the depth the reader was opened with.
PX6_EXPORT BOOL PX6_CALL px6_ReadNextJPGLine(JpegReadHandle* handle, BYTE* row, DWORD* rowIndex) {
    return px::RunExport<BOOL>(__func__, FALSE, [&](OperationStatus& st) -> BOOL {
        if (!handle || !row || !rowIndex) {
            st.error = PX_ERR_BADARG;
            return FALSE;
        }
        return px::ReadNextJpegLine(handle, row, px::DwordOut(rowIndex), st);
    });
}

// Null is refused as an error here, not ignored, so a caller whose px6_InitReadJPGLines failed
// should skip this call.
PX6_EXPORT BOOL PX6_CALL px6_DestroyReadJPGLines(JpegReadHandle* handle) {
    return px::RunExport<BOOL>(__func__, FALSE, [&](OperationStatus& st) -> BOOL {
        if (!handle) {
            st.error = PX_ERR_BADARG;
            return FALSE;
        }
        return px::DestroyReadJpegLines(handle, st);
    });
}

// ---- writer ----

PX6_EXPORT JpegWriteHandle* PX6_CALL px6_InitWriteJPGLines(HPXIO dest, DWORD width, DWORD height, DWORD quality,
                                                           DWORD bitsPerPixel, const ResolutionInfo* resolution,
                                                           DWORD flags) {
    return px::RunExport(__func__, kNoWriter, [&](OperationStatus& st) -> JpegWriteHandle* {
        // An empty image is refused before the destination is examined. The depth is not tested
        // here but passed on, unlike in px6_WriteJPG.
        if (!dest || width == 0 || height == 0) return px::FailNull(st, PX_ERR_BADARG);
        if (!px::CheckIOArgument(dest, st)) return nullptr;
        return px::InitWriteJpegLines(dest, width, height, quality, bitsPerPixel, resolution, flags, st);
    });
}

// Takes one row per call. No length is passed, so the row must cover the full width and depth
// given to px6_InitWriteJPGLines.
PX6_EXPORT BOOL PX6_CALL px6_WriteNextJPGLine(JpegWriteHandle* handle, const BYTE* row) {
    return px::RunExport<BOOL>(__func__, FALSE, [&](OperationStatus& st) -> BOOL {
        if (!handle || !row) {
            st.error = PX_ERR_BADARG;
            return FALSE;
        }
        return px::WriteNextJpegLine(handle, row, st);
    });
}

PX6_EXPORT BOOL PX6_CALL px6_DestroyWriteJPGLines(JpegWriteHandle* handle) {
    return px::RunExport<BOOL>(__func__, FALSE, [&](OperationStatus& st) -> BOOL {
        if (!handle) {
            st.error = PX_ERR_BADARG;
            return FALSE;
        }
        return px::DestroyWriteJpegLines(handle, st);
    });
}

PX6_EXPORT DWORD PX6_CALL px6_WriteJPG(HPXIO dest, const BYTE* pixels, DWORD width, DWORD height, DWORD bitsPerPixel,
                                       DWORD stride, DWORD quality, const ResolutionInfo* resolution, DWORD flags) {
    return px::RunExport<DWORD>(__func__, 0, [&](OperationStatus& st) -> DWORD {
        // Only 8, 24 and 32 bits are accepted, so a 16-bit image is refused before anything
        // reaches the destination.
        if (!dest || !pixels || width == 0 || height == 0 ||
            (bitsPerPixel != 8 && bitsPerPixel != 24 && bitsPerPixel != 32)) {
            st.error = PX_ERR_BADARG;
            return 0;
        }
        if (!px::CheckIOArgument(dest, st)) return 0;
        return px::WriteJpegImage(dest, pixels, width, height, bitsPerPixel, stride, quality, resolution, flags, st);
    });
}

// ---- marker and comment lists ----

PX6_EXPORT BOOL PX6_CALL px6_ReadJPGMarkers(HPXIO source, DWORD /*reserved*/) {
    return px::RunExport<BOOL>(__func__, FALSE, [&](OperationStatus& st) -> BOOL {
        if (!px::CheckIOArgument(source, st)) return FALSE;
        // The results go into this thread's settings, not to the caller. The count, info and copy
        // exports for input markers must therefore run on the same thread.
        return px::ReadJpegMarkers(st, source, GetThreadState()->jpeg);
    });
}

PX6_EXPORT DWORD PX6_CALL px6_GetJPGInputMarkerCount(void) {
    return px::RunExport<DWORD>(__func__, 0, [&](OperationStatus&) -> DWORD {
        return static_cast<DWORD>(GetThreadState()->jpeg.inputMarkers.Size());
    });
}

PX6_EXPORT BOOL PX6_CALL px6_GetJPGInputMarkerInfo(DWORD index, DWORD* length, DWORD* markerCode) {
    return px::RunExport<BOOL>(__func__, FALSE, [&](OperationStatus& st) -> BOOL {
        if (!length || !markerCode) {
            // Even on a bad call the outputs that do exist are zeroed, so a caller that overlooks
            // the FALSE does not go on with stale values.
            if (length) *length = 0;
            if (markerCode) *markerCode = 0;
            st.error = PX_ERR_BADARG;
            return FALSE;
        }
        return px::GetJpegMarkerInfo(GetThreadState()->jpeg.inputMarkers, index, px::DwordOut(length),
                                     px::DwordOut(markerCode), st);
    });
}

namespace {

// Shared body of the input and output marker exports, which differ only in the list they read. The
// name is passed in so that errors are recorded under the export that was called.
BOOL GetMarkerExport(const char* name, bool input, DWORD index, HGLOBAL* block, DWORD* length, DWORD* markerCode) {
    return px::RunExport<BOOL>(name, FALSE, [&](OperationStatus& st) -> BOOL {
        // One missing output refuses the call, but the others are still cleared. With block null,
        // for example, length and markerCode both become 0.
        if (!block || !length || !markerCode) {
            if (block) *block = nullptr;
            if (length) *length = 0;
            if (markerCode) *markerCode = 0;
            st.error = PX_ERR_BADARG;
            return FALSE;
        }
        JpegThreadSettings& g = GetThreadState()->jpeg;
        // The list is looked up on each call, so an index is good only until this thread changes
        // or clears that list.
        return px::GetJpegMarkerCopy(input ? g.inputMarkers : g.outputMarkers, index, block, px::DwordOut(length),
                                     px::DwordOut(markerCode), st);
    });
}

}  // namespace

PX6_EXPORT BOOL PX6_CALL px6_GetJPGInputMarker(DWORD index, HGLOBAL* block, DWORD* length, DWORD* markerCode) {
    return GetMarkerExport(__func__, true, index, block, length, markerCode);
}

PX6_EXPORT DWORD PX6_CALL px6_GetJPGInputTextCount(void) {
    return px::RunExport<DWORD>(__func__, 0, [&](OperationStatus&) -> DWORD {
        return static_cast<DWORD>(GetThreadState()->jpeg.inputComments.Size());
    });
}

PX6_EXPORT HGLOBAL PX6_CALL px6_GetJPGInputText(DWORD index) {
    return px::RunExport(__func__, kNoBlock, [&](OperationStatus& st) {
        return px::GetJpegCommentCopy(GetThreadState()->jpeg.inputComments, index, st);
    });
}

PX6_EXPORT DWORD PX6_CALL px6_GetJPGOutputMarkerCount(void) {
    return px::RunExport<DWORD>(__func__, 0, [&](OperationStatus&) -> DWORD {
        return static_cast<DWORD>(GetThreadState()->jpeg.outputMarkers.Size());
    });
}

PX6_EXPORT BOOL PX6_CALL px6_GetJPGOutputMarker(DWORD index, HGLOBAL* block, DWORD* length, DWORD* markerCode) {
    return GetMarkerExport(__func__, false, index, block, length, markerCode);
}

PX6_EXPORT BOOL PX6_CALL px6_AddJPGOutputMarker(const BYTE* data, DWORD length, DWORD markerCode) {
    return px::RunExport<BOOL>(__func__, FALSE, [&](OperationStatus& st) -> BOOL {
        // Nothing is tested here: null data, the length and the code are all left to
        // AddJpegOutputMarker to judge.
        return px::AddJpegOutputMarker(GetThreadState()->jpeg, data, length, markerCode, st);
    });
}

PX6_EXPORT BOOL PX6_CALL px6_ReplaceJPGOutputMarker(DWORD markerCode, const BYTE* data, DWORD length,
                                                    DWORD /*reserved*/) {
    return px::RunExport<BOOL>(__func__, FALSE, [&](OperationStatus& st) -> BOOL {
        // The path is chosen by found, not by ok. A marker that exists but could not be replaced
        // returns its failure at once; falling through would add a second marker with the same
        // code.
        bool found = false;
        const bool ok = px::ReplaceJpegOutputMarkerData(GetThreadState()->jpeg, markerCode, data, length, &found, st);
        if (found) return ok;
        // No marker with that code: the add export does the work and
        // records under its own name; its result and code are this call's.
        const BOOL added = px6_AddJPGOutputMarker(data, length, markerCode);
        // The inner export has stored its code as the thread's last error, but this call's own
        // RunExport records st.error when it ends. Without the copy, a failed add would be
        // overwritten by the 0 still in st.
        if (ThreadState* ts = GetThreadState()) st.error = ts->lastError;
        return added;
    });
}

// Addresses the marker by its index, whereas px6_ReplaceJPGOutputMarker searches by code and adds
// a marker when it finds none.
PX6_EXPORT BOOL PX6_CALL px6_SetJPGOutputMarker(DWORD index, const BYTE* data, DWORD length, DWORD markerCode) {
    return px::RunExport<BOOL>(__func__, FALSE, [&](OperationStatus& st) -> BOOL {
        return px::SetJpegOutputMarker(GetThreadState()->jpeg, index, data, length, markerCode, st);
    });
}

PX6_EXPORT BOOL PX6_CALL px6_AddJPGOutputText(const char* text) {
    return px::RunExport<BOOL>(__func__, FALSE, [&](OperationStatus& st) -> BOOL {
        return px::AddJpegOutputText(GetThreadState()->jpeg, text, st);
    });
}

PX6_EXPORT BOOL PX6_CALL px6_CopyJPGInputMetadataToOutputMetadata(void) {
    return px::RunExport<BOOL>(__func__, FALSE, [&](OperationStatus& st) -> BOOL {
        // Both sides are in this thread's settings, so the input lists must have been filled on
        // the same thread beforehand.
        return px::CopyJpegInputToOutput(GetThreadState()->jpeg, st);
    });
}

namespace {

// Runs one of the clear functions on the calling thread's settings and reports TRUE in every case,
// so clearing an empty list is no error.
BOOL ClearListExport(const char* name, void (*clear)(JpegThreadSettings&)) {
    return px::RunExport<BOOL>(name, FALSE, [&](OperationStatus&) -> BOOL {
        clear(GetThreadState()->jpeg);
        return TRUE;
    });
}

}  // namespace

// In these four exports __func__ is evaluated in the export itself, so the recorded name is the
// exported one. Input and output, markers and text are cleared separately: emptying one list
// leaves the other three to their own exports.
PX6_EXPORT BOOL PX6_CALL px6_ClearJPGInputMarkers(void) { return ClearListExport(__func__, px::ClearJpegInputMarkers); }
PX6_EXPORT BOOL PX6_CALL px6_ClearJPGInputText(void) { return ClearListExport(__func__, px::ClearJpegInputText); }
PX6_EXPORT BOOL PX6_CALL px6_ClearJPGOutputMarkers(void) { return ClearListExport(__func__, px::ClearJpegOutputMarkers); }
PX6_EXPORT BOOL PX6_CALL px6_ClearJPGOutputText(void) { return ClearListExport(__func__, px::ClearJpegOutputText); }

// ---- output ICC profile ----

PX6_EXPORT BOOL PX6_CALL px6_SetOutputICCProfile(const BYTE* data, DWORD length, DWORD /*reserved*/) {
    return px::RunExport<BOOL>(__func__, FALSE, [&](OperationStatus& st) -> BOOL {
        // Gets the whole thread state and not just its jpeg group, unlike the marker exports
        // above.
        return px::SetOutputIccProfile(*GetThreadState(), data, length, st);
    });
}

// ---- whole-image reading, marker-stream copier, lossless transforms ----

#include "codecs/jpeg/jpeg_marker_copier.h"
#include "codecs/jpeg/jpeg_transform.h"
#include "codecs/jpeg/jpeg_whole_reader.h"

PX6_EXPORT HGLOBAL PX6_CALL px6_ReadJPG(HPXIO source, DWORD* width, DWORD* height, DWORD bitsPerPixel, DWORD flags) {
    return px::RunExport(__func__, kNoBlock, [&](OperationStatus& st) -> HGLOBAL {
        // The DIB and aligned BGR flags exclude each other: either one alone or neither is
        // accepted, both together are a bad argument.
        if (!source || !width || !height || (bitsPerPixel != 8 && bitsPerPixel != 24 && bitsPerPixel != 32) ||
            ((flags & px::kJpegReadDib) && (flags & px::kJpegReadAlignedBgr))) {
            return px::FailNull(st, PX_ERR_BADARG);
        }
        if (!px::CheckIOArgument(source, st)) return nullptr;
        // The flags go on unfiltered, so the file-depth and buffered flags that
        // px6_InitReadJPGLines strips do reach this reader.
        return px::ReadJpegImage(source, px::DwordOut(width), px::DwordOut(height), bitsPerPixel, flags, st);
    });
}

PX6_EXPORT BOOL PX6_CALL px6_CopyJPGWithNewMarkers(HPXIO source, HPXIO dest, DWORD flags) {
    return px::RunExport<BOOL>(__func__, FALSE, [&](OperationStatus& st) -> BOOL {
        // The destination is checked only once the source has passed, so when both are bad the
        // error is the source's.
        if (!px::CheckIOArgument(source, st) || !px::CheckIOArgument(dest, st)) return FALSE;
        return px::CopyJpegWithNewMarkers(source, dest, flags, *GetThreadState(), st);
    });
}

namespace {

// Every transform export starts from empty input lists.
void ClearJpegInputLists() {
    // Only the input lists of this thread are emptied; the output lists stay. Markers loaded by
    // px6_ReadJPGMarkers are lost here, so a caller who needs them must first copy them with
    // px6_CopyJPGInputMetadataToOutputMetadata.
    JpegThreadSettings& g = GetThreadState()->jpeg;
    px::ClearJpegInputText(g);
    px::ClearJpegInputMarkers(g);
}

}  // namespace

PX6_EXPORT BOOL PX6_CALL px6_GetJPGMCUSize(HPXIO source, DWORD* mcuWidth, DWORD* mcuHeight) {
    return px::RunExport<BOOL>(__func__, FALSE, [&](OperationStatus& st) -> BOOL {
        // Runs before the arguments are tested, so even a refused call empties the input lists.
        // The other transform exports below keep the same order.
        ClearJpegInputLists();
        if (!mcuWidth || !mcuHeight) {
            st.error = PX_ERR_BADARG;
            return FALSE;
        }
        *mcuWidth = 0;
        *mcuHeight = 0;
        // Both outputs are already 0 at this point, so a bad source leaves zeros and not old
        // values.
        if (!px::CheckIOArgument(source, st)) return FALSE;
        // GetJpegMcuSize delivers the image size as well; this export has no use for it and drops
        // it.
        uint32_t w = 0, h = 0;
        return px::GetJpegMcuSize(source, &w, &h, px::DwordOut(mcuWidth), px::DwordOut(mcuHeight), st);
    });
}

PX6_EXPORT BOOL PX6_CALL px6_JPGCanDoLosslessTransform(HPXIO source, BYTE code) {
    return px::RunExport<BOOL>(__func__, FALSE, [&](OperationStatus& st) -> BOOL {
        ClearJpegInputLists();
        if (!px::CheckIOArgument(source, st)) return FALSE;
        uint32_t w = 0, h = 0, mw = 0, mh = 0;
        if (!px::GetJpegMcuSize(source, &w, &h, &mw, &mh, st)) return FALSE;
        // FALSE has two meanings: the query failed, or the transform is not perfect for this size.
        // Only the first sets an error code here, so a caller has to look at the last error to
        // tell them apart.
        return px::IsPerfectJpegTransform(code, w, h, mw, mh);
    });
}

PX6_EXPORT BOOL PX6_CALL px6_JPGTransform(HPXIO source, HPXIO dest, DWORD flags) {
    return px::RunExport<BOOL>(__func__, FALSE, [&](OperationStatus& st) -> BOOL {
        ClearJpegInputLists();
        if (!px::CheckIOArgument(source, st) || !px::CheckIOArgument(dest, st)) return FALSE;
        // No crop is asked for: the false switches it off and the four zeros stand in for its
        // rectangle.
        return px::TransformJpeg(source, dest, px::MakeJpegTransformRequest(flags, false, 0, 0, 0, 0), st);
    });
}

PX6_EXPORT BOOL PX6_CALL px6_JPGTransformCrop(HPXIO source, HPXIO dest, const RECT* rect, DWORD flags) {
    return px::RunExport<BOOL>(__func__, FALSE, [&](OperationStatus& st) -> BOOL {
        ClearJpegInputLists();
        if (!rect) {
            st.error = PX_ERR_BADARG;
            return FALSE;
        }
        if (!px::CheckIOArgument(source, st) || !px::CheckIOArgument(dest, st)) return FALSE;
        // Width and height of a rectangle whose edges cross become 0, which
        // the crop refuses.
        const int64_t w = static_cast<int64_t>(rect->right) - rect->left;
        // Both differences are taken in 64 bits because they can exceed a LONG: a top of -1 and a
        // bottom of 2147483647 give 2147483648.
        const int64_t h = static_cast<int64_t>(rect->bottom) - rect->top;
        // Edges 10 and 110 give 100, while 110 and 10 give -100 and so 0. The upper test keeps the
        // cast from dropping high bits.
        const uint32_t cw = w > 0 && w <= 0xFFFFFFFFll ? static_cast<uint32_t>(w) : 0;
        const uint32_t ch = h > 0 && h <= 0xFFFFFFFFll ? static_cast<uint32_t>(h) : 0;
        // The low byte of the caller's flags is replaced by the crop code and the higher bits are
        // kept, so 0x105 becomes 0x100 plus that code. Whatever operation the caller put in the
        // low byte has no effect.
        const DWORD cropFlags = (flags & ~0xFFu) | px::kJpegExportCrop;
        return px::TransformJpeg(source, dest,
                                 px::MakeJpegTransformRequest(cropFlags, true, rect->left, rect->top, cw, ch), st);
    });
}
