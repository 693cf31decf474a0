// Mean and standard deviation bodies. Integer samples are summed per row in
// 64-bit integers (exact); real samples in double.
#include "filters/image_stats.h"

#include <cmath>
#include <type_traits>

#include "core/progress.h"
#include "core/simd.h"
#include "filters/channel_sums.h"
#include "filters/filter_frame.h"
#include "px6/px6_errors.h"

namespace px {
namespace {

template <typename T>
bool StatsArgsOk(const T* data, uint32_t width, uint32_t height, uint32_t channels, uint32_t stride,
                 const double* out) {
    return out && FilterArgsValid(data, data, width, height, channels) &&
           static_cast<uint64_t>(width) * channels <= stride;
}

template <typename T>
double ChannelSum(const T* data, uint32_t width, uint32_t height, uint32_t channels, uint32_t stride, uint32_t c) {
    double total = 0;
    for (uint32_t y = 0; y < height; ++y) {
        const T* p = data + static_cast<size_t>(y) * stride + c;
        if constexpr (std::is_integral_v<T>) {
            uint64_t s = 0;
            for (uint32_t x = 0; x < width; ++x, p += channels) s += *p;
            total += static_cast<double>(s);
        } else {
            for (uint32_t x = 0; x < width; ++x, p += channels) total += static_cast<double>(*p);
        }
    }
    return total;
}

// a * b as a 128-bit value (high and low words), from 32-bit halves (no
// 128-bit type on every target).
struct Wide {
    uint64_t hi, lo;
};

Wide MulWide(uint64_t a, uint64_t b) {
    const uint64_t a0 = a & 0xFFFFFFFFu, a1 = a >> 32, b0 = b & 0xFFFFFFFFu, b1 = b >> 32;
    const uint64_t p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
    const uint64_t mid = (p00 >> 32) + (p01 & 0xFFFFFFFFu) + (p10 & 0xFFFFFFFFu);
    return {p11 + (p01 >> 32) + (p10 >> 32) + (mid >> 32), (mid << 32) | (p00 & 0xFFFFFFFFu)};
}

// a - b (a >= b) as a double.
double WideDifference(Wide a, Wide b) {
    const uint64_t lo = a.lo - b.lo, hi = a.hi - b.hi - (a.lo < b.lo ? 1 : 0);
    return static_cast<double>(hi) * 18446744073709551616.0 + static_cast<double>(lo);
}

// The squared deviations of an 8-bit channel from its exact sums: with
// S = sum x, T = sum x^2 and N samples, sum (x - S/N)^2 = (N T - S^2) / N,
// whose numerator is formed exactly; the mean m = S/N as a double differs
// from S/N by less than its last bit, which adds N (m - S/N)^2 (far below
// the last bit of any non-zero result) to the sum of (x - m)^2.
double SquaredDeviations8(uint64_t n, uint64_t sum, uint64_t squares) {
    return WideDifference(MulWide(n, squares), MulWide(sum, sum)) / static_cast<double>(n);
}

}  // namespace

void ChannelSums8Scalar(const uint8_t* row, uint32_t width, uint32_t channels, uint64_t* sums, uint64_t* squares) {
    for (uint32_t c = 0; c < channels; ++c) {
        uint64_t s = 0, q = 0;
        const uint8_t* p = row + c;
        for (uint32_t x = 0; x < width; ++x, p += channels) {
            s += *p;
            q += uint32_t{*p} * *p;
        }
        sums[c] += s;
        squares[c] += q;
    }
}

template <typename T>
bool FindMean(const T* data, uint32_t width, uint32_t height, uint32_t channels, uint32_t stride, double* means,
              uint32_t flags, OperationStatus& st) {
    if (!StatsArgsOk(data, width, height, channels, stride, means)) return SetError(st, PX_ERR_BADARG);
    const double n = static_cast<double>(static_cast<uint64_t>(width) * height);
    for (uint32_t c = 0; c < channels; ++c)
        if (ChannelSelected(flags, c)) means[c] = ChannelSum(data, width, height, channels, stride, c) / n;
    return true;
}

template <typename T>
bool ComputeChannelStdDev(const T* data, uint32_t width, uint32_t height, uint32_t channels, uint32_t stride,
                          double* deviations, double* means, uint32_t flags, OperationStatus& st) {
    if (!StatsArgsOk(data, width, height, channels, stride, deviations)) return SetError(st, PX_ERR_BADARG);
    const double n = static_cast<double>(static_cast<uint64_t>(width) * height);
    if constexpr (std::is_same_v<T, uint8_t>) {
        // 8-bit samples: the exact sums and sums of squares of every channel
        // in one walk over the rows, then the deviation from them.
        const uint64_t count = static_cast<uint64_t>(width) * height;
        uint64_t sums[8] = {}, squares[8] = {};
        const auto rowSums = PickRowFn(SimdKind::kSse2, ChannelSums8Sse2, ChannelSums8Scalar);
        for (uint32_t y = 0; y < height; ++y)
            rowSums(data + static_cast<size_t>(y) * stride, width, channels, sums, squares);
        for (uint32_t c = 0; c < channels; ++c)
            if (ChannelSelected(flags, c) && means) means[c] = static_cast<double>(sums[c]) / n;
        for (uint32_t c = 0; c < channels; ++c) {
            if (!ChannelSelected(flags, c)) continue;
            const double q = SquaredDeviations8(count, sums[c], squares[c]);
            if (!ReportProgress(c, channels, st)) return false;
            deviations[c] = std::sqrt(q / n);
        }
        return true;
    }
    double mean[8] = {};
    for (uint32_t c = 0; c < channels; ++c) {
        if (!ChannelSelected(flags, c)) continue;
        mean[c] = ChannelSum(data, width, height, channels, stride, c) / n;
        if (means) means[c] = mean[c];
    }
    for (uint32_t c = 0; c < channels; ++c) {
        if (!ChannelSelected(flags, c)) continue;
        const double m = mean[c];
        double q = 0;
        for (uint32_t y = 0; y < height; ++y) {
            const T* p = data + static_cast<size_t>(y) * stride + c;
            for (uint32_t x = 0; x < width; ++x, p += channels) {
                const double d = static_cast<double>(*p) - m;
                q += d * d;
            }
        }
        if (!ReportProgress(c, channels, st)) return false;
        deviations[c] = std::sqrt(q / n);
    }
    return true;
}

#define PX_STATS_INSTANTIATE(T)                                                                                   \
    template bool FindMean<T>(const T*, uint32_t, uint32_t, uint32_t, uint32_t, double*, uint32_t,                \
                              OperationStatus&);                                                                  \
    template bool ComputeChannelStdDev<T>(const T*, uint32_t, uint32_t, uint32_t, uint32_t, double*, double*,     \
                                          uint32_t, OperationStatus&);
PX_FOR_EACH_SAMPLE_TYPE(PX_STATS_INSTANTIATE)
#undef PX_STATS_INSTANTIATE

}  // namespace px
