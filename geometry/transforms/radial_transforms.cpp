/*
 * Moves points along or around a centre to find their source. Each Map takes the offset d and
 * distance r from the centre, works out a new distance or an angle, and rebuilds the point from
 * it; points the rule doesn't cover map to themselves and still count as mapped. The kinds with a
 * radius limit hide the base's radius with their own, so CXFormer::radius is the corner distance
 * and plain radius the limit.
 */
#include "geometry/transforms/radial_transforms.h"

#include <cmath>

namespace CPXImgTransform {

namespace {

// Source on the ray from (cx, cy) through (x, y) at distance rNew.
inline void AlongRay(double cx, double cy, double dx, double dy, double r, double rNew, double* srcX,
                     double* srcY) {
    *srcX = cx + dx * rNew / r;
    *srcY = cy + dy * rNew / r;
}

inline void Unchanged(double x, double y, double* srcX, double* srcY) {
    *srcX = x;
    *srcY = y;
}

}  // namespace

bool CLensPoints::Setup(uint32_t w, uint32_t h, double lensRadius, int32_t offX, int32_t offY) {
    if (!SetImageSize(w, h)) return false;
    offsetX = offX;
    offsetY = offY;
    // This sets the lens limit, not the corner distance SetImageSize has just stored. A negative
    // limit is accepted, but no r > 0 passes r <= radius then, so the image stays unchanged.
    radius = lensRadius;
    return radius != 0;
}

bool CLensPoints::Map(double x, double y, double* srcX, double* srcY) const {
    const double cx = centreX + offsetX, cy = centreY + offsetY;
    const double dx = x - cx, dy = y - cy, r = std::sqrt(dx * dx + dy * dy);
    if (r > 0 && r <= radius) {
        // With a corner distance of 100, r = 50 gives 50 * sin(pi / 4), about 35.4. The factor
        // depends on the corner distance, not on the lens radius, and first reaches 1 at the
        // corner.
        AlongRay(cx, cy, dx, dy, r, r * std::sin(r * pi / (2 * CXFormer::radius)), srcX, srcY);
    } else {
        Unchanged(x, y, srcX, srcY);
    }
    return true;
}

bool CPinchPoints::Setup(uint32_t w, uint32_t h, double pinchRadius, double pinchAmount, int32_t offX,
                         int32_t offY) {
    if (!SetImageSize(w, h)) return false;
    offsetX = offX;
    offsetY = offY;
    amount = pinchAmount;
    radius = pinchRadius;
    return radius != 0;
}

bool CPinchPoints::Map(double x, double y, double* srcX, double* srcY) const {
    const double cx = centreX + offsetX, cy = centreY + offsetY;
    const double dx = x - cx, dy = y - cy, r = std::sqrt(dx * dx + dy * dy);
    if (r > 0 && r <= radius) {
        double rNew = r + amount * (1 - r / CXFormer::radius);
        // Without the clamp a strong negative amount would carry the source past the centre to the
        // opposite side. With corner distance 100 and amount -80, r = 50 gives 10, but r = 20
        // gives -44 and so 0.
        if (rNew < 0) rNew = 0;
        AlongRay(cx, cy, dx, dy, r, rNew, srcX, srcY);
    } else {
        Unchanged(x, y, srcX, srcY);
    }
    return true;
}

bool CPointAttractor::Setup(uint32_t w, uint32_t h, double attractStrength, int32_t offX, int32_t offY,
                            uint32_t attractCurve, double attractFactor) {
    if (!SetImageSize(w, h)) return false;
    offsetX = offX;
    offsetY = offY;
    curve = attractCurve;
    strength = attractStrength;
    factor = attractFactor;
    return true;
}

bool CPointAttractor::Map(double x, double y, double* srcX, double* srcY) const {
    const double cx = centreX + offsetX, cy = centreY + offsetY;
    const double dx = x - cx, dy = y - cy, r = std::sqrt(dx * dx + dy * dy);
    // The centre has no direction, and AlongRay would divide by zero.
    if (!(r > 0)) {
        Unchanged(x, y, srcX, srcY);
        return true;
    }
    // This kind has no radius of its own, so this is the base's corner distance and the pull
    // reaches every point but the centre.
    const double t = r / radius;
    double f = 0;
    switch (curve) {
        case 0: f = 1 - factor * t; break;
        case 1: f = std::sin(factor * pi * t); break;
        case 2: f = 0.5 + 0.5 * std::cos(t * pi * factor); break;
        case 3: {
            const double u = -(t * factor);
            f = u + u * u;
            break;
        }
        // This curve ignores factor; at t = 0.7 u is 0 and f is 0.5.
        case 4: {
            const double u = t - 0.7;
            f = ((12 * u * u + 18 * u * u * u + u) - 2) * 0.5 + 1.5;
            break;
        }
        case 5: f = std::atan(t * factor); break;
        // Setup doesn't check the curve, so an unknown one ends up here.
        default: Unchanged(x, y, srcX, srcY); return true;
    }
    // For curve 0 with factor 1 and strength 10, t = 0.5 gives f = 0.5, so the source lies 5
    // further out.
    double rNew = r + strength * f;
    if (rNew < 0) rNew = 0;
    AlongRay(cx, cy, dx, dy, r, rNew, srcX, srcY);
    return true;
}

bool CSpinPoints::Setup(uint32_t w, uint32_t h, double spinRadius, double degrees, int32_t offX, int32_t offY) {
    if (!SetImageSize(w, h)) return false;
    offsetX = offX;
    offsetY = offY;
    radius = spinRadius;
    angle = pi * degrees / 180;
    return radius != 0;
}

// Falls from 1 near the centre to 0 at the rim, so the turned disc meets the still surroundings
// without a break. Setup has refused a zero radius.
double CSpinPoints::SpinFactor(double r) const { return 1 - r / radius; }

bool CSpinPoints::Map(double x, double y, double* srcX, double* srcY) const {
    const double cx = centreX + offsetX, cy = centreY + offsetY;
    const double dx = x - cx, dy = y - cy, r = std::sqrt(dx * dx + dy * dy);
    if (r > 0 && r <= radius) {
        // SpinFactor is virtual, so the wave kind reuses this Map with its own falloff. With
        // radius 100 and 90 degrees, r = 50 turns the source by 45 degrees.
        const double phi = SpinFactor(r) * angle, c = std::cos(phi), s = std::sin(phi);
        *srcX = cx + (dx * c - dy * s);
        *srcY = cy + (dx * s + dy * c);
    } else {
        Unchanged(x, y, srcX, srcY);
    }
    return true;
}

bool CSpinWavePoints::Setup(uint32_t w, uint32_t h, double spinRadius, double degrees, double waveFrequency,
                            int32_t offX, int32_t offY) {
    // The base Setup doesn't touch frequency, so it can be stored first.
    frequency = waveFrequency;
    return CSpinPoints::Setup(w, h, spinRadius, degrees, offX, offY);
}

double CSpinWavePoints::SpinFactor(double r) const {
    const double t = r / radius;
    // At the rim this is 1 - cos(frequency), which is 0 only when frequency is a multiple of 2 *
    // pi.
    return 1 - std::cos(t * frequency) * t;
}

bool CWowPoints::Setup(uint32_t w, uint32_t h, double wowRadius, uint32_t wowCurve) {
    if (!SetImageSize(w, h)) return false;
    curve = wowCurve;
    radius = wowRadius;
    return radius != 0;
}

bool CWowPoints::Map(double x, double y, double* srcX, double* srcY) const {
    const double dx = x - centreX, dy = y - centreY, r = std::sqrt(dx * dx + dy * dy);
    if (r > 0 && r <= radius) {
        const double t = r / CXFormer::radius;
        // With corner distance 100, r = 50 moves to about 40.2 for curve 1 and to 25 otherwise.
        const double f = curve == 1 ? 1 - std::sin(t * pi * 0.125) : 1 - t;
        AlongRay(centreX, centreY, dx, dy, r, f * r, srcX, srcY);
    } else {
        Unchanged(x, y, srcX, srcY);
    }
    return true;
}

bool CRipplePoints::Setup(uint32_t w, uint32_t h, double rippleRadius, double rippleAmplitude,
                          double rippleFrequency, double offX, double offY, uint32_t rippleDamping) {
    if (!SetImageSize(w, h)) return false;
    radius = rippleRadius;
    amplitude = rippleAmplitude;
    frequency = rippleFrequency;
    offsetX = offX;
    offsetY = offY;
    damping = rippleDamping;
    return radius != 0;
}

bool CRipplePoints::Map(double x, double y, double* srcX, double* srcY) const {
    const double cx = centreX + offsetX, cy = centreY + offsetY;
    const double dx = x - cx, dy = y - cy, r = std::sqrt(dx * dx + dy * dy);
    // The centre has no ray: it stays where it is.
    if (!(r > 0) || !(r <= radius)) {
        Unchanged(x, y, srcX, srcY);
        return true;
    }
    const double t = r / radius;
    // frequency counts half waves from centre to rim. With radius 100, amplitude 10 and frequency
    // 4, r = 12.5 is on the first crest: the wave is 10, or 8.75 with damping 1, which puts the
    // source at 21.25.
    double wave = amplitude * std::sin(t * pi * frequency);
    switch (damping) {
        case 1: wave *= (1 - t); break;
        case 2: wave *= (1 - t) * (1 - t); break;
        // This one grows outwards, from nothing at the centre to full strength at the rim, while
        // the other three weaken.
        case 3: wave *= std::sin(pi * 0.5 * t); break;
        case 4: wave *= std::cos(pi * 0.5 * t); break;
        default: break;
    }
    AlongRay(cx, cy, dx, dy, r, r + wave, srcX, srcY);
    return true;
}

}  // namespace CPXImgTransform
