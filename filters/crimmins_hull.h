// CPXDespeckle: complementary hulling after Crimmins on each selected channel
// of an 8-bit interleaved image, in place. One call runs one iteration over
// the four directions (down, right, down-right, down-left); in each, two
// raising passes lift pixels darker than their neighbours along the
// direction and two lowering passes pull down lighter ones, one level per
// pass. The plane is worked in a copy with a one-sample frame of 0 that
// stays 0, so the image edge sees black outside.
#pragma once

#include <windows.h>

#include <cstdint>

#include "core/containers.h"

class CPXDespeckle {
public:
    CPXDespeckle();

    // Every channel c whose bit is set in channelMask, one after another;
    // after each channel (selected or not) progress (c, channels) under the
    // depth-1 rule, the operation depth raised for the call. channels 0
    // succeeds at once. PX_ERR_BADARG for a NULL image, PX_ERR_OUTOFMEMORY
    // without storage for the planes, PX_ERR_CANCELLED (channels done stay
    // changed). stride is in bytes.
    bool DespeckleImage(BYTE* image, uint32_t width, uint32_t height, uint32_t channels, uint32_t stride,
                        uint32_t channelMask);
    // One channel: samples at planeStart + y * stride + x * pixelStep.
    bool DespecklePlane(BYTE* planeStart, uint32_t width, uint32_t height, uint32_t stride, uint32_t pixelStep);
    // The four passes of direction k over the bordered plane, then the work
    // plane cleared.
    void HullDirection(uint32_t k, BYTE* bordered);
    // One pass along (ox, oy): the single-neighbour step from the bordered
    // plane into the work plane, then the two-neighbour step back; sign +1
    // raises, -1 lowers.
    void AdjustPass(int32_t ox, int32_t oy, int32_t sign, BYTE* bordered);

    uint32_t error;
    int32_t dx[4];
    int32_t dy[4];
    uint32_t width;
    uint32_t height;
    PXArray<unsigned char> work;  // (width + 2) x (height + 2), frame 0
};
