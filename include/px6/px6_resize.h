/* resize exports. */
#ifndef PX6_RESIZE_H
#define PX6_RESIZE_H

#include "px6_base.h"

PX6_BEGIN_DECLS

/* Resampling methods of px6_ResizeImage. Destination index i maps to
   source position i * (source length / destination length), with no
   half-sample offset (bilinear enlarging uses (S - S / D) / D); 8- and
   16-bit results are truncated toward zero. */
#define PX6_RESIZE_BOX      14u /* mean of an n x n box, n the smaller whole ratio; 8/16-bit; shrinks only */
#define PX6_RESIZE_AREA     15u /* area-weighted mean of the covered cells; shrinks only */
#define PX6_RESIZE_BILINEAR 16u /* 2 x 2 blend computed in double */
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
   destination (both images have the same channel count). Methods 0 to 13
   and 17 are not available (error 5). Errors: 5 bad arguments (NULL data,
   zero sizes, strides shorter than a row, an unknown method or one the
   sample type lacks, a box or area destination larger than the source),
   1 no memory, 14 cancelled from the progress callback; a failed resize may
   have written part of the destination. Progress reaches the callback only
   when the resize is the thread's outermost operation. */
PX6_API BOOL PX6_CALL px6_ResizeImage(const void* srcData, DWORD srcWidth, DWORD srcHeight, DWORD srcStride,
                                      void* dstData, DWORD dstWidth, DWORD dstHeight, DWORD dstStride, DWORD channels,
                                      DWORD method, DWORD flags);

PX6_END_DECLS

#endif
