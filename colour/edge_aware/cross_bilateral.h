// The cross-bilateral filter on a bilateral grid: a one-channel source is
// smoothed while the edges of a one-channel edge image are kept. Every pixel
// is added into the grid cell of (x / sigmaS, y / sigmaS, edge / sigmaR),
// the grid is blurred with [1 2 1] / 4 twice along x, y and z, and each
// output pixel is the grid's value / weight interpolated at its own
// position and edge value. The cost is one splat and one slice per pixel and
// six passes over the grid, whatever the sigmas.
#pragma once

#include <cstdint>

#include "core/img_buf.h"

namespace px {

// The smallest and largest sample of a one-channel plane; a plane of
// another channel count leaves both as the caller set them.
template <typename T>
void FindPlaneMinMax(const CPXImgBufBase<T>& plane, T& min, T& max);

// Samples of source and edge are divided by inScale, the result multiplied
// by outScale (8-bit: truncated, low byte stored). upperEnvelope spreads
// only brighter values (the Retinex illumination); clampUnit holds the
// normalised result to 0..1 (a NaN result becomes 1). Returns 0 or the
// error: 5 for planes of other sizes, sigmas that are not above 0 or an
// empty image, or a grid past the allocator limit; 1 when a grid cannot be
// had; 14 when the progress callback cancels (stages 1 to 4 of 4 at depth
// 1, the destination written only at stage 4). Raises the operation depth
// for its run. T = unsigned char or double.
template <typename T>
uint32_t CrossBilateralFilter(const CPXImgBufBase<T>& source, const CPXImgBufBase<T>& edge,
                              CPXImgBufBase<T>& destination, double sigmaS, double sigmaR, double inScale,
                              double outScale, bool upperEnvelope, bool clampUnit);

}  // namespace px
