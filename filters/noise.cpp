// The four noise bodies: one sweep over the image, one draw functor per kind.
#include "filters/noise.h"

#include <cmath>

#include "core/random.h"
#include "core/row_loop.h"
#include "filters/filter_frame.h"

namespace px {

namespace {

// u = 1 - Rand() / 32767.1, in (0, 1].
inline double DrawU() { return 1.0 - static_cast<double>(Rand()) / 32767.1; }

// theta = Rand() * (about 2 pi / 32767) - pi.
inline double DrawTheta(double pi) { return static_cast<double>(Rand()) * 0.00019175345 - pi; }

struct GaussianDraw {
    double variance, mean, pi;
    double operator()() const {
        const double u = DrawU();
        const double theta = DrawTheta(pi);
        const double r = std::sqrt(variance * -2.0 * std::log(u));
        return r * std::cos(theta) + mean;
    }
};

struct NegativeExponentialDraw {
    double sigma, pi;
    double operator()() const {
        const double u = DrawU();
        const double theta = DrawTheta(pi);
        const double r = std::sqrt(sigma * -2.0 * std::log(u));
        const double a = r * std::cos(theta);
        const double b = r * std::sin(theta);
        return a * a + b * b;
    }
};

struct RayleighDraw {
    double scaledVariance;
    double operator()() const { return std::sqrt(scaledVariance * -2.0 * std::log(DrawU())); }
};

struct UniformDraw {
    double s, mean;
    double operator()() const {
        return static_cast<double>(Rand()) * s * 0.0001057192 + mean - s * 1.7320508;
    }
};

// v + n truncated toward zero, limited to 0 .. maximum.
template <typename T>
inline T AddClamped(T v, double n, int32_t maximum) {
    const int32_t r = TruncSaturate<int32_t>(static_cast<double>(v) + n);
    if (r <= 0) return 0;
    if (r >= maximum) return static_cast<T>(maximum);
    return static_cast<T>(r);
}

template <typename T, typename Draw>
bool AddNoise(CPXImgFilterT<T>& filter, T* data, uint32_t width, uint32_t height, uint32_t channels,
              uint32_t stride, double variance, uint32_t mono, uint32_t flags, Draw draw) {
    if (!FilterArgsValid(data, data, width, height, channels) || !(variance >= 0.0)) {
        filter.error = PX_ERR_BADARG;
        return false;
    }
    filter.error = 0;
    const FilterProgress progress;
    uint32_t selected[kMaxFilterChannels];
    uint32_t count = 0;
    for (uint32_t c = 0; c < channels; ++c)
        if (ChannelSelected(flags, c)) selected[count++] = c;
    const int32_t maximum = filter.sampleMax;

    for (uint32_t y = 0; y < height; ++y) {
        T* pixel = RowAt(data, stride, y);
        if (mono) {
            for (uint32_t x = 0; x < width; ++x, pixel += channels) {
                const double n = draw();
                for (uint32_t i = 0; i < count; ++i) pixel[selected[i]] = AddClamped(pixel[selected[i]], n, maximum);
            }
        } else {
            for (uint32_t x = 0; x < width; ++x, pixel += channels)
                for (uint32_t i = 0; i < count; ++i)
                    pixel[selected[i]] = AddClamped(pixel[selected[i]], draw(), maximum);
        }
        if (const uint32_t code = progress.Report(y, height)) {
            filter.error = code;
            return false;
        }
    }
    return true;
}

}  // namespace

template <typename T>
bool AddGaussianNoise(CPXImgFilterT<T>& filter, T* data, uint32_t width, uint32_t height, uint32_t channels,
                      uint32_t stride, double variance, double mean, uint32_t mono, uint32_t flags) {
    return AddNoise(filter, data, width, height, channels, stride, variance, mono, flags,
                    GaussianDraw{variance, mean, std::acos(-1.0)});
}

template <typename T>
bool AddNegativeExponentialNoise(CPXImgFilterT<T>& filter, T* data, uint32_t width, uint32_t height,
                                 uint32_t channels, uint32_t stride, double variance, uint32_t mono, uint32_t flags) {
    return AddNoise(filter, data, width, height, channels, stride, variance, mono, flags,
                    NegativeExponentialDraw{std::sqrt(variance * 0.5), std::acos(-1.0)});
}

template <typename T>
bool AddRayleighNoise(CPXImgFilterT<T>& filter, T* data, uint32_t width, uint32_t height, uint32_t channels,
                      uint32_t stride, double variance, uint32_t mono, uint32_t flags) {
    return AddNoise(filter, data, width, height, channels, stride, variance, mono, flags,
                    RayleighDraw{variance * 2.3299});
}

template <typename T>
bool AddUniformNoise(CPXImgFilterT<T>& filter, T* data, uint32_t width, uint32_t height, uint32_t channels,
                     uint32_t stride, double variance, double mean, uint32_t mono, uint32_t flags) {
    return AddNoise(filter, data, width, height, channels, stride, variance, mono, flags,
                    UniformDraw{std::sqrt(variance), mean});
}

#define PX_INSTANTIATE_NOISE(T)                                                                                     \
    template bool AddGaussianNoise(CPXImgFilterT<T>&, T*, uint32_t, uint32_t, uint32_t, uint32_t, double, double,   \
                                   uint32_t, uint32_t);                                                             \
    template bool AddNegativeExponentialNoise(CPXImgFilterT<T>&, T*, uint32_t, uint32_t, uint32_t, uint32_t,        \
                                              double, uint32_t, uint32_t);                                          \
    template bool AddRayleighNoise(CPXImgFilterT<T>&, T*, uint32_t, uint32_t, uint32_t, uint32_t, double, uint32_t, \
                                   uint32_t);                                                                       \
    template bool AddUniformNoise(CPXImgFilterT<T>&, T*, uint32_t, uint32_t, uint32_t, uint32_t, double, double,    \
                                  uint32_t, uint32_t);
PX_FOR_EACH_INTEGER_SAMPLE_TYPE(PX_INSTANTIATE_NOISE)
#undef PX_INSTANTIATE_NOISE

}  // namespace px
