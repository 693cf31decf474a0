// The inversion row: every byte of a row XORed with a repeating 8-byte mask
// (all ones, or bytes 0 to 2 of each 4-byte pixel). The AVX2 kernel and its
// scalar twin give the same bytes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace px {

using InvertRowFn = void (*)(uint8_t* row, size_t count, uint64_t mask);
void InvertRowScalar(uint8_t* row, size_t count, uint64_t mask);
void InvertRowAvx2(uint8_t* row, size_t count, uint64_t mask);

}  // namespace px
