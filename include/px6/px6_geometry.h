/* Geometry exports: rotation by any angle, shear and push. */
#ifndef PX6_GEOMETRY_H
#define PX6_GEOMETRY_H

#include "px6_base.h"

PX6_BEGIN_DECLS

/* Rotation. Angles are radians; a positive angle turns the picture
   clockwise (row 0 at the top). Pixels of the destination whose source
   point falls outside the source keep their values, and the interpolating
   modes blend the image's edges into them: fill the background first.
   Size the destination with px6_GetRotatedPixelSize. */
#define PX6_ROTATE_NEAREST  0u
#define PX6_ROTATE_BILINEAR 1u
#define PX6_ROTATE_BICUBIC  2u      /* 1-byte images only with PX6_ROTATE_GRAY */
#define PX6_ROTATE_GRAY     4u      /* a 1-byte image holds grey values, else palette indices */
#define PX6_ROTATE_DOUBLE   0x400u  /* double samples, strides in doubles */
#define PX6_ROTATE_ONEBIT_FAST 1u   /* px6_RotateOneBitImage: fast nearest, else smoothing */
#define PX6_NO_WORKER_THREADS 0x100000u

PX6_API BOOL PX6_CALL px6_GetRotatedPixelSize(double angle, DWORD width, DWORD height, DWORD* outWidth,
                                              DWORD* outHeight);
/* outWidth * components * outHeight; 0 with error 5 when it does not fit. */
PX6_API DWORD PX6_CALL px6_GetRotatedBufComponents(double angle, DWORD width, DWORD height, DWORD components);
PX6_API BOOL PX6_CALL px6_RotateImage(const void* src, DWORD srcWidth, DWORD srcHeight, DWORD bytesPerPixel,
                                      DWORD srcStride, void* dst, DWORD dstStride, const RGBQUAD* palette,
                                      DWORD paletteCount, double angle, DWORD flags);
PX6_API BOOL PX6_CALL px6_RotateOneBitImage(const BYTE* src, DWORD srcWidth, DWORD srcHeight, DWORD srcStride,
                                            BYTE* dst, DWORD dstStride, double angle, DWORD flags);

/* Shear by a whole number of pixels: the difference between the shifts of
   the first and the last row (column). The destination, (width + |shear|)
   x height for the X forms and width x (height + |shear|) for the Y forms,
   is filled with the background first. 1, 3 or 4 bytes a pixel (1: palette
   indices, the palette needed unless fast); the background's bytes from
   the lowest go to the pixel's bytes in memory order. fast: whole-pixel
   shifts. The 1-bit forms take the background from flags bit 0. */
PX6_API BOOL PX6_CALL px6_ShearImageX(const BYTE* source, DWORD width, DWORD height, DWORD bytesPerPixel,
                                      DWORD sourceStride, BYTE* destination, LONG shear, DWORD destinationStride,
                                      DWORD background, BOOL fast, const RGBQUAD* palette, DWORD paletteCount);
PX6_API BOOL PX6_CALL px6_ShearImageY(const BYTE* source, DWORD width, DWORD height, DWORD bytesPerPixel,
                                      DWORD sourceStride, BYTE* destination, LONG shear, DWORD destinationStride,
                                      DWORD background, BOOL fast, const RGBQUAD* palette, DWORD paletteCount);
PX6_API BOOL PX6_CALL px6_ShearOneBitX(const BYTE* source, DWORD width, DWORD height, DWORD sourceStride,
                                       BYTE* destination, LONG shear, DWORD destinationStride, DWORD flags);
PX6_API BOOL PX6_CALL px6_ShearOneBitY(const BYTE* source, DWORD width, DWORD height, DWORD sourceStride,
                                       BYTE* destination, LONG shear, DWORD destinationStride, DWORD flags);

/* Push: the source copied to the destination (same size and stride), then
   the square of radius 2 * trunc(|from - centre|) around centre redrawn so
   that the pixel at centre shows the source at from. 1, 3 or 4 bytes a
   pixel (1: palette indices for linear sampling; bicubic refuses a
   palette). Flags: PX6_PUSH_KEEP_ALPHA, PX6_PUSH_BICUBIC,
   PX6_NO_WORKER_THREADS. */
#define PX6_PUSH_KEEP_ALPHA 1u
#define PX6_PUSH_BICUBIC    2u
PX6_API BOOL PX6_CALL px6_PushImage(const BYTE* source, DWORD width, DWORD height, DWORD bytesPerPixel, DWORD stride,
                                    BYTE* destination, const RGBQUAD* palette, DWORD paletteCount,
                                    const POINT* centre, const POINT* from, DWORD flags);

/* Seam carving: the width changed by delta seams, each a path of one pixel
   per row (8-connected) of least cumulative energy: delta > 0 inserts
   delta seams (the destination is width + delta pixels wide), delta < 0
   removes -delta seams, 0 copies the source. 3 or 4 bytes a pixel (the
   fourth is carried along), width and height at least 3, a result wider
   than 3. mask (optional, one byte a pixel with its own stride): above 128
   keeps seams out, below 128 draws them in. insertPenalty (low 16 bits,
   insertion only) keeps later seams away from inserted ones. Ties between
   equal paths take bits of the calling thread's pseudo-random sequence.
   Flags: PX6_SEAM_ONE_THREAD computes on the calling thread instead of two
   threads of its own. Insertion reports (seam, delta) after each seam. */
#define PX6_SEAM_ONE_THREAD 1u
PX6_API BOOL PX6_CALL px6_SeamCarve(const BYTE* source, DWORD width, DWORD height, DWORD bytesPerPixel,
                                    DWORD sourceStride, const BYTE* mask, DWORD maskStride, BYTE* destination,
                                    DWORD destinationStride, LONG delta, DWORD insertPenalty, DWORD flags);

PX6_END_DECLS

#endif
