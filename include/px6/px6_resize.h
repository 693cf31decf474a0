/* resize exports. */
#ifndef PX6_RESIZE_H
#define PX6_RESIZE_H

#include "px6_base.h"

PX6_BEGIN_DECLS

/* Resampling methods of px6_ResizeImage. Destination index i maps to
   source position i * (source length / destination length), with no
   half-sample offset (bilinear enlarging uses (S - S / D) / D); 8- and
   16-bit results are truncated toward zero. */
/* 0 to 13: 8-bit images through a reconstruction kernel, separable, the
   kernel widened when shrinking, edges reflected, weights normalised; the
   horizontal pass is rounded to bytes; a destination smaller than the
   kernel's reach (Lanczos3 3, sinc 4, Gaussian, bell and the cubic kernels
   2, others 1) is error 68. */
#define PX6_RESIZE_FILTER_BOX        0u
#define PX6_RESIZE_FILTER_TRIANGLE   1u
#define PX6_RESIZE_FILTER_HAMMING    2u
#define PX6_RESIZE_FILTER_GAUSSIAN   3u
#define PX6_RESIZE_FILTER_BELL       4u
#define PX6_RESIZE_FILTER_BSPLINE    5u
#define PX6_RESIZE_FILTER_HERMITE    6u
#define PX6_RESIZE_FILTER_BSPLINE_2  7u
#define PX6_RESIZE_FILTER_LANCZOS3   8u
#define PX6_RESIZE_FILTER_MITCHELL   9u
#define PX6_RESIZE_FILTER_SINC       10u
#define PX6_RESIZE_FILTER_HERMITE_2  11u
#define PX6_RESIZE_FILTER_HANNING    12u
#define PX6_RESIZE_FILTER_CATMULLROM 13u
#define PX6_RESIZE_BOX      14u /* mean of an n x n box, n the smaller whole ratio; 8/16-bit; shrinks only */
#define PX6_RESIZE_AREA     15u /* area-weighted mean of the covered cells; shrinks only */
#define PX6_RESIZE_BILINEAR 16u /* 2 x 2 blend computed in double */
#define PX6_RESIZE_BICUBIC  17u /* cubic convolution (a = -1) over 4 x 4; 8/16-bit results clamped */
#define PX6_RESIZE_NEAREST  18u /* nearest sample, copied exactly */

/* Flags: bits 0x600 choose the sample type (0 unsigned 8-bit, 0x200
   unsigned 16-bit, 0x400 double, 0x600 float), strides count samples of
   it; 0x100000 keeps the work on the calling thread. */
#define PX6_RESIZE_SAMPLE_U8     0x000u
#define PX6_RESIZE_SAMPLE_U16    0x200u
#define PX6_RESIZE_SAMPLE_DOUBLE 0x400u
#define PX6_RESIZE_SAMPLE_FLOAT  0x600u
#define PX6_RESIZE_NO_THREADS    0x100000u

/* Resizes an image of `channels` samples a pixel into the caller's
   destination (both images have the same channel count). Errors: 5 bad
   arguments (NULL data, zero sizes, strides shorter than a row, an unknown
   method or one the sample type lacks, a box or area destination larger
   than the source, the source buffer given as the destination of a
   bicubic resize), 17 different channel counts (kernels), 68 a destination
   smaller than the kernel needs, 1 no memory, 14 cancelled from the
   progress callback; a failed resize may have written part of the
   destination. Progress reaches the callback only when the resize is the
   thread's outermost operation. */
PX6_API BOOL PX6_CALL px6_ResizeImage(const void* srcData, DWORD srcWidth, DWORD srcHeight, DWORD srcStride,
                                      void* dstData, DWORD dstWidth, DWORD dstHeight, DWORD dstStride, DWORD channels,
                                      DWORD method, DWORD flags);

/* ---- 1-bit and palette images (strides in bytes; 1-bit rows most
   significant bit first) ----
   Methods: px6_ResizeImage1 14 (box, shrinking; a pixel is set when its
   truncated mean of 0/255 values is above threshold) and 16 (bilinear
   vote); px6_ResizeImage1To8Gray 0-13, 14 and 16, set bits black unless
   flags bit 0; px6_ResizeImage8 14, 16 and 18, colours matched to the
   nearest palette entry (colourCount at most 256); px6_ResizeImage8To24
   0-13, 14 and 16, blue first when flags bit 0 is set (the palette holds
   an entry for every index). Other methods are 5; box destinations must
   be 1 to source size; strides must hold their rows. */
PX6_API BOOL PX6_CALL px6_ResizeImage1(const BYTE* src, DWORD srcWidth, DWORD srcHeight, DWORD srcStride, BYTE* dst,
                                       DWORD dstWidth, DWORD dstHeight, DWORD dstStride, DWORD threshold,
                                       DWORD method, DWORD flags);
PX6_API BOOL PX6_CALL px6_ResizeImage1To8Gray(const BYTE* src, DWORD srcWidth, DWORD srcHeight, DWORD srcStride,
                                              BYTE* dst, DWORD dstWidth, DWORD dstHeight, DWORD dstStride,
                                              DWORD method, DWORD flags);
PX6_API BOOL PX6_CALL px6_ResizeImage8(const BYTE* src, DWORD srcWidth, DWORD srcHeight, DWORD srcStride, BYTE* dst,
                                       DWORD dstWidth, DWORD dstHeight, DWORD dstStride, const RGBQUAD* palette,
                                       DWORD colourCount, DWORD method, DWORD flags);
PX6_API BOOL PX6_CALL px6_ResizeImage8To24(const BYTE* src, DWORD srcWidth, DWORD srcHeight, DWORD srcStride,
                                           BYTE* dst, DWORD dstWidth, DWORD dstHeight, DWORD dstStride,
                                           const RGBQUAD* palette, DWORD method, DWORD flags);

/* ---- masked resizes and Scale2x ----
   px6_Resize8Masked: bilinear resize of palette indices in which maskIndex
   (low byte) is transparent and never mixed. px6_ResizeImageMasked: 3- or
   4-byte pixels; where the 2 x 2 neighbourhood holds maskColour (bytes
   little-endian; flags bit 1: colour bytes only) the nearest pixel is
   copied; flags bit 3 with 3 channels: the separable form (0xFFFFFFFF no
   mask). px6_ResizeScale2X: the destination holds 2 * width x 2 * height
   pixels. Failures record their code and return FALSE. */
PX6_API BOOL PX6_CALL px6_Resize8Masked(const BYTE* src, DWORD srcWidth, DWORD srcHeight, DWORD srcStride, BYTE* dst,
                                        DWORD dstWidth, DWORD dstHeight, DWORD dstStride, const RGBQUAD* palette,
                                        DWORD colourCount, DWORD maskIndex);
PX6_API BOOL PX6_CALL px6_ResizeImageMasked(const BYTE* src, DWORD srcWidth, DWORD srcHeight, DWORD srcStride,
                                            BYTE* dst, DWORD dstWidth, DWORD dstHeight, DWORD dstStride,
                                            DWORD maskColour, DWORD channels, DWORD flags);
PX6_API BOOL PX6_CALL px6_ResizeScale2X(const BYTE* src, DWORD width, DWORD height, DWORD srcStride,
                                        DWORD bytesPerPixel, BYTE* dst, DWORD dstStride, DWORD reserved);

/* ---- packed DIBs ----
   px6_ResizeDIB: a 1-, 4-, 8-, 24- or 32-bit BI_RGB packed DIB resized
   into a new packed DIB of the same bit count and palette (*result, freed
   with GlobalFree); a negative height keeps its top-down order. 1 bit:
   method 14 or 15 while shrinking in both directions is the box with
   threshold 128, anything else the bilinear vote; 4 and 8 bits: 18
   nearest, 14/15 shrinking box, else bilinear, colours matched to the
   palette; 24 and 32 bits: the method as px6_ResizeImage (14/15 only while
   shrinking, else bilinear). A failure records its code, leaves *result
   NULL and returns FALSE. */
PX6_API BOOL PX6_CALL px6_ResizeDIB(const BITMAPINFOHEADER* dib, DWORD newWidth, DWORD newHeight, HGLOBAL* result,
                                    DWORD method, DWORD flags);

/* ---- deinterlacing (8-bit samples, any pixel size, even heights) ----
   px6_Deinterlace, in place; flags bits 0-1: 0 line duplication, 1 line
   interpolation, 2 each field resized to full height and the two blended
   half and half (flags & 0x1c: 4 bicubic, 8 Hanning, 0x0C Lanczos3, else
   bilinear), 3 each row pair blended; methods 0 and 1: bit 2 set keeps
   the even rows. A failure leaves the image unchanged.
   px6_DeinterlaceCollapse: height / 2 rows of width * bytesPerPixel bytes
   into dest; bit 2 set takes the odd rows. */
PX6_API BOOL PX6_CALL px6_Deinterlace(BYTE* pixels, DWORD width, DWORD height, DWORD bytesPerPixel, DWORD stride,
                                      DWORD flags);
PX6_API BOOL PX6_CALL px6_DeinterlaceCollapse(const BYTE* pixels, DWORD width, DWORD height, DWORD bytesPerPixel,
                                              DWORD stride, BYTE* dest, DWORD flags);

PX6_END_DECLS

#endif
