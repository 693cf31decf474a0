/*
 * Finds how far one single-channel image is shifted against another from the phases of their
 * spectra. Both are copied into equally sized zero grids, the grids are transformed in place, and
 * the first is overwritten with the unit-length product of the two spectra. Its inverse transform
 * peaks at the shift, read first as a cell position and then as a signed offset. The grids live
 * for one call, and a failing step ends it with the outputs still at the zeros set on entry.
 */
#include "filters/fft/image_translation.h"

#include <cmath>
#include <cstddef>
#include <memory>
#include <vector>

#include "core/row_loop.h"
#include "core/scratch_alloc.h"
#include "filters/fft/fft_grid.h"
#include "filters/window_functions.h"
#include "px6/px6_errors.h"

namespace px {

namespace {

// The image at the top-left corner of a zero grid of width x height cells,
// each sample {v, 0}; with the window, v = trunc(v * w(x) * w(y)) as the
// 8-bit windowing stores it.
void PlaceImage(const CPXImgBufExternConst<unsigned char>& view, FftCell* grid, uint32_t width, uint32_t height,
                bool window) {
    // One factor per column and per row, so the window function is not evaluated per pixel; both
    // stay empty without the window.
    std::vector<double> wx, wy;
    if (window) {
        wx.resize(view.width);
        wy.resize(view.height);
        for (uint32_t x = 0; x < view.width; ++x)
            wx[x] = WindowValue(kWindowHamming, static_cast<int>(x), static_cast<int>(view.width));
        for (uint32_t y = 0; y < view.height; ++y)
            wy[y] = WindowValue(kWindowHamming, static_cast<int>(y), static_cast<int>(view.height));
    }
    for (uint32_t y = 0; y < height; ++y) {
        FftCell* cells = grid + static_cast<size_t>(y) * width;
        uint32_t x = 0;
        if (y < view.height) {
            const unsigned char* row = RowAt(view.data, view.stride, y);
            if (window) {
                for (; x < view.width; ++x) {
                    // The fraction is dropped, not rounded: 255 * 0.3 * 0.3 = 22.95 is stored as
                    // 22.
                    const auto v = static_cast<unsigned char>(static_cast<double>(row[x]) * wx[x] * wy[y]);
                    cells[x] = {static_cast<double>(v), 0.0};
                }
            } else {
                for (; x < view.width; ++x) cells[x] = {static_cast<double>(row[x]), 0.0};
            }
        }
        // x goes on where the copy stopped, or from 0 in rows below the image, so each cell is
        // written and the grid need not arrive cleared.
        for (; x < width; ++x) cells[x] = {0.0, 0.0};
    }
}

}  // namespace

// The peak column wraps to a signed shift: at width 512, column 500 gives dx = -12, while column
// 256 stays +256.
bool FindImageTranslation(const CPXImgBufExternConst<unsigned char>& view1,
                          const CPXImgBufExternConst<unsigned char>& view2, double* peakX, double* peakY,
                          double* peakValue, int32_t* dx, int32_t* dy, uint32_t flags, OperationStatus& st) {
    *peakX = *peakY = *peakValue = 0.0;
    *dx = *dy = 0;
    if (!view1.data || !view2.data) return SetError(st, PX_ERR_BADARG);
    uint32_t w1, h1, w2, h2;
    // The common grid takes the larger side in each direction: 300 x 200 and 500 x 100 give 512 x
    // 256.
    if (!CeilPowersOfTwo(view1.width, view1.height, &w1, &h1) || !CeilPowersOfTwo(view2.width, view2.height, &w2, &h2))
        return SetError(st, PX_ERR_BADARG);
    const uint32_t width = w1 > w2 ? w1 : w2;
    const uint32_t height = h1 > h2 ? h1 : h2;
    if (!IsFftGridSize(width, height)) return SetError(st, PX_ERR_BADARG);
    const uint64_t cellCount = uint64_t{width} * height;  // below 2^27 after the size test
    std::unique_ptr<FftCell[]> gridA(ScratchNewArray<FftCell>(static_cast<uint32_t>(cellCount)));
    std::unique_ptr<FftCell[]> gridB(ScratchNewArray<FftCell>(static_cast<uint32_t>(cellCount)));
    if (!gridA || !gridB) return SetError(st, PX_ERR_OUTOFMEMORY);

    const bool window = (flags & kTranslationHammingWindow) != 0;
    PlaceImage(view1, gridA.get(), width, height, window);
    PlaceImage(view2, gridB.get(), width, height, window);
    if (!TransformFft2D(gridA.get(), width, height, false, st)) return false;
    if (!TransformFft2D(gridB.get(), width, height, false, st)) return false;

    // Normalised cross-power A x conj(B) / |A x conj(B)| into A.
    FftCell* a = gridA.get();
    const FftCell* b = gridB.get();
    for (uint64_t i = 0; i < cellCount; ++i) {
        const double re = a[i].re * b[i].re + a[i].im * b[i].im;
        const double im = a[i].im * b[i].re - a[i].re * b[i].im;
        const double magnitude = std::sqrt(re * re + im * im);
        // A zero product has no phase, and 0 / 0 would spread NaN through the inverse transform.
        if (magnitude == 0.0)
            a[i] = {0.0, 0.0};
        else
            a[i] = {re / magnitude, im / magnitude};
    }
    // The second spectrum is no longer needed, so its storage goes before the inverse transform; b
    // must not be read from here on.
    gridB.reset();
    if (!InverseFft2D(a, width, height, st)) return false;

    // The first cell of the largest correlation magnitude.
    double best = 0.0;
    uint32_t bestX = 0, bestY = 0;
    for (uint32_t y = 0; y < height; ++y) {
        const FftCell* cells = a + static_cast<size_t>(y) * width;
        for (uint32_t x = 0; x < width; ++x) {
            const double value = std::fabs(std::sqrt(cells[x].re * cells[x].re + cells[x].im * cells[x].im));
            // The strict test keeps the first of equal peaks in row order. If no cell exceeds 0,
            // as with an all-black image, the result is shift 0 with peak value 0 and still a
            // success.
            if (value > best) {
                best = value;
                bestX = x;
                bestY = y;
            }
        }
    }
    *peakX = bestX;
    *peakY = bestY;
    *peakValue = best;
    *dx = bestX > width / 2 ? static_cast<int32_t>(bestX) - static_cast<int32_t>(width) : static_cast<int32_t>(bestX);
    *dy = bestY > height / 2 ? static_cast<int32_t>(bestY) - static_cast<int32_t>(height)
                             : static_cast<int32_t>(bestY);
    return true;
}

}  // namespace px
