// Reading a non-interlaced PNG row by row through a handle.
#pragma once

#include <png.h>

#include "codecs/png/png_glue.h"

// What px6_InitReadPNGLines returns.
struct PngReadLinesHandle {
    png_structp png = nullptr;
    png_infop info = nullptr;
    uint32_t rowsRead = 0;
    CPXIO* source = nullptr;  // not owned
    uint32_t height = 0;      // rows the file holds
    size_t rowBytes = 0;
    uint32_t paletteCount = 0;  // non-zero: rows are palette indices checked against it
};

// palette NULL: RGB rows of width * 3 bytes; otherwise rows of width bytes
// and the palette filled. NULL on failure.
PngReadLinesHandle* InitReadPngLines(CPXIO* source, uint32_t* width, uint32_t* height, RGBQUAD* palette,
                                     uint32_t flags, OperationStatus& st);
// Reads the next row; 24 once every row was read. *rowsRead gets the count
// of rows read so far, also after a failure.
BOOL ReadNextPngLine(PngReadLinesHandle* handle, uint8_t* row, uint32_t* rowsRead, OperationStatus& st);
// Reads to the end chunk and frees the handle; FALSE (15) when the rest of
// the stream is bad.
BOOL DestroyReadPngLines(PngReadLinesHandle* handle, OperationStatus& st);
