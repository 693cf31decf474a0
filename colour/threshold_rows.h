// Row kernels of the 1-bit conversion: each byte of a gray row becomes 1
// when it is at or above `level`, else 0 (level 0: every byte 1). The SSE2
// form (threshold_rows_sse2.cpp) and its scalar twin give the same bytes.
//
// This header includes nothing but <cstdint> so that the SIMD file pulls in
// no inline code of the rest of the library.
#pragma once

#include <cstdint>

namespace px {

void StepRow8Scalar(const uint8_t* src, uint8_t* dst, uint32_t width, uint8_t level);
void StepRow8Sse2(const uint8_t* src, uint8_t* dst, uint32_t width, uint8_t level);

}  // namespace px
