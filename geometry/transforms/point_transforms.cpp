/*
 * Finds the source point a destination point shows, by four rules that need no ray from a centre.
 * Each Setup stores the parameters and returns false to refuse them, and Map then reads those
 * fields without changing them. The jitter and the callback also depend on state outside the
 * object, which ties them to the calling thread.
 */
#include "geometry/transforms/point_transforms.h"

#include <cmath>
#include <ctime>

#include "core/random.h"

namespace CPXImgTransform {

bool CEllipsePoints::Setup(uint32_t w, uint32_t h, double axisA, double axisB, int32_t offX, int32_t offY,
                           int32_t ellipseMode) {
    if (!SetImageSize(w, h)) return false;
    if (ellipseMode > 2) return false;
    mode = ellipseMode;
    offsetX = offX;
    offsetY = offY;
    a = axisA;
    b = axisB;
    aSquared = a * a;
    bSquared = b * b;
    return true;
}

bool CEllipsePoints::Map(double x, double y, double* srcX, double* srcY) const {
    const double px = x - offsetX, py = y - offsetY;
    // This test comes before the mode test, so a negative mode still refuses points outside the
    // shifted image.
    if (px < 0 || py < 0 || py > height || px > width) return false;
    if (mode < 0) {
        *srcX = x;
        *srcY = y;
        return true;
    }
    const double ex = px - centreX, ey = py - centreY;
    double outX = px, outY = py;
    if (mode == 1 || mode == 2) {
        const double t = (1 - ex * ex / aSquared) * bSquared;
        if (!(t > 0)) return false;
        const double s = std::sqrt(t);
        outY = (py - (centreY - s)) / (2 * s) * height;
    }
    if (mode == 0 || mode == 2) {
        // s is half the chord of this row: with a = b = 50, centre 50 and width 101, ey = -30
        // gives s = 40, so px 10 to 90 spreads over 0 to 101. The negated test below also refuses
        // the NaN a zero half-axis can give.
        const double t = (1 - ey * ey / bSquared) * aSquared;
        if (!(t > 0)) return false;
        const double s = std::sqrt(t);
        outX = (px - (centreX - s)) / (2 * s) * width;
    }
    *srcX = outX;
    *srcY = outY;
    return true;
}

bool COffsetPoints::Setup(uint32_t w, uint32_t h, double shiftX, double shiftY, uint32_t wrapMode) {
    if (!SetImageSize(w, h)) return false;
    dx = shiftX;
    dy = shiftY;
    wrap = wrapMode;
    return true;
}

namespace {

// One step of wrap-around: a value more than one size outside stays outside.
inline double WrapOnce(double v, double size) {
    // For size 100, -1 becomes 99 and 100 becomes 0, but -150 only gets to -50.
    if (v < 0) v += size;
    if (v > size - 1) v -= size;
    return v;
}

}  // namespace

bool COffsetPoints::Map(double x, double y, double* srcX, double* srcY) const {
    double sx = x - dx, sy = y - dy;
    if (wrap == 1 || wrap == 2) sx = WrapOnce(sx, width);
    if (wrap == 1 || wrap == 3) sy = WrapOnce(sy, height);
    *srcX = sx;
    *srcY = sy;
    return true;
}

bool CRandomPoints::Setup(uint32_t w, uint32_t h, double jitter) {
    if (!SetImageSize(w, h)) return false;
    amount = jitter;
    px::Srand(static_cast<uint32_t>(std::time(nullptr)));
    return true;
}

bool CRandomPoints::Map(double x, double y, double* srcX, double* srcY) const {
    // A remainder of 0 gives +amount / 2 and 999 stops just short of the other end: for amount 10,
    // +5 and -4.99.
    const double jx = (1 - static_cast<double>(px::Rand() % 1000) / 1000) * amount - amount * 0.5;
    const double jy = (1 - static_cast<double>(px::Rand() % 1000) / 1000) * amount - amount * 0.5;
    *srcX = x + jx;
    *srcY = y + jy;
    return true;
}

bool CUserPoints::Setup(UserTransformProc proc, UINT_PTR value) {
    callback = proc;
    userValue = value;
    return callback != nullptr;
}

bool CUserPoints::Map(double x, double y, double* srcX, double* srcY) const {
    if (!callback) return false;
    double outX = x, outY = y;  // what the callback leaves unwritten stays the point
    // The outputs are copied even when the callback returns FALSE; only the result says whether
    // they count.
    const BOOL ok = callback(x, y, &outX, &outY, userValue);
    *srcX = outX;
    *srcY = outY;
    return ok != FALSE;
}

}  // namespace CPXImgTransform
