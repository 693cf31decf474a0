// Argument checks shared by the buffer utilities: a row stride must cover
// the samples (or bytes) a row of the image needs.
#pragma once

#include <cstdint>

namespace px {

// True when a stride of `stride` units covers `width` pixels of `perPixel`
// units each (computed without overflow).
inline bool StrideCovers(uint32_t stride, uint32_t width, uint32_t perPixel) {
    return static_cast<uint64_t>(width) * perPixel <= stride;
}

// Bytes of a packed row of `width` values of `bits` bits each.
inline uint64_t PackedRowBytes(uint32_t width, uint32_t bits) {
    return (static_cast<uint64_t>(width) * bits + 7) / 8;
}

}  // namespace px
