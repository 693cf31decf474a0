// Segmented colourisation: an RGB image reduced to at most 256 colours by
// the colour-cube quantiser and mapped to palette indices without
// dithering, then redrawn colour by colour from the rarest to the most
// common, each colour's region cleaned by a one-bit operation first.
//
// Colour order: the indices sorted by increasing pixel count, equal counts
// in increasing index order (a stable sort), so indices no pixel takes come
// first; the destination starts filled with the first of them. Each colour
// k then sets dst = k wherever its cleaned mask is set, so later (more
// common) colours overwrite earlier ones where their masks overlap.
//
// Cleanups: 0 the one-bit median with the window elementKind | 1 (window 1
// leaves each mask as it is); 1 closing, 2 hit-or-miss with the element
// and its complement, 3 boundary, each with the structuring element of
// elementKind (kinds above 11 act as 0).
#pragma once

#include <windows.h>

#include <cstdint>

#include "core/operation_status.h"

namespace px {

constexpr uint32_t kSegmentElementKinds = 12;
constexpr uint32_t kSegmentElementMaxSize = 15;

// Writes the size x size structuring element of a kind (above 11: kind 0),
// 1 inside and 0 outside, row by row, into element (room for 15 x 15
// entries); returns the size.
int32_t SegmentStructuringElement(uint32_t elementKind, int32_t* element);

}  // namespace px

// src: 3-byte pixels compared with the palette's red, green, blue; dst one
// index per pixel; palette receives min(paletteSize, 256) entries. flags are
// not read. Raises the operation depth for its run (the services it calls
// report nothing) and reports (i, n) after each of the n colours.
// PX_ERR_BADARG for a NULL src, dst or palette, a zero size, a paletteSize
// of 0 or a cleanup above 3; PX_ERR_OUTOFMEMORY; PX_ERR_CANCELLED (dst keeps
// the colours drawn); a failure of the quantiser or of a mask operation
// ends the call with its code.
bool SegmentedColorizeRGB(const uint8_t* src, uint32_t width, uint32_t height, uint32_t srcStride, uint8_t* dst,
                          uint32_t dstStride, RGBQUAD* palette, uint32_t paletteSize, uint32_t cleanup,
                          uint32_t elementKind, uint32_t flags, OperationStatus& st);
