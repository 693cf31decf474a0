// The DWMTM filter: a 3 x 3 median, then the trimmed mean of the 5 x 5
// window around it.
#include "filters/dwmtm.h"

#include <algorithm>

#include "core/row_loop.h"
#include "filters/filter_frame.h"

namespace px {

namespace {

// The median (fifth smallest) of nine values.
template <typename T>
T MedianOfNine(T* v) {
    // Reorders v in place, which is harmless because the caller refills the array for each sample.
    std::nth_element(v, v + 4, v + 9);
    return v[4];
}

}  // namespace

// Source rows are read again after earlier output rows are written, so with dst equal to src later
// windows would average samples already filtered.
template <typename T>
bool AdaptiveDWMTMFilter(CPXImgFilterT<T>& filter, const T* src, uint32_t width, uint32_t height, T* dst,
                         uint32_t channels, uint32_t srcStride, uint32_t dstStride, double a, double b,
                         uint32_t flags) {
    const double q = a * b;
    // The negated test also catches a NaN q, for which every comparison is false.
    if (!FilterArgsValid(src, dst, width, height, channels) || !(q >= 0.0)) {
        filter.error = PX_ERR_BADARG;
        return false;
    }
    filter.error = 0;
    const FilterProgress progress;
    if (height < 5) return true;

    uint32_t selected[kMaxFilterChannels];
    uint32_t count = 0;
    // Lists the selected channels once, so the pixel loop needs no mask test. With none selected
    // nothing is written, but progress is still reported.
    for (uint32_t c = 0; c < channels; ++c)
        if (ChannelSelected(flags, c)) selected[count++] = c;
    const size_t step = channels;

    for (uint32_t y = 2; y + 2 < height; ++y) {
        const T* rows[5];
        for (uint32_t j = 0; j < 5; ++j) rows[j] = RowAt(src, srcStride, y + j - 2);
        T* out = RowAt(dst, dstStride, y);
        for (uint32_t x = 2; x + 2 < width; ++x)
            for (uint32_t i = 0; i < count; ++i) {
                const size_t centre = x * step + selected[i];
                T closest[9];
                for (uint32_t j = 0; j < 3; ++j) {
                    // rows[0] is two rows up, so j + 1 picks the three middle rows; stepping by
                    // the channel count stays in the same channel.
                    const T* r = rows[j + 1] + centre;
                    closest[j * 3] = r[-static_cast<ptrdiff_t>(step)];
                    closest[j * 3 + 1] = r[0];
                    closest[j * 3 + 2] = r[step];
                }
                const double m = MedianOfNine(closest);
                // With m = 100 and q = 20, samples from 80 to 120 are averaged and an impulse of
                // 255 is left out of both sum and n.
                const double low = m - q, high = m + q;
                double sum = 0.0;
                uint32_t n = 0;
                for (uint32_t j = 0; j < 5; ++j) {
                    // Starts two pixels left of the centre, which the loop bounds on x keep inside
                    // the row.
                    const T* r = rows[j] + centre - 2 * step;
                    for (uint32_t k = 0; k < 5; ++k) {
                        const double s = static_cast<double>(r[k * step]);
                        if (s >= low && s <= high) {
                            sum += s;
                            ++n;
                        }
                    }
                }
                // The median lies in the 5 x 5 window, so n is at least 1.
                out[centre] = static_cast<T>(sum / n);
            }
        // A non-zero code stops the filter with the rows up to y already written.
        if (const uint32_t code = progress.Report(y, height)) {
            filter.error = code;
            return false;
        }
    }
    return true;
}

#define PX_INSTANTIATE_DWMTM(T)                                                                                   \
    template bool AdaptiveDWMTMFilter(CPXImgFilterT<T>&, const T*, uint32_t, uint32_t, T*, uint32_t, uint32_t,    \
                                      uint32_t, double, double, uint32_t);
// The template body is visible only in this file, so a sample type missing from this list would
// fail to link.
PX_FOR_EACH_INTEGER_SAMPLE_TYPE(PX_INSTANTIATE_DWMTM)
#undef PX_INSTANTIATE_DWMTM

}  // namespace px
