// The resize row kernels compiled for AVX2.
#include <type_traits>

// Builds the AVX2 kernel table of each sample type from the shared bodies; the code that fills the
// table is itself compiled for AVX2, so the processor must be checked before calling in.
#define PX_RESIZE_ROWS_NS resize_rows_avx2
#include "geometry/resize/resize_rows_impl.h"

namespace px {

template <typename T>
const ResizeRowKernels<T>& Avx2ResizeRowKernels() {
    static const ResizeRowKernels<T> kernels = resize_rows_avx2::MakeKernels<T>();
    return kernels;
}

#define PX_INSTANTIATE_AVX2_ROWS(T) template const ResizeRowKernels<T>& Avx2ResizeRowKernels<T>();
PX_INSTANTIATE_AVX2_ROWS(unsigned char)
PX_INSTANTIATE_AVX2_ROWS(unsigned short)
PX_INSTANTIATE_AVX2_ROWS(float)
PX_INSTANTIATE_AVX2_ROWS(double)
#undef PX_INSTANTIATE_AVX2_ROWS

}  // namespace px
