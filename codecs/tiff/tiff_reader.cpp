/*
 * Keeps a libtiff handle open on a caller's data source and answers page, dimension and image
 * requests from it. CreateTiffReader opens the handle, selects the page and enters the reader in a
 * mutex-guarded set that IsLiveTiffReader consults; DestroyTiffReader takes it out again.
 * SetTiffPage changes the handle's current directory, which GetTiffDims and ReadTiffImage then
 * work on. ReadTiffImage sets the per-handle options and passes the handle to the reader for the
 * chosen depth.
 */
#include "codecs/tiff/tiff_reader.h"

#include <cmath>
#include <mutex>
#include <new>
#include <unordered_set>

#include "codecs/tiff/tiff_depth_readers.h"
#include "codecs/tiff/tiff_glue.h"
#include "codecs/tiff/tiff_read_common.h"
#include "core/io/cpxio.h"

namespace px {
namespace {

// Live readers, so that a stale or foreign pointer is refused instead of
// being used.
std::mutex gReadersLock;
// Callers hold gReadersLock while they use the set; the function itself does not lock.
std::unordered_set<const PXTiffReader*>& Readers() {
    static std::unordered_set<const PXTiffReader*> readers;
    return readers;
}

}  // namespace

// The pointer is only looked up and not dereferenced, so a value whose object is already gone can
// be tested.
bool IsLiveTiffReader(const PXTiffReader* reader) {
    if (!reader) return false;
    std::lock_guard<std::mutex> lock(gReadersLock);
    return Readers().count(reader) != 0;
}

}  // namespace px

PXTiffReader* CreateTiffReader(OperationStatus& st, CPXIO* source, uint32_t page, uint32_t /*flags*/) {
    if (!source || !source->IsValid()) return px::FailNull(st, PX_ERR_INVALIDIO);
    PXTiffReader* reader = new (std::nothrow) PXTiffReader;
    if (!reader) return px::FailNull(st, PX_ERR_OUTOFMEMORY);
    // Opening starts from the beginning of the source, wherever earlier use left its position.
    if (!source->Seek(0, CPXIO::kSeekStart)) {
        delete reader;
        return px::FailNull(st, PX_ERR_READ);
    }
    reader->source = source;
    reader->tif = OpenTiffOnSource(source, "r");
    if (!reader->tif) {
        delete reader;
        return px::FailNull(st, PX_ERR_TIFFLIB);
    }
    GetTiffExtras(reader->tif)->keepCmyk = 0;
    // The range is tested before the cast: where tdir_t has 16 bits, page 65536 would otherwise
    // become page 0.
    if (page > 0xFFFF || !TIFFSetDirectory(reader->tif, static_cast<tdir_t>(page))) {
        TIFFClose(reader->tif);
        delete reader;
        return px::FailNull(st, PX_ERR_BADARG);
    }
    try {
        // The insertion may throw for lack of memory. The reader is not yet known to anyone then,
        // so the handle and the object are released here.
        std::lock_guard<std::mutex> lock(px::gReadersLock);
        px::Readers().insert(reader);
    } catch (...) {
        TIFFClose(reader->tif);
        delete reader;
        return px::FailNull(st, PX_ERR_OUTOFMEMORY);
    }
    return reader;
}

bool DestroyTiffReader(PXTiffReader* reader) {
    if (!reader) return false;
    {
        // The reader leaves the set before its handle is closed, so IsLiveTiffReader already
        // refuses it during the teardown. The lock is not held while libtiff closes.
        std::lock_guard<std::mutex> lock(px::gReadersLock);
        px::Readers().erase(reader);
    }
    const bool hadHandle = reader->tif != nullptr;
    if (reader->tif) TIFFClose(reader->tif);
    delete reader;
    return hadHandle;
}

bool SetTiffPage(OperationStatus& st, PXTiffReader* reader, uint32_t page) {
    if (!reader || !reader->tif || page > 0xFFFF || !TIFFSetDirectory(reader->tif, static_cast<tdir_t>(page))) {
        st.error = PX_ERR_BADARG;
        return false;
    }
    return true;
}

// The cap keeps the count within the 16-bit page range that SetTiffPage accepts.
uint32_t GetTiffPageCount(PXTiffReader* reader) {
    if (!reader || !reader->tif) return 0;
    const uint32_t n = TIFFNumberOfDirectories(reader->tif);
    return n > 0xFFFF ? 0xFFFF : n;
}

BOOL GetTiffDims(OperationStatus& st, PXTiffReader* reader, uint32_t* width, uint32_t* height,
                 uint32_t* bitsPerPixel, ResolutionInfo* resolution) {
    *width = 0;
    *height = 0;
    *bitsPerPixel = 0;
    if (resolution) {
        resolution->x = 0;
        resolution->y = 0;
        resolution->unit = 0;
    }
    TIFF* tif = reader->tif;
    uint32_t w = 0, h = 0;
    // Missing dimensions are not an error here: the values stay 0 and the result is still TRUE.
    // Three samples of 8 bits are reported as 24 bits per pixel.
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
    uint16_t bps = 1, spp = 1;
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bps);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &spp);
    *width = w;
    *height = h;
    *bitsPerPixel = static_cast<uint32_t>(bps) * spp;
    if (resolution) {
        float xr = 0, yr = 0;
        uint16_t unit = 0;
        if (TIFFGetField(tif, TIFFTAG_XRESOLUTION, &xr) && std::isfinite(xr)) resolution->x = std::trunc(xr);
        if (TIFFGetField(tif, TIFFTAG_YRESOLUTION, &yr) && std::isfinite(yr)) resolution->y = std::trunc(yr);
        // This is the file's own code, 2 for inch and 3 for centimetre, not the 1 and 2 that
        // TiffDibResolution converts to. Without the tag it stays 0.
        if (TIFFGetField(tif, TIFFTAG_RESOLUTIONUNIT, &unit)) resolution->unit = unit;
    }
    (void)st;
    return TRUE;
}

HGLOBAL ReadTiffImage(OperationStatus& st, PXTiffReader* reader, uint32_t* width, uint32_t* height,
                      uint32_t bitsPerPixel, RGBQUAD* palette, uint32_t flags) {
    *width = 0;
    *height = 0;
    TIFF* tif = reader->tif;
    TiffHandleExtras* extras = GetTiffExtras(tif);
    ThreadState* ts = GetThreadState();
    // The handle outlives a single call, so the options and the cancel code of the previous read
    // are replaced before each new one. Without a thread state, -1 selects no alpha mode.
    extras->alphaMode = ts ? ts->tiffWrite.alphaMode : -1;
    extras->keepCmyk = 0;
    extras->cancelCode = 0;
    uint32_t depth = bitsPerPixel;
    if (flags & px::kTiffDib) {
        px::TiffImageInfo info;
        if (!px::LoadTiffInfo(tif, info)) return px::FailNull(st, PX_ERR_TIFFLIB);
        // With the DIB flag the file decides the depth and the caller's bitsPerPixel is ignored.
        depth = px::TiffDibDepth(info);
    }
    // Unconverted CMYK needs four bytes per pixel, so the flag has effect only at depth 32.
    if (depth == 32) extras->keepCmyk = (flags & px::kTiffKeepCmyk) ? 1 : 0;
    switch (depth) {
        case 1: return ReadTiff1Bit(st, tif, width, height, palette, flags);
        case 8: return ReadTiff8Bit(st, tif, width, height, palette, flags);
        case 16:
        case 48:
        case 64: return ReadTiff16Bit(st, tif, width, height, depth, flags);
        case 24:
        case 32: return ReadTiffTrueColor(st, tif, width, height, depth, flags);
        case 96: return ReadTiffFloat(st, tif, width, height, depth, flags);
        default: st.error = PX_ERR_BADARG; return nullptr;
    }
}
