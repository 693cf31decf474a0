// The inner step of the convolution: out[i] += in[i] * weight over a row of
// doubles. The AVX2 kernel does the same multiply and add per element as
// the scalar twin (no fused multiply-add), so both give the same bits.
#pragma once

#include <cstddef>

namespace px {

using ConvolveAccumulateFn = void (*)(double* out, const double* in, double weight, size_t n);

void ConvolveAccumulateScalar(double* out, const double* in, double weight, size_t n);
void ConvolveAccumulateAvx2(double* out, const double* in, double weight, size_t n);

// The kernel for this processor (AVX2 unless switched off), else the twin.
ConvolveAccumulateFn PickConvolveAccumulate();

}  // namespace px
