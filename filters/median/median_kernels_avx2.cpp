// The median row kernels compiled for AVX2.
#define PX_MEDIAN_KERNELS_NS median_kernels_avx2
#include "filters/median/median_kernels_impl.h"

namespace px {

// Builds the AVX2 kernel tables on first use and returns references to them. Call these functions
// only once AVX2 is known to be available, as the pick functions do, since their own code may use
// it.
template <typename T>
const MedianRowKernels<T>& Avx2MedianRowKernels() {
    static const MedianRowKernels<T> kernels = median_kernels_avx2::MakeMedianRowKernels<T>();
    return kernels;
}

const HistogramRowKernels& Avx2HistogramRowKernels() {
    static const HistogramRowKernels kernels = median_kernels_avx2::MakeHistogramRowKernels();
    return kernels;
}

template const MedianRowKernels<unsigned char>& Avx2MedianRowKernels<unsigned char>();
template const MedianRowKernels<unsigned short>& Avx2MedianRowKernels<unsigned short>();

}  // namespace px
