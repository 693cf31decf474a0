// GeoTIFF keys and the image/model transforms of a TIFF reader's page,
// through libgeotiff.
#pragma once

#include <windows.h>

#include <cstdint>

#include "codecs/tiff/tiff_reader.h"
#include "core/thread_state.h"

struct PXGeoTiffReader;

// Starts libgeotiff on the reader's handle. Errors: 81 libgeotiff cannot
// start, or the key directory's major revision is above 1; 1 no memory.
PXGeoTiffReader* CreateGeoTiffReader(PXTiffReader* reader, OperationStatus& st);
// Frees the libgeotiff handle and the record (never the TIFF reader).
bool DestroyGeoTiffReader(PXGeoTiffReader* geo);

namespace px {
// True for a reader made by CreateGeoTiffReader and not yet destroyed.
bool IsLiveGeoTiffReader(const PXGeoTiffReader* geo);
// True while the TIFF reader under it is still the one it was made on, so
// that libgeotiff may use its handle.
bool GeoTiffReaderUsable(const PXGeoTiffReader* geo);
}  // namespace px

// The values of a key in a new zero-filled global block, their count and
// libgeotiff's type code. Errors: 82 key absent, 1 no memory.
BOOL GetGeoTiffKey(PXGeoTiffReader* geo, uint32_t key, HGLOBAL* data, DWORD* count,
                   DWORD* type, OperationStatus& st);
// Converts a point in place: image to model with toModel, else model to image.
BOOL TranslateGeoTiffPoint(PXGeoTiffReader* geo, double* x, double* y, bool toModel);
