// The row steps of the Gaussian blur's kernel path, on lines of doubles.
//
// Every output sample is one kernel sum taken tap by tap in kernel order,
// starting from the first tap's product: s = w[0] * x[0]; s = s + w[1] *
// x[1]; ... Each step multiplies and then adds (never fused), so the SSE2
// and AVX2 kernels, which carry two or four neighbouring outputs in one
// register, give every output the same bits as the scalar twins. The
// weights are the float taps widened to double.
#pragma once

#include <cstddef>
#include <cstdint>

namespace px {

// Horizontal step over one line whose pixels lie `step` values apart:
// out[i] = float(sum over j < n of w[j] * line[i + j * step]) for
// i = 0 .. count - 1.
using GaussRowHFn = void (*)(const double* line, const double* w, uint32_t n, size_t step, float* out,
                             size_t count);

// Vertical step over one output row: out[i] = sum over j < n of
// w[j] * double(rows[j][i]) for i = 0 .. count - 1.
using GaussRowVFn = void (*)(const float* const* rows, const double* w, uint32_t n, double* out, size_t count);

// The vertical step of the integer sample types, ending in their
// rounding: v = the vertical sum of column i (divided by `weight` when
// `divide`) plus r, at or below 0 giving 0 and at or above hi giving hi
// (hi at most 65535), converted toward zero into out[i].
using GaussRowVRoundFn = void (*)(const float* const* rows, const double* w, uint32_t n, size_t count, bool divide,
                                  double weight, double r, double hi, int32_t* out);

void GaussRowHScalar(const double* line, const double* w, uint32_t n, size_t step, float* out, size_t count);
void GaussRowHSse2(const double* line, const double* w, uint32_t n, size_t step, float* out, size_t count);
void GaussRowHAvx2(const double* line, const double* w, uint32_t n, size_t step, float* out, size_t count);

void GaussRowVScalar(const float* const* rows, const double* w, uint32_t n, double* out, size_t count);
void GaussRowVSse2(const float* const* rows, const double* w, uint32_t n, double* out, size_t count);
void GaussRowVAvx2(const float* const* rows, const double* w, uint32_t n, double* out, size_t count);

void GaussRowVRoundScalar(const float* const* rows, const double* w, uint32_t n, size_t count, bool divide,
                          double weight, double r, double hi, int32_t* out);
void GaussRowVRoundSse2(const float* const* rows, const double* w, uint32_t n, size_t count, bool divide,
                        double weight, double r, double hi, int32_t* out);
void GaussRowVRoundAvx2(const float* const* rows, const double* w, uint32_t n, size_t count, bool divide,
                        double weight, double r, double hi, int32_t* out);

// The rounding alone, on `count` sums (the twins' last step).
void GaussRowRoundScalar(const double* sums, size_t count, bool divide, double weight, double r, double hi,
                         int32_t* out);

// The steps for this processor: AVX2, else SSE2, else the twins, each
// level switched off by its feature bit.
struct GaussRowFns {
    GaussRowHFn horizontal;
    GaussRowVFn vertical;
    GaussRowVRoundFn verticalRound;
};
GaussRowFns PickGaussRowFns();

}  // namespace px
