// Row kernels of the buffer utilities: the SSSE3 forms (compiled in the
// *_ssse3.cpp files, called only after the caller has tested the feature
// flags) and their scalar twins, which give the same bytes. They check
// nothing; every pointer is valid for pixelCount pixels.
//
// This header includes nothing but <cstddef> and <cstdint> so that the SIMD
// files pull in no inline code of the rest of the library.
#pragma once

#include <cstddef>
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

// RGBA row into four planes (one byte per pixel each); NULL planes are
// skipped.
void SplitRGBAToPlanesRowScalar(const uint8_t* src, uint8_t* const* planes, uint32_t pixelCount);
void SplitRGBAToPlanesRowSsse3(const uint8_t* src, uint8_t* const* planes, uint32_t pixelCount);
// The same with non-temporal stores for the aligned middle of the row; the
// non-NULL planes must share their address modulo 16. Call
// StreamingStoreFence once after the last row.
void SplitRGBAToPlanesRowSsse3Streaming(const uint8_t* src, uint8_t* const* planes, uint32_t pixelCount);

// The same split with AVX2, 32 pixels per step (plain stores).
void SplitRGBAToPlanesRowAvx2(const uint8_t* src, uint8_t* const* planes, uint32_t pixelCount);

// Exchange bytes 0 and 2 of every 4-byte pixel in place.
void SwapRedBlue32RowScalar(uint8_t* row, uint32_t pixelCount);
void SwapRedBlue32RowSsse3(uint8_t* row, uint32_t pixelCount);

// Every 3-byte pixel followed by the alpha byte.
void ExpandRGBToRGBARowScalar(const uint8_t* src, uint8_t* dst, uint32_t pixelCount, uint8_t alpha);
void ExpandRGBToRGBARowSsse3(const uint8_t* src, uint8_t* dst, uint32_t pixelCount, uint8_t alpha);
// The same with non-temporal stores for the aligned middle of the row (dst
// must be 4-byte aligned); call StreamingStoreFence once after the last row.
void ExpandRGBToRGBARowSsse3Streaming(const uint8_t* src, uint8_t* dst, uint32_t pixelCount, uint8_t alpha);

// Outputs of at least this many bytes bypass the caches (non-temporal
// stores): they would not stay cached for the next reader anyway, and the
// stores then need no read of the old destination lines.
constexpr uint64_t kStreamingStoreBytes = 8u << 20;
void StreamingStoreFence();

// 16-bit samples (stored least significant byte first unless bigEndian) to
// 8-bit: least significant first gives high + 1 when low - high > 128, else
// high; most significant first gives the first byte.
void Scale16To8RowScalar(const uint8_t* src, uint8_t* dst, uint32_t sampleCount, bool bigEndian);
void Scale16To8RowSse2(const uint8_t* src, uint8_t* dst, uint32_t sampleCount, bool bigEndian);

// Reverses the order of count 4-byte pixels of a row in place (RGBA bytes,
// 16-bit pairs, single floats), swapping from both ends: no scratch row.
void ReversePixels32InPlaceScalar(uint8_t* row, uint32_t count);

// The same for `rows` rows (0 to kReverseRowGroup) starting at `first`,
// strideBytes apart, worked together.
constexpr uint32_t kReverseRowGroup = 4;
void ReversePixels32RowsInPlaceScalar(uint8_t* first, size_t strideBytes, uint32_t rows, uint32_t count);
void ReversePixels32RowsInPlaceSse2(uint8_t* first, size_t strideBytes, uint32_t rows, uint32_t count);
void ReversePixels32RowsInPlaceAvx2(uint8_t* first, size_t strideBytes, uint32_t rows, uint32_t count);

}  // namespace px
