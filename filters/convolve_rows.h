// The inner step of the convolution: for one kernel row of weights w[0..kw),
// out[l] = (((out[l] + in[l] * w[0]) + in[l + step] * w[1]) + ...) over a
// row of n doubles, in[] being a padded source row whose pixels lie `step`
// doubles apart. Each sum keeps the kernel's order; the AVX2 kernel does
// the same multiply and add per element as the scalar twin (never fused),
// so both give the same bits.
#pragma once

#include <cstddef>

namespace px {

using ConvolveRowFn = void (*)(double* out, const double* in, const double* weights, size_t kw, size_t step,
                               size_t n);

void ConvolveRowScalar(double* out, const double* in, const double* weights, size_t kw, size_t step, size_t n);
void ConvolveRowAvx2(double* out, const double* in, const double* weights, size_t kw, size_t step, size_t n);

// The kernel for this processor (AVX2 unless switched off), else the twin.
ConvolveRowFn PickConvolveRow();

}  // namespace px
