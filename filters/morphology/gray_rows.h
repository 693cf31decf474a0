// Row kernels of the gray morphology: element-wise extrema of rows and the
// saturating offsets of the additive elements. Built twice from
// gray_rows_impl.h, for the baseline and for AVX2; the two do the same
// arithmetic on every sample. The rows given to one call never overlap.
#pragma once

#include <cstddef>
#include <cstdint>

namespace px {

struct GrayRowKernels {
    // out[i] = max(a[i], b[i]) / min(a[i], b[i]).
    void (*maxRows)(const uint8_t* a, const uint8_t* b, uint8_t* out, size_t n);
    void (*minRows)(const uint8_t* a, const uint8_t* b, uint8_t* out, size_t n);
    // out[i] = max(a[i], b[i], c[i]) / min(a[i], b[i], c[i]).
    void (*max3Rows)(const uint8_t* a, const uint8_t* b, const uint8_t* c, uint8_t* out, size_t n);
    void (*min3Rows)(const uint8_t* a, const uint8_t* b, const uint8_t* c, uint8_t* out, size_t n);
    // acc[i] = max(acc[i], clamp(in[i] + e)) / min(acc[i], clamp(in[i] + e)),
    // clamp to 0 .. 255, e in -255 .. 255.
    void (*maxOffset)(uint8_t* acc, const uint8_t* in, size_t n, int32_t e);
    void (*minOffset)(uint8_t* acc, const uint8_t* in, size_t n, int32_t e);
    // out[i] = clamp(in[i] + e), e in -255 .. 255.
    void (*addClamped)(const uint8_t* in, uint8_t* out, size_t n, int32_t e);
};

const GrayRowKernels& BaselineGrayRowKernels();
const GrayRowKernels& Avx2GrayRowKernels();
// The AVX2 kernels when they may run, else the baseline ones.
const GrayRowKernels& PickGrayRowKernels();

}  // namespace px
