// Bodies of the GIF exports: the dimension query, the single-image reader,
// the frame-list reader and its queries, the single-image and animation
// writers, and the animation renderer. Each takes the OperationStatus of its
// export last and leaves its code there.
#pragma once

#include <windows.h>

#include <cstdint>

#include "core/io/cpxio.h"
#include "core/operation_status.h"
#include "formats/frame_records.h"

namespace px {

struct GifAnimationWriter;
struct GifRenderState;

// Kind codes of the GIF handles in the line-handle registry.
enum : uint32_t {
    kLineKindGifAnimationWriter = 0x47494657,
    kLineKindGifRender = 0x47494652,
};

// Flag bits of the writers beyond the common ones.
constexpr uint32_t kGifWriteInterlaced = 0x10;
constexpr uint32_t kGifWriteUserInput = 0x20;
constexpr uint32_t kGifWriteLocalTable = 0x40;
// Dimension query: report the logical screen's size instead of the first
// image's.
constexpr uint32_t kGifDimsScreen = 0x1;
// Renderer: stop after one pass.
constexpr uint32_t kGifRenderOnce = 0x1;

BOOL GetGifDims(CPXIO& source, uint32_t* width, uint32_t* height, uint32_t* bitsPerPixel, uint32_t* backgroundIndex,
                int32_t* transparentIndex, RGBQUAD* palette, uint32_t* interlaced, uint32_t flags,
                OperationStatus& st);
HGLOBAL ReadGif(CPXIO& source, uint32_t* width, uint32_t* height, int32_t* transparentIndex, RGBQUAD* palette,
                uint32_t flags, OperationStatus& st);
// Reads every image into the list (cleared first by the caller).
BOOL ReadMultiFrameGif(CPXIO& source, GifFrameList& list, OperationStatus& st);

uint32_t WriteGif(CPXIO& dest, const uint8_t* pixels, uint32_t width, uint32_t height, uint32_t rowBytes,
                  uint32_t backgroundIndex, int32_t transparentIndex, uint32_t bitsPerPixel, const RGBQUAD* palette,
                  uint32_t flags, OperationStatus& st);
GifAnimationWriter* InitWriteMultiframeGif(CPXIO& dest, uint32_t width, uint32_t height, uint32_t bitsPerPixel,
                                           const RGBQUAD* palette, uint32_t backgroundIndex, int32_t transparentIndex,
                                           uint32_t loopCount, int32_t loopSwitch, OperationStatus& st);
BOOL AddGifFrame(const void* handle, const uint8_t* pixels, uint32_t width, uint32_t height, uint32_t rowBytes,
                 uint32_t left, uint32_t top, uint32_t delay, int32_t transparentIndex, uint32_t bitsPerPixel,
                 const RGBQUAD* palette, uint32_t disposal, uint32_t flags, OperationStatus& st);
BOOL DestroyMultiGif(const void* handle, OperationStatus& st);

GifRenderState* InitGifRender(CPXIO& source, uint32_t* width, uint32_t* height, OperationStatus& st);
BOOL RenderNextGifFrame(const void* handle, uint8_t* rgba, uint32_t* delay, uint32_t flags, OperationStatus& st);
BOOL DestroyGifRender(const void* handle, OperationStatus& st);

}  // namespace px
