// Scratch blocks of the morphology operations and the element checks they
// share.
#pragma once

#include <cstdint>
#include <cstring>

#include "core/containers.h"
#include "core/scratch_alloc.h"

namespace px {

// n bytes (or elements), zero-filled; false when n does not fit the array
// or no storage was had.
template <typename T>
inline bool ScratchZeroed(PXArray<T>& array, uint64_t n) {
    if (n > 0xFFFFFFFFull / sizeof(T)) return false;
    if (!ScratchResize(array, static_cast<uint32_t>(n))) return false;
    if (n) std::memset(array.Data(), 0, static_cast<size_t>(n) * sizeof(T));
    return true;
}

// An element size the operations take: odd and at least 1.
inline bool ElementSizeValid(int32_t n) { return n >= 1 && (n & 1) == 1; }

// Bytes of a 1-bit row of `width` pixels.
inline uint64_t PackedRowBytes(uint32_t width) { return (static_cast<uint64_t>(width) + 7) / 8; }

}  // namespace px
