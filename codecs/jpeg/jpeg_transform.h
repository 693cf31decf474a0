// Lossless JPEG transforms: flips, transposition, quarter turns and crops
// done on the DCT coefficient blocks of a file (libjpeg's coefficient
// interface), so that no quality is lost; and the probes of a source's MCU
// size and of whether a transform keeps every edge pixel.
#pragma once

#include <cstdint>

#include "core/thread_state.h"

class CPXIO;

namespace px {

// Transform codes of the block operations (not the export codes).
enum JpegTransformCode : uint32_t {
    kJpegXformNone = 0,
    kJpegXformFlipH = 1,
    kJpegXformFlipV = 2,
    kJpegXformTranspose = 3,
    kJpegXformTransverse = 4,
    kJpegXformRot90 = 5,
    kJpegXformRot180 = 6,
    kJpegXformRot270 = 7,
};

// Export codes: 1 flip h, 2 flip v, 3 transverse, 4 transpose, 5 to 7 the
// quarter and half turns, 8 crop; anything else is a plain copy.
constexpr uint32_t kJpegExportCrop = 8;
// Flag bits above the code byte.
constexpr uint32_t kJpegXformGray = 0x100;
constexpr uint32_t kJpegXformNoTrim = 0x200;
constexpr uint32_t kJpegXformProgressive = 0x400;

// Set codes of the crop fields.
enum JpegCropSet : uint32_t { kJpegCropUnset = 0, kJpegCropPositive = 1, kJpegCropFromFarEdge = 2 };

struct JpegTransformRequest {
    uint32_t transform = kJpegXformNone;
    uint8_t trim = 1;
    uint8_t forceGray = 0;
    uint8_t crop = 0;
    uint8_t progressive = 0;
    uint32_t cropWidth = 0, cropWidthSet = kJpegCropUnset;
    uint32_t cropHeight = 0, cropHeightSet = kJpegCropUnset;
    uint32_t cropX = 0, cropXSet = kJpegCropUnset;
    uint32_t cropY = 0, cropYSet = kJpegCropUnset;
};

// The block transform of an export code.
uint32_t JpegTransformOfExportCode(uint32_t code);

// The request of px6_JPGTransform's flags (code in the low byte; code 8
// takes the crop rectangle x, y, width, height, a negative x or y measured
// from the far edge).
JpegTransformRequest MakeJpegTransformRequest(uint32_t flags, bool crop, int32_t x, int32_t y, uint32_t width,
                                              uint32_t height);

// Image size and MCU size of a source's header (9 when unreadable).
bool GetJpegMcuSize(CPXIO* source, uint32_t* imageWidth, uint32_t* imageHeight, uint32_t* mcuWidth,
                    uint32_t* mcuHeight, OperationStatus& st);

// True when the transform of an export code loses no edge pixels on an
// image of w x h with MCU mw x mh (an image within one MCU always does).
bool IsPerfectJpegTransform(uint32_t exportCode, uint32_t w, uint32_t h, uint32_t mw, uint32_t mh);

// Runs a transform from source to dest. 9 for a libjpeg failure or a bad
// crop, 14 when the progress callback cancelled (the destination then still
// holds a complete file); false in both cases.
bool TransformJpeg(CPXIO* source, CPXIO* dest, const JpegTransformRequest& request, OperationStatus& st);

}  // namespace px
