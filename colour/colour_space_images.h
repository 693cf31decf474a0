// Whole-image colour-space conversions: each builds the converter or chain
// that its conversion needs and runs the image converter with the caller's
// flags. Images have three channels (RgbToXyzImage takes the source's count
// and XyzToRgbImage the destination's, at least 3); strides count samples
// of the buffer's own type. Flags bits 0x600 choose the sample type where a
// conversion has more than one; bit 0x100000 keeps the work on the calling
// thread; bit 0 chooses HSV instead of HSL (RgbToHslImage, HslToRgbImage)
// and Luv instead of Lab (RgbToLchImage, LchToRgbImage).
//
// whitePoint: 3 doubles or NULL (D65); matrix: 9 doubles row-major or NULL
// (the built-in D50-adapted sRGB matrix of that direction); companding 1
// sRGB, 2 L*, 3 gamma, otherwise none. With the defaults RGB white is not
// Lab (100, 0, 0).
//
// The 16-bit HSL form is H in hundredths of a degree and S, L in
// ten-thousandths (a grey's hue of -1 becomes 0); the 16-bit HSV form takes
// the same H and S and V times 257, so every byte value comes back.
#pragma once

#include <cstdint>

#include "core/operation_status.h"

namespace px {

bool RgbToHslImage(const void* src, uint32_t width, uint32_t height, uint32_t srcStride, void* dst,
                   uint32_t dstStride, uint32_t flags, OperationStatus& st);
bool HslToRgbImage(const void* src, uint32_t width, uint32_t height, uint32_t srcStride, uint8_t* dst,
                   uint32_t dstStride, uint32_t flags, OperationStatus& st);
bool RgbToYccImage(const void* src, uint32_t width, uint32_t height, uint32_t srcStride, void* dst,
                   uint32_t dstStride, uint32_t flags, OperationStatus& st);
bool YccToRgbImage(const void* src, uint32_t width, uint32_t height, uint32_t srcStride, uint8_t* dst,
                   uint32_t dstStride, uint32_t flags, OperationStatus& st);
bool RgbToXyzImage(const void* src, uint32_t width, uint32_t height, uint32_t srcChannels, uint32_t srcStride,
                   double* dst, uint32_t dstStride, const double* matrix, int32_t companding, double gamma,
                   uint32_t flags, OperationStatus& st);
bool XyzToRgbImage(const double* src, uint32_t width, uint32_t height, uint32_t srcStride, void* dst,
                   uint32_t dstChannels, uint32_t dstStride, const double* matrix, int32_t companding, double gamma,
                   uint32_t flags, OperationStatus& st);

// XYZ and Lab or Luv, with a white point.
enum class CieSpace { Lab, Luv };
bool XyzToCieImage(CieSpace space, const double* src, uint32_t width, uint32_t height, uint32_t srcStride,
                   double* dst, uint32_t dstStride, const double* whitePoint, uint32_t flags, OperationStatus& st);
bool CieToXyzImage(CieSpace space, const double* src, uint32_t width, uint32_t height, uint32_t srcStride,
                   double* dst, uint32_t dstStride, const double* whitePoint, uint32_t flags, OperationStatus& st);

// Lab or Luv to LCH (toPolar) and back.
bool LchImage(bool toPolar, const double* src, uint32_t width, uint32_t height, uint32_t srcStride, double* dst,
              uint32_t dstStride, uint32_t flags, OperationStatus& st);

// RGB (bytes, or 16-bit with 0x200) to Lab, Luv or LCH and back.
enum class RgbCieTarget { Lab, Luv, Lch };
bool RgbToCieImage(RgbCieTarget target, const void* src, uint32_t width, uint32_t height, uint32_t srcStride,
                   double* dst, uint32_t dstStride, const double* whitePoint, const double* matrix,
                   int32_t companding, double gamma, uint32_t flags, OperationStatus& st);
bool CieToRgbImage(RgbCieTarget source, const double* src, uint32_t width, uint32_t height, uint32_t srcStride,
                   void* dst, uint32_t dstStride, const double* whitePoint, const double* matrix,
                   int32_t companding, double gamma, uint32_t flags, OperationStatus& st);

}  // namespace px
