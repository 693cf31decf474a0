// Row kernels of the saturation matrix: with m = {A, B, C, s}, samples 0, 1,
// 2 of each pixel (3 or 4 bytes) become trunc(clamp(((A p0 + B p1) + C p2) +
// s p_c, 0, 255)) (a NaN gives 0); a fourth byte is kept. The AVX2 kernel
// gives the same bytes as the scalar one: the same double operations in the
// same order, no fused multiply-add.
#pragma once

#include <cstdint>

namespace px {

void SaturationRowScalar(uint8_t* row, uint32_t width, uint32_t channels, const double* m);
void SaturationRowAvx2(uint8_t* row, uint32_t width, uint32_t channels, const double* m);

}  // namespace px
