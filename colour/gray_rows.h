// Row kernels of the one-channel gray conversion of 8-bit RGB(A) pixels:
// gray = (306 R + 601 G + 117 B) >> 10. The SSSE3 form (grayscale_ssse3.cpp)
// and its scalar twin give the same bytes. channels is 3 or 4 (the fourth
// sample is not read); bgr: the samples are in B, G, R order.
//
// This header includes nothing but <cstdint> so that the SIMD file pulls in
// no inline code of the rest of the library.
#pragma once

#include <cstdint>

namespace px {

void GrayRow8Scalar(const uint8_t* src, uint8_t* dst, uint32_t width, uint32_t channels, bool bgr);
void GrayRow8Ssse3(const uint8_t* src, uint8_t* dst, uint32_t width, uint32_t channels, bool bgr);

}  // namespace px
