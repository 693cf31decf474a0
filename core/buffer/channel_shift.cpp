// Channel shift and sub-pixel shift.
#include "core/buffer/channel_shift.h"

#include <algorithm>
#include <cstring>

#include "core/buffer/row_ops.h"
#include "core/progress.h"
#include "core/row_loop.h"
#include "core/thread_state.h"
#include "px6/px6_errors.h"

// Builds shifted copies of packed byte images, row by row, in a second buffer. The whole-pixel
// shift works out once which destination columns have a source, then fills or copies each selected
// channel of a row, reporting progress after it. The fractional shift turns its distance into two
// weights, tabulates their products with all byte values and blends each sample with its
// predecessor along the chosen axis. Both check pointers, pixel size and row sizes before writing,
// and neither keeps state between calls.
bool ShiftImageChannels(const uint8_t* src, uint32_t width, uint32_t height, uint32_t bytesPerPixel,
                        uint32_t srcRowBytes, uint8_t* dst, uint32_t dstRowBytes, int32_t dx, int32_t dy, uint8_t fill,
                        uint32_t channelMask, OperationStatus& st) {
    OperationScope scope;
    // Widened before multiplying, so a large width cannot wrap and slip past the row size checks.
    const uint64_t rowBytes = static_cast<uint64_t>(width) * bytesPerPixel;
    if (!src || !dst || bytesPerPixel == 0 || bytesPerPixel > 8 || srcRowBytes < rowBytes || dstRowBytes < rowBytes)
        return px::SetError(st, PX_ERR_BADARG);
    // With no shift the channel mask does not matter. One block copy also carries the padding
    // bytes, which is why the row sizes must match.
    if (dx == 0 && dy == 0) {
        if (srcRowBytes != dstRowBytes) return px::SetError(st, PX_ERR_BADARG);
        std::memcpy(dst, src, static_cast<size_t>(height) * dstRowBytes);
        return true;
    }
    if (height == 0) return true;
    // The pixel size is at most 8 here, so the shift stays in range; mask bits beyond the last
    // channel are dropped.
    const uint32_t allChannels = (1u << bytesPerPixel) - 1;
    const uint32_t mask = channelMask & allChannels;
    // Destination columns whose source column x - dx lies inside the image.
    const int64_t w = width;
    // For width 10, dx = 3 gives columns 3 to 9, fed by source 0 to 6; dx = -3 gives columns 0 to
    // 6, fed by source 3 to 9.
    const uint32_t xLo = static_cast<uint32_t>(std::clamp<int64_t>(dx, 0, w));
    const uint32_t xHi = static_cast<uint32_t>(std::clamp<int64_t>(w + dx, 0, w));
    const size_t bpp = bytesPerPixel;
    px::RowProgress progress(height);
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* s = src + static_cast<size_t>(y) * srcRowBytes;
        uint8_t* d = dst + static_cast<size_t>(y) * dstRowBytes;
        // Unshifted channels stay where they are: copy the row, then
        // overwrite the shifted channels.
        if (mask != allChannels) std::memcpy(d, s, static_cast<size_t>(rowBytes));
        // Signed 64-bit, so rows above the image come out negative instead of wrapping.
        const int64_t sy = static_cast<int64_t>(y) - dy;
        const uint8_t* shifted =
            (sy >= 0 && sy < static_cast<int64_t>(height)) ? src + static_cast<size_t>(sy) * srcRowBytes : nullptr;
        for (uint32_t c = 0; c < bytesPerPixel; ++c) {
            if (!((mask >> c) & 1)) continue;
            uint8_t* out = d + c;
            // The column range is empty once |dx| reaches the width; the whole channel row is then
            // fill.
            if (!shifted || xLo >= xHi) {
                for (uint32_t x = 0; x < width; ++x) out[x * bpp] = fill;
                continue;
            }
            for (uint32_t x = 0; x < xLo; ++x) out[x * bpp] = fill;
            const uint8_t* in = shifted + (static_cast<int64_t>(xLo) - dx) * static_cast<int64_t>(bpp) + c;
            for (uint32_t x = xLo; x < xHi; ++x, in += bpp) out[x * bpp] = *in;
            for (uint32_t x = xHi; x < width; ++x) out[x * bpp] = fill;
        }
        // Cancelling leaves the rows finished so far in the destination.
        if (!progress.Continue(y, st)) return false;
    }
    return true;
}

namespace {

// Products of every byte value with the two weights, so that a destination
// sample is two lookups and one addition (the same doubles as computing
// value * weight in place).
struct WeightTables {
    // Table a weights the preceding sample (left or above), b the sample at the same index.
    double a[256];
    double b[256];
    WeightTables(double weightA, double weightB) {
        for (int v = 0; v < 256; ++v) {
            a[v] = v * weightA;
            b[v] = v * weightB;
        }
    }
};

// Truncates rather than rounds; the cap keeps a sum slightly over 255 from overflowing the byte.
inline uint8_t Mix(double value) { return static_cast<uint8_t>(std::min(value, 255.0)); }

}  // namespace

bool ShiftImageSubPixel(const uint8_t* src, uint32_t width, uint32_t height, uint32_t bytesPerPixel,
                        uint32_t srcRowBytes, uint8_t* dst, uint32_t dstRowBytes, double shift, uint32_t fill,
                        uint32_t flags, OperationStatus& st) {
    OperationScope scope;
    const bool vertical = (flags & px::kSubPixelVertical) != 0;
    const uint64_t rowBytes = static_cast<uint64_t>(width) * bytesPerPixel;
    // The horizontal shift writes one pixel more per row than it reads.
    const uint64_t dstNeeded = rowBytes + ((vertical || shift == 0) ? 0 : bytesPerPixel);
    // Written as a negated range test so that a NaN shift is rejected too.
    if (!src || !dst || bytesPerPixel == 0 || bytesPerPixel > 4 || !(shift >= -1.0 && shift <= 1.0) ||
        srcRowBytes < rowBytes || dstRowBytes < dstNeeded)
        return px::SetError(st, PX_ERR_BADARG);
    if (shift == 0) {
        // Whole rows but the last, of which only the pixels: either block may
        // end right after them.
        if (height == 0) return true;
        if (!CopyBuffer(src, srcRowBytes, height - 1, dstRowBytes, dst, st)) return false;
        std::memmove(px::RowAt(dst, dstRowBytes, height - 1), px::RowAt(src, srcRowBytes, height - 1),
                     static_cast<size_t>(rowBytes));
        return true;
    }
    if (width == 0 || height == 0) return true;
    const double s = shift;
    // Shift 0.25 weights the preceding sample 0.25 and the current one 0.75: samples 100, 200 with
    // fill 0 become 75, 175, 50. Shift -0.25 swaps the weights, so the image then starts mostly in
    // the second destination pixel.
    const double weightA = s > 0 ? s : 1.0 - (-s);
    const double weightB = s > 0 ? 1.0 - s : -s;
    const WeightTables t(weightA, weightB);
    const bool edgeOuter = (flags & px::kSubPixelEdgeOuter) != 0;
    const size_t bpp = bytesPerPixel;
    uint8_t fills[4];
    for (uint32_t c = 0; c < 4; ++c) fills[c] = static_cast<uint8_t>(fill >> (8 * c));

    if (!vertical) {
        for (uint32_t y = 0; y < height; ++y) {
            const uint8_t* in = src + static_cast<size_t>(y) * srcRowBytes;
            uint8_t* out = dst + static_cast<size_t>(y) * dstRowBytes;
            const uint8_t* last = in + (width - 1) * bpp;
            for (size_t c = 0; c < bpp; ++c) {
                // An outer neighbour equal to the edge pixel would blend to that same value, so it
                // is copied directly.
                out[c] = edgeOuter ? in[c] : Mix(t.b[in[c]] + t.a[fills[c]]);
                out[width * bpp + c] = edgeOuter ? last[c] : Mix(t.a[last[c]] + t.b[fills[c]]);
            }
            // Stepping back bpp bytes reaches the same channel of the previous pixel; the first
            // pixel, having none, was handled above.
            for (size_t i = bpp; i < width * bpp; ++i) out[i] = Mix(t.b[in[i]] + t.a[in[i - bpp]]);
        }
        return true;
    }
    // Vertical: row i of the destination mixes source rows i and i - 1; all
    // columns of a row are done together.
    for (uint32_t i = 0; i <= height; ++i) {
        uint8_t* out = dst + static_cast<size_t>(i) * dstRowBytes;
        // Only the extra last row lacks cur and only the first lacks prev; height is not zero
        // here, so one of them is always set.
        const uint8_t* cur = i < height ? src + static_cast<size_t>(i) * srcRowBytes : nullptr;
        const uint8_t* prev = i > 0 ? src + static_cast<size_t>(i - 1) * srcRowBytes : nullptr;
        if (cur && prev) {
            for (size_t k = 0; k < rowBytes; ++k) out[k] = Mix(t.b[cur[k]] + t.a[prev[k]]);
        } else if (edgeOuter) {
            std::memcpy(out, cur ? cur : prev, static_cast<size_t>(rowBytes));
        } else if (cur) {
            for (size_t k = 0; k < rowBytes; ++k) out[k] = Mix(t.b[cur[k]] + t.a[fills[k % bpp]]);
        } else {
            for (size_t k = 0; k < rowBytes; ++k) out[k] = Mix(t.a[prev[k]] + t.b[fills[k % bpp]]);
        }
    }
    return true;
}
