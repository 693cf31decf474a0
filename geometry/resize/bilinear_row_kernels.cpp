// The scalar twins of the bilinear row kernels and the choice of a pair.
#define PX_BILINEAR_ROWS_NS bilinear_rows_scalar
#include "geometry/resize/bilinear_row_scalar.h"

#include "core/sample_type.h"
#include "core/simd.h"

namespace px {

// Covers columns 0 to plan.width with the shared per-sample loop. The AVX2 kernels finish their
// rows with the same template, from the column where their four-column loop stopped: with
// plan.wide = 10 that is column 8. A change to its arithmetic must therefore be matched in the
// vector code.
template <typename T, uint32_t N>
void BilinearBlendRowScalar(const T* r0, const T* r1, const BilinearColumnPlan& plan, double fy, double gy, T* out) {
    bilinear_rows_scalar::BlendColumns<T, N, false>(r0, r1, plan, fy, gy, out, 0, plan.width);
}

template <typename T, uint32_t N>
void BilinearTopRowScalar(const T* r0, const BilinearColumnPlan& plan, T* out) {
    // r0 also fills the lower-row argument, and the weights 0 and 1 are those of a row lying
    // exactly on r0.
    bilinear_rows_scalar::BlendColumns<T, N, true>(r0, r0, plan, 0.0, 1.0, out, 0, plan.width);
}

template <typename T, uint32_t N>
void BilinearTermsRowScalar(const T* row, const BilinearColumnPlan& plan, double* a, double* b) {
    bilinear_rows_scalar::TermColumns<T, N>(row, plan, a, b, 0, plan.width);
}

namespace {

template <typename T, uint32_t N>
BilinearRowKernels<T> ScalarPair() {
    return {BilinearBlendRowScalar<T, N>, BilinearTopRowScalar<T, N>, BilinearTermsRowScalar<T, N>};
}

// The AVX2 templates are instantiated in their own source file for N = 1, 3 and 4 only, so another
// N here would not link.
template <typename T, uint32_t N>
BilinearRowKernels<T> PickedPair() {
    return {PickRowFn<BilinearBlendRowFn<T>>(SimdKind::kAvx2, BilinearBlendRowAvx2<T, N>, BilinearBlendRowScalar<T, N>),
            PickRowFn<BilinearTopRowFn<T>>(SimdKind::kAvx2, BilinearTopRowAvx2<T, N>, BilinearTopRowScalar<T, N>),
            PickRowFn<BilinearTermsRowFn<T>>(SimdKind::kAvx2, BilinearTermsRowAvx2<T, N>,
                                             BilinearTermsRowScalar<T, N>)};
}

}  // namespace

template <typename T>
BilinearRowKernels<T> ScalarBilinearRowKernels(uint32_t channels) {
    switch (channels) {
        case 1: return ScalarPair<T, 1>();
        case 2: return ScalarPair<T, 2>();
        case 3: return ScalarPair<T, 3>();
        case 4: return ScalarPair<T, 4>();
        default: return ScalarPair<T, 0>();
    }
}

template <typename T>
BilinearRowKernels<T> PickBilinearRowKernels(uint32_t channels) {
    switch (channels) {
        case 1: return PickedPair<T, 1>();
        case 3: return PickedPair<T, 3>();
        case 4: return PickedPair<T, 4>();
        // Two channels still get their fixed N = 2 twin this way; zero or more than four get N =
        // 0.
        default: return ScalarBilinearRowKernels<T>(channels);
    }
}

// The template bodies are visible only here, so callers elsewhere link against these
// instantiations.
#define PX_INSTANTIATE_BILINEAR_ROWS(T)                                           \
    template BilinearRowKernels<T> ScalarBilinearRowKernels<T>(uint32_t channels); \
    template BilinearRowKernels<T> PickBilinearRowKernels<T>(uint32_t channels);
PX_FOR_EACH_INTEGER_SAMPLE_TYPE(PX_INSTANTIATE_BILINEAR_ROWS)
#undef PX_INSTANTIATE_BILINEAR_ROWS

}  // namespace px
