// The bevels: a level map of the four edge bands (optionally softened by a
// blur) that scales the image's samples, and a solid one-pixel frame.
#include <cstring>

#include "core/containers.h"
#include "core/row_loop.h"
#include "core/scratch_alloc.h"
#include "core/thread_state.h"
#include "filters/gaussian_blur.h"
#include "px6/px6_errors.h"
#include "render/effects/layer_effects.h"

namespace px {

namespace {

// A level clamped to 0..255 (NaN gives 0) and truncated.
uint8_t LevelByte(double v) { return v > 0.0 ? static_cast<uint8_t>(v < 255.0 ? v : 255.0) : 0; }

// Both ends are included and signed, so y1 below y0 writes nothing: at height 4, ring 1 asks for
// rows 2 to 1.
void FillColumn(uint8_t* map, uint32_t width, uint32_t x, int64_t y0, int64_t y1, uint8_t v) {
    for (int64_t y = y0; y <= y1; ++y) map[static_cast<size_t>(y) * width + x] = v;
}

}  // namespace

// Scales the image in place through a map holding one percentage per pixel; the byte range limits
// the factor to 2.55.
bool ShadeBevelEdge(uint8_t* image, uint32_t width, uint32_t height, uint32_t stride, uint32_t bevelSize,
                    uint32_t channels, uint32_t flags, double leftLevel, double topLevel, double rightLevel,
                    double bottomLevel, double softness, OperationStatus& st) {
    OperationScope operation;
    // Doubled in 64 bits, so a bevelSize of 0x80000000 cannot wrap to 0. Requiring room for two
    // bands keeps opposite bands apart and each span below at least 2.
    const uint64_t twice = 2ull * bevelSize;
    if (!image || width < twice || height < twice) return SetError(st, PX_ERR_BADARG);
    const uint64_t pixels = static_cast<uint64_t>(width) * height;
    PXArray<uint8_t> map;
    if (pixels > 0xFFFFFFFFu || !ScratchResize(map, static_cast<uint32_t>(pixels)))
        return SetError(st, PX_ERR_OUTOFMEMORY);
    if (pixels == 0) return true;
    std::memset(map.Data(), 100, static_cast<size_t>(pixels));
    const uint8_t left = LevelByte(leftLevel), top = LevelByte(topLevel), right = LevelByte(rightLevel),
                  bottom = LevelByte(bottomLevel);
    uint8_t* m = map.Data();
    const int64_t w = width, h = height;
    // Ring i lies i pixels in from the border. For a 10 x 8 image and i = 1, columns 1 and 8 take
    // rows 2 to 5, while rows 1 and 6 take columns 1 to 8.
    for (int64_t i = 0; i < bevelSize; ++i) {
        FillColumn(m, width, static_cast<uint32_t>(i), i + 1, h - i - 2, left);
        FillColumn(m, width, static_cast<uint32_t>(w - 1 - i), i + 1, h - i - 2, right);
        // The rows own the corners.
        const size_t span = static_cast<size_t>(w - 2 * i);
        std::memset(m + static_cast<size_t>(i) * width + i, top, span);
        std::memset(m + static_cast<size_t>(h - 1 - i) * width + i, bottom, span);
    }
    // Only the map is blurred, so the steps between levels soften while image detail stays sharp.
    // A NaN softness fails the test and counts as none.
    if (softness > 0.0) {
        PXArray<uint8_t> soft;
        if (!ScratchResize(soft, static_cast<uint32_t>(pixels))) return SetError(st, PX_ERR_OUTOFMEMORY);
        OperationScope silent;  // the blur reports nothing of its own
        CPXGaussianBlur blur;
        const double sigma = softness / 100.0;
        if (!blur.Blur<uint8_t>(map.Data(), width, height, 1, width, soft.Data(), width, sigma, sigma, 1))
            return SetError(st, blur.error);
        // The swap hands the old map storage to soft, which ends with this block, so m has to be
        // fetched again.
        map.SwapStorage(soft);
        m = map.Data();
    }
    // Bit 0 keeps the fourth sample of four-channel pixels unscaled; with other channel counts it
    // has no effect.
    const uint32_t scaled = ((flags & 1) && channels == 4) ? 3 : channels;
    // Each sample times map / 100, truncated and capped at 255; a level of
    // 100 leaves the pixel as it is.
    RowProgress progress(height);
    for (uint32_t y = 0; y < height; ++y) {
        uint8_t* p = RowAt(image, stride, y);
        const uint8_t* levels = m + static_cast<size_t>(y) * width;
        for (uint32_t x = 0; x < width; ++x, p += channels) {
            if (levels[x] == 100) continue;
            const double f = levels[x] / 100.0;
            for (uint32_t c = 0; c < scaled; ++c) {
                // At level 150 a sample of 200 gives 300 and is stored as 255; at level 50 a
                // sample of 201 gives 100.5 and is stored as 100.
                const double v = p[c] * f;
                p[c] = static_cast<uint8_t>(v < 255.0 ? v : 255.0);
            }
        }
        if (!progress.Continue(y + 1, st)) return false;
    }
    return true;
}

// Colours carry their first sample in the low byte: 0x112233 is written as 0x33, 0x22, 0x11.
bool SolidBevelEdgeRGB(uint8_t* image, uint32_t width, uint32_t height, uint32_t stride, uint32_t lightColour,
                       uint32_t darkColour, OperationStatus& st) {
    if (!image) return SetError(st, PX_ERR_BADARG);
    if (width == 0 || height == 0) return true;
    const uint8_t light[3] = {static_cast<uint8_t>(lightColour), static_cast<uint8_t>(lightColour >> 8),
                              static_cast<uint8_t>(lightColour >> 16)};
    const uint8_t dark[3] = {static_cast<uint8_t>(darkColour), static_cast<uint8_t>(darkColour >> 8),
                             static_cast<uint8_t>(darkColour >> 16)};
    auto put = [&](uint32_t x, uint32_t y, const uint8_t* c) { std::memcpy(RowAt(image, stride, y) + x * 3ull, c, 3); };
    // The order of the loops decides the corners: the left column turns the bottom-left one light,
    // and the right column, drawn last, turns the top-right one dark. A 1 x 1 image ends dark.
    for (uint32_t x = 0; x < width; ++x) put(x, 0, light);
    for (uint32_t x = 0; x < width; ++x) put(x, height - 1, dark);
    for (uint32_t y = 0; y < height; ++y) put(0, y, light);
    for (uint32_t y = 0; y < height; ++y) put(width - 1, y, dark);
    return true;
}

}  // namespace px
