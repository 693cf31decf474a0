// The guided filter: inside every (2r + 1)^2 window the output is a linear
// function a * guide + b fitted to the input by least squares with the
// regulariser epsilon^2 on a; the coefficients of all windows covering a
// pixel are averaged. All arithmetic runs on double planes; windows are
// clipped at the plane's edges and divided by the samples they hold.
#pragma once

#include <cstdint>

#include "core/img_buf.h"

namespace px {

// In-place clipped box mean of a one-channel double plane, window
// windowSize (radius windowSize / 2): a running sum along the rows, then
// along the columns. 5 for a plane of another channel count or without
// samples, 1 when scratch memory cannot be had.
uint32_t BoxMeanPlane(CPXImgBuf<double>& plane, uint32_t windowSize);

// One-channel planes of the input's size: output = the filtered input.
// Float planes narrow epsilon^2 to single precision. 5 for planes of other
// sizes or channel counts, an empty input or a negative radius; 1 when a
// work plane cannot be had. T = float or double.
template <typename T>
bool ApplyGuidedFilter(const CPXImgBufBase<T>& input, const CPXImgBufBase<T>& guide, CPXImgBufBase<T>& output,
                       int32_t radius, double epsilon, uint32_t& error);

// Channel by channel: channel c of the guide guides channel c of the
// source. After a failure in channel c the channels before it are written.
template <typename T>
bool GuidedFilterChannels(const CPXImgBufBase<T>& source, const CPXImgBufBase<T>& guide,
                          CPXImgBufBase<T>& destination, int32_t radius, double epsilon, uint32_t& error);

}  // namespace px
