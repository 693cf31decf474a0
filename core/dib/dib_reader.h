// Reading packed DIBs into plain rows: red-green-blue(-alpha) pixels or
// palette indices. Output rows are top-down (the image's own order, whatever
// the sign of biHeight) and unpadded.
//
// The data sizes are optional bounds: pass how many bytes follow `bits` (or
// the whole DIB's size) when it is known, as the BMP reader does for file
// data; the rows the header describes must then lie inside, and run-length
// data is never read past it.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "core/dib/dib_layout.h"
#include "core/thread_state.h"

// A DIB given as its pixel data, its header (followed by the three colour
// masks with BI_BITFIELDS) and its colour table, into rows of width * 3
// bytes (red, green, blue). Status 5 for NULL arguments, biSize other than
// 40 or impossible sizes; 28 for an unsupported depth; 7 for an unsupported
// compression.
BOOL DIBPartsToRGB(OperationStatus& st, const void* bits, const BITMAPINFOHEADER* header, const RGBQUAD* palette,
                   uint8_t* out, size_t bitsBytes = px::kDibSizeUnknown);
// The same into rows of width * 4 bytes; the fourth byte is `alpha`, except
// for 32-bit DIBs, whose pixels keep their own.
BOOL DIBPartsToRGBA(OperationStatus& st, const void* bits, const BITMAPINFOHEADER* header, const RGBQUAD* palette,
                    uint8_t alpha, uint8_t* out, size_t bitsBytes = px::kDibSizeUnknown);

// A packed DIB (header, masks, colour table and pixels in one block).
BOOL DIBToRGB(OperationStatus& st, const void* dib, uint8_t* out, size_t dibBytes = px::kDibSizeUnknown);
BOOL DIBToRGBA(OperationStatus& st, const void* dib, uint8_t alpha, uint8_t* out,
               size_t dibBytes = px::kDibSizeUnknown);

// A 1-, 4- or 8-bit DIB to index rows of outBits (1 or 8) bits: width bytes,
// or (width + 7) / 8 bytes most significant bit first. The colour table (at
// most 256 entries) is copied to `palette` (room for 256) and its count
// returned through `count` (may be NULL). Status 28 for outBits other than
// 1 and 8, a depth above outBits or other than 1, 4 and 8, or a compression
// other than BI_RGB, BI_RLE8 and BI_RLE4; 5 for NULL arguments, biSize other
// than 40 or impossible sizes.
BOOL DIBToColormapped(OperationStatus& st, const void* dib, uint32_t outBits, uint32_t* count, RGBQUAD* palette,
                      uint8_t* out, size_t dibBytes = px::kDibSizeUnknown);
