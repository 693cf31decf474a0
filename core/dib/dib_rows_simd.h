// SIMD twins of the DIB row procedures (chosen at run time by the feature
// bits; the scalar rows stay the reference).
#pragma once

#include <cstdint>

#include "core/dib/dib_rows.h"

namespace px {

// The SIMD row procedure for a depth and output, or NULL when there is none
// for it or the processor lacks the instructions.
DibRowConverter::RowProc SelectSimdDibRow(uint32_t bitCount, uint32_t outBytes, bool keepBgr);

}  // namespace px
