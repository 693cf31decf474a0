// Cell and neighbourhood effects: ASCII art of a grey image, halftone,
// mosaic (each built on the typed resize: shrink to one sample per cell,
// then enlarge or render) and oil paint (a sliding per-level histogram).
// Each body raises the operation depth for its whole run, so the services
// it calls stay silent; only oil paint reports progress (row, height).
#pragma once

#include <cstdint>

#include "core/operation_status.h"

namespace px {

// The ramp used when the caller gives none: dense to sparse.
extern const char kAsciiDefaultRamp[];

// Writes `rows` lines of `columns` ramp characters, each ended by a line
// feed, then a NUL: (columns + 1) * rows + 1 bytes. ramp NULL: the default.
bool AsciiizeGrayscaleImage(const uint8_t* gray, uint32_t width, uint32_t height, uint32_t stride, char* text,
                            uint32_t columns, uint32_t rows, const char* ramp, OperationStatus& st);

// 3-byte pixels shrunk to cells of cellSize, dithered to black and white and
// enlarged again (bilinearly when smooth is non-zero, else in whole cells).
bool HalftoneImage(uint8_t* image, uint32_t width, uint32_t height, uint32_t bytesPerPixel, uint32_t stride,
                   uint32_t cellSize, uint32_t smooth, OperationStatus& st);

// 1-, 3- or 4-byte pixels: blocks of cellSize take their mean colour.
bool MosaicImage(uint8_t* image, uint32_t width, uint32_t height, uint32_t bytesPerPixel, uint32_t stride,
                 uint32_t cellSize, OperationStatus& st);

// Flags of OilPaintRGB.
constexpr uint32_t kOilPaintBlendRunnerUp = 0x1u;   // blend the two leading levels
constexpr uint32_t kOilPaintEqualize = 0x2u;        // equalise the grey plane first
constexpr uint32_t kOilPaintFullRecount = 1u << 29;  // recount the window for every pixel

// Each 3-byte destination pixel takes the mean colour of the most frequent
// brightness level (0..levels, levels capped at 255) among the source pixels
// within `radius` of it.
bool OilPaintRGB(const uint8_t* src, uint32_t width, uint32_t height, uint32_t srcStride, uint8_t* dst,
                 uint32_t dstStride, uint32_t radius, uint32_t levels, uint32_t flags, OperationStatus& st);

}  // namespace px
