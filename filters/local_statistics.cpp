// Local statistics enhancement: two passes over every sample's window.
#include "filters/local_statistics.h"

#include <cmath>

#include "core/row_loop.h"
#include "core/scratch_alloc.h"
#include "filters/filter_frame.h"

namespace px {

// Multiplies samples by gain where the brightness and contrast of their surroundings fit the
// caller's bounds, and copies the rest. Two tables spare the inner loops any edge test: one of
// column offsets for the whole run, one of row pointers renewed for each y. Every window takes two
// full passes of k x k reads, so the time grows with the square of k. Windows are read from src
// while dst is being filled, so the two must not overlap, or later windows would measure samples
// already changed.
template <typename T>
bool LocalHistogramEnhancement(CPXImgFilterT<T>& filter, const T* src, uint32_t width, uint32_t height,
                               uint32_t channels, uint32_t srcStride, T* dst, uint32_t dstStride, uint32_t k,
                               const double* globalMeans, const double* globalDeviations, double meanFactor,
                               double lowDeviationFactor, double highDeviationFactor, double gain, uint32_t flags) {
    if (!FilterArgsValid(src, dst, width, height, channels) || !globalMeans || !globalDeviations) {
        filter.error = PX_ERR_BADARG;
        return false;
    }
    filter.error = 0;
    const FilterProgress progress;
    if (k % 2 == 0) k += 1;  // 0xFFFFFFFF is odd, so this never wraps
    const uint32_t h = k / 2;
    // Squared in double, since k * k no longer fits 32 bits from k = 65537 on.
    const double n = static_cast<double>(k) * static_cast<double>(k);

    // Column table: sample offset of window column x - h + i at entry x + i.
    PXArray<uint32_t> columns;
    PXArray<const T*> rows;
    const uint64_t span = static_cast<uint64_t>(width) + 2ull * h;
    // The 64-bit span is checked before the cast, which would otherwise cut it short and leave the
    // table too small.
    if (span > 0xFFFFFFFFull || !ScratchResize(columns, static_cast<uint32_t>(span)) || !ScratchResize(rows, k)) {
        filter.error = PX_ERR_OUTOFMEMORY;
        return false;
    }
    const int64_t lastColumn = static_cast<int64_t>(width) - 1, lastRow = static_cast<int64_t>(height) - 1;
    // Indices outside the row repeat its edge: width 5, k = 3 and 3 channels give 0, 0, 3, 6, 9,
    // 12, 12.
    for (uint64_t p = 0; p < span; ++p)
        columns[static_cast<uint32_t>(p)] =
            static_cast<uint32_t>(ClampIndex(static_cast<int64_t>(p) - h, lastColumn)) * channels;

    const bool dark = (flags & kLocalStatisticsDarkRegions) != 0;
    const double maximum = static_cast<double>(filter.sampleMax);
    const uint32_t* col = columns.Data();
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t j = 0; j < k; ++j)
            rows[j] = RowAt(src, srcStride, static_cast<size_t>(ClampIndex(static_cast<int64_t>(y) + j - h, lastRow)));
        const T* s = RowAt(src, srcStride, y);
        T* d = RowAt(dst, dstStride, y);
        for (uint32_t c = 0; c < channels; ++c) {
            if (!ChannelSelected(flags, c)) continue;
            const double meanBound = meanFactor * globalMeans[c];
            const double lowBound = lowDeviationFactor * globalDeviations[c];
            const double highBound = highDeviationFactor * globalDeviations[c];
            for (uint32_t x = 0; x < width; ++x) {
                const uint32_t* window = col + x;
                double sum = 0.0;
                for (uint32_t j = 0; j < k; ++j) {
                    const T* r = rows[j] + c;
                    for (uint32_t i = 0; i < k; ++i) sum += static_cast<double>(r[window[i]]);
                }
                const double localMean = sum / n;
                // The mean must be complete before differences are taken. Eight samples of 10 and
                // one of 19 give mean 11, squares 8 + 64 = 72 and deviation sqrt(72 / 9), about
                // 2.83.
                double squares = 0.0;
                for (uint32_t j = 0; j < k; ++j) {
                    const T* r = rows[j] + c;
                    for (uint32_t i = 0; i < k; ++i) {
                        const double e = static_cast<double>(r[window[i]]) - localMean;
                        squares += e * e;
                    }
                }
                const double localDeviation = std::sqrt(squares / n);
                const bool meanPasses = dark ? localMean <= meanBound : localMean >= meanBound;
                const size_t at = static_cast<size_t>(x) * channels + c;
                if (meanPasses && lowBound <= localDeviation && localDeviation <= highBound) {
                    const double v = static_cast<double>(s[at]) * gain;
                    // The test !(v > 0.0) also sends NaN to 0, so the cast sees only values that
                    // fit T. With sampleMax 255 and gain 1.5, 101 becomes 151 and 200 becomes 255.
                    d[at] = !(v > 0.0) ? T(0) : (v >= maximum ? filter.sampleMax : static_cast<T>(v));
                } else {
                    d[at] = s[at];
                }
            }
        }
        // A nonzero code ends the run; the rows up to y stay written in dst.
        if (const uint32_t code = progress.Report(y, height)) {
            filter.error = code;
            return false;
        }
    }
    return true;
}

// The header only declares the template, so each sample type must be instantiated here for callers
// to link.
#define PX_INSTANTIATE_LOCAL_STATISTICS(T)                                                                         \
    template bool LocalHistogramEnhancement(CPXImgFilterT<T>&, const T*, uint32_t, uint32_t, uint32_t, uint32_t,   \
                                            T*, uint32_t, uint32_t, const double*, const double*, double, double,  \
                                            double, double, uint32_t);
PX_FOR_EACH_INTEGER_SAMPLE_TYPE(PX_INSTANTIATE_LOCAL_STATISTICS)
#undef PX_INSTANTIATE_LOCAL_STATISTICS

}  // namespace px
