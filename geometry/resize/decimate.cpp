/*
 * Shrinks images in two ways: one averages equal n x n squares of source samples, the other
 * averages the exact area under each destination sample, weighting partly covered cells. Both
 * Resize methods check the views, build their per-column tables once, pick a band function for the
 * channel count and hand it to RunRowBands. The bands share the plan and its tables read-only,
 * while each allocates its own working rows and reports failure through its returned error code.
 * The tables must therefore be complete before the first band starts.
 */
#include "geometry/resize/decimate.h"

#include <algorithm>
#include <type_traits>
#include <vector>

#include "core/progress.h"
#include "core/row_loop.h"
#include "core/scratch_alloc.h"
#include "geometry/resize/resize_rows.h"

namespace px {

// Splits a line into count spans of length scale and records the source cells each touches, with
// the share of the first and last. The arrays must already hold count entries. With scale 2.5,
// span 1 runs from 2.5 to 5: first is 2, end (exclusive) is 5, the first weight is 0.5 and one
// whole cell lies between the ends.
void BuildBoxCoverage(uint32_t count, double scale, PXArray<uint32_t>* first, PXArray<uint32_t>* end,
                      PXArray<double>* firstWeight, PXArray<double>* lastWeight, PXArray<double>* total) {
    for (uint32_t i = 0; i < count; ++i) {
        const double a = static_cast<double>(i) * scale;
        const double b = a + scale;
        const auto f = static_cast<uint32_t>(a);
        // Rounds up, but forgives an excess of about 1e-11: b = 5.000000000001 still ends at 5, so
        // rounding noise does not pull in another cell.
        const auto e = static_cast<uint32_t>(b + 0.99999999999);
        (*first)[i] = f;
        (*end)[i] = e;
        (*firstWeight)[i] = 1.0 - (a - f);
        const double last = LastCellWeight(b, e, UINT64_MAX);
        (*lastWeight)[i] = last;
        // Signed because a span inside one cell gives -1. The first and last weights then describe
        // the same cell, and the -1 takes out the part counted twice.
        const int64_t middle = static_cast<int64_t>(e) - static_cast<int64_t>(f) - 2;
        (*total)[i] = (*firstWeight)[i] + static_cast<double>(middle) + last;
    }
}

namespace {

// The checks both shrinking resizes share.
template <typename T>
bool ShrinkViewsAreUsable(const CPXImgBufBase<T>* src, CPXImgBufBase<T>* dst) {
    // Equal sizes pass. Both source-to-destination ratios are then at least 1, which keeps the box
    // side at 1 or more and the clamps by width - n and height - n from wrapping.
    return ViewsAreUsable(src, dst) && dst->width <= src->width && dst->height <= src->height;
}

// ---- box mean ----

template <typename T>
struct BoxPlan {
    const CPXImgBufBase<T>* src;
    CPXImgBufBase<T>* dst;
    const uint32_t* columnStart;  // first source column of each box, in samples
    uint32_t n;                   // box side
    double ys;
};

// The first source row of the box of destination row y. One- and
// three-channel images take the product y * ys; other channel counts
// accumulate ys row by row from the band's first row.
struct BoxRowPosition {
    BoxRowPosition(uint32_t channels, uint32_t top, double ys)
        : product(channels == 1 || channels == 3), ys(ys), position(top * ys) {}
    // Call once per row in ascending order, because position advances on every call; y matters
    // just in product mode. With ys = 2.5 and a band starting at row 2, the results are 5, 7 and
    // 10.
    uint32_t Next(uint32_t y) {
        const double p = product ? y * ys : position;
        position += ys;
        return static_cast<uint32_t>(p);
    }
    bool product;
    double ys;
    double position;
};

// Integer samples: the n rows of the box are summed into one row of
// column sums (Acc wide enough for n samples), then each box sums n of
// them; the integer mean is the same in any order of addition.
template <typename T, typename Acc, uint32_t N>
uint32_t BoxBandInteger(const BoxPlan<T>& plan, const RECT& band) {
    const CPXImgBufBase<T>* src = plan.src;
    CPXImgBufBase<T>* dst = plan.dst;
    const uint32_t ch = N ? N : src->channels;
    const uint32_t n = plan.n;
    // The divisor is the number of samples in a box per channel, widened before multiplying so
    // that a large n cannot wrap in 32 bits.
    const ExactDivider mean(static_cast<uint64_t>(n) * n);
    const size_t rowSamples = static_cast<size_t>(src->width) * ch;
    std::vector<Acc> columnSums;
    try {
        columnSums.resize(rowSamples);
    } catch (...) {
        // Allocation failures become an error code here, since that is how a band reports to its
        // caller.
        return PX_ERR_OUTOFMEMORY;
    }
    Acc* sums = columnSums.data();
    std::vector<const T*> boxRows;
    try {
        boxRows.resize(n);
    } catch (...) {
        return PX_ERR_OUTOFMEMORY;
    }
    const ResizeRowKernels<T>& kernels = PickResizeRowKernels<T>();
    BoxRowPosition rows(ch, BandTop(band), plan.ys);
    // The highest row at which a full box still fits: for height 10 and n = 3 it is 7, covering
    // rows 7 to 9. Without this limit a rounded-up position could read below the image.
    const uint32_t lastStart = src->height - n;
    OperationStatus st;
    ForEachRow(BandRows(band), st, [&](uint32_t i) {
        const uint32_t y = BandTop(band) + i;
        const uint32_t r0 = std::min(rows.Next(y), lastStart);
        for (uint32_t r = 0; r < n; ++r) boxRows[r] = src->ConstRow(r0 + r);
        // The accumulator type selects the kernel pair, so the summing and averaging steps must
        // agree on it. The sums row is reused for each destination row.
        if constexpr (std::is_same_v<Acc, uint32_t>)
            kernels.sumRows32(boxRows.data(), n, rowSamples, sums);
        else
            kernels.sumRows64(boxRows.data(), n, rowSamples, sums);
        if constexpr (std::is_same_v<Acc, uint32_t>)
            kernels.boxMeans32(sums, plan.columnStart, dst->width, n, ch, mean, dst->Row(y));
        else
            kernels.boxMeans64(sums, plan.columnStart, dst->width, n, ch, mean, dst->Row(y));
    });
    return st.error;
}

// Real samples: the double sum of each box, rows outer and columns inner.
template <typename T>
uint32_t BoxBandReal(const BoxPlan<T>& plan, const RECT& band) {
    const CPXImgBufBase<T>* src = plan.src;
    CPXImgBufBase<T>* dst = plan.dst;
    const uint32_t ch = src->channels;
    const uint32_t n = plan.n;
    const double count = static_cast<double>(n) * n;
    const size_t outSamples = static_cast<size_t>(dst->width) * ch;
    std::vector<double> boxSums;
    try {
        boxSums.resize(outSamples);
    } catch (...) {
        return PX_ERR_OUTOFMEMORY;
    }
    double* sums = boxSums.data();
    BoxRowPosition rows(ch, BandTop(band), plan.ys);
    const uint32_t lastStart = src->height - n;
    OperationStatus st;
    ForEachRow(BandRows(band), st, [&](uint32_t i) {
        const uint32_t y = BandTop(band) + i;
        const uint32_t r0 = std::min(rows.Next(y), lastStart);
        // The buffer serves every row of the band, so the previous row's totals must go before the
        // new box rows are added.
        std::fill(sums, sums + outSamples, 0.0);
        for (uint32_t r = 0; r < n; ++r) {
            const T* s = src->ConstRow(r0 + r);
            for (uint32_t x = 0; x < dst->width; ++x) {
                const T* box = s + plan.columnStart[x];
                double* acc = sums + static_cast<size_t>(x) * ch;
                for (uint32_t j = 0; j < n; ++j)
                    for (uint32_t c = 0; c < ch; ++c) acc[c] += static_cast<double>(box[static_cast<size_t>(j) * ch + c]);
            }
        }
        // Division waits until all n rows are in, so each real sample is converted to T once, from
        // the full double sum.
        T* d = dst->Row(y);
        for (size_t k = 0; k < outSamples; ++k) d[k] = static_cast<T>(sums[k] / count);
    });
    return st.error;
}

template <typename T>
using BoxBandFn = uint32_t (*)(const BoxPlan<T>&, const RECT&);

template <typename T, typename Acc>
BoxBandFn<T> PickIntegerBoxBand(uint32_t channels) {
    switch (channels) {
        case 1: return BoxBandInteger<T, Acc, 1>;
        case 3: return BoxBandInteger<T, Acc, 3>;
        case 4: return BoxBandInteger<T, Acc, 4>;
        default: return BoxBandInteger<T, Acc, 0>;
    }
}

template <typename T>
BoxBandFn<T> PickBoxBand(uint32_t channels, uint32_t n) {
    // For a sample maximum of 255, 32-bit sums hold up to n = 4104; for 65535, up to n = 256,
    // where 256 * 256 * 65535 = 4294901760 still fits and n = 257 does not.
    if constexpr (std::is_integral_v<T>) {
        // 32-bit sums when a whole box of n x n samples fits them.
        if (static_cast<uint64_t>(n) * n * SampleMax<T>::value <= 0xFFFFFFFFull)
            return PickIntegerBoxBand<T, uint32_t>(channels);
        return PickIntegerBoxBand<T, uint64_t>(channels);
    } else {
        (void)channels;
        (void)n;
        return BoxBandReal<T>;
    }
}

}  // namespace

template <typename T>
bool CPXImgDecimateT<T>::Resize(const CPXImgBufBase<T>* src, CPXImgBufBase<T>* dst, uint32_t flags) {
    if (!ShrinkViewsAreUsable(src, dst)) return this->Done(PX_ERR_BADARG);
    const double xs = static_cast<double>(src->width) / dst->width;
    const double ys = static_cast<double>(src->height) / dst->height;
    // The box is square, so the smaller whole ratio decides. Shrinking 10 x 9 to 4 x 3 gives
    // ratios 2.5 and 3 and n = 2: boxes start at columns 0, 2, 5 and 7, and source columns 4 and 9
    // contribute nothing.
    const uint32_t n = std::min(static_cast<uint32_t>(xs), static_cast<uint32_t>(ys));
    // The box of each destination column starts at the column position
    // accumulated by xs per column (the same on every row); it is kept
    // inside the row.
    PXArray<uint32_t> columnStart;
    if (!ScratchResize(columnStart, dst->width)) return this->Done(PX_ERR_OUTOFMEMORY);
    double position = 0.0;
    for (uint32_t x = 0; x < dst->width; ++x) {
        const uint32_t start = std::min(static_cast<uint32_t>(position), src->width - n);
        columnStart[x] = start * src->channels;
        position += xs;
    }
    // The plan borrows columnStart, and the lambda holds the plan by reference, so both must stay
    // alive until RunRowBands has finished its bands.
    const BoxPlan<T> plan{src, dst, columnStart.Data(), n, ys};
    const BoxBandFn<T> band = PickBoxBand<T>(src->channels, n);
    return this->RunRowBands(flags, dst, [&plan, band](const RECT& r) { return band(plan, r); });
}

// ---- area mean ----

namespace {

// Borrowed views and tables; the five arrays hold one entry per destination column and belong to
// the Resize call that built them.
template <typename T>
struct AreaPlan {
    const CPXImgBufBase<T>* src;
    CPXImgBufBase<T>* dst;
    const uint32_t* first;
    const uint32_t* end;
    const double* firstWeight;
    const double* lastWeight;
    const double* total;
    double ys;
};

template <typename T>
inline T StoreMean(double v) {
    return static_cast<T>(v);  // truncation toward zero for the integer types
}

// One band. Per destination row: the vertical weights of the source rows
// it covers; per source row, each destination sample adds
// (sample * column weight) * row weight, the first column, the whole
// columns, then the last, so every sample sums in the same order.
template <typename T, uint32_t N>
uint32_t AreaBand(const AreaPlan<T>& plan, const RECT& band) {
    const CPXImgBufBase<T>* src = plan.src;
    CPXImgBufBase<T>* dst = plan.dst;
    const uint32_t ch = N ? N : src->channels;
    const double ys = plan.ys;
    // A span of ys rows at an arbitrary offset can touch one row more than ys rounded up. As ys is
    // at least 1, there are at least three entries, so wv[1] and cum[1] exist even when one row is
    // covered.
    const size_t weights = static_cast<size_t>(ys + 2.0);
    const size_t outSamples = static_cast<size_t>(dst->width) * ch;
    std::vector<double> wv, cum, acc;
    try {
        wv.resize(weights);
        cum.resize(weights);
        acc.resize(outSamples + kTermSlack);
    } catch (...) {
        return PX_ERR_OUTOFMEMORY;
    }
    const ResizeRowKernels<T>& kernels = PickResizeRowKernels<T>();
    const uint32_t top = BandTop(band);
    const uint32_t rows = BandRows(band);
    // Three-channel images report (destination row, destination height).
    const bool absolute = ch == 3;
    RowProgress progress(absolute ? dst->height : rows);
    OperationStatus st;
    for (uint32_t i = 0; i < rows; ++i) {
        const uint32_t y = top + i;
        const double a = y * ys, b = a + ys;
        const auto r0 = static_cast<uint32_t>(a);
        const auto rawEnd = static_cast<uint64_t>(b + 0.99999999999);
        // Rounding can push the end past the image, so the row range is cut at the height; m is
        // also held to the size of the weight arrays.
        const auto r1 = static_cast<uint32_t>(std::min<uint64_t>(rawEnd, src->height));
        const uint32_t m = std::min<uint32_t>(r1 - r0, static_cast<uint32_t>(weights));
        wv[0] = 1.0 - (a - r0);
        for (uint32_t j = 1; j + 1 < m; ++j) wv[j] = 1.0;
        // With m = 2 the last weight goes to slot 1, with m = 3 to slot 2. With m = 1 slot 1 is
        // filled but takes no part: the row loop stops after wv[0] and totalY uses cum[0].
        wv[m > 2 ? m - 1 : 1] = LastCellWeight(b, rawEnd, src->height);
        cum[0] = wv[0];
        for (uint32_t j = 1; j < std::max<uint32_t>(m, 2); ++j) cum[j] = cum[j - 1] + wv[j];
        const double totalY = m == 1 ? cum[0] : cum[m - 1];

        std::fill(acc.begin(), acc.end(), 0.0);
        for (uint32_t r = 0; r < m; ++r)
            kernels.areaAddRow(src->ConstRow(r0 + r), plan.first, plan.end, plan.firstWeight, plan.lastWeight,
                               dst->width, ch, src->width - 1, wv[r], acc.data());
        T* d = dst->Row(y);
        for (uint32_t x = 0; x < dst->width; ++x) {
            // Column and row weights multiply, so their totals do too: totals of 2.5 and 2.5 give
            // 6.25, and a flat area of 50 accumulates 312.5, which divides back to 50.
            const double norm = plan.total[x] * totalY;
            for (uint32_t c = 0; c < ch; ++c) {
                const size_t k = static_cast<size_t>(x) * ch + c;
                d[k] = StoreMean<T>(acc[k] / norm);
            }
        }
        // Asked after the row is written, so a stop leaves finished rows in place and the rest of
        // the band untouched; st carries the result out.
        if (!progress.Continue(absolute ? y : i, st)) break;
    }
    return st.error;
}

template <typename T>
using AreaBandFn = uint32_t (*)(const AreaPlan<T>&, const RECT&);

template <typename T>
AreaBandFn<T> PickAreaBand(uint32_t channels) {
    switch (channels) {
        case 1: return AreaBand<T, 1>;
        case 3: return AreaBand<T, 3>;
        case 4: return AreaBand<T, 4>;
        default: return AreaBand<T, 0>;
    }
}

}  // namespace

template <typename T>
bool CPXImgDecimateExT<T>::Resize(const CPXImgBufBase<T>* src, CPXImgBufBase<T>* dst, uint32_t flags) {
    if (!ShrinkViewsAreUsable(src, dst)) return this->Done(PX_ERR_BADARG);
    const uint32_t w = dst->width;
    PXArray<uint32_t> first, end;
    PXArray<double> firstWeight, lastWeight, total;
    if (!ScratchResize(first, w) || !ScratchResize(end, w) || !ScratchResize(firstWeight, w) ||
        !ScratchResize(lastWeight, w) || !ScratchResize(total, w))
        return this->Done(PX_ERR_OUTOFMEMORY);
    // The arrays must be sized first, as BuildBoxCoverage writes by index and does not grow them.
    BuildBoxCoverage(w, static_cast<double>(src->width) / w, &first, &end, &firstWeight, &lastWeight, &total);
    // The last cell never reaches past the source row.
    for (uint32_t x = 0; x < w; ++x) end[x] = std::min(end[x], src->width);
    // The fields are filled by position, so this list must follow the member order of AreaPlan;
    // swapping two double pointers would still compile.
    const AreaPlan<T> plan{src,         dst,        first.Data(), end.Data(), firstWeight.Data(),
                           lastWeight.Data(), total.Data(), static_cast<double>(src->height) / dst->height};
    const AreaBandFn<T> band = PickAreaBand<T>(src->channels);
    return this->RunRowBands(flags, dst, [&plan, band](const RECT& r) { return band(plan, r); });
}

#define PX_INSTANTIATE_DECIMATE(T) \
    template class CPXImgDecimateT<T>; \
    template class CPXImgDecimateExT<T>;
// The template bodies live in this source file, so other files can link against these classes for
// the sample types listed by the macro.
PX_FOR_EACH_SAMPLE_TYPE(PX_INSTANTIATE_DECIMATE)
#undef PX_INSTANTIATE_DECIMATE

}  // namespace px
