/* more buffer exports: quarter turns, fills, numeric conversion, hull and shifts. */
#ifndef PX6_BUFFER_EXTRA_H
#define PX6_BUFFER_EXTRA_H

#include "px6_base.h"

PX6_BEGIN_DECLS

/* Typed buffers take their sample type from flags & 0x600: 0 unsigned
   8-bit, 0x200 unsigned 16-bit, 0x400 double, 0x600 float; their strides
   count samples of that type. */

/* ---- quarter turns ----
   Modes: 0 a quarter turn clockwise, 1 a half turn, 2 a quarter turn
   counter-clockwise. Source pixel (x, y) of a w x h image goes to row x,
   column h-1-y (clockwise), row h-1-y, column w-1-x (half turn) or row
   w-1-x, column y (counter-clockwise); a quarter-turned image is h pixels
   wide and w rows high. */
#define PX6_TURN_CLOCKWISE 0u
#define PX6_TURN_HALF 1u
#define PX6_TURN_COUNTERCLOCKWISE 2u

/* 1-bit images (most significant bit first, strides in bytes); mode =
   flags & 3 (3 is invalid). The destination holds width rows of
   (height + 7) / 8 bytes (quarter turns) or height rows of (width + 7) / 8
   bytes (half turn); padding bits after the last pixel become 0. */
PX6_API BOOL PX6_CALL px6_QuickRotate1Bit(const BYTE* src, DWORD width, DWORD height, DWORD srcRowBytes, BYTE* dst,
                                          DWORD dstRowBytes, DWORD flags);
/* Typed images, sample type from flags & 0x600. */
PX6_API BOOL PX6_CALL px6_QuickRotateImage(const void* src, DWORD width, DWORD height, DWORD srcStride, void* dst,
                                           DWORD dstStride, DWORD mode, DWORD channels, DWORD flags);
/* In place; rows packed (stride width * channels), and after a quarter
   turn the buffer holds an image height pixels wide, rows packed. */
PX6_API BOOL PX6_CALL px6_QuickRotateImageInPlace(void* buf, DWORD width, DWORD height, DWORD mode, DWORD channels,
                                                  DWORD flags);

/* ---- rectangle fills ----
   px6_FillSolidRect1Bit fills columns left..right-1 and rows top..bottom-1;
   px6_FillSolidRect and px6_FillSolidRectSingleChannel fill columns
   left..right (the right column too) and rows top..bottom-1. The rectangle
   is clipped to the image; an empty or reversed one fills nothing. */
PX6_API BOOL PX6_CALL px6_FillSolidRect1Bit(BYTE* buf, DWORD width, DWORD height, DWORD rowBytes, const RECT* rect,
                                            DWORD value);
/* bytesPerPixel 1 (the colour's low byte), 3 or 4 (colour bytes 0, 1, 2, 3
   in memory order; flags bit 0 exchanges bytes 0 and 2). */
PX6_API BOOL PX6_CALL px6_FillSolidRect(BYTE* buf, DWORD width, DWORD height, DWORD bytesPerPixel, DWORD rowBytes,
                                        const RECT* rect, COLORREF colour, DWORD flags);
/* Byte c of every pixel in the rectangle becomes value for each channel c
   whose bit is set in channelMask. */
PX6_API BOOL PX6_CALL px6_FillSolidRectSingleChannel(BYTE* buf, DWORD width, DWORD height, DWORD channels,
                                                     DWORD rowBytes, const RECT* rect, BYTE value,
                                                     DWORD channelMask);

/* ---- numeric conversion, normalisation and clamping ---- */
#define PX6_INT_SOURCE_U16 0x2u  /* px6_IntegerToFloatingPoint: source unsigned 16-bit, else 8-bit */
#define PX6_INT_DEST_DOUBLE 0x4u /* px6_IntegerToFloatingPoint: destination double, else float */
#define PX6_FP_SOURCE_DOUBLE 0x2u /* px6_FloatingPointToInteger: source double, else float */
#define PX6_FP_DEST_U16 0x4u      /* px6_FloatingPointToInteger: destination unsigned 16-bit, else 8-bit */

/* dst = src * scale. */
PX6_API BOOL PX6_CALL px6_IntegerToFloatingPoint(const void* src, DWORD width, DWORD height, DWORD channels,
                                                 DWORD srcStride, void* dst, DWORD dstStride, double scale,
                                                 DWORD flags);
/* dst = trunc(clamp(src * scale, 0, 255 or 65535)). */
PX6_API BOOL PX6_CALL px6_FloatingPointToInteger(const void* src, DWORD width, DWORD height, DWORD channels,
                                                 DWORD srcStride, void* dst, DWORD dstStride, double scale,
                                                 DWORD flags);
/* Maps every channel from its own [min, max] onto [low, high], in place;
   sample type from flags & 0x600. */
PX6_API BOOL PX6_CALL px6_NormalizeImage(void* buf, DWORD width, DWORD height, DWORD channels, DWORD stride,
                                         double low, double high, DWORD flags);
/* Per channel c: sample = clamp((sample + offsets[c]) * scales[c], mins[c],
   maxs[c]); each array holds channels doubles. */
PX6_API BOOL PX6_CALL px6_DoubleArrayOffset(double* buf, DWORD width, DWORD height, DWORD channels, DWORD stride,
                                            const double* offsets, const double* scales, const double* mins,
                                            const double* maxs);
/* dst = (n - low) * 255 / (high - low) with n = (a - b) / (a + b), clamped
   to 0..255; low and high are the bounds limited to [-1, 1]. Pixels whose
   a + b is below threshold (or 0) hold 0. Planes of width * height bytes. */
PX6_API BOOL PX6_CALL px6_FindNormalizedDifference(const BYTE* a, const BYTE* b, DWORD width, DWORD height, BYTE* dst,
                                                   double bound1, double bound2, double threshold);

/* ---- convex hull ----
   *outPoints receives a global block of *outCount POINTs (free it with
   GlobalFree), the start point (lowest y, then lowest x) last. Fewer than 3
   input points: error 5; fewer than 3 hull points: error 61. A success
   leaves the thread's last error as it was. */
PX6_API BOOL PX6_CALL px6_GetConvexHull(const POINT* points, DWORD count, HGLOBAL* outPoints, DWORD* outCount);

/* ---- shifts ---- */
/* Channels whose bit is set in channelMask move by (dx, dy) pixels (fill
   where they come from outside the image); the others are copied.
   bytesPerPixel 1 to 8. */
PX6_API BOOL PX6_CALL px6_ShiftImageChannels(const BYTE* src, DWORD width, DWORD height, DWORD bytesPerPixel,
                                             DWORD srcRowBytes, BYTE* dst, DWORD dstRowBytes, LONG dx, LONG dy,
                                             BYTE fill, DWORD channelMask);
#define PX6_SUBPIXEL_VERTICAL 0x1u   /* shift along columns, else along rows */
#define PX6_SUBPIXEL_EDGE_OUTER 0x2u /* the first and last destination pixels take the edge pixels, not the fill */
/* Shift by -1 to 1 pixels with linear weights; byte c of fill fills channel
   c. The destination holds width + 1 pixels per row (horizontal) or
   height + 1 rows (vertical). bytesPerPixel 1 to 4. */
PX6_API BOOL PX6_CALL px6_ShiftImageSubPixel(const BYTE* src, DWORD width, DWORD height, DWORD bytesPerPixel,
                                             DWORD srcRowBytes, BYTE* dst, DWORD dstRowBytes, double shift,
                                             DWORD fill, DWORD flags);

PX6_END_DECLS

#endif
