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

/* ---- Morphology ----
   1-bit images: rows of packed bits, pixel x in bit 7 - (x mod 8) of byte
   x / 8, a set bit is foreground; strides in bytes. Elements: elemW x elemH
   INTs row by row, both sizes odd and at least 1, entry (i, j) standing for
   the offset (i - elemW / 2, j - elemH / 2) (not mirrored). Dilation counts
   the entries equal to 1, erosion the entries that are not 0; pixels
   outside the image read the nearest edge pixel. Dilation and erosion write
   only the width bits of each destination row. Flags: 0x100000 forbids the
   worker pool. PX_ERR_BADARG for NULL pointers, a zero size, an even or
   non-positive element size, or (composite operations) a row of
   (width + 7) / 8 bytes that does not fit a stride. */
PX6_API BOOL PX6_CALL px6_MorphoDilation1Bit(const BYTE* src, DWORD width, DWORD height, DWORD srcStride, BYTE* dst,
                                             DWORD dstStride, const INT* element, INT elemW, INT elemH,
                                             DWORD flags);
PX6_API BOOL PX6_CALL px6_MorphoErosion1Bit(const BYTE* src, DWORD width, DWORD height, DWORD srcStride, BYTE* dst,
                                            DWORD dstStride, const INT* element, INT elemW, INT elemH, DWORD flags);
/* Erosion then dilation; dilation then erosion. */
PX6_API BOOL PX6_CALL px6_MorphoOpen1Bit(const BYTE* src, DWORD width, DWORD height, DWORD srcStride, BYTE* dst,
                                         DWORD dstStride, const INT* element, INT elemW, INT elemH, DWORD flags);
PX6_API BOOL PX6_CALL px6_MorphoClose1Bit(const BYTE* src, DWORD width, DWORD height, DWORD srcStride, BYTE* dst,
                                          DWORD dstStride, const INT* element, INT elemW, INT elemH, DWORD flags);
/* src AND NOT erosion(src). */
PX6_API BOOL PX6_CALL px6_MorphoBoundaryExtraction1Bit(const BYTE* src, DWORD width, DWORD height, DWORD srcStride,
                                                       BYTE* dst, DWORD dstStride, const INT* element, INT elemW,
                                                       INT elemH, DWORD flags);
/* erosion(src, hit) AND erosion(NOT src, miss), written over whole bytes of
   each row (the bits after width become 0). */
PX6_API BOOL PX6_CALL px6_MorphoHitOrMiss1Bit(const BYTE* src, DWORD width, DWORD height, DWORD srcStride,
                                              BYTE* dst, DWORD dstStride, const INT* hitElement, INT hitW, INT hitH,
                                              const INT* missElement, INT missW, INT missH, DWORD flags);
/* Removes the hit-or-miss matches of each element pair in turn, pass after
   pass, until a pass changes nothing or maxPasses have run. The lists hold
   `pairs` square elements each (hitSize^2 and missSize^2 entries), one
   after the other; all images share the one stride. No pairs copies src to
   dst; maxPasses 0 leaves dst as it is. */
PX6_API BOOL PX6_CALL px6_MorphoThinning1Bit(const BYTE* src, DWORD width, DWORD height, DWORD stride, BYTE* dst,
                                             const INT* hitElements, INT hitSize, const INT* missElements,
                                             INT missSize, DWORD pairs, DWORD maxPasses, DWORD flags);
/* dst = rowA AND rowB over the first width pixels; the other bits of the
   last byte keep their values. */
PX6_API BOOL PX6_CALL px6_IntersectRow1Bit(const BYTE* rowA, const BYTE* rowB, BYTE* dst, DWORD width);

/* Gray morphology of 8-bit one-channel images with a size x size element
   (size odd, at least 1). Flags: PX6_MORPHO_FLAT makes the element flat
   (its non-zero entries belong to it); without it the element is additive
   (every entry belongs, its value added by dilation and subtracted by
   erosion, results kept in 0 .. 255). PX6_MORPHO_TOPHAT_CLOSING makes the
   top-hat closing - src instead of src - opening. 0x100000 forbids the
   worker pool. Edges are repeated. PX_ERR_BADARG for NULL pointers, a zero
   size or an even or non-positive element size. */
#define PX6_MORPHO_FLAT           0x1u
#define PX6_MORPHO_TOPHAT_CLOSING 0x2u
PX6_API BOOL PX6_CALL px6_MorphoDilationGray(const BYTE* src, DWORD width, DWORD height, DWORD srcStride,
                                             const INT* element, INT size, BYTE* dst, DWORD dstStride, DWORD flags);
PX6_API BOOL PX6_CALL px6_MorphoErosionGray(const BYTE* src, DWORD width, DWORD height, DWORD srcStride,
                                            const INT* element, INT size, BYTE* dst, DWORD dstStride, DWORD flags);
PX6_API BOOL PX6_CALL px6_OpenGray(const BYTE* src, DWORD width, DWORD height, DWORD srcStride, const INT* element,
                                   INT size, BYTE* dst, DWORD dstStride, DWORD flags);
PX6_API BOOL PX6_CALL px6_CloseGray(const BYTE* src, DWORD width, DWORD height, DWORD srcStride, const INT* element,
                                    INT size, BYTE* dst, DWORD dstStride, DWORD flags);
/* dilation - erosion, at least 0. */
PX6_API BOOL PX6_CALL px6_MorphoGradientGray(const BYTE* src, DWORD width, DWORD height, DWORD srcStride,
                                             const INT* element, INT size, BYTE* dst, DWORD dstStride, DWORD flags);
PX6_API BOOL PX6_CALL px6_TophatGray(const BYTE* src, DWORD width, DWORD height, DWORD srcStride, const INT* element,
                                     INT size, BYTE* dst, DWORD dstStride, DWORD flags);

/* ---- Edges ---- */

/* Flags of px6_SobelFilter besides the channel mask (bits 0-7), the sample
   type (0x600: 0 u8 in / u16 out, 0x200 u16 in / u32 out, 0x600 float in /
   float out, 0x400 double in / double out) and 0x100000. */
#define PX6_SOBEL_COLOUR 0x100u /* one magnitude per pixel from the mean gradient of channels 0-2 */

/* Sobel gradient magnitude sqrt(gx^2 + gy^2) of the 3 x 3 differences,
   edge samples repeated outside the image (an image one pixel wide or high
   has gradient 0 across it). Plain form: one magnitude per selected channel
   at dst[y * dstStride + x * channels + c], unselected channels left as
   they are. With PX6_SOBEL_COLOUR: the gradients of channels 0, 1 and 2
   summed and divided by 3 (truncated for integer samples), one sample per
   pixel at dst[y * dstStride + x]; needs 3 or 4 channels and 3 x 3 pixels.
   Integer magnitudes are truncated and clamped to the output type, float
   ones clamped to FLT_MAX. Strides count samples of the input and output
   types. PX_ERR_BADARG for NULL pointers, a zero size or channels outside
   1 .. 8. */
PX6_API BOOL PX6_CALL px6_SobelFilter(const void* src, DWORD width, DWORD height, DWORD channels, DWORD srcStride,
                                      void* dst, DWORD dstStride, DWORD flags);

/* Flag of px6_CannyEdgeDetector. */
#define PX6_CANNY_GAUSSIAN_BLUR 0x1u /* smooth with the library's Gaussian blur */

/* Canny edges of an 8-bit one-channel image: dst gets 0 on edge pixels and
   255 elsewhere (the outer frame, row height - 2 and column width - 2 are
   never edges; an image narrower or lower than 3 pixels has none). sigma is
   the smoothing in pixels; high is the fraction (0 .. 1) of the candidate
   pixels whose gradient lies at or below the high threshold; low is the low
   threshold as a fraction of the high one. Strides in bytes.
   PX_ERR_BADARG for NULL pointers, PX_ERR_OUTOFMEMORY without scratch
   memory, PX_ERR_CANCELLED when the progress callback stops it (reports
   (stage, 5) after each of the five stages). */
PX6_API BOOL PX6_CALL px6_CannyEdgeDetector(const BYTE* src, DWORD width, DWORD height, DWORD srcStride, BYTE* dst,
                                            DWORD dstStride, double sigma, double low, double high, DWORD flags);
/* ---- Medians and hulling ----
   Windows of k x k samples (an even k, 0 included, taken as k + 1), edges
   repeated; the median is the sample of rank (k^2 - 1) / 2 from 0. Windows
   above 16383 fail with PX_ERR_OUTOFMEMORY. Progress only inside an
   operation that holds the depth at 1. */

/* The majority of each window of a packed 1-bit image (most significant
   bit first; strides in bytes); the bits after each row's last pixel are
   left as they were. flags are not read. */
PX6_API BOOL PX6_CALL px6_MedianFilter1Bit(const BYTE* src, DWORD width, DWORD height, DWORD srcStride, BYTE* dst,
                                           DWORD dstStride, DWORD k, DWORD flags);

/* The window median of the channels selected by flags bits 0 to 7: 8-bit
   samples, 16-bit with 0x200, double with 0x400 (run in row bands on the
   worker pool unless 0x100000); 0x600 runs the 8-bit body over the bytes.
   Strides in samples. amount is not read. dst may be src for 8-bit and
   16-bit samples. */
PX6_API BOOL PX6_CALL px6_MedianFilterImage(const void* src, DWORD width, DWORD height, DWORD channels,
                                            DWORD srcStride, void* dst, DWORD dstStride, DWORD k, double amount,
                                            DWORD flags);

/* The window median m of each selected sample s; with threshold > 0 a
   sample is moved toward m only where |s - m| exceeds the threshold, by
   amount (0 .. 1): s + round((m - s) * amount), amount 1 giving m. 8-bit,
   or 16-bit with 0x200; double samples (0x400) are PX_ERR_BADARG. */
PX6_API BOOL PX6_CALL px6_DustAndScratches(const void* src, DWORD width, DWORD height, DWORD channels,
                                           DWORD srcStride, void* dst, DWORD dstStride, DWORD k, DWORD threshold,
                                           double amount, DWORD flags);

/* One iteration of complementary hulling (after Crimmins) on the channels of an
   8-bit interleaved image selected by channelMask, in place; the image
   edge sees 0 outside. Progress (c, channels) after each channel. */
PX6_API BOOL PX6_CALL px6_DespeckleImage(BYTE* image, DWORD width, DWORD height, DWORD channels, DWORD stride,
                                         DWORD channelMask);
/* ---- FFT grids, frequency filters, translation and deskew angle ---- */

/* A grid is width x height cells of two doubles {re, im} in row-major
   order; sizes are powers of two of at least 4. px6_FFTAllocGrid gives a
   zero-filled fixed global block (free it with GlobalFree), or NULL with
   PX_ERR_BADARG for other sizes or a block past the global limit and
   PX_ERR_OUTOFMEMORY; its errors are recorded under "px6_FFTTransform". */
PX6_API void* PX6_CALL px6_FFTAllocGrid(DWORD width, DWORD height);

/* Loads a one-channel image (doubles when (flags & 0x600) == 0x400, the
   stride in doubles; else 8-bit) into the grid and runs the forward
   transform, scaled by 1 / (width x height): cell (0, 0) then holds the
   mean. Sizes are checked before any cell changes. */
PX6_API BOOL PX6_CALL px6_FFTTransform(const void* src, DWORD width, DWORD height, DWORD stride, void* grid,
                                       DWORD flags);

/* The inverse transform, in place and unscaled: after a forward transform
   it gives the samples back. */
PX6_API BOOL PX6_CALL px6_FFTTransformInverse(DWORD width, DWORD height, void* grid);

/* Kinds of px6_FFTFilter; r is a cell's distance from the zero frequency
   (frequencies above half a size count from the other end), p the params.
   Kinds 4 to 10 leave the zero frequency unchanged; 11 to 14 and above 15
   are PX_ERR_BADARG. */
#define PX6_FFT_FILTER_NONE                 0u
#define PX6_FFT_FILTER_IDEAL_LOW_PASS       1u  /* 0 where r^2 > p0^2 */
#define PX6_FFT_FILTER_IDEAL_HIGH_PASS      2u  /* 0 where r^2 < p0^2 */
#define PX6_FFT_FILTER_IDEAL_BAND_PASS      3u  /* 0 where r^2 < p0^2 or r^2 > p1^2 */
#define PX6_FFT_FILTER_INVERSE_POWER        4u  /* (1 / r^2)^p0 */
#define PX6_FFT_FILTER_BUTTERWORTH_LOW      5u  /* 1 / (1 + (r / p0)^(2 p1)) */
#define PX6_FFT_FILTER_BUTTERWORTH_HIGH     6u  /* 1 / (1 + (p0 / r)^(2 p1)) */
#define PX6_FFT_FILTER_GAUSSIAN_LOW         7u  /* exp(-r^2 / (2 p0^2)) */
#define PX6_FFT_FILTER_GAUSSIAN_HIGH        8u  /* 1 - exp(-r^2 / (2 p0^2)) */
#define PX6_FFT_FILTER_BUTTERWORTH_EMPHASIS 9u  /* p1 + p2 / (1 + (p0 / r)^(2 p1)) */
#define PX6_FFT_FILTER_GAUSSIAN_EMPHASIS    10u /* p1 + p2 (1 - exp(-r^2 / (2 p0^2))) */
#define PX6_FFT_FILTER_HOMOMORPHIC          15u /* p1 + (p2 - p1)(1 - exp(-p3 r^2 / p0^2)) */

PX6_API BOOL PX6_CALL px6_FFTFilter(void* grid, DWORD width, DWORD height, DWORD kind, const double* params);

/* Grid to a one-channel image (doubles when (flags & 0x600) == 0x400, else
   8-bit, truncated and clamped to 0 .. 255): mode 1 the real parts, 2 the
   imaginary parts, any other the magnitudes. swap == 1 exchanges the
   quadrants so that the zero frequency sits in the middle. */
PX6_API BOOL PX6_CALL px6_FFTToGrayscale(void* dst, const void* grid, DWORD width, DWORD height, DWORD dstStride,
                                         DWORD mode, INT swap, DWORD flags);

/* The smallest power of two above n and at least 4; 0 for n >= 2^31.
   Records nothing. */
PX6_API DWORD PX6_CALL px6_NextPowerOfTwo(DWORD n);

/* The whole-pixel shift by phase correlation of two one-channel 8-bit
   images: image1(x, y) = image2(x - dx, y - dy), with -W/2 < dx <= W/2 and
   -H/2 < dy <= H/2 for the common padded power-of-two size W x H. flags
   bit 0 fades each image with the Hamming window first. NULL images, dx or
   dy are PX_ERR_BADARG; dx and dy are 0 after a failure. */
PX6_API BOOL PX6_CALL px6_DetermineImageTranslation(const BYTE* image1, DWORD width1, DWORD height1, DWORD stride1,
                                                    const BYTE* image2, DWORD width2, DWORD height2, DWORD stride2,
                                                    INT* dx, INT* dy, DWORD flags);

/* Skew of a 1-bit page (first pixel in the top bit; set bits are the
   foreground, clear ones with flags bit 0) by Hough voting of lines within
   maxAngle degrees (at most 90) of horizontal, steps angle cells per
   degree: *angle receives the skew in degrees (positive when the lines
   descend to the right), 0.0 when nothing is found or on failure. With
   sampleLimit below width x height only that many pseudo-random pixel
   positions vote. PX_ERR_BADARG for a NULL image or angle, sizes of 16384
   or more and an accumulator past the global block limit;
   PX_ERR_OUTOFMEMORY for storage and for steps or maxAngle 0. */
PX6_API BOOL PX6_CALL px6_FindDeskewAngleOneBit(const BYTE* src, DWORD width, DWORD height, DWORD stride,
                                                double* angle, DWORD steps, DWORD maxAngle, DWORD sampleLimit,
                                                DWORD flags);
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
