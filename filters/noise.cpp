// The four noise bodies: one sweep over the image, with a draw functor per
// kind that computes each value or looks it up in tables.
#include "filters/noise.h"

#include <cmath>
#include <vector>

#include "core/random.h"
#include "core/row_loop.h"
#include "core/scratch_alloc.h"
#include "filters/filter_frame.h"

namespace px {

namespace {

// Every draw is a function of one or two generator values (0 .. 32767), so
// for large images the functions are tabulated once per call (the angle's
// cosine and sine once per process): the same expressions on the same
// values, so the noise is the same to the bit, without a logarithm and a
// cosine per sample.
constexpr uint32_t kValues = kRandMax + 1;
// Filling a table costs 32768 evaluations, so the tables are used only from 4 * 32768 = 131072
// draws on, where each entry serves four draws on average. A mono call on 512 x 256 pixels just
// reaches this.
constexpr uint64_t kTableMinDraws = 4 * kValues;

// u = 1 - value / 32767.1, in (0, 1].
inline double UOf(uint32_t value) { return 1.0 - static_cast<double>(value) / 32767.1; }

// theta = value * (about 2 pi / 32767) - pi.
inline double ThetaOf(uint32_t value, double pi) { return static_cast<double>(value) * 0.00019175345 - pi; }

// sqrt(scale * -2 ln u), the radius of the Gaussian and negative
// exponential draws and the Rayleigh value.
inline double RadiusOf(uint32_t value, double scale) { return std::sqrt(scale * -2.0 * std::log(UOf(value))); }

// The factor times 32767 is about 3.4641, twice 1.7320508, so the result runs evenly from mean -
// 1.732 s to mean + 1.732 s. With s = 10 and mean = 0, value 0 gives -17.32 and value 32767 about
// +17.32.
inline double UniformOf(uint32_t value, double s, double mean) {
    return static_cast<double>(value) * s * 0.0001057192 + mean - s * 1.7320508;
}

// Cosine and sine of every angle a generator value can give, built with the same ThetaOf as the
// direct draws so that a lookup returns the same double. The angles depend on no argument of a
// call, which is why one pair of tables can serve every call.
struct AngleTables {
    AngleTables() : cosines(kValues), sines(kValues) {
        const double pi = std::acos(-1.0);
        for (uint32_t v = 0; v < kValues; ++v) {
            cosines[v] = std::cos(ThetaOf(v, pi));
            sines[v] = std::sin(ThetaOf(v, pi));
        }
    }
    std::vector<double> cosines, sines;
};

// The static local is built by the first caller and kept until the process ends; the language
// makes that first construction thread-safe. Only calls that have already chosen the table way get
// here, so small images never pay for it.
const AngleTables& Angles() {
    static const AngleTables tables;
    return tables;
}

// A table of f(value) for every generator value; empty when no memory.
template <typename F>
bool Tabulate(PXArray<double>& table, F&& f) {
    // Failure here is not an error of the call: the caller falls back to the direct draw, which
    // computes the same values more slowly.
    if (!ScratchResize(table, kValues)) return false;
    for (uint32_t v = 0; v < kValues; ++v) table[v] = f(v);
    return true;
}

// The Box-Muller form: a radius from one generator value, a direction from the next. The largest
// value, 32767, gives ln u of about -12.7, so a draw never lies further than about 5.04 *
// sqrt(variance) from the mean.
struct GaussianDraw {
    double variance, mean, pi;
    double operator()() const {
        // The two Rand() calls stand in separate statements because their order inside one
        // expression would be unspecified. The table version reads them in the same order,
        // otherwise the two ways would give different noise.
        const uint32_t u = Rand();
        const uint32_t theta = Rand();
        return RadiusOf(u, variance) * std::cos(ThetaOf(theta, pi)) + mean;
    }
};

// Borrows its tables: radius belongs to the calling AddGaussianNoise and must outlive the sweep,
// cosines to the process-wide Angles(). The mean is added per draw and is not part of the radius
// table.
struct GaussianTableDraw {
    const double* radius;
    const double* cosines;
    double mean;
    double operator()() const {
        const uint32_t u = Rand();
        const uint32_t theta = Rand();
        return radius[u] * cosines[theta] + mean;
    }
};

// Mathematically this is r * r, but the rounding of the cosine and sine can change the last bits,
// so both negative exponential draws go through this one function to stay identical.
inline double SumOfSquares(double r, double c, double s) {
    const double a = r * c;
    const double b = r * s;
    return a * a + b * b;
}

// The angle hardly affects the result, yet its generator value must still be taken: leaving it out
// would shift every later draw. The result is never negative, so this noise only brightens.
struct NegativeExponentialDraw {
    double sigma, pi;
    double operator()() const {
        const uint32_t u = Rand();
        const uint32_t theta = Rand();
        const double t = ThetaOf(theta, pi);
        return SumOfSquares(RadiusOf(u, sigma), std::cos(t), std::sin(t));
    }
};

// The radius table must have been filled with sigma, not with the variance, to match
// NegativeExponentialDraw.
struct NegativeExponentialTableDraw {
    const double* radius;
    const double* cosines;
    const double* sines;
    double operator()() const {
        const uint32_t u = Rand();
        const uint32_t theta = Rand();
        return SumOfSquares(radius[u], cosines[theta], sines[theta]);
    }
};

// Takes one generator value per draw, which allows the finished result to be tabulated. It is a
// square root and so never darkens a sample.
struct RayleighDraw {
    double scaledVariance;
    double operator()() const { return RadiusOf(Rand(), scaledVariance); }
};

struct UniformDraw {
    double s, mean;
    double operator()() const { return UniformOf(Rand(), s, mean); }
};

// The one-value kinds from a table.
struct TableDraw {
    // Indexed by Rand() without a test, so the table must hold all kValues entries; Tabulate fills
    // exactly that many.
    const double* values;
    double operator()() const { return values[Rand()]; }
};

// v + n truncated toward zero, limited to 0 .. maximum.
template <typename T>
inline T AddClamped(T v, double n, int32_t maximum) {
    // The sum is truncated, not the noise, so small draws act unevenly: 100 + 0.5 stays 100, while
    // 100 - 0.5 = 99.5 becomes 99.
    const int32_t r = TruncSaturate<int32_t>(static_cast<double>(v) + n);
    if (r <= 0) return 0;
    // Compared before the cast to T, because an 8-bit cast of 260 would wrap to 4. The limit is
    // the filter's own maximum, so a sample already above it is pulled down too.
    if (r >= maximum) return static_cast<T>(maximum);
    return static_cast<T>(r);
}

template <typename T>
bool NoiseArgsValid(CPXImgFilterT<T>& filter, const T* data, uint32_t width, uint32_t height, uint32_t channels,
                    double variance) {
    // Written as !(variance >= 0.0) and not as variance < 0.0, since a NaN fails every comparison
    // and would slip through the second form. data is passed twice because source and destination
    // are the same.
    if (!FilterArgsValid(data, data, width, height, channels) || !(variance >= 0.0)) {
        filter.error = PX_ERR_BADARG;
        return false;
    }
    // Clears the code of an earlier call on the same object, so what the caller reads afterwards
    // belongs to this call.
    filter.error = 0;
    return true;
}

// The number of draws of a call, to decide on the tables.
uint64_t DrawCount(uint32_t width, uint32_t height, uint32_t channels, uint32_t mono, uint32_t flags) {
    uint32_t selected = 0;
    for (uint32_t c = 0; c < channels; ++c) selected += ChannelSelected(flags, c) ? 1 : 0;
    // Must agree with the loops of AddNoise, where mono draws once per pixel whatever the mask.
    // 400 x 300 pixels with three selected channels make 360000 draws and use the tables; mono
    // makes 120000 and does not. Widening first keeps 65536 * 65536 from wrapping to 0.
    return uint64_t{width} * height * (mono ? 1 : selected);
}

// The sweep, once the arguments have passed.
template <typename T, typename Draw>
bool AddNoise(CPXImgFilterT<T>& filter, T* data, uint32_t width, uint32_t height, uint32_t channels,
              uint32_t stride, uint32_t mono, uint32_t flags, Draw draw) {
    const FilterProgress progress;
    uint32_t selected[kMaxFilterChannels];
    uint32_t count = 0;
    // The mask is resolved once into a list of channel indices in ascending order. The array
    // cannot overflow because the callers have checked the channel count first.
    for (uint32_t c = 0; c < channels; ++c)
        if (ChannelSelected(flags, c)) selected[count++] = c;
    const int32_t maximum = filter.sampleMax;

    for (uint32_t y = 0; y < height; ++y) {
        T* pixel = RowAt(data, stride, y);
        if (mono) {
            for (uint32_t x = 0; x < width; ++x, pixel += channels) {
                // Drawn outside the channel loop so that all selected channels move by the same
                // amount, and so that the generator advances even when count is 0.
                const double n = draw();
                for (uint32_t i = 0; i < count; ++i) pixel[selected[i]] = AddClamped(pixel[selected[i]], n, maximum);
            }
        } else {
            // Draws go row by row, pixel by pixel, then by channel. This order decides which
            // generator value a sample receives, so exchanging the loops would change the image
            // for the same generator state.
            for (uint32_t x = 0; x < width; ++x, pixel += channels)
                for (uint32_t i = 0; i < count; ++i)
                    pixel[selected[i]] = AddClamped(pixel[selected[i]], draw(), maximum);
        }
        // A non-zero code ends the sweep. The work is in place, so the rows up to and including y
        // keep their noise.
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
    if (!NoiseArgsValid(filter, data, width, height, channels, variance)) return false;
    PXArray<double> radius;
    // The count is tested first, so a small call allocates nothing. radius is declared outside the
    // condition because the draw keeps a pointer into it until AddNoise returns.
    if (DrawCount(width, height, channels, mono, flags) >= kTableMinDraws &&
        Tabulate(radius, [&](uint32_t v) { return RadiusOf(v, variance); }))
        return AddNoise(filter, data, width, height, channels, stride, mono, flags,
                        GaussianTableDraw{radius.Data(), Angles().cosines.data(), mean});
    return AddNoise(filter, data, width, height, channels, stride, mono, flags,
                    GaussianDraw{variance, mean, std::acos(-1.0)});
}

template <typename T>
bool AddNegativeExponentialNoise(CPXImgFilterT<T>& filter, T* data, uint32_t width, uint32_t height,
                                 uint32_t channels, uint32_t stride, double variance, uint32_t mono, uint32_t flags) {
    if (!NoiseArgsValid(filter, data, width, height, channels, variance)) return false;
    // Takes the place the variance has in the Gaussian radius: variance 200 gives sigma 10, and u
    // = 0.5 then gives a draw of -20 ln 0.5, about 13.86.
    const double sigma = std::sqrt(variance * 0.5);
    PXArray<double> radius;
    if (DrawCount(width, height, channels, mono, flags) >= kTableMinDraws &&
        Tabulate(radius, [&](uint32_t v) { return RadiusOf(v, sigma); }))
        return AddNoise(filter, data, width, height, channels, stride, mono, flags,
                        NegativeExponentialTableDraw{radius.Data(), Angles().cosines.data(), Angles().sines.data()});
    return AddNoise(filter, data, width, height, channels, stride, mono, flags,
                    NegativeExponentialDraw{sigma, std::acos(-1.0)});
}

template <typename T>
bool AddRayleighNoise(CPXImgFilterT<T>& filter, T* data, uint32_t width, uint32_t height, uint32_t channels,
                      uint32_t stride, double variance, uint32_t mono, uint32_t flags) {
    if (!NoiseArgsValid(filter, data, width, height, channels, variance)) return false;
    // Scaled once, ahead of both ways, so the table and the direct draw start from the same
    // double. Variance 100 gives 232.99, and u = 0.5 then draws about 17.97.
    const double scaled = variance * 2.3299;
    PXArray<double> values;
    if (DrawCount(width, height, channels, mono, flags) >= kTableMinDraws &&
        Tabulate(values, [&](uint32_t v) { return RadiusOf(v, scaled); }))
        return AddNoise(filter, data, width, height, channels, stride, mono, flags, TableDraw{values.Data()});
    return AddNoise(filter, data, width, height, channels, stride, mono, flags, RayleighDraw{scaled});
}

template <typename T>
bool AddUniformNoise(CPXImgFilterT<T>& filter, T* data, uint32_t width, uint32_t height, uint32_t channels,
                     uint32_t stride, double variance, double mean, uint32_t mono, uint32_t flags) {
    if (!NoiseArgsValid(filter, data, width, height, channels, variance)) return false;
    // Variance 0 is accepted and gives s = 0: every draw is then the mean, a plain shift. The
    // table holds finished values, mean included.
    const double s = std::sqrt(variance);
    PXArray<double> values;
    if (DrawCount(width, height, channels, mono, flags) >= kTableMinDraws &&
        Tabulate(values, [&](uint32_t v) { return UniformOf(v, s, mean); }))
        return AddNoise(filter, data, width, height, channels, stride, mono, flags, TableDraw{values.Data()});
    return AddNoise(filter, data, width, height, channels, stride, mono, flags, UniformDraw{s, mean});
}

// The templates are defined in this .cpp, so other files can link only to the instances listed
// here. A changed signature must be changed in this list as well.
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
