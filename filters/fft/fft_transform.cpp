// Grid sizes and blocks, the two-dimensional transform and the loads.
#define PX_FFT_LANES_NS baseline
#include "filters/fft/fft_lanes_impl.h"

#include <memory>

#include "core/errors.h"
#include "core/row_loop.h"
#include "core/scratch_alloc.h"
#include "core/simd.h"
#include "filters/fft/fft_grid.h"
#include "px6/px6_errors.h"

namespace px {

// fft_lanes_avx2.cpp: the passes built for AVX2, the same bytes.
void FftTransformPassesAvx2(FftCell* grid, uint32_t width, uint32_t height, uint32_t mWidth, uint32_t mHeight,
                            bool inverse, double* re, double* im);

// n & (n - 1) drops the lowest set bit, so only a power of two leaves 0: 8 & 7 is 0, but 12 & 11
// is 8. The loop then counts the exponent, 3 for n = 8.
bool IsPowerOfTwo(uint32_t n, uint32_t* m, uint32_t* p) {
    if (n < 4 || (n & (n - 1)) != 0) return false;
    uint32_t bits = 0;
    while ((uint32_t{1} << bits) < n) ++bits;
    *m = bits;
    *p = n;
    return true;
}

uint32_t NextPowerOfTwo(uint32_t n) {
    // Without this guard p would shift out to 0, and 0 <= n would keep the loop running forever.
    if (n >= 0x80000000u) return 0;
    uint32_t p = 4;
    while (p <= n) p <<= 1;
    return p;
}

// Unlike NextPowerOfTwo, a power of two maps to itself: 8 gives 8 here but 16 there, while 9 gives
// 16 in both.
uint32_t CeilPowerOfTwo(uint32_t n) {
    if (n >= 0x80000000u) return 0;
    uint32_t p = 4;
    while (p < n) p <<= 1;
    return p;
}

bool CeilPowersOfTwo(uint32_t width, uint32_t height, uint32_t* powWidth, uint32_t* powHeight) {
    *powWidth = CeilPowerOfTwo(width);
    *powHeight = CeilPowerOfTwo(height);
    if (*powWidth && *powHeight) return true;
    *powWidth = *powHeight = 0;
    return false;
}

bool IsFftGridSize(uint32_t width, uint32_t height) {
    uint32_t m, p;
    if (!IsPowerOfTwo(width, &m, &p) || !IsPowerOfTwo(height, &m, &p)) return false;
    return uint64_t{width} * height * sizeof(FftCell) < kGlobalAllocLimit;
}

// The two failures stay apart in the status: a bad size is refused before anything is allocated.
// On success the block passes to the caller.
HGLOBAL AllocFftGrid(uint32_t width, uint32_t height, OperationStatus& st) {
    if (!IsFftGridSize(width, height)) {
        SetError(st, PX_ERR_BADARG);
        return nullptr;
    }
    HGLOBAL block = AllocGlobalZeroed(uint64_t{width} * height * sizeof(FftCell));
    if (!block) SetError(st, PX_ERR_OUTOFMEMORY);
    return block;
}

void Fft1D(bool inverse, uint32_t m, double* re, double* im) { baseline::FftLanes<1>(inverse, m, re, im); }

bool TransformFft2D(FftCell* grid, uint32_t width, uint32_t height, bool inverse, OperationStatus& st) {
    if (!grid || !IsFftGridSize(width, height)) return SetError(st, PX_ERR_BADARG);
    uint32_t mWidth = 0, mHeight = 0, p = 0;
    // The results can be ignored because IsFftGridSize has already accepted both sizes; these
    // calls only fetch the exponents, which set the number of butterfly stages.
    IsPowerOfTwo(width, &mWidth, &p);
    IsPowerOfTwo(height, &mHeight, &p);
    // Both passes share the same scratch, so it is sized for the longer axis at the widest lane
    // count: a 64 x 1024 grid takes 16 * 1024 = 16384 doubles in each array.
    const uint32_t lanes = kFftMaxLanes * (width > height ? width : height);
    std::unique_ptr<double[]> re(ScratchNewArray<double>(lanes));
    std::unique_ptr<double[]> im(ScratchNewArray<double>(lanes));
    // This comes before the passes, so running out of memory leaves the grid as it was.
    if (!re || !im) return SetError(st, PX_ERR_OUTOFMEMORY);
    const auto passes = PickRowFn(SimdKind::kAvx2, &FftTransformPassesAvx2, &baseline::TransformPasses);
    passes(grid, width, height, mWidth, mHeight, inverse, re.get(), im.get());
    return true;
}

bool InverseFft2D(FftCell* grid, uint32_t width, uint32_t height, OperationStatus& st) {
    return TransformFft2D(grid, width, height, true, st);
}

namespace {

template <typename T>
bool LoadFftGrid(const T* src, uint32_t width, uint32_t height, uint32_t stride, FftCell* grid,
                 OperationStatus& st) {
    // TransformFft2D repeats the size check, but only after the loop below has written to the
    // grid, so it has to be made here first.
    if (!src || !grid || !IsFftGridSize(width, height)) return SetError(st, PX_ERR_BADARG);
    for (uint32_t y = 0; y < height; ++y) {
        const T* row = RowAt(src, stride, y);
        FftCell* cells = grid + static_cast<size_t>(y) * width;
        // Both parts are overwritten, so the grid's earlier contents don't matter.
        for (uint32_t x = 0; x < width; ++x) cells[x] = {static_cast<double>(row[x]), 0.0};
    }
    // If this fails for lack of memory, the grid is left holding the untransformed samples.
    return TransformFft2D(grid, width, height, false, st);
}

}  // namespace

bool LoadFftGrid8Bit(const uint8_t* src, uint32_t width, uint32_t height, uint32_t stride, FftCell* grid,
                     OperationStatus& st) {
    return LoadFftGrid(src, width, height, stride, grid, st);
}

bool LoadFftGridDouble(const double* src, uint32_t width, uint32_t height, uint32_t stride, FftCell* grid,
                       OperationStatus& st) {
    return LoadFftGrid(src, width, height, stride, grid, st);
}

}  // namespace px
