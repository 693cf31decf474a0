/* px6 - image effects: tonal effects, cell and neighbourhood effects,
   layer-style effects, blur-and-blend and texture effects, coloured noise
   and segmented colourisation. */
#ifndef PX6_EFFECTS_H
#define PX6_EFFECTS_H

#include <windows.h>

#include "px6/px6_base.h"

PX6_BEGIN_DECLS

/* ---- tonal, cell and layer-style effects ---- */

/* Tonal effects on interleaved 8-bit images, in place (bytes 0, 1, 2 red,
   green, blue unless flags bit 0 says blue, green, red). */
PX6_API BOOL PX6_CALL px6_InvertImage(BYTE* image, DWORD width, DWORD height, DWORD bytesPerPixel, DWORD stride,
                                      DWORD flags);
PX6_API BOOL PX6_CALL px6_SolarizeImage(BYTE* image, DWORD width, DWORD height, DWORD bytesPerPixel, DWORD stride,
                                        DWORD flags);
PX6_API BOOL PX6_CALL px6_PosterizeImage(BYTE* image, DWORD width, DWORD height, DWORD bytesPerPixel, DWORD stride,
                                         DWORD flags);
PX6_API BOOL PX6_CALL px6_AdjustImageColorBalance(BYTE* image, DWORD width, DWORD height, DWORD bytesPerPixel,
                                                  DWORD stride, INT midtoneRed, INT midtoneGreen, INT midtoneBlue,
                                                  INT shadowRed, INT shadowGreen, INT shadowBlue, INT highlightRed,
                                                  INT highlightGreen, INT highlightBlue, INT midtoneDarkening,
                                                  DWORD flags);
PX6_API BOOL PX6_CALL px6_AdjustTint(BYTE* image, DWORD width, DWORD height, DWORD bytesPerPixel, DWORD stride,
                                     INT angle, DWORD flags);
PX6_API BOOL PX6_CALL px6_DuotoneImage(BYTE* image, DWORD width, DWORD height, DWORD bytesPerPixel, DWORD stride,
                                       COLORREF colour, DWORD flags);
PX6_API BOOL PX6_CALL px6_TintGrayscale(const BYTE* gray, DWORD width, DWORD height, DWORD grayStride, BYTE* dst,
                                        DWORD dstBytesPerPixel, DWORD dstStride, COLORREF colour, DWORD flags);
PX6_API BOOL PX6_CALL px6_AutoBrightnessRGB(BYTE* image, DWORD width, DWORD height, DWORD stride, UINT low, UINT high,
                                            DWORD method);

/* Cell and neighbourhood effects. The ASCII text holds (columns + 1) * rows
   + 1 bytes: each row of characters ends with a line feed, the text with a
   NUL; ramp NULL gives the built-in ramp. */
PX6_API BOOL PX6_CALL px6_ASCIIizeGrayscaleImage(const BYTE* gray, DWORD width, DWORD height, DWORD stride,
                                                 char* text, DWORD columns, DWORD rows, const char* ramp,
                                                 DWORD flags);
PX6_API BOOL PX6_CALL px6_HalftoneImage(BYTE* image, DWORD width, DWORD height, DWORD bytesPerPixel, DWORD stride,
                                        DWORD cellSize, DWORD smooth);
PX6_API BOOL PX6_CALL px6_MosaicImage(BYTE* image, DWORD width, DWORD height, DWORD bytesPerPixel, DWORD stride,
                                      DWORD cellSize);
/* flags: bit 0 blend the two leading levels, bit 1 equalise the grey first,
   bit 29 recount the whole window for every pixel (the same image). */
PX6_API BOOL PX6_CALL px6_OilPaintRGB(const BYTE* src, DWORD width, DWORD height, DWORD srcStride, BYTE* dst,
                                      DWORD dstStride, DWORD radius, DWORD levels, DWORD flags);

/* Layer-style effects. The drop shadow's result is a new global memory block
   of *resultWidth x *resultHeight pixels of `channels` bytes, rows packed,
   freed by the caller with GlobalFree; the angle is in degrees, the emboss
   angles in radians. */
PX6_API BOOL PX6_CALL px6_DropShadow(const BYTE* image, DWORD width, DWORD height, DWORD channels, DWORD stride,
                                     BYTE** result, DWORD* resultWidth, DWORD* resultHeight, INT distance,
                                     INT softness, COLORREF backgroundColour, COLORREF shadowColour, INT angle,
                                     POINT* imagePosition, POINT* shadowPosition, DWORD flags);
PX6_API BOOL PX6_CALL px6_EmbossRGB(const BYTE* heightMap, DWORD width, DWORD height, DWORD heightStride,
                                    double azimuth, double elevation, DWORD depth, const BYTE* texture,
                                    DWORD textureStride, BYTE* destination, DWORD destinationStride, const BYTE* mask,
                                    DWORD maskStride, DWORD flags);
PX6_API BOOL PX6_CALL px6_InnerGlowRGBA(BYTE* image, DWORD width, DWORD height, DWORD stride, DWORD size,
                                        double opacity, COLORREF colour, const BYTE* table, DWORD reserved);
PX6_API BOOL PX6_CALL px6_OuterGlowRGBA(BYTE* image, DWORD width, DWORD height, DWORD stride, DWORD size,
                                        double opacity, COLORREF colour, const BYTE* table, DWORD reserved);
PX6_API BOOL PX6_CALL px6_ShadeBevelEdge(BYTE* image, DWORD width, DWORD height, DWORD stride, DWORD bevelSize,
                                         DWORD channels, DWORD flags, double leftLevel, double topLevel,
                                         double rightLevel, double bottomLevel, double softness);
PX6_API BOOL PX6_CALL px6_SolidBevelEdgeRGB(BYTE* image, DWORD width, DWORD height, DWORD stride,
                                            COLORREF lightColour, COLORREF darkColour);



/* ---- coloured noise and segmented colourisation ---- */

/* Kinds of px6_GenerateColoredNoise. */
#define PX6_COLORED_NOISE_PERLIN 0u               /* reference gradient noise; amount sets the scale */
#define PX6_COLORED_NOISE_VALUE 1u                /* value noise, 4 octaves (reseeds from the tick count) */
#define PX6_COLORED_NOISE_GAUSSIAN 2u             /* 128 plus Gaussian noise; amount sets the variance */
#define PX6_COLORED_NOISE_NEGATIVE_EXPONENTIAL 3u /* 128 plus negative-exponential noise */
#define PX6_COLORED_NOISE_RAYLEIGH 4u             /* 128 plus Rayleigh noise */
#define PX6_COLORED_NOISE_UNIFORM 5u              /* 128 plus uniform noise */
#define PX6_COLORED_NOISE_IMPROVED_PERLIN 6u      /* improved gradient noise at a random depth */

/* Fills an RGB image (3 bytes a pixel, red first; rows stride bytes apart)
   with noise tinted by colour (0x00BBGGRR): a grey noise plane of the kind
   becomes the value of an HSV colour with the colour's hue and saturation.
   amount 0..100 (more acts as 100): the gradient and value kinds sample at
   scale 1 - 0.99 amount / 100, the additive kinds draw with variance
   amount * 100. The noise comes from the calling thread's generator, so two
   calls give different images. Reports no progress. PX_ERR_BADARG for a NULL
   image, a zero size, a stride below 3 * width or a kind above 6 (the image
   is not written); PX_ERR_OUTOFMEMORY. */
PX6_API BOOL PX6_CALL px6_GenerateColoredNoise(BYTE* image, DWORD width, DWORD height, DWORD stride, DWORD colour,
                                               DWORD amount, DWORD kind);

/* Cleanups of px6_SegmentedColorizeRGB. */
#define PX6_SEGMENT_CLEANUP_MEDIAN 0u      /* one-bit median, window elementKind | 1 */
#define PX6_SEGMENT_CLEANUP_CLOSING 1u     /* closing with the structuring element */
#define PX6_SEGMENT_CLEANUP_HIT_OR_MISS 2u /* hit-or-miss with the element and its complement */
#define PX6_SEGMENT_CLEANUP_BOUNDARY 3u    /* the regions' outlines */

/* Posterises an RGB image (3 bytes a pixel, compared with the palette's red,
   green, blue) into palette indices (one byte a pixel): the colour-cube
   quantiser finds up to paletteSize colours (at most 256) into palette, the
   pixels are mapped to the nearest without dithering, and the index image is
   redrawn colour by colour from the rarest to the most common, each colour's
   region cleaned first by the cleanup with the structuring element of
   elementKind (0 3x3 square, 1 3x3 cross, 2 5x5 square, 3 5x5 diamond, 4 7x7
   square, 5 7x7 round, 6 9x9 round, 7 9x9 diamond, 8 9x9 skewed, 9 15x15
   diamond, 10 15x15 blob, 11 15x15 ring; above 11 as 0). Colours no pixel
   takes come first, so the destination starts filled with one of them.
   flags are not read. Progress (i, colours) after each colour.
   PX_ERR_BADARG for a NULL src, dst or palette, a zero size, paletteSize 0
   or a cleanup above 3; PX_ERR_OUTOFMEMORY; PX_ERR_CANCELLED (dst keeps the
   colours drawn); the code of a failing quantiser or mask operation. */
PX6_API BOOL PX6_CALL px6_SegmentedColorizeRGB(const BYTE* src, DWORD width, DWORD height, DWORD srcStride, BYTE* dst,
                                               DWORD dstStride, RGBQUAD* palette, DWORD paletteSize, DWORD cleanup,
                                               DWORD elementKind, DWORD flags);



/* ---- blur-and-blend and texture effects ---- */
/* Contrast mask in place: mode 0 soft light, 1 overlay against the inverted
   blurred grey; 3 or 4 bytes per pixel. flags: not used. */
PX6_API BOOL PX6_CALL px6_ContrastMaskImage(BYTE* image, DWORD width, DWORD height, DWORD bytesPerPixel,
                                               DWORD stride, DWORD mode, double sigma, DWORD flags);
/* Detail enhancement: vivid-light and overlay blends of src against the
   bilateral-filtered inverse of src. channels: 3. flags: not used. */
PX6_API BOOL PX6_CALL px6_EnhanceDetails(const BYTE* src, DWORD width, DWORD height, DWORD channels, DWORD srcStride,
                                         BYTE* dst, DWORD dstStride, int windowSize, double sigma, DWORD flags);
/* Watercolour tint of 3-byte pixels: flags bit 0 stretches the blurred grey,
   bit 1 lightens instead of darkening. Progress (0..5, 6). */
PX6_API BOOL PX6_CALL px6_WatercolorTintRGB(const BYTE* src, DWORD width, DWORD height, DWORD srcStride, BYTE* dst,
                                            DWORD dstStride, double amount, DWORD flags);
/* Gauze: dst = blurred src, then mode 0 sharpened grey, 1 the same through
   the highlight curve, 2 normal, 3 lighten, 4 darken overlay of src. */
PX6_API BOOL PX6_CALL px6_GauzyImage(const BYTE* src, DWORD width, DWORD height, DWORD bytesPerPixel,
                                        DWORD srcStride, BYTE* dst, DWORD dstStride, double softness, double detail,
                                        double opacity, DWORD mode);


/* Crackle of 3-byte pixels: morphology 0 open, 1 top-hat, 2 close, 3 dilate,
   4 erode (other values: PX_ERR_BADARG); sharpen 0..100; flags bit 0:
   brightness range 20..230 instead of 50..200. */
PX6_API BOOL PX6_CALL px6_CrackleRGB(const BYTE* src, DWORD width, DWORD height, DWORD srcStride, BYTE* dst,
                                     DWORD dstStride, DWORD morphology, int sharpen, DWORD flags);
/* Fingerprint of 1-byte pixels: flags bit 0 dilates instead of eroding. */
PX6_API BOOL PX6_CALL px6_Fingerprint(const BYTE* src, DWORD width, DWORD height, DWORD srcStride, BYTE* dst,
                                      DWORD dstStride, double blur, int kernelSize, DWORD flags);
/* Scribble of 3-byte pixels: dst = src filtered by style 0 blur,
   1 midpoint, 2 posterise, 3 despeckle (other styles: PX_ERR_BADARG), with
   the Canny edges of the filtered image (filterFirst non-zero) or of src
   drawn over it in black at opacity percent. */
PX6_API BOOL PX6_CALL px6_Scribble(const BYTE* src, DWORD width, DWORD height, DWORD srcStride, BYTE* dst,
                                   DWORD dstStride, DWORD style, DWORD filterFirst, double opacity);
/* Stipple of 3-byte pixels: Perlin noise and a filter (filterKind 0 mean,
   1 min, 2 max, 3 geometric mean, 4 power mean; others PX_ERR_BADARG);
   flags bit 0 adds the noise before filtering. Progress per row. */
PX6_API BOOL PX6_CALL px6_Stipple(const BYTE* src, DWORD width, DWORD height, DWORD bytesPerPixel, DWORD srcStride,
                                  BYTE* dst, DWORD dstStride, DWORD density, DWORD filterKind, DWORD flags);

PX6_END_DECLS

#endif
