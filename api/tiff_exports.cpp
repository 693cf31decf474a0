// Exports of TIFF reading: reader objects, pages, dimensions, whole images
// and single tiles or strips.
#include "api/export_path.h"
#include "core/dword_out.h"
#include "codecs/tiff/tiff_reader.h"
#include "core/io/cpxio.h"
#include "core/io/io_registry.h"
#include "px6/px6_tiff.h"

namespace {

// The live test comes first, because reader->tif may be read only once the handle is known to
// belong to an existing reader. Both failures give PX_ERR_BADARG, so a dead handle and a reader
// with no open TIFF look alike to the caller.
bool CheckReader(HPXTIFFREADER reader, OperationStatus& st) {
    if (!px::IsLiveTiffReader(reader) || !reader->tif) {
        st.error = PX_ERR_BADARG;
        return false;
    }
    return true;
}

// Bits per pixel that a caller may ask for: 24 passes, 12 does not. px6_ReadTIFF takes the list as
// it is, while px6_ReadTIFF_TR takes 96 out of it.
bool IsReadDepth(DWORD depth) {
    switch (depth) {
        case 1: case 8: case 16: case 24: case 32: case 48: case 64: case 96: return true;
        default: return false;
    }
}

// A reader of its own on the source and page for the exports that take a
// source; destroyed on leaving.
struct ScopedReader {
    PXTiffReader* reader = nullptr;
    // A failed open leaves reader NULL, so the exports test it before they go on.
    ScopedReader(OperationStatus& st, HPXIO source, DWORD page) { reader = CreateTiffReader(st, source, page, 0); }
    // Runs on each way out of the export, including a failure after the open. The object owns its
    // reader and must not be copied, since two owners would destroy it twice.
    ~ScopedReader() {
        if (reader) DestroyTiffReader(reader);
    }
};

}  // namespace

// The reader outlives this call and belongs to the caller until px6_DestroyTIFFReader_TR.
PX6_EXPORT HPXTIFFREADER PX6_CALL px6_CreateTIFFReader_TR(HPXIO source, DWORD page, DWORD flags) {
    // A bare nullptr has a type of its own; the cast gives the failure value the type of the
    // handle.
    return px::RunExport(__func__, static_cast<HPXTIFFREADER>(nullptr), [&](OperationStatus& st) -> HPXTIFFREADER {
        if (!px::CheckIOArgument(source, st)) return nullptr;
        return CreateTiffReader(st, source, page, flags);
    });
}

PX6_EXPORT BOOL PX6_CALL px6_DestroyTIFFReader_TR(HPXTIFFREADER reader, DWORD /*reserved*/) {
    return px::RunExport(__func__, FALSE, [&](OperationStatus& st) -> BOOL {
        if (!CheckReader(reader, st)) return FALSE;
        return DestroyTiffReader(reader) ? TRUE : FALSE;
    });
}

// The page is kept by the reader, which is why px6_ReadTIFF_TR has no page argument: select the
// page here, then read.
PX6_EXPORT BOOL PX6_CALL px6_SetTIFFPage_TR(HPXTIFFREADER reader, DWORD page) {
    return px::RunExport(__func__, FALSE, [&](OperationStatus& st) -> BOOL {
        if (!CheckReader(reader, st)) return FALSE;
        return SetTiffPage(st, reader, page) ? TRUE : FALSE;
    });
}

// Opens a reader of its own on page 0, as the count does not depend on a page chosen by the
// caller. A result of 0 is also what a failure gives.
PX6_EXPORT DWORD PX6_CALL px6_GetTIFFPageCount(HPXIO source) {
    return px::RunExport(__func__, static_cast<DWORD>(0), [&](OperationStatus& st) -> DWORD {
        if (!px::CheckIOArgument(source, st)) return 0;
        ScopedReader r(st, source, 0);
        if (!r.reader) return 0;
        return GetTiffPageCount(r.reader);
    });
}

PX6_EXPORT DWORD PX6_CALL px6_GetTIFFPageCount_TR(HPXTIFFREADER reader) {
    return px::RunExport(__func__, static_cast<DWORD>(0), [&](OperationStatus& st) -> DWORD {
        if (!CheckReader(reader, st)) return 0;
        return GetTiffPageCount(reader);
    });
}

PX6_EXPORT BOOL PX6_CALL px6_GetTIFFDims(HPXIO source, DWORD page, DWORD* width, DWORD* height, DWORD* bitsPerPixel,
                                         ResolutionInfo* resolution, DWORD /*reserved*/) {
    return px::RunExport(__func__, FALSE, [&](OperationStatus& st) -> BOOL {
        // The outputs that were given are zeroed before any test, so a refused call leaves zeros
        // and not old values.
        if (width) *width = 0;
        if (height) *height = 0;
        if (bitsPerPixel) *bitsPerPixel = 0;
        if (resolution) *resolution = ResolutionInfo{0, 0, 0};
        // Only resolution is optional. With a NULL width, for example, the call fails, but height
        // and bitsPerPixel have already been set to 0.
        if (!width || !height || !bitsPerPixel) {
            st.error = PX_ERR_BADARG;
            return FALSE;
        }
        if (!px::CheckIOArgument(source, st)) return FALSE;
        ScopedReader r(st, source, page);
        if (!r.reader) return FALSE;
        return GetTiffDims(st, r.reader, px::DwordOut(width), px::DwordOut(height), px::DwordOut(bitsPerPixel), resolution);
    });
}

PX6_EXPORT HGLOBAL PX6_CALL px6_ReadTIFF(HPXIO source, DWORD* width, DWORD* height, DWORD bitsPerPixel,
                                         RGBQUAD* palette, DWORD page, DWORD flags) {
    return px::RunExport(__func__, static_cast<HGLOBAL>(nullptr), [&](OperationStatus& st) -> HGLOBAL {
        const bool dib = (flags & PX6_TIFF_DIB) != 0;
        // A DIB request skips the depth and palette tests. Otherwise 1 and 8 bits need a palette
        // from the caller: 24 with a NULL palette passes, 8 with a NULL palette is refused.
        if (!width || !height || (!dib && !IsReadDepth(bitsPerPixel)) ||
            (!dib && (bitsPerPixel == 1 || bitsPerPixel == 8) && !palette)) {
            return px::FailNull(st, PX_ERR_BADARG);
        }
        if (!px::CheckIOArgument(source, st)) return nullptr;
        // Opened only after the arguments have passed, and destroyed after ReadTiffImage has
        // produced its result.
        ScopedReader r(st, source, page);
        if (!r.reader) return nullptr;
        return ReadTiffImage(st, r.reader, px::DwordOut(width), px::DwordOut(height), bitsPerPixel, palette,
                             flags);
    });
}

// Reads from the caller's reader and leaves it open, so one handle can serve several reads without
// opening the source again.
PX6_EXPORT HGLOBAL PX6_CALL px6_ReadTIFF_TR(HPXTIFFREADER reader, DWORD* width, DWORD* height, DWORD bitsPerPixel,
                                            DWORD /*reserved*/, RGBQUAD* palette, DWORD flags) {
    return px::RunExport(__func__, static_cast<HGLOBAL>(nullptr), [&](OperationStatus& st) -> HGLOBAL {
        const bool dib = (flags & PX6_TIFF_DIB) != 0;
        // Depth 96 is refused here unless a DIB is asked for, although IsReadDepth accepts it. The
        // arguments are judged before the reader, but both end in PX_ERR_BADARG.
        if (!width || !height || (!dib && (!IsReadDepth(bitsPerPixel) || bitsPerPixel == 96)) ||
            (!dib && (bitsPerPixel == 1 || bitsPerPixel == 8) && !palette)) {
            return px::FailNull(st, PX_ERR_BADARG);
        }
        if (!CheckReader(reader, st)) return nullptr;
        return ReadTiffImage(st, reader, px::DwordOut(width), px::DwordOut(height), bitsPerPixel, palette,
                             flags);
    });
}

PX6_EXPORT HGLOBAL PX6_CALL px6_ReadTIFFTileOrStrip_TR(HPXTIFFREADER reader, DWORD* width, DWORD* height,
                                                       DWORD bitsPerPixel, RGBQUAD* palette, DWORD xOrStrip, DWORD y,
                                                       DWORD flags) {
    return px::RunExport(__func__, static_cast<HGLOBAL>(nullptr), [&](OperationStatus& st) -> HGLOBAL {
        // Only the two size outputs are tested at this level. Depth, palette and position go on to
        // ReadTiffTileOrStrip as given.
        if (!width || !height) return px::FailNull(st, PX_ERR_BADARG);
        if (!CheckReader(reader, st)) return nullptr;
        return ReadTiffTileOrStrip(st, reader, px::DwordOut(width), px::DwordOut(height), bitsPerPixel,
                                   palette, xOrStrip, y, flags);
    });
}
