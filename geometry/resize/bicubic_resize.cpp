/*
 * Resizes an image with a separable four-tap cubic filter. Resize builds the column offsets and
 * weights once, then RunBanded calls the band function chosen for the channel count; that function
 * works out the four source rows for each destination row and sums four samples from each. The
 * tables and the plan live on Resize's stack and are only read by the bands, so they must outlive
 * the run. Integer samples are truncated and clamped when stored, while other sample types are
 * simply converted.
 */
#include "geometry/resize/bicubic_resize.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "core/row_loop.h"
#include "core/scratch_alloc.h"
#include "core/settings.h"

namespace px {

namespace {

struct CubicWeights {
    double w0, w1, w2, w3;  // w3 is the magnitude t^2(1 - t)
};

// w0 + w1 + w2 - w3 is 1, so flat areas keep their value. t = 0.5 gives -0.125, 0.625, 0.625 and
// 0.125; t = 0 gives 0, 1, 0, 0, the sample itself.
inline CubicWeights WeightsAt(double t) {
    return {-t * (1 - t) * (1 - t), 1 - 2 * t * t + t * t * t, t * (1 + t - t * t), t * t * (1 - t)};
}

// The four taps round position p of a line of `length` samples, k =
// trunc(p); the thresholds are signed, so lines of 1 or 2 samples fall
// back onto valid indices.
struct CubicTaps {
    uint32_t i0, i1, i2, i3;
};

inline CubicTaps TapsAt(double p, uint32_t k, uint32_t length) {
    const double n = static_cast<double>(length);
    CubicTaps t;
    // Below 1, k is 0 and k - 1 would wrap round as an unsigned number.
    t.i0 = p < 1 ? 0 : k - 1;
    t.i1 = p >= n - 1 ? length - 1 : k;
    // A tap past the end repeats the one before it, so the order of these lines matters. With 5
    // samples, p = 2.5 gives 1, 2, 3, 3.
    t.i2 = p >= n - 2 ? t.i1 : k + 1;
    t.i3 = p >= n - 3 ? t.i2 : k + 2;
    return t;
}

template <typename T>
inline T StoreCubic(double v) {
    if constexpr (std::is_integral_v<T>) {
        // Truncated toward zero, then clamped.
        const double t = std::trunc(v);
        // The negative outer weights can push a sum out of range: the samples 0, 255, 255, 0 at t
        // = 0.5 give 318.75. Clamping has to precede the cast, and the negated test also turns NaN
        // into 0.
        if (!(t > 0)) return 0;
        if (t >= SampleMax<T>::value) return SampleMax<T>::value;
        return static_cast<T>(t);
    } else {
        return static_cast<T>(v);
    }
}

template <typename T>
struct BicubicPlan {
    const CPXImgBufBase<T>* src;
    CPXImgBufBase<T>* dst;
    const BicubicColumnTables* tables;
};

// The horizontal sum of one source row at destination column x, channel c.
template <typename T>
inline double RowSum(const T* row, const BicubicColumnTables& t, uint32_t x, uint32_t c) {
    // The offsets already include the channel count, so only c is added. Regrouping the additions
    // can change the last bits, and because StoreCubic truncates, a sum close to a whole number
    // could then be stored one lower or higher.
    return ((static_cast<double>(row[t.o0[x] + c]) * t.w0[x] + static_cast<double>(row[t.o1[x] + c]) * t.w1[x]) +
            static_cast<double>(row[t.o2[x] + c]) * t.w2[x]) -
           static_cast<double>(row[t.o3[x] + c]) * t.w3[x];
}

template <typename T, uint32_t N>
uint32_t BicubicBand(const BicubicPlan<T>& plan, const RECT& band) {
    const CPXImgBufBase<T>* src = plan.src;
    CPXImgBufBase<T>* dst = plan.dst;
    const BicubicColumnTables& t = *plan.tables;
    // N = 0 reads the channel count at run time; otherwise the compiler knows the length of the
    // inner loop.
    const uint32_t ch = N ? N : src->channels;
    const double yscale = static_cast<double>(src->height) / dst->height;
    const auto left = static_cast<uint32_t>(band.left), right = static_cast<uint32_t>(band.right);
    OperationStatus st;
    // Column bands hold every row: progress is (row, height).
    ForEachRow(dst->height, st, [&](uint32_t y) {
        // Destination row 0 maps to source row 0 with no half-pixel shift. Going from 6 rows to
        // 12, y = 3 gives p = 1.5 and the source rows 0, 1, 2, 3.
        const double p = y * yscale;
        const auto k = static_cast<uint32_t>(p);
        const double f = p - k;
        const CubicWeights q = WeightsAt(f);
        // RowSum subtracts its own fourth tap, but here the sign goes into the weight so that the
        // row sums are simply added.
        const double q3 = -q.w3;
        const CubicTaps r = TapsAt(p, k, src->height);
        const T* s0 = src->ConstRow(r.i0);
        const T* s1 = src->ConstRow(r.i1);
        const T* s2 = src->ConstRow(r.i2);
        const T* s3 = src->ConstRow(r.i3);
        T* out = dst->Row(y);
        for (uint32_t x = left; x < right; ++x) {
            T* o = out + static_cast<size_t>(x) * ch;
            for (uint32_t c = 0; c < ch; ++c) {
                const double v = ((q.w1 * RowSum(s1, t, x, c) + q.w0 * RowSum(s0, t, x, c)) +
                                  q.w2 * RowSum(s2, t, x, c)) +
                                 q3 * RowSum(s3, t, x, c);
                o[c] = StoreCubic<T>(v);
            }
        }
    });
    return st.error;
}

template <typename T>
using BicubicBandFn = uint32_t (*)(const BicubicPlan<T>&, const RECT&);

template <typename T>
BicubicBandFn<T> PickBicubicBand(uint32_t channels) {
    switch (channels) {
        case 1: return BicubicBand<T, 1>;
        case 3: return BicubicBand<T, 3>;
        case 4: return BicubicBand<T, 4>;
        default: return BicubicBand<T, 0>;
    }
}

}  // namespace

// Fills one entry per destination column; the two heights are not used, as BicubicBand derives its
// row weights itself.
uint32_t BuildBicubicTables(uint32_t srcWidth, uint32_t, uint32_t dstWidth, uint32_t, uint32_t channels,
                            BicubicColumnTables* t) {
    const uint32_t n = dstWidth;
    if (!ScratchResize(t->o0, n) || !ScratchResize(t->o1, n) || !ScratchResize(t->o2, n) ||
        !ScratchResize(t->o3, n) || !ScratchResize(t->w0, n) || !ScratchResize(t->w1, n) ||
        !ScratchResize(t->w2, n) || !ScratchResize(t->w3, n))
        return PX_ERR_OUTOFMEMORY;
    const double scale = static_cast<double>(srcWidth) / dstWidth;
    const double last = static_cast<double>(srcWidth) - 1;
    for (uint32_t i = 0; i < n; ++i) {
        const double x = std::clamp(i * scale, 0.0, last);
        const auto k = static_cast<uint32_t>(x);
        const CubicWeights w = WeightsAt(x - k);
        t->w0[i] = w.w0;
        t->w1[i] = w.w1;
        t->w2[i] = w.w2;
        t->w3[i] = w.w3;
        const CubicTaps taps = TapsAt(x, k, srcWidth);
        // Counted in samples, not bytes. Resizing 6 columns to 12 with 3 channels, column 3 sits
        // at x = 1.5 and gets the offsets 0, 3, 6, 9.
        t->o0[i] = taps.i0 * channels;
        t->o1[i] = taps.i1 * channels;
        t->o2[i] = taps.i2 * channels;
        t->o3[i] = taps.i3 * channels;
    }
    return 0;
}

// With 3 or 4 channels either instruction set will do, one channel needs SSE3, and other counts
// give false on every processor.
bool CanUseSimdBicubic(const CPXImgBufBase<unsigned char>* src) {
    const bool sse3 = HasCpuFeature(kCpuSse3);
    const bool avx2 = HasCpuFeature(kCpuAvx2);
    if (src->channels == 3 || src->channels == 4) return sse3 || avx2;
    return src->channels == 1 && sse3;
}

template <typename T>
bool CPXBicubicResizeT<T>::Resize(const CPXImgBufBase<T>* src, CPXImgBufBase<T>* dst, uint32_t flags) {
    // Working in place would overwrite source samples that later rows still need.
    if (!ViewsAreUsable(src, dst) || src->ConstData() == dst->Data()) return this->Done(PX_ERR_BADARG);
    if (SameGeometry(src, dst)) {
        CopyWholeImage(src, dst);
        return this->Done(0);
    }
    BicubicColumnTables tables;
    const uint32_t e = BuildBicubicTables(src->width, src->height, dst->width, dst->height, src->channels, &tables);
    if (e) return this->Done(e);
    const BicubicPlan<T> plan{src, dst, &tables};
    const BicubicBandFn<T> band = PickBicubicBand<T>(src->channels);
    // The final true goes with BicubicBand, which reads only left and right of its RECT and covers
    // all rows itself. Row bands would make each call redo the full height.
    return this->Done(RunBanded(flags, dst->width, dst->height, [&plan, band](const RECT& r) { return band(plan, r); },
                                true));
}

#define PX_INSTANTIATE_BICUBIC(T) template class CPXBicubicResizeT<T>;
// The member definitions are in this source file, so a sample type has to be in this list to be
// linked from elsewhere.
PX_FOR_EACH_SAMPLE_TYPE(PX_INSTANTIATE_BICUBIC)
#undef PX_INSTANTIATE_BICUBIC

}  // namespace px
