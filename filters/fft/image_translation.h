// The whole-pixel shift between two one-channel 8-bit images by phase
// correlation: both are padded with zeros to a common power-of-two size
// (each side at least 4), transformed, their normalised cross-power is
// transformed back and the largest correlation magnitude gives the shift.
#pragma once

#include <cstdint>

#include "core/img_buf.h"
#include "core/operation_status.h"

namespace px {

// Flags bit 0: fade each image with the Hamming window (over its own size)
// before it is transformed.
constexpr uint32_t kTranslationHammingWindow = 1;

// The shift (dx, dy) such that image1(x, y) = image2(x - dx, y - dy), with
// -W/2 < dx <= W/2 and -H/2 < dy <= H/2 for the padded size W x H; the
// first of equal maxima wins. Every output is 0 after a failure:
// PX_ERR_BADARG for NULL data or sizes without a grid (2^31 and more, or
// a grid past the global block limit), PX_ERR_OUTOFMEMORY for storage.
bool FindImageTranslation(const CPXImgBufExternConst<unsigned char>& view1,
                          const CPXImgBufExternConst<unsigned char>& view2, double* peakX, double* peakY,
                          double* peakValue, int32_t* dx, int32_t* dy, uint32_t flags, OperationStatus& st);

}  // namespace px
