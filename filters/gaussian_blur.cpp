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

// The kernel path's working state for one call. A plane row holds `lanes`
// interleaved values per pixel: one (a single channel, the plane of the
// text) or all of the image's channels at once (the ring, used where no
// report can be seen). Each value's sums are the same either way.
template <typename T>
class KernelPass {
public:
    KernelPass(const float* taps, uint32_t n, uint32_t width, uint32_t height, uint32_t channels, uint32_t flags)
        : taps_(taps), n_(n), half_(n / 2), width_(width), height_(height), channels_(channels), flags_(flags),
          r_((flags & kGaussianTruncate) ? 0.0 : 0.5), hi_(static_cast<double>(SampleMax<T>::value)),
          fns_(px::PickGaussRowFns()) {}

    // Chooses the layout and gets the scratch beyond the kernel and the
    // plane; false when no storage was had. With `tryRing` a ring of n rows
    // of all channels is tried first; without one the plane serves.
    bool Allocate(float* plane, bool tryRing) {
        lanes_ = 1;
        uint32_t ringSamples = 0, rowSamples = 0;
        if (tryRing && n_ < height_ && px::CheckedMul(width_, channels_, &rowSamples) &&
            px::CheckedMul(rowSamples, n_, &ringSamples) && ring_.Resize(ringSamples) && ring_.Data()) {
            lanes_ = channels_;
            onRing_ = true;
        }
        const uint32_t count = width_ * lanes_;
        if (!px::ScratchResize(w_, n_) || !px::ScratchResize(rows_, height_) || !px::ScratchResize(line_, count))
            return false;
        // The integer samples round in the vertical step; the real ones keep
        // a row of sums.
        if constexpr (std::is_integral_v<T>) {
            if (!px::ScratchResize(ints_, count)) return false;
        } else {
            if (!px::ScratchResize(sums_, count)) return false;
        }
        for (uint32_t j = 0; j < n_; ++j) w_[j] = static_cast<double>(taps_[j]);
        // Row y of the plane at y * width, or of the ring at (y mod n) *
        // count: the vertical step of row y reads only rows y - half ..
        // y + half.
        for (uint32_t y = 0; y < height_; ++y)
            rows_[y] = Ring() ? ring_.Data() + static_cast<size_t>(y % n_) * count
                              : plane + static_cast<size_t>(y) * width_;
        return true;
    }

    bool Ring() const { return onRing_; }
    uint32_t Half() const { return half_; }

    // The horizontal step of row y into its plane row: channel c alone
    // (C the channel count, 0 for any) or, on the ring, every channel.
    template <uint32_t C>
    void Horizontal(const T* src, uint32_t srcStride, uint32_t c, uint32_t y) {
        const T* in = src + static_cast<size_t>(srcStride) * y;
        double* line = line_.Data();
        const uint32_t lanes = lanes_;
        if (lanes == 1) {
            const uint32_t step = C ? C : channels_;
            in += c;
            for (uint32_t x = 0; x < width_; ++x) line[x] = static_cast<double>(in[static_cast<size_t>(x) * step]);
        } else {
            const size_t count = static_cast<size_t>(width_) * lanes;
            for (size_t i = 0; i < count; ++i) line[i] = static_cast<double>(in[i]);
        }
        float* out = rows_[y];
        // Outputs whose taps all lie inside the row take the plain sum.
        const uint32_t x0 = width_ >= n_ ? half_ : width_;
        const uint32_t x1 = width_ >= n_ ? width_ - half_ : width_;
        for (uint32_t x = 0; x < x0; ++x)
            for (uint32_t l = 0; l < lanes; ++l) out[x * lanes + l] = static_cast<float>(EdgeSum(line + l, lanes, x));
        if (x1 > x0)
            fns_.horizontal(line, w_.Data(), n_, lanes, out + static_cast<size_t>(x0) * lanes,
                            static_cast<size_t>(x1 - x0) * lanes);
        for (uint32_t x = x1; x < width_; ++x)
            for (uint32_t l = 0; l < lanes; ++l) out[x * lanes + l] = static_cast<float>(EdgeSum(line + l, lanes, x));
    }

    // The vertical step of output row y, written to dst: channel c alone,
    // or on the ring every selected channel.
    template <uint32_t C>
    void Vertical(T* dst, uint32_t dstStride, uint32_t c, uint32_t y) {
        const uint32_t jlo = y >= half_ ? 0 : half_ - y;
        const uint64_t below = static_cast<uint64_t>(height_ - 1 - y);
        const uint32_t jhi = below >= half_ ? n_ - 1 : static_cast<uint32_t>(half_ + below);
        const uint32_t used = jhi - jlo + 1;
        const size_t count = static_cast<size_t>(width_) * lanes_;
        const float* const* rows = rows_.Data() + (y + jlo - half_);
        // Rows whose taps reach past the top or bottom are divided by the
        // weights of the taps inside.
        const bool divide = used != n_;
        double weight = 0;
        if (divide)
            for (uint32_t j = jlo; j <= jhi; ++j) weight += w_[j];
        T* out = dst + static_cast<size_t>(dstStride) * y;
        if constexpr (std::is_integral_v<T>) {
            int32_t* ints = ints_.Data();
            fns_.verticalRound(rows, w_.Data() + jlo, used, count, divide, weight, r_, hi_, ints);
            if (lanes_ == 1) {
                const uint32_t step = C ? C : channels_;
                out += c;
                for (uint32_t x = 0; x < width_; ++x) out[static_cast<size_t>(x) * step] = static_cast<T>(ints[x]);
            } else if (AllSelected()) {
                for (size_t i = 0; i < count; ++i) out[i] = static_cast<T>(ints[i]);
            } else {
                for (uint32_t ch = 0; ch < channels_; ++ch)
                    if (px::ChannelSelected(flags_, ch))
                        for (size_t i = ch; i < count; i += channels_) out[i] = static_cast<T>(ints[i]);
            }
        } else {
            double* sums = sums_.Data();
            fns_.vertical(rows, w_.Data() + jlo, used, sums, count);
            if (lanes_ == 1) {
                const uint32_t step = C ? C : channels_;
                out += c;
                for (uint32_t x = 0; x < width_; ++x)
                    out[static_cast<size_t>(x) * step] = ToSample(divide ? sums[x] / weight : sums[x]);
            } else {
                for (uint32_t ch = 0; ch < channels_; ++ch)
                    if (px::ChannelSelected(flags_, ch))
                        for (size_t i = ch; i < count; i += channels_)
                            out[i] = ToSample(divide ? sums[i] / weight : sums[i]);
            }
        }
    }

private:
    bool AllSelected() const {
        for (uint32_t ch = 0; ch < channels_; ++ch)
            if (!px::ChannelSelected(flags_, ch)) return false;
        return true;
    }

    // The sum of an output whose taps reach past the row's ends, divided by
    // the weights of the taps inside; the row's values lie `step` apart.
    double EdgeSum(const double* line, uint32_t step, uint32_t x) const {
        const int64_t lo = static_cast<int64_t>(x) - half_, last = static_cast<int64_t>(width_) - 1;
        double sum = 0, used = 0;
        for (uint32_t j = 0; j < n_; ++j) {
            const int64_t at = lo + j;
            if (at < 0 || at > last) continue;
            sum += w_[j] * line[static_cast<size_t>(at) * step];
            used += w_[j];
        }
        return sum / used;
    }

    // v + r clamped to 0 .. the sample maximum, converted toward zero (the
    // real sample types; the integer ones go through the round step).
    T ToSample(double v) const {
        v += r_;
        if (!(v > 0)) v = 0;
        else if (v >= hi_) v = hi_;
        return static_cast<T>(px::TruncSaturate<int32_t>(v));
    }

    const float* taps_;
    uint32_t n_, half_, width_, height_, channels_, flags_;
    uint32_t lanes_ = 1;
    bool onRing_ = false;
    double r_, hi_;
    px::GaussRowFns fns_;
    PXArray<double> w_;
    PXArray<float*> rows_;
    PXArray<float> ring_;
    PXArray<double> line_, sums_;
    PXArray<int32_t> ints_;
};

// One selected channel on the plane: every horizontal row, a report, then
// every vertical row.
template <uint32_t C, typename T>
uint32_t BlurChannel(KernelPass<T>& pass, const T* src, uint32_t srcStride, T* dst, uint32_t dstStride,
                     uint32_t height, uint32_t channels, uint32_t c, const px::FilterProgress& progress) {
    for (uint32_t y = 0; y < height; ++y) pass.template Horizontal<C>(src, srcStride, c, y);
    if (const uint32_t code = progress.Report(2 * c, 2 * channels)) return code;
    for (uint32_t y = 0; y < height; ++y) pass.template Vertical<C>(dst, dstStride, c, y);
    return 0;
}

// Every selected channel at once on the ring: each output row waits only
// for the plane rows it reads.
template <typename T>
void BlurOnRing(KernelPass<T>& pass, const T* src, uint32_t srcStride, T* dst, uint32_t dstStride, uint32_t height) {
    uint32_t next = 0;
    for (uint32_t y = 0; y < height; ++y) {
        const uint64_t need = static_cast<uint64_t>(y) + pass.Half();
        for (; next < height && next <= need; ++next) pass.template Horizontal<0>(src, srcStride, 0, next);
        pass.template Vertical<0>(dst, dstStride, 0, y);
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
    KernelPass<T> pass(kernel.Data(), kernel.Count(), width, height, channels, flags);
    // Where no report can be seen, the channels need not be taken one after
    // the other: the ring holds all of them and stays in cache.
    if (!pass.Allocate(plane.Data(), !progress.MayReport())) {
        op.error = PX_ERR_OUTOFMEMORY;
        return false;
    }
    uint32_t selected = 0;
    for (uint32_t c = 0; c < channels; ++c) selected |= px::ChannelSelected(flags, c) ? 1u : 0u;
    if (pass.Ring() && selected) BlurOnRing(pass, src, srcStride, dst, dstStride, height);
    for (uint32_t c = 0; c < channels; ++c) {
        if (px::ChannelSelected(flags, c)) {
            if (pass.Ring()) {
                op.error = progress.Report(2 * c, 2 * channels);
            } else {
                auto run = [&](auto tag) {
                    return BlurChannel<decltype(tag)::value>(pass, src, srcStride, dst, dstStride, height, channels,
                                                             c, progress);
                };
                switch (channels) {
                    case 1: op.error = run(std::integral_constant<uint32_t, 1>()); break;
                    case 2: op.error = run(std::integral_constant<uint32_t, 2>()); break;
                    case 3: op.error = run(std::integral_constant<uint32_t, 3>()); break;
                    case 4: op.error = run(std::integral_constant<uint32_t, 4>()); break;
                    default: op.error = run(std::integral_constant<uint32_t, 0>()); break;
                }
            }
            if (op.error != 0) return false;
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
