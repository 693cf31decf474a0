// The Gaussian blur: one operation object that blurs an interleaved image
// of 8-bit, 16-bit, float or double samples with separate standard
// deviations along x and y, and the sampled Gaussian kernel that the
// directional blurs share.
//
// CPXGaussianBlur::Blur chooses one of three paths:
//   - the separable kernel path (BlurByKernel) for images narrower or lower
//     than 4 samples and whenever flags has 0x100; it uses sigmaX in both
//     directions and its results are whole numbers for every sample type;
//   - the recursive path (CPXDericheBlurT, deriche_blur.h) when sigmaX is
//     above half the width or sigmaY above half the height (integer halves),
//     or when the box path could not take the sigmas;
//   - the three-pass box approximation (BlurByBoxes, box_approx_blur.h)
//     for everything else, the ordinary case.
// All three run on the calling thread. The kernel and recursive paths
// report progress under the depth-1 rule (they report when called inside an
// operation that holds the depth at 1); the box path reports nothing.
//
// Callers (the unsharp mask, Canny, Retinex, the effects) rely on: dst gets
// the blurred values of the channels that flags bits 0 to 7 select; the
// other channels of dst are neither read nor written (except that the box
// path blurs a one-channel image whatever its mask); src is not changed;
// src may equal dst on the box and recursive paths, not on the kernel path
// (PX_ERR_BADARG); `error` is 0 after success.
#pragma once

#include <cstdint>

#include "core/containers.h"

// Flags of CPXGaussianBlur::Blur besides the channel mask.
constexpr uint32_t kGaussianForceKernel = 0x100u;  // kernel path whatever the size and sigma
constexpr uint32_t kGaussianTruncate = 0x800u;     // kernel path: truncate instead of rounding

class CPXGaussianBlur {
public:
    CPXGaussianBlur();

    // T = unsigned char, unsigned short, float, double. Strides count
    // samples of T; sample (x, y, c) lies at stride * y + channels * x + c.
    template <typename T>
    bool Blur(const T* src, uint32_t width, uint32_t height, uint32_t channels, uint32_t srcStride, T* dst,
              uint32_t dstStride, double sigmaX, double sigmaY, uint32_t flags);

    uint32_t error;  // the code of the last Blur; 0 when made
};

// Fills `kernel` with n = 2 * ceil(2.5 * sigma) + 1 taps of the sampled
// Gaussian, normalised to sum 1 (centre tap at n / 2). A sigma of 0 or
// below (or not a number) gives the single tap 1. When no storage can be
// had (also for a sigma so large that n does not fit) the array is left
// empty with a NULL data pointer; the caller tests for that.
void MakeGaussianKernel(double sigma, PXArray<float>& kernel);

// The separable kernel path with one sigma for both directions, its code
// left in op.error. src and dst must be different buffers.
template <typename T>
bool BlurByKernel(const T* src, uint32_t width, uint32_t height, uint32_t channels, uint32_t srcStride, T* dst,
                  uint32_t dstStride, double sigma, uint32_t flags, CPXGaussianBlur& op);
