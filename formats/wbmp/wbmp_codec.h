// Bodies of the WBMP exports: type 0 (uncompressed monochrome) wireless
// bitmaps. The dimension query, the reader into packed 1-bit rows, one byte
// per pixel or a 1-bit packed DIB, and the writer from 8-bit pixels. Each
// takes the OperationStatus of its export last and leaves its code there.
#pragma once

#include <windows.h>

#include <cstdint>

#include "core/io/cpxio.h"
#include "core/thread_state.h"

namespace px {

BOOL GetWbmpDims(CPXIO& source, uint32_t* width, uint32_t* height, OperationStatus& st);
HGLOBAL ReadWbmp(CPXIO& source, uint32_t* width, uint32_t* height, RGBQUAD* palette, uint32_t bitsPerPixel,
                 uint32_t flags, OperationStatus& st);
uint32_t WriteWbmp(CPXIO& dest, const uint8_t* pixels, uint32_t width, uint32_t height, uint32_t rowBytes,
                   uint32_t flags, OperationStatus& st);

}  // namespace px
