// Pixel writing into an initialised TIFF page (strips or tiles), line by
// line writing, and multi-page files whose pages a caller's function gives.
#pragma once

#include <windows.h>

#include <cstdint>

#include "codecs/tiff/tiff_writer.h"
#include "px6/px6_tiff_write.h"

class CPXIO;

// Whole page of byte samples (1, 4, 8, 24, 32 bits; 48 and 64 with the
// stride in bytes). The result is the destination's position after the last
// write; 0 when the write failed (the code is in op.status).
DWORD WriteTiffImage(TiffWriteOp& op, PXTiffWriter* writer, const void* pixels, uint32_t stride, uint32_t width,
                     uint32_t height, uint32_t bitsPerPixel, uint32_t flags);
// The same for 16-bit samples (16, 48, 64 bits); the stride counts samples.
DWORD WriteTiffImage16(TiffWriteOp& op, PXTiffWriter* writer, const void* pixels, uint32_t stride, uint32_t width,
                       uint32_t height, uint32_t bitsPerPixel, uint32_t flags);
// One row at the writer's next line. Errors: 24 every row written, 4 libtiff failed.
BOOL WriteTiffLine(TiffWriteOp& op, PXTiffWriter* writer, const void* row);

// The multi-page writer on a valid destination; returns the destination's
// size after the file is closed.
DWORD WriteTiffMulti(TiffWriteOp& op, CPXIO* destination, TiffPageCallback callback, UINT_PTR user,
                     uint32_t flags);
