// SIMD twins of the DIB row procedures (chosen at run time by the feature
// bits; the scalar rows in dib_rows.cpp stay the reference and a test
// compares the two).
#pragma once

#include <cstdint>

#include "core/dib/dib_rows.h"

namespace px {

// The SIMD row procedure for a depth and output, or NULL when there is none
// for it or the processor lacks the instructions.
DibRowConverter::RowProc SelectSimdDibRow(uint32_t bitCount, uint32_t outBytes, bool keepBgr);

// SSSE3 rows (dib_rows_ssse3.cpp): 24- and 32-bit pixels to 3- or 4-byte
// output, red first or (Keep) in stored order.
template <uint32_t OutBytes, bool Keep>
void Row24Ssse3(const DibRowConverter& c, const uint8_t* row, uint8_t* out, uint32_t width);
template <uint32_t OutBytes, bool Keep>
void Row32Ssse3(const DibRowConverter& c, const uint8_t* row, uint8_t* out, uint32_t width);

}  // namespace px
