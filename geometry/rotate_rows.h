// Row kernels of the bilinear rotation: the run of a destination row whose
// four neighbours all lie inside the source. Each destination pixel x of
// the run takes its source point from the per-column tables,
// sx = tc[x] + ys and sy = yc - ts[x], and blends its 2 x 2 block with the
// weights (1 - fx)(1 - fy), (1 - fx) fy, fx (1 - fy), fx fy in that order,
// truncating toward zero for byte samples. The AVX2 kernels do the same
// double arithmetic four pixels at a time and give the same bytes as
// their scalar twins.
#pragma once

#include <cstdint>

namespace px {

template <typename T>
struct BilinearRowArgs {
    const T* src;        // source pixels
    uint32_t srcStride;  // in elements
    uint32_t srcWidth;   // pixels a source row
    uint32_t channels;   // elements a pixel
    const double* tc;    // per-column tables
    const double* ts;
    double ys, yc;       // the row's Y s and Y c
    T* out;              // destination row
};

template <typename T>
using BilinearRowFn = void (*)(const BilinearRowArgs<T>& a, uint32_t first, uint32_t last);

// Byte samples, 1, 3 and 4 a pixel; doubles of any count.
void BilinearRow1Scalar(const BilinearRowArgs<uint8_t>& a, uint32_t first, uint32_t last);
void BilinearRow3Scalar(const BilinearRowArgs<uint8_t>& a, uint32_t first, uint32_t last);
void BilinearRow4Scalar(const BilinearRowArgs<uint8_t>& a, uint32_t first, uint32_t last);
void BilinearRowDoubleScalar(const BilinearRowArgs<double>& a, uint32_t first, uint32_t last);

void BilinearRow3Avx2(const BilinearRowArgs<uint8_t>& a, uint32_t first, uint32_t last);
void BilinearRow4Avx2(const BilinearRowArgs<uint8_t>& a, uint32_t first, uint32_t last);

// The kernel for 1, 3 or 4 bytes a pixel, chosen once.
BilinearRowFn<uint8_t> PickBilinearByteRow(uint32_t channels);

}  // namespace px
