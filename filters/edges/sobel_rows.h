// Row kernels of the 8-bit Sobel magnitude. A row holds `count` samples;
// the neighbours of sample i to the left and right lie `step` samples away
// (the channel count of an interleaved image). The kernels compute the
// samples i in [begin, end) with step <= begin and end + step <= count:
//   gx = (up[i+s] + 2 cur[i+s] + down[i+s]) - (up[i-s] + 2 cur[i-s] + down[i-s])
//   gy = (down[i-s] + 2 down[i] + down[i+s]) - (up[i-s] + 2 up[i] + up[i+s])
//   out[i] = trunc(sqrt(gx^2 + gy^2))
// The AVX2 kernel and its scalar twin give the same values: gx^2 + gy^2 is
// below 2^22, so it is exact in single precision and no square root of
// such a whole number comes near enough to the next integer to round up.
#pragma once

#include <cstdint>

namespace px {

using SobelRowU8Fn = void (*)(const uint8_t* up, const uint8_t* cur, const uint8_t* down, uint32_t begin,
                              uint32_t end, uint32_t step, uint16_t* out);

void SobelRowU8Scalar(const uint8_t* up, const uint8_t* cur, const uint8_t* down, uint32_t begin, uint32_t end,
                      uint32_t step, uint16_t* out);
void SobelRowU8Avx2(const uint8_t* up, const uint8_t* cur, const uint8_t* down, uint32_t begin, uint32_t end,
                    uint32_t step, uint16_t* out);

}  // namespace px
