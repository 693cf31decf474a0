// The baseline build of the resize row kernels and the choice between it
// and the AVX2 build.
#include <cstring>
#include <type_traits>

// Builds the baseline kernel tables from the shared bodies, in a namespace of their own so that
// they do not clash with the AVX2 build when linked, and picks between the two tables at run time.
// A table is made on first use and returned by reference from then on. The divider's constructor
// and the pixel mapping are compiled here alone and serve both builds.
#define PX_RESIZE_ROWS_NS resize_rows_baseline
#include "geometry/resize/resize_rows_impl.h"

#include "core/sample_type.h"
#include "core/simd.h"

namespace px {

ExactDivider::ExactDivider(uint64_t divisor) : d(divisor), inverse(1.0 / static_cast<double>(divisor)), shift(-1) {
    // 8 gives shift 3; 9 keeps -1 and divides through the reciprocal. Zero would pass the bit test
    // as well, and the loop would then find no matching bit.
    if (divisor && (divisor & (divisor - 1)) == 0) {
        shift = 0;
        while ((uint64_t{1} << shift) != divisor) ++shift;
    }
}

namespace {

// start is already multiplied by the channel count: pixel 5 of a 3-channel row is entry 15.
template <typename T, uint32_t N>
void MapPixels(const T* row, T* out, const uint32_t* start, uint32_t width, uint32_t channels) {
    if constexpr (N != 0) {
        // One move of the whole pixel.
        for (uint32_t i = 0; i < width; ++i) std::memcpy(out + static_cast<size_t>(i) * N, row + start[i], N * sizeof(T));
    } else {
        for (uint32_t i = 0; i < width; ++i) {
            const T* s = row + start[i];
            T* d = out + static_cast<size_t>(i) * channels;
            for (uint32_t c = 0; c < channels; ++c) d[c] = s[c];
        }
    }
}

}  // namespace

template <typename T>
MapPixelsFn<T> PickMapPixels(uint32_t channels) {
    switch (channels) {
        case 1: return MapPixels<T, 1>;
        case 2: return MapPixels<T, 2>;
        case 3: return MapPixels<T, 3>;
        case 4: return MapPixels<T, 4>;
        default: return MapPixels<T, 0>;
    }
}

// Defined in the file compiled for AVX2, so even this call has to wait until SimdAvailable has
// agreed.
template <typename T>
const ResizeRowKernels<T>& Avx2ResizeRowKernels();

template <typename T>
const ResizeRowKernels<T>& BaselineResizeRowKernels() {
    static const ResizeRowKernels<T> kernels = resize_rows_baseline::MakeKernels<T>();
    return kernels;
}

template <typename T>
const ResizeRowKernels<T>& PickResizeRowKernels() {
    return SimdAvailable(SimdKind::kAvx2) ? Avx2ResizeRowKernels<T>() : BaselineResizeRowKernels<T>();
}

#define PX_INSTANTIATE_RESIZE_ROWS(T)                                  \
    template const ResizeRowKernels<T>& BaselineResizeRowKernels<T>(); \
    template const ResizeRowKernels<T>& PickResizeRowKernels<T>();     \
    template MapPixelsFn<T> PickMapPixels<T>(uint32_t);
PX_FOR_EACH_SAMPLE_TYPE(PX_INSTANTIATE_RESIZE_ROWS)
#undef PX_INSTANTIATE_RESIZE_ROWS

}  // namespace px
