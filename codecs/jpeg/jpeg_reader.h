// JPEG header query and line reader: the size, depth, colour space, coding
// and density of a file from its header, and row-by-row decoding into 8-,
// 24- or 32-bit layouts.
#pragma once

#include <cstdint>

#include "codecs/jpeg/jpeg_glue.h"
#include "core/containers.h"
#include "core/thread_state.h"
#include "px6/px6_resolution.h"

class CPXIO;

// Output layouts of the line reader.
enum JpegOutputKind : uint32_t {
    kJpegOutGray8 = 1,   // 1 byte: gray
    kJpegOutRgb24 = 2,   // 3 bytes: R, G, B (gray repeated, CMYK and YCCK converted)
    kJpegOutCmyk32 = 3,  // 4 bytes: C, M, Y, K as stored
    kJpegOutYcck32 = 4,  // 4 bytes: C, M, Y, K (libjpeg converted from YCCK)
    kJpegOutYcbcr24 = 5, // 3 bytes: Y, Cb, Cr
};

// Reader flags.
constexpr uint32_t kJpegReadCmyk32 = 0x1;
constexpr uint32_t kJpegReadFileDepth = 0x2;
constexpr uint32_t kJpegReadKeepYcbcr = 0x4;
constexpr uint32_t kJpegReadSeekBack = 0x10;
constexpr uint32_t kJpegReadBuffered = 0x20;

struct JpegReadHandle {
    jpeg_decompress_struct cinfo;
    px::JpegErrorManager err;
    CPXIO* source;
    PXArray<unsigned char> scratch;
    uint32_t colourKind;
    uint32_t outputKind;
    uint32_t bitsPerPixel;
    uint8_t buffered;
};

namespace px {

// Bytes per pixel of an output kind.
uint32_t JpegOutputBytesPerPixel(uint32_t outputKind);

// The output kind for a colour kind, requested depth and flags; 0 when that
// depth cannot be delivered (message set to the refusal text).
uint32_t ChooseJpegOutputKind(uint32_t colourKind, uint32_t bitsPerPixel, uint32_t flags, const char** message);

// Header query. colourSpace, coding and resolution may be NULL; the other
// pointers must be valid. 9 for a libjpeg error.
bool GetJpegDims(CPXIO* source, uint32_t* width, uint32_t* height, uint32_t* bitsPerPixel, uint32_t* colourSpace,
                 uint32_t* coding, ResolutionInfo* resolution, OperationStatus& st);

// Line reader set-up: decodes the header and starts decompression; width
// and height receive the output size. NULL with 1 or 9.
JpegReadHandle* InitReadJpegLines(CPXIO* source, uint32_t* width, uint32_t* height, uint32_t bitsPerPixel,
                                  uint32_t flags, OperationStatus& st);
// The next row into row; rowIndex receives its index. 24 after the last
// row, 3 for a libjpeg error.
bool ReadNextJpegLine(JpegReadHandle* handle, uint8_t* row, uint32_t* rowIndex, OperationStatus& st);
// Finishes (3 when libjpeg fails, for example rows left unread) and frees.
bool DestroyReadJpegLines(JpegReadHandle* handle, OperationStatus& st);

}  // namespace px
