// Bodies of the PCX exports: the 128-byte header, run-length encoded lines
// split into colour planes, and the 256-colour palette at the end of the
// file. Dimension and palette queries, the line reader, the whole-image
// reader (1, 8 or 24 bits, or a packed DIB), the line writer and the
// whole-image writer of 1-, 8- and 24-bit images. Each takes the
// OperationStatus of its export last and leaves its code there.
#pragma once

#include <windows.h>

#include <cstdint>

#include "core/io/cpxio.h"
#include "core/thread_state.h"
#include "px6/px6_resolution.h"

namespace px {

struct PXPcxLineReader;
struct PXPcxLineWriter;

// Kind codes of the PCX line handles.
constexpr uint32_t kLineKindPcxReader = 0x50435852;
constexpr uint32_t kLineKindPcxWriter = 0x50435857;
// Writer flag: mark 1- and 8-bit images as gray.
constexpr uint32_t kPcxFlagGray = 0x1;

BOOL GetPcxDims(CPXIO& source, uint32_t* width, uint32_t* height, uint32_t* bitsPerPixel,
                ResolutionInfo* resolution, OperationStatus& st);
BOOL GetPcxPalette(CPXIO& source, uint32_t* colourCount, RGBQUAD* palette, OperationStatus& st);
HGLOBAL ReadPcx(CPXIO& source, uint32_t* width, uint32_t* height, uint32_t bitsPerPixel, RGBQUAD* palette,
                uint32_t flags, OperationStatus& st);
PXPcxLineReader* InitReadPcxLines(CPXIO& source, uint32_t* width, uint32_t* height, RGBQUAD* palette,
                                  OperationStatus& st);
BOOL ReadNextPcxLine(const void* handle, uint8_t* row, uint32_t* lineIndex, OperationStatus& st);
BOOL DestroyReadPcxLines(const void* handle, OperationStatus& st);

uint32_t WritePcx(CPXIO& dest, const uint8_t* pixels, uint32_t width, uint32_t height, uint32_t bitsPerPixel,
                  uint32_t rowBytes, const RGBQUAD* palette, const ResolutionInfo* resolution, uint32_t flags,
                  OperationStatus& st);
PXPcxLineWriter* InitWritePcxLines(CPXIO& dest, uint32_t width, uint32_t height, uint32_t bitsPerPixel,
                                   const RGBQUAD* palette, uint32_t flags, OperationStatus& st);
BOOL WriteNextPcxLine(const void* handle, const uint8_t* row, OperationStatus& st);
BOOL DestroyWritePcxLines(const void* handle, OperationStatus& st);

}  // namespace px
