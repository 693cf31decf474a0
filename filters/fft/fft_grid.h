// Two-dimensional discrete Fourier transforms of one-channel images on
// grids of complex cells, the frequency filters that act on such a grid and
// the conversion of a grid back into an image.
//
// A grid is width x height cells {re, im} in row-major order, cell (x, y) at
// y * width + x; sizes are powers of two of at least 4. After a forward
// transform cell (0, 0) holds the zero frequency; column x stands for the
// horizontal frequency x up to width / 2 and x - width above it, rows
// likewise. The forward transform scales by 1 / n along each axis, so a
// forward and an inverse transform give the input back.
//
// Bodies take the status last and leave PX_ERR_BADARG for NULL pointers
// and sizes that are not powers of two of at least 4 (or whose grid would
// pass the global block limit), PX_ERR_OUTOFMEMORY for missing storage.
#pragma once

#include <windows.h>

#include <cstdint>

#include "core/operation_status.h"

namespace px {

struct FftCell {
    double re;
    double im;
};

// True when n = p = 2^m with m >= 2 (m and p are written only then).
bool IsPowerOfTwo(uint32_t n, uint32_t* m, uint32_t* p);
// The smallest power of two greater than n and at least 4; 0 when there is
// none in 32 bits (n >= 2^31).
uint32_t NextPowerOfTwo(uint32_t n);
// The smallest power of two, at least 4, not below n; 0 for n >= 2^31.
uint32_t CeilPowerOfTwo(uint32_t n);
// CeilPowerOfTwo of both sizes; false (both 0) when either has no answer.
bool CeilPowersOfTwo(uint32_t width, uint32_t height, uint32_t* powWidth, uint32_t* powHeight);
// True when both sizes are powers of two of at least 4 and the grid's byte
// count stays below the global block limit.
bool IsFftGridSize(uint32_t width, uint32_t height);

// A zero-filled fixed global block of width x height cells, or NULL.
HGLOBAL AllocFftGrid(uint32_t width, uint32_t height, OperationStatus& st);

// In-place radix-2 transform of n = 2^m points (m >= 1). Forward: X[k] =
// (1/n) sum x[j] e^(-2 pi i jk/n); inverse: unscaled, with e^(+...).
void Fft1D(bool inverse, uint32_t m, double* re, double* im);

// Rows, then columns. Both sizes are checked before any cell changes.
bool TransformFft2D(FftCell* grid, uint32_t width, uint32_t height, bool inverse, OperationStatus& st);
bool InverseFft2D(FftCell* grid, uint32_t width, uint32_t height, OperationStatus& st);

// Loads {sample, 0} into every cell and runs the forward transform. The
// stride counts bytes (8-bit) or doubles.
bool LoadFftGrid8Bit(const uint8_t* src, uint32_t width, uint32_t height, uint32_t stride, FftCell* grid,
                     OperationStatus& st);
bool LoadFftGridDouble(const double* src, uint32_t width, uint32_t height, uint32_t stride, FftCell* grid,
                       OperationStatus& st);

// Frequency filter kinds of FftFilter; r is the distance of a cell's
// frequency from the zero frequency, p the caller's parameters.
enum FftFilterKind : uint32_t {
    kFftFilterNone = 0,
    kFftIdealLowPass = 1,             // 0 where r^2 > p0^2
    kFftIdealHighPass = 2,            // 0 where r^2 < p0^2
    kFftIdealBandPass = 3,            // 0 where r^2 < p0^2 or r^2 > p1^2
    kFftInversePower = 4,             // (1 / r^2)^p0
    kFftButterworthLowPass = 5,       // 1 / (1 + (r / p0)^(2 p1))
    kFftButterworthHighPass = 6,      // 1 / (1 + (p0 / r)^(2 p1))
    kFftGaussianLowPass = 7,          // exp(-r^2 / (2 p0^2))
    kFftGaussianHighPass = 8,         // 1 - exp(-r^2 / (2 p0^2))
    kFftButterworthEmphasis = 9,      // p1 + p2 / (1 + (p0 / r)^(2 p1)): p1 is offset and order
    kFftGaussianEmphasis = 10,        // p1 + p2 (1 - exp(-r^2 / (2 p0^2)))
    kFftHomomorphic = 15,             // p1 + (p2 - p1)(1 - exp(-p3 r^2 / p0^2))
};

// Multiplies every cell by the filter's H (or clears it). Kinds 4 to 10
// leave the zero frequency as it is; kind 15 applies there too. Kinds 11 to
// 14 and above 15 are PX_ERR_BADARG with nothing changed.
bool FftFilter(FftCell* grid, uint32_t width, uint32_t height, uint32_t kind, const double* params,
               OperationStatus& st);

// Grid to image. mode 1: the real parts, 2: the imaginary parts, any other:
// the magnitudes. The 8-bit form truncates toward zero and clamps to
// 0 .. 255 (NaN gives 0); the double form stores the values. With swap the
// quadrants are exchanged so that the zero frequency lands in the middle.
bool FftGridToImage8Bit(uint8_t* dst, const FftCell* grid, uint32_t width, uint32_t height, uint32_t dstStride,
                        uint32_t mode, bool swap, OperationStatus& st);
bool FftGridToImageDouble(double* dst, const FftCell* grid, uint32_t width, uint32_t height, uint32_t dstStride,
                          uint32_t mode, bool swap, OperationStatus& st);

}  // namespace px
