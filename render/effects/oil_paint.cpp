// Oil paint: every output pixel takes the mean colour of the most frequent
// brightness level in its window. A row keeps per-level counts and colour
// sums of the window and slides them one column at a time, so a step costs
// two window columns and one scan of the levels.
#include <algorithm>
#include <cstring>

#include "colour/grayscale.h"
#include "colour/histogram.h"
#include "colour/lut.h"
#include "core/containers.h"
#include "core/row_loop.h"
#include "core/scratch_alloc.h"
#include "core/thread_state.h"
#include "px6/px6_errors.h"
#include "render/effects/cell_effects.h"
#include "render/effects/grey_plane.h"

namespace px {

namespace {

// The counts and colour sums of the pixels of a window, per level. The sums
// are 64-bit so that windows of any size keep them exact.
struct LevelWindow {
    uint32_t counts[256];
    uint64_t sums[256][3];

    void Clear() {
        std::memset(counts, 0, sizeof counts);
        std::memset(sums, 0, sizeof sums);
    }
};

struct OilPaintFrame {
    const uint8_t* src;
    uint32_t srcStride;
    const uint8_t* levelOf;  // one level per pixel, rows `width` apart
    uint32_t width;
    uint32_t levels;
    bool blend;

    // Adds (sign +1) or removes (-1) column x of rows y0..y1.
    template <int Sign>
    void Column(LevelWindow& w, int64_t x, int64_t y0, int64_t y1) const {
        for (int64_t y = y0; y <= y1; ++y) {
            const uint8_t level = levelOf[static_cast<size_t>(y) * width + static_cast<size_t>(x)];
            const uint8_t* p = src + static_cast<size_t>(y) * srcStride + static_cast<size_t>(x) * 3;
            if constexpr (Sign > 0) {
                ++w.counts[level];
                w.sums[level][0] += p[0];
                w.sums[level][1] += p[1];
                w.sums[level][2] += p[2];
            } else {
                --w.counts[level];
                w.sums[level][0] -= p[0];
                w.sums[level][1] -= p[1];
                w.sums[level][2] -= p[2];
            }
        }
    }

    // The leading level (ties to the lower level) and the level it displaced.
    void Output(const LevelWindow& w, uint8_t* out) const {
        uint32_t best = 0, bestCount = 0, runner = 0, runnerCount = 0;
        for (uint32_t level = 0; level <= levels; ++level) {
            if (w.counts[level] > bestCount) {
                runner = best;
                runnerCount = bestCount;
                best = level;
                bestCount = w.counts[level];
            }
        }
        if (bestCount == 0) return;  // an empty window (not reached: it holds its own pixel)
        if (!blend || runnerCount == 0) {
            for (int c = 0; c < 3; ++c) out[c] = static_cast<uint8_t>(w.sums[best][c] / bestCount);
            return;
        }
        const double r = static_cast<double>(runnerCount) / bestCount;
        for (int c = 0; c < 3; ++c) {
            const double lead = static_cast<double>(w.sums[best][c] / bestCount);
            const double second = static_cast<double>(w.sums[runner][c] / runnerCount);
            out[c] = static_cast<uint8_t>(lead * (1.0 - r) + second * r);
        }
    }
};

}  // namespace

bool OilPaintRGB(const uint8_t* src, uint32_t width, uint32_t height, uint32_t srcStride, uint8_t* dst,
                 uint32_t dstStride, uint32_t radius, uint32_t levels, uint32_t flags, OperationStatus& st) {
    OperationScope depth;
    if (!src || !dst) return SetError(st, PX_ERR_BADARG);
    const uint64_t pixels = static_cast<uint64_t>(width) * height;
    if (pixels == 0) return true;
    PXArray<uint8_t> plane;
    if (!GreyPlaneOfRgb(src, width, height, srcStride, plane, st)) return false;
    uint8_t* grey = plane.Data();
    levels = std::min<uint32_t>(levels, 255);
    if (flags & kOilPaintEqualize) {
        CPXImgHistogramT<uint8_t> histogram;
        if (!histogram.EqualizeHistogram(grey, width, height, width, 1, 10, 245, 1))
            return SetError(st, histogram.error);
    }
    uint8_t table[256];
    const double scale = levels / 255.0;
    for (uint32_t g = 0; g < 256; ++g) table[g] = static_cast<uint8_t>(g * scale);
    uint8_t* const tables[1] = {table};
    if (!ApplyChannelLuts<uint8_t>(grey, width, height, 1, width, tables, st)) return false;

    PXArray<LevelWindow> windowStore;
    if (!ScratchResize(windowStore, 1)) return SetError(st, PX_ERR_OUTOFMEMORY);
    LevelWindow& window = windowStore[0];
    const OilPaintFrame frame{src, srcStride, grey, width, levels, (flags & kOilPaintBlendRunnerUp) != 0};
    const int64_t r = radius, w = width, h = height;
    const bool recount = (flags & kOilPaintFullRecount) != 0;
    return ForEachRow(height, st, [&](uint32_t y) {
        const int64_t y0 = std::max<int64_t>(0, y - r), y1 = std::min<int64_t>(h - 1, y + r);
        uint8_t* out = RowAt(dst, dstStride, y);
        if (recount) {
            for (int64_t x = 0; x < w; ++x) {
                window.Clear();
                const int64_t x1 = std::min<int64_t>(w - 1, x + r);
                for (int64_t c = std::max<int64_t>(0, x - r); c <= x1; ++c) frame.Column<1>(window, c, y0, y1);
                frame.Output(window, out + x * 3);
            }
            return;
        }
        window.Clear();
        const int64_t first = std::min<int64_t>(w - 1, r);
        for (int64_t c = 0; c <= first; ++c) frame.Column<1>(window, c, y0, y1);
        for (int64_t x = 0; x < w; ++x) {
            frame.Output(window, out + x * 3);
            if (x - r >= 0) frame.Column<-1>(window, x - r, y0, y1);
            if (x + 1 + r < w) frame.Column<1>(window, x + 1 + r, y0, y1);
        }
    });
}

}  // namespace px
