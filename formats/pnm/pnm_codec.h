// Bodies of the PNM exports (PBM, PGM and PPM through netpbm). Each takes
// the OperationStatus of its export last and leaves its code there.
#pragma once

#include <windows.h>

#include <cstdint>

#include "core/io/cpxio.h"
#include "core/thread_state.h"

namespace px {

// Reader flags beyond the common DIB bit.
constexpr uint32_t kPnmFlagKeepValues = 0x8;
constexpr uint32_t kPnmFlagBgr = 0x10;
constexpr uint32_t kPnmFlagBottomUp = 0x20;
constexpr uint32_t kPnmFlagPadRows = 0x80000000u;

BOOL GetPnmDims(CPXIO& source, uint32_t* width, uint32_t* height, uint32_t* maxValue, uint32_t* format,
                OperationStatus& st);
HGLOBAL ReadPnm(CPXIO& source, uint32_t* width, uint32_t* height, uint32_t bitsPerPixel, uint32_t flags,
                OperationStatus& st);
uint32_t WritePnm(CPXIO& dest, const uint8_t* pixels, uint32_t width, uint32_t height, uint32_t bitsPerPixel,
                  uint32_t rowStride, uint32_t maxValue, uint32_t flags, OperationStatus& st);

}  // namespace px
