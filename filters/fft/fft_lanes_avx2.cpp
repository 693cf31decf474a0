// The lane transform built for AVX2: the same arithmetic as the baseline
// build (no fused multiply-add), four doubles to a vector.
#define PX_FFT_LANES_NS avx2
#include "filters/fft/fft_lanes_impl.h"

namespace px {

void FftTransformPassesAvx2(FftCell* grid, uint32_t width, uint32_t height, uint32_t mWidth, uint32_t mHeight,
                            bool inverse, double* re, double* im) {
    avx2::TransformPasses(grid, width, height, mWidth, mHeight, inverse, re, im);
}

}  // namespace px
