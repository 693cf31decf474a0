#include "filters/convolve_rows.h"

#include "core/simd.h"

namespace px {

void ConvolveRowScalar(double* out, const double* in, const double* weights, size_t kw, size_t step, size_t n) {
    // Blocks of lanes, each sum carried through the whole kernel row before
    // it is stored.
    constexpr size_t kBlock = 64;
    for (size_t l0 = 0; l0 < n; l0 += kBlock) {
        const size_t m = n - l0 < kBlock ? n - l0 : kBlock;
        double acc[kBlock];
        for (size_t l = 0; l < m; ++l) acc[l] = out[l0 + l];
        for (size_t i = 0; i < kw; ++i) {
            const double w = weights[i];
            const double* src = in + l0 + i * step;
            for (size_t l = 0; l < m; ++l) acc[l] += src[l] * w;
        }
        for (size_t l = 0; l < m; ++l) out[l0 + l] = acc[l];
    }
}

ConvolveRowFn PickConvolveRow() {
    return PickRowFn<ConvolveRowFn>(SimdKind::kAvx2, ConvolveRowAvx2, ConvolveRowScalar);
}

}  // namespace px
