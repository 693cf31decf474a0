// Row kernels of the four-point warp's bilinear mode for byte images
// without a palette (3 or 4 bytes a pixel): given the source positions of
// a destination row, each pixel takes the rule of the bilinear sampler.
// The AVX2 kernels blend the pixels whose four corners all lie inside the
// source four double lanes at a time, in the scalar order, and hand every
// other pixel to the general rule, so they give the bytes of their scalar
// twins.
#pragma once

#include <cstddef>
#include <cstdint>

#include "geometry/quad_warp.h"

namespace px {

// The source positions of destination pixels (left + i, y), i = 0 ..
// count - 1: X / W and Y / W of [x y 1] . M, with (X, -1) where W is 0,
// each product and sum as in ProjectPoint.
using WarpPositionsFn = void (*)(const double m[9], uint32_t y, int32_t left, size_t count, double* xs, double* ys);
void WarpPositionsScalar(const double m[9], uint32_t y, int32_t left, size_t count, double* xs, double* ys);
void WarpPositionsAvx2(const double m[9], uint32_t y, int32_t left, size_t count, double* xs, double* ys);

using WarpBilinearRowFn = void (*)(const WarpArgs& a, const double* xs, const double* ys, size_t count,
                                   uint8_t* line);

// One destination pixel by the general rule: corners outside the source
// take the pixel's own value; no corner inside leaves it.
void WarpBilinearPixel3(const WarpArgs& a, double X, double Y, uint8_t* out);
void WarpBilinearPixel4(const WarpArgs& a, double X, double Y, uint8_t* out);

void WarpBilinearRow3Scalar(const WarpArgs& a, const double* xs, const double* ys, size_t count, uint8_t* line);
void WarpBilinearRow4Scalar(const WarpArgs& a, const double* xs, const double* ys, size_t count, uint8_t* line);
void WarpBilinearRow3Avx2(const WarpArgs& a, const double* xs, const double* ys, size_t count, uint8_t* line);
void WarpBilinearRow4Avx2(const WarpArgs& a, const double* xs, const double* ys, size_t count, uint8_t* line);

}  // namespace px
