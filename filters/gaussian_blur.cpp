// The Gaussian blur's path choice, its sampled kernel and the separable
// kernel path.
#include "filters/gaussian_blur.h"

#include <cmath>
#include <type_traits>

#include "core/checked_size.h"
#include "core/img_buf.h"
#include "core/progress.h"
#include "core/sample_type.h"
#include "core/scratch_alloc.h"
#include "core/thread_state.h"
#include "filters/box_approx_blur.h"
#include "filters/deriche_blur.h"
#include "filters/filter_frame.h"
#include "px6/px6_errors.h"

namespace {

constexpr uint32_t kMinBoxSide = 4;
// The longest kernel made: its taps must fit a PXArray of floats.
constexpr double kMaxKernelTaps = 1073741823.0;

}  // namespace

CPXGaussianBlur::CPXGaussianBlur() : error(0) { GetThreadState(); }

void MakeGaussianKernel(double sigma, PXArray<float>& kernel) {
    if (!(sigma > 0)) {
        if (!px::ScratchResize(kernel, 1)) return;
        kernel[0] = 1.0f;
        return;
    }
    const double taps = 2.0 * std::ceil(2.5 * sigma) + 1.0;
    if (!(taps <= kMaxKernelTaps)) {
        kernel.Release();
        return;
    }
    const auto n = static_cast<uint32_t>(taps);
    if (!px::ScratchResize(kernel, n)) return;
    const int64_t half = n / 2;
    const double norm = sigma * std::sqrt(6.2831853);
    double sum = 0;
    for (uint32_t i = 0; i < n; ++i) {
        const double x = static_cast<double>(static_cast<int64_t>(i) - half);
        const double w = std::pow(2.71828, -0.5 * x * x / (sigma * sigma)) / norm;
        kernel[i] = static_cast<float>(w);
        sum += w;
    }
    for (uint32_t i = 0; i < n; ++i) kernel[i] = static_cast<float>(kernel[i] / sum);
}

namespace {

// One tap-weighted line: out[i] = the kernel sum over the samples of
// in[(i + j - half) * step] that lie in 0 .. count - 1, divided by the sum
// of the weights used where taps fall outside the line.
template <typename S, typename Out>
void KernelLine(const S* in, size_t step, uint32_t count, const float* w, uint32_t n, Out&& out) {
    const int64_t half = n / 2;
    const int64_t last = static_cast<int64_t>(count) - 1;
    for (int64_t i = 0; i <= last; ++i) {
        const int64_t lo = i - half, hi = i + half;
        double sum = 0;
        if (lo >= 0 && hi <= last) {
            const S* p = in + static_cast<size_t>(lo) * step;
            for (uint32_t j = 0; j < n; ++j) sum += static_cast<double>(w[j]) * static_cast<double>(p[j * step]);
        } else {
            double used = 0;
            for (uint32_t j = 0; j < n; ++j) {
                const int64_t at = lo + j;
                if (at < 0 || at > last) continue;
                sum += static_cast<double>(w[j]) * static_cast<double>(in[static_cast<size_t>(at) * step]);
                used += static_cast<double>(w[j]);
            }
            sum /= used;
        }
        out(static_cast<size_t>(i), sum);
    }
}

}  // namespace

template <typename T>
bool BlurByKernel(const T* src, uint32_t width, uint32_t height, uint32_t channels, uint32_t srcStride, T* dst,
                  uint32_t dstStride, double sigma, uint32_t flags, CPXGaussianBlur& op) {
    const px::FilterProgress progress;
    op.error = 0;
    if (!src || !dst || static_cast<const void*>(src) == static_cast<const void*>(dst)) {
        op.error = PX_ERR_BADARG;
        return false;
    }
    if (!(sigma >= 0)) sigma = 0;
    PXArray<float> kernel;
    MakeGaussianKernel(sigma, kernel);
    uint32_t samples = 0;
    PXArray<float> plane;
    if (!kernel.Data() || !px::CheckedMul(width, height, &samples) || samples == 0 ||
        !px::ScratchResize(plane, samples)) {
        op.error = PX_ERR_OUTOFMEMORY;
        return false;
    }
    const float* w = kernel.Data();
    const uint32_t n = kernel.Count();
    float* p = plane.Data();
    const double r = (flags & kGaussianTruncate) ? 0.0 : 0.5;
    const double hi = static_cast<double>(SampleMax<T>::value);
    for (uint32_t c = 0; c < channels; ++c) {
        if (px::ChannelSelected(flags, c)) {
            for (uint32_t y = 0; y < height; ++y) {
                float* row = p + static_cast<size_t>(width) * y;
                KernelLine(src + static_cast<size_t>(srcStride) * y + c, channels, width, w, n,
                           [&](size_t x, double v) { row[x] = static_cast<float>(v); });
            }
            if ((op.error = progress.Report(2 * c, 2 * channels)) != 0) return false;
            for (uint32_t x = 0; x < width; ++x) {
                T* out = dst + static_cast<size_t>(x) * channels + c;
                KernelLine(p + x, width, height, w, n, [&](size_t y, double v) {
                    v += r;
                    if (!(v > 0)) v = 0;
                    else if (v >= hi) v = hi;
                    out[static_cast<size_t>(dstStride) * y] = static_cast<T>(px::TruncSaturate<int32_t>(v));
                });
            }
        }
        if ((op.error = progress.Report(2 * c + 1, 2 * channels)) != 0) return false;
    }
    return true;
}

template <typename T>
bool CPXGaussianBlur::Blur(const T* src, uint32_t width, uint32_t height, uint32_t channels, uint32_t srcStride,
                           T* dst, uint32_t dstStride, double sigmaX, double sigmaY, uint32_t flags) {
    error = 0;
    if (width < kMinBoxSide || height < kMinBoxSide || (flags & kGaussianForceKernel))
        return BlurByKernel(src, width, height, channels, srcStride, dst, dstStride, sigmaX, flags, *this);
    const double halfW = static_cast<double>(width >> 1), halfH = static_cast<double>(height >> 1);
    // The box path needs width > 2 sigmaX and height > 2 sigmaY; a sigma of
    // exactly half an even side goes to the recursive path with the larger
    // ones, so that every sigma chosen here is blurred.
    const bool boxTakesIt = !(sigmaX > halfW) && !(sigmaY > halfH) &&
                            !(2.0 * sigmaX >= width) && !(2.0 * sigmaY >= height);
    if (!boxTakesIt) {
        CPXDericheBlurT<T> deriche;
        const bool ok =
            deriche.BlurDeriche(src, width, height, channels, srcStride, dst, dstStride, sigmaX, sigmaY, flags);
        error = deriche.error;
        return ok;
    }
    const auto in = px::MakeConstView(src, width, height, channels, srcStride);
    auto out = px::MakeView(dst, width, height, channels, dstStride);
    return BlurByBoxes(error, in, out, sigmaX, sigmaY, flags);
}

#define PX_INSTANTIATE_GAUSSIAN(T)                                                                              \
    template bool CPXGaussianBlur::Blur<T>(const T*, uint32_t, uint32_t, uint32_t, uint32_t, T*, uint32_t, double, \
                                           double, uint32_t);                                                   \
    template bool BlurByKernel<T>(const T*, uint32_t, uint32_t, uint32_t, uint32_t, T*, uint32_t, double,         \
                                  uint32_t, CPXGaussianBlur&);
PX_FOR_EACH_SAMPLE_TYPE(PX_INSTANTIATE_GAUSSIAN)
#undef PX_INSTANTIATE_GAUSSIAN
