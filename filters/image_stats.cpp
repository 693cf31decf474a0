// Mean and standard deviation bodies. Integer samples are summed per row in
// 64-bit integers (exact); real samples in double.
#include "filters/image_stats.h"

#include <cmath>
#include <new>
#include <type_traits>
#include <vector>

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

// The level counts of every channel of an 8-bit image, table[c * 256 + v],
// in one walk over the rows. False when the table cannot be had.
bool CountLevels8(const uint8_t* data, uint32_t width, uint32_t height, uint32_t channels, uint32_t stride,
                  std::vector<uint64_t>& table) {
    try {
        table.assign(static_cast<size_t>(channels) * 256, 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    uint64_t* t = table.data();
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* p = data + static_cast<size_t>(y) * stride;
        if (channels == 1) {
            for (uint32_t x = 0; x < width; ++x) ++t[p[x]];
        } else if (channels == 3) {
            for (uint32_t x = 0; x < width; ++x, p += 3) {
                const uint8_t a = p[0], b = p[1], c = p[2];
                ++t[a];
                ++t[256 + b];
                ++t[512 + c];
            }
        } else if (channels == 4) {
            for (uint32_t x = 0; x < width; ++x, p += 4) {
                const uint8_t a = p[0], b = p[1], c = p[2], d = p[3];
                ++t[a];
                ++t[256 + b];
                ++t[512 + c];
                ++t[768 + d];
            }
        } else {
            for (uint32_t x = 0; x < width; ++x, p += channels)
                for (uint32_t c = 0; c < channels; ++c) ++t[c * 256 + p[c]];
        }
    }
    return true;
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
    if constexpr (std::is_same_v<T, uint8_t>) {
        // 8-bit samples take one of 256 levels: the sum and the squared
        // deviations are formed over the level counts (the sum exactly, as
        // over the samples).
        std::vector<uint64_t> table;
        if (CountLevels8(data, width, height, channels, stride, table)) {
            double mean[8] = {};
            for (uint32_t c = 0; c < channels; ++c) {
                if (!ChannelSelected(flags, c)) continue;
                uint64_t sum = 0;
                for (uint32_t v = 0; v < 256; ++v) sum += v * table[c * 256 + v];
                mean[c] = static_cast<double>(sum) / n;
                if (means) means[c] = mean[c];
            }
            for (uint32_t c = 0; c < channels; ++c) {
                if (!ChannelSelected(flags, c)) continue;
                double q = 0;
                for (uint32_t v = 0; v < 256; ++v) {
                    const double d = static_cast<double>(v) - mean[c];
                    q += static_cast<double>(table[c * 256 + v]) * (d * d);
                }
                if (!ReportProgress(c, channels, st)) return false;
                deviations[c] = std::sqrt(q / n);
            }
            return true;
        }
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
