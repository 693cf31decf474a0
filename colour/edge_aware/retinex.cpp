/*
 * Evens out the lighting of a one-channel image by working on logarithms, where dividing by the
 * illumination becomes a subtraction. MultiScaleRetinex stands alone: it sums the log ratios to
 * three blurs, scales them and stretches the result around its mean. The class runs a fixed
 * sequence over three planes: p0_ takes the log image, a filter writes the illumination to p1_,
 * p0_ is turned into the reflectance in place, a second filter writes its smoothed form to p2_,
 * and p1_ and p2_ are recombined. Each step relies on the plane left by the one before, so their
 * order cannot change.
 */
#include "colour/edge_aware/retinex.h"

#include <cmath>
#include <type_traits>

#include "colour/edge_aware/cross_bilateral.h"
#include "colour/edge_aware/guided_filter.h"
#include "core/thread_state.h"
#include "filters/gaussian_blur.h"
#include "filters/image_stats.h"
#include "px6/px6_errors.h"

namespace px {

namespace {

template <typename T>
bool UsablePair(const CPXImgBufBase<T>* src, CPXImgBufBase<T>* dst) {
    return src && dst && src->channels == 1 && dst->channels == 1 && src->ConstData() && dst->Data() &&
           src->width == dst->width && src->height == dst->height && src->width && src->height;
}

// Samples as the logarithms see them: negative float and double samples
// count as 0 (their logarithm is not a number).
template <typename T>
inline double NonNegative(T v) {
    const double d = static_cast<double>(v);
    // A NaN fails the comparison and so counts as 0 too.
    return d > 0.0 ? d : 0.0;
}

// The clamp comes before the cast because converting a double outside the range of an integer type
// is undefined. Integer types lose the fraction: 127.9 is stored as 127.
template <typename T>
inline T StoreClamped(double v) {
    const double c = v >= 255.0 ? 255.0 : (v > 0.0 ? v : 0.0);  // NaN becomes 0
    return static_cast<T>(c);
}

}  // namespace

// dst is written only in the last loop, after src has been read for the last time, so the two may
// be one image and an error leaves dst unchanged.
template <typename T>
uint32_t MultiScaleRetinex(const CPXImgBufBase<T>* src, CPXImgBufBase<T>* dst, double gain, double spread,
                           double offset, double alpha, uint32_t /*flags*/) {
    if (!UsablePair(src, dst) || !(alpha > 0.0)) return PX_ERR_BADARG;
    const uint32_t w = src->width, h = src->height;
    CPXImgBuf<double> r(w, h, 1);
    CPXImgBuf<T> blurred(w, h, 1);
    if (!r.Data() || !blurred.Data()) return PX_ERR_OUTOFMEMORY;
    std::fill(r.Data(), r.Data() + size_t{w} * h, 0.0);
    const double sigmas[3] = {3.0, 15.0, 80.0};
    for (double sigma : sigmas) {
        CPXGaussianBlur blur;
        // A blur that fails without a code of its own is reported as a bad argument, so that a
        // failure never returns 0.
        if (!blur.Blur<T>(src->ConstData(), w, h, 1, src->stride, blurred.Data(), blurred.stride, sigma, sigma, 1))
            return blur.error ? blur.error : PX_ERR_BADARG;
        for (uint32_t y = 0; y < h; ++y) {
            const T* s = src->ConstRow(y);
            const T* g = blurred.ConstRow(y);
            double* o = r.Row(y);
            // Adding 1 keeps the logarithm of a zero sample finite. A sample of 99 whose blur is
            // 49 adds (ln 100 - ln 50) / 3, about 0.231; a sample equal to its blur adds nothing.
            for (uint32_t x = 0; x < w; ++x)
                o[x] += (std::log(NonNegative(s[x]) + 1.0) - std::log(NonNegative(g[x]) + 1.0)) * (1.0 / 3.0);
        }
    }
    for (uint32_t y = 0; y < h; ++y) {
        const T* s = src->ConstRow(y);
        double* o = r.Row(y);
        for (uint32_t x = 0; x < w; ++x) {
            const double i1 = NonNegative(s[x]) + 1.0;
            // The bracket comes to ln(alpha) for each pixel, up to rounding. An alpha of 1 makes
            // it 0 and leaves only the offset.
            o[x] = (std::log(alpha * i1) - std::log(i1)) * o[x] * gain + offset;
        }
    }
    double sigma = 0.0, mean = 0.0;
    {
        // Nested, so that the statistics report no progress of their own.
        OperationScope nested;
        OperationStatus st;
        if (!ComputeChannelStdDev<double>(r.Data(), w, h, 1, r.stride, &sigma, &mean, 1, st)) return st.error;
    }
    const double low = mean - spread * sigma;
    // The span from mean - spread * sigma to mean + spread * sigma is mapped to 0..255. With mean
    // 0, sigma 1 and spread 2, low is -2 and range 4, so a value of 0 becomes 127.5. A range of 0
    // is replaced by 1 to avoid dividing by zero; values equal to the mean then become 0.
    double range = 2.0 * spread * sigma;
    if (range == 0.0) range = 1.0;
    for (uint32_t y = 0; y < h; ++y) {
        const double* o = r.ConstRow(y);
        T* d = dst->Row(y);
        for (uint32_t x = 0; x < w; ++x) d[x] = StoreClamped<T>((o[x] - low) / range * 255.0);
    }
    return 0;
}

CPXRetinexFilter::~CPXRetinexFilter() {
    p2_.Release();
    p1_.Release();
    p0_.Release();
}

// Planes of an earlier run are released first, so one object can take images of different sizes.
// Either all three planes are there afterwards or none is.
bool CPXRetinexFilter::AllocatePlanes(uint32_t width, uint32_t height) {
    ReleasePlanes();
    if (!p1_.Allocate(width, height, 1) || !p0_.Allocate(width, height, 1) || !p2_.Allocate(width, height, 1) ||
        !p0_.Data() || !p1_.Data() || !p2_.Data()) {
        ReleasePlanes();
        error = PX_ERR_OUTOFMEMORY;
        return false;
    }
    return true;
}

void CPXRetinexFilter::ReleasePlanes() {
    p0_.Release();
    p1_.Release();
    p2_.Release();
}

// p0_ must already have the size of src. A sample of 0 gets the logarithm 0, the same as a sample
// of 1, since ln 0 is minus infinity and would spread through the filters.
template <typename T>
void CPXRetinexFilter::LoadLogPlane(const CPXImgBufBase<T>* src) {
    for (uint32_t y = 0; y < src->height; ++y) {
        const T* s = src->ConstRow(y);
        double* p = p0_.Row(y);
        for (uint32_t x = 0; x < src->width; ++x) {
            const double v = NonNegative(s[x]);
            p[x] = v == 0.0 ? 0.0 : std::log(v);
        }
    }
}

// Overwrites the log image in p0_, so it may run only once per image, after p1_ is filled. Adding
// ln 255 brings the quotient back to the 0..255 scale: a sample of 100 under an illumination of
// 200 becomes ln(255 * 100 / 200) = ln 127.5.
void CPXRetinexFilter::ExtractReflectance() {
    const double ln255 = std::log(255.0);
    for (uint32_t y = 0; y < p0_.height; ++y) {
        double* p = p0_.Row(y);
        const double* l = p1_.ConstRow(y);
        for (uint32_t x = 0; x < p0_.width; ++x) p[x] = p[x] - l[x] + ln255;
    }
}

// Computes R * (L / 255)^(1 / gamma) in logarithms, for reflectance R and illumination L. With R =
// 127.5 and L = 200, gamma 1 gives back 100 and gamma 2 gives about 112.9, so a gamma above 1
// lifts dark areas.
template <typename T>
void CPXRetinexFilter::WriteOutput(CPXImgBufBase<T>* dst, double gamma) {
    const double ln255 = std::log(255.0);
    for (uint32_t y = 0; y < dst->height; ++y) {
        const double* r = p2_.ConstRow(y);
        const double* l = p1_.ConstRow(y);
        T* d = dst->Row(y);
        for (uint32_t x = 0; x < dst->width; ++x)
            d[x] = StoreClamped<T>(std::exp(r[x] - ln255 + l[x] / gamma + (1.0 - 1.0 / gamma) * ln255));
    }
}

template <typename T>
bool CPXRetinexFilter::Prepare(const CPXImgBufBase<T>* src, CPXImgBufBase<T>* dst, double gamma) {
    // A gamma of 0 leaves the recombination undefined.
    if (!UsablePair(src, dst) || gamma == 0.0 || !(gamma == gamma)) {
        error = PX_ERR_BADARG;
        return false;
    }
    if (!AllocatePlanes(src->width, src->height)) return false;
    LoadLogPlane(src);
    return true;
}

// dst is written only by the last step, so a failure leaves it unchanged. The filter calls set
// error, also to 0 on success, which clears the code of an earlier run. The planes stay allocated
// until the next run, ReleasePlanes or the destructor.
template <typename T>
bool CPXRetinexFilter::GuidedRetinex(const CPXImgBufBase<T>* src, CPXImgBufBase<T>* dst, int32_t radius,
                                     double eps, double gamma) {
    if (!Prepare(src, dst, gamma)) return false;
    if (!ApplyGuidedFilter<double>(p0_, p0_, p1_, radius, eps, error)) return false;
    ExtractReflectance();
    if (!ApplyGuidedFilter<double>(p0_, p0_, p2_, radius, eps, error)) return false;
    WriteOutput(dst, gamma);
    return true;
}

template <typename T>
bool CPXRetinexFilter::BilateralRetinex(const CPXImgBufBase<T>* src, CPXImgBufBase<T>* dst, double sigmaS1,
                                        double sigmaR1, double sigmaS2, double sigmaR2, double gamma) {
    if (!Prepare(src, dst, gamma)) return false;
    // The planes already hold logarithms, so both scales are 1 and sigmaR1 is a log distance,
    // where 0.69 is about a factor of two. The clamp to 0..1 stays off because the logarithms
    // reach ln 255, about 5.54.
    if ((error = CrossBilateralFilter<double>(p0_, p0_, p1_, sigmaS1, sigmaR1, 1.0, 1.0, true, false)) != 0)
        return false;
    ExtractReflectance();
    if ((error = CrossBilateralFilter<double>(p0_, p0_, p2_, sigmaS2, sigmaR2, 1.0, 1.0, false, false)) != 0)
        return false;
    WriteOutput(dst, gamma);
    return true;
}

#define PX_RETINEX_INSTANTIATE(T)                                                                                 \
    template uint32_t MultiScaleRetinex<T>(const CPXImgBufBase<T>*, CPXImgBufBase<T>*, double, double, double,   \
                                           double, uint32_t);                                                    \
    template bool CPXRetinexFilter::GuidedRetinex<T>(const CPXImgBufBase<T>*, CPXImgBufBase<T>*, int32_t, double, \
                                                     double);                                                    \
    template bool CPXRetinexFilter::BilateralRetinex<T>(const CPXImgBufBase<T>*, CPXImgBufBase<T>*, double,      \
                                                        double, double, double, double);
PX_RETINEX_INSTANTIATE(unsigned char)
PX_RETINEX_INSTANTIATE(float)
PX_RETINEX_INSTANTIATE(double)
#undef PX_RETINEX_INSTANTIATE

}  // namespace px
