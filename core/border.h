// Border detection: the rectangle of an image inside a uniform border.
#pragma once

#include <windows.h>

#include <cstdint>

#include "core/thread_state.h"

// Flags of GetImageBorder.
constexpr uint32_t kBorderColourGiven = 0x1;  // the colour argument is the border colour
constexpr uint32_t kBorderColourSwap = 0x2;   // with 0x1, 24/32 bits: exchange bytes 0 and 2 of it

// Finds the bounding rectangle of the pixels that do not match the border
// colour. The rectangle is inclusive: right and bottom are the last content
// column and row; an image without a border gives {0, 0, width - 1,
// height - 1}. For an image that is all border, top and bottom are
// height - 1 and left and right width - 1.
//
// 1 bit: pixels are compared with the bit (colour == 1); palette, tolerance
// and flags are not used. 8, 24 and 32 bits: pixel colours (palette entry
// red | green << 8 | blue << 16 for 8 bits, bytes 0 | 1 << 8 | 2 << 16
// otherwise) match when CompareColorsWithTolerance holds; the border colour is
// the colour argument with kBorderColourGiven (for 8 bits an index, 255 and
// above meaning 255), else the colour the corners agree on (status 88 and
// the whole-image rectangle when they do not).
//
// Progress is reported after each side (0..3 of 4) under the depth-1 rule,
// so it reaches the caller when the export calls this; a cancel ends with
// status 14, the sides found so far written. Status 5 for NULL pointers,
// empty sizes, rows narrower than the pixels, an unsupported depth, or 8
// bits without a palette.
BOOL GetImageBorder(OperationStatus& st, const uint8_t* buf, uint32_t width, uint32_t height, uint32_t bitsPerPixel,
                    uint32_t rowBytes, const RGBQUAD* palette, uint32_t tolerance, uint32_t colour, RECT* rect,
                    uint32_t flags);
