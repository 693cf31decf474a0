/* filter exports. */
#ifndef PX6_FILTERS_H
#define PX6_FILTERS_H

#include "px6_base.h"

PX6_BEGIN_DECLS

/* Flags of the filter exports: bits 0 to 7 select channels (bit c for
   channel c), bits 0x600 the sample type (the stride counts samples of it),
   0x100000 forbids the worker pool. */
#define PX6_FILTER_SAMPLE_U8     0x000u
#define PX6_FILTER_SAMPLE_U16    0x200u
#define PX6_FILTER_SAMPLE_DOUBLE 0x400u
#define PX6_FILTER_SAMPLE_FLOAT  0x600u
#define PX6_FILTER_NO_THREADS    0x100000u

/* Kinds of px6_Filter. */
#define PX6_FILTER_MEAN           0u
#define PX6_FILTER_GEOMETRIC_MEAN 1u
#define PX6_FILTER_HARMONIC_MEAN  2u
#define PX6_FILTER_POWER_MEAN     3u
#define PX6_FILTER_MIDPOINT       4u
#define PX6_FILTER_MAXIMUM        5u
#define PX6_FILTER_MINIMUM        6u

/* Modes of px6_Convolve (S the weighted sum, f the factor, v the source
   sample); any other mode is plain. */
#define PX6_CONVOLVE_PLAIN    0u /* f * S */
#define PX6_CONVOLVE_BLEND    1u /* f * S + (1 - f) * v */
#define PX6_CONVOLVE_SUBTRACT 2u /* v - f * S */

/* Replaces every selected sample by a statistic (kind) of the
   windowSize x windowSize window around it; edge samples repeat outside the
   image. An even window size is taken as the next odd one, 0 as 1. order is
   the power mean's exponent (not 0). dst may be src: windows then read the
   rows above that were already replaced. All four sample types. */
PX6_API BOOL PX6_CALL px6_Filter(const void* src, DWORD width, DWORD height, DWORD channels, DWORD srcStride,
                                 void* dst, DWORD dstStride, INT windowSize, DWORD kind, INT order, DWORD flags);

/* Correlates the selected channels with a kernelWidth x kernelHeight kernel
   of doubles (row by row, both sizes odd), scales the sum by factor and
   combines it by mode; results are clamped to the sample range (integers
   truncated). src and dst must be different buffers. All four sample
   types; reports progress per row. */
PX6_API BOOL PX6_CALL px6_Convolve(const void* src, DWORD width, DWORD height, DWORD channels, DWORD srcStride,
                                   void* dst, DWORD dstStride, DWORD mode, double factor, const double* kernel,
                                   INT kernelWidth, INT kernelHeight, DWORD flags);

/* Mixes each selected sample with the mean of its box:
   trunc(a * mean + (1 - a) * v), a = strength clamped to [0, 1].
   8-bit samples, or 16-bit with flags 0x200 (other sample types are
   processed as bytes). */
PX6_API BOOL PX6_CALL px6_BlurImage(const void* src, DWORD width, DWORD height, DWORD channels, DWORD srcStride,
                                    void* dst, DWORD dstStride, INT windowSize, double strength, DWORD flags);

/* Pushes each selected sample away from the mean of its box by strength:
   v + strength * k^2 * (v - mean), clamped to the sample range. Sample
   types as px6_BlurImage. */
PX6_API BOOL PX6_CALL px6_SharpenImage(const void* src, DWORD width, DWORD height, DWORD channels, DWORD srcStride,
                                       void* dst, DWORD dstStride, INT windowSize, double strength, DWORD flags);

/* Threshold filter, in place, on the channels of flags bits 0..7. 8-bit
   (flags & 0x600 of 0 or 0x600) and 16-bit (0x200) samples below low become
   0, samples at or above high the maximum (bounds clamped to 256 / 65536);
   doubles (0x400) are clamped to [low, high]. PX_ERR_BADARG on NULL data,
   channels outside 1..8, a zero size or a short stride. */
PX6_API BOOL PX6_CALL px6_ThresholdFilter(void* data, DWORD width, DWORD height, DWORD channels, DWORD stride,
                                          DWORD low, DWORD high, DWORD flags);

/* Mean and population standard deviation of every selected channel (flags
   bits 0..7; sample type in 0x600), into caller arrays of `channels`
   doubles; means may be NULL for the deviation. */
PX6_API BOOL PX6_CALL px6_FindImageMean(const void* data, DWORD width, DWORD height, DWORD channels, DWORD stride,
                                        double* means, DWORD flags);
PX6_API BOOL PX6_CALL px6_FindImageStandardDeviation(const void* data, DWORD width, DWORD height, DWORD channels,
                                                     DWORD stride, double* deviations, double* means, DWORD flags);

/* ---- Blurs. */

/* Flags of px6_GaussianBlurImage besides the channel mask (bits 0 to 7):
   0x100 uses the sampled-kernel path whatever the size and sigma; 0x800
   makes that path truncate its results instead of rounding them. */
#define PX6_GAUSSIAN_KERNEL_PATH 0x100u
#define PX6_GAUSSIAN_TRUNCATE    0x800u

/* Gaussian blur of the selected channels with standard deviations sigmaX
   and sigmaY (in pixels). Images under 4 samples wide or high, and flag
   0x100, use a sampled kernel with sigmaX in both directions, whose results
   are whole numbers; sigmas above half the image use a recursive filter
   (row results pass through whole numbers; integer results are truncated);
   the others three box filters (integer samples rounded after every pass).
   dst may equal src except on the kernel path. 8-bit samples, or 16-bit
   with flags 0x200 (other sample types are processed as bytes, strides in
   bytes). Reports no progress on a direct call. */
PX6_API BOOL PX6_CALL px6_GaussianBlurImage(const void* src, DWORD width, DWORD height, DWORD channels,
                                            DWORD srcStride, void* dst, DWORD dstStride, double sigmaX,
                                            double sigmaY, DWORD flags);

/* Unsharp mask: blurs src into dst with px6_GaussianBlurImage's blur (sigma
   both ways, the whole flags word) and then sets every selected sample o
   with blurred value b to o + trunc((o - b) * amount), clamped, where
   |o - b| > threshold, else to o. src and dst must differ. Sample types as
   px6_GaussianBlurImage. Reports the blur's progress, then progress after
   every third row. */
PX6_API BOOL PX6_CALL px6_UnsharpMaskImage(const void* src, DWORD width, DWORD height, DWORD channels,
                                           DWORD srcStride, void* dst, DWORD dstStride, DWORD threshold,
                                           double amount, double sigma, DWORD flags);

/* Flags of the motion, radial and zoom blurs besides the channel mask and
   the sample type (8-bit, or 16-bit with 0x200; other types run as bytes). */
#define PX6_MOTION_EQUAL_WEIGHTS 0x1000u /* every weight 1 instead of a Gaussian */
#define PX6_ZOOM_NO_KERNEL       0x800u  /* kept for callers; the Gaussian is used unless 0x1000 */

/* Motion blur of the selected channels along the line at `angle` radians
   (x right, y down), Gaussian weights of `sigma` pixels along the line;
   taps outside the image drop out. src and dst must be different buffers
   (PX_ERR_BADARG); NULL data is PX_ERR_UNSUPPORTED. Banded on the worker
   pool for tall images; progress (channel, channels) per band. */
PX6_API BOOL PX6_CALL px6_MotionBlur(const void* src, DWORD width, DWORD height, DWORD channels, DWORD srcStride,
                                     void* dst, DWORD dstStride, double angle, double sigma, DWORD flags);

/* Radial (rotational) blur of every channel along the arc of `angle`
   radians about *centre (which may lie outside the image); quality 0.001
   .. 1 sets the density of the samples. The centre pixel and pixels with no
   sample inside the image keep their source values. centre NULL:
   PX_ERR_BADARG; otherwise as px6_MotionBlur. */
PX6_API BOOL PX6_CALL px6_RadialBlur(const void* src, DWORD width, DWORD height, DWORD channels, DWORD srcStride,
                                     void* dst, DWORD dstStride, double angle, double quality, const POINT* centre,
                                     DWORD flags);

/* Zoom blur of the selected channels along the ray toward (centre.x - 1,
   centre.y - 1), covering `amount` of the distance (negative amounts blur
   away from it). centre NULL: PX_ERR_BADARG; otherwise as px6_MotionBlur. */
PX6_API BOOL PX6_CALL px6_ZoomBlur(const void* src, DWORD width, DWORD height, DWORD channels, DWORD srcStride,
                                   void* dst, DWORD dstStride, double amount, const POINT* centre, DWORD flags);

/* Flags of px6_BilateralFilterImage besides the channel mask, the sample
   type (8-bit, or 16-bit with 0x200) and 0x100000. */
#define PX6_BILATERAL_SEPARABLE  0x100u    /* a row pass, then a column pass */
#define PX6_BILATERAL_ROWS_ABOVE 0x400000u /* full form: the window may read rows above row 0 */
#define PX6_BILATERAL_ROWS_BELOW 0x800000u /* full form: the window may read rows below the last row */

/* Kinds of the bilateral weight w(x) for a distance or difference x. */
#define PX6_BILATERAL_GAUSSIAN 0 /* exp(-x^2 / (2 s^2)); also every unknown kind */
#define PX6_BILATERAL_LINEAR   1 /* 1 - x / s up to s, then 0 */
#define PX6_BILATERAL_COSINE   2 /* cos(pi x / (2 s)) up to s, then 0 */
#define PX6_BILATERAL_BOX      3 /* 1 / s up to s, then 0 */

/* Edge-keeping smoothing of the selected channels: each sample becomes the
   mean of its windowSize x windowSize window (an even size taken as the
   next odd one) weighted by w(distance) * w(|difference from the centre|),
   the centre's spatial weight counted 20 times; results rounded. With
   0x400000 / 0x800000 the full form reads up to windowSize / 2 rows above
   row 0 / below the last row: the caller guarantees that its buffer holds
   them (src then points into a larger image). src and dst must differ for
   the full form. On the worker pool each selected channel is one job; a
   mask selecting no channel succeeds and writes nothing. PX_ERR_BADARG for
   a NULL pointer, a zero size, stride, window size or s, channels outside
   1 .. 8 or a window larger than the image. */
PX6_API BOOL PX6_CALL px6_BilateralFilterImage(const void* src, DWORD width, DWORD height, DWORD channels,
                                               DWORD srcStride, void* dst, DWORD dstStride, INT windowSize,
                                               INT kind, double s, DWORD flags);

/* ---- Noise, windows, adaptive sharpening and denoising, local statistics.
   The 8-bit/16-bit exports run 16-bit bodies with flags 0x200 and 8-bit
   bodies over the bytes for every other sample type; none reports progress
   on a direct call. */

/* Kinds of px6_AddNoise. */
#define PX6_NOISE_GAUSSIAN             0u /* sqrt(-2 variance ln u) cos(theta) + mean */
#define PX6_NOISE_NEGATIVE_EXPONENTIAL 1u /* -2 sqrt(variance / 2) ln u */
#define PX6_NOISE_RAYLEIGH             2u /* sqrt(-2 * 2.3299 variance ln u) */
#define PX6_NOISE_UNIFORM              3u /* mean +- sqrt(3 variance), evenly */

/* Adds random noise of `kind` to the selected channels in place, drawn from
   the calling thread's generator: mono non-zero draws one value per pixel
   for all its selected channels, 0 one value per selected sample. Sums are
   truncated and limited to the sample range. Errors are recorded under
   "px6_AddGaussianNoise". PX_ERR_BADARG for an unknown kind, NULL data,
   channels outside 1 .. 8, a zero size or a negative variance. */
PX6_API BOOL PX6_CALL px6_AddNoise(void* data, DWORD width, DWORD height, DWORD channels, DWORD stride, DWORD kind,
                                   double variance, double mean, DWORD mono, DWORD flags);

/* Kinds of px6_ApplyWindow. */
#define PX6_WINDOW_HAMMING          0u
#define PX6_WINDOW_HANN             1u
#define PX6_WINDOW_EXACT_BLACKMAN   2u
#define PX6_WINDOW_NUTTALL          3u
#define PX6_WINDOW_BLACKMAN_NUTTALL 4u
#define PX6_WINDOW_BLACKMAN_HARRIS  5u

/* Multiplies every selected sample (bit c mod 32 of flags selects channel c;
   any channel count from 1) in place by w(x) * w(y), the window of `kind`
   along the row and the column, truncated; an axis of one sample has the
   weight 1. PX_ERR_BADARG for an unknown kind, NULL data or a zero size or
   channel count. */
PX6_API BOOL PX6_CALL px6_ApplyWindow(void* data, DWORD width, DWORD height, DWORD channels, DWORD stride,
                                      DWORD kind, DWORD flags);

/* Modes of px6_AdaptiveUnsharpMask: the neighbours compared. */
#define PX6_ADAPTIVE_TWO_DIRECTIONS   0u /* left, right */
#define PX6_ADAPTIVE_FOUR_DIRECTIONS  1u /* and top, bottom */
#define PX6_ADAPTIVE_EIGHT_DIRECTIONS 2u /* and the diagonals at half weight */
#define PX6_ADAPTIVE_SKIP_CHANNEL3    0x4u

/* Sharpens by the local Laplacian: e = the sum of the differences between a
   sample and its neighbours in the mode's directions; where |e| > threshold
   the sample becomes src + trunc(e * amount), limited to the sample range,
   else src. Flags 0x4 leave channel 3 out of the final step. PX_ERR_BADARG
   for NULL pointers, a zero size or channel count, an unknown mode, or
   mode 0 with src equal to dst (it uses dst as scratch). */
PX6_API BOOL PX6_CALL px6_AdaptiveUnsharpMask(const void* src, DWORD width, DWORD height, DWORD channels,
                                              DWORD srcStride, void* dst, DWORD dstStride, DWORD threshold,
                                              double amount, DWORD mode, DWORD flags);

/* Double-window modified trimmed mean: each selected sample becomes the mean
   of the samples of its 5 x 5 window within a * b of the median of its
   3 x 3 window. The two outer rows and columns are not written (nor is
   anything for images under 5 rows). PX_ERR_BADARG for NULL pointers,
   channels outside 1 .. 8, a zero size or a negative a * b. */
PX6_API BOOL PX6_CALL px6_AdaptiveDWMTMFilter(const void* src, DWORD width, DWORD height, DWORD channels,
                                              DWORD srcStride, void* dst, DWORD dstStride, double a, double b,
                                              DWORD flags);

/* The a trous wavelet transform of a one-channel image: planes[0 .. levels
   - 1] receive the detail planes of scales 0 .. levels - 1 and
   planes[levels] the residual. 8-bit samples (details stored as 127 +
   detail, limited), or float with flags 0x600 (every other sample type runs
   the 8-bit body). PX_ERR_BADARG for NULL pointers (any of the levels + 1
   planes included), levels outside 1 .. 7 or an image smaller than 2^levels
   on either side. */
PX6_API BOOL PX6_CALL px6_MultiscaleDecompose(const void* src, DWORD width, DWORD height, DWORD srcStride,
                                              DWORD levels, void** planes, DWORD planeStride, DWORD flags);

/* dst = the sum of the count planes (less 127 (count - 1) for 8-bit planes,
   limited). PX_ERR_BADARG for NULL pointers (any plane included) or count
   0. Sample types as px6_MultiscaleDecompose. */
PX6_API BOOL PX6_CALL px6_MultiscaleRecompose(void* const* planes, DWORD width, DWORD height, DWORD planeStride,
                                              DWORD count, void* dst, DWORD dstStride, DWORD flags);

/* Soft-threshold denoise over seven scales of the a trous transform, the
   threshold of scale j being noise 0.8002 exp(-2.5 decay (sqrt(j + 1) - 1)).
   Channels 0 or 1: one plane; 2 to 5: each selected channel, the others
   copied. PX_ERR_BADARG for NULL pointers, more than 5 channels or a side
   under 128. Sample types as px6_MultiscaleDecompose. */
PX6_API BOOL PX6_CALL px6_MultiscaleDenoise(const void* src, DWORD width, DWORD height, DWORD channels,
                                            DWORD srcStride, void* dst, DWORD dstStride, double noise, double decay,
                                            DWORD flags);

#define PX6_LOCAL_STATISTICS_DARK 0x100u /* the mean test is mL <= meanFactor * global mean */

/* Multiplies by gain (limited to the sample range) each selected sample whose
   k x k neighbourhood has mean mL >= meanFactor * globalMeans[c] (<= with
   0x100) and deviation within lowDeviationFactor .. highDeviationFactor
   times globalDeviations[c]; other selected samples are copied. An even k is
   taken as k + 1. PX_ERR_BADARG for NULL pointers, channels outside 1 .. 8
   or a zero size. */
PX6_API BOOL PX6_CALL px6_LocalHistogramEnhancement(const void* src, DWORD width, DWORD height, DWORD channels,
                                                    DWORD srcStride, void* dst, DWORD dstStride, DWORD k,
                                                    const double* globalMeans, const double* globalDeviations,
                                                    double meanFactor, double lowDeviationFactor,
                                                    double highDeviationFactor, double gain, DWORD flags);

PX6_END_DECLS

#endif
