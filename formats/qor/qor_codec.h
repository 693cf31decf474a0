// Bodies of the QOR exports: dimensions, palette, the texts of the last file
// read, whole-image and line readers and writers over data sources and
// destinations. Each takes the OperationStatus of its export last.
#pragma once

#include <windows.h>

#include <cstdint>

#include "core/io/cpxio.h"
#include "core/operation_status.h"

namespace px {

struct QorLineReader;
struct QorLineWriter;

constexpr uint32_t kLineKindQorReader = 0x514F5201;
constexpr uint32_t kLineKindQorWriter = 0x514F5202;

BOOL GetQorDims(CPXIO& source, uint32_t* width, uint32_t* height, uint32_t* bitsPerPixel, const char* password,
                OperationStatus& st);
BOOL GetQorPalette(CPXIO& source, const char* password, uint32_t* paletteCount, RGBQUAD* palette,
                   OperationStatus& st);
uint32_t GetQorInputTagCount();
BOOL GetQorInputTag(uint32_t index, HGLOBAL* data, uint32_t* size, OperationStatus& st);

HGLOBAL ReadQorImage(CPXIO& source, uint32_t* width, uint32_t* height, const char* password, uint32_t outputBytes,
                     RGBQUAD* palette, uint32_t flags, OperationStatus& st);
QorLineReader* InitReadQorLines(CPXIO& source, uint32_t* width, uint32_t* height, uint32_t outputBytes,
                                RGBQUAD* palette, const char* password, OperationStatus& st);
BOOL ReadNextQorLine(const void* handle, uint8_t* row, uint32_t* rowIndex, OperationStatus& st);
BOOL DestroyReadQorLines(const void* handle, OperationStatus& st);

struct QorWriteOptions {
    uint32_t rowsPerStrip = 20;
    uint32_t filters = 0;
    uint32_t paletteCount = 0;
    const RGBQUAD* palette = nullptr;
    const char* password = nullptr;
    const uint8_t* const* texts = nullptr;
    const uint32_t* textLengths = nullptr;
    uint32_t textCount = 0;
    uint32_t flags = 0;
};

// The destination's size after writing, or 0.
uint32_t WriteQorImage(CPXIO& dest, const uint8_t* pixels, uint32_t width, uint32_t height, uint32_t bitsPerPixel,
                       uint32_t rowBytes, const QorWriteOptions& options, OperationStatus& st);
QorLineWriter* InitWriteQorLines(CPXIO& dest, uint32_t width, uint32_t height, uint32_t bytesPerPixel,
                                 const QorWriteOptions& options, OperationStatus& st);
BOOL WriteNextQorLine(const void* handle, const uint8_t* row, OperationStatus& st);
// FALSE with the finish's code (24 for missing rows).
BOOL DestroyWriteQorLines(const void* handle, OperationStatus& st);

}  // namespace px
