// The bilateral filter: full and separable forms, and one pool job per
// selected channel.
#include <cmath>
#include <type_traits>

#include "core/banding.h"
#include "core/scratch_alloc.h"
#include "core/worker_pool.h"
#include "filters/filter_frame.h"
#include "filters/img_filter.h"
#include "px6/px6_errors.h"

namespace {

constexpr uint32_t kBilateralSeparable = 0x100u;
// With this bit the 2D form does not cut the window at row 0 but reads up to h rows in front of
// src, so those rows must be readable at the same stride. The next bit does the same for the rows
// after the last one. Both serve an image that is a band of a larger one.
constexpr uint32_t kBilateralRowsAbove = 0x400000u;
constexpr uint32_t kBilateralRowsBelow = 0x800000u;
// Multiplies the spatial weight of the window's centre, which holds the result close to the
// original sample. With kind 3 in a 3 x 3 window where all nine weights are non-zero, the centre
// counts 20 parts of 28.
constexpr double kCentreBoost = 20.0;

// Turns a distance x >= 0 into a weight. It serves both sample differences and pixel distances,
// with the same s. For s = 10 and x = 5, kind 1 gives 0.5, kind 2 about 0.71, kind 3 0.1 and any
// other kind, the Gaussian, about 0.88. Kinds 1 to 3 drop to 0 beyond s.
double BilateralWeight(double x, double s, int32_t kind) {
    switch (kind) {
        case 1: return x <= s ? 1 - x / s : 0.0;
        case 2: return x <= s ? std::cos(std::acos(-1.0) * x / (2 * s)) : 0.0;
        case 3: return x <= s ? 1 / s : 0.0;
        default: return std::exp(-x * x / (2 * s * s));
    }
}

// The window rule: an even size becomes the next odd one.
bool WindowOf(int32_t windowSize, uint32_t width, uint32_t height, uint32_t* k) {
    // The size is tested before the conversion to unsigned, where a negative one would turn into a
    // huge window.
    if (windowSize <= 0) return false;
    uint32_t n = static_cast<uint32_t>(windowSize);
    if (n % 2 == 0) ++n;
    // The comparison uses the size after it was made odd: a request of 4 becomes 5 and is refused
    // for an image 4 pixels wide.
    if (n > width || n > height) return false;
    *k = n;
    return true;
}

// Divides the weighted sum by the weights and rounds to nearest by adding 0.5 before the cast, so
// 99.5 becomes 100. The caller must make sure that sumW is above 0.
template <typename T>
inline T Rounded(double sumWV, double sumW) {
    const double v = sumWV / sumW + 0.5;
    const double hi = SampleMax<T>::value;
    return v >= hi ? static_cast<T>(hi) : (v > 0 ? static_cast<T>(v) : T(0));
}

// One job: the channel bit and the caller's form and row bits.
template <typename T>
struct BilateralJob : CPXThreadData {
    // The pointers are borrowed from the caller and shared by all jobs of one call. The jobs
    // differ only in the channel bit of their flags.
    const T* src = nullptr;
    uint32_t width = 0, height = 0, channels = 0, srcStride = 0;
    T* dst = nullptr;
    uint32_t dstStride = 0;
    uint32_t flags = 0;
    double s = 0;
    int32_t kind = 0;
    int32_t windowSize = 0;
};

template <typename T>
void WINAPI BilateralThreadProc(CPXThreadData* data) {
    // Each job filters with an object of its own, so no two jobs write the same error word. It
    // calls the 2D or separable body directly and not BilateralFilter, which would decide about
    // worker threads again. The object's error is the job's result.
    px::RunJobBody<BilateralJob<T>>(data, [](BilateralJob<T>& job) {
        CPXImgFilterT<T> filter;
        if (job.flags & kBilateralSeparable)
            filter.BilateralFilterSeparable(job.src, job.width, job.height, job.srcStride, job.channels, job.dst,
                                            job.dstStride, job.windowSize, job.kind, job.s, job.flags);
        else
            filter.BilateralFilter2D(job.src, job.width, job.height, job.srcStride, job.channels, job.dst,
                                     job.dstStride, job.windowSize, job.kind, job.s, job.flags);
        return filter.error;
    });
}

}  // namespace

// Fills two tables so that the pixel loops need only lookups: range by sample difference and
// spatial by position in the window. The spatial table holds k weights for the separable form and
// k * k, row by row, for the full one. False covers both a failed allocation and a floating-point
// sample type.
template <typename T>
bool CPXImgFilterT<T>::MakeBilateralWeights(uint32_t h, double s, int32_t kind, PXArray<double>& range,
                                            PXArray<double>& spatial, bool separable) {
    if constexpr (std::is_floating_point_v<T>) return false;  // the range table covers integer samples only
    const uint32_t k = 2 * h + 1;
    const uint32_t maxValue = static_cast<uint32_t>(sampleMax);
    if (!px::ScratchResize(range, 2 * maxValue + 2) || !px::ScratchResize(spatial, separable ? k : k * k))
        return false;
    // For a maximum of 255 the table has 512 entries: 0 to 510 stand for the differences -255 to
    // 255, and entry 511 is a spare one set to 0.
    range[2 * maxValue + 1] = 0;
    for (uint32_t d = 0; d <= maxValue; ++d) {
        const double w = BilateralWeight(d, s, kind);
        // The weight depends only on the size of the difference, so both halves are mirrored
        // around entry maxValue and the loops need no absolute value.
        range[maxValue + d] = w;
        range[maxValue - d] = w;
    }
    const int64_t hh = h;
    if (separable) {
        for (int64_t i = -hh; i <= hh; ++i)
            spatial[static_cast<uint32_t>(i + hh)] = BilateralWeight(static_cast<double>(i < 0 ? -i : i), s, kind);
        // The boost goes to the centre entry only. In a window of 3 with equal, non-zero weights
        // the centre counts 20 parts of 22 in each of the two passes.
        spatial[h] *= kCentreBoost;
    } else {
        for (int64_t j = -hh; j <= hh; ++j)
            for (int64_t i = -hh; i <= hh; ++i)
                spatial[static_cast<uint32_t>((j + hh) * k + (i + hh))] =
                    BilateralWeight(std::sqrt(static_cast<double>(i * i + j * j)), s, kind);
        spatial[h * k + h] *= kCentreBoost;
    }
    return true;
}

// Filters each selected channel in full before the next one and leaves the others in dst
// untouched. Every output sample is the average of its window, weighted by the product of range
// and spatial weight, so the cost grows with k * k.
template <typename T>
bool CPXImgFilterT<T>::BilateralFilter2D(const T* src, uint32_t width, uint32_t height, uint32_t srcStride,
                                         uint32_t channels, T* dst, uint32_t dstStride, int32_t windowSize,
                                         int32_t kind, double s, uint32_t flags) {
    if constexpr (std::is_floating_point_v<T>) {
        return Fail(PX_ERR_UNSUPPORTED);
    } else {
        const px::FilterProgress progress;
        uint32_t k = 0;
        if (!src || !dst || !WindowOf(windowSize, width, height, &k)) return Fail(PX_ERR_BADARG);
        const uint32_t h = k / 2;
        PXArray<double> range, spatial;
        if (!MakeBilateralWeights(h, s, kind, range, spatial, false)) return Fail(PX_ERR_OUTOFMEMORY);
        // Points at the entry for difference 0, so negative differences down to -sampleMax index
        // the first half of the table.
        const double* rw = range.Data() + sampleMax;  // rw[cv - v]
        const double* sw = spatial.Data();
        // Signed 64-bit copies, because window offsets, sample differences and row steps all go
        // below 0.
        const int64_t hh = h, w = width, ht = height, ch = channels;
        for (uint32_t c = 0; c < channels; ++c) {
            if (!px::ChannelSelected(flags, c)) continue;
            for (int64_t y = 0; y < ht; ++y) {
                // Without the row bits the window is cut at the image edge and not filled with
                // repeated samples. Dividing by the weights actually summed makes up for the
                // missing part: in row 0 with h = 2, j runs from 0 to 2.
                const int64_t j0 = (flags & kBilateralRowsAbove) ? -hh : std::max<int64_t>(-hh, -y);
                const int64_t j1 = (flags & kBilateralRowsBelow) ? hh : std::min<int64_t>(hh, ht - 1 - y);
                const T* centreRow = src + static_cast<ptrdiff_t>(srcStride) * y + c;
                T* out = dst + static_cast<ptrdiff_t>(dstStride) * y + c;
                for (int64_t x = 0; x < w; ++x) {
                    // Four pixels whose windows lie inside the row run side by
                    // side: each keeps its own sums in its own order.
                    if (x >= hh && x + 3 + hh < w) {
                        const int64_t c0 = centreRow[x * ch], c1 = centreRow[(x + 1) * ch];
                        const int64_t c2 = centreRow[(x + 2) * ch], c3 = centreRow[(x + 3) * ch];
                        double w0 = 0, w1 = 0, w2 = 0, w3 = 0, v0 = 0, v1 = 0, v2 = 0, v3 = 0;
                        for (int64_t j = j0; j <= j1; ++j) {
                            const T* row = centreRow + static_cast<ptrdiff_t>(srcStride) * j + x * ch;
                            // sp points at the middle of window row j, so it is indexed from -h to
                            // h just like the source row.
                            const double* sp = sw + (j + hh) * static_cast<int64_t>(k) + hh;
                            for (int64_t i = -hh; i <= hh; ++i) {
                                const double spi = sp[i];
                                const int64_t a0 = row[i * ch], a1 = row[(i + 1) * ch];
                                const int64_t a2 = row[(i + 2) * ch], a3 = row[(i + 3) * ch];
                                const double t0 = rw[c0 - a0] * spi, t1 = rw[c1 - a1] * spi;
                                const double t2 = rw[c2 - a2] * spi, t3 = rw[c3 - a3] * spi;
                                w0 += t0;
                                v0 += t0 * static_cast<double>(a0);
                                w1 += t1;
                                v1 += t1 * static_cast<double>(a1);
                                w2 += t2;
                                v2 += t2 * static_cast<double>(a2);
                                w3 += t3;
                                v3 += t3 * static_cast<double>(a3);
                            }
                        }
                        // A weight sum of 0 would divide by zero, so the source sample is kept.
                        // This happens with a negative s and kinds 1 to 3, where every weight is
                        // 0.
                        out[x * ch] = w0 > 0 ? Rounded<T>(v0, w0) : static_cast<T>(c0);
                        out[(x + 1) * ch] = w1 > 0 ? Rounded<T>(v1, w1) : static_cast<T>(c1);
                        out[(x + 2) * ch] = w2 > 0 ? Rounded<T>(v2, w2) : static_cast<T>(c2);
                        out[(x + 3) * ch] = w3 > 0 ? Rounded<T>(v3, w3) : static_cast<T>(c3);
                        // The loop header adds the fourth step.
                        x += 3;
                        continue;
                    }
                    // Near the left and right edges the columns are cut as well, and the average
                    // again covers only the samples inside.
                    const int64_t i0 = std::max<int64_t>(-hh, -x), i1 = std::min<int64_t>(hh, w - 1 - x);
                    const int64_t cv = centreRow[x * ch];
                    double sumW = 0, sumWV = 0;
                    for (int64_t j = j0; j <= j1; ++j) {
                        const T* row = centreRow + static_cast<ptrdiff_t>(srcStride) * j + x * ch;
                        const double* sp = sw + (j + hh) * static_cast<int64_t>(k) + hh;
                        for (int64_t i = i0; i <= i1; ++i) {
                            const int64_t v = row[i * ch];
                            const double wt = rw[cv - v] * sp[i];
                            sumW += wt;
                            sumWV += wt * static_cast<double>(v);
                        }
                    }
                    out[x * ch] = sumW > 0 ? Rounded<T>(sumWV, sumW) : static_cast<T>(cv);
                }
                // The row count starts again at 0 for each channel. A non-zero answer ends the
                // filter with the rows written so far left in dst.
                if ((error = progress.Report(static_cast<uint32_t>(y), height)) != 0) return false;
            }
        }
        return true;
    }
}

// Runs a horizontal pass from src into a one-channel plane and a vertical pass from there into
// dst, so a sample costs about 2 * k weights instead of k * k. The range weight depends on the
// samples, so the result is not identical to that of the 2D form. The row bits have no effect
// here; both passes cut the window at the edges.
template <typename T>
bool CPXImgFilterT<T>::BilateralFilterSeparable(const T* src, uint32_t width, uint32_t height, uint32_t srcStride,
                                                uint32_t channels, T* dst, uint32_t dstStride, int32_t windowSize,
                                                int32_t kind, double s, uint32_t flags) {
    if constexpr (std::is_floating_point_v<T>) {
        return Fail(PX_ERR_UNSUPPORTED);
    } else {
        const px::FilterProgress progress;
        uint32_t k = 0;
        if (!src || !dst || !WindowOf(windowSize, width, height, &k)) return Fail(PX_ERR_BADARG);
        const uint32_t h = k / 2;
        PXArray<double> range, spatial;
        // One channel of width * height samples without padding, reused for every selected
        // channel.
        PXArray<T> scratch;
        uint32_t samples = 0;
        if (!MakeBilateralWeights(h, s, kind, range, spatial, true) || !px::CheckedMul(width, height, &samples) ||
            !px::ScratchResize(scratch, samples))
            return Fail(PX_ERR_OUTOFMEMORY);
        const double* rw = range.Data() + sampleMax;
        const double* sp = spatial.Data() + h;  // sp[i], i = -h .. h
        const int64_t hh = h, w = width, ht = height, ch = channels;
        T* plane = scratch.Data();
        for (uint32_t c = 0; c < channels; ++c) {
            if (!px::ChannelSelected(flags, c)) continue;
            for (int64_t y = 0; y < ht; ++y) {
                const T* row = src + static_cast<size_t>(srcStride) * y + c;
                T* out = plane + static_cast<size_t>(width) * y;
                for (int64_t x = 0; x < w; ++x) {
                    const int64_t i0 = std::max<int64_t>(-hh, -x), i1 = std::min<int64_t>(hh, w - 1 - x);
                    const int64_t cv = row[x * ch];
                    double sumW = 0, sumWV = 0;
                    for (int64_t i = i0; i <= i1; ++i) {
                        const int64_t v = row[(x + i) * ch];
                        const double wt = rw[cv - v] * sp[i];
                        sumW += wt;
                        sumWV += wt * static_cast<double>(v);
                    }
                    // The intermediate result is rounded to the sample type, which keeps it a
                    // valid index into the range table for the vertical pass.
                    out[x] = sumW > 0 ? Rounded<T>(sumWV, sumW) : static_cast<T>(cv);
                }
            }
            for (int64_t y = 0; y < ht; ++y) {
                const int64_t j0 = std::max<int64_t>(-hh, -y), j1 = std::min<int64_t>(hh, ht - 1 - y);
                // The vertical pass compares horizontally filtered samples, not source ones. It
                // reads only the plane, so all source samples of this channel have been read
                // before its first output is written.
                const T* centre = plane + static_cast<size_t>(width) * y;
                T* out = dst + static_cast<size_t>(dstStride) * y + c;
                for (int64_t x = 0; x < w; ++x) {
                    const int64_t cv = centre[x];
                    double sumW = 0, sumWV = 0;
                    for (int64_t j = j0; j <= j1; ++j) {
                        const int64_t v = centre[j * w + x];
                        const double wt = rw[cv - v] * sp[j];
                        sumW += wt;
                        sumWV += wt * static_cast<double>(v);
                    }
                    out[x * ch] = sumW > 0 ? Rounded<T>(sumWV, sumW) : static_cast<T>(cv);
                }
            }
            // Progress counts channels here, not rows, and comes only after a selected channel is
            // finished.
            if ((error = progress.Report(c, channels)) != 0) return false;
        }
        return true;
    }
}

// Checks the arguments once for both forms, then filters on the calling thread or starts one pool
// job per selected channel. The kind is not checked, since any value other than 1, 2 or 3 selects
// the Gaussian.
template <typename T>
bool CPXImgFilterT<T>::BilateralFilter(const T* src, uint32_t width, uint32_t height, uint32_t channels,
                                       uint32_t srcStride, T* dst, uint32_t dstStride, int32_t windowSize,
                                       int32_t kind, double s, uint32_t flags) {
    error = 0;
    uint32_t k = 0;
    // s = 0 is refused because the weights divide by it. WindowOf comes last and also refuses
    // negative sizes and windows larger than the image.
    if (!src || !dst || !width || !height || windowSize == 0 || s == 0 || !srcStride || !dstStride ||
        channels < 1 || channels > px::kMaxFilterChannels || !WindowOf(windowSize, width, height, &k))
        return Fail(PX_ERR_BADARG);
    const bool separable = (flags & kBilateralSeparable) != 0;
    if (!UseWorkerThreads(flags)) {
        if (separable)
            return BilateralFilterSeparable(src, width, height, srcStride, channels, dst, dstStride, windowSize, kind,
                                            s, flags);
        return BilateralFilter2D(src, width, height, srcStride, channels, dst, dstStride, windowSize, kind, s, flags);
    }
    uint32_t selected = 0;
    for (uint32_t c = 0; c < channels; ++c) selected += px::ChannelSelected(flags, c) ? 1 : 0;
    // With no channel selected there is nothing to run, so the call succeeds and leaves dst as it
    // was.
    if (selected == 0) return true;
    px::JobRecordArray<BilateralJob<T>> records;
    px::AllocateJobRecords(records, selected);
    PXArray<CPXThreadData*> jobs;
    // The record count is compared with the request, because the loop below fills exactly that
    // many records.
    if (records.count != selected || !px::ScratchResize(jobs, selected)) return Fail(PX_ERR_OUTOFMEMORY);
    const uint32_t keep = flags & (kBilateralSeparable | kBilateralRowsAbove | kBilateralRowsBelow);
    uint32_t n = 0;
    for (uint32_t c = 0; c < channels; ++c) {
        if (!px::ChannelSelected(flags, c)) continue;
        BilateralJob<T>& job = records.records[n];
        job.src = src;
        job.width = width;
        job.height = height;
        job.channels = channels;
        job.srcStride = srcStride;
        job.dst = dst;
        job.dstStride = dstStride;
        // Each job gets exactly one channel bit plus the form and row bits; all other caller flags
        // are dropped. Jobs write different samples of the same interleaved rows, so they need no
        // lock.
        job.flags = (1u << c) | keep;
        job.s = s;
        job.kind = kind;
        job.windowSize = windowSize;
        jobs[n++] = &job;
    }
    // The records and the job list are locals of this call, so they have to stay alive until
    // RunJobs returns. Its result becomes the error word.
    error = GetWorkerPool().RunJobs(BilateralThreadProc<T>, &jobs);
    return error == 0;
}

#define PX_INSTANTIATE_BILATERAL(T)                                                                                \
    template bool CPXImgFilterT<T>::BilateralFilter(const T*, uint32_t, uint32_t, uint32_t, uint32_t, T*, uint32_t, \
                                                    int32_t, int32_t, double, uint32_t);                           \
    template bool CPXImgFilterT<T>::BilateralFilter2D(const T*, uint32_t, uint32_t, uint32_t, uint32_t, T*,         \
                                                      uint32_t, int32_t, int32_t, double, uint32_t);               \
    template bool CPXImgFilterT<T>::BilateralFilterSeparable(const T*, uint32_t, uint32_t, uint32_t, uint32_t, T*,  \
                                                             uint32_t, int32_t, int32_t, double, uint32_t);        \
    template bool CPXImgFilterT<T>::MakeBilateralWeights(uint32_t, double, int32_t, PXArray<double>&,              \
                                                         PXArray<double>&, bool);
// Floating-point sample types are instantiated as well, so the interface is the same for every
// type. Their 2D and separable forms only report PX_ERR_UNSUPPORTED.
PX_FOR_EACH_SAMPLE_TYPE(PX_INSTANTIATE_BILATERAL)
#undef PX_INSTANTIATE_BILATERAL
