// The median-cut RGBA quantiser: a 32-bit image with alpha to an 8-bit
// palette image whose palette entries carry alpha.
//
// The distinct four-byte pixel values are counted in a hash of 20023
// buckets; while more than 32767 remain, every sample of a private copy is
// reduced to half the depth (maxval 255, 127, 63, ...). The colour set is
// split at the pixel-weighted median of its widest channel until it has the
// wanted number of boxes; each box's weighted mean is a palette entry. The
// entries that are not fully opaque come first in the palette, the opaque
// ones fill it from the end. Every pixel maps to its nearest entry (sum of
// the four squared differences, the lowest index on ties), optionally with
// Floyd-Steinberg diffusion on serpentine rows whose first errors are drawn
// from the thread's generator, seeded from the clock.
#pragma once

#include <windows.h>

#include <cstdint>

#include "core/operation_status.h"

namespace px {

// colors outside 1..256 is taken as the nearest of the two; *colorsOut
// (when not NULL) receives the palette size used. flags bit 0: pixels
// stored B, G, R, A (the palette's red and blue are exchanged, the mapping
// is unchanged). PX_ERR_BADARG for NULL images or palette or a source
// stride shorter than width * 4, PX_ERR_OUTOFMEMORY, PX_ERR_CANCELLED
// (progress after each mapped row; the body raises the operation depth).
bool QuantizeRGBAMedianCut(const uint8_t* src, uint32_t width, uint32_t height, uint32_t srcStride, uint8_t* dst,
                           uint32_t dstStride, uint32_t colors, RGBQUAD* palette, uint32_t dither,
                           uint32_t* colorsOut, uint32_t flags, OperationStatus& st);

// The seed of the diffusion's start errors; the clock unless a test sets
// its own source.
using SeedSource = uint32_t (*)();
extern SeedSource gMedianCutSeedSource;

}  // namespace px
