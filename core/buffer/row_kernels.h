// Row kernels of the buffer utilities: the SSSE3 forms (compiled in the
// *_ssse3.cpp files, called only after the caller has tested the feature
// flags) and their scalar twins, which give the same bytes. They check
// nothing; every pointer is valid for pixelCount pixels.
//
// This header includes nothing but <cstdint> so that the SIMD files pull in
// no inline code of the rest of the library.
#pragma once

#include <cstdint>

namespace px {

// RGBA row into RGB (3 bytes per pixel) and alpha (1 byte per pixel); either
// output may be NULL.
void SplitRGBARowScalar(const uint8_t* src, uint8_t* rgb, uint8_t* alpha, uint32_t pixelCount);
void SplitRGBARowSsse3(const uint8_t* src, uint8_t* rgb, uint8_t* alpha, uint32_t pixelCount);

// Exchange bytes 0 and 2 of every 3-byte pixel in place.
void SwapRedBlue24RowScalar(uint8_t* row, uint32_t pixelCount);
void SwapRedBlue24RowSsse3(uint8_t* row, uint32_t pixelCount);

// Copy a row of 3-byte pixels exchanging bytes 0 and 2 (src and dst do not
// overlap).
void CopySwapRedBlue24RowScalar(const uint8_t* src, uint8_t* dst, uint32_t pixelCount);
void CopySwapRedBlue24RowSsse3(const uint8_t* src, uint8_t* dst, uint32_t pixelCount);

}  // namespace px
