/* px6 - edge-aware smoothing and enhancement: the cross-bilateral filter,
   the guided filter, tone mapping, Retinex and inpainting. One-channel or interleaved planes;
   strides in samples unless said otherwise. */
#ifndef PX6_EDGE_AWARE_H
#define PX6_EDGE_AWARE_H

#include <windows.h>

#include "px6/px6_base.h"

PX6_BEGIN_DECLS

/* Sample types of the flags word (flags & 0x600). */
#define PX6_EDGE_AWARE_U8     0x000u
#define PX6_EDGE_AWARE_U16    0x200u
#define PX6_EDGE_AWARE_DOUBLE 0x400u
#define PX6_EDGE_AWARE_FLOAT  0x600u
/* px6_ToneMapping: single-precision work planes. */
#define PX6_TONEMAP_SINGLE    0x1u

/* Smooths a one-channel source while keeping the edges of a one-channel edge
   image of the same size (both with row stride `stride`) on a bilateral
   grid. sigmaRange is in edge units / 255 for 8-bit images, raw units for
   double images (flags 0x400); both sigmas must be above 0. 8-bit results
   are truncated. Errors: 5 (NULL planes, empty image, sigmas, a grid too
   large), 1, 14. */
PX6_API BOOL PX6_CALL px6_CrossBilateralFilterImage(const void* source, DWORD width, DWORD height, DWORD stride,
                                                    const void* edge, void* destination, DWORD destinationStride,
                                                    double sigmaSpatial, double sigmaRange, DWORD flags);
/* The guided filter of float (0x600) or double (0x400) images of `channels`
   interleaved channels, channel c of the guide guiding channel c of the
   source; windows of (2 * radius + 1)^2 clipped at the edges; epsilon^2
   regularises. Errors: 5 (NULL planes, other sample types, a negative
   radius), 1. */
PX6_API BOOL PX6_CALL px6_GuidedFilter(const void* source, DWORD width, DWORD height, DWORD channels,
                                       DWORD sourceStride, const void* guide, DWORD guideStride, void* destination,
                                       DWORD destinationStride, INT radius, double epsilon, DWORD flags);
/* 8-bit (flags & 0x600 not 0x200) or 16-bit (0x200) RGB to 8-bit RGB for
   display; destinationStride in bytes. contrast above 0; radius 0 to 2 act
   as 2; epsilon is held to 0..1. Errors: 5 (NULL planes, channels other than
   3, contrast, a negative radius), 1; the destination is unchanged after a
   failure. */
PX6_API BOOL PX6_CALL px6_ToneMapping(const void* source, DWORD width, DWORD height, DWORD channels,
                                      DWORD sourceStride, void* destination, DWORD destinationStride, double contrast,
                                      INT radius, double epsilon, DWORD flags);

/* Retinex of a one-channel 8-bit (flags & 0x600 = 0), float (0x600) or double
   (0x400) image; outputs in 0..255. method 0: three-scale Gaussian Retinex,
   param1 gain, param2 spread, param3 offset, param4 restoration factor
   (above 0); method 1: two guided filters, param1 radius, param2 eps,
   param5 gamma; method 2 and above: two cross-bilateral filters, param1 and
   param2 the spatial and range sigmas of the illumination, param3 and
   param4 those of the reflectance, param5 gamma (not 0). extra1 and extra2
   are not read. Errors: 5 (16-bit samples, NULL images, the parameters), 1,
   and the codes of the filters used. */
PX6_API BOOL PX6_CALL px6_RetinexImage(const void* src, DWORD width, DWORD height, DWORD srcStride, void* dst,
                                       DWORD dstStride, DWORD method, double param1, double param2, double param3,
                                       double param4, double param5, DWORD extra1, DWORD extra2, DWORD flags);

/* Inpainting flags (besides the sample type of flags & 0x600). */
#define PX6_INPAINT_TELEA      0x1u /* Telea's estimate; clear: the Navier-Stokes estimate */
#define PX6_INPAINT_KEEP_ALPHA 0x2u /* the fourth channel stays as copied from the source */

/* Fills the pixels whose mask byte is non-zero from the image around them,
   nearest the hole's edge first. 1, 3 or 4 interleaved channels of 8-bit,
   16-bit (0x200), double (0x400) or float (0x600) samples; the mask has one
   byte per pixel (maskStride bytes per row). radius: the estimate's
   neighbourhood, 1 to 100 (smaller values act as 1, larger as 100). The
   destination receives the source with the hole filled; a mask without any
   marked pixel copies the source. Errors: 5 (NULL buffers, channels, an
   image narrower or lower than 2 pixels, a mask covering every pixel), 1. */
PX6_API BOOL PX6_CALL px6_InpaintImage(const void* source, DWORD width, DWORD height, DWORD channels,
                                       DWORD sourceStride, void* destination, DWORD destinationStride,
                                       const BYTE* mask, DWORD maskStride, INT radius, DWORD flags);

PX6_END_DECLS

#endif
