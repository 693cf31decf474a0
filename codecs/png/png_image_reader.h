// Whole-image PNG readers: packed layouts, gray with alpha, RGBA and packed
// DIBs. Each returns its result block (CPXOutBufAllocator::Handle), also
// after a failure while reading rows, with the rows read so far.
#pragma once

#include "codecs/png/png_glue.h"

// targetBits 1, 8, 16, 24 or 48; keep16 keeps 16-bit samples (little-endian).
HGLOBAL ReadPngPacked(CPXIO* source, uint32_t* width, uint32_t* height, uint32_t targetBits, RGBQUAD* palette,
                      bool keep16, uint32_t flags, OperationStatus& st);
// Gray, alpha bytes.
HGLOBAL ReadPngGrayAlpha(CPXIO* source, uint32_t* width, uint32_t* height, uint32_t filler, uint32_t flags,
                         OperationStatus& st);
// Red, green, blue, alpha of 8 or 16 bits.
HGLOBAL ReadPngRGBA(CPXIO* source, uint32_t* width, uint32_t* height, uint32_t filler, bool sixteenBits,
                    uint32_t flags, OperationStatus& st);
// A packed DIB read from the source's current position.
HGLOBAL ReadPngToDib(CPXIO* source, uint32_t* width, uint32_t* height, RGBQUAD* unusedPalette, uint32_t flags,
                     OperationStatus& st);

// Body of px6_ReadPNG: checks the layout and picks a reader.
HGLOBAL ReadPngImage(CPXIO* source, uint32_t* width, uint32_t* height, uint32_t bitsPerPixel, RGBQUAD* palette,
                     uint32_t flags, OperationStatus& st);
