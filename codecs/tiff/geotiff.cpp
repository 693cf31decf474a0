/*
 * Ties a libgeotiff handle to a TIFF reader's handle and answers key and coordinate queries
 * through it. Creation enters each record in a locked set of live records and destruction takes it
 * out, so a caller's pointer can be looked up before it is used. The key and point functions make
 * no such check themselves: they use gtif directly and need a record that is still usable.
 */
#include "codecs/tiff/geotiff.h"

#include <geotiff/geotiff.h>
#include <geotiff/geotiffio.h>

#include <mutex>
#include <new>
#include <set>

#include "core/errors.h"

// Both failures of starting are error 81 to the caller; no text is
// printed for them.

struct PXGeoTiffReader {
    PXTiffReader* reader = nullptr;  // not owned
    TIFF* tif = nullptr;             // the reader's handle when this was made
    GTIF* gtif = nullptr;            // owned
};

namespace {

std::mutex gGeoLock;
// Built on first use. Callers hold gGeoLock while they touch the set.
std::set<const PXGeoTiffReader*>& LiveGeoReaders() {
    static std::set<const PXGeoTiffReader*> readers;
    return readers;
}

}  // namespace

namespace px {

// Compares the address only and never reads through geo, so a pointer to a destroyed record may be
// passed.
bool IsLiveGeoTiffReader(const PXGeoTiffReader* geo) {
    if (!geo) return false;
    std::lock_guard<std::mutex> lock(gGeoLock);
    return LiveGeoReaders().count(geo) != 0;
}

// Reads geo's fields, so geo itself must be live. The TIFF reader is looked up before its tif is
// read, because it may have been destroyed first; the last test fails when the reader now has
// another handle.
bool GeoTiffReaderUsable(const PXGeoTiffReader* geo) {
    return geo && geo->gtif && px::IsLiveTiffReader(geo->reader) && geo->reader->tif == geo->tif;
}

}  // namespace px

PXGeoTiffReader* CreateGeoTiffReader(PXTiffReader* reader, OperationStatus& st) {
    GTIF* gtif = GTIFNew(reader->tif);
    if (!gtif) return px::FailNull(st, PX_ERR_GEOTIFFINIT);
    int versions[3] = {0, 0, 0};
    int keyCount = 0;
    GTIFDirectoryInfo(gtif, versions, &keyCount);
    // libgeotiff fills in the directory version, the key revision and the minor revision, in that
    // order.
    if (versions[1] > 1) {
        GTIFFree(gtif);
        return px::FailNull(st, PX_ERR_GEOTIFFINIT);
    }
    PXGeoTiffReader* geo = new (std::nothrow) PXGeoTiffReader;
    if (!geo) {
        GTIFFree(gtif);
        return px::FailNull(st, PX_ERR_OUTOFMEMORY);
    }
    geo->reader = reader;
    geo->tif = reader->tif;
    geo->gtif = gtif;
    // Registered last, so no other thread can find a record whose fields are not yet set.
    std::lock_guard<std::mutex> lock(gGeoLock);
    LiveGeoReaders().insert(geo);
    return geo;
}

bool DestroyGeoTiffReader(PXGeoTiffReader* geo) {
    if (!geo) return false;
    {
        // Taken out of the set before anything is freed; the inner scope drops the lock before the
        // freeing starts.
        std::lock_guard<std::mutex> lock(gGeoLock);
        LiveGeoReaders().erase(geo);
    }
    // libgeotiff keeps its own copy of the keys; freeing touches no TIFF
    // handle, so it is safe after the TIFF reader went.
    if (geo->gtif) GTIFFree(geo->gtif);
    delete geo;
    return true;
}

BOOL GetGeoTiffKey(PXGeoTiffReader* geo, uint32_t key, HGLOBAL* data, DWORD* count,
                   DWORD* type, OperationStatus& st) {
    *data = nullptr;
    *count = 0;
    *type = 0;
    int size = 0;
    tagtype_t keyType = TYPE_UNKNOWN;
    const int n = GTIFKeyInfo(geo->gtif, static_cast<geokey_t>(key), &size, &keyType);
    if (n < 1 || size < 1) {
        st.error = PX_ERR_GEOTIFFKEY;
        return FALSE;
    }
    // size is the bytes of one value and n the number of values: 3 doubles need 8 * 3 = 24 bytes.
    // Widening first keeps the product from overflowing int.
    HGLOBAL block = px::AllocGlobalZeroed(static_cast<uint64_t>(size) * static_cast<uint64_t>(n));
    if (!block) {
        st.error = PX_ERR_OUTOFMEMORY;
        return FALSE;
    }
    GTIFKeyGet(geo->gtif, static_cast<geokey_t>(key), block, 0, n);
    *data = block;
    *count = static_cast<DWORD>(n);
    *type = static_cast<DWORD>(keyType);
    return TRUE;
}

BOOL TranslateGeoTiffPoint(PXGeoTiffReader* geo, double* x, double* y, bool toModel) {
    const int ok = toModel ? GTIFImageToPCS(geo->gtif, x, y) : GTIFPCSToImage(geo->gtif, x, y);
    return ok ? TRUE : FALSE;
}
