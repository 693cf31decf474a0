// Decoder of run-length encoded DIB data (BI_RLE8 with 8 bits, BI_RLE4 with
// 4 bits): pairs of count and value; an escape 0 followed by 0 ends a line,
// 1 ends the bitmap, 2 moves by the next two bytes (x, then lines), 3 to 255
// starts an absolute run padded to an even number of bytes.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "core/dib/dib_layout.h"
#include "core/thread_state.h"

// Decodes into top-down rows of 8-bit indices (outBits 8), red-green-blue
// (24) or red-green-blue-alpha (32) pixels of width, width * 3 or width * 4
// bytes. The output is first filled with index 0 (8 bits) or palette entry
// 0 (with `alpha` for 32 bits).
//
// Nothing is written outside the image: runs and moves are clipped to the
// row end and end at the last line, whatever the data says. The data is read
// no further than biSizeImage bytes when that is set and not larger than
// bitsBytes, else than bitsBytes when known; with neither, decoding relies
// on the end code, and stops once the data is longer than any stream that
// still changes the image could be. A pixel index at or above the colour
// count takes entry 0's colour.
//
// Status: 5 for NULL arguments (the palette too for 24 and 32 bits), biSize
// other than 40 or impossible sizes; 28 for outBits other than 8, 24, 32; 7
// for anything but BI_RLE4 with 4 bits or BI_RLE8 with 8 bits.
BOOL DecodeDibRle(OperationStatus& st, const uint8_t* bits, uint32_t outBits, const BITMAPINFOHEADER* dib,
                  const RGBQUAD* palette, uint8_t* out, size_t bitsBytes = px::kDibSizeUnknown, uint8_t alpha = 255);
