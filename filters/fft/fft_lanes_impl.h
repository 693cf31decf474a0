// The radix-2 transform over several lines at once: lane k of point i sits
// at re[i * K + k] / im[i * K + k], and every lane goes through the same
// operations in the same order as a single line would, so the lanes give
// the bytes of the one-line transform while the compiler runs them as
// vectors. Included once per instruction set; the including file names the
// namespace (PX_FFT_LANES_NS).
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "filters/fft/fft_grid.h"

namespace px {

// The most lines the passes transform at once.
constexpr uint32_t kFftMaxLanes = 16;

namespace PX_FFT_LANES_NS {

template <int K>
inline void FftLanes(bool inverse, uint32_t m, double* __restrict re, double* __restrict im) {
    const size_t n = size_t{1} << m;
    // Bit-reversal permutation.
    size_t j = 0;
    for (size_t i = 0; i + 1 < n; ++i) {
        if (i < j) {
            for (int k = 0; k < K; ++k) {
                std::swap(re[i * K + k], re[j * K + k]);
                std::swap(im[i * K + k], im[j * K + k]);
            }
        }
        size_t half = n >> 1;
        while (half <= j) {
            j -= half;
            half >>= 1;
        }
        j += half;
    }
    // Butterflies, the twiddle factor advanced by the recurrence.
    double c1 = -1.0, c2 = 0.0;
    size_t l2 = 1;
    for (uint32_t stage = 0; stage < m; ++stage) {
        const size_t l1 = l2;
        l2 <<= 1;
        double u1 = 1.0, u2 = 0.0;
        for (size_t jj = 0; jj < l1; ++jj) {
            for (size_t i = jj; i < n; i += l2) {
                double* ar = re + i * K;
                double* ai = im + i * K;
                double* br = re + (i + l1) * K;
                double* bi = im + (i + l1) * K;
                for (int k = 0; k < K; ++k) {
                    const double t1 = u1 * br[k] - u2 * bi[k];
                    const double t2 = u1 * bi[k] + u2 * br[k];
                    br[k] = ar[k] - t1;
                    bi[k] = ai[k] - t2;
                    ar[k] += t1;
                    ai[k] += t2;
                }
            }
            const double z = u1 * c1 - u2 * c2;
            u2 = u1 * c2 + u2 * c1;
            u1 = z;
        }
        c2 = std::sqrt((1.0 - c1) / 2.0);
        if (!inverse) c2 = -c2;
        c1 = std::sqrt((1.0 + c1) / 2.0);
    }
    if (!inverse) {
        // n is a power of two: multiplying by 1/n is the division, exactly.
        const double scale = 1.0 / static_cast<double>(n);
        for (size_t i = 0; i < n * K; ++i) {
            re[i] *= scale;
            im[i] *= scale;
        }
    }
}

// Every row: K rows gathered into the lanes, transformed, put back.
template <int K>
inline void RowsInLanes(FftCell* grid, uint32_t width, uint32_t height, uint32_t m, bool inverse, double* re,
                        double* im) {
    for (uint32_t y = 0; y < height; y += K) {
        FftCell* base = grid + static_cast<size_t>(y) * width;
        for (int k = 0; k < K; ++k) {
            const FftCell* row = base + static_cast<size_t>(k) * width;
            for (uint32_t x = 0; x < width; ++x) {
                re[static_cast<size_t>(x) * K + k] = row[x].re;
                im[static_cast<size_t>(x) * K + k] = row[x].im;
            }
        }
        FftLanes<K>(inverse, m, re, im);
        for (int k = 0; k < K; ++k) {
            FftCell* row = base + static_cast<size_t>(k) * width;
            for (uint32_t x = 0; x < width; ++x) {
                row[x].re = re[static_cast<size_t>(x) * K + k];
                row[x].im = im[static_cast<size_t>(x) * K + k];
            }
        }
    }
}

// Every column: K neighbouring columns at once.
template <int K>
inline void ColumnsInLanes(FftCell* grid, uint32_t width, uint32_t height, uint32_t m, bool inverse, double* re,
                           double* im) {
    for (uint32_t x = 0; x < width; x += K) {
        for (uint32_t y = 0; y < height; ++y) {
            const FftCell* cells = grid + static_cast<size_t>(y) * width + x;
            for (int k = 0; k < K; ++k) {
                re[static_cast<size_t>(y) * K + k] = cells[k].re;
                im[static_cast<size_t>(y) * K + k] = cells[k].im;
            }
        }
        FftLanes<K>(inverse, m, re, im);
        for (uint32_t y = 0; y < height; ++y) {
            FftCell* cells = grid + static_cast<size_t>(y) * width + x;
            for (int k = 0; k < K; ++k) {
                cells[k].re = re[static_cast<size_t>(y) * K + k];
                cells[k].im = im[static_cast<size_t>(y) * K + k];
            }
        }
    }
}

// The two passes: rows in groups of 8 (their lanes gather from 8 rows),
// columns in groups of 16 (a row's 16 neighbouring cells fill four cache
// lines), or as many as the other size holds (sizes are powers of two of at least 4, so the groups fill
// every line). re and im hold kFftMaxLanes x max(width, height) doubles each.
inline void TransformPasses(FftCell* grid, uint32_t width, uint32_t height, uint32_t mWidth, uint32_t mHeight,
                            bool inverse, double* re, double* im) {
    if (height >= 8)
        RowsInLanes<8>(grid, width, height, mWidth, inverse, re, im);
    else
        RowsInLanes<4>(grid, width, height, mWidth, inverse, re, im);
    if (width >= 16)
        ColumnsInLanes<16>(grid, width, height, mHeight, inverse, re, im);
    else if (width >= 8)
        ColumnsInLanes<8>(grid, width, height, mHeight, inverse, re, im);
    else
        ColumnsInLanes<4>(grid, width, height, mHeight, inverse, re, im);
}

}  // namespace PX_FFT_LANES_NS
}  // namespace px
