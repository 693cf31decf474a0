// Polygon fills: the spans of the scan converter drawn into a 1-bit image
// (bits set or cleared), an image of 1, 3 or 4 bytes per pixel (a solid
// colour, a tiled pattern, the colour blended at an opacity with palette
// matching on 1-byte images, or an anti-aliased fill through a supersampled
// mask) and an image of 16-bit samples with 1, 3 or 4 channels. Concave and
// self-intersecting polygons fill by the even-odd rule. Everything runs on
// the calling thread; only the 1-bit fill reports progress (one step per
// span).
#pragma once

#include <windows.h>

#include <cstdint>

#include "core/operation_status.h"
#include "geometry/scan_convert.h"

struct PolygonBounds {
    double left;
    double top;
    double right;
    double bottom;
};

// The polygon's bounding box clamped to the image (minima start at width
// and height, maxima at 0).
void GetPolygonBounds(uint32_t width, uint32_t height, const PolygonVertex* vertices, uint32_t count,
                      PolygonBounds* bounds);

bool FillPolygon1Bit(uint8_t* image, uint32_t width, uint32_t height, uint32_t stride, const PolygonVertex* vertices,
                     uint32_t count, uint32_t value, uint32_t flags, OperationStatus& st);

// Flags: bit 0 blend at the opacity (not with a pattern), bit 1 exchange the
// first and third colour bytes, bit 2 anti-aliased (pattern and palette not
// used), bit 3 with bit 2: 16 samples a pixel along each axis instead of 4.
bool FillPolygonImage(uint8_t* image, uint32_t width, uint32_t height, uint32_t bytesPerPixel, uint32_t stride,
                      const PolygonVertex* vertices, uint32_t count, const uint8_t* pattern, uint32_t patternWidth,
                      uint32_t patternHeight, uint32_t patternStride, uint32_t colour, double opacity,
                      const RGBQUAD* palette, uint32_t paletteCount, uint32_t flags, OperationStatus& st);

// The anti-aliased form, called by FillPolygonImage with its bounds.
bool FillPolygonAntialiased(uint8_t* image, uint32_t width, uint32_t height, uint32_t bytesPerPixel, uint32_t stride,
                            const PolygonVertex* vertices, uint32_t count, uint32_t colour, double opacity,
                            uint32_t flags, const PolygonBounds& bounds, OperationStatus& st);

// stride in samples; colour four samples; flags bit 0 blend at the opacity
// (clamped to 0..1), bit 1 exchange colour[0] and colour[2].
bool FillPolygonImage16(uint16_t* image, uint32_t width, uint32_t height, uint32_t channels, uint32_t stride,
                        const PolygonVertex* vertices, uint32_t count, const uint16_t* colour, double opacity,
                        uint32_t flags, OperationStatus& st);
