/*
 * Blends one destination row from two source rows in double, channel by channel, with code
 * specialised for the common channel counts. A caller obtains a function pointer from
 * PickBilinearRow, which forwards to ScalarBilinearRow, and then passes each row's pointers,
 * column map and row fraction in BilinearRowArgs. The kernels keep no state between calls.
 */
#include "geometry/resize/bilinear_rows.h"

#include <algorithm>
#include <cstddef>

#include "core/sample_type.h"

namespace px {

namespace {

template <typename T>
inline T StoreSample(double v) {
    return static_cast<T>(v);  // truncation toward zero for the integer types
}

// N channels known at compile time; 0 for any count.
template <typename T, uint32_t N>
void BilinearRowScalar(const BilinearRowArgs<T>& a) {
    const uint32_t n = N ? N : a.channels;
    const double fy = a.fy, gy = 1.0 - a.fy;
    for (uint32_t x = 0; x < a.width; ++x) {
        const double fx = a.fx[x], gx = 1.0 - fx;
        const uint32_t c0 = a.col0[x];
        // At the right edge both taps fall on the last column: with lastColumn 9 and c0 = 9, c1 is
        // 9 too, so nothing past the row is read.
        const uint32_t c1 = std::min(c0 + 1, a.lastColumn);
        const T* p00 = a.row0 + static_cast<size_t>(c0) * n;
        const T* p10 = a.row0 + static_cast<size_t>(c1) * n;
        const T* p01 = a.row1 + static_cast<size_t>(c0) * n;
        const T* p11 = a.row1 + static_cast<size_t>(c1) * n;
        T* d = a.out + static_cast<size_t>(x) * n;
        for (uint32_t c = 0; c < n; ++c) {
            // For fx = 0.25 and fy = 0.5 the weights are 0.375, 0.125, 0.125 and 0.375, in the
            // order written. Regrouping the products or sums can change the last bit, and
            // truncation can turn that into a whole step.
            const double v = static_cast<double>(p00[c]) * gx * gy + static_cast<double>(p10[c]) * fx * gy +
                             static_cast<double>(p11[c]) * fx * fy + static_cast<double>(p01[c]) * gx * fy;
            d[c] = StoreSample<T>(v);
        }
    }
}

}  // namespace

template <typename T>
BilinearRowFn<T> ScalarBilinearRow(uint32_t channels) {
    switch (channels) {
        case 1: return BilinearRowScalar<T, 1>;
        case 2: return BilinearRowScalar<T, 2>;
        case 3: return BilinearRowScalar<T, 3>;
        case 4: return BilinearRowScalar<T, 4>;
        default: return BilinearRowScalar<T, 0>;
    }
}

template <typename T>
BilinearRowFn<T> PickBilinearRow(uint32_t channels) {
    return ScalarBilinearRow<T>(channels);
}

#define PX_INSTANTIATE_BILINEAR_ROWS(T)                          \
    template BilinearRowFn<T> ScalarBilinearRow<T>(uint32_t);   \
    template BilinearRowFn<T> PickBilinearRow<T>(uint32_t);
PX_FOR_EACH_SAMPLE_TYPE(PX_INSTANTIATE_BILINEAR_ROWS)
#undef PX_INSTANTIATE_BILINEAR_ROWS

}  // namespace px
