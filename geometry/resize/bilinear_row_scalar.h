// The per-sample form of the bilinear row kernels (bilinear_row_kernels.h),
// included by each kernel file with PX_BILINEAR_ROWS_NS naming its own
// namespace: the scalar twins are made of it, and the AVX2 kernels finish
// their rows with it.
#include <cstddef>
#include <cstdint>

#include "geometry/resize/bilinear_row_kernels.h"
#include "geometry/resize/bilinear_store.h"

namespace px {
namespace PX_BILINEAR_ROWS_NS {

// Columns [from, to) of one destination row; N channels (0: plan.channels).
template <typename T, uint32_t N, bool kTop>
inline void BlendColumns(const T* r0, const T* r1, const BilinearColumnPlan& plan, double fy, double gy, T* out,
                         uint32_t from, uint32_t to) {
    const uint32_t ch = N ? N : plan.channels;
    const double* fx = plan.fx;
    const double* gx = plan.gx;
    const uint32_t* start0 = plan.start0;
    const uint32_t* start1 = plan.start1;
    for (uint32_t x = from; x < to; ++x) {
        const T* p0 = r0 + start0[x];
        const T* p1 = r0 + start1[x];
        const double f = fx[x], g = gx[x];
        T* o = out + static_cast<size_t>(x) * ch;
        if constexpr (kTop) {
            for (uint32_t c = 0; c < ch; ++c) {
                const double v = static_cast<double>(p0[c]) * g + static_cast<double>(p1[c]) * f;
                o[c] = BilinearStore<T>(v);
            }
        } else {
            const T* q0 = r1 + start0[x];
            const T* q1 = r1 + start1[x];
            for (uint32_t c = 0; c < ch; ++c) {
                const double v = (((static_cast<double>(p0[c]) * g) * gy + (static_cast<double>(p1[c]) * f) * gy) +
                                  (static_cast<double>(q1[c]) * f) * fy) +
                                 (static_cast<double>(q0[c]) * g) * fy;
                o[c] = BilinearStore<T>(v);
            }
        }
    }
}

// The terms of columns [from, to) of one source row.
template <typename T, uint32_t N>
inline void TermColumns(const T* row, const BilinearColumnPlan& plan, double* a, double* b, uint32_t from,
                        uint32_t to) {
    const uint32_t ch = N ? N : plan.channels;
    const double* fx = plan.fx;
    const double* gx = plan.gx;
    const uint32_t* start0 = plan.start0;
    const uint32_t* start1 = plan.start1;
    for (uint32_t x = from; x < to; ++x) {
        const T* p0 = row + start0[x];
        const T* p1 = row + start1[x];
        const double f = fx[x], g = gx[x];
        double* ax = a + static_cast<size_t>(x) * ch;
        double* bx = b + static_cast<size_t>(x) * ch;
        for (uint32_t c = 0; c < ch; ++c) {
            ax[c] = static_cast<double>(p0[c]) * g;
            bx[c] = static_cast<double>(p1[c]) * f;
        }
    }
}

}  // namespace PX_BILINEAR_ROWS_NS
}  // namespace px
