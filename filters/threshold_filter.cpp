// Threshold filter bodies: the integer forms build one table and hand it to
// the channel lookup-table step; the double form clamps directly.
#include "filters/threshold_filter.h"

#include <algorithm>
#include <vector>

#include "colour/lut.h"
#include "core/sample_type.h"
#include "filters/filter_frame.h"
#include "px6/px6_errors.h"

namespace px {

template <typename T>
bool ThresholdFilter(T* data, uint32_t width, uint32_t height, uint32_t channels, uint32_t stride, uint32_t low,
                     uint32_t high, uint32_t flags, OperationStatus& st) {
    if (!FilterArgsValid(data, data, width, height, channels)) return SetError(st, PX_ERR_BADARG);
    // 256 entries for 8-bit and 65536 for 16-bit samples; the cast to 32 bits comes before the +
    // 1, so the 16-bit size does not wrap.
    const uint32_t size = static_cast<uint32_t>(SampleMax<T>::value) + 1;
    // Bounds past the table mean "beyond every sample": clamp them to its size.
    low = std::min(low, size);
    // With 8-bit samples, low = 10 and high = 1000, high becomes 256: no entry reaches the last
    // branch, 0..9 go to 0 and the rest stay.
    high = std::min(high, size);
    std::vector<T> table(size);
    for (uint32_t v = 0; v < size; ++v) {
        if (v < low)
            table[v] = 0;
        else if (v < high)
            table[v] = static_cast<T>(v);
        else
            table[v] = SampleMax<T>::value;
    }
    // All selected channels share the one table; a null entry marks a channel that is not
    // selected.
    std::vector<T*> tables(channels, nullptr);
    for (uint32_t c = 0; c < channels; ++c)
        if (ChannelSelected(flags, c)) tables[c] = table.data();
    return ApplyChannelLuts<T>(data, width, height, channels, stride, tables.data(), st);
}

bool ThresholdFilterDouble(double* data, uint32_t width, uint32_t height, uint32_t channels, uint32_t stride,
                           double low, double high, uint32_t flags, OperationStatus& st) {
    // The product is formed in 64 bits so that a large width cannot wrap and pass as smaller than
    // the stride.
    if (!FilterArgsValid(data, data, width, height, channels) ||
        static_cast<uint64_t>(width) * channels > stride)
        return SetError(st, PX_ERR_BADARG);
    for (uint32_t c = 0; c < channels; ++c) {
        if (!ChannelSelected(flags, c)) continue;
        for (uint32_t y = 0; y < height; ++y) {
            double* p = data + static_cast<size_t>(y) * stride + c;
            for (uint32_t x = 0; x < width; ++x, p += channels) {
                // The upper bound is tested first and only one branch runs, which matters when low
                // exceeds high: with low = 5 and high = 2, a sample of 3 becomes 2 and is not then
                // raised to 5, while 1 becomes 5.
                if (*p > high)
                    *p = high;
                else if (*p < low)
                    *p = low;
            }
        }
    }
    return true;
}

// The template body lives here, so only these two sample types can be linked from elsewhere.
template bool ThresholdFilter<unsigned char>(unsigned char*, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t,
                                             uint32_t, uint32_t, OperationStatus&);
template bool ThresholdFilter<unsigned short>(unsigned short*, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t,
                                              uint32_t, uint32_t, OperationStatus&);

}  // namespace px
