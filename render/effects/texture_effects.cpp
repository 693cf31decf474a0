// Crackle and fingerprint: grey, morphology, sharpen, emboss, convolution
// and histogram services joined into texture effects.
#include "render/effects/texture_effects.h"

#include <windows.h>

#include <algorithm>
#include <vector>

#include "colour/grayscale.h"
#include "colour/histogram.h"
#include "colour/histogram_tone.h"
#include "core/containers.h"
#include "core/scratch_alloc.h"
#include "core/thread_state.h"
#include "filters/gaussian_blur.h"
#include "filters/img_filter.h"
#include "filters/morphology/morpho_utils.h"
#include "px6/px6_errors.h"
#include "render/effects/layer_effects.h"

namespace px {

namespace {

bool TwoPlanes(uint32_t width, uint32_t height, PXArray<uint8_t>& a, PXArray<uint8_t>& b) {
    const uint64_t pixels = static_cast<uint64_t>(width) * height;
    return pixels <= 0xFFFFFFFFu && ScratchResize(a, static_cast<uint32_t>(pixels)) &&
           ScratchResize(b, static_cast<uint32_t>(pixels));
}

}  // namespace

bool CrackleRGB(const uint8_t* src, uint32_t width, uint32_t height, uint32_t srcStride, uint8_t* dst,
                uint32_t dstStride, uint32_t morphology, int32_t sharpen, uint32_t flags, OperationStatus& st) {
    OperationScope silent;
    if (!src || !dst || morphology > 4) return SetError(st, PX_ERR_BADARG);
    PXArray<uint8_t> a, b;
    if (!TwoPlanes(width, height, a, b)) return SetError(st, PX_ERR_OUTOFMEMORY);
    if (!ImageToGrayScaleSingle<uint8_t>(src, width, height, 3, srcStride, a.Data(), width, 0, st)) return false;
    std::vector<int32_t> element(49, 1);
    CPXImgMorphoUtils morph;
    bool ok = false;
    switch (morphology) {
        case 0: ok = morph.OpenGray(a.Data(), width, height, width, element.data(), 7, b.Data(), width, 0); break;
        case 1: ok = morph.TopHatGray(a.Data(), width, height, width, element.data(), 7, b.Data(), width, 0); break;
        case 2: ok = morph.CloseGray(a.Data(), width, height, width, element.data(), 7, b.Data(), width, 0); break;
        case 3: ok = morph.DilateGray(a.Data(), width, height, width, element.data(), 7, b.Data(), width, 0); break;
        default: ok = morph.ErodeGray(a.Data(), width, height, width, element.data(), 7, b.Data(), width, 0); break;
    }
    if (!ok) return SetError(st, morph.error);
    const double amount = std::min(std::max(sharpen, 0), 100) / 100.0;
    CPXImgFilterT<uint8_t> filter;
    if (!filter.Sharpen(b.Data(), width, height, a.Data(), 1, width, width, 5, amount, 1))
        return SetError(st, filter.error);
    if (!EmbossImage(a.Data(), width, height, width, 0.5, 0.5, 5, src, srcStride, dst, dstStride, nullptr, 0, 0, st))
        return false;
    const bool wide = (flags & 1) != 0;
    return EqualizeBrightnessHistogram(dst, width, height, dstStride, 3, wide ? 20 : 50, wide ? 230 : 200, st);
}

void FingerprintKernel(int32_t k, double* kernel) {
    const int32_t n = k * k;
    for (int32_t i = 0; i < n; ++i) kernel[i] = -1.0;
    kernel[n / 2] = static_cast<double>(n - 1);
}

bool Fingerprint(const uint8_t* src, uint32_t width, uint32_t height, uint32_t srcStride, uint8_t* dst,
                 uint32_t dstStride, double blur, int32_t kernelSize, uint32_t flags, OperationStatus& st) {
    OperationScope silent;
    if (!src || !dst) return SetError(st, PX_ERR_BADARG);
    const int32_t k = std::max(kernelSize | 1, 3);
    PXArray<uint8_t> a, b;
    if (!TwoPlanes(width, height, a, b)) return SetError(st, PX_ERR_OUTOFMEMORY);
    std::vector<double> kernel;
    try {
        kernel.resize(static_cast<size_t>(k) * static_cast<size_t>(k));
    } catch (...) {
        return SetError(st, PX_ERR_OUTOFMEMORY);
    }
    FingerprintKernel(k, kernel.data());
    const double sigma = std::max(blur, 0.0) * 12.5 / 100.0;
    CPXGaussianBlur gauss;
    if (!gauss.Blur<uint8_t>(src, width, height, 1, srcStride, a.Data(), width, sigma, sigma, 1))
        return SetError(st, gauss.error);
    // A vertical line of five, weight 10.
    int32_t element[25] = {};
    for (int i = 0; i < 5; ++i) element[i * 5 + 2] = 10;
    CPXImgMorphoUtils morph;
    const bool ok = (flags & 1) ? morph.DilateGray(a.Data(), width, height, width, element, 5, b.Data(), width, 0)
                                : morph.ErodeGray(a.Data(), width, height, width, element, 5, b.Data(), width, 0);
    if (!ok) return SetError(st, morph.error);
    CPXImgFilterT<uint8_t> filter;
    if (!filter.Convolve(b.Data(), dst, width, height, 1, width, dstStride, k, k, kernel.data(), 1.0, 0, 1))
        return SetError(st, filter.error);
    CPXImgHistogramT<uint8_t> histogram;
    if (!histogram.StretchHistogram(dst, width, height, 1, dstStride, 5.0, 5.0, 1, 0))
        return SetError(st, histogram.error);
    return true;
}

}  // namespace px
