// Builders of packed DIBs from plain pixel rows. Each takes a status word
// first and returns the block (or NULL with the status set). When a
// destination block is given, the DIB is written into it (the caller sized
// it with GetDIBSize) and it is returned; otherwise a zero-filled global
// block of the exact size is allocated. A failed builder never leaves a
// block it allocated and never frees a caller's destination.
//
// Header written: biSize 40, the width, a positive height (rows stored
// bottom-up), 1 plane, the bit count, BI_RGB, biSizeImage = row bytes *
// height, no resolution.
#pragma once

#include <windows.h>

#include <cstdint>

#include "core/thread_state.h"

// A DIB of zero pixels. bitCount above 32, or up to 8 without a palette or
// with fewer than 2 (or more than 2^bitCount) colours, is error 5; so is a
// bit count GetDIBSize does not take. For 1 to 8 bits biClrUsed = colours
// and the palette is copied; above, there is no table and biClrUsed is 0.
HGLOBAL CreateBlankDIB(OperationStatus& st, uint32_t width, uint32_t height, uint32_t bitCount,
                       const RGBQUAD* palette, uint32_t colours);

// A 1-, 4- or 8-bit DIB from top-down rows of one-byte palette indices
// (srcRowBytes apart), each packed to bitCount bits. biClrUsed =
// biClrImportant = colours, which must be 1 to 2^bitCount.
HGLOBAL IndexedToDIB(OperationStatus& st, const uint8_t* indices, uint32_t width, uint32_t height,
                     uint32_t srcRowBytes, uint32_t colours, uint32_t bitCount, const RGBQUAD* palette,
                     HGLOBAL destination);

// A 1-bit DIB from top-down 1-bit rows (most significant bit first) and a
// two-entry palette.
HGLOBAL OneBitToDIB(OperationStatus& st, const uint8_t* rows, uint32_t width, uint32_t height, uint32_t srcRowBytes,
                    const RGBQUAD* palette, HGLOBAL destination);

// A 16-bit (5-5-5) DIB from top-down rows of 16-bit words.
HGLOBAL RGB16ToDIB(OperationStatus& st, const uint16_t* rows, uint32_t width, uint32_t height, uint32_t srcRowBytes,
                   HGLOBAL destination);

// A 32-bit DIB from top-down red, green, blue, alpha pixels.
HGLOBAL RGBAToDIB(OperationStatus& st, const uint8_t* rows, uint32_t width, uint32_t height, uint32_t srcRowBytes,
                  HGLOBAL destination);

// Flags of RGBToDIB.
constexpr uint32_t kRgbToDibSourceBgr = 0x1;       // the source is already blue, green, red
constexpr uint32_t kRgbToDibSourceBottomUp = 0x2;  // the source rows are already bottom-up

// A 24-bit DIB from red, green, blue pixels (see the flags).
HGLOBAL RGBToDIB(OperationStatus& st, const uint8_t* rows, uint32_t width, uint32_t height, uint32_t srcRowBytes,
                 HGLOBAL destination, uint32_t flags);
