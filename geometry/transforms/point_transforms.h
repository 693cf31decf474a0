// The transforms that move each point on its own rule rather than along a
// ray: the elliptical stretch, the offset with wrap-around, the random
// jitter and the caller's own transform through a callback.
#pragma once

#include <windows.h>

#include <cstdint>

#include "geometry/transform_base.h"
#include "px6/px6_base.h"

namespace CPXImgTransform {

// p = (x, y) - offsets; false outside [0, width] x [0, height]. Mode 0
// stretches each row's chord of the ellipse (half-axes a, b about the image
// centre) to the full width, mode 1 each column's to the full height, mode
// 2 both (rows after columns); false where the chord is empty. A negative
// mode leaves points unchanged.
class CEllipsePoints : public CXFormer {
public:
    bool Setup(uint32_t w, uint32_t h, double axisA, double axisB, int32_t offX, int32_t offY, int32_t ellipseMode);
    bool Map(double x, double y, double* srcX, double* srcY) const override;

    int32_t mode = 0;
    double offsetX = 0;
    double offsetY = 0;
    double a = 0;
    double b = 0;
    double aSquared = 0;
    double bSquared = 0;
};

// (x - dx, y - dy), then wrapped once: 1 both axes, 2 x only, 3 y only.
class COffsetPoints : public CXFormer {
public:
    bool Setup(uint32_t w, uint32_t h, double shiftX, double shiftY, uint32_t wrapMode);
    bool Map(double x, double y, double* srcX, double* srcY) const override;

    double dx = 0;
    double dy = 0;
    uint32_t wrap = 0;
};

// Each coordinate moved by -amount / 2 .. +amount / 2 from the calling
// thread's generator (px::Rand), which the set-up seeds from the time.
// Runs on the calling thread only.
class CRandomPoints : public CXFormer {
public:
    CRandomPoints() { callingThreadOnly = true; }
    bool Setup(uint32_t w, uint32_t h, double jitter);
    bool Map(double x, double y, double* srcX, double* srcY) const override;

    double amount = 0;
};

// The caller's callback (x, y, &srcX, &srcY, userValue); its result says
// whether the point maps. Runs on the calling thread only.
using UserTransformProc = BOOL(PX6_CALL*)(double x, double y, double* srcX, double* srcY, UINT_PTR userValue);

class CUserPoints : public CXFormer {
public:
    CUserPoints() { callingThreadOnly = true; }
    bool Setup(UserTransformProc proc, UINT_PTR value);
    bool Map(double x, double y, double* srcX, double* srcY) const override;

    UserTransformProc callback = nullptr;
    UINT_PTR userValue = 0;
};

}  // namespace CPXImgTransform
