// Bodies of the TGA exports: the reader of colour-mapped, true-colour and
// gray images, uncompressed or run-length encoded (types 1, 2, 3, 9, 10,
// 11), to 8-bit indices, 24/32-bit pixels or packed DIBs, and the writer of
// uncompressed 8-, 24- and 32-bit files with the version 2 extension area
// and footer, whole or line by line. Each takes the OperationStatus of its
// export last and leaves its code there.
#pragma once

#include <windows.h>

#include <cstdint>

#include "core/io/cpxio.h"
#include "core/thread_state.h"

namespace px {

struct PXTgaLineWriter;

// Kind code of the TGA line writer's handles.
constexpr uint32_t kLineKindTgaWriter = 0x54474157;

BOOL GetTgaDims(CPXIO& source, uint32_t* width, uint32_t* height, uint32_t* bitsPerPixel, OperationStatus& st);
BOOL GetTgaPalette(CPXIO& source, uint32_t* colourCount, RGBQUAD* palette, OperationStatus& st);
HGLOBAL ReadTga(CPXIO& source, uint32_t* width, uint32_t* height, uint32_t bitsPerPixel, RGBQUAD* palette,
                uint32_t flags, OperationStatus& st);

uint32_t WriteTga(CPXIO& dest, const uint8_t* pixels, uint32_t width, uint32_t height, uint32_t bitsPerPixel,
                  uint32_t rowBytes, const RGBQUAD* palette, uint32_t flags, OperationStatus& st);
PXTgaLineWriter* InitWriteTgaLines(CPXIO& dest, uint32_t width, uint32_t height, uint32_t bitsPerPixel,
                                   const RGBQUAD* palette, uint32_t flags, OperationStatus& st);
BOOL WriteNextTgaLine(const void* handle, const uint8_t* row, OperationStatus& st);
BOOL DestroyWriteTgaLines(const void* handle, OperationStatus& st);

}  // namespace px
