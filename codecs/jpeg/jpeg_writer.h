// JPEG writer: 8-bit gray, 24-bit colour and 32-bit CMYK rows into a CPXIO
// destination, row by row or from a whole buffer, with the thread's
// settings, output comments, output markers and output ICC profile.
#pragma once

#include <cstdint>

#include "codecs/jpeg/jpeg_glue.h"
#include "core/containers.h"
#include "core/thread_state.h"
#include "px6/px6_resolution.h"

class CPXIO;

// Writer flags.
constexpr uint32_t kJpegWriteProgressive = 0x1;
constexpr uint32_t kJpegWriteYcck = 0x2;
constexpr uint32_t kJpegWriteBottomUp = 0x4;
constexpr uint32_t kJpegWriteBgr = 0x8;
constexpr uint32_t kJpegWriteYcbcr = 0x10;
constexpr uint32_t kJpegWriteNoJfif = 0x20;

struct JpegWriteHandle {
    jpeg_compress_struct cinfo;
    px::JpegErrorManager err;
    CPXIO* dest;
    uint8_t bottomUp;
    uint8_t swap;
    PXArray<unsigned char> scratch;  // one row, only for B G R input
};

namespace px {

// Set-up: compressor, settings, header and markers. NULL with 5 (size 0 or
// an ICC profile too large for a JPEG), 1 or 4.
JpegWriteHandle* InitWriteJpegLines(CPXIO* dest, uint32_t width, uint32_t height, uint32_t quality,
                                    uint32_t bitsPerPixel, const ResolutionInfo* resolution, uint32_t flags,
                                    OperationStatus& st);
// One row (24 after the last one, 4 for a libjpeg error).
bool WriteNextJpegLine(JpegWriteHandle* handle, const uint8_t* row, OperationStatus& st);
// Finishes the file (4 when that fails) and frees the handle.
bool DestroyWriteJpegLines(JpegWriteHandle* handle, OperationStatus& st);
// A whole buffer with progress; the destination's size, or 0 on failure or
// cancellation (the code in st).
uint32_t WriteJpegImage(CPXIO* dest, const uint8_t* pixels, uint32_t width, uint32_t height, uint32_t bitsPerPixel,
                        uint32_t stride, uint32_t quality, const ResolutionInfo* resolution, uint32_t flags,
                        OperationStatus& st);

}  // namespace px
