// The PSD writer: a caller's pixel buffer as a flat file (one composite
// image, no layers, raw planes), and the resource-section writing that the
// copy with a new resource section shares.
#pragma once

#include <windows.h>

#include <cstdint>

#include "core/operation_status.h"

class CPXIO;

namespace px {

// "8BPS" version 1, the header fields, the colour-mode data (768 bytes of
// the palette's reds, greens, blues when given, else empty), the thread's
// output resource block, an empty layer section and compression 0. 4 on a
// failed write.
bool WritePsdHeader(CPXIO& destination, uint32_t width, uint32_t height, uint32_t channels, uint32_t depth,
                    uint32_t mode, const RGBQUAD* palette, uint32_t* error);
// The thread's output resource block as the image-resource section: u32
// length and the bytes (u32 0 when there is none). 4 on a failed write.
bool WritePsdResourceSection(CPXIO& destination, uint32_t* error);

bool WritePsdU32(CPXIO& destination, uint32_t value);
bool WritePsdU16(CPXIO& destination, uint32_t value);

// Body of px6_WritePSD: bitsPerPixel 8 (indexed with a palette, gray
// without), 24 and 48 (RGB), 32 and 64 (CMYK); 16-bit samples in the
// caller's native order. Flags: 4 bottom-up rows, 8 B, G, R pixels (24 and
// 48 bits). The destination's size after writing, or 0.
uint32_t WritePsd(CPXIO& destination, const uint8_t* pixels, uint32_t width, uint32_t height,
                  uint32_t bitsPerPixel, uint32_t rowStride, const RGBQUAD* palette, uint32_t flags,
                  OperationStatus& st);

}  // namespace px
