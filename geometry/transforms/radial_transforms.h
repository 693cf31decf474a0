// The radial transforms: each moves a point along the ray from a centre C
// (source = C + d * r' / r, d the point minus C and r its length) or turns
// it about C. C is the image centre plus the kind's offsets (wow: the
// image centre). R0 below is the base's radius, centre to corner.
#pragma once

#include <cstdint>

#include "geometry/transform_base.h"

namespace CPXImgTransform {

// 0 < r <= radius: r' = r * sin(r * pi / (2 * R0)).
class CLensPoints : public CXFormer {
public:
    bool Setup(uint32_t w, uint32_t h, double lensRadius, int32_t offX, int32_t offY);
    bool Map(double x, double y, double* srcX, double* srcY) const override;

    int32_t offsetX = 0;
    int32_t offsetY = 0;
    double radius = 0;  // the lens radius (hides the base's corner distance)
};

// 0 < r <= radius: r' = max(0, r + amount * (1 - r / R0)).
class CPinchPoints : public CXFormer {
public:
    bool Setup(uint32_t w, uint32_t h, double pinchRadius, double pinchAmount, int32_t offX, int32_t offY);
    bool Map(double x, double y, double* srcX, double* srcY) const override;

    int32_t offsetX = 0;
    int32_t offsetY = 0;
    double amount = 0;
    double radius = 0;
};

// r > 0: r' = max(0, r + strength * f(r / R0)), f chosen by curve 0-5
// (other curves: unchanged).
class CPointAttractor : public CXFormer {
public:
    bool Setup(uint32_t w, uint32_t h, double attractStrength, int32_t offX, int32_t offY, uint32_t attractCurve,
               double attractFactor);
    bool Map(double x, double y, double* srcX, double* srcY) const override;

    int32_t offsetX = 0;
    int32_t offsetY = 0;
    uint32_t curve = 0;
    double strength = 0;
    double factor = 0;
};

// 0 < r <= radius: the point turned by SpinFactor(r) * angle.
class CSpinPoints : public CXFormer {
public:
    bool Setup(uint32_t w, uint32_t h, double spinRadius, double degrees, int32_t offX, int32_t offY);
    bool Map(double x, double y, double* srcX, double* srcY) const override;
    // 1 - r / radius.
    virtual double SpinFactor(double r) const;

    int32_t offsetX = 0;
    int32_t offsetY = 0;
    double radius = 0;
    double angle = 0;  // radians
};

// The spin with SpinFactor(r) = 1 - cos((r / radius) * frequency) * (r / radius).
class CSpinWavePoints : public CSpinPoints {
public:
    bool Setup(uint32_t w, uint32_t h, double spinRadius, double degrees, double waveFrequency, int32_t offX,
               int32_t offY);
    double SpinFactor(double r) const override;

    double frequency = 0;
};

// Centre C0; 0 < r <= radius: r' = f * r, f = 1 - sin((r / R0) * pi / 8)
// for curve 1, else 1 - r / R0.
class CWowPoints : public CXFormer {
public:
    bool Setup(uint32_t w, uint32_t h, double wowRadius, uint32_t wowCurve);
    bool Map(double x, double y, double* srcX, double* srcY) const override;

    uint32_t curve = 0;
    double radius = 0;
};

// r <= radius: r' = r + amplitude * sin(t * pi * frequency) * damping(t),
// t = r / radius; damping 1 (1 - t), 2 (1 - t)^2, 3 sin(pi t / 2),
// 4 cos(pi t / 2), else 1. The centre itself maps to itself.
class CRipplePoints : public CXFormer {
public:
    bool Setup(uint32_t w, uint32_t h, double rippleRadius, double rippleAmplitude, double rippleFrequency,
               double offX, double offY, uint32_t rippleDamping);
    bool Map(double x, double y, double* srcX, double* srcY) const override;

    double frequency = 4.0;
    double amplitude = 1.0;
    double radius = 0;
    double offsetX = 0;
    double offsetY = 0;
    uint32_t damping = 0;
};

}  // namespace CPXImgTransform
