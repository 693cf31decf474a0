// The EXIF field the lossless transforms rewrite in place: the pixel
// dimensions of the EXIF directory, in the payload of an APP1 segment that
// begins "Exif" and two zero bytes, followed by a TIFF block. Every offset
// is checked against the payload before use.
#pragma once

#include <cstdint>

namespace px {

// True when payload is an EXIF APP1 payload ("Exif\0\0" and at least a
// TIFF header's worth of bytes after it).
bool IsExifPayload(const uint8_t* payload, uint32_t length);

// Rewrites tags 0xA002 and 0xA003 of the EXIF sub-directory as LONG values
// width and height, in the block's byte order. Leaves the payload unchanged
// (and returns false) when the header, directory offsets or entries do not
// check out, or the sub-directory has fewer than 2 entries.
bool UpdateExifPixelDimensions(uint8_t* payload, uint32_t length, uint32_t width, uint32_t height);

}  // namespace px
