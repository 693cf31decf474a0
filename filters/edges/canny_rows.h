// Row kernels of the Canny detector.
//
// Smoothing rows (canny_smooth_rows.h, built for the baseline and for
// AVX2): the horizontal pass of one source row and the vertical pass of
// one output row.
//
// Magnitude rows: row y of the smoothed plane with the rows above and below
// (the row itself on the first and last row), differences one-sided on the
// first and last column: out[x] = trunc(sqrtf(dx^2 + dy^2) + 0.5), and the
// same value as a float in outF[x].
//
// Suppression rows (CannyRows below): the kernels examine the columns x
// in [begin, end) (1 <= begin, end + 1 <= width), with gx and gy the
// central differences of the smoothed rows, write out[x]: 128 for a
// candidate, 255 otherwise, and count each candidate in hist[mag[x]]
// (kCannyHistogramSize counters; the AVX2 kernel also counts in the spare
// ones past the first 32768, which are not read).
//
// Each AVX2 kernel and its scalar twin do the same single-precision
// arithmetic on every pixel (no fused multiply-add), so their results are
// equal.
#pragma once

#include <cstdint>

constexpr uint32_t kCannyHistogramSize = 32768 + 8;

namespace px {

namespace canny_base {
void SmoothRowEdges(const float* rowF, uint32_t width, const float* k, uint32_t n, float* out);
void SmoothRowH(const uint8_t* row, uint32_t width, const float* k, uint32_t n, float full, float* rowF, float* acc,
                float* out);
void SmoothRowV(const float* const* rows, const float* kv, uint32_t count, float weight, uint32_t width, float* acc,
                uint16_t* out);
}  // namespace canny_base

namespace canny_avx2 {
void SmoothRowH(const uint8_t* row, uint32_t width, const float* k, uint32_t n, float full, float* rowF, float* acc,
                float* out);
void SmoothRowV(const float* const* rows, const float* kv, uint32_t count, float weight, uint32_t width, float* acc,
                uint16_t* out);
}  // namespace canny_avx2

using CannyMagnitudeRowFn = void (*)(const uint16_t* up, const uint16_t* cur, const uint16_t* down, uint32_t width,
                                     uint16_t* out, float* outF);
// The magnitudes of the columns [begin, end) of the row (scalar).
void CannyMagnitudeColumns(const uint16_t* up, const uint16_t* cur, const uint16_t* down, uint32_t width,
                           uint32_t begin, uint32_t end, uint16_t* out, float* outF);
void CannyMagnitudeRowScalar(const uint16_t* up, const uint16_t* cur, const uint16_t* down, uint32_t width,
                             uint16_t* out, float* outF);
void CannyMagnitudeRowAvx2(const uint16_t* up, const uint16_t* cur, const uint16_t* down, uint32_t width,
                           uint16_t* out, float* outF);

// The rows a suppression row reads: magnitudes (mag at row y of the plane,
// the rows above and below at -width and +width), their float copies of
// rows y - 1, y and y + 1 (read by the AVX2 kernel), and the smoothed rows
// y - 1, y and y + 1.
struct CannyRows {
    const uint16_t* mag;
    const float* fUp;
    const float* fCur;
    const float* fDown;
    const uint16_t* sUp;
    const uint16_t* sCur;
    const uint16_t* sDown;
};
using CannySuppressRowFn = void (*)(const CannyRows& rows, uint32_t width, uint32_t begin, uint32_t end, uint8_t* out,
                                    uint32_t* hist);
void CannySuppressRowScalar(const CannyRows& rows, uint32_t width, uint32_t begin, uint32_t end, uint8_t* out,
                            uint32_t* hist);
void CannySuppressRowAvx2(const CannyRows& rows, uint32_t width, uint32_t begin, uint32_t end, uint8_t* out,
                          uint32_t* hist);

}  // namespace px
