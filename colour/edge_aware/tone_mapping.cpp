/*
 * Compresses the brightness range of an RGB image in one pass through a chain of work planes.
 * Intensity and its logarithm are taken from the source, the guided filter splits the logarithm
 * into base and detail, a scaled base and the untouched detail give a new intensity, and the ratio
 * of new to old intensity scales the three channels. Planes are released as soon as the next stage
 * no longer reads them, which keeps the peak memory down. The destination is written last, after
 * the source has been read for the last time.
 */
#include "colour/edge_aware/tone_mapping.h"

#include <cmath>

#include "colour/edge_aware/cross_bilateral.h"
#include "colour/edge_aware/guided_filter.h"
#include "px6/px6_errors.h"

namespace px {

namespace {

// The factor 1 / ln 10 is computed once for each F, on the first call. v must be above 0, which
// the callers ensure.
template <typename F>
F Log10(F v) {
    static const F kInvLn10 = static_cast<F>(1.0 / std::log(10.0));
    return std::log(v) * kInvLn10;
}

template <typename F>
using Plane = CPXImgBuf<F>;

template <typename F>
bool NewPlane(Plane<F>& p, uint32_t w, uint32_t h, uint32_t channels = 1) {
    return p.Allocate(w, h, channels) && p.Data();
}

}  // namespace

template <typename S, typename F>
bool ToneMapRGB(const CPXImgBufBase<S>& source, CPXImgBufBase<unsigned char>& destination, double contrast,
                int32_t radius, double epsilon, uint32_t& error) {
    const auto fail = [&](uint32_t code) {
        error = code;
        return false;
    };
    if (source.channels != 3 || destination.channels != 3 || !source.ConstData() || !destination.Data() ||
        destination.width != source.width || destination.height != source.height)
        return fail(PX_ERR_BADARG);
    if (!(contrast > 0.0) || radius < 0) return fail(PX_ERR_BADARG);
    const uint32_t w = source.width, h = source.height;
    if (!w || !h) return fail(PX_ERR_BADARG);
    // Epsilon is brought into 0..1 and the radius raised to at least 2, so radii 0, 1 and 2 all
    // use a window of 5 by 5.
    epsilon = epsilon < 0.0 ? 0.0 : (epsilon > 1.0 ? 1.0 : epsilon);
    if (radius <= 2) radius = 2;

    // Intensity and its logarithm.
    Plane<F> intensity, logI;
    if (!NewPlane(intensity, w, h) || !NewPlane(logI, w, h)) return fail(PX_ERR_OUTOFMEMORY);
    for (uint32_t y = 0; y < h; ++y) {
        const S* s = source.ConstRow(y);
        F* i = intensity.Row(y);
        F* l = logI.Row(y);
        for (uint32_t x = 0; x < w; ++x, s += 3) {
            // The weights 20, 40 and 1 add up to 61, so a gray pixel keeps its value; (100, 50,
            // 10) gives 4010 / 61, about 65.7.
            const F v = (F(20) * s[0] + F(40) * s[1] + F(s[2])) / F(61);
            i[x] = v;
            // Black gets the logarithm 0, the same as an intensity of 1. The smallest intensity
            // above 0 is 1 / 61, so logarithms go down to about -1.79.
            l[x] = v > F(0) ? Log10(v) : F(0);
        }
    }
    // Base and detail layers.
    Plane<F> base;
    if (!NewPlane(base, w, h)) return fail(PX_ERR_OUTOFMEMORY);
    if (!ApplyGuidedFilter<F>(logI, logI, base, radius, epsilon, error)) return false;
    Plane<F> detail;
    if (!NewPlane(detail, w, h)) return fail(PX_ERR_OUTOFMEMORY);
    for (uint32_t y = 0; y < h; ++y) {
        const F* l = logI.ConstRow(y);
        const F* b = base.ConstRow(y);
        F* d = detail.Row(y);
        for (uint32_t x = 0; x < w; ++x) d[x] = l[x] - b[x];
    }
    logI.Release();
    // base has one channel, so both values are replaced by the call below.
    F minB = F(0), maxB = F(0);
    FindPlaneMinMax(base, minB, maxB);
    // A flat base layer (a uniform image) has nothing to compress.
    const F range = maxB - minB;
    // A contrast of 10 and a base range of 4 give 1 / 2, so the base then spans 2 decades instead
    // of 4. With a factor of 0 the base drops out and only the detail shapes the new intensity.
    const F factor = range > F(0) ? Log10(static_cast<F>(contrast)) / std::sqrt(range) : F(0);
    // The new intensity, taken relative to the brightest base level:
    // 10^(B * factor + D) / 10^(maxB * factor) = 10^((B - maxB) * factor + D).
    // The two powers apart overflow (inf / inf) when the base's range is
    // small and the factor large, as in a nearly uniform image whose range
    // is rounding noise; the quotient never does.
    Plane<F> compressed;
    if (!NewPlane(compressed, w, h)) return fail(PX_ERR_OUTOFMEMORY);
    for (uint32_t y = 0; y < h; ++y) {
        const F* b = base.ConstRow(y);
        const F* d = detail.ConstRow(y);
        F* n = compressed.Row(y);
        // The brightest base level without detail gives 1. A base 2 below it, with factor 0.5 and
        // detail 0.1, gives 10^-0.9, about 0.126.
        for (uint32_t x = 0; x < w; ++x) n[x] = std::pow(F(10), (b[x] - maxB) * factor + d[x]);
    }
    base.Release();
    detail.Release();
    // The colour rescaled by the new intensity.
    Plane<F> colour;
    if (!NewPlane(colour, w, h, 3)) return fail(PX_ERR_OUTOFMEMORY);
    for (uint32_t y = 0; y < h; ++y) {
        const S* s = source.ConstRow(y);
        const F* i = intensity.ConstRow(y);
        const F* n = compressed.ConstRow(y);
        F* c = colour.Row(y);
        for (uint32_t x = 0; x < w; ++x) {
            // An intensity of 0 means that all three samples are 0, so the ratio 0 only avoids
            // dividing by zero. One ratio for all channels keeps their proportions.
            const F ratio = i[x] == F(0) ? F(0) : n[x] / i[x];
            for (uint32_t k = 0; k < 3; ++k) c[3 * x + k] = F(s[3 * x + k]) * ratio;
        }
    }
    // Display encoding (the normalisation to the brightest level is in N).
    const F gamma = static_cast<F>(1.0 / 2.2);
    for (uint32_t y = 0; y < h; ++y) {
        const F* c = colour.ConstRow(y);
        unsigned char* d = destination.Row(y);
        for (uint32_t k = 0; k < 3 * w; ++k) {
            // A value of 0.5 becomes 255 * 0.5^(1 / 2.2), about 186.1, and is stored as 186.
            // Channels can exceed 1 where the detail is positive or a channel is well above its
            // pixel's intensity, as in pure blue; these are held at 255.
            const F v = F(255) * std::pow(c[k], gamma);
            d[k] = static_cast<unsigned char>(v >= F(255) ? F(255) : (v > F(0) ? v : F(0)));
        }
    }
    error = 0;
    return true;
}

// Only these four pairs of source type and work precision can be linked.
template bool ToneMapRGB<unsigned char, float>(const CPXImgBufBase<unsigned char>&, CPXImgBufBase<unsigned char>&,
                                               double, int32_t, double, uint32_t&);
template bool ToneMapRGB<unsigned char, double>(const CPXImgBufBase<unsigned char>&, CPXImgBufBase<unsigned char>&,
                                                double, int32_t, double, uint32_t&);
template bool ToneMapRGB<unsigned short, float>(const CPXImgBufBase<unsigned short>&, CPXImgBufBase<unsigned char>&,
                                                double, int32_t, double, uint32_t&);
template bool ToneMapRGB<unsigned short, double>(const CPXImgBufBase<unsigned short>&,
                                                 CPXImgBufBase<unsigned char>&, double, int32_t, double, uint32_t&);

}  // namespace px
