// The median row kernels for baseline x86-64, the choice between them and
// the AVX2 build.
#define PX_MEDIAN_KERNELS_NS median_kernels_baseline
#include "filters/median/median_kernels_impl.h"

#include "core/simd.h"

namespace px {

// Hands out tables of function pointers to the row kernels, each table built on the first call in
// a function-local static, whose initialisation C++ makes thread-safe. The pick functions ask
// about AVX2 on every call and return a reference that stays valid until the program exits.
template <typename T>
const MedianRowKernels<T>& BaselineMedianRowKernels() {
    static const MedianRowKernels<T> kernels = median_kernels_baseline::MakeMedianRowKernels<T>();
    return kernels;
}

const HistogramRowKernels& BaselineHistogramRowKernels() {
    static const HistogramRowKernels kernels = median_kernels_baseline::MakeHistogramRowKernels();
    return kernels;
}

template <typename T>
const MedianRowKernels<T>& PickMedianRowKernels() {
    return SimdAvailable(SimdKind::kAvx2) ? Avx2MedianRowKernels<T>() : BaselineMedianRowKernels<T>();
}

const HistogramRowKernels& PickHistogramRowKernels() {
    return SimdAvailable(SimdKind::kAvx2) ? Avx2HistogramRowKernels() : BaselineHistogramRowKernels();
}

// The template bodies stand in this source file, so a sample type used elsewhere needs its
// instantiation here or the link fails.
template const MedianRowKernels<unsigned char>& BaselineMedianRowKernels<unsigned char>();
template const MedianRowKernels<unsigned short>& BaselineMedianRowKernels<unsigned short>();
template const MedianRowKernels<unsigned char>& PickMedianRowKernels<unsigned char>();
template const MedianRowKernels<unsigned short>& PickMedianRowKernels<unsigned short>();

}  // namespace px
