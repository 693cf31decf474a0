// Skew angle of a scanned 1-bit page by a Hough transform: every
// foreground pixel (or a pseudo-random sample of them) votes for the lines
// through it whose normals lie within maxAngle degrees of vertical, in
// 16.16 fixed point, and the cell with the most votes gives the skew.
#pragma once

#include <cstdint>

#include "core/operation_status.h"

namespace px {

// The accumulator's shape: nTheta = 2 x maxAngle x steps angle cells, cell
// t for the line normal at t / steps + 90 - maxAngle degrees; distances
// -half .. half from the image centre; cell (rho, t) at
// (rho + half) x nTheta + t.
struct HoughGrid {
    uint32_t nTheta;
    int32_t half;
    uint32_t steps;
    uint32_t maxAngle;
};

// Votes every foreground pixel (set bits; clear ones with invert) into
// the accumulator, each counter held at voteCap; background runs of 32,
// 16 and 8 pixels are skipped a word or a byte at a time. Reports (y,
// height) after each row under the depth-1 rule (it raises the depth for
// its run). Returns 0, PX_ERR_BADARG (NULL pointer, a size of 16384 or
// more), PX_ERR_OUTOFMEMORY or PX_ERR_CANCELLED.
uint32_t HoughScan1Bit(const uint8_t* src, uint32_t width, uint32_t height, uint32_t stride, uint32_t* accumulator,
                       const HoughGrid& grid, uint32_t voteCap, bool invert);

// The same votes over sampleLimit pixel positions visited in the order of
// a Galois shift register of maximal length over bits(width) + bits(height)
// bits (x the low bits of the state, y the high ones). Reports (count,
// sampleLimit) every 256 samples.
uint32_t HoughScanSampled1Bit(const uint8_t* src, uint32_t width, uint32_t height, uint32_t stride,
                              uint32_t* accumulator, const HoughGrid& grid, uint32_t voteCap, uint32_t sampleLimit,
                              bool invert);

// The feedback mask of the shift register of n bits (2 .. 28), 0 outside.
uint32_t ShiftRegisterTaps(uint32_t n);

// The skew in degrees (positive when lines descend to the right) of the
// first cell holding more than `threshold` votes and more than every cell
// before it, distance-major; the cell of angle -maxAngle is never taken.
// *angle is 0.0 when no cell wins and after a failure. flags bit 0 makes
// clear bits the foreground; maxAngle above 90 counts as 90. sampleLimit
// below width x height votes a sample of that many pixels.
// PX_ERR_BADARG: NULL image, a size of 16384 or more, an accumulator past
// the global block limit; PX_ERR_OUTOFMEMORY: no storage, and steps or
// maxAngle 0 (an empty accumulator).
bool FindDeskewAngle1Bit(const uint8_t* src, uint32_t width, uint32_t height, uint32_t stride, uint32_t threshold,
                         uint32_t steps, uint32_t maxAngle, double* angle, int32_t* rhoIndex, uint32_t* votes,
                         uint32_t sampleLimit, uint32_t flags, OperationStatus& st);

}  // namespace px
