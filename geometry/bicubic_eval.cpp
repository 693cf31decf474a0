/*
 * Blends a 4 x 4 sample block into one value in two passes: each row is reduced with the
 * horizontal weights, then the four row sums with the vertical ones. The evaluator objects hold
 * uninitialised weights until SetFractions, or both SetX and SetY, have run, so those calls must
 * come before Interpolate. The free functions keep no state and derive both weight sets from the
 * position on each call.
 */
#include "geometry/bicubic_eval.h"

#include <cmath>
#include <mm_malloc.h>

#include <new>

#include "core/settings.h"

namespace px {

float SingleFraction(float v) { return static_cast<float>(v - std::trunc(v)); }

namespace {

// The byte of a scalar result: a hair added so that a sum landing just
// below an integer keeps it, then truncated and clamped.
inline uint8_t ScalarByte(double v) {
    // Truncation drops the fraction, so 127.6 gives 127, where the SSE evaluator's rounding gives
    // 128. The clamp is needed because the outer weights are negative: at fraction 0.5 they are
    // -0.125, 0.625, 0.625, -0.125, and rows of 0, 255, 255, 0 sum to 318.75, stored as 255.
    const double r = std::trunc(v + 1e-9);
    if (r <= 0.0) return 0;
    if (r >= 255.0) return 255;
    return static_cast<uint8_t>(r);
}

template <typename T>
double WeightedSum(const double wx[4], const double wy[4], const T p[16]) {
    double rows[4];
    for (int r = 0; r < 4; ++r) {
        const T* q = p + 4 * r;
        rows[r] = ((double(q[1]) * wx[1] + double(q[0]) * wx[0]) + double(q[2]) * wx[2]) + double(q[3]) * wx[3];
    }
    return ((rows[1] * wy[1] + rows[0] * wy[0]) + rows[2] * wy[2]) + rows[3] * wy[3];
}

template <typename T>
double FreeInterpolate(double x, double y, const T p[16]) {
    double wx[4], wy[4];
    CubicWeights(x - std::trunc(x), wx);
    CubicWeights(y - std::trunc(y), wy);
    return WeightedSum(wx, wy, p);
}

}  // namespace
}  // namespace px

void CPXBiCubicCalc::SetFractions(float fx, float fy) {
    SetX(fx);
    SetY(fy);
}

void CPXBiCubicCalc::SetX(float x) { px::CubicWeights(px::SingleFraction(x), xWeights); }
void CPXBiCubicCalc::SetY(float y) { px::CubicWeights(px::SingleFraction(y), yWeights); }

// Row sums are narrowed to float before the vertical pass, unlike in the double overload, so the
// two can differ in the last digits.
float CPXBiCubicCalc::Interpolate(const float p[16]) {
    float rows[4];
    for (int r = 0; r < 4; ++r) {
        const float* q = p + 4 * r;
        rows[r] = static_cast<float>(((double(q[1]) * xWeights[1] + double(q[0]) * xWeights[0]) +
                                      double(q[2]) * xWeights[2]) +
                                     double(q[3]) * xWeights[3]);
    }
    return static_cast<float>(((double(rows[1]) * yWeights[1] + double(rows[0]) * yWeights[0]) +
                               double(rows[2]) * yWeights[2]) +
                              double(rows[3]) * yWeights[3]);
}

// Only the vertical weights must be set beforehand; the horizontal ones are overwritten here.
uint8_t CPXBiCubicCalc::Interpolate(const uint8_t p[16], const float weights[4]) {
    for (int i = 0; i < 4; ++i) xWeights[i] = weights[i];
    return Interpolate(p);
}

uint8_t CPXBiCubicCalc::Interpolate(const uint8_t p[16]) {
    float f[16];
    for (int i = 0; i < 16; ++i) f[i] = p[i];
    return px::ScalarByte(Interpolate(f));
}

double CPXBiCubicCalc::Interpolate(const double p[16]) { return px::WeightedSum(xWeights, yWeights, p); }

CPXBiCubicCalcSSE::CPXBiCubicCalcSSE() {
    // Four floats fill 16 bytes, and the aligned loads in the SSE3 sums need the 16-byte
    // alignment. A failed allocation is not reported here, so IsValid must be asked before any
    // weight is set.
    xWeights = static_cast<float*>(_mm_malloc(16, 16));
    yWeights = static_cast<float*>(_mm_malloc(16, 16));
}

CPXBiCubicCalcSSE::~CPXBiCubicCalcSSE() {
    _mm_free(xWeights);
    _mm_free(yWeights);
}

namespace {
void SingleWeights(float v, float* w) {
    double d[4];
    px::CubicWeights(px::SingleFraction(v), d);
    for (int i = 0; i < 4; ++i) w[i] = static_cast<float>(d[i]);
}
}  // namespace

void CPXBiCubicCalcSSE::SetFractions(float fx, float fy) {
    SetX(fx);
    SetY(fy);
}

void CPXBiCubicCalcSSE::SetX(float x) { SingleWeights(x, xWeights); }
void CPXBiCubicCalcSSE::SetY(float y) { SingleWeights(y, yWeights); }

uint8_t CPXBiCubicCalcSSE::Interpolate(const uint8_t p[16], const float weights[4]) {
    for (int i = 0; i < 4; ++i) xWeights[i] = weights[i];
    return Interpolate(p);
}

CPXBiCubicCalcBase* MakeBiCubicCalc() {
    if (px::HasCpuFeature(kCpuSse3)) {
        auto* calc = new (std::nothrow) CPXBiCubicCalcSSE();
        // The nothrow new covers only the object itself; its weight blocks can still be null. In
        // that case the caller gets null, with no fall back to the scalar evaluator.
        if (calc && !calc->IsValid()) {
            delete calc;
            return nullptr;
        }
        return calc;
    }
    return new (std::nothrow) CPXBiCubicCalc();
}

double BiCubicInterpolate(double x, double y, const uint8_t p[16]) { return px::FreeInterpolate(x, y, p); }
double BiCubicInterpolate(double x, double y, const double p[16]) { return px::FreeInterpolate(x, y, p); }
uint8_t BiCubicInterpolateByte(double x, double y, const uint8_t p[16]) {
    return px::ScalarByte(BiCubicInterpolate(x, y, p));
}
double BiCubicInterpolateDouble(double x, double y, const double p[16]) { return BiCubicInterpolate(x, y, p); }
