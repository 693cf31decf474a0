// Whole-image JPEG reading: the line reader run over the whole image into
// one block for the caller (8-, 24- or 32-bit rows, 4-byte aligned B G R
// rows, or a packed DIB), with per-row progress, the passes of progressive
// display and the turn upright from the EXIF orientation.
#pragma once

#include <windows.h>

#include <cstdint>

#include "core/thread_state.h"

class CPXIO;

namespace px {

// Flags beyond the line reader's (0x2 also picks the depth from the file).
constexpr uint32_t kJpegReadDib = 0x2;
constexpr uint32_t kJpegReadAlignedBgr = 0x8;
constexpr uint32_t kJpegReadOrient = 0x40;

// Turns a packed image (rows width * bytesPerPixel apart) upright for an
// EXIF orientation; width and height follow a quarter turn. False with 1
// when the turn's scratch cannot be had (the image is then as it was).
bool ApplyExifOrientation(uint8_t* pixels, uint32_t* width, uint32_t* height, uint32_t bytesPerPixel,
                          uint32_t orientation, OperationStatus& st);

// Body of px6_ReadJPG. NULL on a set-up failure; after a row failure (3) or
// a cancellation (14) the block with the rows read so far, error recorded.
HGLOBAL ReadJpegImage(CPXIO* source, uint32_t* width, uint32_t* height, uint32_t bitsPerPixel, uint32_t flags,
                      OperationStatus& st);

}  // namespace px
