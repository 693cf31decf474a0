// Bodies of the ZEV exports: the per-thread identifier, texts and tags, the
// whole-image and line readers and writers over data sources and
// destinations. Each takes the OperationStatus of its export last and leaves
// the library code there.
#pragma once

#include <windows.h>

#include <cstdint>

#include "core/io/cpxio.h"
#include "core/operation_status.h"

namespace px {

struct ZevLineReader;
struct ZevLineWriter;

// Kind codes of the ZEV line handles.
constexpr uint32_t kLineKindZevReader = 0x5A455601;
constexpr uint32_t kLineKindZevWriter = 0x5A455602;

// The thread's ZEV settings.
BOOL AddZevOutputTag(const char* tagId, const uint8_t* data, uint32_t size, OperationStatus& st);
void ClearZevOutputTags();
void SetZevOutputInfo(const char* text1, const char* text2, const uint8_t* info);
BOOL MakeZevIdBody(const char* text1, const char* text2, uint8_t* id, OperationStatus& st);
void GetZevInputInfo(char* text1, char* text2, uint8_t* info);
uint32_t GetZevInputTagCount();
// TRUE with a block of the tag's data; FALSE without a record for an index
// out of range or a tag without data, with 1 when the block cannot be made.
BOOL GetZevInputTag(uint32_t index, char* tagId, HGLOBAL* data, uint32_t* size, OperationStatus& st);

// Readers.
BOOL GetZevId(CPXIO& source, uint8_t* id, OperationStatus& st);
BOOL GetZevDims(CPXIO& source, uint32_t* width, uint32_t* height, uint32_t* bitsPerPixel, const char* password,
                OperationStatus& st);
BOOL GetZevPalette(CPXIO& source, const char* password, uint32_t* colourCount, RGBQUAD* palette, OperationStatus& st);
HGLOBAL ReadZevImage(CPXIO& source, uint32_t* width, uint32_t* height, uint32_t bitsPerPixel, RGBQUAD* palette,
                     const char* password, uint32_t flags, OperationStatus& st);
ZevLineReader* InitReadZevLines(CPXIO& source, uint32_t* width, uint32_t* height, uint32_t bitsPerPixel,
                                RGBQUAD* palette, const char* password, OperationStatus& st);
BOOL ReadNextZevLine(const void* handle, uint8_t* row, OperationStatus& st);
BOOL DestroyReadZevLines(const void* handle, OperationStatus& st);

// Writers. The whole-image writer returns the destination's size, 0 on failure.
uint32_t WriteZevImage(CPXIO& dest, const uint8_t* pixels, uint32_t width, uint32_t height, uint32_t rowBytes,
                       const char* password, uint32_t cipherMode, uint32_t bitsPerPixel, const RGBQUAD* palette,
                       uint32_t flags, OperationStatus& st);
ZevLineWriter* InitWriteZevLines(CPXIO& dest, uint32_t width, uint32_t height, const RGBQUAD* palette,
                                 uint32_t bitsPerPixel, const char* password, uint32_t cipherMode, uint32_t flags,
                                 OperationStatus& st);
BOOL WriteNextZevLine(const void* handle, const uint8_t* row, OperationStatus& st);
// FALSE with 24 when fewer rows than the height were written.
BOOL DestroyWriteZevLines(const void* handle, OperationStatus& st);

}  // namespace px
