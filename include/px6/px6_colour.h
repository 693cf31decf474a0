/* Colour-space exports and the colour difference. */
#ifndef PX6_COLOUR_H
#define PX6_COLOUR_H

#include "px6_base.h"

PX6_BEGIN_DECLS

/* Whole-image colour-space conversions. Source and destination share width
   and height and have three samples per pixel (px6_RGBToXYZ takes the
   source's channel count, px6_XYZToRGB the destination's, at least 3; only
   the first three samples are read and written). Strides count samples of
   the buffer's own type. Flags: bits 0x600 the sample type of the side that
   has a choice (0 unsigned 8-bit, 0x200 unsigned 16-bit, 0x400 double, 0x600
   float; conversions whose only choice is 16-bit read 0, 0x400 and 0x600 as
   8-bit); 0x100000 keeps the work on the calling thread; bit 0 selects HSV
   in px6_RGBToHSL / px6_HSLToRGB and Luv in px6_RGBToLCH / px6_LCHToRGB.

   HSL and HSV as doubles or floats: H in degrees (HSL gives -1 for a grey),
   S and L in 0..1, V 0..255. As 16-bit: H in hundredths of a degree, S and L
   in ten-thousandths, V times 257. LCH: H in radians.

   whitePoint: 3 doubles (Xw, Yw, Zw) or NULL for the D65 white; matrix: 9
   doubles row-major (RGB to XYZ from RGB, XYZ to RGB to RGB) or NULL for the
   built-in sRGB matrices adapted to D50; companding: 1 sRGB, 2 L*, 3 gamma
   (gamma is the exponent), other values none. With the defaults RGB white
   does not map to Lab (100, 0, 0). Integer outputs are truncated, never
   rounded, and clamped to their range. */
PX6_API BOOL PX6_CALL px6_RGBToHSL(const void* src, DWORD width, DWORD height, DWORD srcStride, void* dst,
                                   DWORD dstStride, DWORD flags);
PX6_API BOOL PX6_CALL px6_HSLToRGB(const void* src, DWORD width, DWORD height, DWORD srcStride, BYTE* dst,
                                   DWORD dstStride, DWORD flags);
PX6_API BOOL PX6_CALL px6_RGBToYCC(const void* src, DWORD width, DWORD height, DWORD srcStride, void* dst,
                                   DWORD dstStride, DWORD flags);
PX6_API BOOL PX6_CALL px6_YCCToRGB(const void* src, DWORD width, DWORD height, DWORD srcStride, BYTE* dst,
                                   DWORD dstStride, DWORD flags);
PX6_API BOOL PX6_CALL px6_RGBToXYZ(const void* src, DWORD width, DWORD height, DWORD srcChannels, DWORD srcStride,
                                   double* dst, DWORD dstStride, const double* matrix, INT companding, double gamma,
                                   DWORD flags);
PX6_API BOOL PX6_CALL px6_XYZToRGB(const double* src, DWORD width, DWORD height, DWORD srcStride, void* dst,
                                   DWORD dstChannels, DWORD dstStride, const double* matrix, INT companding,
                                   double gamma, DWORD flags);
PX6_API BOOL PX6_CALL px6_XYZToLab(const double* src, DWORD width, DWORD height, DWORD srcStride, double* dst,
                                   DWORD dstStride, const double* whitePoint, DWORD flags);
PX6_API BOOL PX6_CALL px6_XYZToLuv(const double* src, DWORD width, DWORD height, DWORD srcStride, double* dst,
                                   DWORD dstStride, const double* whitePoint, DWORD flags);
PX6_API BOOL PX6_CALL px6_LabToXYZ(const double* src, DWORD width, DWORD height, DWORD srcStride, double* dst,
                                   DWORD dstStride, const double* whitePoint, DWORD flags);
PX6_API BOOL PX6_CALL px6_LuvToXYZ(const double* src, DWORD width, DWORD height, DWORD srcStride, double* dst,
                                   DWORD dstStride, const double* whitePoint, DWORD flags);
PX6_API BOOL PX6_CALL px6_LabToLCH(const double* src, DWORD width, DWORD height, DWORD srcStride, double* dst,
                                   DWORD dstStride, DWORD flags);
PX6_API BOOL PX6_CALL px6_LuvToLCH(const double* src, DWORD width, DWORD height, DWORD srcStride, double* dst,
                                   DWORD dstStride, DWORD flags);
PX6_API BOOL PX6_CALL px6_LCHToLab(const double* src, DWORD width, DWORD height, DWORD srcStride, double* dst,
                                   DWORD dstStride, DWORD flags);
PX6_API BOOL PX6_CALL px6_LCHToLuv(const double* src, DWORD width, DWORD height, DWORD srcStride, double* dst,
                                   DWORD dstStride, DWORD flags);
PX6_API BOOL PX6_CALL px6_RGBToLab(const void* src, DWORD width, DWORD height, DWORD srcStride, double* dst,
                                   DWORD dstStride, const double* whitePoint, const double* matrix, INT companding,
                                   double gamma, DWORD flags);
PX6_API BOOL PX6_CALL px6_RGBToLuv(const void* src, DWORD width, DWORD height, DWORD srcStride, double* dst,
                                   DWORD dstStride, const double* whitePoint, const double* matrix, INT companding,
                                   double gamma, DWORD flags);
PX6_API BOOL PX6_CALL px6_RGBToLCH(const void* src, DWORD width, DWORD height, DWORD srcStride, double* dst,
                                   DWORD dstStride, const double* whitePoint, const double* matrix, INT companding,
                                   double gamma, DWORD flags);
PX6_API BOOL PX6_CALL px6_LabToRGB(const double* src, DWORD width, DWORD height, DWORD srcStride, void* dst,
                                   DWORD dstStride, const double* whitePoint, const double* matrix, INT companding,
                                   double gamma, DWORD flags);
PX6_API BOOL PX6_CALL px6_LuvToRGB(const double* src, DWORD width, DWORD height, DWORD srcStride, void* dst,
                                   DWORD dstStride, const double* whitePoint, const double* matrix, INT companding,
                                   double gamma, DWORD flags);
PX6_API BOOL PX6_CALL px6_LCHToRGB(const double* src, DWORD width, DWORD height, DWORD srcStride, void* dst,
                                   DWORD dstStride, const double* whitePoint, const double* matrix, INT companding,
                                   double gamma, DWORD flags);

/* Perceptual difference of two colours in colorSpace 0 RGB (components
   0..255, clamped and truncated to bytes, taken as linear), 1 XYZ, 2 Lab,
   3 LCH (H in radians), computed with the CIEDE2000 terms on the plain
   chroma and hue (without CIEDE2000's a* rescaling, so values differ from
   published CIEDE2000 tables). Identical colours give 0.0 and record
   nothing; an unknown colorSpace gives 0.0 and PX_ERR_BADARG. */
PX6_API double PX6_CALL px6_CompareColorsDeltaE(double a1, double b1, double c1, double a2, double b2, double c2,
                                                DWORD colorSpace);

/* Grayscale conversion of RGB (channels 3) or RGBA (4) images; flags bit 0:
   samples in B, G, R order; flags & 0x600 == 0x200: 16-bit samples, else
   8-bit. Strides count samples. In place the three colour samples take the
   gray (0.299 R + 0.587 G + 0.114 B truncated); the one-channel form uses
   (306 R + 601 G + 117 B) >> 10 and may run on the worker pool (flags
   0x100000 forbids it). The weighted forms take trunc(w * 1024) weights and
   clamp the result to the sample range. PX_ERR_BADARG on NULL images, other
   channel counts or short strides. */
PX6_API BOOL PX6_CALL px6_ImageToGrayScale(void* pixels, DWORD width, DWORD height, DWORD channels, DWORD stride,
                                           DWORD flags);
PX6_API BOOL PX6_CALL px6_ImageToGrayScaleWeighted(void* pixels, DWORD width, DWORD height, DWORD channels,
                                                   DWORD stride, double wR, double wG, double wB, DWORD flags);
PX6_API BOOL PX6_CALL px6_ImageToGrayScaleSingle(const void* src, DWORD width, DWORD height, DWORD channels,
                                                 DWORD srcStride, void* dst, DWORD dstStride, DWORD flags);
PX6_API BOOL PX6_CALL px6_ImageToGrayScaleSingleWeighted(const void* src, DWORD width, DWORD height,
                                                         DWORD channels, DWORD srcStride, void* dst,
                                                         DWORD dstStride, double wR, double wG, double wB,
                                                         DWORD flags);

/* Histograms. Counts of 8-bit (16-bit: flags & 0x600 == 0x200) samples hold
   256 (65536) entries. Brightness: flags 0x2 four-sample pixels, 0x1 B, G, R
   order; the fourth argument is unused. Channel histograms: counts[c] per
   channel, NULL entries skipped. Double histograms: mode & 3 0/2 scan the
   range into minimums/maximums, 1 clamp into the given range, 3 skip samples
   outside it; bin = trunc((v - min) / (max - min) * (bins - 1)), a zero range
   counts in bin 0, NaN samples are not counted. One-bit: counts[0] zeros,
   counts[1] ones. PX_ERR_BADARG on NULL arguments, short strides, bins 0 or
   a given minimum above its maximum. */
PX6_API BOOL PX6_CALL px6_GetBrightnessHistogram(const void* pixels, DWORD width, DWORD height, DWORD ignored,
                                                 DWORD stride, DWORD* counts, DWORD flags);
PX6_API BOOL PX6_CALL px6_GetImageChannelHistograms(const void* pixels, DWORD width, DWORD height, DWORD channels,
                                                    DWORD stride, DWORD** counts, DWORD flags);
PX6_API BOOL PX6_CALL px6_GetImageChannelHistogramsDouble(const double* pixels, DWORD width, DWORD height,
                                                          DWORD channels, DWORD stride, DWORD bins, DWORD** counts,
                                                          double* minimums, double* maximums, DWORD mode);
PX6_API BOOL PX6_CALL px6_GetOneBitHistogram(const BYTE* bits, DWORD width, DWORD height, DWORD stride,
                                             DWORD* counts, DWORD flags);

/* Lookup tables, in place. Brightness: 3 or 4 channels, m = (s0+s1+s2)/3,
   each colour sample moves by table[m] - m, clamped. LUTsToImage: tables[c]
   per channel (NULL = unchanged), 256-byte tables, or 65536-entry 16-bit
   tables with 16-bit samples when flags & 0x600 == 0x200. Crossover: 3-byte
   pixels through three 256-byte tables (NULL = identity), then the 3 x 4
   row-major matrix, clamped to 0..255 and truncated. PX_ERR_BADARG on NULL
   pixels, table list, table or matrix, or a short stride. */
PX6_API BOOL PX6_CALL px6_ApplyBrightnessLUT(BYTE* pixels, DWORD width, DWORD height, DWORD channels, DWORD stride,
                                             const BYTE* table);
PX6_API BOOL PX6_CALL px6_ApplyLUTsToImage(void* pixels, DWORD width, DWORD height, DWORD channels, DWORD stride,
                                           void** tables, DWORD flags);
PX6_API BOOL PX6_CALL px6_ApplyLUTAndCrossoverMatrixToRGB(BYTE* pixels, DWORD width, DWORD height, DWORD stride,
                                                          const BYTE* tables, const double* matrix);

/* 8-bit gray to 1-bit (most significant bit first, bit 1 where the pixel
   is at or above the threshold) with a global threshold chosen by method
   0..13; threshold is method 0's level and the percentage of methods 6 and
   8 in hundredths of a percent; extra is not read. The second export
   returns the threshold (0..255) without converting (0 on failure; method
   8 is refused). PX_ERR_BADARG on NULL images, an empty image, a method
   above 13 or short strides. */
PX6_API BOOL PX6_CALL px6_GrayscaleTo1Bit(const BYTE* src, DWORD width, DWORD height, DWORD srcStride, BYTE* dst,
                                          DWORD dstStride, DWORD method, DWORD threshold, DWORD extra);
PX6_API DWORD PX6_CALL px6_GetGrayscaleTo1BitThreshold(const BYTE* src, DWORD width, DWORD height, DWORD srcStride,
                                                       DWORD method, DWORD threshold, DWORD extra);

/* ---- Tone and colour adjustments ---------------------------------------
   Flags & 0x600 == 0x200 selects 16-bit samples (strides in samples) where an
   operation has them; every other value 8-bit samples. Channel selections
   are flags bits 0..7 (bit c for channel c). All in place, TRUE on success. */

/* outCount points of the clamped uniform B-spline of `order` (degree
   order - 1) through controlCount 3-D points; the first is the first control
   point, the last the last one. PX_ERR_BADARG on NULL arrays, order 0, fewer
   than 3 control points or not more than the order, outCount below 2. */
PX6_API BOOL PX6_CALL px6_Get3DSplinePoints(DWORD outCount, DWORD controlCount, DWORD order, const double* xs,
                                            const double* ys, const double* zs, double* outX, double* outY,
                                            double* outZ);

/* Brightness (-1..1), contrast (-0.99..0.99) of 8-bit pixels of 1 to 4
   channels through one tone table. Mode 0: a smooth cubic curve shaped by
   knee (0.1..0.9); flags 0x100 with 3/4 channels changes the HSL lightness.
   Other modes: a linear curve through 3 (mode 1), 7 (mode 3) or 5 points;
   flags 0x100 with 3/4 channels changes the mean of R, G, B, else 0x200 the
   HSL lightness. Flags 0x1: channel 3 of 4-channel pixels stays as it is.
   Gamma: table[i] = min(trunc(256 (i/256)^(1/gamma)), 255), gamma 0 = 1;
   here flags 0x1 ALSO changes channel 3 (left alone otherwise).
   PX_ERR_BADARG on NULL pixels, channels 0 or above 4, a short stride, a
   negative gamma or values that are not numbers. */
PX6_API BOOL PX6_CALL px6_AdjustBrightnessContrast(BYTE* pixels, DWORD width, DWORD height, DWORD channels,
                                                   DWORD stride, double brightness, double contrast, double knee,
                                                   DWORD mode, DWORD flags);
PX6_API BOOL PX6_CALL px6_AdjustGamma(BYTE* pixels, DWORD width, DWORD height, DWORD channels, DWORD stride,
                                      double gamma, DWORD flags);

/* Equalisation of the selected channels (up to 8) over the samples within
   [low, high] (swapped when reversed; other samples are unchanged).
   Matching to a target: each selected channel mapped to the distribution
   of target (256 or 65536 counts); PX_ERR_BADARG for an empty image or a
   target summing to 0. Brightness equalisation: the mean of R, G, B of 3- or
   4-byte pixels within [low, high]; the last argument is not read. */
PX6_API BOOL PX6_CALL px6_HistogramEqualizeImage(void* pixels, DWORD width, DWORD height, DWORD channels,
                                                 DWORD stride, DWORD low, DWORD high, DWORD flags);
PX6_API BOOL PX6_CALL px6_HistogramSpecification(void* pixels, DWORD width, DWORD height, DWORD channels,
                                                 DWORD stride, const DWORD* target, DWORD flags);
PX6_API BOOL PX6_CALL px6_BrightnessHistogramEqualizeImage(BYTE* pixels, DWORD width, DWORD height,
                                                           DWORD channels, DWORD stride, DWORD low, DWORD high,
                                                           DWORD ignored);

/* Histogram stretch: the levels below which lowPercent and above which
   highPercent of the total lie are mapped onto 0 and the top level, the span
   between linearly; flags 0x100 then moves midLevel (low 8 or 16 bits) to the
   middle of the range. The LUT export fills table (256 bytes, or 65536
   words with 16-bit flags) from caller counts. The image stretches refuse
   percentages (clamped to 0..100) summing to more than 100. Per-channel:
   channels selected by flags bits 0..7. Brightness: flags 0x200 stretches
   the HSL lightness, otherwise the mean of R, G, B; saturation: the HSV
   saturation; both 3- or 4-byte pixels. */
PX6_API BOOL PX6_CALL px6_GetStretchedHistogramLUT(const DWORD* counts, DWORD total, double lowPercent,
                                                   double highPercent, DWORD midLevel, void* table, DWORD flags);
PX6_API BOOL PX6_CALL px6_HistogramStretchImage(void* pixels, DWORD width, DWORD height, DWORD channels,
                                                DWORD stride, double lowPercent, double highPercent, DWORD midLevel,
                                                DWORD flags);
PX6_API BOOL PX6_CALL px6_BrightnessHistogramStretchImage(BYTE* pixels, DWORD width, DWORD height, DWORD channels,
                                                          DWORD stride, double lowPercent, double highPercent,
                                                          DWORD midLevel, DWORD flags);
PX6_API BOOL PX6_CALL px6_SaturationHistogramStretchImage(BYTE* pixels, DWORD width, DWORD height, DWORD channels,
                                                          DWORD stride, double lowPercent, double highPercent,
                                                          DWORD midLevel, DWORD flags);

/* Colour adjustments of 3- or 4-byte RGB pixels (a fourth byte untouched).
   Saturation: 1 keeps, 0 gives gray, above 1 increases. Vibrance: a bump
   of the HSV saturation around 0.5 by amount, or with flags bit 0 S^(1/amount).
   White point: the image's measured white (components masked to the sample
   width, 0 refused) goes to white, or with flags bit 0 to its gray mean.
   Red eye: a 24-bit image with rows of width * 3 bytes; area (required,
   right/bottom exclusive) is clipped to the image. Normalised difference:
   a - b mapped from [min(d, 0), max(d, 0)] onto 0..255; flags not read.
   Solid colour (0x00BBGGRR) blended with opacity (clamped to 0..1): flags
   bit 0 pixels B, G, R, bit 1 pixels of 4 bytes. */
PX6_API BOOL PX6_CALL px6_ModifyImageSaturation(BYTE* pixels, DWORD width, DWORD height, DWORD channels,
                                                DWORD stride, double saturation);
PX6_API BOOL PX6_CALL px6_Vibrance(BYTE* pixels, DWORD width, DWORD height, DWORD channels, DWORD stride,
                                   double amount, DWORD flags);
PX6_API BOOL PX6_CALL px6_SimpleWhitePointCorrection(void* pixels, DWORD width, DWORD height, DWORD channels,
                                                     DWORD stride, DWORD whiteR, DWORD whiteG, DWORD whiteB,
                                                     DWORD flags);
PX6_API BOOL PX6_CALL px6_ApplyRedEyeFilter(BYTE* pixels, DWORD width, DWORD height, const RECT* area,
                                            DWORD saturationPercent, DWORD hueLevel);
PX6_API BOOL PX6_CALL px6_NormalizedDifferenceImage(const BYTE* a, const BYTE* b, DWORD width, DWORD height,
                                                    DWORD channels, DWORD stride, BYTE* dst, DWORD flags);
PX6_API BOOL PX6_CALL px6_BlendSolidColor(BYTE* pixels, DWORD width, DWORD height, DWORD stride, DWORD color,
                                          double opacity, DWORD flags);

/* Colour reduction. Flags of the palette exports: bit 0 pixels stored
   B, G, R; bit 1 four bytes per pixel (Get8BitPaletteFromRGB only; the
   mapping exports read 3-byte pixels); bit 2 the octree quantiser instead
   of the cube quantiser. colors outside 1..256 are taken as 1 or 256; given
   palettes hold count <= 256 entries. dither non-zero diffuses
   Floyd-Steinberg, 0 half of the left and upper errors; ditherLimit bounds
   each channel's error (20 is the usual value, 0 maps to the nearest
   entry). RGBTo1Bit: bit 0 B, G, R; bit 1 two-colour quantisation (else
   gray <= threshold gives 1); bit 2 with bit 1 a fixed white/black palette;
   bit 3 Floyd-Steinberg; 1 bits are the dark pixels, rows packed most
   significant bit first. */
PX6_API BOOL PX6_CALL px6_QuantizeRGBTo8Bit(const BYTE* src, DWORD width, DWORD height, DWORD srcStride, BYTE* dst,
                                            DWORD dstStride, DWORD colors, RGBQUAD* palette, DWORD dither,
                                            DWORD ditherLimit, DWORD flags);
PX6_API BOOL PX6_CALL px6_Get8BitPaletteFromRGB(const BYTE* src, DWORD width, DWORD height, DWORD stride,
                                                DWORD colors, RGBQUAD* palette, DWORD* count, DWORD flags);
PX6_API BOOL PX6_CALL px6_RGBTo8BitDithered(const BYTE* src, DWORD width, DWORD height, DWORD srcStride, BYTE* dst,
                                            DWORD dstStride, DWORD count, const RGBQUAD* palette, DWORD dither,
                                            DWORD ditherLimit, DWORD flags);
PX6_API BOOL PX6_CALL px6_RGBTo8BitBestFit(const BYTE* src, DWORD width, DWORD height, DWORD srcStride, BYTE* dst,
                                           DWORD dstStride, DWORD count, const RGBQUAD* palette, DWORD flags);
PX6_API BOOL PX6_CALL px6_RGBTo1Bit(const BYTE* src, DWORD width, DWORD height, DWORD srcStride, BYTE* dst,
                                    DWORD dstStride, DWORD threshold, DWORD flags);

/* Median-cut reduction of 32-bit pixels with alpha (flags bit 0: stored
   B, G, R, A) to at most colors (taken within 1..256) palette entries that
   carry alpha in rgbReserved; the entries that are not fully opaque come
   first. *colorsOut receives the palette size used. dither non-zero
   diffuses Floyd-Steinberg from random start errors. */
PX6_API BOOL PX6_CALL px6_QuantizeRGBATo8Bit(const BYTE* src, DWORD width, DWORD height, DWORD srcStride, BYTE* dst,
                                             DWORD dstStride, DWORD colors, RGBQUAD* palette, DWORD dither,
                                             DWORD* colorsOut, DWORD flags);

/* Colour sets of packed images. Colours are COLORREFs 0x00BBGGRR; flags
   bit 0 says 3- and 4-byte pixels are stored B, G, R. Tolerances are the
   largest squared distance that still matches (0: equal values only).
   ColorReplaceImage: bytesPerPixel 1, 3 or 4; flags bit 1 also write the
   fourth byte, bit 2 match whole 32-bit pixels exactly, bit 3 match all four
   bytes within the tolerance. The range form: per channel c selected by
   channelMask, |pixel[c] - target[c]| <= tolerance[c]; a match takes every
   byte from replacement. The 1-bit mask marks pixels of an 8-bit image equal
   to index (rows start on a byte, most significant bit first); the 8-bit
   mask sets value where a 3- or 4-byte pixel matches color. Counting and the
   unused-colour search take bytesPerPixel >= 3 (flags bit 0: a larger work
   array, same result); the unused colour is the least b0 + 256 b1 +
   65536 b2 not present, 0xFFFFFFFF when none. GetFirstNColorsInRGB lists up
   to maxColors distinct colours of a 24-bit image in the order met.
   FindColorsUsedIn8BitImage adds to counts[256] without clearing it.
   SwapPaletteEntriesIn8Bit works on width * height contiguous bytes. */
PX6_API BOOL PX6_CALL px6_ColorReplaceImage(BYTE* pixels, DWORD width, DWORD height, DWORD bytesPerPixel,
                                            DWORD stride, DWORD oldColor, DWORD newColor, DWORD tolerance,
                                            DWORD flags);
PX6_API BOOL PX6_CALL px6_ColorReplaceImageRangeSpecified(BYTE* pixels, DWORD width, DWORD height,
                                                          DWORD bytesPerPixel, DWORD stride, const BYTE* target,
                                                          const BYTE* replacement, const BYTE* tolerance,
                                                          BYTE channelMask, DWORD flags);
PX6_API BOOL PX6_CALL px6_Create1BitMaskFromColor(const BYTE* src, DWORD width, DWORD height, DWORD srcStride,
                                                  BYTE* mask, DWORD maskStride, BYTE index, DWORD flags);
PX6_API BOOL PX6_CALL px6_Create8BitMaskFromColor(const BYTE* src, DWORD width, DWORD height, DWORD channels,
                                                  DWORD srcStride, BYTE* mask, DWORD maskStride, DWORD color,
                                                  DWORD tolerance, BYTE value, DWORD flags);
PX6_API DWORD PX6_CALL px6_CountImageColors(const BYTE* pixels, DWORD width, DWORD height, DWORD bytesPerPixel,
                                            DWORD stride, DWORD flags);
PX6_API BOOL PX6_CALL px6_FindColorsUsedIn8BitImage(const BYTE* pixels, DWORD width, DWORD height, DWORD stride,
                                                    DWORD* counts);
PX6_API DWORD PX6_CALL px6_FindFirstUnusedRGBColor(const BYTE* pixels, DWORD width, DWORD height,
                                                   DWORD bytesPerPixel, DWORD stride, DWORD flags);
PX6_API DWORD PX6_CALL px6_GetFirstNColorsInRGB(const BYTE* pixels, DWORD width, DWORD height, DWORD stride,
                                                DWORD maxColors, RGBQUAD* palette, DWORD flags);
PX6_API BOOL PX6_CALL px6_SwapPaletteEntriesIn8Bit(BYTE* pixels, DWORD width, DWORD height, RGBQUAD* palette,
                                                   BYTE a, BYTE b);

PX6_END_DECLS

#endif
