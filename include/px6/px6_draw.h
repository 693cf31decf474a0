/* px6 - drawing into image buffers: polygon scan conversion, lines, polygon
   fills, thick lines, ellipses, flood fills and colour-match masks, gradient
   fills. Drawing runs on the calling thread. */
#ifndef PX6_DRAW_H
#define PX6_DRAW_H

#include <windows.h>

#include "px6/px6_base.h"

PX6_BEGIN_DECLS

/* ---- scan conversion, lines, polygon fills, thick lines ---- */

/* Spans of a closed polygon of count (x, y) double pairs, by the even-odd
   rule, row r sampled at y = r + 0.5: three zero-filled global blocks (the
   row of each span as INT, its left and right crossings as doubles) and
   their count, freed by the caller with GlobalFree. A span covers columns
   trunc(left) to trunc(right). A NULL pointer or a count of 0 or below is
   PX_ERR_BADARG; on any failure the outputs are NULL and the count 0.
   reserved is not read. */
PX6_API BOOL PX6_CALL px6_GetPolygonScanlineArray(const double* vertices, INT count, INT** rows, double** lefts,
                                                  double** rights, DWORD* spanCount, DWORD reserved);

/* A one-pixel line from *p1 to *p2 on a 1-bit image (first pixel in the
   top bit): value 0 clears its bits, any other value sets them. Only pixels
   inside the image are touched. flags are not read. */
PX6_API BOOL PX6_CALL px6_DrawLineOn1Bit(BYTE* image, DWORD width, DWORD height, DWORD stride, DWORD value,
                                         const POINT* p1, const POINT* p2, DWORD flags);

/* A one-pixel line on an image of 1 to 4 bytes per pixel (stride in bytes).
   colour 0x00BBGGRR: 1 byte stores its low byte, 2 bytes its low 16 bits,
   3 bytes R, G, B (flags 0x1: B, G, R), 4 bytes the whole word. flags 0x2
   draws an anti-aliased line (3 and 4 bytes per pixel only; colour taken as
   R, G, B, a fourth byte moving toward 255). */
PX6_API BOOL PX6_CALL px6_DrawLineOnImage(BYTE* image, DWORD width, DWORD height, DWORD bytesPerPixel, DWORD stride,
                                          DWORD colour, const POINT* p1, const POINT* p2, DWORD flags);

/* Fills a closed polygon of count (x, y) double pairs (at least 3) into a
   1-bit image: value 0 clears, any other value sets. Progress: one step per
   span. flags are not read. */
PX6_API BOOL PX6_CALL px6_PolygonFill1Bit(BYTE* image, DWORD width, DWORD height, DWORD stride, const double* vertices,
                                          DWORD count, DWORD value, DWORD flags);

/* Fills a closed polygon into an image of 1, 3 or 4 bytes per pixel with
   the colour (bytes R, G, B, fourth), or with a pattern of the same pixel
   size tiled from the polygon's left edge and its first row. flags: 0x1
   blend at the opacity (not with a pattern; on 1-byte images with a
   palette, the nearest palette index to the blended colour), 0x2 exchange
   R and B, 0x4 anti-aliased, 0x8 with 0x4: 16 x 16 samples a pixel instead
   of 4 x 4. */
PX6_API BOOL PX6_CALL px6_PolygonFillImage(BYTE* image, DWORD width, DWORD height, DWORD bytesPerPixel, DWORD stride,
                                           const double* vertices, DWORD count, const BYTE* pattern,
                                           DWORD patternWidth, DWORD patternHeight, DWORD patternStride,
                                           DWORD colour, double opacity, const RGBQUAD* palette, DWORD paletteCount,
                                           DWORD flags);

/* The same for 16-bit samples of 1, 3 or 4 channels (stride in samples),
   colour four samples. flags: 0x1 blend at the opacity (clamped to 0..1),
   0x2 exchange colour[0] and colour[2]. */
PX6_API BOOL PX6_CALL px6_PolygonFillImage_16(WORD* image, DWORD width, DWORD height, DWORD channels, DWORD stride,
                                              const double* vertices, DWORD count, const WORD* colour,
                                              double opacity, DWORD flags);

/* A line of lineWidth from p1 to p2 (double pairs) with a cap at each end:
   1 arrow, 2 swept arrow, 3 box, 4 point, 5 wide arrow, any other value
   flat; capLength and capWidth are shared by both caps. Filled as one
   polygon by px6_PolygonFillImage with these colour, opacity, palette and
   flags. */
PX6_API BOOL PX6_CALL px6_DrawThickLineOnImage(BYTE* image, DWORD width, DWORD height, DWORD bytesPerPixel,
                                               DWORD stride, DWORD colour, const RGBQUAD* palette,
                                               DWORD paletteCount, double opacity, const double* p1,
                                               const double* p2, double lineWidth, DWORD startCap, DWORD endCap,
                                               DWORD capLength, DWORD capWidth, DWORD flags);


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
