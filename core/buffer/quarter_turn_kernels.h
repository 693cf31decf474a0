// Kernels of the 1-bit quarter turn that live in files compiled for their
// instruction set; chosen at run time by the feature flags.
#pragma once

#include <cstddef>
#include <cstdint>

namespace px {

// One tile of 32 source rows by 16 source bytes from byte i: lanes[p] is
// the source row whose bit feeds bit p (little-endian) of a 32-bit run of
// every destination row, NULL for a row of zeros. Writes 4 bytes at
// `column` of 128 rows of a buffer `tileStride` bytes apart (row 8c + k for
// bit k of source byte i + c).
void TransposeBitTileAvx2(const uint8_t* const lanes[32], uint32_t i, uint8_t* tile, size_t tileStride,
                          uint32_t column);

}  // namespace px
