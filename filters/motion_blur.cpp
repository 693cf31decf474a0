// The motion, radial and zoom blurs: one driver that bands the rows on the
// worker pool and three band workers.
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/banding.h"
#include "core/containers.h"
#include "core/progress.h"
#include "core/scratch_alloc.h"
#include "filters/filter_frame.h"
#include "filters/gaussian_blur.h"
#include "filters/img_filter.h"
#include "px6/px6_errors.h"

namespace {

// Averages samples along a straight line, an arc about a centre or a ray towards a centre, and
// writes each weighted mean truncated to the sample type. The public entry points pack their
// parameters into shared slots and go through one driver, which checks the buffers and splits the
// destination into bands. Each band runs on a worker object of its own, which builds its own
// kernel and tap tables, so bands share only the read-only source and the disjoint parts of the
// destination they write. A failure or a stopped progress report travels back through the worker's
// error code.
constexpr double kZoomSigma = 20.0;
constexpr double kMinQuality = 0.001;

// Half-open ranges: x1 and y1 are one past the last pixel. They are 64-bit so that adding a
// negative or large tap offset to a position cannot wrap.
struct BandRows {
    int64_t x0, x1, y0, y1;
};

// A null band stands for the whole image, so a band worker can also be run on an undivided
// destination.
template <typename T>
BandRows RowsOf(const CPXImgBufBase<T>& img, const RECT* band) {
    if (!band) return {0, img.width, 0, img.height};
    return {band->left, band->right, band->top, band->bottom};
}

// Truncation toward zero of a real coordinate (NaN and the infinities are
// far outside every image).
inline int64_t TruncCoord(double v) { return px::TruncSaturate<int32_t>(v); }

// The negated test sends NaN to 0 together with zero and negative values, and the upper limit is
// tested before the cast because converting an out-of-range double to an integer type is
// undefined. A value such as 200.7 becomes 200.
template <typename T>
inline T FromMean(double v) {
    if (!(v > 0)) return 0;
    const double hi = SampleMax<T>::value;
    return v >= hi ? static_cast<T>(hi) : static_cast<T>(v);
}

}  // namespace

// Called after channel c is finished. A nonzero code from the progress call is kept in error and
// the false result makes the worker leave its channel loop, so later channels of that band stay
// unprocessed.
template <typename T>
bool CPXImgMotionBlurT<T>::ReportChannel(uint32_t c, uint32_t channels) {
    if (!callbackSet) return true;
    error = px::ReportProgress(c, channels);
    return error == 0;
}

// The angle travels in slot a and sigma in slot b; the centre and slot c are unused by this kind.
template <typename T>
bool CPXImgMotionBlurT<T>::MotionBlur(const CPXImgBufExternConst<T>& src, CPXImgBufExtern<T>& dst, double angle,
                                      double sigma, uint32_t flags) {
    return Apply(src, dst, angle, sigma, 0, 0, 0, kMotionBlurLinear, flags);
}

// The angle travels in slot a and the quality in slot c.
template <typename T>
bool CPXImgMotionBlurT<T>::RadialBlur(const CPXImgBufExternConst<T>& src, CPXImgBufExtern<T>& dst, double angle,
                                      double quality, int32_t cx, int32_t cy, uint32_t flags) {
    return Apply(src, dst, angle, 0, quality, cx, cy, kMotionBlurRadial, flags);
}

// The amount travels in slot c, the slot that holds the quality for the radial kind.
template <typename T>
bool CPXImgMotionBlurT<T>::ZoomBlur(const CPXImgBufExternConst<T>& src, CPXImgBufExtern<T>& dst, double amount,
                                    int32_t cx, int32_t cy, uint32_t flags) {
    return Apply(src, dst, 0, 0, amount, cx, cy, kMotionBlurZoom, flags);
}

// What a, b and c mean depends on kind, so a change to the slots must be made in the entry points
// and in ApplyBand together. The band workers step both buffers by the source's channel count and
// read the source at destination coordinates, so the two images must agree in layout and the
// source must cover the destination.
template <typename T>
bool CPXImgMotionBlurT<T>::Apply(const CPXImgBufExternConst<T>& src, CPXImgBufExtern<T>& dst, double a, double b,
                                 double c, int32_t cx, int32_t cy, uint32_t kind, uint32_t flags) {
    error = 0;
    if (!src.data || !dst.data) {
        error = PX_ERR_UNSUPPORTED;
        return false;
    }
    // Bands read the source anywhere while others write the destination:
    // the two must be different buffers.
    if (static_cast<const void*>(src.data) == static_cast<const void*>(dst.data)) {
        error = PX_ERR_BADARG;
        return false;
    }
    const uint8_t set = callbackSet;
    error = px::RunBanded(flags, dst.width, dst.height, [&](const RECT& band) -> uint32_t {
        // A separate worker per band keeps error from being written by several threads at once. It
        // is given the callback setting because it is what reports progress.
        CPXImgMotionBlurT<T> worker(BandTag{}, set);
        // The bool result can be dropped: the workers set error on each path that returns false,
        // and that code is what the band returns.
        worker.ApplyBand(src, dst, a, b, c, cx, cy, kind, flags, &band);
        return worker.error;
    });
    return error == 0;
}

template <typename T>
bool CPXImgMotionBlurT<T>::ApplyBand(const CPXImgBufExternConst<T>& src, CPXImgBufExtern<T>& dst, double a,
                                     double b, double c, int32_t cx, int32_t cy, uint32_t kind, uint32_t flags,
                                     const RECT* band) {
    switch (kind) {
        // MotionBlurBand takes sigma before the angle, hence b before a.
        case kMotionBlurLinear: return MotionBlurBand(src, dst, b, a, flags, band);
        case kMotionBlurRadial: return RadialBlurBand(src, dst, a, cx, cy, c, flags, band);
        case kMotionBlurZoom: return ZoomBlurBand(src, dst, c, cx, cy, flags, band);
        default: error = PX_ERR_BADARG; return false;
    }
}

template <typename T>
bool CPXImgMotionBlurT<T>::MotionBlurBand(const CPXImgBufExternConst<T>& src, CPXImgBufExtern<T>& dst,
                                          double sigma, double angle, uint32_t flags, const RECT* band) {
    if (!src.data || !dst.data) {
        error = PX_ERR_UNSUPPORTED;
        return false;
    }
    PXArray<float> kernel;
    MakeGaussianKernel(sigma, kernel);
    if (!kernel.Data()) {
        error = PX_ERR_OUTOFMEMORY;
        return false;
    }
    const uint32_t n = kernel.Count();
    // Equal weights replace only the values. The kernel is still built first because its length,
    // set by sigma, decides how many taps the line has.
    if (flags & kMotionEqualWeights)
        for (uint32_t i = 0; i < n; ++i) kernel[i] = 1.0f;
    // Tap offsets along the line, rounded by truncating after adding 0.5.
    const double nc = n * std::cos(angle), ns = n * std::sin(angle);
    // Equals n apart from rounding, so i * nc / norm is i * cos(angle). With n = 5 and angle 0,
    // the tap i = 2 gives 2 * 5 / 5 + 0.5 = 2.5 and so a column offset of 2.
    const double norm = std::sqrt(ns * ns + nc * nc);
    const int64_t half = n / 2;
    std::vector<int64_t> dxs(n), dys(n);
    std::vector<ptrdiff_t> offsets(n);
    // The extremes start at 0, which is also the offset of the middle tap, so they bound the whole
    // line around the pixel.
    int64_t dxMin = 0, dxMax = 0, dyMin = 0, dyMax = 0;
    float interiorWeight = 0.0f;
    for (uint32_t t = 0; t < n; ++t) {
        const double i = static_cast<double>(static_cast<int64_t>(t) - half);
        dxs[t] = TruncCoord(i * nc / norm + 0.5);
        dys[t] = TruncCoord(i * ns / norm + 0.5);
        dxMin = std::min(dxMin, dxs[t]);
        dxMax = std::max(dxMax, dxs[t]);
        dyMin = std::min(dyMin, dys[t]);
        dyMax = std::max(dyMax, dys[t]);
        // Summed in the same order as sumW in the edge path, so a pixel with all its taps inside
        // would get the same divisor from either path.
        interiorWeight += kernel[t];
    }
    const int64_t w = src.width, h = src.height, ch = src.channels;
    for (uint32_t t = 0; t < n; ++t)
        offsets[t] = static_cast<ptrdiff_t>(dys[t] * static_cast<int64_t>(src.stride) + dxs[t] * ch);
    const float* k = kernel.Data();
    const BandRows rows = RowsOf(dst, band);
    for (uint32_t c = 0; c < src.channels; ++c) {
        // An unselected channel is not written; the destination keeps what it held there.
        if (px::ChannelSelected(flags, c)) {
            for (int64_t y = rows.y0; y < rows.y1; ++y) {
                const T* in = src.data + static_cast<size_t>(src.stride) * y + c;
                T* out = dst.data + static_cast<size_t>(dst.stride) * y + c;
                // The extreme offsets decide for all taps at once. With h = 100, dyMin = -3 and
                // dyMax = 4, rows 3 to 95 qualify and can use the precomputed offsets without a
                // test per tap.
                const bool rowInside = y + dyMin >= 0 && y + dyMax < h;
                for (int64_t x = rows.x0; x < rows.x1; ++x) {
                    float sumW = 0.0f, sumWV = 0.0f;
                    if (rowInside && x + dxMin >= 0 && x + dxMax < w) {
                        const T* at = in + x * ch;
                        for (uint32_t t = 0; t < n; ++t) sumWV += k[t] * static_cast<float>(at[offsets[t]]);
                        sumW = interiorWeight;
                    } else {
                        for (uint32_t t = 0; t < n; ++t) {
                            const int64_t sx = x + dxs[t], sy = y + dys[t];
                            // A tap outside the image adds neither value nor weight, so the mean
                            // is taken over the remaining taps and edges do not darken. Three taps
                            // of weight 1 with one outside and samples 90 and 120 give 210 / 2 =
                            // 105.
                            if (sx < 0 || sx >= w || sy < 0 || sy >= h) continue;
                            sumWV += k[t] * static_cast<float>(
                                                src.data[static_cast<size_t>(src.stride) * sy + sx * ch + c]);
                            sumW += k[t];
                        }
                    }
                    out[x * ch] = sumW != 0.0f ? FromMean<T>(std::trunc(sumWV / sumW)) : T(0);
                }
            }
        }
        if (!ReportChannel(c, src.channels)) return false;
    }
    return true;
}

template <typename T>
bool CPXImgMotionBlurT<T>::RadialBlurBand(const CPXImgBufExternConst<T>& src, CPXImgBufExtern<T>& dst,
                                          double angle, int32_t cx, int32_t cy, double quality, uint32_t flags,
                                          const RECT* band) {
    if (!src.data || !dst.data) {
        error = PX_ERR_UNSUPPORTED;
        return false;
    }
    // Written as a negated comparison so that NaN also ends up at the minimum. The result lies in
    // 0.001 to 1 and scales the number of taps.
    const double t = !(quality >= kMinQuality) ? kMinQuality : (quality > 1.0 ? 1.0 : quality);
    const double fcx = cx, fcy = cy;
    const double wl = static_cast<double>(src.width) - 1, hl = static_cast<double>(src.height) - 1;
    // Distance from the centre to the farthest image corner. The centre may lie outside the image,
    // so all four corners are compared.
    const double R = std::max(std::max(std::hypot(0 - fcx, 0 - fcy), std::hypot(wl - fcx, 0 - fcy)),
                              std::max(std::hypot(0 - fcx, hl - fcy), std::hypot(wl - fcx, hl - fcy)));
    const int64_t w = src.width, h = src.height, ch = src.channels;
    const BandRows rows = RowsOf(dst, band);
    const auto copyPixel = [&](int64_t x, int64_t y) {
        const T* in = src.data + static_cast<size_t>(src.stride) * y + x * ch;
        T* out = dst.data + static_cast<size_t>(dst.stride) * y + x * ch;
        for (int64_t c = 0; c < ch; ++c) out[c] = in[c];
    };
    // An image that lies within 1/sqrt(2) of the centre has no arc a chord
    // of sqrt(2) can step along: every pixel is taken as the centre.
    if (!(2 * R * R >= 1.0)) {
        for (int64_t y = rows.y0; y < rows.y1; ++y)
            for (int64_t x = rows.x0; x < rows.x1; ++x) copyPixel(x, y);
        // Progress is still reported once per channel, as on the normal path.
        for (uint32_t c = 0; c < src.channels; ++c)
            if (!ReportChannel(c, src.channels)) return false;
        return true;
    }
    // Angle at which the farthest corner moves along a chord of sqrt(2) pixels: chord² = 2R²(1 -
    // cos theta) = 2 gives this cosine. For R = 100 it is 0.9999, so theta1 is about 0.01414.
    const double theta1 = std::acos((2 * R * R - 2) / (2 * R * R));
    // A very large R can round the cosine to 1 and theta1 to 0, which must not be divided by. With
    // R = 100 and an angle of 0.5, 0.5 / 0.01414 truncates to 35 taps; quality 0.5 then leaves 17.
    int64_t n = theta1 == 0 ? 2 : px::TruncSaturate<int32_t>(static_cast<double>(TruncCoord(angle / theta1)) * t);
    // At least two taps keep n - 1 above 0, both as the divisor of step and as the upper limit of
    // the stride s.
    if (n < 2) n = 2;
    const double step = angle / static_cast<double>(n - 1);
    PXArray<double> cosines, sines, weights;
    PXArray<float> kernel;
    // Sigma is chosen so that half the arc spans 2.5 sigma: 35 taps give 34 * 0.5 / 2.5 = 6.8.
    MakeGaussianKernel(static_cast<double>(n - 1) * 0.5 / 2.5, kernel);
    if (!kernel.Data() || !px::ScratchResize(cosines, static_cast<uint32_t>(n)) ||
        !px::ScratchResize(sines, static_cast<uint32_t>(n)) || !px::ScratchResize(weights, static_cast<uint32_t>(n))) {
        error = PX_ERR_OUTOFMEMORY;
        return false;
    }
    for (int64_t k = 0; k < n; ++k) {
        // The taps run from -angle / 2 to +angle / 2, centred on the pixel's own position.
        // Tabulating the sines and cosines here keeps trigonometry out of the pixel loop.
        const double phi = static_cast<double>(k) * step - angle / 2;
        cosines[static_cast<uint32_t>(k)] = std::cos(phi);
        sines[static_cast<uint32_t>(k)] = std::sin(phi);
        // The kernel's length is not tied to n, so taps past its end get weight 0 instead of being
        // read.
        const bool tap = k < static_cast<int64_t>(kernel.Count());
        weights[static_cast<uint32_t>(k)] =
            (flags & kMotionEqualWeights) ? 1.0 : (tap ? static_cast<double>(kernel[static_cast<uint32_t>(k)]) : 0.0);
    }
    for (uint32_t c = 0; c < src.channels; ++c) {
        for (int64_t y = rows.y0; y < rows.y1; ++y) {
            T* out = dst.data + static_cast<size_t>(dst.stride) * y + c;
            const T* self = src.data + static_cast<size_t>(src.stride) * y + c;
            for (int64_t x = rows.x0; x < rows.x1; ++x) {
                const double dx = static_cast<double>(x) - fcx, dy = static_cast<double>(y) - fcy;
                const double r = std::sqrt(dx * dx + dy * dy);
                // The centre does not move under rotation, and R / r below would divide by zero.
                if (r == 0) {
                    out[x * ch] = self[x * ch];
                    continue;
                }
                // Arcs shorten towards the centre, so fewer taps cover them. With R = 100, r = 25
                // and n = 35 the stride is 4 and the taps are 0, 4, ... 32, nine in all.
                int64_t s = TruncCoord(R / r);
                // A stride of 0, as for a pixel farther out than R, would keep the tap loop from
                // advancing.
                if (s == 0) s = 1;
                // Capped at n - 1 so that the first and the last tap, the two ends of the arc, are
                // both still visited.
                if (s >= n) s = n - 1;
                double sumW = 0, sumWV = 0;
                for (int64_t k = 0; k < n; k += s) {
                    const uint32_t ki = static_cast<uint32_t>(k);
                    const int64_t xs = TruncCoord(fcx + dx * cosines[ki] - dy * sines[ki]);
                    const int64_t ys = TruncCoord(fcy + dx * sines[ki] + dy * cosines[ki]);
                    if (xs < 0 || xs >= w || ys < 0 || ys >= h) continue;
                    sumWV += weights[ki] * static_cast<double>(src.data[static_cast<size_t>(src.stride) * ys + xs * ch + c]);
                    sumW += weights[ki];
                }
                // With no weighted tap inside the image there is no mean to take, so the pixel
                // keeps its source sample.
                out[x * ch] = sumW > 0 ? FromMean<T>(std::trunc(sumWV / sumW)) : self[x * ch];
            }
        }
        if (!ReportChannel(c, src.channels)) return false;
    }
    return true;
}

template <typename T>
bool CPXImgMotionBlurT<T>::ZoomBlurBand(const CPXImgBufExternConst<T>& src, CPXImgBufExtern<T>& dst,
                                        double amount, int32_t cx, int32_t cy, uint32_t flags, const RECT* band) {
    if (!src.data || !dst.data) {
        error = PX_ERR_UNSUPPORTED;
        return false;
    }
    // The kernel is made whenever the weights are not all 1, also when
    // 0x800 asked for none: the weighting reads it.
    const bool equal = (flags & kMotionEqualWeights) != 0;
    PXArray<float> kernel;
    if (!equal) {
        MakeGaussianKernel(kZoomSigma, kernel);
        if (!kernel.Data()) {
            error = PX_ERR_OUTOFMEMORY;
            return false;
        }
    }
    // Middle index of the kernel. Only the part from here on is used, stretched over the length of
    // each ray.
    const int64_t half = kernel.Count() / 2;
    const int64_t w = src.width, h = src.height, ch = src.channels;
    const BandRows rows = RowsOf(dst, band);
    for (uint32_t c = 0; c < src.channels; ++c) {
        if (px::ChannelSelected(flags, c)) {
            for (int64_t y = rows.y0; y < rows.y1; ++y) {
                T* out = dst.data + static_cast<size_t>(dst.stride) * y + c;
                const T* self = src.data + static_cast<size_t>(src.stride) * y + c;
                for (int64_t x = rows.x0; x < rows.x1; ++x) {
                    // The ray's length is the pixel's distance from the centre, counted with the
                    // extra 1, times amount. With centre (100, 100), amount 0.5 and pixel (105,
                    // 107), bx = 3, by = 4 and d = 5, so five taps are taken.
                    const double bx = static_cast<double>(x - cx + 1) * amount;
                    const double by = static_cast<double>(y - cy + 1) * amount;
                    const double d = std::sqrt(bx * bx + by * by);
                    const int64_t n = TruncCoord(d);
                    // A ray shorter than one pixel has nothing to average; leaving here also keeps
                    // a zero d out of the divisions below.
                    if (n <= 0) {
                        out[x * ch] = self[x * ch];
                        continue;
                    }
                    // Unit direction, so each k moves one pixel, towards the centre when amount is
                    // positive. In the example above the steps are 0.6 and 0.8, and k = 2 reads
                    // 103.8 and 105.4, truncated to (103, 105).
                    const double ux = bx / d, uy = by / d;
                    double sum = 0, weightSum = 0;
                    for (int64_t k = 0; k < n; ++k) {
                        const int64_t px = TruncCoord(static_cast<double>(x) - static_cast<double>(k) * ux);
                        const int64_t py = TruncCoord(static_cast<double>(y) - static_cast<double>(k) * uy);
                        // The ray moves monotonically: once outside, it stays outside.
                        if (px < 0 || px >= w || py < 0 || py >= h) break;
                        // Since k < n <= d, k * half / d stays below half and the index below 2 *
                        // half, inside the kernel. With half = 50, d = 10.4 and k = 9 the index is
                        // 50 + 43 = 93.
                        const double wk =
                            equal ? 1.0
                                  : static_cast<double>(
                                        kernel[static_cast<uint32_t>(half + TruncCoord(static_cast<double>(k) * half / d))]);
                        sum += wk * static_cast<double>(src.data[static_cast<size_t>(src.stride) * py + px * ch + c]);
                        weightSum += wk;
                    }
                    // Testing sum also covers a ray with no tap inside, where weightSum is 0 and
                    // must not divide.
                    out[x * ch] = sum != 0 ? FromMean<T>(std::trunc(sum / weightSum)) : self[x * ch];
                }
            }
        }
        if (!ReportChannel(c, src.channels)) return false;
    }
    return true;
}

// The member templates are defined in this source file, so other sources can link only against the
// sample types instantiated here; a further type needs its own line.
template class CPXImgMotionBlurT<unsigned char>;
template class CPXImgMotionBlurT<unsigned short>;
