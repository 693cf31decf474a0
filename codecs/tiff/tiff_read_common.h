// What the TIFF readers share: the tags of the current directory, strip and
// tile iteration, the stored image as a top-down raster, the orientation
// step, result blocks and DIB headers, and progress.
#pragma once

#include <tiffio.h>

#include <windows.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "core/out_buf_allocator.h"

namespace px {

struct TiffImageInfo {
    uint32_t width = 0;
    uint32_t height = 0;
    uint16_t bps = 1;
    uint16_t spp = 1;
    uint16_t photometric = 0;
    bool hasPhotometric = false;
    uint16_t planar = PLANARCONFIG_CONTIG;
    uint16_t extraCount = 0;
    uint16_t orientation = ORIENTATION_TOPLEFT;
    uint16_t compression = COMPRESSION_NONE;
    uint16_t sampleFormat = SAMPLEFORMAT_UINT;
    bool tiled = false;
    uint32_t blockW = 0;  // tile width, or the image width for strips
    uint32_t blockH = 0;  // tile length, or the rows of a strip
    bool hasRowsPerStrip = false;
    bool hasColormap = false;

    uint32_t ColorChannels() const { return spp > extraCount ? spp - extraCount : 0; }
    bool Separate() const { return planar == PLANARCONFIG_SEPARATE && spp > 1; }
};

// Reads the tags; false (error 20) without width, height or tile size.
bool LoadTiffInfo(TIFF* tif, TiffImageInfo& info);

// Bilevel test of the DIB depth choice.
bool IsTiffBilevel(const TiffImageInfo& info);
// The depth a DIB of the file gets: 1, 8, 24 or 32.
uint32_t TiffDibDepth(const TiffImageInfo& info);

// One strip or tile as libtiff delivered it: rowBytes apart, its image
// position and the part of it inside the image.
struct TiffBlock {
    const uint8_t* data;
    size_t rowBytes;
    uint32_t x, y;
    uint32_t cols, rows;
};

// Calls fn for every strip or tile of a plane, band by band, and reports
// progress after each band (done = first row of the band, scaled into
// [0, height) over `planes` planes). A block that fails to decode is handed
// on zero-filled and sets *decodeFailed. Returns 0, 1 (no buffer, reported
// through libtiff's error handler) or 14 (cancelled).
uint32_t ForEachTiffBlock(TIFF* tif, const TiffImageInfo& info, uint16_t plane, uint16_t planes,
                          bool* decodeFailed, const std::function<void(const TiffBlock&)>& fn);

// A top-down image in scratch memory: rowBytes apart, pixelBytes per pixel
// (0 for 1-bit rows, most significant bit first).
struct TiffRaster {
    std::vector<uint8_t> data;
    uint32_t width = 0;
    uint32_t height = 0;
    size_t rowBytes = 0;
    uint32_t pixelBytes = 0;
    uint8_t* Row(uint32_t y) { return data.data() + static_cast<size_t>(y) * rowBytes; }
    const uint8_t* Row(uint32_t y) const { return data.data() + static_cast<size_t>(y) * rowBytes; }
};

// Allocates a zeroed raster; false (error 1) when it does not fit.
bool AllocTiffRaster(TiffRaster& r, uint32_t width, uint32_t height, uint32_t bitsPerPixel);

// Brings a raster of stored rows into the display orientation of the TIFF
// Orientation value (width and height exchanged for 5 to 8). Returns 0 or
// an error code.
uint32_t OrientTiffRaster(TiffRaster& r, uint32_t orientation);

// Pixels per metre of a DIB from the file's resolution (0 without a unit).
void TiffDibResolution(TIFF* tif, int32_t* xPerMetre, int32_t* yPerMetre);

// Writes a BITMAPINFOHEADER (and zeroes nothing else) at the block start.
void WriteTiffDibHeader(void* block, uint32_t width, uint32_t height, uint32_t bitCount, uint32_t colours,
                        uint32_t sizeImage, TIFF* tif);

// Progress relay for the RGBA image reading: reports under the depth-1 rule
// and asks to cancel when the caller's callback returned 0.
int TiffProgressRelay(uint32_t done, uint32_t total, UINT_PTR user);

// The depth-1 progress report of the raw-row readers.
uint32_t TiffReportProgress(uint32_t done, uint32_t total);

}  // namespace px
