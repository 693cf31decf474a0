// The TIFF writer: a libtiff handle kept open on a data destination, the
// tags of one page (per depth and common to every page) and the operation
// record that the writing exports make on the stack.
#pragma once

#include <tiffio.h>

#include <windows.h>

#include <cstdint>

#include "core/thread_state.h"
#include "px6/px6_resolution.h"

class CPXIO;

struct PXTiffWriter {
    TIFF* handle = nullptr;
    CPXIO* destination = nullptr;  // the caller's, not owned
    uint32_t line = 0;             // next row of line-by-line writing
    uint32_t height = 0;
    uint32_t width = 0;
    uint32_t stride = 0;
    uint32_t bitsPerPixel = 0;
    uint8_t tiled = 0;
    uint32_t flags = 0;
};

namespace px {
// Writer flags.
constexpr uint32_t kTiffWriteAppend = 0x1;
constexpr uint32_t kTiffWriteGray = 0x2;
constexpr uint32_t kTiffWriteBottomUp = 0x4;
constexpr uint32_t kTiffWriteSwapRB = 0x8;
constexpr uint32_t kTiffWriteCmyk = 0x10;
constexpr uint32_t kTiffWriteMinIsBlack = 0x20;
constexpr uint32_t kTiffWritePredictor = 0x40;
constexpr uint32_t kTiffWriteTiles = 0x80;

// Depths a page can be written at.
bool IsTiffWriteDepth(uint32_t bitsPerPixel);
// True while the pointer is a writer made by CreateTiffWriter and not yet
// destroyed.
bool IsLiveTiffWriter(const PXTiffWriter* writer);
// The Software text written when the thread set none.
const char* DefaultTiffSoftwareText();
}  // namespace px

// The operation record of the writer exports: the error slot, the page
// resolution in whole numbers and the 8-bit to 16-bit colour-map table.
struct TiffWriteOp {
    explicit TiffWriteOp(const ResolutionInfo* resolution = nullptr);
    void SetResolution(const ResolutionInfo* resolution);

    OperationStatus status;
    int32_t resolutionX = 1;
    int32_t resolutionY = 1;
    uint32_t resolutionUnit = 1;
    uint16_t colorTable[256];
};

// Makes a writer on a valid destination and opens libtiff on it ("a" with
// flags bit 0, else "wW"). Errors: 1 no memory, 20 libtiff refused.
PXTiffWriter* CreateTiffWriter(CPXIO* destination, uint32_t flags, OperationStatus& st);

// Sets up a page: the depth's tags and the common tags. A zero width or
// height gives 5 and leaves the writer as it was; a depth outside the table
// gives 5 and destroys the writer (callers test the depth first).
BOOL InitTiffWriter(TiffWriteOp& op, PXTiffWriter* writer, uint32_t width, uint32_t height, const RGBQUAD* palette,
                    uint32_t bitsPerPixel, uint32_t compression, const ResolutionInfo* resolution, uint32_t flags);

// The depth's tags; false for a depth outside the table.
bool SetTiffDepthTags(TiffWriteOp& op, TIFF* tif, uint32_t bitsPerPixel, const RGBQUAD* palette,
                      uint32_t compression, uint32_t flags);
// The tags every page carries (size, orientation, resolution, Software,
// strips or tiles, the thread's metadata blocks).
void SetTiffCommonTags(TiffWriteOp& op, TIFF* tif, uint32_t width, uint32_t height, uint32_t compression,
                       uint32_t flags);

// Closes the handle (which writes a pending directory) and frees the writer.
bool DestroyTiffWriter(PXTiffWriter* writer);
