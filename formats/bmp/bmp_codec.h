// Bodies of the BMP exports: reading (dimensions, palette, whole images at
// 1, 8, 24 or 32 bits or as the file's own DIB, run-length decoding, lines)
// and writing (whole images, RLE8, packed DIBs, lines). Each takes the
// OperationStatus of its export last and leaves its code there.
#pragma once

#include <windows.h>

#include <cstdint>

#include "core/io/cpxio.h"
#include "core/thread_state.h"
#include "px6/px6_resolution.h"

namespace px {

struct BmpLineReader;
struct BmpLineWriter;

BOOL GetBmpDims(CPXIO& source, int32_t* width, int32_t* height, uint32_t* bitsPerPixel, ResolutionInfo* resolution,
                OperationStatus& st);
BOOL GetBmpPalette(CPXIO& source, uint32_t* colourCount, RGBQUAD* palette, OperationStatus& st);
HGLOBAL ReadBmp(CPXIO& source, uint32_t* width, uint32_t* height, uint32_t bitsPerPixel, RGBQUAD* palette,
                uint32_t flags, OperationStatus& st);

BmpLineReader* InitReadBmpLines(CPXIO& source, uint32_t* width, uint32_t* height, RGBQUAD* palette,
                                OperationStatus& st);
BOOL ReadNextBmpLine(const void* handle, uint8_t* row, uint32_t* linesLeft, OperationStatus& st);
BOOL DestroyReadBmpLines(const void* handle, OperationStatus& st);

uint32_t WriteBmp(CPXIO& dest, const uint8_t* pixels, uint32_t width, uint32_t height, uint32_t bitsPerPixel,
                  uint32_t rowBytes, uint32_t paletteCount, const RGBQUAD* palette, const ResolutionInfo* resolution,
                  uint32_t flags, OperationStatus& st);
BmpLineWriter* InitWriteBmpLines(CPXIO& dest, uint32_t width, uint32_t height, uint32_t bitsPerPixel,
                                 uint32_t paletteCount, const RGBQUAD* palette, const ResolutionInfo* resolution,
                                 uint32_t flags, OperationStatus& st);
BOOL WriteNextBmpLine(const void* handle, const uint8_t* row, OperationStatus& st);
BOOL DestroyWriteBmpLines(const void* handle, OperationStatus& st);

}  // namespace px
