// CPXDespeckle: complementary hulling.
#include "filters/crimmins_hull.h"

#include <cstring>

#include "core/progress.h"
#include "core/scratch_alloc.h"
#include "core/thread_state.h"
#include "px6/px6_errors.h"

// Offsets are read in pairs (dx[k], dy[k]): (0,1), (1,0), (1,1), (-1,1). The opposite directions
// are not stored, because HullDirection negates the pair.
CPXDespeckle::CPXDespeckle() : error(0), dx{0, 1, 1, -1}, dy{1, 0, 1, 1}, width(0), height(0) {}

bool CPXDespeckle::DespeckleImage(BYTE* image, uint32_t width, uint32_t height, uint32_t channels, uint32_t stride,
                                  uint32_t channelMask) {
    error = 0;
    OperationScope scope;
    if (!image) {
        error = PX_ERR_BADARG;
        return false;
    }
    for (uint32_t c = 0; c < channels; ++c) {
        // Shifting a 32-bit mask by 32 or more is undefined, so channels from 32 up count as
        // unselected but still report progress.
        if (c < 32 && ((channelMask >> c) & 1u) && !DespecklePlane(image + c, width, height, stride, channels))
            return false;
        // The total is the number of reports, one per channel.
        if (const uint32_t code = px::ReportProgress(c, channels)) {
            error = code;
            return false;
        }
    }
    return true;
}

// Sets the width, height and work members that HullDirection and AdjustPass rely on. The image is
// written only after all four directions, so a failed allocation leaves the channel unchanged.
bool CPXDespeckle::DespecklePlane(BYTE* planeStart, uint32_t planeWidth, uint32_t planeHeight, uint32_t stride,
                                  uint32_t pixelStep) {
    OperationScope scope;
    width = planeWidth;
    height = planeHeight;
    const uint64_t cells = (uint64_t{width} + 2) * (uint64_t{height} + 2);
    PXArray<unsigned char> plane;
    if (cells > 0xFFFFFFFFu || !px::ScratchResize(plane, static_cast<uint32_t>(cells)) ||
        !px::ScratchResize(work, static_cast<uint32_t>(cells))) {
        work.Release();
        error = PX_ERR_OUTOFMEMORY;
        return false;
    }
    // Both planes need the zero frame, since AdjustPass reads one sample past the image edge in
    // each of them.
    std::memset(plane.Data(), 0, cells);
    std::memset(work.Data(), 0, cells);
    const size_t rowBytes = size_t{width} + 2;
    for (uint32_t y = 0; y < height; ++y) {
        const BYTE* s = planeStart + size_t{y} * stride;
        BYTE* b = plane.Data() + (size_t{y} + 1) * rowBytes + 1;
        for (uint32_t x = 0; x < width; ++x) b[x] = s[size_t{x} * pixelStep];
    }
    // The directions share one plane, so each starts from the result of the one before and their
    // order affects the output.
    for (uint32_t k = 0; k < 4; ++k) HullDirection(k, plane.Data());
    for (uint32_t y = 0; y < height; ++y) {
        BYTE* d = planeStart + size_t{y} * stride;
        const BYTE* b = plane.Data() + (size_t{y} + 1) * rowBytes + 1;
        for (uint32_t x = 0; x < width; ++x) d[size_t{x} * pixelStep] = b[x];
    }
    return true;
}

void CPXDespeckle::HullDirection(uint32_t k, BYTE* bordered) {
    const int32_t ox = dx[k], oy = dy[k];
    AdjustPass(ox, oy, +1, bordered);
    AdjustPass(-ox, -oy, +1, bordered);
    AdjustPass(-ox, -oy, -1, bordered);
    AdjustPass(ox, oy, -1, bordered);
    std::memset(work.Data(), 0, work.Count());
}

void CPXDespeckle::AdjustPass(int32_t ox, int32_t oy, int32_t sign, BYTE* bordered) {
    const int64_t rowBytes = int64_t{width} + 2;
    // Linear offset of the neighbour, negative for reversed directions. With width 4 a row has 6
    // cells, so (-1,1) gives 5.
    const int64_t o = oy * rowBytes + ox;
    BYTE* w = work.Data();
    // Each step reads only the plane it does not write, so all pixels of a
    // step change together. Sums are taken in int: 255 + 1 is 256.
    for (uint32_t y = 1; y <= height; ++y) {
        const BYTE* b = bordered + y * rowBytes;
        BYTE* out = w + y * rowBytes;
        if (sign > 0) {
            for (uint32_t x = 1; x <= width; ++x) {
                const int v = b[x], n = b[x + o];
                // n > v keeps v at 254 or below, so v + 1 cannot wrap.
                out[x] = static_cast<BYTE>(n > v ? v + 1 : v);
            }
        } else {
            for (uint32_t x = 1; x <= width; ++x) {
                const int v = b[x], n = b[x + o];
                // Lowers only on a gap of two or more: 10 beside 8 becomes 9, 10 beside 9 stays.
                out[x] = static_cast<BYTE>(v > n + 1 ? v - 1 : v);
            }
        }
    }
    for (uint32_t y = 1; y <= height; ++y) {
        const BYTE* in = w + y * rowBytes;
        BYTE* b = bordered + y * rowBytes;
        if (sign > 0) {
            for (uint32_t x = 1; x <= width; ++x) {
                const int v = in[x], back = in[x - o], ahead = in[x + o];
                // Needs back >= v and ahead > v: v 10 with back 10 and ahead 11 becomes 11, with
                // back 9 it stays.
                b[x] = static_cast<BYTE>(back + 1 > v && ahead > v ? v + 1 : v);
            }
        } else {
            for (uint32_t x = 1; x <= width; ++x) {
                const int v = in[x], back = in[x - o], ahead = in[x + o];
                // Needs back <= v - 2 and ahead < v, so v is at least 2 and cannot wrap below 0.
                b[x] = static_cast<BYTE>(back + 1 < v && ahead < v ? v - 1 : v);
            }
        }
    }
}
