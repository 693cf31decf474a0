// libtiff over the library's data sources: every TIFF operation opens its
// libtiff handle here. The handle reads and writes through the CPXIO it was
// opened on; closing the handle (TIFFClose) never closes that source, which
// stays the caller's. libtiff's error and warning messages go to the
// calling thread's error list ("LibTiff Error: " / "LibTiff Warning: ",
// code 20) without touching its last error.
#pragma once

#include <tiffio.h>

#include <cstdint>

#include <windows.h>

class CPXIO;

// Called by the RGBA image reading after every strip or band of tiles with
// (first row of that block, rows requested, user); non-zero cancels.
typedef int (*TiffProgressProc)(uint32_t done, uint32_t total, UINT_PTR user);

// Options of one open handle, consulted by the RGBA image reading.
struct TiffHandleExtras {
    TiffProgressProc progressProc = nullptr;
    UINT_PTR progressUser = 0;
    uint32_t cancelCode = 0;  // 14 after a cancelled read, until reset
    int32_t alphaMode = -1;   // kind given to an extra sample of no stated kind (1 associated, 2 unassociated, -1 none)
    uint32_t keepCmyk = 0;    // 1: 8-bit CMYK delivered as C, M, Y, K bytes
};

// Opens a libtiff handle on an open source. mode is libtiff's mode text
// ("r", "w", "a"; libtiff reads the first letter). NULL when libtiff cannot
// open it (its reason is in the error list). The handle's extras start as
// (NULL, 0, 0, -1, 0); they live until TIFFClose.
TIFF* OpenTiffOnSource(CPXIO* source, const char* mode);

// The extras of a handle opened by OpenTiffOnSource (never NULL for such a
// handle).
TiffHandleExtras* GetTiffExtras(TIFF* tif);

namespace px {

// The extra tag descriptions merged into every handle (the EXIF directory
// pointer, the annotation block and the GeoTIFF tags).
const TIFFFieldInfo* TiffExtraFieldInfo(uint32_t* count);

// How many times the library installed its tag extender (for tests: once
// per process).
uint32_t TiffExtenderInstallCount();

}  // namespace px
