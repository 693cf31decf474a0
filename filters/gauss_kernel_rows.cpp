// Scalar twins of the kernel path's row steps, and the choice of level.
#include "filters/gauss_kernel_rows.h"

#include "core/simd.h"

namespace px {

void GaussRowHScalar(const double* line, const double* w, uint32_t n, float* out, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        const double* p = line + i;
        double s = w[0] * p[0];
        for (uint32_t j = 1; j < n; ++j) s += w[j] * p[j];
        out[i] = static_cast<float>(s);
    }
}

void GaussRowVScalar(const float* const* rows, const double* w, uint32_t n, double* out, size_t count) {
    const float* first = rows[0];
    for (size_t i = 0; i < count; ++i) out[i] = w[0] * static_cast<double>(first[i]);
    for (uint32_t j = 1; j < n; ++j) {
        const float* row = rows[j];
        const double wj = w[j];
        for (size_t i = 0; i < count; ++i) out[i] += wj * static_cast<double>(row[i]);
    }
}

GaussRowFns PickGaussRowFns() {
    if (SimdAvailable(SimdKind::kAvx2)) return {GaussRowHAvx2, GaussRowVAvx2};
    return {PickRowFn(SimdKind::kSse2, GaussRowHSse2, GaussRowHScalar),
            PickRowFn(SimdKind::kSse2, GaussRowVSse2, GaussRowVScalar)};
}

}  // namespace px
