// The filter operation objects. An export picks the sample type from its
// flags (bits 0x600), makes the matching instance on its stack, calls one
// member (a filter body) and records the object's error word.
//
// CPXImgFilterT<T> (T = unsigned char, unsigned short, float, double): the
// window filters, convolution, blur and sharpen. Making it leaves the
// thread's operation depth as it was, so its bodies report progress only
// when they run inside an operation that holds the depth at 1 (an effect
// calling a filter); the convolution alone raises the depth for its own
// run and reports on a direct call.
//
// CPXImgMotionBlurT<T> (T = unsigned char, unsigned short): the object of
// the directional blurs; it holds the depth raised for its lifetime.
//
// Flags word of the bodies: bits 0 to 7 select channels (bit c channel c),
// 0x600 the sample type (read by the export), 0x100000 forbids the pool.
// Every body returns true on success; on failure `error` holds
// PX_ERR_BADARG, PX_ERR_OUTOFMEMORY or PX_ERR_CANCELLED.
#pragma once

#include <windows.h>

#include <cfloat>
#include <cstdint>
#include <limits>

#include "core/containers.h"
#include "core/img_buf.h"
#include "core/sample_type.h"
#include "core/thread_state.h"

// Kinds of CPXImgFilterT::Filter.
enum FilterKind : uint32_t {
    kFilterMean = 0,
    kFilterGeometricMean = 1,
    kFilterHarmonicMean = 2,
    kFilterPowerMean = 3,
    kFilterMidpoint = 4,
    kFilterMax = 5,
    kFilterMin = 6,
    kFilterKindCount = 7,
};

// Combination of the convolution's weighted sum S with the source sample v.
enum ConvolveMode : uint32_t {
    kConvolvePlain = 0,     // f * S (also every unknown mode)
    kConvolveBlend = 1,     // f * S + (1 - f) * v
    kConvolveSubtract = 2,  // v - f * S
};

template <typename T>
class CPXImgFilterT {
public:
    CPXImgFilterT();

    // The body of `kind` (table above): the power mean takes `order`, the
    // others ignore it. An unknown kind fails with PX_ERR_BADARG.
    bool Filter(const CPXImgBufExternConst<T>& src, CPXImgBufExtern<T>& dst, int32_t k, int32_t order, uint32_t kind,
                uint32_t flags);

    // Window filters over the k x k window centred on each selected sample
    // (edge samples repeated outside the image). dst has src's width, height
    // and channels and its own stride; dst may be src, and then each window
    // reads the rows above that were already replaced.
    bool MeanFilter(const CPXImgBufExternConst<T>& src, CPXImgBufExtern<T>& dst, int32_t k, uint32_t flags);
    bool GeometricMeanFilter(const CPXImgBufExternConst<T>& src, CPXImgBufExtern<T>& dst, int32_t k, uint32_t flags);
    bool HarmonicMeanFilter(const CPXImgBufExternConst<T>& src, CPXImgBufExtern<T>& dst, int32_t k, uint32_t flags);
    bool PowerMeanFilter(const CPXImgBufExternConst<T>& src, CPXImgBufExtern<T>& dst, int32_t k, int32_t order,
                         uint32_t flags);
    bool MidpointFilter(const CPXImgBufExternConst<T>& src, CPXImgBufExtern<T>& dst, int32_t k, uint32_t flags);
    bool MaxFilter(const CPXImgBufExternConst<T>& src, CPXImgBufExtern<T>& dst, int32_t k, uint32_t flags);
    bool MinFilter(const CPXImgBufExternConst<T>& src, CPXImgBufExtern<T>& dst, int32_t k, uint32_t flags);

    // Correlation with a kernelWidth x kernelHeight kernel of doubles (row by
    // row, both sizes odd), scaled by factor and combined by mode
    // (ConvolveMode). src and dst must differ. Raises the operation depth for
    // its run and reports progress after every row.
    bool Convolve(const T* src, T* dst, uint32_t width, uint32_t height, uint32_t channels, uint32_t srcStride,
                  uint32_t dstStride, int32_t kernelWidth, int32_t kernelHeight, const double* kernel, double factor,
                  uint32_t mode, uint32_t flags);

    // Mixes each selected sample with the mean of its k x k box:
    // trunc(a * mean + (1 - a) * v), a = strength clamped to [0, 1].
    // Integer samples only.
    bool Blur(const T* src, uint32_t width, uint32_t height, T* dst, uint32_t channels, uint32_t srcStride,
              uint32_t dstStride, int32_t windowSize, double strength, uint32_t flags);
    // Pushes each selected sample away from its box: trunc(v - s * (sum of
    // the window - k^2 * v)), clamped to [0, sampleMax]. Integer samples only.
    bool Sharpen(const T* src, uint32_t width, uint32_t height, T* dst, uint32_t channels, uint32_t srcStride,
                 uint32_t dstStride, int32_t windowSize, double strength, uint32_t flags);

    // Bilateral filter of the selected channels (8-bit and 16-bit samples;
    // other types fail with PX_ERR_UNSUPPORTED): each output sample is the
    // mean of the windowSize x windowSize window (an even size taken as the
    // next odd one) weighted by BilateralWeight of the distance from the
    // centre times BilateralWeight of the difference in value from the
    // centre sample, the centre's spatial weight multiplied by 20; results
    // are rounded. kind: 1 linear, 2 cosine, 3 box (all 0 beyond s), any
    // other a Gaussian of s. Flags: 0x100 the separable form (a row pass,
    // then a column pass); 0x400000 / 0x800000 let the full form's window
    // read up to windowSize / 2 rows above row 0 / below the last row,
    // which the caller guarantees exist in its buffer (the separable form
    // ignores both); 0x100000 forbids the pool. On the pool each selected
    // channel is one job, run with the caller's form and row bits, so the
    // result does not depend on the pool; a mask selecting no channel
    // succeeds and writes nothing. Progress only inside an operation at
    // depth 1 on the calling thread: (y, height) after each row of the full
    // form, (c, channels) after each channel of the separable one. src and
    // dst must be different buffers for the full form. PX_ERR_BADARG for a
    // NULL pointer, a zero size, stride, window size or s, channels outside
    // 1 .. 8, or a window larger than the image.
    bool BilateralFilter(const T* src, uint32_t width, uint32_t height, uint32_t channels, uint32_t srcStride, T* dst,
                         uint32_t dstStride, int32_t windowSize, int32_t kind, double s, uint32_t flags);
    bool BilateralFilter2D(const T* src, uint32_t width, uint32_t height, uint32_t srcStride, uint32_t channels,
                           T* dst, uint32_t dstStride, int32_t windowSize, int32_t kind, double s, uint32_t flags);
    bool BilateralFilterSeparable(const T* src, uint32_t width, uint32_t height, uint32_t srcStride,
                                  uint32_t channels, T* dst, uint32_t dstStride, int32_t windowSize, int32_t kind,
                                  double s, uint32_t flags);
    // The range table (2 * sampleMax + 2 entries; the weight of a
    // difference d at sampleMax + d) and the spatial table (k x k row by
    // row, or k for the separable form; k = 2h + 1). False without storage.
    bool MakeBilateralWeights(uint32_t h, double s, int32_t kind, PXArray<double>& range, PXArray<double>& spatial,
                              bool separable);

    // Medians (filters/median/). The majority of each k x k window of a
    // packed 1-bit image, most significant bit first (8-bit object only).
    bool MedianFilter1Bit(const BYTE* src, uint32_t width, uint32_t height, uint32_t srcStride, BYTE* dst,
                          uint32_t dstStride, uint32_t k, uint32_t flags);
    // The k x k window median of the selected channels (8-bit and 16-bit
    // objects); with a threshold, a blend toward the median by amount where
    // a sample differs from it by more than the threshold.
    bool DustAndScratches(const T* src, uint32_t width, uint32_t height, T* dst, uint32_t channels,
                          uint32_t srcStride, uint32_t dstStride, uint32_t k, uint32_t threshold, double amount,
                          uint32_t flags);

    T sampleMax;
    T sampleMin;  // numeric_limits<T>::min(): the smallest positive normal value for float and double
    uint32_t error;

private:
    template <typename Stat, typename... Extra>
    bool RunRingFilter(const CPXImgBufExternConst<T>& src, CPXImgBufExtern<T>& dst, int32_t k, uint32_t flags,
                       bool announceResize, Extra... extra);
    template <typename Finish>
    bool RunBoxSweep(const CPXImgBufExternConst<T>& src, CPXImgBufExtern<T>& dst, int32_t k, uint32_t flags,
                     bool announceResize, double strength);
    template <typename Stat>
    bool RunWindowArrayFilter(const CPXImgBufExternConst<T>& src, CPXImgBufExtern<T>& dst, int32_t k,
                              uint32_t flags, const Stat& stat);
    bool Fail(uint32_t code) {
        error = code;
        return false;
    }
};

// Kinds of the directional blurs (CPXImgMotionBlurT::Apply).
enum MotionBlurKind : uint32_t {
    kMotionBlurLinear = 0,
    kMotionBlurRadial = 1,
    kMotionBlurZoom = 2,
};

// Flags of the directional blurs besides the channel mask and 0x100000.
constexpr uint32_t kMotionZoomNoKernel = 0x800u;   // zoom: asked for no Gaussian kernel (it is made anyway unless 0x1000)
constexpr uint32_t kMotionEqualWeights = 0x1000u;  // every weight 1

template <typename T>
class CPXImgMotionBlurT {
public:
    CPXImgMotionBlurT() : error(0), callbackSet(HasProgressCallback() ? 1 : 0) {}

    // The three blurs (T = unsigned char, unsigned short). src and dst have
    // the same width, height and channels and their own strides; they must
    // be different buffers (PX_ERR_BADARG), and a NULL data pointer is
    // PX_ERR_UNSUPPORTED. The rows are split into bands on the worker pool
    // when the image is tall enough; each band reports (c, channels) after
    // each channel under the depth-1 rule (through the pool's relay on a
    // worker).
    //
    // Motion: each selected sample becomes the mean of the samples along
    // the line through it at `angle` (radians, x right, y down), weighted by
    // a Gaussian of `sigma` pixels along the line; taps outside the image
    // drop out.
    bool MotionBlur(const CPXImgBufExternConst<T>& src, CPXImgBufExtern<T>& dst, double angle, double sigma,
                    uint32_t flags);
    // Radial: every channel (no mask) becomes the Gaussian-weighted mean of
    // the samples on the arc of `angle` radians about (cx, cy) through the
    // pixel; quality (0.001 .. 1) sets the sample density. The centre
    // pixel, pixels none of whose samples fall inside the image, and every
    // pixel when the image lies within 1/sqrt(2) of the centre keep their
    // source values.
    bool RadialBlur(const CPXImgBufExternConst<T>& src, CPXImgBufExtern<T>& dst, double angle, double quality,
                    int32_t cx, int32_t cy, uint32_t flags);
    // Zoom: each selected sample becomes the weighted mean of the samples on
    // the ray toward (cx - 1, cy - 1) covering `amount` of the distance
    // (negative: away from it), weights falling off along the ray.
    bool ZoomBlur(const CPXImgBufExternConst<T>& src, CPXImgBufExtern<T>& dst, double amount, int32_t cx,
                  int32_t cy, uint32_t flags);

    // The driver: a, b, c are (angle, sigma, 0) for motion, (angle, 0,
    // quality) for radial and (0, 0, amount) for zoom.
    bool Apply(const CPXImgBufExternConst<T>& src, CPXImgBufExtern<T>& dst, double a, double b, double c, int32_t cx,
               int32_t cy, uint32_t kind, uint32_t flags);
    // One band of rows (NULL: the whole image).
    bool ApplyBand(const CPXImgBufExternConst<T>& src, CPXImgBufExtern<T>& dst, double a, double b, double c,
                   int32_t cx, int32_t cy, uint32_t kind, uint32_t flags, const RECT* band);
    bool MotionBlurBand(const CPXImgBufExternConst<T>& src, CPXImgBufExtern<T>& dst, double sigma, double angle,
                        uint32_t flags, const RECT* band);
    bool RadialBlurBand(const CPXImgBufExternConst<T>& src, CPXImgBufExtern<T>& dst, double angle, int32_t cx,
                        int32_t cy, double quality, uint32_t flags, const RECT* band);
    bool ZoomBlurBand(const CPXImgBufExternConst<T>& src, CPXImgBufExtern<T>& dst, double amount, int32_t cx,
                      int32_t cy, uint32_t flags, const RECT* band);

    uint32_t error;
    uint8_t callbackSet;

private:
    // The object of one band: it shares the caller's callbackSet and keeps
    // the depth as it is (the band runs inside the caller's operation, or as
    // the outermost operation of a pool worker).
    struct BandTag {};
    CPXImgMotionBlurT(BandTag, uint8_t set) : error(0), callbackSet(set) { depth_.Leave(); }
    bool ReportChannel(uint32_t c, uint32_t channels);

    OperationScope depth_;  // raised while the object lives
};
