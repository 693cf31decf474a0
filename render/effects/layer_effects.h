// Layer-style effects: the drop shadow (a new, larger image), the emboss of
// a height map, inner and outer glows round the opaque part of an RGBA
// image, and the shaded and solid bevels. Built from the Gaussian blur, the
// lookup tables and the overlay engine; the emboss and the bevels have loops
// of their own. Colours are 0x00BBGGRR words whose low byte goes to byte 0
// of a pixel (and, where a pixel has alpha, whose top byte is the alpha).
// Each body takes the status last and returns true on success.
#pragma once

#include <windows.h>

#include <cstdint>

#include "core/operation_status.h"

namespace px {

// The sizes and offsets of a drop shadow. The angle is in degrees, already
// brought into 0..359.
struct DropShadowLayout {
    uint64_t resultWidth;
    uint64_t resultHeight;
    uint32_t kernelSize;
    double sigma;
    int64_t offsetX;  // the shadow's offset to the right of the image
    int64_t offsetY;  // ... and upward
};
DropShadowLayout DropShadowGeometry(uint32_t width, uint32_t height, int64_t distance, int32_t softness,
                                    int32_t angle);

// A new zero-filled global block of resultWidth x resultHeight pixels of
// `channels` bytes (rows packed) holding the image over its shadow; the
// caller frees it with GlobalFree. Flags: with 4 channels any bit makes the
// shadow the blurred alpha of the image (bit 1: coloured, else black);
// otherwise the shadow is a blurred rectangle over the background colour.
// The angle is in degrees (any value, taken modulo 360); a negative distance
// casts the shadow the other way.
bool DropShadow(const uint8_t* image, uint32_t width, uint32_t height, uint32_t channels, uint32_t stride,
                uint8_t** result, uint32_t* resultWidth, uint32_t* resultHeight, int32_t distance, int32_t softness,
                uint32_t backgroundColour, uint32_t shadowColour, int32_t angle, POINT* imagePosition,
                POINT* shadowPosition, uint32_t flags, OperationStatus& st);

// The fast emboss of a height map into 3-byte pixels, lit from azimuth and
// elevation (radians); the texture (3-byte pixels) is shaded when given,
// and where a mask is given its 0 bytes copy the texture unshaded. Flags
// bit 0: shade by (texture * shade) >> 7 (capped), bit 1: write the border
// too, repeating the edge rows and columns. Raises the depth; progress per
// row.
bool EmbossImage(const uint8_t* heightMap, uint32_t width, uint32_t height, uint32_t heightStride, double azimuth,
                 double elevation, uint32_t depth, const uint8_t* texture, uint32_t textureStride,
                 uint8_t* destination, uint32_t destinationStride, const uint8_t* mask, uint32_t maskStride,
                 uint32_t flags, OperationStatus& st);

// Glows of RGBA images in place: a blur of the (inverted, for the inner
// glow) alpha of size / 2.5, shaped by the table (256 entries; NULL: the
// built-in curve) and laid on at the opacity (clamped to 0..1).
bool InnerGlowRGBA(uint8_t* image, uint32_t width, uint32_t height, uint32_t stride, uint32_t size, double opacity,
                   uint32_t colour, const uint8_t* table, OperationStatus& st);
bool OuterGlowRGBA(uint8_t* image, uint32_t width, uint32_t height, uint32_t stride, uint32_t size, double opacity,
                   uint32_t colour, const uint8_t* table, OperationStatus& st);

// Scales the pixels of bands of bevelSize along the four edges by the
// edge's level / 100 (levels 0..255, softened by a blur of softness / 100);
// flags bit 0 with 4 channels keeps the alpha. Raises the depth; progress
// per row.
bool ShadeBevelEdge(uint8_t* image, uint32_t width, uint32_t height, uint32_t stride, uint32_t bevelSize,
                    uint32_t channels, uint32_t flags, double leftLevel, double topLevel, double rightLevel,
                    double bottomLevel, double softness, OperationStatus& st);

// A one-pixel frame of 3-byte pixels: the top row and left column light, the
// bottom row and right column dark, drawn top, bottom, left, right.
bool SolidBevelEdgeRGB(uint8_t* image, uint32_t width, uint32_t height, uint32_t stride, uint32_t lightColour,
                       uint32_t darkColour, OperationStatus& st);

}  // namespace px
