// Reading TIFF images as 32-bit RGBA rasters (R in the low byte, then G, B,
// A; A 255 without alpha), with progress and cancellation per strip or band
// of tiles and the per-handle options of TiffHandleExtras (the kind given to
// an extra sample of no stated kind, CMYK kept as stored).
//
// Our own decoding covers gray (1 to 16 bits, with an 8-bit alpha sample),
// palette (1 to 8 bits, with an 8-bit alpha sample), RGB and RGBA (8 and 16
// bits), 8-bit CMYK and JPEG-compressed YCbCr, contiguous or planar, strips
// or tiles. The other photometric interpretations (uncompressed YCbCr,
// CIE L*a*b*, LogL, LogLuv) are decoded through libtiff's public RGBA image
// interface, band by band, so that they too report progress.
//
// Results: 1 success, 0 failure (the reason is in the error list through
// libtiff's error reporting), -1 cancelled by the handle's progressProc (the
// handle's cancelCode is then 14).
#pragma once

#include <tiffio.h>

#include <cstdint>

namespace px {

// Can the current directory be decoded; when not, the reason is reported
// through libtiff's error handler.
bool TiffRgbaImageOK(TIFF* tif);

// The whole image in stored row order (raster row 0 is stored row 0),
// width * height pixels. Stops at the first strip or tile that fails to
// decode.
int TiffReadRgbaStored(TIFF* tif, uint32_t* raster);

// One strip starting at `row` (which must be the first row of a strip):
// min(RowsPerStrip, height - row) rows of ImageWidth pixels, oriented for a
// lower-left origin as libtiff's RGBA strip reading gives them.
int TiffReadRgbaStrip(TIFF* tif, uint32_t row, uint32_t* raster);

// One tile whose top-left pixel is (col, row): TileWidth x TileLength
// pixels, lower-left origin; the part of a tile outside the image is 0
// (the valid rows at the bottom of the raster, as libtiff's RGBA tile
// reading places them).
int TiffReadRgbaTile(TIFF* tif, uint32_t col, uint32_t row, uint32_t* raster);

}  // namespace px
