// Scalar twins of the kernel path's row steps, and the choice of level.
#include "filters/gauss_kernel_rows.h"

#include "core/simd.h"

namespace px {

// n must be at least 1, since w[0] is read before the loop, and line must hold count + (n - 1) *
// step values.
void GaussRowHScalar(const double* line, const double* w, uint32_t n, size_t step, float* out, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        const double* p = line + i;
        double s = w[0] * p[0];
        for (uint32_t j = 1; j < n; ++j) s += w[j] * p[j * step];
        out[i] = static_cast<float>(s);
    }
}

void GaussRowVScalar(const float* const* rows, const double* w, uint32_t n, double* out, size_t count) {
    const float* first = rows[0];
    for (size_t i = 0; i < count; ++i) out[i] = w[0] * static_cast<double>(first[i]);
    // The taps form the outer loop so that each row is read straight through; every output still
    // adds its products in tap order.
    for (uint32_t j = 1; j < n; ++j) {
        const float* row = rows[j];
        const double wj = w[j];
        for (size_t i = 0; i < count; ++i) out[i] += wj * static_cast<double>(row[i]);
    }
}

void GaussRowRoundScalar(const double* sums, size_t count, bool divide, double weight, double r, double hi,
                         int32_t* out) {
    for (size_t i = 0; i < count; ++i) {
        double v = (divide ? sums[i] / weight : sums[i]) + r;
        // Written as a negated test so that a NaN also becomes 0. With r = 0.5 and hi = 255, 254.4
        // gives 254 and 254.7 gives 255.
        if (!(v > 0)) v = 0;
        else if (v >= hi) v = hi;
        out[i] = static_cast<int32_t>(v);
    }
}

// Finishes one column at a time, so no buffer of sums is needed.
void GaussRowVRoundScalar(const float* const* rows, const double* w, uint32_t n, size_t count, bool divide,
                          double weight, double r, double hi, int32_t* out) {
    for (size_t i = 0; i < count; ++i) {
        double s = w[0] * static_cast<double>(rows[0][i]);
        for (uint32_t j = 1; j < n; ++j) s += w[j] * static_cast<double>(rows[j][i]);
        GaussRowRoundScalar(&s, 1, divide, weight, r, hi, out + i);
    }
}

// The three steps are chosen as one set, with the inner pick as the fallback of the outer.
GaussRowFns PickGaussRowFns() {
    const GaussRowFns avx2{GaussRowHAvx2, GaussRowVAvx2, GaussRowVRoundAvx2};
    const GaussRowFns sse2{GaussRowHSse2, GaussRowVSse2, GaussRowVRoundSse2};
    const GaussRowFns scalar{GaussRowHScalar, GaussRowVScalar, GaussRowVRoundScalar};
    return PickRowFn(SimdKind::kAvx2, avx2, PickRowFn(SimdKind::kSse2, sse2, scalar));
}

}  // namespace px
