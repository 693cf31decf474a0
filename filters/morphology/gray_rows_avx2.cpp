// The gray morphology row kernels compiled for AVX2.
#define PX_GRAY_ROWS_NS gray_rows_avx2
#include "filters/morphology/gray_rows_impl.h"

namespace px {

const GrayRowKernels& Avx2GrayRowKernels() {
    static const GrayRowKernels kernels = gray_rows_avx2::MakeKernels();
    return kernels;
}

}  // namespace px
