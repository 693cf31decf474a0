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
#include "filters/gauss_kernel_rows.h"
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

// The kernel path's working state for one call: the taps widened to
// double, the plane's row pointers and two lines of doubles (a source row
// of one channel, then one output row's sums).
template <typename T>
class KernelPass {
public:
    KernelPass(const float* taps, uint32_t n, uint32_t width, uint32_t height, uint32_t channels, uint32_t flags)
        : taps_(taps), n_(n), half_(n / 2), width_(width), height_(height), channels_(channels),
          r_((flags & kGaussianTruncate) ? 0.0 : 0.5), hi_(static_cast<double>(SampleMax<T>::value)),
          fns_(px::PickGaussRowFns()) {}

    // The scratch beyond the kernel and the plane; false when none was had.
    bool Allocate() {
        if (!px::ScratchResize(w_, n_) || !px::ScratchResize(rows_, height_) || !px::ScratchResize(line_, width_) ||
            !px::ScratchResize(sums_, width_))
            return false;
        for (uint32_t j = 0; j < n_; ++j) w_[j] = static_cast<double>(taps_[j]);
        return true;
    }

    // Points the rows at the whole plane (row y at y * width), or at a ring
    // of n rows when `ring` holds n * width floats: the vertical step of
    // row y needs only the rows y - half .. y + half.
    void PointRows(float* plane, float* ring) {
        for (uint32_t y = 0; y < height_; ++y)
            rows_[y] = ring ? ring + static_cast<size_t>(y % n_) * width_ : plane + static_cast<size_t>(y) * width_;
    }

    // The horizontal step of row y of channel c into its plane row.
    template <uint32_t C>
    void Horizontal(const T* src, uint32_t srcStride, uint32_t c, uint32_t y) {
        const T* in = src + static_cast<size_t>(srcStride) * y + c;
        double* line = line_.Data();
        const uint32_t step = C ? C : channels_;
        for (uint32_t x = 0; x < width_; ++x) line[x] = static_cast<double>(in[static_cast<size_t>(x) * step]);
        float* out = rows_[y];
        // Outputs whose taps all lie inside the row take the plain sum.
        const uint32_t x0 = width_ >= n_ ? half_ : width_;
        const uint32_t x1 = width_ >= n_ ? width_ - half_ : width_;
        for (uint32_t x = 0; x < x0; ++x) out[x] = static_cast<float>(EdgeSum(line, width_, x));
        if (x1 > x0) fns_.horizontal(line, w_.Data(), n_, out + x0, x1 - x0);
        for (uint32_t x = x1; x < width_; ++x) out[x] = static_cast<float>(EdgeSum(line, width_, x));
    }

    // The vertical step of output row y of channel c, written to dst.
    template <uint32_t C>
    void Vertical(T* dst, uint32_t dstStride, uint32_t c, uint32_t y) {
        const uint32_t jlo = y >= half_ ? 0 : half_ - y;
        const uint64_t below = static_cast<uint64_t>(height_ - 1 - y);
        const uint32_t jhi = below >= half_ ? n_ - 1 : static_cast<uint32_t>(half_ + below);
        const uint32_t used = jhi - jlo + 1;
        double* sums = sums_.Data();
        fns_.vertical(rows_.Data() + (y + jlo - half_), w_.Data() + jlo, used, sums, width_);
        T* out = dst + static_cast<size_t>(dstStride) * y + c;
        const uint32_t step = C ? C : channels_;
        if (used == n_) {
            for (uint32_t x = 0; x < width_; ++x) out[static_cast<size_t>(x) * step] = ToSample(sums[x]);
        } else {
            double weight = 0;
            for (uint32_t j = jlo; j <= jhi; ++j) weight += w_[j];
            for (uint32_t x = 0; x < width_; ++x) out[static_cast<size_t>(x) * step] = ToSample(sums[x] / weight);
        }
    }

    uint32_t Taps() const { return n_; }
    uint32_t Half() const { return half_; }

private:
    // The sum of an output whose taps reach past the row's ends, divided by
    // the weights of the taps inside.
    double EdgeSum(const double* line, uint32_t count, uint32_t x) const {
        const int64_t lo = static_cast<int64_t>(x) - half_, last = static_cast<int64_t>(count) - 1;
        double sum = 0, used = 0;
        for (uint32_t j = 0; j < n_; ++j) {
            const int64_t at = lo + j;
            if (at < 0 || at > last) continue;
            sum += w_[j] * line[at];
            used += w_[j];
        }
        return sum / used;
    }

    // v + r clamped to 0 .. the sample maximum, converted toward zero.
    T ToSample(double v) const {
        v += r_;
        if (!(v > 0)) v = 0;
        else if (v >= hi_) v = hi_;
        if constexpr (std::is_integral_v<T>) {
            return static_cast<T>(static_cast<int32_t>(v));  // v lies in 0 .. 65535
        } else {
            return static_cast<T>(px::TruncSaturate<int32_t>(v));
        }
    }

    const float* taps_;
    uint32_t n_, half_, width_, height_, channels_;
    double r_, hi_;
    px::GaussRowFns fns_;
    PXArray<double> w_;
    PXArray<float*> rows_;
    PXArray<double> line_, sums_;
};

// One selected channel: every horizontal row, then every vertical row,
// with a report in between. With a ring the two interleave: each output
// row waits only for the plane rows it reads. `c` is the channel.
template <uint32_t C, typename T>
uint32_t BlurChannel(KernelPass<T>& pass, bool ring, const T* src, uint32_t srcStride, T* dst, uint32_t dstStride,
                     uint32_t height, uint32_t channels, uint32_t c, const px::FilterProgress& progress) {
    if (!ring) {
        for (uint32_t y = 0; y < height; ++y) pass.template Horizontal<C>(src, srcStride, c, y);
        if (const uint32_t code = progress.Report(2 * c, 2 * channels)) return code;
        for (uint32_t y = 0; y < height; ++y) pass.template Vertical<C>(dst, dstStride, c, y);
        return 0;
    }
    uint32_t next = 0;
    for (uint32_t y = 0; y < height; ++y) {
        const uint64_t need = static_cast<uint64_t>(y) + pass.Half();
        for (; next < height && next <= need; ++next) pass.template Horizontal<C>(src, srcStride, c, next);
        pass.template Vertical<C>(dst, dstStride, c, y);
    }
    return progress.Report(2 * c, 2 * channels);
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
    KernelPass<T> pass(kernel.Data(), kernel.Count(), width, height, channels, flags);
    if (!pass.Allocate()) {
        op.error = PX_ERR_OUTOFMEMORY;
        return false;
    }
    // Where no report can be seen, the rows of a channel go through a ring
    // of n plane rows that stays in cache; the sums are the same.
    PXArray<float> ring;
    uint32_t ringSamples = 0;
    const bool useRing = !progress.MayReport() && pass.Taps() < height &&
                         px::CheckedMul(pass.Taps(), width, &ringSamples) && ring.Resize(ringSamples) &&
                         ring.Data() != nullptr;
    pass.PointRows(plane.Data(), useRing ? ring.Data() : nullptr);
    for (uint32_t c = 0; c < channels; ++c) {
        if (px::ChannelSelected(flags, c)) {
            auto run = [&](auto tag) {
                return BlurChannel<decltype(tag)::value>(pass, useRing, src, srcStride, dst, dstStride, height,
                                                         channels, c, progress);
            };
            uint32_t code;
            switch (channels) {
                case 1: code = run(std::integral_constant<uint32_t, 1>()); break;
                case 2: code = run(std::integral_constant<uint32_t, 2>()); break;
                case 3: code = run(std::integral_constant<uint32_t, 3>()); break;
                case 4: code = run(std::integral_constant<uint32_t, 4>()); break;
                default: code = run(std::integral_constant<uint32_t, 0>()); break;
            }
            if ((op.error = code) != 0) return false;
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
