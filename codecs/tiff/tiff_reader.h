// The TIFF reader: a libtiff handle kept open on a data source between
// calls, its pages (directories), the dimension query and the whole-image
// read that hands the handle to the reader of the chosen depth.
#pragma once

#include <tiffio.h>

#include <windows.h>

#include <cstdint>

#include "core/thread_state.h"
#include "px6/px6_tiff.h"

class CPXIO;

struct PXTiffReader {
    TIFF* tif = nullptr;
    CPXIO* source = nullptr;
};

// Flags of the read exports.
namespace px {
constexpr uint32_t kTiffIgnoreOrientation = 0x1;
constexpr uint32_t kTiffDib = 0x2;
constexpr uint32_t kTiffKeepCmyk = 0x4;
constexpr uint32_t kTiffReverse1Bit = 0x8;
constexpr uint32_t kTiffStrip = 0x8;  // tile or strip reading: the same bit selects a strip
constexpr uint32_t kTiffReverseDeep = 0x10;
constexpr uint32_t kTiffPadRows = 0x20;
constexpr uint32_t kTiffBgr = 0x40;

// True when the pointer is a reader made by CreateTiffReader and not yet
// destroyed.
bool IsLiveTiffReader(const PXTiffReader* reader);
}  // namespace px

// Opens a reader on a valid source at a page. Errors: 38 source not valid,
// 1 no memory, 3 the source cannot seek to 0, 20 libtiff cannot open it,
// 5 no such page.
PXTiffReader* CreateTiffReader(OperationStatus& st, CPXIO* source, uint32_t page, uint32_t flags);
// Closes the libtiff handle (never the source) and frees the reader; false
// when it held no handle.
bool DestroyTiffReader(PXTiffReader* reader);

bool SetTiffPage(OperationStatus& st, PXTiffReader* reader, uint32_t page);
uint32_t GetTiffPageCount(PXTiffReader* reader);

// Dimensions, bits per pixel and resolution of the current directory.
BOOL GetTiffDims(OperationStatus& st, PXTiffReader* reader, uint32_t* width, uint32_t* height,
                 uint32_t* bitsPerPixel, ResolutionInfo* resolution);

// The whole image of the current directory at the requested depth (or the
// depth that fits the file with flags bit 1).
HGLOBAL ReadTiffImage(OperationStatus& st, PXTiffReader* reader, uint32_t* width, uint32_t* height,
                      uint32_t bitsPerPixel, RGBQUAD* palette, uint32_t flags);

// A single tile or strip.
HGLOBAL ReadTiffTileOrStrip(OperationStatus& st, PXTiffReader* reader, uint32_t* width, uint32_t* height,
                            uint32_t bitsPerPixel, RGBQUAD* palette, uint32_t xOrStrip, uint32_t y, uint32_t flags);
