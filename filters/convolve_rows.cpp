#include "filters/convolve_rows.h"

#include "core/simd.h"

namespace px {

void ConvolveAccumulateScalar(double* __restrict out, const double* __restrict in, double weight, size_t n) {
    for (size_t i = 0; i < n; ++i) out[i] += in[i] * weight;
}

ConvolveAccumulateFn PickConvolveAccumulate() {
    return PickRowFn<ConvolveAccumulateFn>(SimdKind::kAvx2, ConvolveAccumulateAvx2, ConvolveAccumulateScalar);
}

}  // namespace px
