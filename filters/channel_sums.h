// Row kernels of the 8-bit image statistics: the sum and the sum of squares
// of every channel's samples of a row, added into sums[c] and squares[c]
// (c < channels, 1..8). The SSE2 form (channel_sums_sse2.cpp) and its
// scalar twin give the same sums (they are exact integers).
//
// This header includes nothing but <cstdint> so that the SIMD file pulls in
// no inline code of the rest of the library.
#pragma once

#include <cstdint>

namespace px {

void ChannelSums8Scalar(const uint8_t* row, uint32_t width, uint32_t channels, uint64_t* sums, uint64_t* squares);
void ChannelSums8Sse2(const uint8_t* row, uint32_t width, uint32_t channels, uint64_t* sums, uint64_t* squares);

}  // namespace px
