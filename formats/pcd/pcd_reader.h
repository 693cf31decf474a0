// The Photo CD reader: image packs (one image at resolutions 1 to 6) and
// overview files (a 192 x 128 thumbnail of every image). Results are 24-bit
// R, G, B rows, top-down, turned upright by the rotation attribute, or a
// packed 24-bit DIB. The generic reader calls ReadPcd; each body takes the
// status of its caller last.
#pragma once

#include <windows.h>

#include <cstdint>

#include "core/io/cpxio.h"
#include "core/thread_state.h"

namespace px {

// Flags bit of ReadPcd and ReadPcdIndex: a packed 24-bit DIB.
constexpr uint32_t kPcdFlagDib = 0x2;

constexpr uint32_t kPcdSectorBytes = 2048;
constexpr uint32_t kPcdBaseWidth = 768;
constexpr uint32_t kPcdBaseHeight = 512;

// Width and height of resolution 1..6 (others clamped): 192 x 128 doubled
// resolution - 1 times.
void PcdResolutionSize(uint32_t resolution, uint32_t* width, uint32_t* height);

// The number of thumbnails of an overview file (bytes 10-11, big-endian).
uint32_t GetPcdIndexImageCount(CPXIO& source, OperationStatus& st);

// The image of a pack as R, G, B pixels in a result block.
HGLOBAL ReadPcdImage(CPXIO& source, uint32_t* width, uint32_t* height, uint32_t resolution, OperationStatus& st);
// Thumbnail `index` of an overview file as R, G, B pixels.
HGLOBAL ReadPcdThumbnail(CPXIO& source, uint32_t* width, uint32_t* height, uint32_t index, OperationStatus& st);

// The two readers with the flags of their exports (kPcdFlagDib).
HGLOBAL ReadPcd(CPXIO& source, uint32_t* width, uint32_t* height, uint32_t resolution, uint32_t flags,
                OperationStatus& st);
HGLOBAL ReadPcdIndex(CPXIO& source, uint32_t* width, uint32_t* height, uint32_t index, uint32_t flags,
                     OperationStatus& st);

}  // namespace px
