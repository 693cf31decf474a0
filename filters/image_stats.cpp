// Mean and standard deviation bodies. Integer samples are summed per row in
// 64-bit integers (exact); real samples in double.
#include "filters/image_stats.h"

#include <cmath>
#include <type_traits>

#include "core/progress.h"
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

}  // namespace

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
