/*
 * Smooths one plane under the guidance of another by repeated box means on double planes.
 * ApplyGuidedFilter widens both inputs, takes the window means of guide, input and their products,
 * solves a and b for each window, averages these with the same box mean and narrows the result
 * into the output. One scratch plane and one row of column sums serve all its box means, so these
 * must run one after another. The channel version copies each channel out, filters it and puts it
 * back; BoxMeanPlane offers the box mean alone.
 */
#include "colour/edge_aware/guided_filter.h"

#include <algorithm>
#include <type_traits>

#include "core/checked_size.h"
#include "core/containers.h"
#include "px6/px6_errors.h"

namespace px {

namespace {

// The running-sum box mean of one line of n samples, written to out: for
// output i the sample at i + r is added when it exists, then the one at
// i - r - 1 removed when it exists; the mean divides by the samples the
// clipped window holds. Lines are walked four at a time, so that the four
// running sums (each a chain of dependent additions) overlap.
template <int kLines>
inline void BoxMeanLines(const double* const* in, double* const* out, uint32_t n, uint32_t r) {
    // Each line has its own sum, but one count serves them all because the lines share n and r.
    double sum[kLines] = {};
    uint32_t count = 0;
    // Loads only samples 0 to r - 1, as the main loop adds i + r itself. With n = 5 and r = 1,
    // output 0 averages samples 0 and 1, output 2 averages 1 to 3 and output 4 averages 3 and 4.
    // When r >= n this loop takes the whole line, nothing is added or removed later, and every
    // output is the mean of the line.
    for (uint32_t i = 0; i < r && i < n; ++i) {
        for (int l = 0; l < kLines; ++l) sum[l] += in[l][i];
        ++count;
    }
    for (uint32_t i = 0; i < n; ++i) {
        if (i + r < n) {
            for (int l = 0; l < kLines; ++l) sum[l] += in[l][i + r];
            ++count;
        }
        // Compared as i >= r + 1 because i - r - 1 is unsigned and would wrap to a huge index for
        // the first outputs.
        if (i >= r + 1) {
            for (int l = 0; l < kLines; ++l) sum[l] -= in[l][i - r - 1];
            --count;
        }
        // The count is at least 1 here, since sample i itself is always inside its window.
        const double c = count;
        for (int l = 0; l < kLines; ++l) out[l][i] = sum[l] / c;
    }
}

// The box mean of `plane` with radius r: along the rows into `scratch`, then
// along the columns back into `plane`, all columns at once (each column sees
// the additions and removals of the line walk in the same order). Both
// planes one-channel, of one size.
void BoxMean(CPXImgBuf<double>& plane, CPXImgBuf<double>& scratch, uint32_t r, double* sums) {
    const uint32_t w = plane.width, h = plane.height;
    uint32_t y = 0;
    for (; y + 4 <= h; y += 4) {
        const double* in[4] = {plane.ConstRow(y), plane.ConstRow(y + 1), plane.ConstRow(y + 2), plane.ConstRow(y + 3)};
        double* out[4] = {scratch.Row(y), scratch.Row(y + 1), scratch.Row(y + 2), scratch.Row(y + 3)};
        BoxMeanLines<4>(in, out, w, r);
    }
    // The one to three rows left over when h is no multiple of 4 go singly, with the same
    // additions in the same order, so a row's result does not depend on the path it takes.
    for (; y < h; ++y) {
        const double* in[1] = {plane.ConstRow(y)};
        double* out[1] = {scratch.Row(y)};
        BoxMeanLines<1>(in, out, w, r);
    }
    // A caller may reuse sums for several planes, so the totals of the previous call are cleared
    // here; it must hold at least w entries.
    std::fill(sums, sums + w, 0.0);
    uint32_t count = 0;
    for (uint32_t i = 0; i < r && i < h; ++i) {
        const double* row = scratch.ConstRow(i);
        for (uint32_t x = 0; x < w; ++x) sums[x] += row[x];
        ++count;
    }
    // Rows are read from scratch and written to plane, so row i - r - 1 still holds the value that
    // was added when it is subtracted again. Working in one plane would subtract finished means
    // instead.
    for (uint32_t i = 0; i < h; ++i) {
        if (i + r < h) {
            const double* row = scratch.ConstRow(i + r);
            for (uint32_t x = 0; x < w; ++x) sums[x] += row[x];
            ++count;
        }
        if (i >= r + 1) {
            const double* row = scratch.ConstRow(i - r - 1);
            for (uint32_t x = 0; x < w; ++x) sums[x] -= row[x];
            --count;
        }
        const double c = count;
        double* out = plane.Row(i);
        for (uint32_t x = 0; x < w; ++x) out[x] = sums[x] / c;
    }
}

}  // namespace

// The radius is half the window rounded down, so an even size acts like the next odd one: 4 gives
// radius 2 and five samples. The plane is changed only once both work buffers are there, so an
// error leaves it as it was.
uint32_t BoxMeanPlane(CPXImgBuf<double>& plane, uint32_t windowSize) {
    if (plane.channels != 1 || !plane.width || !plane.height || !plane.Data()) return PX_ERR_BADARG;
    CPXImgBuf<double> scratch;
    PXArray<double> sums;
    if (!scratch.Allocate(plane.width, plane.height, 1, plane.stride) || !scratch.Data() || !sums.Resize(plane.width))
        return PX_ERR_OUTOFMEMORY;
    BoxMean(plane, scratch, windowSize / 2, sums.Data());
    return 0;
}

namespace {

using Plane = CPXImgBuf<double>;

bool NewPlane(Plane& p, uint32_t w, uint32_t h) { return p.Allocate(w, h, 1) && p.Data(); }

// Reads the first channel only, stepping by src.channels. dst must already have at least the size
// of src.
template <typename T>
void ToDouble(const CPXImgBufBase<T>& src, Plane& dst) {
    for (uint32_t y = 0; y < src.height; ++y) {
        const T* s = src.ConstRow(y);
        double* d = dst.Row(y);
        for (uint32_t x = 0; x < src.width; ++x) d[x] = static_cast<double>(s[x * src.channels]);
    }
}

// result = a * b, sample by sample.
void MultiplyPlanes(const Plane& a, const Plane& b, Plane& result) {
    for (uint32_t y = 0; y < a.height; ++y) {
        const double* pa = a.ConstRow(y);
        const double* pb = b.ConstRow(y);
        double* r = result.Row(y);
        for (uint32_t x = 0; x < a.width; ++x) r[x] = pa[x] * pb[x];
    }
}

}  // namespace

// Input and guide may be the same plane, and output may be either of them, because both are copied
// into p and g first and output is written only in the last loop. error is set on every path, to 0
// on success.
template <typename T>
bool ApplyGuidedFilter(const CPXImgBufBase<T>& input, const CPXImgBufBase<T>& guide, CPXImgBufBase<T>& output,
                       int32_t radius, double epsilon, uint32_t& error) {
    const uint32_t w = input.width, h = input.height;
    if (input.channels != 1 || guide.channels != 1 || output.channels != 1 || guide.width != w ||
        guide.height != h || output.width != w || output.height != h || !w || !h || !input.ConstData() ||
        !guide.ConstData() || !output.Data() || radius < 0) {
        error = PX_ERR_BADARG;
        return false;
    }
    double eps2 = epsilon * epsilon;
    if constexpr (std::is_same_v<T, float>) eps2 = static_cast<float>(eps2);
    // Unsigned arithmetic lets even the largest int32_t radius fit: 2 * 2147483647 + 1 is
    // 4294967295. Halving k below gives the radius back.
    const uint32_t k = 2 * static_cast<uint32_t>(radius) + 1;

    Plane p, g, meanI, meanP, a, b, tmp, scratch;
    PXArray<double> sums;
    if (!NewPlane(p, w, h) || !NewPlane(g, w, h) || !NewPlane(meanI, w, h) || !NewPlane(meanP, w, h) ||
        !NewPlane(a, w, h) || !NewPlane(b, w, h) || !NewPlane(tmp, w, h) || !NewPlane(scratch, w, h) ||
        !sums.Resize(w)) {
        error = PX_ERR_OUTOFMEMORY;
        return false;
    }
    ToDouble(input, p);
    ToDouble(guide, g);
    const uint32_t r = k / 2;
    const auto box = [&](Plane& plane) { BoxMean(plane, scratch, r, sums.Data()); };
    // The box mean works in place, so it runs on copies: p and g are still needed for the
    // products, and g once more for the output.
    meanI.CopyFrom(g);
    meanP.CopyFrom(p);
    box(meanI);
    box(meanP);
    // a holds cov(I, P), tmp var(I), then the coefficients.
    MultiplyPlanes(g, p, a);
    // The products are formed from the unaveraged planes and averaged afterwards; the mean of a
    // product less the product of the means gives the covariance and variance below.
    MultiplyPlanes(g, g, tmp);
    box(a);
    box(tmp);
    for (uint32_t y = 0; y < h; ++y) {
        const double* mi = meanI.ConstRow(y);
        const double* mp = meanP.ConstRow(y);
        double* ra = a.Row(y);
        double* rv = tmp.Row(y);
        double* rb = b.Row(y);
        for (uint32_t x = 0; x < w; ++x) {
            // For a window of equal parts 0 and 2 that guides itself, the mean is 1 and the mean
            // square 2, so cov and var are both 1. With epsilon 1, a is 1 / 2 and b is 1 - 0.5 =
            // 0.5, which pulls 0 to 0.5 and 2 to 1.5.
            const double cov = ra[x] - mi[x] * mp[x];
            const double var = rv[x] - mi[x] * mi[x];
            const double den = var + eps2;
            // A flat guide window with an epsilon of 0 gives 0 / 0; a is then 0 and b the input's
            // mean.
            ra[x] = den == 0.0 ? 0.0 : cov / den;
            rb[x] = mp[x] - ra[x] * mi[x];
        }
    }
    box(a);
    box(b);
    for (uint32_t y = 0; y < h; ++y) {
        const double* ra = a.ConstRow(y);
        const double* rb = b.ConstRow(y);
        const double* rg = g.ConstRow(y);
        // The averaged coefficients are applied to the guide's own samples, not to their means,
        // which carries its edges into the output. Nothing clamps the result.
        T* q = output.Row(y);
        for (uint32_t x = 0; x < w; ++x) q[x * output.channels] = static_cast<T>(ra[x] * rg[x] + rb[x]);
    }
    error = 0;
    return true;
}

template <typename T>
bool GuidedFilterChannels(const CPXImgBufBase<T>& source, const CPXImgBufBase<T>& guide,
                          CPXImgBufBase<T>& destination, int32_t radius, double epsilon, uint32_t& error) {
    if (source.channels != guide.channels || source.channels != destination.channels || !source.channels) {
        error = PX_ERR_BADARG;
        return false;
    }
    // The sizes, data and radius of a single channel are tested by ApplyGuidedFilter itself.
    if (source.channels == 1) return ApplyGuidedFilter(source, guide, destination, radius, epsilon, error);
    const uint32_t w = source.width, h = source.height;
    if (guide.width != w || guide.height != h || destination.width != w || destination.height != h || !w || !h ||
        !source.ConstData() || !guide.ConstData() || !destination.Data()) {
        error = PX_ERR_BADARG;
        return false;
    }
    CPXImgBuf<T> in, gd, out;
    if (!in.Allocate(w, h, 1) || !gd.Allocate(w, h, 1) || !out.Allocate(w, h, 1) || !in.Data() || !gd.Data() ||
        !out.Data()) {
        error = PX_ERR_OUTOFMEMORY;
        return false;
    }
    // Channel c is written back only after it has been read, and later channels are untouched by
    // then, so destination may be the source or the guide. A negative radius is first noticed by
    // the call for channel 0, before anything is written.
    for (uint32_t c = 0; c < source.channels; ++c) {
        for (uint32_t y = 0; y < h; ++y) {
            const T* s = source.ConstRow(y) + c;
            const T* g = guide.ConstRow(y) + c;
            T* pi = in.Row(y);
            T* pg = gd.Row(y);
            for (uint32_t x = 0; x < w; ++x) {
                pi[x] = s[static_cast<size_t>(x) * source.channels];
                pg[x] = g[static_cast<size_t>(x) * guide.channels];
            }
        }
        if (!ApplyGuidedFilter<T>(in, gd, out, radius, epsilon, error)) return false;
        for (uint32_t y = 0; y < h; ++y) {
            const T* o = out.ConstRow(y);
            T* d = destination.Row(y) + c;
            for (uint32_t x = 0; x < w; ++x) d[static_cast<size_t>(x) * destination.channels] = o[x];
        }
    }
    error = 0;
    return true;
}

// The template bodies are in this file, so a further sample type needs its own lines here to link.
template bool ApplyGuidedFilter<float>(const CPXImgBufBase<float>&, const CPXImgBufBase<float>&,
                                       CPXImgBufBase<float>&, int32_t, double, uint32_t&);
template bool ApplyGuidedFilter<double>(const CPXImgBufBase<double>&, const CPXImgBufBase<double>&,
                                        CPXImgBufBase<double>&, int32_t, double, uint32_t&);
template bool GuidedFilterChannels<float>(const CPXImgBufBase<float>&, const CPXImgBufBase<float>&,
                                          CPXImgBufBase<float>&, int32_t, double, uint32_t&);
template bool GuidedFilterChannels<double>(const CPXImgBufBase<double>&, const CPXImgBufBase<double>&,
                                           CPXImgBufBase<double>&, int32_t, double, uint32_t&);

}  // namespace px
