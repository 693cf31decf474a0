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



/* ---- blur-and-blend and texture effects ---- */



PX6_END_DECLS

#endif
