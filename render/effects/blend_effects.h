// Effects that blend an image with a blurred or filtered copy of itself: the
// contrast mask and the gauze, and the byte blends of the contrast mask.
#pragma once

#include <cstdint>

#include "core/operation_status.h"

namespace px {

// The contrast mask's byte blends of a mask byte a and an image byte b, in
// integer arithmetic with truncating divisions.
inline uint8_t SoftLightByte(uint32_t a, uint32_t b) {
    const uint32_t p = a * b / 255;
    const uint32_t s = 255 - (255 - a) * (255 - b) / 255;
    return static_cast<uint8_t>(p + (s - p) * b / 255);
}

inline uint8_t OverlayByte(uint32_t a, uint32_t b) {
    if (b < 128) return static_cast<uint8_t>(a * b / 128);
    return static_cast<uint8_t>(255 - (255 - a) * (255 - b) / 128);
}

// 65,536-entry tables of the two blends, indexed a * 256 + b.
const uint8_t* SoftLightTable();
const uint8_t* OverlayTable();

// In place: bytes 0..2 of each pixel blended with 255 - (blurred grey); mode
// 0 soft light, 1 overlay, any other mode leaves the image unchanged after
// the blur. A fourth byte is not touched.
bool ContrastMaskImage(uint8_t* image, uint32_t width, uint32_t height, uint32_t bytesPerPixel, uint32_t stride,
                       uint32_t mode, double sigma, OperationStatus& st);

// dst = the blurred src, then by mode: 0 sharpened grey laid over, 1 the
// same through the highlight curve, 2..4 src laid over (normal, lighten,
// darken); any other mode keeps the blur alone.
bool GauzyImage(const uint8_t* src, uint32_t width, uint32_t height, uint32_t bytesPerPixel, uint32_t srcStride,
                uint8_t* dst, uint32_t dstStride, double softness, double detail, double opacity, uint32_t mode,
                OperationStatus& st);

// dst = overlay (mode 24) of the vivid-light (mode 31) blend of src with the
// bilateral-filtered inverse of src, laid over a copy of src. 3 channels.
// Raises no depth: its services report their own runs.
bool EnhanceDetails(const uint8_t* src, uint32_t width, uint32_t height, uint32_t channels, uint32_t srcStride,
                    uint8_t* dst, uint32_t dstStride, int32_t windowSize, double sigma, OperationStatus& st);

// dst = src darkened (flags bit 1: lightened) by its blurred grey, the grey
// stretched first with flags bit 0. Progress (0..5, 6) after its six steps.
bool WatercolorTintRGB(const uint8_t* src, uint32_t width, uint32_t height, uint32_t srcStride, uint8_t* dst,
                       uint32_t dstStride, double amount, uint32_t flags, OperationStatus& st);

// The gauze's highlight curve for a strength 0..0.2.
void GauzeCurve(double strength, uint8_t curve[256]);

}  // namespace px
