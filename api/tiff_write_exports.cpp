// Exports of TIFF writing: writer objects, the thread's settings, whole
// pages, line by line and multi-page writing.
#include "api/export_path.h"
#include "codecs/tiff/tiff_pixel_writer.h"
#include "codecs/tiff/tiff_writer.h"
#include "core/io/cpxio.h"
#include "core/io/io_registry.h"
#include "px6/px6_tiff_write.h"

namespace {

// The live test has to come before writer->handle is read. A dead writer and one without a libtiff
// handle both give PX_ERR_BADARG.
bool CheckWriter(HPXTIFFWRITER writer, OperationStatus& st) {
    if (!px::IsLiveTiffWriter(writer) || !writer->handle) {
        st.error = PX_ERR_BADARG;
        return false;
    }
    return true;
}

// Chooses the writing function in px6_WriteTIFF: a depth of 48 goes to WriteTiffImage16, 24 to
// WriteTiffImage.
bool IsSixteenBitDepth(DWORD depth) { return depth == 16 || depth == 48 || depth == 64; }

}  // namespace

// The first step of writing page by page: create the writer, set up a page with
// px6_InitializeTIFFWriter_TW, write its pixels, close it with px6_WriteDirectory_TW, and destroy
// the writer at the end.
PX6_EXPORT HPXTIFFWRITER PX6_CALL px6_CreateTIFFWriter_TW(HPXIO destination, DWORD flags) {
    return px::RunExport(__func__, static_cast<HPXTIFFWRITER>(nullptr), [&](OperationStatus& st) -> HPXTIFFWRITER {
        if (!px::CheckIOArgument(destination, st)) return nullptr;
        return CreateTiffWriter(destination, flags, st);
    });
}

PX6_EXPORT BOOL PX6_CALL px6_InitializeTIFFWriter_TW(HPXTIFFWRITER writer, DWORD width, DWORD height,
                                                     DWORD bitsPerPixel, RGBQUAD* palette, DWORD compression,
                                                     ResolutionInfo* resolution, DWORD flags) {
    return px::RunExport(__func__, FALSE, [&](OperationStatus& st) -> BOOL {
        if (!CheckWriter(writer, st)) return FALSE;
        // Refused before InitTiffWriter is called, so a bad depth or a zero size leaves the writer
        // as it was.
        if (!px::IsTiffWriteDepth(bitsPerPixel) || width == 0 || height == 0) {
            st.error = PX_ERR_BADARG;
            return FALSE;
        }
        TiffWriteOp op(resolution);
        // A failure in here may free the writer, as the live tests after the same call in
        // px6_WriteTIFF show. After a failure the caller can't count on the handle still being
        // live.
        const BOOL ok =
            InitTiffWriter(op, writer, width, height, palette, bitsPerPixel, compression, resolution, flags);
        // The operation has a status of its own. Without this copy its error would not reach the
        // status that RunExport handed in.
        st.error = op.status.error;
        return ok;
    });
}

// Ends the current page in the file. In libtiff the next page starts with fresh tags, so its size
// and format have to be set again.
PX6_EXPORT BOOL PX6_CALL px6_WriteDirectory_TW(HPXTIFFWRITER writer, DWORD /*reserved*/) {
    return px::RunExport(__func__, FALSE, [&](OperationStatus& st) -> BOOL {
        if (!CheckWriter(writer, st)) return FALSE;
        return TIFFWriteDirectory(writer->handle) == 1 ? TRUE : FALSE;
    });
}

// The handle is dead after this call, and a later use of it fails in CheckWriter.
PX6_EXPORT BOOL PX6_CALL px6_DestroyTIFFWriter_TW(HPXTIFFWRITER writer, DWORD /*reserved*/) {
    return px::RunExport(__func__, FALSE, [&](OperationStatus& st) -> BOOL {
        if (!CheckWriter(writer, st)) return FALSE;
        return DestroyTiffWriter(writer) ? TRUE : FALSE;
    });
}

PX6_EXPORT void PX6_CALL px6_SetTIFFSoftwareString(const char* text) {
    px::RunExportVoid(__func__, [&](OperationStatus&) {
        // NULL clears the text and goes back to the library's own.
        TiffWriteSettings& s = GetThreadState()->tiffWrite;
        // The software text can't be NULL, so NULL is stored as an empty text and softwareSet
        // tells the two apart: "" from the caller gives softwareSet 1, NULL gives 0.
        s.software = text ? text : "";
        s.softwareSet = text ? 1 : 0;
    });
}

// Like the other settings below, the value is stored for the calling thread as given, without a
// range test, and the call can't report a refusal.
PX6_EXPORT void PX6_CALL px6_SetTIFFOutputStripSize(INT rowsPerStrip) {
    px::RunExportVoid(__func__, [&](OperationStatus&) { GetThreadState()->tiffWrite.stripSize = rowsPerStrip; });
}

PX6_EXPORT void PX6_CALL px6_SetTIFFJPGQuality(DWORD quality) {
    px::RunExportVoid(__func__, [&](OperationStatus&) { GetThreadState()->tiffWrite.jpegQuality = quality; });
}

PX6_EXPORT void PX6_CALL px6_SetTIFFOrientation(DWORD orientation) {
    px::RunExportVoid(__func__, [&](OperationStatus&) { GetThreadState()->tiffWrite.orientation = orientation; });
}

// The mode is kept in the thread's settings and not in a writer, so it has to be set on the thread
// that does the writing.
PX6_EXPORT void PX6_CALL px6_SetTIFF4thChannelAlphaHandlingMode(INT mode) {
    px::RunExportVoid(__func__, [&](OperationStatus&) { GetThreadState()->tiffWrite.alphaMode = mode; });
}

// Width and height are stored together, so one call replaces both sides of the tile.
PX6_EXPORT void PX6_CALL px6_SetTIFFOutputTileSize(DWORD width, DWORD height) {
    px::RunExportVoid(__func__, [&](OperationStatus&) {
        GetThreadState()->tiffWrite.tileWidth = width;
        GetThreadState()->tiffWrite.tileHeight = height;
    });
}

// Writes a whole file in one call: create the writer, set up the page, write the pixels, destroy
// the writer, then ask the destination for its size. The result is that size in bytes, or 0 on
// failure.
PX6_EXPORT DWORD PX6_CALL px6_WriteTIFF(HPXIO destination, const void* pixels, DWORD width, DWORD height,
                                        DWORD bitsPerPixel, DWORD stride, RGBQUAD* palette, DWORD compression,
                                        ResolutionInfo* resolution, DWORD flags) {
    return px::RunExport(__func__, static_cast<DWORD>(0), [&](OperationStatus& st) -> DWORD {
        if (!px::CheckIOArgument(destination, st)) return 0;
        if (!px::IsTiffWriteDepth(bitsPerPixel) || !pixels) {
            st.error = PX_ERR_BADARG;
            return 0;
        }
        TiffWriteOp op(resolution);
        // Created with the status of the operation and not with st, so each way out below has to
        // copy the error over.
        PXTiffWriter* writer = CreateTiffWriter(destination, flags, op.status);
        if (!writer) {
            st.error = op.status.error;
            return 0;
        }
        // The page must be set up before any pixels are written, since this step gives the writer
        // its size, depth and compression.
        if (!InitTiffWriter(op, writer, width, height, palette, bitsPerPixel, compression, resolution, flags)) {
            // A zero size leaves the writer; anything else has freed it.
            if (px::IsLiveTiffWriter(writer)) DestroyTiffWriter(writer);
            st.error = op.status.error;
            return 0;
        }
        if (IsSixteenBitDepth(bitsPerPixel))
            WriteTiffImage16(op, writer, pixels, stride, width, height, bitsPerPixel, flags);
        else
            WriteTiffImage(op, writer, pixels, stride, width, height, bitsPerPixel, flags);
        // Destroyed before the size is asked for, because closing a TIFF can still write to the
        // destination. The error is copied after this, too.
        DestroyTiffWriter(writer);
        st.error = op.status.error;
        // A failed write leaves an incomplete file: its size is not a result.
        if (st.error) return 0;
        // Starts at 0, so the result is 0 if GetSize does not set it.
        uint32_t size = 0;
        destination->GetSize(&size);
        return size;
    });
}

// Writes pixels to a writer the caller already set up. Width, height and depth come from the
// writer, so the buffer must match what px6_InitializeTIFFWriter_TW was given. The writer stays
// open afterwards.
PX6_EXPORT DWORD PX6_CALL px6_WriteTIFF_TW(HPXTIFFWRITER writer, const void* pixels, DWORD stride, DWORD flags) {
    return px::RunExport(__func__, static_cast<DWORD>(0), [&](OperationStatus& st) -> DWORD {
        // The writer is tested first; the error set below also covers NULL pixels, for which
        // CheckWriter sets nothing.
        if (!CheckWriter(writer, st) || !pixels) {
            st.error = PX_ERR_BADARG;
            return 0;
        }
        // Made without a resolution, as this call takes none; px6_InitializeTIFFWriter_TW is where
        // one is given.
        TiffWriteOp op;
        DWORD result = 0;
        if (writer->bitsPerPixel == 16)
            result = WriteTiffImage16(op, writer, pixels, stride, writer->width, writer->height, writer->bitsPerPixel,
                                      flags);
        else
            result = WriteTiffImage(op, writer, pixels, stride, writer->width, writer->height, writer->bitsPerPixel,
                                    flags);
        st.error = op.status.error;
        return result;
    });
}

// Starts line by line writing. It joins creation and page set-up, so the caller gets a writer
// ready for px6_WriteNextTIFFLine, and ends with px6_DestroyWriteTIFFLines.
PX6_EXPORT HPXTIFFWRITER PX6_CALL px6_InitWriteTIFFLines(HPXIO destination, DWORD width, DWORD height,
                                                         DWORD bitsPerPixel, RGBQUAD* palette, DWORD compression,
                                                         ResolutionInfo* resolution, DWORD flags) {
    return px::RunExport(__func__, static_cast<HPXTIFFWRITER>(nullptr), [&](OperationStatus& st) -> HPXTIFFWRITER {
        if (!px::CheckIOArgument(destination, st)) return nullptr;
        if (!px::IsTiffWriteDepth(bitsPerPixel)) return px::FailNull(st, PX_ERR_BADARG);
        TiffWriteOp op(resolution);
        PXTiffWriter* writer = CreateTiffWriter(destination, flags, op.status);
        if (!writer) return px::FailNull(st, op.status.error);
        // Set-up may or may not have freed the writer when it fails, hence the live test before
        // destroying it; without it the writer could be destroyed twice.
        if (!InitTiffWriter(op, writer, width, height, palette, bitsPerPixel, compression, resolution, flags)) {
            // A writer whose page was never set up is no use to the caller.
            if (px::IsLiveTiffWriter(writer)) DestroyTiffWriter(writer);
            return px::FailNull(st, op.status.error);
        }
        // Ownership passes to the caller only here; each earlier way out returns NULL.
        return writer;
    });
}

// Takes no row number, so the place of the row is not the caller's to choose: rows go in one after
// another, one per call.
PX6_EXPORT BOOL PX6_CALL px6_WriteNextTIFFLine(HPXTIFFWRITER writer, const void* row) {
    return px::RunExport(__func__, FALSE, [&](OperationStatus& st) -> BOOL {
        if (!CheckWriter(writer, st) || !row) {
            st.error = PX_ERR_BADARG;
            return FALSE;
        }
        // Each row gets a new operation, so what has to last between rows can only be kept in the
        // writer or the thread's state.
        TiffWriteOp op;
        const BOOL ok = WriteTiffLine(op, writer, row);
        st.error = op.status.error;
        return ok;
    });
}

// Has to be called even when a row failed, since px6_WriteNextTIFFLine does not destroy the writer
// itself.
PX6_EXPORT BOOL PX6_CALL px6_DestroyWriteTIFFLines(HPXTIFFWRITER writer) {
    return px::RunExport(__func__, FALSE, [&](OperationStatus& st) -> BOOL {
        if (!CheckWriter(writer, st)) return FALSE;
        return DestroyTiffWriter(writer) ? TRUE : FALSE;
    });
}

PX6_EXPORT DWORD PX6_CALL px6_WriteTiffMultiViaCB(HPXIO destination, TiffPageCallback callback, UINT_PTR user,
                                                  DWORD flags) {
    return px::RunExport(__func__, static_cast<DWORD>(0), [&](OperationStatus& st) -> DWORD {
        // The callback is tested before the destination, so a NULL callback is refused without
        // touching the destination.
        if (!callback) {
            st.error = PX_ERR_BADARG;
            return 0;
        }
        if (!px::CheckIOArgument(destination, st)) return 0;
        TiffWriteOp op;
        // WriteTiffMulti gets the callback and user and runs the whole job in this one call; the
        // caller never holds a writer. Its result is returned even when an error was set, so the
        // error has to be looked at as well.
        const DWORD size = WriteTiffMulti(op, destination, callback, user, flags);
        st.error = op.status.error;
        return size;
    });
}
