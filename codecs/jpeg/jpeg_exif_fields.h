// The two EXIF fields the JPEG code touches itself: the orientation of the
// first image directory (read to turn a decoded image upright) and the
// pixel dimensions of the EXIF directory (rewritten when a lossless
// transform changes the size). Both work on the payload of an APP1 segment
// that begins "Exif" and two zero bytes, followed by a TIFF block; every
// offset is checked against the payload before use.
#pragma once

#include <cstdint>

class CPXIO;

namespace px {

// True when payload is an EXIF APP1 payload ("Exif\0\0" and at least a
// TIFF header's worth of bytes after it).
bool IsExifPayload(const uint8_t* payload, uint32_t length);

// Tag 274 of the first image directory (SHORT or LONG, count 1); 0 when the
// payload holds none or is malformed.
uint32_t ExifOrientationOf(const uint8_t* payload, uint32_t length);

// The orientation of the first EXIF APP1 segment of a JPEG source, read
// from its start; 0 when there is none. The source's position is restored.
uint32_t ReadJpegExifOrientation(CPXIO* source);

// Rewrites tags 0xA002 and 0xA003 of the EXIF sub-directory as LONG values
// width and height, in the block's byte order. Leaves the payload unchanged
// (and returns false) when the header, directory offsets or entries do not
// check out, or the sub-directory has fewer than 2 entries.
bool UpdateExifPixelDimensions(uint8_t* payload, uint32_t length, uint32_t width, uint32_t height);

}  // namespace px
