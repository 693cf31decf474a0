// Convex hull of a set of integer points by gift wrapping, with a
// pseudo-angle in place of trigonometry.
#pragma once

#include <windows.h>

#include <cstdint>

#include "core/containers.h"

namespace px {

// Pseudo-angle of the direction from p0 to p1, in [0, 360): with dx, dy the
// differences, t = dy / (|dx| + |dy|) (0 for equal points), 2 - t when
// dx < 0, otherwise 4 + t when dy < 0; the angle is 90 * t. It grows with
// the true angle: 0 along +x, 90 along +y, 180 along -x, 270 along -y.
double PseudoAngle(const POINT& p0, const POINT& p1);

}  // namespace px

// Copies the points into `work` (count entries) and leaves the hull points
// at its front in wrapping order; returns the hull size. The wrap starts at
// the point with the smallest y (then the smallest x, then the first) and
// turns by growing pseudo-angles; among equal angles the later candidate
// wins.
uint32_t GiftWrap(const POINT* points, uint32_t count, POINT* work);

// The hull points in the reverse of the wrapping order (the start point
// last). False when the scratch or the output array cannot be had.
bool GetConvexHullPoints(const POINT* points, uint32_t count, PXArray<POINT>& hull);
