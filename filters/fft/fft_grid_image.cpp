// A grid back into an image: real parts, imaginary parts or magnitudes,
// optionally with the quadrants exchanged.
#include <cmath>
#include <cstddef>
#include <utility>

#include "core/row_loop.h"
#include "filters/fft/fft_grid.h"
#include "px6/px6_errors.h"

namespace px {

namespace {

inline double CellValue(const FftCell& cell, uint32_t mode) {
    if (mode == 1) return cell.re;
    if (mode == 2) return cell.im;
    return std::sqrt(cell.re * cell.re + cell.im * cell.im);
}

// Truncated toward zero, then held to 0 .. 255; NaN gives 0.
inline uint8_t ClampToByte(double v) {
    if (!(v > 0.0)) return 0;
    if (v >= 255.0) return 255;
    return static_cast<uint8_t>(v);
}

// Exchanges (x, y) with (x + w/2, y + h/2) and (x + w/2, y) with
// (x, y + h/2) for x < w/2, y < h/2; nothing moves when a half is 0.
template <typename T>
void SwapQuadrants(T* dst, uint32_t width, uint32_t height, uint32_t stride) {
    const uint32_t hw = width / 2, hh = height / 2;
    for (uint32_t y = 0; y < hh; ++y) {
        T* top = RowAt(dst, stride, y);
        T* bottom = RowAt(dst, stride, y + hh);
        for (uint32_t x = 0; x < hw; ++x) {
            std::swap(top[x], bottom[x + hw]);
            std::swap(top[x + hw], bottom[x]);
        }
    }
}

template <typename T, typename Convert>
bool GridToImage(T* dst, const FftCell* grid, uint32_t width, uint32_t height, uint32_t dstStride, uint32_t mode,
                 bool swap, OperationStatus& st, Convert convert) {
    if (!dst || !grid) return SetError(st, PX_ERR_BADARG);
    for (uint32_t y = 0; y < height; ++y) {
        const FftCell* cells = grid + static_cast<size_t>(y) * width;
        T* row = RowAt(dst, dstStride, y);
        for (uint32_t x = 0; x < width; ++x) row[x] = convert(CellValue(cells[x], mode));
    }
    if (swap) SwapQuadrants(dst, width, height, dstStride);
    return true;
}

}  // namespace

bool FftGridToImage8Bit(uint8_t* dst, const FftCell* grid, uint32_t width, uint32_t height, uint32_t dstStride,
                        uint32_t mode, bool swap, OperationStatus& st) {
    return GridToImage(dst, grid, width, height, dstStride, mode, swap, st, ClampToByte);
}

bool FftGridToImageDouble(double* dst, const FftCell* grid, uint32_t width, uint32_t height, uint32_t dstStride,
                          uint32_t mode, bool swap, OperationStatus& st) {
    return GridToImage(dst, grid, width, height, dstStride, mode, swap, st, [](double v) { return v; });
}

}  // namespace px
