// The adaptive unsharp mask: sharpens by a local Laplacian instead of a
// blurred copy. Each direction's response R(K) is a 3 x 3 correlation
// centred on half the sample range (half = sampleMax / 2), the responses
// of 2, 4 or 8 directions are summed into one plane P by the overlay
// engine's mode 15 (P + Q - half, limited), and then every sample whose
// e = P - half exceeds the threshold in magnitude is pushed away by
// trunc(e * amount):
//   mode 0: left, right (the right response is written into dst, which
//           serves as the second plane: src and dst must differ)
//   mode 1: left, top, right, bottom
//   mode 2: left, top-left, top, top-right, right, bottom-right, bottom,
//           bottom-left
// Straight neighbours weigh 2 and diagonal ones 1, so P - half is the sum
// of the differences to the chosen neighbours, diagonals at half weight.
//
// The bodies belong to the filter operation object (T = unsigned char,
// unsigned short): they take the object (error word, sample maximum)
// first. Strides count samples. Progress under the depth-1 rule: (0, 4),
// then one report per response after the first, then (N, N) with N = 2, 4
// or 8. Flags bit 2 leaves channel 3 out of the final step. PX_ERR_BADARG
// for NULL pointers, a zero size or channel count, a mode other than 0, 1
// and 2, or mode 0 with src equal to dst; PX_ERR_OUTOFMEMORY without room
// for the planes.
#pragma once

#include <cstdint>

#include "filters/img_filter.h"

namespace px {

// Modes of px6_AdaptiveUnsharpMask.
enum AdaptiveUnsharpMode : uint32_t {
    kAdaptiveTwoDirections = 0,
    kAdaptiveFourDirections = 1,
    kAdaptiveEightDirections = 2,
};

constexpr uint32_t kAdaptiveSkipChannel3 = 0x4u;

template <typename T>
bool AdaptiveUnsharpMask(CPXImgFilterT<T>& filter, const T* src, uint32_t width, uint32_t height, uint32_t channels,
                         uint32_t srcStride, T* dst, uint32_t dstStride, uint32_t threshold, double amount,
                         uint32_t mode, uint32_t flags);

// Correlation of every channel with a kernelWidth x kernelHeight kernel of
// doubles (row by row; edge samples repeat outside the image):
// s = sum kernel[j][i] * src(x + i - kernelWidth / 2, y + j - kernelHeight / 2).
// centred: out = half + (s limited to +-sampleMax) * 0.5; otherwise
// out = scale * s; then limited to 0 .. sampleMax and truncated. False only
// without room for one line of sums (PX_ERR_OUTOFMEMORY).
template <typename T>
bool ConvolveCentred(CPXImgFilterT<T>& filter, const T* src, uint32_t width, uint32_t height, uint32_t channels,
                     T* out, uint32_t srcStride, uint32_t outStride, uint32_t kernelWidth, uint32_t kernelHeight,
                     const double* kernel, double scale, bool centred);

}  // namespace px
