// Histograms: per-channel counts of 8/16-bit images, the luma histogram of
// RGB(A) images, per-channel histograms of double images over a scanned or
// given range, and the 0/1 counts of 1-bit images. Histograms of T samples
// hold sampleMax + 1 counts; strides count samples of the image's type and
// must cover a row (width * channels), 1-bit strides count bytes.
#pragma once

#include <cstdint>

#include "core/operation_status.h"
#include "core/sample_type.h"

template <typename T>
class CPXImgHistogramT {
public:
    CPXImgHistogramT() : error(0), sampleMax(SampleMax<T>::value) {}

    // Zeroes counts and counts sample `channel` of every pixel. Raises no
    // depth and reports no progress.
    bool GetChannelHistogram(const T* pixels, uint32_t width, uint32_t height, uint32_t channels, uint32_t stride,
                             uint32_t channel, uint32_t* counts);
    // counts[c] for every channel c (a NULL entry skips its channel);
    // progress after each channel.
    bool GetChannelHistograms(const T* pixels, uint32_t width, uint32_t height, uint32_t channels, uint32_t stride,
                              uint32_t** counts);
    // counts[ComputeLuma(R, G, B)] per pixel; flags 0x2: 4-sample pixels,
    // 0x1: B, G, R order. Progress after each row.
    bool GetBrightnessHistogramT(const T* pixels, uint32_t width, uint32_t height, uint32_t ignored,
                                 uint32_t stride, uint32_t flags, uint32_t* counts);

    // Tone operations on the same object, described in
    // colour/histogram_tone.h (bodies in colour/histogram_equalize.cpp and
    // colour/histogram_stretch.cpp). Flags bit c (c < 8) selects channel c.
    bool EqualizeHistogram(T* pixels, uint32_t width, uint32_t height, uint32_t stride, uint32_t channels,
                           uint32_t low, uint32_t high, uint32_t flags);
    bool SpecifyHistogram(T* pixels, uint32_t width, uint32_t height, uint32_t stride, uint32_t channels,
                          const uint32_t* target, uint32_t flags);
    bool BuildStretchLut(uint32_t total, double lowPercent, double highPercent, const uint32_t* counts, T* table);
    void RemapLutMidpoint(T* table, uint32_t midLevel);
    bool BuildStretchLutWithMidpoint(uint32_t total, double lowPercent, double midLevel, double highPercent,
                                     const uint32_t* counts, T* table);
    bool StretchHistogram(T* pixels, uint32_t width, uint32_t height, uint32_t channels, uint32_t stride,
                          double lowPercent, double highPercent, uint32_t flags, uint32_t midLevel);

    uint32_t error;
    T sampleMax;
};

namespace px {

// mode & 3: 0/2 scan each counted channel's range into minimums/maximums;
// 1 the given range with samples clamped into it; 3 the given range with
// samples outside it not counted. bin = trunc((v - low) / range * (bins - 1)).
// A zero range counts every sample in bin 0; NaN samples are not counted; a
// given minimum above its maximum, or bins 0, is PX_ERR_BADARG.
bool GetChannelHistogramsDouble(OperationStatus& st, const double* pixels, uint32_t width, uint32_t height,
                                uint32_t channels, uint32_t stride, uint32_t** counts, double* minimums,
                                double* maximums, uint32_t bins, uint32_t mode);

// counts[0] = pixels that are 0, counts[1] = pixels that are 1, of the first
// width bits of every row (most significant bit first).
bool CountOneBitPixels(OperationStatus& st, const uint8_t* bits, uint32_t width, uint32_t height, uint32_t stride,
                       uint32_t* counts);

}  // namespace px
