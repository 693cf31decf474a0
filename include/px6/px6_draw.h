/* px6 - drawing into image buffers: polygon scan conversion, lines, polygon
   fills, thick lines, ellipses, flood fills and colour-match masks, gradient
   fills. Drawing runs on the calling thread. */
#ifndef PX6_DRAW_H
#define PX6_DRAW_H

#include <windows.h>

#include "px6/px6_base.h"

PX6_BEGIN_DECLS

/* ---- scan conversion, lines, polygon fills, thick lines ---- */



/* ---- ellipses, flood fills, colour-match masks, gradients ---- */

/* Ellipses: integer centre and radii. The 1-bit form sets (value non-zero)
   or clears bits; fill 0 draws the outline, any other value fills. */
PX6_API BOOL PX6_CALL px6_DrawEllipseOn1Bit(BYTE* image, DWORD width, DWORD height, DWORD stride, DWORD value,
                                            const POINT* centre, INT rx, INT ry, DWORD fill, DWORD flags);
/* bytesPerPixel 1 to 4; colour 0x00BBGGRR. flags: 0x1 exchange R and B,
   0x2 blend the fill at the opacity, 0x4 a 4-byte fill keeps the fourth
   sample, 0x8 anti-aliased. A palette (1-byte images) matches blended fills
   to its nearest entries. */
PX6_API BOOL PX6_CALL px6_DrawEllipseOnImage(BYTE* image, DWORD width, DWORD height, DWORD bytesPerPixel,
                                             DWORD stride, DWORD colour, const POINT* centre, INT rx, INT ry,
                                             DWORD fill, double opacity, const RGBQUAD* palette,
                                             DWORD paletteCount, DWORD flags);

/* Flood fill of the 4-connected region around the seed: mode 0 through the
   pixels unlike the colour, mode 1 through the pixels like the seed (within
   the tolerance; 0 is exact). bytesPerPixel 1, 3 or 4; flags 0x1: pixels
   stored B, G, R. */
PX6_API BOOL PX6_CALL px6_FloodFillImage(BYTE* image, DWORD width, DWORD height, DWORD bytesPerPixel, DWORD stride,
                                         const POINT* seed, DWORD colour, DWORD mode, DWORD tolerance, DWORD flags);
/* The same region marked in an 8-bit mask (1, or 255 with flags 0x2); mode
   1 like the seed, any other mode unlike the colour. */
PX6_API BOOL PX6_CALL px6_GetColorMatchMaskFromImage(const BYTE* image, DWORD width, DWORD height,
                                                     DWORD bytesPerPixel, DWORD stride, BYTE* mask, DWORD maskStride,
                                                     const POINT* seed, DWORD colour, DWORD mode, DWORD tolerance,
                                                     DWORD flags);

/* Gradient fills of whole images: count colours (4 bytes each, bytes 0 and
   2 exchanged unless flags bit 0) at positions in percent. The linear form
   runs from (x1, y1) to (x2, y2), mode 0 mirrored behind the start, mode 1
   the first colour there; the radial form ignores mode. bytesPerPixel 1-4. */
PX6_API BOOL PX6_CALL px6_GradientFillImageLinear(BYTE* image, DWORD width, DWORD height, DWORD bytesPerPixel,
                                                  DWORD stride, double x1, double y1, double x2, double y2,
                                                  const BYTE* colours, const double* positions, DWORD count,
                                                  DWORD mode, double exponent, DWORD flags);
PX6_API BOOL PX6_CALL px6_GradientFillImageRadial(BYTE* image, DWORD width, DWORD height, DWORD bytesPerPixel,
                                                  DWORD stride, double radius, INT centreX, INT centreY,
                                                  const BYTE* colours, const double* positions, DWORD count,
                                                  DWORD mode, double exponent, DWORD flags);

/* An 8-bit mask from an image of HSV doubles (stride in doubles). Modes: 0
   flood through pixels not near the reference colour, 1 flood through
   pixels near the seed's colour, 2 near pixels 255, 3/4/5 near pixels
   graded by the hue, saturation or value distance. flags: 0x1 value on the
   0..1 scale, 0x2 floods mark 255 instead of 1. */
PX6_API BOOL PX6_CALL px6_GetHSVColorMatchMaskFromImage(const double* hsv, DWORD width, DWORD height, DWORD stride,
                                                        BYTE* mask, DWORD maskStride, DWORD x, DWORD y, double hue,
                                                        double saturation, double value, DWORD mode,
                                                        double hueTolerance, double saturationTolerance,
                                                        double valueTolerance, DWORD flags);



PX6_END_DECLS

#endif
