// Row kernels of the one-table byte lookup: p[i] = table[p[i]] for count
// bytes. The AVX2 kernel looks up 32 bytes at a time with byte shuffles over
// the sixteen 16-entry pieces of the table and gives the scalar bytes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace px {

void LookUpBytesScalar(uint8_t* p, size_t count, const uint8_t* table);
void LookUpBytesAvx2(uint8_t* p, size_t count, const uint8_t* table);

}  // namespace px
