// The Canny edge detector on 8-bit one-channel images: Gaussian smoothing,
// central differences, gradient magnitude, interpolated non-maximum
// suppression and hysteresis with thresholds found from a histogram of the
// candidate magnitudes. Everything runs on the calling thread over whole
// planes of width x height elements (rows of width elements).
#pragma once

#include <cstdint>

#include "core/containers.h"
#include "filters/edges/canny_rows.h"

// The detector. dst gets 0 on edge pixels and 255 elsewhere; strides in
// bytes. sigma is the smoothing in pixels, high the fraction of the
// candidates whose magnitude lies at or below the high threshold, low the
// low threshold as a fraction of the high one (all three narrowed to single
// precision). options bit 0 smooths with CPXGaussianBlur instead of the own
// float kernel. Raises the operation depth for its run and reports
// (stage, 5) after each stage under the depth-1 rule. Images narrower or
// lower than 3 pixels have no edges: dst becomes 255 and src is not read.
// *error gets 0, or PX_ERR_BADARG (NULL pointers), PX_ERR_OUTOFMEMORY,
// PX_ERR_CANCELLED (the blur's code when its own progress stops it).
bool DetectCannyEdges(uint32_t* error, const uint8_t* src, uint32_t width, uint32_t height, uint32_t srcStride,
                      uint8_t* dst, uint32_t dstStride, double sigma, double low, double high, uint8_t options);

// The smoothing kernel: n = 2 * ceil(2.5 * sigma) + 1 single-precision taps
// of the sampled Gaussian, each divided by their single-precision sum; one
// tap 1 for a sigma of 0 or below. Empty (NULL data) without storage.
void MakeCannyKernel(float sigma, PXArray<float>& kernel);

// Magnitudes lie below kCannyLevels.
constexpr uint32_t kCannyLevels = 32768;

// The stages. Each returns 0 on success, PX_ERR_OUTOFMEMORY without scratch
// memory (the blur may also give its own code).
//
// The smoothing is the image smoothed and scaled by 90. The own smoothing
// (options bit 0 clear) is a horizontal then a vertical pass of the
// kernel, taps outside the image dropped and the rest renormalised,
// rounded at the end; with bit 0 it is 90 x the library's Gaussian blur of
// the image (no rounding).
uint32_t CannySmoothByBlur(const uint8_t* src, uint32_t height, uint32_t width, uint32_t srcStride, float sigma,
                           uint16_t* smoothed);
// Smoothing, differences, magnitudes and suppression in one pass over the
// rows. dx and dy are the central differences of the smoothed image
// (one-sided on the first and last row and column), magnitude =
// trunc(sqrtf(dx^2 + dy^2) + 0.5) in single precision. suppression gets
// 128 for candidates, 255 for pixels that are not, 0 on the outer frame;
// rows 1 .. height - 3 and columns 1 .. width - 3 are examined. Width and
// height >= 3; both planes hold width x height elements. hist
// (kCannyHistogramSize counters, canny_rows.h) gets the number of
// candidates of each magnitude in its first kCannyLevels entries.
uint32_t CannyCandidates(const uint8_t* src, uint32_t height, uint32_t width, uint32_t srcStride, float sigma,
                         uint8_t options, uint16_t* magnitude, uint8_t* suppression, uint32_t* hist);
// The two thresholds of the hysteresis from the histogram of the
// candidates' magnitudes (kCannyLevels counters; entry 0 is not read).
struct CannyThresholds {
    int32_t high;
    int32_t low;
};
void CannyFindThresholds(const uint32_t* hist, float low, float high, CannyThresholds* out);
// Maps the suppression plane into dst, seeds every candidate at or above
// the high threshold and traces from it; dst ends as 0 (edge) or 255.
uint32_t CannyHysteresis(uint32_t* error, const uint16_t* magnitude, const uint8_t* suppression, const uint32_t* hist,
                         uint32_t height, uint32_t width, float low, float high, uint8_t* dst, uint32_t dstStride);
