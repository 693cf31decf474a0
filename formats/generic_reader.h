// The generic image reader: recognises a file's format from its data (then
// from its name's extension), checks it with the format's dimension query,
// reads it with the format's own exported reader and converts the result
// into 24-bit RGB, 32-bit RGBA or 1-bit rows, or hands back the format's
// packed DIB. It reads no format itself.
#pragma once

#include <windows.h>

#include <cstdint>

#include "core/io/cpxio.h"
#include "core/operation_status.h"
#include "core/thread_state.h"

namespace px {

// The formats the reader knows, in the order of its table.
enum class GenericFormat : uint32_t {
    kJpeg = 0,
    kBmp = 1,
    kGif = 2,
    kPcx = 3,
    kPng = 4,
    kTiff = 5,
    kTga = 6,
    kWmf = 7,
    kEmf = 8,
    kPsd = 9,
    kWbmp = 10,
    kQor = 11,
    kQorWithPassword = 12,
    kPhotoCd = 13,
    kPbm = 14,
    kPgm = 15,
    kPpm = 16,
    kUnknown = 17,
};

// The format of a px6_GuessFileType code; kUnknown for a code of no format.
GenericFormat FormatOfFileType(int32_t fileType);
// The format of a file name's extension (from its last '.', without regard
// to case); kUnknown when there is none or it is of no format.
GenericFormat FormatOfExtension(const char* name);

// The state of one generic read. While it lives, the thread's file-read
// allocation callbacks are cleared, so that every block a format reader
// makes comes from zero-filled global memory; they are put back when it
// ends, on every path.
class CPXGenericReadBase {
public:
    CPXGenericReadBase();
    virtual ~CPXGenericReadBase();
    CPXGenericReadBase(const CPXGenericReadBase&) = delete;
    CPXGenericReadBase& operator=(const CPXGenericReadBase&) = delete;

    // Frees the result block and clears its description.
    void Reset();
    // The result block, which then belongs to the caller.
    HGLOBAL Release();

    uint32_t error = 0;
    HGLOBAL block = nullptr;
    uint32_t bitsPerPixel = 0;
    uint32_t height = 0;
    uint32_t width = 0;
    RGBQUAD palette[256] = {};
    bool applyOrientation = true;  // JPEG images are turned by their EXIF orientation

private:
    FileReadAllocCallbacks saved_;
};

// The result modes of px6_ReadImage.
constexpr uint32_t kGenericModeRgba = 1;
constexpr uint32_t kGenericModeDib = 2;
constexpr uint32_t kGenericModeOneBit = 3;

// Body of px6_ReadImage: the block in the layout of `mode` (any other mode
// than 1, 2 and 3 gives 24-bit RGB), its size in *width and *height (taken
// from the DIB's header in mode 2). flags bit 0: JPEG images as stored.
HGLOBAL ReadImageAnyFormat(CPXIO* source, uint32_t* width, uint32_t* height, uint32_t mode, uint32_t flags,
                           OperationStatus& st);

}  // namespace px
