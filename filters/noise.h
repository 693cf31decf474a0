// Random noise added in place to the selected channels of an image, drawn
// from the calling thread's generator (core/random.h). The bodies belong to
// the filter operation object: each takes the object (its error word and
// sample maximum) and then the image (data, width, height, channels, stride
// in samples) and its own arguments, in the order the effects call them.
//
// Every draw starts from u = 1 - Rand() / 32767.1, which lies in (0, 1], so
// ln(u) is finite; the Gaussian and negative exponential kinds then draw an
// angle theta = Rand() * 0.00019175345 - pi (the two values in that order).
//   Gaussian:             sqrt(-2 variance ln u) cos(theta) + mean
//   negative exponential: (r cos theta)^2 + (r sin theta)^2,
//                         r = sqrt(-2 sqrt(variance / 2) ln u)
//   Rayleigh:             sqrt(-2 * 2.3299 variance ln u)     (u only)
//   uniform:              Rand() s 0.0001057192 + mean - s sqrt(3),
//                         s = sqrt(variance)                  (one value)
// mono non-zero draws one value per pixel and adds it to every selected
// channel (it draws also when the mask selects none); mono 0 draws per
// selected sample. A sum is truncated toward zero and limited to
// 0 .. sampleMax. Progress (y, height) after each row under the depth-1
// rule (the bodies raise no depth). PX_ERR_BADARG for NULL data, channels
// outside 1 .. 8, a zero size, or a variance that is negative or not a
// number (its root would be one).
#pragma once

#include <cstdint>

#include "filters/img_filter.h"

namespace px {

// Kinds of px6_AddNoise.
enum NoiseKind : uint32_t {
    kNoiseGaussian = 0,
    kNoiseNegativeExponential = 1,
    kNoiseRayleigh = 2,
    kNoiseUniform = 3,
    kNoiseKindCount = 4,
};

template <typename T>  // unsigned char, unsigned short
bool AddGaussianNoise(CPXImgFilterT<T>& filter, T* data, uint32_t width, uint32_t height, uint32_t channels,
                      uint32_t stride, double variance, double mean, uint32_t mono, uint32_t flags);
template <typename T>
bool AddNegativeExponentialNoise(CPXImgFilterT<T>& filter, T* data, uint32_t width, uint32_t height,
                                 uint32_t channels, uint32_t stride, double variance, uint32_t mono, uint32_t flags);
template <typename T>
bool AddRayleighNoise(CPXImgFilterT<T>& filter, T* data, uint32_t width, uint32_t height, uint32_t channels,
                      uint32_t stride, double variance, uint32_t mono, uint32_t flags);
template <typename T>
bool AddUniformNoise(CPXImgFilterT<T>& filter, T* data, uint32_t width, uint32_t height, uint32_t channels,
                     uint32_t stride, double variance, double mean, uint32_t mono, uint32_t flags);

}  // namespace px
