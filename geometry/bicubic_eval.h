// Cubic convolution (kernel parameter a = -1) over a 4 x 4 block of samples.
//
// The block p[16] is row-major: p[4 * r + c] is the sample at column
// x0 - 1 + c and row y0 - 1 + r, x0 and y0 being the integer parts
// (truncated toward zero) of the position; the caller gathers it and deals
// with the image edges. The evaluator objects keep the weights of one
// position so that several channels share them; the free functions work
// the weights out on every call.
#pragma once

#include <cstdint>

namespace px {

// The four weights of fraction t: columns (or rows) -1, 0, +1 and +2.
inline void CubicWeights(double t, double w[4]) {
    const double u = 1.0 - t;
    w[0] = -t * u * u;
    w[1] = 1.0 - 2.0 * t * t + t * t * t;
    w[2] = t + t * t - t * t * t;
    w[3] = -t * t * u;
}

// The fraction of v: v minus its integer part truncated toward zero, in
// single precision (a negative v gives a fraction in (-1, 0]).
float SingleFraction(float v);

}  // namespace px

class CPXBiCubicCalcBase {
public:
    virtual ~CPXBiCubicCalcBase() = default;
    virtual void SetFractions(float fx, float fy) = 0;
    virtual void SetX(float x) = 0;
    virtual void SetY(float y) = 0;
    virtual float Interpolate(const float p[16]) = 0;
    // The given horizontal weights replace the object's (and stay).
    virtual uint8_t Interpolate(const uint8_t p[16], const float xWeights[4]) = 0;
    virtual uint8_t Interpolate(const uint8_t p[16]) = 0;
};

// Double weights; byte results add 1e-9, truncate and clamp to 0..255.
class CPXBiCubicCalc : public CPXBiCubicCalcBase {
public:
    void SetFractions(float fx, float fy) override;
    void SetX(float x) override;
    void SetY(float y) override;
    float Interpolate(const float p[16]) override;
    uint8_t Interpolate(const uint8_t p[16], const float xWeights[4]) override;
    uint8_t Interpolate(const uint8_t p[16]) override;
    virtual double Interpolate(const double p[16]);

    double xWeights[4];
    double yWeights[4];
};

// Single-precision weights in 16-byte aligned blocks, sums by SSE3
// horizontal adds; byte results round to nearest (ties to even) and clamp.
// Only made when the processor has SSE3.
class CPXBiCubicCalcSSE : public CPXBiCubicCalcBase {
public:
    CPXBiCubicCalcSSE();
    ~CPXBiCubicCalcSSE() override;
    CPXBiCubicCalcSSE(const CPXBiCubicCalcSSE&) = delete;
    CPXBiCubicCalcSSE& operator=(const CPXBiCubicCalcSSE&) = delete;

    // False when the weight blocks could not be allocated.
    bool IsValid() const { return xWeights && yWeights; }

    void SetFractions(float fx, float fy) override;
    void SetX(float x) override;
    void SetY(float y) override;
    float Interpolate(const float p[16]) override;
    uint8_t Interpolate(const uint8_t p[16], const float xWeights[4]) override;
    uint8_t Interpolate(const uint8_t p[16]) override;

    float* xWeights = nullptr;
    float* yWeights = nullptr;
};

// A CPXBiCubicCalcSSE when the SSE3 feature bit is set, else a
// CPXBiCubicCalc; NULL when memory is short. The caller deletes it.
CPXBiCubicCalcBase* MakeBiCubicCalc();

// Weights in double from the double fraction (x - trunc(x)).
double BiCubicInterpolate(double x, double y, const uint8_t p[16]);
double BiCubicInterpolate(double x, double y, const double p[16]);
// The first with 1e-9 added, truncated and clamped to 0..255.
uint8_t BiCubicInterpolateByte(double x, double y, const uint8_t p[16]);
double BiCubicInterpolateDouble(double x, double y, const double p[16]);
