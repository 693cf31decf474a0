// The readers of the whole image, one per result depth. Each works on the
// current directory, returns the result block (or NULL) and leaves its
// error in st; flags as in px6_tiff.h. A strip or tile that fails to decode
// leaves its rows empty and makes the read end with error 20 while the
// block is still returned (raw-row readers) or fails it (true colour).
#pragma once

#include <tiffio.h>

#include <windows.h>

#include <cstdint>

#include "core/thread_state.h"

// The 256-entry palette of an 8-bit result (entries beyond the image's
// values stay zero). Errors: 20 a colour map without all three maps, 28 a
// colour map of more than 8 bits per sample.
uint32_t BuildTiffPalette(TIFF* tif, RGBQUAD palette[256]);

HGLOBAL ReadTiff1Bit(OperationStatus& st, TIFF* tif, uint32_t* width, uint32_t* height, RGBQUAD* palette,
                     uint32_t flags);
HGLOBAL ReadTiff8Bit(OperationStatus& st, TIFF* tif, uint32_t* width, uint32_t* height, RGBQUAD* palette,
                     uint32_t flags);
HGLOBAL ReadTiff16Bit(OperationStatus& st, TIFF* tif, uint32_t* width, uint32_t* height, uint32_t depth,
                      uint32_t flags);
HGLOBAL ReadTiffTrueColor(OperationStatus& st, TIFF* tif, uint32_t* width, uint32_t* height, uint32_t depth,
                          uint32_t flags);
HGLOBAL ReadTiffFloat(OperationStatus& st, TIFF* tif, uint32_t* width, uint32_t* height, uint32_t depth,
                      uint32_t flags);
