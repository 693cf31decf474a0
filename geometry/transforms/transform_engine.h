// The resampler of the distortion transforms: every destination pixel is
// sent through the thread's chain (first transform first) to the source
// position it shows, and the source is sampled there.
//
// Options word (px6_TransformProcess):
//   bits 0-1  0 nearest, 1 bilinear, 2 bicubic, 3 nothing is written
//   bit 2     keep: a pixel whose source is unusable keeps its own value
//             instead of the fill colour
//   bit 3     clamp: the source position is clamped into the image first
// Strides count samples of T (bytes for T = uint8_t) and may be negative.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "geometry/transform_base.h"

namespace px {

using TransformChain = std::vector<CPXImgTransform::CXFormer*>;

constexpr uint32_t kTransformModeMask = 3u;
constexpr uint32_t kTransformNearest = 0u;
constexpr uint32_t kTransformBilinear = 1u;
constexpr uint32_t kTransformBicubic = 2u;
constexpr uint32_t kTransformNone = 3u;
constexpr uint32_t kTransformKeep = 4u;
constexpr uint32_t kTransformClamp = 8u;

// The nearest rule's rounding: a fractional position takes the next column.
constexpr double kTransformNearestBias = 0.9999999999;

// Sends (x, y) through every transform of the chain in order (NULL entries
// skipped). False as soon as one refuses the point; x and y then hold the
// last position reached.
inline bool MapThroughChain(CPXImgTransform::CXFormer* const* list, size_t count, double& x, double& y) {
    for (size_t i = 0; i < count; ++i)
        if (!list[i]->Map(x, y, &x, &y)) return false;
    return true;
}

// The row worker over one band (NULL: the whole image). Writes 0 or
// PX_ERR_CANCELLED to *result; false when cancelled (the rows done stay).
// fill is read only when options bit 2 is clear.
template <typename T>
bool xformer(const T* source, uint32_t width, uint32_t height, ptrdiff_t sourceStride, T* destination,
             ptrdiff_t destinationStride, uint32_t channels, uint32_t options, const TransformChain& chain,
             const T* fill, const RECT* band, uint32_t* result);

// Runs the chain over the whole image: row bands on the worker pool when
// UseWorkerThreads(flags) holds and the image has more than five rows per
// job, unless the chain holds a kind that must run on the calling thread;
// else once on the calling thread. Returns 0, PX_ERR_CANCELLED or the
// pool's code.
template <typename T>
uint32_t ApplyTransforms(const T* source, uint32_t width, uint32_t height, ptrdiff_t sourceStride, T* destination,
                         ptrdiff_t destinationStride, uint32_t channels, uint32_t options, const T* fill,
                         const TransformChain& chain, uint32_t flags);

// True when some transform of the chain must run on the calling thread.
bool ChainNeedsCallingThread(const TransformChain& chain);

}  // namespace px
