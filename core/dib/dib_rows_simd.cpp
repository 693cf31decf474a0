#include "core/dib/dib_rows_simd.h"

namespace px {

DibRowConverter::RowProc SelectSimdDibRow(uint32_t, uint32_t, bool) { return nullptr; }

}  // namespace px
