// Resize of a packed DIB (BITMAPINFOHEADER, colour table, rows) into a new
// packed DIB of the same bit count and palette in global memory, freed by
// the caller with GlobalFree. 1-bit images take the 1-bit box (threshold
// 128) or bilinear vote, 4- and 8-bit images the palette resizes (colours
// matched to the nearest entry), 24- and 32-bit images the 8-bit resize
// classes. Rows are resized in their stored order, so the result keeps the
// source's orientation (a negative height stays negative). "Shrinking"
// means smaller in both directions; the box and area methods only shrink
// and fall back to bilinear otherwise.
#pragma once

#include <windows.h>

#include <cstdint>

#include "core/operation_status.h"

namespace px {

// On failure *result is NULL and nothing is left allocated.
bool ResizeDib(const BITMAPINFOHEADER* dib, uint32_t newWidth, uint32_t newHeight, HGLOBAL* result, uint32_t method,
               uint32_t flags, OperationStatus& st);

}  // namespace px
