// The baseline build of the gray morphology row kernels and the choice
// between them and the AVX2 build.
#define PX_GRAY_ROWS_NS gray_rows_baseline
#include "core/simd.h"
#include "filters/morphology/gray_rows_impl.h"

namespace px {

const GrayRowKernels& BaselineGrayRowKernels() {
    static const GrayRowKernels kernels = gray_rows_baseline::MakeKernels();
    return kernels;
}

const GrayRowKernels& PickGrayRowKernels() {
    return SimdAvailable(SimdKind::kAvx2) ? Avx2GrayRowKernels() : BaselineGrayRowKernels();
}

}  // namespace px
