// Histogram-driven tone operations: equalisation within a level range,
// matching to a target histogram, and contrast stretching by histogram. Each builds
// a lookup table and applies it in place through colour/lut.h. The effects
// call EqualizeHistogram, EqualizeBrightnessHistogram and StretchHistogram
// directly; their argument lists are fixed.
//
// Members of CPXImgHistogramT<T> (colour/histogram.h), T = unsigned char or
// unsigned short, M = sampleMax; each leaves its code in `error`:
//
// EqualizeHistogram(pixels, width, height, stride, channels, low, high,
//   flags) - note the stride before the channel count. Raises the depth;
//   progress after each selected channel (c, channels). Per selected
//   channel, only samples in [low, high] (a reversed range is swapped) are
//   counted and changed: table[i] = trunc(cum(i) * (M / count)) (low 8 or 16
//   bits). PX_ERR_BADARG on NULL pixels, more than 8 channels or a short
//   stride; PX_ERR_OUTOFMEMORY without its tables.
//
// SpecifyHistogram(pixels, width, height, stride, channels, target, flags):
//   matches each selected channel's cumulative distribution (single
//   precision) to that of target (M + 1 counts): every level goes to the
//   target level whose cumulative share is nearest from the search that
//   walks up the target. Progress per row of each table application.
//   PX_ERR_BADARG on NULL pixels or target, an empty image, a target that
//   sums to 0 or a short stride; PX_ERR_OUTOFMEMORY without its arrays.
//
// BuildStretchLut(total, lowPercent, highPercent, counts, table): finds the
//   level `low` where the running count first reaches total * low% and the
//   later level `high` where it reaches total * (1 - high%), and maps
//   [low, high] linearly onto 0..M: table[i] = clamp(trunc((i - low) * M /
//   (high - low)), 0, M) (0 everywhere when low = high). highPercent 100
//   gives M everywhere, else lowPercent 100 gives 0 everywhere. Always true.
// RemapLutMidpoint(table, midLevel): moves level midLevel (low 8 or 16 bits)
//   to the middle M / 2: table[i] = R[table[i]] with R[v] = trunc(v * (M/2) /
//   m) up to m and trunc((v - m) * (M/2) / (M - m) + M/2) above it.
// BuildStretchLutWithMidpoint(total, low, midLevel, high, counts, table):
//   both, midLevel truncated.
// StretchHistogram(pixels, width, height, channels, stride, lowPercent,
//   highPercent, flags, midLevel): per selected channel its histogram,
//   BuildStretchLut, the midpoint map with flags 0x100, ApplyLutToChannel.
//   Raises the depth; progress after each channel. PX_ERR_BADARG on NULL
//   pixels, more than 8 channels, percentages (clamped to 0..100) summing to
//   more than 100 or a short stride.
#pragma once

#include <cstdint>

#include "colour/histogram.h"
#include "core/operation_status.h"

namespace px {

// Equalisation of the mean m = (s0 + s1 + s2) / 3 of 3- or 4-byte pixels
// whose m lies in [low, high]: table[i] = floor(cum(i) * 255 / count) in
// 64-bit integers, applied with ApplyMeanBrightnessLut (nested: no
// progress). PX_ERR_BADARG on NULL pixels, channels other than 3 or 4 or a
// short stride.
bool EqualizeBrightnessHistogram(uint8_t* pixels, uint32_t width, uint32_t height, uint32_t stride,
                                 uint32_t channels, uint32_t low, uint32_t high, OperationStatus& st);

// The largest and smallest of three samples.
uint8_t MaxOf3(const uint8_t* a, const uint8_t* b, const uint8_t* c);
uint8_t MinOf3(const uint8_t* a, const uint8_t* b, const uint8_t* c);

// Stretches of 3- or 4-byte RGB pixels (a fourth byte untouched), with the
// table of BuildStretchLut over a histogram of one value per pixel and the
// midpoint map with flags 0x100:
// - StretchMeanBrightness: the mean (s0 + s1 + s2) / 3, applied with
//   ApplyMeanBrightnessLut; raises no depth, so the applier reports progress
//   per row when called from an export.
// - StretchLightness: (max + min) >> 1, applied to the HSL lightness;
//   raises the depth, progress per row.
// - StretchSaturation: trunc((max - min) * 255 / max), applied to the HSV
//   saturation; raises the depth, progress per row.
// PX_ERR_BADARG on NULL pixels, channels other than 3 or 4, percentages
// summing to more than 100 or a short stride; PX_ERR_CANCELLED.
bool StretchMeanBrightness(uint8_t* pixels, uint32_t width, uint32_t height, uint32_t channels, uint32_t stride,
                           double lowPercent, double highPercent, uint32_t flags, uint32_t midLevel,
                           OperationStatus& st);
bool StretchLightness(uint8_t* pixels, uint32_t width, uint32_t height, uint32_t channels, uint32_t stride,
                      double lowPercent, double highPercent, uint32_t flags, uint32_t midLevel,
                      OperationStatus& st);
bool StretchSaturation(uint8_t* pixels, uint32_t width, uint32_t height, uint32_t channels, uint32_t stride,
                       double lowPercent, double highPercent, uint32_t flags, uint32_t midLevel,
                       OperationStatus& st);

}  // namespace px
