// The PSD reader: the composite image (the merged planes at the end of the
// file; layers are skipped) of bitmap, gray, indexed, RGB, CMYK and duotone
// files at 1, 8 and 16 bits per channel, as 8-bit palette images, 24- or
// 32-bit pixels, 16-bit samples or a packed DIB, the palette query, the
// embedded JPEG thumbnail and the copy with a new resource section.
//
// Every body opens a PsdOperationScope (the exports therefore leave the
// depth alone) and reports its failure in st.
#pragma once

#include <windows.h>

#include <cstdint>

#include "core/operation_status.h"
#include "formats/psd/psd_header.h"

class CPXIO;

// The thumbnail record of px6_GetPSDThumbnail (include/px6/px6_formats.h
// declares the same layout as PXPsdThumbnail).
struct PsdThumbnailRecord {
    uint32_t sourceResource;  // 0: resource 1033, 1: resource 1036
    uint32_t format;
    uint32_t width;
    uint32_t height;
    uint32_t widthBytes;
    uint32_t totalSize;
    uint32_t compressedSize;
    uint16_t bitsPerPixel;
    uint16_t planes;
};

namespace px {

// Flag of the readers: keep the four CMYK channels instead of converting.
constexpr uint32_t kPsdFlagKeepCmyk = 0x4;
constexpr uint16_t kPsdResourceThumbnailOld = 1033;
constexpr uint16_t kPsdResourceThumbnail = 1036;
constexpr uint32_t kPsdThumbnailHeaderSize = 28;

// Width * height indices (bitmap files: 0 white, 1 black); palette (256
// entries) receives the colour table.
HGLOBAL ReadPsd8Bit(CPXIO& source, uint32_t* width, uint32_t* height, RGBQUAD* palette, uint32_t flags,
                    OperationStatus& st);
// Pixels whose layout follows the file's mode: 3 samples (RGB, or CMYK
// converted), 4 (CMYK with kPsdFlagKeepCmyk), 1 (gray, 16-bit samples
// only); 8-bit samples, or 16-bit samples in native order with sixteenBits.
HGLOBAL ReadPsdColour(CPXIO& source, uint32_t* width, uint32_t* height, bool sixteenBits, uint32_t flags,
                      OperationStatus& st);
// A packed DIB: 8 bits with the palette for bitmap, gray, indexed and
// duotone files, 24 bits for RGB and CMYK, 32 bits for CMYK with
// kPsdFlagKeepCmyk. Global memory.
HGLOBAL ReadPsdAsDib(CPXIO& source, uint32_t* width, uint32_t* height, uint32_t flags, OperationStatus& st);

// The palette of a file of 8 bits or fewer per channel in bitmap, gray,
// indexed or duotone mode; count 256 on success.
bool GetPsdPalette(CPXIO& source, uint32_t* count, RGBQUAD* palette, OperationStatus& st);

// The JPEG data of resource 1033 (preferred) or 1036 in a block of its
// compressed size; record receives the thumbnail header.
HGLOBAL ExtractPsdThumbnail(CPXIO& source, PsdThumbnailRecord* record, OperationStatus& st);

// Copies a PSD from source to destination with the thread's output resource
// block as its image-resource section.
bool ReplacePsdResources(CPXIO& source, CPXIO& destination, OperationStatus& st);

}  // namespace px
